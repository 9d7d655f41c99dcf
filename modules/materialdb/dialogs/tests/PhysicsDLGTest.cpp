/*
 * Drives PhysicsDLG without a user: each test puts parameters into the current settings, opens the
 * dialog on them, and either inspects its panel or calls clickedOk(). What accepting did is read
 * back from three places: the material table in TS, the current settings and the command names
 * caught by RecordingSession. TS, Config and SettingsStore are singletons that outlive a test, so
 * SetUp() puts the parts used here back to a known state. Parameters have to be stored before the
 * dialog is constructed, since its panel shows them straight after construction.
 */
#include "modules/materialdb/dialogs/PhysicsDLG.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdRecording.h"
#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/settings/SettingsMap.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/ComboInput.h"
#include "modules/materialdb/ConstituentMaterialsDataBase.h"
#include "modules/materialdb/PhysicsSelection.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/materialdb/tests/DataBaseFixture.h"
#include "structure/grid/VG.h"
#include "structure/materials/commands/SetPhysicsCmd.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

// The dialog as the main window opens it: every property kind, no chosen
// fluid, no porous fluids.
std::unique_ptr<PhysicsDLG> windowDialog()
{
    return std::make_unique<PhysicsDLG>(true, true, true, true, true, true, true, false, false);
}

// Stands for the session macro: the names of the commands it is given.
class RecordingSession : public SessionRecorderHooks
{
public:
    // The recorder is one global slot. The destructor empties it instead of restoring an earlier
    // one, so only one session may live at a time, and it is declared before the dialog in order
    // to outlast it.
    RecordingSession() { setSessionRecorder(this); }
    ~RecordingSession() override { setSessionRecorder(nullptr); }
    bool suspended() override { return m_suspended; }
    void setSuspended(bool suspended) override { m_suspended = suspended; }
    void takeUndoBackup() override {}
    // Names are kept in call order and whatever the suspended flag says; the settings passed along
    // are ignored.
    void addCommand(Cmd& cmd, SettingsMap&) override { names << cmd.name(); }

    QStringList names;

private:
    bool m_suspended = false;
};

// A small data base and a "ConstituentMaterials" block in the current
// settings: ID 0 pore, ID 1 the data base's glass, ID 2 a manual solid of
// density 2500, the other IDs undefined.
class PhysicsDLGTest : public testing::DataBaseFixture
{
protected:
    void SetUp() override
    {
        DataBaseFixture::SetUp();
        const QString project = QString::fromStdString((folder / "project").string());
        QDir().mkpath(project);
        setProjectFolder(project);
        Config::instance().setMode(false, false);
        SettingsStore& store = SettingsStore::instance();
        // Settings left by an earlier test would otherwise show up in the next dialog. The
        // start-up settings lose their prefix first so that the block is removed by its full name.
        store.current.clear();
        store.startupSettings.resetPrefix();
        store.startupSettings.remove("ConstituentMaterials");
        addMaterial("Glass.txt",
                    "Type Solid\nSolid:Parameter None\nSolid:Density 2700 [kg/m^3]\n"
                    "Thermal:Parameter None\nThermal:Type Isotropic\nThermal:Conductivity 1.2\n"
                    "Electrical:Parameter None\nElectrical:Type Isotropic\nElectrical:Conductivity 1e-12\n"
                    "Elasticity:MaterialLaw1:Name E-Glass\nElasticity:MaterialLaw1:Type Isotropic\n"
                    "Elasticity:MaterialLaw1:AllowThermalExpansion false\n"
                    "Elasticity:MaterialLaw1:YoungsModulus 72\nElasticity:MaterialLaw1:PoissonsRatio 0.22\n");

        cmd.materials[0].setPore();
        cmd.materials[1].makeSolid(QStringLiteral("Glass"));
        // The same density as in Glass.txt, so the command and the data base agree on ID 1.
        cmd.density[1].setValue(2700);
        cmd.materials[2].setManualSolid();
        cmd.density[2].setValue(2500);
        cmd.thermalConductivity[2].setIsotropic(1.0);
        cmd.electricalConductivity[2].setIsotropic(1.0);
        // A default table in the core is the baseline that coreIsUntouched() compares with.
        TS::instance().setConstituentMaterials(MaterialTable{});
    }

    // The parameters stand in the current settings as a macro or an earlier
    // dialog leaves them.
    void storeParameters()
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(QStringLiteral("ConstituentMaterials"));
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(cmd.writeParameters(current));
        // The glass's blocks as the data base gives them.
        MaterialIdSet glass;
        // ID 1 is the only material taken from the data base; ID 2 is manual and has its values in
        // cmd.
        glass.set(1);
        writeConstituentMaterials(current, cmd.materials, glass, PhysicsSelection::all());
        // The tests read full keys such as "ConstituentMaterials:Material01:Name", which needs the
        // prefix gone again.
        current.resetPrefix();
    }

    static bool coreIsUntouched()
    {
        // Compares all 16 IDs with a default-constructed material, so a single installed pore or
        // solid makes the result false.
        const ConstituentMaterial none;
        for (int id = 0; id < 16; ++id)
            if (!(TS::instance().getConstituentMaterial(id) == none))
                return false;
        return true;
    }

    // Serves as the source of the stored parameters and is not run itself. A test that needs other
    // values changes it before calling storeParameters().
    SetPhysicsCmd cmd;
};

TEST_F(PhysicsDLGTest, ShowsOnePanelWithEveryIdAndTheWindowsKinds)
{
    storeParameters();
    BoxLog log;
    auto dialog = windowDialog();
    EXPECT_TRUE(log.text().isEmpty()) << log.text().toStdString();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Constituent Materials"));
    EXPECT_EQ(dialog->commandName(), QStringLiteral("ConstituentMaterials"));
    PhysicsInput* panel = dialog->panel();
    ASSERT_NE(panel, nullptr);
    for (int id = 0; id < PhysicsInput::materialCount; ++id)
        ASSERT_NE(panel->materialChoosers[std::size_t(id)], nullptr) << id;
    // The chooser and the panel's material list must agree, both in the material held and in the
    // label built from it.
    EXPECT_EQ(panel->materialChoosers[1]->getMaterial(), panel->materials()[1]);
    EXPECT_EQ(panel->materialChoosers[1]->text(), panel->materials()[1].displayName(true) + QStringLiteral(" ..."));
    EXPECT_EQ(panel->materials()[1].solidName, QStringLiteral("Glass"));
    EXPECT_EQ(panel->materials()[2].solidName, QStringLiteral("Manual"));
    // Seven property kinds, no chosen-fluid selector.
    EXPECT_EQ(panel->propertyTabs->count(), 7);
    EXPECT_TRUE(panel->chosenFluid->isHidden());
    EXPECT_TRUE(panel->noFluidLabel->isHidden());
}

TEST_F(PhysicsDLGTest, ListsEveryIdAlsoWithAStructureInMemory)
{
    storeParameters();
    auto grid = std::make_unique<VG>();
    grid->resize(2, 2, 2);
    // Ownership of the grid passes to TS, so the test has to release it with deleteVG() at the
    // end.
    TS::instance().setVG(std::move(grid));
    ConstituentMaterialsHost::install(&TS::instance());
    BoxLog log;
    auto dialog = windowDialog();
    PhysicsInput* panel = dialog->panel();
    EXPECT_FALSE(panel->structureMaterialsOnly());
    // The button reads "-" while all IDs are listed; the click below switches to the structure's
    // own IDs.
    EXPECT_EQ(panel->hideMaterialsButton->text(), QStringLiteral("-"));
    for (int id = 0; id < PhysicsInput::materialCount; ++id)
        EXPECT_FALSE(panel->materialChoosers[std::size_t(id)]->isHidden()) << id;
    // The structure uses ID 0 alone: "+" leaves the other IDs out.
    panel->hideMaterialsButton->click();
    EXPECT_FALSE(panel->materialChoosers[0]->isHidden());
    EXPECT_TRUE(panel->materialChoosers[1]->isHidden());
    // Destroyed by hand, because at the end of the scope the dialog would outlive both the host
    // registration and the structure.
    dialog.reset();
    ConstituentMaterialsHost::install(nullptr);
    TS::instance().deleteVG();
}

TEST_F(PhysicsDLGTest, AcceptingInstallsTheSixteenMaterials)
{
    storeParameters();
    BoxLog log;
    RecordingSession session;
    auto dialog = windowDialog();
    dialog->clickedOk();
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << log.text().toStdString();
    EXPECT_TRUE(log.text().isEmpty()) << log.text().toStdString();
    // List equality demands exactly one recorded command, so running it twice would fail too.
    EXPECT_EQ(session.names, QStringList{"ConstituentMaterials"});

    TS& core = TS::instance();
    // The type numbers follow from SetUp(): 0 for the pore, 1 for both the data base solid and the
    // manual one, 3 for the IDs 3 to 15 that were left undefined.
    EXPECT_EQ(core.getConstituentMaterial(0).materialType, 0);
    EXPECT_EQ(core.getConstituentMaterial(1).materialType, 1);
    EXPECT_EQ(core.getConstituentMaterial(1).solidName, QStringLiteral("Glass"));
    EXPECT_EQ(core.getConstituentMaterial(2).materialType, 1);
    EXPECT_EQ(core.getConstituentMaterial(2).solidName, QStringLiteral("Manual"));
    for (int id = 3; id < 16; ++id)
        EXPECT_EQ(core.getConstituentMaterial(id).materialType, 3) << id;

    // The command's block is what the panel wrote.
    SettingsMap& current = SettingsStore::instance().current;
    EXPECT_EQ(current.getString("ConstituentMaterials:Material01:Name"), QStringLiteral("Glass"));
    EXPECT_EQ(current.getDouble("ConstituentMaterials:Material02:SolidProperties:Density"), 2500.0);
    EXPECT_EQ(current.getString("ConstituentMaterials:Material05:Type"), QStringLiteral("Undefined"));
}

TEST_F(PhysicsDLGTest, ARefusedCheckShowsItsTextAndChangesNothing)
{
    // Has to precede storeParameters(), which copies cmd into the settings the dialog reads.
    cmd.thermalConductivity[2].setIsotropic(-1.0);
    storeParameters();
    const QString conductivityKey = QStringLiteral("ConstituentMaterials:Material02:ThermalConductivity:Beta");
    // Read back as text before the dialog opens, so the final comparison shows that a refused OK
    // left the entry as it was.
    const QString stored = SettingsStore::instance().current.getString(conductivityKey);
    BoxLog log;
    RecordingSession session;
    auto dialog = windowDialog();
    dialog->clickedOk();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(session.names.isEmpty());
    // One box, the panel's text; the command never ran.
    EXPECT_TRUE(log.text().startsWith(
        BoxLog::box("Warning", "Wrong Choice of Parameters",
                    "Thermal conductivity of material 3: A negative conductivity is not allowed.")
            .chopped(1)))
        << log.text().toStdString();
    // The prefix match alone would accept further boxes; counting the box marker rules them out.
    EXPECT_EQ(log.text().count(QStringLiteral("\n** ")), 1) << log.text().toStdString();
    EXPECT_TRUE(coreIsUntouched());
    EXPECT_EQ(SettingsStore::instance().current.getString(conductivityKey), stored);
}

}  // namespace
}  // namespace tessaro
