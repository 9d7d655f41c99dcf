/*
 * Tests the foam options dialog and the panel that opens it and runs its commands. Values go from
 * the dialog's inputs through extraCheck() and clickedOk() into the current settings under the
 * command's name, and the command reads them from there. The dialog has a Kelvin and a random
 * variant, chosen by the constructor's flag, and one command class serves both. The settings store
 * and the macro recorder are global, so the fixture clears the stored mode before a test and the
 * recorder after it.
 */
#include "gui/generatorwidgets/panels/SpumavoDlg.h"
#include "gui/generatorwidgets/panels/SpumavoGUI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/distributions/widgets/CoupledDistributionInput.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "generators/external/commands/RuziriDevoCmd.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/DomainWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <iterator>

namespace tessaro {
namespace {

// Both names lead to the same class; the constructor's number selects the structure, 0 for Kelvin
// and 1 for the random foam.
const CmdTableEntry foamTestCommands[] = {
    {"RuziriDevo:KelvinStructure", [] { return static_cast<Cmd*>(new RuziriDevoCmd(0)); }, false},
    {"RuziriDevo:RandomFoam", [] { return static_cast<Cmd*>(new RuziriDevoCmd(1)); }, false},
};

// Keeps the seed each recorded command was prepared with.
struct SeedRecorder : MacroRecorderHooks
{
    // Recording is reported as on throughout, so the recorder itself decides in recordCommand()
    // what counts.
    bool isRecording() override { return true; }
    bool commandRunning() override { return running; }
    void setCommandRunning(bool on) override { running = on; }
    void recordCommand(Cmd& cmd, bool record) override
    {
        // A command handed over while another one runs is skipped, as is one with record off. The
        // cast leaves out commands of other classes, which have no seed.
        if (record && !running)
            if (auto* foam = dynamic_cast<RuziriDevoCmd*>(&cmd))
                seeds.push_back(foam->randomSeed);
    }
    bool running = false;
    std::vector<int> seeds;
};

class SpumavoGUITest : public testing::DefaultsProjectTest
{
protected:
    // The panel restores its mode from this entry, so a value left in the settings would decide
    // the mode a test starts in.
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        addCommandTable(foamTestCommands, std::size(foamTestCommands));
        SettingsStore::instance().startupSettings.remove("Spumavo:GUI:FoamMode");
    }
    // The recorder is a local variable of a test and is gone by now, so the global pointer to it
    // must be dropped.
    void TearDown() override { setMacroRecorder(nullptr); }

    // Returns a reference, so that a put() or push() in a test acts on the store itself and not on
    // a copy.
    static SettingsMap& current() { return SettingsStore::instance().current; }
};

TEST_F(SpumavoGUITest, DialogOnTheBuiltinDefaultsGivesABlockTheCommandAccepts)
{
    testing::BoxLog boxes;
    for (bool random : {false, true}) {
        const QString name = random ? "RuziriDevo:RandomFoam" : "RuziriDevo:KelvinStructure";
        SpumavoDlg dialog(random);
        EXPECT_EQ(dialog.windowTitle(), "Foam Options");
        EXPECT_EQ(dialog.commandName(), name);
        EXPECT_EQ(dialog.tabs->count(), 2);
        EXPECT_EQ(dialog.tabs->tabText(0), random ? "Basis Geometry" : "Unit Cell");
        // Index 2 is micrometres, and the same number is expected as "Unit" in the written block
        // below.
        EXPECT_EQ(dialog.unitBox->currentIndex(), 2);
        // 1.2e-5 m shows as 12 micrometres.
        EXPECT_EQ(dialog.strutDiameter->summaryLine->text(), random ? "12" : "14");
        // Runs the dialog's checks and, if they pass, writes the block to the current settings. A
        // refusal would leave nothing to read below, hence the assertion on the result.
        dialog.clickedOk();
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialog.message.toStdString() << boxes.text().toStdString();

        SettingsMap& map = current();
        // From here on keys are looked up below the command's name. The map is the shared one, so
        // the prefix must be reset before the second pass pushes its own name.
        map.push(name);
        EXPECT_EQ(map.getInt("Unit"), 2);
        EXPECT_EQ(map.getString("MaterialMode"), "Material");
        // The random foam stores its domain as voxel counts, whereas the Kelvin structure stores
        // the grid lengths from which its domain follows.
        EXPECT_EQ(map.contains("Domain:NX"), random);
        EXPECT_EQ(map.contains("GridLengthX"), !random);
        RuziriDevoCmd cmd(random ? 1 : 0);
        // The command reads with the prefix still set, as its keys are relative to its own block.
        ASSERT_TRUE(cmd.readParameters(map));
        map.resetPrefix();
        EXPECT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
        EXPECT_DOUBLE_EQ(cmd.strutDiameter.value, random ? 1.2e-5 : 1.4e-5);
        EXPECT_DOUBLE_EQ(cmd.faceThickness.value, 2e-6);
        EXPECT_EQ(cmd.randomSeed, random ? 49 : 8);
        EXPECT_EQ(cmd.materials.getMaterials()[1].name(), "Aluminum");
        if (random) {
            EXPECT_EQ(cmd.poreGeometry, "CreateGeometry");
            EXPECT_EQ(cmd.objectType, "Sphere");
            EXPECT_DOUBLE_EQ(cmd.objectDiameters[0].value, 3e-5);
            // These defaults pass the dialog's own limits: pores of 30 micrometres allow voxels up
            // to 30 / 25 = 1.2 micrometres and need a domain of 4 x 30 = 120, and 200 voxels of 1
            // micrometre give 200.
            EXPECT_EQ(cmd.domain.getNX(), 200);
            EXPECT_DOUBLE_EQ(cmd.domain.voxelLength(), 1e-6);
            EXPECT_TRUE(cmd.domain.periodic[0] && cmd.domain.periodic[1] && cmd.domain.periodic[2]);
        } else {
            EXPECT_DOUBLE_EQ(cmd.gridLengths[2], 7.5e-5);
            EXPECT_DOUBLE_EQ(cmd.inlet, 2.5e-5);
            EXPECT_EQ(cmd.symmetricCells[1], 2);
            EXPECT_DOUBLE_EQ(cmd.voxelLength, 1e-6);
        }
    }
}

TEST_F(SpumavoGUITest, KelvinDomainShowsItsSizeAndVoxelCounts)
{
    SpumavoDlg dialog(false);
    // 2 x 2 x 2 cells of 100 x 100 x 75 micrometres with 25 micrometre layers.
    for (int i = 0; i < 3; ++i) {
        // In x and y the size is 2 x 100 micrometres; in z it is 2 x 75 for the cells plus 25 each
        // for inlet and outlet. All three come to 200, which is also the count at a voxel length
        // of 1 micrometre.
        EXPECT_EQ(dialog.sizeShown[std::size_t(i)]->text(), "200") << i;
        EXPECT_EQ(dialog.countSpins[std::size_t(i)]->value(), 200) << i;
        // Counts and sizes follow from the cells and layers, so they are shown but cannot be
        // edited.
        EXPECT_FALSE(dialog.countSpins[std::size_t(i)]->isEnabled());
        EXPECT_FALSE(dialog.sizeShown[std::size_t(i)]->isEnabled());
    }
    EXPECT_EQ(dialog.countTexts[2]->text(), "200" + micrometreText());

    // Heights of 100.5 and 100.4 voxel lengths: half away from zero.
    const struct
    {
        double height;
        int nz;
    } cases[] = {{100.5e-6, 101}, {100.4e-6, 100}};
    // With one cell and no layers the domain's height equals the grid length, so each case sets
    // the value to be rounded directly. Cutting off or rounding halves to even would give 100
    // instead of 101 for 100.5.
    dialog.cells[2]->setValue(1);
    dialog.inlet->setValue(0.0);
    dialog.outlet->setValue(0.0);
    for (const auto& c : cases) {
        dialog.gridLengths[2]->setValue(c.height);
        EXPECT_EQ(dialog.countSpins[2]->value(), c.nz) << c.height;
    }
    // The last case left 100 voxels of 1 micrometre, which is 0.1 mm; the text has to follow the
    // unit without a change of the lengths.
    dialog.unitBox->setCurrentIndex(1);
    EXPECT_EQ(dialog.countTexts[2]->text(), "0.1mm");

    // A grid length of 0 is refused before the groups' own checks.
    dialog.gridLengths[1]->setValue(0.0);
    EXPECT_FALSE(dialog.extraCheck());
    EXPECT_EQ(dialog.message, "The grid lengths must be larger than 0.");
}

TEST_F(SpumavoGUITest, RandomFoamChecksVoxelLengthAndDomainAgainstTheDiameters)
{
    SpumavoDlg dialog(true);
    // A constant distribution has the same smallest and largest value, so this one number sets
    // both limits.
    ValueDistribution thirty;
    thirty.setConstant(3e-5);
    dialog.diameters[0]->setDistribution(thirty);
    // The limit for the voxel length is 30 / 25 = 1.2 micrometres and is itself allowed; 1.21 is
    // just above it. Those two cases have domains of 240 and 242 micrometres, well over the 120
    // needed, so the domain cannot be what refuses them.
    const struct
    {
        int poreGeometry;
        unsigned n;
        double v;
        const char* message;
    } cases[] = {
        {1, 200, 1.2e-6, nullptr},
        {1, 200, 1.21e-6, "voxel"},
        // 200 voxels of 0.5 micrometres: 100 < 4 x 30.
        {1, 200, 0.5e-6, "domain"},
        // The objects in memory are not measured.
        {0, 200, 1.21e-6, nullptr},
        {0, 200, 0.5e-6, nullptr},
    };
    for (const auto& c : cases) {
        dialog.poreGeometry->setCurrentIndex(c.poreGeometry);
        dialog.domain->setVoxelCounts(c.n, c.n, c.n);
        dialog.domain->setVoxelLength(c.v);
        // The message stays in the dialog between calls, so an old text could otherwise pass for
        // the one of this case.
        dialog.message.clear();
        const bool passes = dialog.extraCheck();
        EXPECT_EQ(passes, c.message == nullptr) << c.v << " " << dialog.message.toStdString();
        if (c.message && QString(c.message) == "voxel") {
            // The expected text is put together with lengthToText(), so that it follows the same
            // number format as the dialog.
            EXPECT_EQ(dialog.message, "For this pore-geometry\nthe voxel-length is not allowed to be larger than "
                                          + lengthToText(1.2e-6) + "\n(minimal pore-object diameter / 25).\n"
                                          "The voxel-length is " + lengthToText(1.21e-6) + ".");
        } else if (c.message) {
            // 1.2e-4 is 4 x 3e-5, and 1e-4 is 200 voxels of 0.5e-6.
            EXPECT_EQ(dialog.message, "For this pore-geometry\nall domain lengths must be at least "
                                          + lengthToText(1.2e-4) + "\n(four times the largest pore-object diameter).\n"
                                          "The current minimal domain length is " + lengthToText(1e-4) + ".");
        }
    }

    // Strut and face distributions may not reach below zero.
    dialog.poreGeometry->setCurrentIndex(0);
    ValueDistribution below;
    // The mean of this distribution is 0, so a refusal shows that the smallest value is checked.
    below.setUniform(-1e-6, 1e-6);
    dialog.faceThickness->setDistribution(below);
    EXPECT_FALSE(dialog.extraCheck());
    EXPECT_EQ(dialog.message, "The minimal value of the cell-wall thickness is not allowed to be negative.");
    // The face thickness is still negative at this point, yet the strut's message comes: the strut
    // is checked first.
    dialog.strutDiameter->setDistribution(below);
    EXPECT_FALSE(dialog.extraCheck());
    EXPECT_EQ(dialog.message, "The minimal value of the strut diameter distribution is not allowed to be negative.");
}

// Ellipsoids are measured over all three diameters, coupled or not: the
// smallest bounds the voxel length, the largest the domain.
TEST_F(SpumavoGUITest, EllipsoidChecksUseTheSmallestAndLargestOfAllDiameters)
{
    SpumavoDlg dialog(true);
    dialog.poreGeometry->setCurrentIndex(1);
    dialog.poreShape->setCurrentIndex(1);
    // The smallest value stands second and the largest third. A check of the first diameter alone
    // would allow voxels of 45 / 25 = 1.8 micrometres and ask for 180 micrometres of domain, and
    // so accept the cases that must fail.
    const double constants[] = {4.5e-5, 3e-5, 6e-5};
    for (std::size_t i = 0; i < 3; ++i) {
        ValueDistribution d;
        d.setConstant(constants[i]);
        dialog.diameters[i]->setDistribution(d);
    }
    CoupledDistribution coupled;
    // Two classes of equal weight, with the values listed by diameter. Again 30 is the smallest
    // and 60 the largest, but now the largest belongs to the first diameter, and the same cases
    // apply to both kinds of input.
    coupled.setTable({0.5, 0.5}, {{4e-5, 6e-5}, {3.5e-5, 3e-5}, {5e-5, 4.5e-5}});
    dialog.coupledDiameters->setDistribution(coupled);
    // The limits are 30 / 25 = 1.2 micrometres for the voxel and 4 x 60 = 240 for the domain. With
    // 250 voxels the domain is 300 or more, so the voxel length alone decides; at 1 micrometre the
    // count decides, with 241 just enough.
    const struct
    {
        unsigned n;
        double v;
        bool passes;
        const char* start;
    } cases[] = {
        {250, 1.21e-6, false, "For this pore-geometry\nthe voxel-length"},
        {250, 1.2e-6, true, nullptr},
        // 200 micrometres fall short of 4 x 60.
        {200, 1e-6, false, "For this pore-geometry\nall domain lengths must be at least "},
        {241, 1e-6, true, nullptr},
    };
    for (bool couple : {false, true}) {
        // The tick chooses whether the coupled table or the three single distributions are
        // measured; both were filled before the loop.
        dialog.coupleDiameters->setChecked(couple);
        for (const auto& c : cases) {
            dialog.domain->setVoxelCounts(c.n, c.n, c.n);
            dialog.domain->setVoxelLength(c.v);
            dialog.message.clear();
            EXPECT_EQ(dialog.extraCheck(), c.passes) << couple << " " << c.n << " " << dialog.message.toStdString();
            if (c.start) {
                EXPECT_TRUE(dialog.message.startsWith(c.start)) << dialog.message.toStdString();
            }
        }
    }
    // The voxel length is still 1 micrometre from the last case, so the domain is 200 and the
    // message has to name the 240 it needs.
    dialog.domain->setVoxelCounts(200, 200, 200);
    dialog.extraCheck();
    EXPECT_TRUE(dialog.message.contains(lengthToText(2.4e-4))) << dialog.message.toStdString();
}

TEST_F(SpumavoGUITest, SlotsShowAndEnableTheRowsThatApply)
{
    SpumavoDlg dialog(true);
    // Closed cells: probability, face thickness and face material follow.
    for (bool closed : {false, true}) {
        // Rows that depend on closed cells are tested for being enabled, whereas the ones further
        // down are hidden altogether.
        dialog.closedCells->setChecked(closed);
        EXPECT_EQ(dialog.closedProbability->isEnabled(), closed);
        EXPECT_EQ(dialog.faceThickness->summaryLine->isEnabled(), closed);
        EXPECT_EQ(dialog.faceMaterial->isEnabled(), closed);
    }
    // Hollow struts have walls.
    dialog.strutShape->setCurrentIndex(0);
    // The dialog is not shown, so isHidden() is asked here: it reports what the slots did to the
    // row itself.
    EXPECT_TRUE(dialog.strutWallThickness->nameLabel->isHidden());
    dialog.strutShape->setCurrentIndex(1);
    EXPECT_FALSE(dialog.strutWallThickness->nameLabel->isHidden());

    // The objects in memory need no domain, shape or diameters.
    dialog.poreGeometry->setCurrentIndex(0);
    EXPECT_TRUE(dialog.domainBox->isHidden());
    EXPECT_TRUE(dialog.poreShape->isHidden());
    EXPECT_TRUE(dialog.diameterContainer->isHidden());
    dialog.poreGeometry->setCurrentIndex(1);
    EXPECT_FALSE(dialog.domainBox->isHidden());
    EXPECT_FALSE(dialog.poreShape->isHidden());
    EXPECT_FALSE(dialog.diameterContainer->isHidden());

    // Each case gives the shape and the tick, then what must show: the tick box, the edit button
    // of the coupled table, the three single rows and the start of the first row's label. A sphere
    // has one diameter, so the tick has no effect on it.
    const struct
    {
        int shape;
        bool coupled;
        bool box;
        bool coupledShown;
        bool rows[3];
        const char* first;
    } cases[] = {
        {0, false, false, false, {true, false, false}, "Diameter"},
        {0, true, false, false, {true, false, false}, "Diameter"},
        {1, true, true, true, {false, false, false}, nullptr},
        {1, false, true, false, {true, true, true}, "Diameter 1"},
    };
    for (const auto& c : cases) {
        // The cases build on each other. The second sets the tick while its box is hidden, and the
        // third then changes just the shape, so the shape's slot has to take the existing tick
        // into account.
        dialog.poreShape->setCurrentIndex(c.shape);
        dialog.coupleDiameters->setChecked(c.coupled);
        EXPECT_EQ(!dialog.coupleDiameters->isHidden(), c.box) << c.shape << c.coupled;
        EXPECT_EQ(!dialog.coupledDiameters->editButton->isHidden(), c.coupledShown) << c.shape << c.coupled;
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(!dialog.diameters[i]->nameLabel->isHidden(), c.rows[i]) << c.shape << c.coupled << i;
        // In the coupled case the first row is hidden and its label does not matter.
        if (c.first) {
            EXPECT_TRUE(dialog.diameters[0]->nameLabel->text().startsWith(c.first))
                << dialog.diameters[0]->nameLabel->text().toStdString();
        }
    }
}

TEST_F(SpumavoGUITest, PanelRestoresItsModeAndEveryPressAdvancesTheSeed)
{
    // Has to be stored before the panel is built, as the constructor restores the mode from it.
    SettingsStore::instance().startupSettings.put("Spumavo:GUI:FoamMode", 1);
    SpumavoGUI panel;
    EXPECT_EQ(panel.title(), "Spumavo");
    EXPECT_EQ(panel.mode, 1);
    EXPECT_EQ(panel.chooser()->getCurrentKey(), 1);
    panel.chooser()->selectKey(0);
    EXPECT_EQ(panel.mode, 0);
    // The fallback of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(SettingsStore::instance().startupSettings.getInt("Spumavo:GUI:FoamMode", -1), 0);
    panel.chooser()->selectKey(1);

    // "Edit ..." opens the dialog of the chosen operation.
    for (int key : {0, 1}) {
        panel.chooser()->selectKey(key);
        QString firstPage;
        // edit() blocks in the dialog's own event loop, so the dialog can be looked at and closed
        // only from within that loop. The timer must therefore run before edit() is called, and it
        // repeats in case the dialog is not up at the first tick.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // The cast gives null while there is no modal widget or a different one, and the next
            // tick tries again.
            if (auto* dialog = qobject_cast<SpumavoDlg*>(QApplication::activeModalWidget())) {
                firstPage = dialog->windowTitle() + ":" + dialog->tabs->tabText(0);
                // Ends the dialog's event loop, which lets edit() return.
                dialog->reject();
            }
        });
        closer.start();
        panel.edit();
        EXPECT_EQ(firstPage, key == 0 ? "Foam Options:Unit Cell" : "Foam Options:Basis Geometry");
    }

    testing::BoxLog boxes;
    SeedRecorder recorder;
    setMacroRecorder(&recorder);
    // The loop above ended on key 1, so the panel works on the random foam and this is the seed it
    // advances.
    current().put("RuziriDevo:RandomFoam:RandomSeed", 49);
    // The seed goes up before the command is prepared, so the first recording holds 50 and not the
    // stored 49.
    panel.compute(false);
    panel.compute(false);
    EXPECT_EQ(recorder.seeds, (std::vector<int>{50, 51})) << boxes.text().toStdString();
    EXPECT_EQ(current().getInt("RuziriDevo:RandomFoam:RandomSeed"), 51);

    // A run that fails its checks has still used up its seed.
    current().put("RuziriDevo:RandomFoam:PoreGeometry", "TADFromMemory");
    // Drops earlier texts, so that the message found below comes from this run.
    boxes.clear();
    panel.compute(true);
    EXPECT_TRUE(boxes.text().contains("No tad-data in memory to create a foam.")) << boxes.text().toStdString();
    // The seed is advanced and stored before the checks, from 51 to 52, and a failure does not
    // take it back.
    EXPECT_EQ(current().getInt("RuziriDevo:RandomFoam:RandomSeed"), 52);
    // The failed run adds no recorded command to the two from above.
    EXPECT_EQ(recorder.seeds.size(), 2u);
}

}  // namespace
}  // namespace tessaro
