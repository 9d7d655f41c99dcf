/*
 * Opens the relative property dialogs without showing them, presses OK through clickedOk() and
 * checks what lands in the current map of the process-wide SettingsStore. Two tests then let the
 * matching command prepare itself from that same store, so dialog and command are held to one
 * block layout. The fixture supplies the volume these steps work on and drops it after each test.
 * A map prefix set to shorten the lookups is shared state too and is reset before full key paths
 * are used again.
 */
#include "modules/twophase/dialogs/ImbuvarRelConductDialog.h"
#include "modules/twophase/dialogs/ImbuvarRelPermDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "modules/twophase/commands/RelativeConductCmd.h"
#include "modules/twophase/commands/RelativeDiffCmd.h"
#include "modules/twophase/commands/RelativePermCmd.h"
#include "modules/twophase/dialogs/ConductionBCBox.h"
#include "modules/twophase/dialogs/DynWettingWidget.h"
#include "modules/twophase/dialogs/RelConductBCTab.h"
#include "structure/grid/VG.h"

#include <QGroupBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessaro {
namespace {

class RelativePropertyDialogsTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, which gtest would otherwise run, so it has to be
        // called by hand before the volume is added.
        DefaultsProjectTest::SetUp();
        // A pore tube along z through solid 1.
        auto vg = std::make_unique<VG>();
        vg->resize(6, 6, 6);
        // Material 0 fills x and y in {2, 3} over all six z layers: 4 * 6 = 24 of the 216 voxels.
        // It touches both z faces, while the x and y faces are solid throughout, so only z has a
        // pore path from face to face.
        for (int z = 0; z < 6; ++z)
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x)
                    vg->set(x, y, z, x >= 2 && x < 4 && y >= 2 && y < 4 ? 0 : 1);
        // Statistics are gathered after the last voxel is set and before the move, since vg is
        // null once the volume is handed over.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    // TS is a singleton, so a volume left in it would still be there for the next test.
    void TearDown() override { TS::instance().deleteVG(); }

    // Searches the dialog's boundary widget by type alone and gives null if there is no such
    // child, which is why the first test asserts on it before using the box.
    static ConductionBCBox* boundaryBox(ImbuvarRelConductDialog& dialog)
    {
        return dialog.boundaryWidget()->findChild<ConductionBCBox*>();
    }
};

// The panel's arguments name the window and the boundary box; diffusion
// chooses one flow phase, the conductivities none.
TEST_F(RelativePropertyDialogsTest, ConductDialogsFollowTheirKind)
{
    // The kind picks the physics and is not the row order: thermal is 1, electrical 0 and
    // diffusion 2.
    const struct
    {
        const char* command;
        const char* title;
        const char* flux;
        int kind;
        const char* window;
        const char* box;
        bool radioPhases;
    } cases[] = {
        {"Imbuvar:RelativeConductivity", "Thermal Conductivity", "Heat", 1,
         "Relative Thermal Conductivity Parameters", "Boundary Conditions in Heat Flux Direction", false},
        {"Imbuvar:RelativeElectricConductivity", "Electrical Conductivity", "Electrical", 0,
         "Relative Electrical Conductivity Parameters", "Boundary Conditions in Electrical Flux Direction", false},
        {"Imbuvar:RelativeDiffusivity", "Diffusion", "Diffusion", 2, "Relative Diffusion Parameters",
         "Boundary Conditions in Diffusion Flux Direction", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ImbuvarRelConductDialog dialog(c.command, c.title, c.flux, c.kind);
        EXPECT_EQ(dialog.windowTitle(), c.window);
        EXPECT_EQ(dialog.commandName(), c.command);
        // The next line dereferences the box, so this has to be an ASSERT; a failure ends the
        // whole test, including the remaining rows.
        ASSERT_NE(boundaryBox(dialog), nullptr);
        EXPECT_EQ(boundaryBox(dialog)->title(), c.box);
        EXPECT_EQ(dialog.wettingWidget()->flowPhaseBox() != nullptr, c.radioPhases);
        // The cast gives null both for a missing button and for one of another class, so one check
        // covers presence and type. It runs only for diffusion, the one row that expects a phase
        // box.
        if (c.radioPhases) {
            EXPECT_NE(qobject_cast<QRadioButton*>(dialog.wettingWidget()->nonWettingPhaseButton()), nullptr);
        }
        // The built-in block mirrors the volume.
        EXPECT_TRUE(boundaryBox(dialog)->dirichletButton()->isChecked());
    }
}

// OK on the built-in settings writes a block its command accepts, with the
// result file inside the run block; the boundary choice round-trips.
TEST_F(RelativePropertyDialogsTest, ConductDialogWritesABlockItsCommandAccepts)
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString command = QStringLiteral("Imbuvar:RelativeDiffusivity");
    {
        // The dialog lives in its own scope and is gone before the checks, so the values below can
        // come only from the store and not from its widgets.
        ImbuvarRelConductDialog dialog(command, "Diffusion", "Diffusion", 2);
        // The built-in block opens on Dirichlet, so choosing periodic makes the "false" read back
        // for MirrorVolume proof that the click was written and not just a default left standing.
        boundaryBox(dialog)->periodicButton()->setChecked(true);
        dialog.clickedOk();
    }
    // From here the keys are relative to the command: "SolverParameters:FileName" means
    // "Imbuvar:RelativeDiffusivity:SolverParameters:FileName". The prefix sits on the shared map
    // and stays until resetPrefix().
    current.setPrefix(command);
    EXPECT_EQ(current.getString("SolverParameters:FileName"), "RelDiffusivity.tsr");
    EXPECT_FALSE(current.contains("FileName"));
    EXPECT_EQ(current.getString("SolverParameters:MirrorVolume"), "false");
    EXPECT_EQ(current.getString("WettingParameters:SaturationMode"), "GUESS");
    EXPECT_TRUE(current.getBool("SolverParameters:DirectionEnabledZ"));
    EXPECT_TRUE(current.contains("SolverParameters:Parallelization:Mode"));
    EXPECT_TRUE(current.contains("ConstituentMaterials:InvadingFluid:Fluid"));
    // Must come before the put and remove calls below, which spell out the whole path and would
    // otherwise get the command name twice.
    current.resetPrefix();
    RelativeDiffCmd cmd;
    // The command gets no arguments, so it has to find its input in the block just written; its
    // error text is printed only if the check fails.
    EXPECT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();

    // The way back: true shows as Dirichlet, and with the key removed a new dialog falls to
    // periodic, so an absent flag counts as not mirrored. Each case builds its own dialog because
    // the settings are read on construction.
    current.put(command + ":SolverParameters:MirrorVolume", true);
    ImbuvarRelConductDialog reopened(command, "Diffusion", "Diffusion", 2);
    EXPECT_TRUE(boundaryBox(reopened)->dirichletButton()->isChecked());
    current.remove(command + ":SolverParameters:MirrorVolume");
    ImbuvarRelConductDialog missing(command, "Diffusion", "Diffusion", 2);
    EXPECT_TRUE(boundaryBox(missing)->periodicButton()->isChecked());
}

// The fixed tolerance flag gives way to the chosen tab's unchecked one, and
// the written block runs the command's checks.
TEST_F(RelativePropertyDialogsTest, PermDialogKeepsTheChosenTabsStoppingFlags)
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString command = QStringLiteral("Imbuvar:RelativePermeability");
    {
        ImbuvarRelPermDialog dialog(command);
        EXPECT_EQ(dialog.windowTitle(), "Relative Permeability Parameters");
        EXPECT_NE(dialog.wettingWidget()->flowPhaseBox(), nullptr);
        // Nothing is edited before OK, so the flags checked below come from the built-in settings
        // as the chosen solver tab shows them.
        dialog.clickedOk();
    }
    current.setPrefix(command);
    EXPECT_EQ(current.getString("Solver"), "DurozoZUV");
    EXPECT_FALSE(current.getBool("SolverParameters:UseTolerance"));
    EXPECT_TRUE(current.getBool("SolverParameters:UseErrorBound"));
    EXPECT_EQ(current.getString("SolverParameters:FileName"), "RelPermeability.tsr");
    EXPECT_FALSE(current.contains("FileName"));
    // This flag is compared as the text "1", unlike MirrorVolume above, which is stored as
    // "false"; changing how it is written breaks the comparison even if its truth value stays the
    // same.
    EXPECT_EQ(current.getString("WettingParameters:NonWettingPhaseEnabled"), "1");
    current.resetPrefix();
    RelativePermCmd cmd;
    EXPECT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
}

// A saturation outside [0,1] keeps the dialog from writing.
TEST_F(RelativePropertyDialogsTest, BadManualSaturationBlocksOk)
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString command = QStringLiteral("Imbuvar:RelativeElectricConductivity");
    ImbuvarRelConductDialog dialog(command, "Electrical Conductivity", "Electrical", 0);
    // click() is used instead of setChecked() so that slots tied to the clicked signal run as they
    // would for a user.
    dialog.wettingWidget()->manualButton()->click();
    // The row has to exist before setItem() can place a cell in it; the table then owns the item.
    dialog.wettingWidget()->table()->setRowCount(1);
    dialog.wettingWidget()->table()->setItem(0, 0, new QTableWidgetItem("1.5"));
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, "Saturation 1.5 not within interval [0,1].");
    // The mode button already stands on manual, so a write would replace the stored mode. That it
    // still reads "GUESS" shows OK stopped at the failed check.
    dialog.clickedOk();
    EXPECT_EQ(current.getString(command + ":WettingParameters:SaturationMode"), "GUESS");
}

}  // namespace
}  // namespace tessaro
