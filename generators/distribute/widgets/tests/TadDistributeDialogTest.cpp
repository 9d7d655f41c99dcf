/*
 * Checks the redistribution dialog against the stored settings, the objects in memory and the
 * command that takes over its parameters. The dialog reads its settings and the TS state while it
 * is constructed, so a test prepares both first and creates the BoxLog earlier still, to catch
 * boxes raised on loading. Written values go into a separate map, which is compared with the
 * stored block or handed to the command. TS and SettingsStore are singletons and outlive a test.
 */
#include "generators/distribute/widgets/TadDistributeDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distribute/commands/TadDistributeCmd.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/TadWidget.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::BoxLog;

// Must match the name the dialog forms from "Psammel"; otherwise the block written by store would
// not be the one it loads.
const QString command = QStringLiteral("Psammel:DistributeTAD");

Domain cube(int n, std::array<bool, 3> periodic)
{
    Domain d;
    d.setByVoxelNumber({0, 0, 0}, n, n, n, 1e-6, periodic);
    return d;
}

// Eight spheres of radius 3 voxels, 10 voxels apart in a 20^3 box.
std::vector<std::unique_ptr<BaseTAD>> spheres()
{
    std::vector<std::unique_ptr<BaseTAD>> objects;
    // The bits of i choose the corner: i & 1, i & 2 and i & 4 give 0 or 1, 2 and 4, and the
    // factors 10, 5 and 2.5 turn each into 0 or 10 voxels. For i = 6 the centre is (5.5, 15.5,
    // 15.5) voxels.
    for (int i = 0; i < 8; ++i)
        objects.push_back(std::make_unique<SphereTAD>(
            Vec3<double>{(5.5 + 10 * (i & 1)) * 1e-6, (5.5 + 5 * (i & 2)) * 1e-6, (5.5 + 2.5 * (i & 4)) * 1e-6},
            3e-6));
    return objects;
}

class TadDistributeDialogTest : public testing::ProjectTest
{
protected:
    // Objects left by an earlier test would enable memory mode, so grid and objects are dropped
    // after the base class has set up the project.
    void SetUp() override
    {
        ProjectTest::SetUp();
        TS::instance().deleteVG();
        TS::instance().clearTAD();
    }

    // The stored block of the command in the current settings.
    void store(int mode, const QString& file, const Domain& domain)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // Puts the following keys into the block of the command. The prefix stays in force until
        // it is reset, and a forgotten reset would misplace later keys.
        current.setPrefix(command);
        current.put("TADFileName", file);
        // These values differ from the fallbacks of the dialog (0, 1 and 0), so finding them in
        // the widgets proves that they were loaded.
        current.put("NumberOfIterations", 12);
        current.put("ShiftDistance", 3);
        current.put("TadMode", mode);
        current.put("RandomSeed", 4711);
        domain.write(current, PresentRelease, QStringLiteral("automatic"));
        current.resetPrefix();
    }

    QString writeTad(const QString& name, const Domain& domain)
    {
        const QString path = project + "/" + name;
        TadFile file(path);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(file.open(0, PresentRelease));
        EXPECT_TRUE(file.setDomain(domain));
        // Entry 0 is the pore and the other fifteen are solids; the spheres written below use
        // number 1.
        std::vector<ConstituentMaterial> materials(16);
        materials[0].setPore();
        for (std::size_t i = 1; i < 16; ++i)
            materials[i].setManualSolid();
        EXPECT_TRUE(file.setConstituentMaterials(materials));
        for (const auto& o : spheres())
            EXPECT_TRUE(file.writeObject(*o, 1, false));
        EXPECT_TRUE(file.close());
        return path;
    }

    static void installObjects()
    {
        const Domain domain = cube(20, {true, true, true});
        auto grid = std::make_unique<VG>();
        grid->resize(20, 20, 20);
        // Hands over ownership, so the local grid pointer is empty from here on.
        TS::instance().setVG(std::move(grid), 1e-6);
        // The lists run in parallel: eight spheres and eight numbers. The domain is a copy with
        // the same 20³ voxels as the grid.
        setCurrentTad(spheres(), std::vector<int>(8, 1), std::make_unique<Domain>(domain), 0);
    }
};

TEST_F(TadDistributeDialogTest, NamesItsCommandPerModule)
{
    for (const char* module : {"Psammel", "Nemavo", "Fritane"}) {
        TadDistributeDialog dialog(QString::fromLatin1(module));
        EXPECT_EQ(dialog.commandName(), QString::fromLatin1(module) + ":DistributeTAD");
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Distribute Options"));
        EXPECT_EQ(dialog.iterationsSpin->maximum(), 1000);
        EXPECT_EQ(dialog.shiftSpin->minimum(), 1);
    }
}

TEST_F(TadDistributeDialogTest, FileModeKeysRoundTripWithFixedPeriodicity)
{
    BoxLog boxes;
    // The path need not exist, since loading only fills the widgets; the file is looked for when
    // the input is checked.
    store(0, "/data/pack.tad", cube(16, {true, true, true}));
    TadDistributeDialog dialog(QStringLiteral("Psammel"));
    EXPECT_EQ(boxes.text(), QString());

    EXPECT_EQ(dialog.tadWidget->fileName(), QStringLiteral("/data/pack.tad"));
    EXPECT_EQ(dialog.iterationsSpin->value(), 12);
    EXPECT_EQ(dialog.shiftSpin->value(), 3);
    EXPECT_EQ(dialog.seedEdit->text(), QStringLiteral("4711"));
    EXPECT_EQ(dialog.modeCombo->currentIndex(), 0);
    // Without objects in memory only the file mode is offered.
    EXPECT_FALSE(dialog.modeCombo->isEnabled());
    EXPECT_FALSE(dialog.tadImportBox->isHidden());
    for (QCheckBox* box : dialog.tadWidget->periodicBoxes) {
        EXPECT_TRUE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
    }

    SettingsMap out;
    dialog.writeToMap(out);
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(command);
    // The map written has no prefix, while the stored one is seen through its prefix. Equal texts
    // mean that no key was lost, added or changed on the way.
    EXPECT_EQ(out.toText(false, true), current.toText(false, true));
    current.resetPrefix();
}

TEST_F(TadDistributeDialogTest, StoredFileDomainThatIsNotPeriodicIsPointedOutOnce)
{
    BoxLog boxes;
    store(0, "/data/pack.tad", cube(16, {true, false, false}));
    TadDistributeDialog dialog(QStringLiteral("Psammel"));
    // Compares the whole log, so a second box would fail too. That matters because the dialog
    // reads the file domain twice while loading.
    EXPECT_EQ(boxes.text(), BoxLog::box("Warning", "*.tad File",
                                        "Periodicity in *.tad file: (1,0,0) \nThis command always uses: (1,1,1)"));
    SettingsMap out;
    dialog.writeToMap(out);
    // The stored y and z flags were false; what is written carries the fixed periodicity instead.
    for (const char* key : {"Domain:PeriodicX", "Domain:PeriodicY", "Domain:PeriodicZ"})
        EXPECT_TRUE(out.getBool(key)) << key;
}

TEST_F(TadDistributeDialogTest, MemoryModeHidesTheFileAndWritesNoFileKeys)
{
    // Has to precede the dialog, which looks for objects in memory only while it loads its
    // settings.
    installObjects();
    store(1, "", cube(16, {true, true, true}));
    TadDistributeDialog dialog(QStringLiteral("Psammel"));
    EXPECT_TRUE(dialog.modeCombo->isEnabled());
    EXPECT_EQ(dialog.modeCombo->currentIndex(), 1);
    EXPECT_TRUE(dialog.tadImportBox->isHidden());
    // No file is named, yet memory mode needs none.
    EXPECT_TRUE(dialog.extraCheck());

    SettingsMap out;
    dialog.writeToMap(out);
    // The file name and domain keys are absent altogether, not merely empty.
    EXPECT_FALSE(out.contains("TADFileName"));
    EXPECT_FALSE(out.contains("Domain:NX"));
    EXPECT_EQ(out.getInt("TadMode"), 1);
    EXPECT_EQ(out.getInt("RandomSeed"), 4711);

    // Here the index really changes, so the combo's own signal brings the import box back.
    dialog.modeCombo->setCurrentIndex(0);
    EXPECT_FALSE(dialog.tadImportBox->isHidden());
    // Now the empty file name counts, which the same dialog accepted in memory mode.
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, QStringLiteral("No file name given. Choose a *.tad input file."));
    // A second refusal does not repeat the text.
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, QStringLiteral("No file name given. Choose a *.tad input file."));
}

TEST_F(TadDistributeDialogTest, FileModeChecksRefuseOkAndWriteNothing)
{
    BoxLog boxes;
    store(0, project + "/absent.tad", cube(16, {true, true, true}));
    TadDistributeDialog dialog(QStringLiteral("Psammel"));
    // Differs from the stored 12, so the check at the end can tell whether the refused OK wrote
    // anything.
    dialog.iterationsSpin->setValue(99);
    dialog.clickedOk();
    const QString expected = "File '" + project + "/absent.tad'does not exist.";
    EXPECT_EQ(dialog.message, expected);
    EXPECT_EQ(boxes.text(), BoxLog::box("Warning", "Wrong Choice of Parameters", expected));
    EXPECT_EQ(SettingsStore::instance().current.getInt(command + ":NumberOfIterations"), 12);

    // The file is still absent, so getting this text instead shows that the domain size is checked
    // before the file.
    dialog.tadWidget->countEdits[1]->setText("0");
    EXPECT_FALSE(dialog.checkInputs());
    EXPECT_EQ(dialog.message, QStringLiteral("Domain dimensions must be larger than 0"));
}

TEST_F(TadDistributeDialogTest, ItsParametersRunTheCommand)
{
    BoxLog boxes;
    const Domain fileDomain = cube(20, {true, true, true});
    const QString path = writeTad("pack.tad", fileDomain);
    TadDistributeDialog dialog(QStringLiteral("Psammel"));
    // Without stored settings the empty domain was pointed out on loading.
    boxes.clear();
    // Takes name and domain from the file: nothing was stored for this test, yet the grid built at
    // the end has the 20 voxels of the file.
    dialog.tadWidget->chooseFile(path);
    dialog.iterationsSpin->setValue(3);
    dialog.shiftSpin->setValue(2);
    dialog.seedEdit->setText("17");
    ASSERT_TRUE(dialog.checkInputs()) << dialog.message.toStdString();

    SettingsMap written;
    dialog.writeToMap(written);
    TadDistributeCmd cmd(QStringLiteral("Psammel"));
    // The command gets nothing but the map; reading the parameters comes before the preconditions
    // and the run, which rely on them.
    ASSERT_TRUE(cmd.readParameters(written)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(cmd.mode(), 0);
    EXPECT_EQ(cmd.modifiesStructure(), 2);
    SettingsMap readBack;
    cmd.writeParameters(readBack);
    // Writing the parameters out again must give the same text, so dialog and command agree on the
    // set of keys and on their values.
    EXPECT_EQ(readBack.toText(true, true), written.toText(true, true));
    EXPECT_EQ(readBack.getString("TADFileName"), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(readBack.getInt("RandomSeed"), 17);

    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    TS& core = TS::instance();
    EXPECT_EQ(core.getTADObjects().size(), 8u);
    EXPECT_EQ(core.getTADState(), 0);
    // SetUp removed any grid, so this one was made by the run.
    ASSERT_NE(core.getVG(), nullptr);
    EXPECT_EQ(core.getVG()->nx(), 20);
    ASSERT_NE(core.getDomain(), nullptr);
    EXPECT_DOUBLE_EQ(core.getDomain()->voxelLength(), 1e-6);
    // A fully periodic file domain with materials asks nothing.
    EXPECT_EQ(boxes.text(), QString());

    // With objects in memory the dialog offers memory mode as well.
    TadDistributeDialog again(QStringLiteral("Psammel"));
    // The run left its objects in TS, which is what unlocks the combo for a dialog opened
    // afterwards.
    EXPECT_TRUE(again.modeCombo->isEnabled());
}

}  // namespace
}  // namespace tessaro
