/*
 * Drives the analysis, sinter and growth dialogs through their widgets and checks what they show
 * and what they leave in the settings. The full path is to install a structure, build the dialog,
 * set its inputs and click OK, which writes a block under the dialog's command name into the
 * current settings. runFromCurrent then hands that block to the real command, and the test looks
 * at its results, files or voxels. The structure and the settings are shared by the whole process,
 * so a dialog must be built after the structure and the stored values it is to pick up.
 */
#include "generators/objectediting/dialogs/AnalyzeObjectsDialogs.h"
#include "generators/objectediting/dialogs/TadSedimentationGrowthDialog.h"
#include "generators/objectediting/dialogs/TadSinterDialog.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "generators/objectediting/EditableGeometry.h"
#include "generators/objectediting/commands/AnalyzeObjectsCmd.h"
#include "generators/objectediting/commands/TadSedimentationGrowthCmd.h"
#include "generators/objectediting/commands/TadSinterCmd.h"
#include "generators/objectediting/tests/FourSpheres.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/generatorwidgets/TadWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/widgets/HistogramWidget.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using V = Vec3<double>;

// One sphere in an n^3 pore domain of voxel length 1, installed as the
// objects in memory with their structure.
void installSphere(int n, V centre, double radius)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), n, n, n, 1.0, {true, true, true});
    // A pore matrix leaves the sphere as the only solid, which solidVoxels relies on.
    ConstituentMaterial pore;
    pore.setPore();
    d.setMatrixMaterial(pore);
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::make_unique<SphereTAD>(centre, radius));
    // The sphere gets material ID 1, so the next free ID that the dialogs offer is 2.
    TadGeometry g(d, {1}, list);
    QString error;
    // ASSERT_TRUE leaves only this helper, not the calling test, and needs a function that returns
    // void.
    ASSERT_TRUE(g.voxelizeAsCurrent(false, error)) << error.toStdString();
}

// A structure without objects that uses the material IDs 1 to last.
void installIds(int last)
{
    TS::instance().clearTAD();
    auto vg = std::make_unique<VG>();
    // The ID serves as the x index too, so last can be at most 15 in this row of 16. With 0 the
    // loop sets nothing.
    vg->resize(16, 1, 1);
    for (int id = 1; id <= last; ++id)
        vg->set(id, 0, 0, static_cast<unsigned char>(id));
    // Gathered after the last voxel is set, so that the statistics cover the IDs above.
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1.0);
}

// Counts every voxel whose ID is not 0, so a coating counts along with the sphere under it,
// whatever ID it has.
std::int64_t solidVoxels(const VG& vg)
{
    std::int64_t n = 0;
    for (int z = 0; z < vg.nz(); ++z)
        for (int y = 0; y < vg.ny(); ++y)
            for (int x = 0; x < vg.nx(); ++x)
                n += vg.get(x, y, z) != 0;
    return n;
}

class ObjectCommandDialogsTest : public testing::DefaultsProjectTest
{
protected:
    void TearDown() override
    {
        TS::instance().clearTAD();
        DefaultsProjectTest::TearDown();
    }
    // A reference into the store: what a test puts here is what the next dialog starts from.
    static SettingsMap& current() { return SettingsStore::instance().current; }

    // What the framework does after OK: the command reads the block the
    // dialog wrote, is checked and runs.
    static bool runFromCurrent(Cmd& cmd, const QString& prefix)
    {
        // The prefix is set on a copy, so the stored settings keep theirs. The chain below stops
        // at the first step that refuses, and the tests then print the command's error message.
        SettingsMap map = current();
        map.setPrefix(prefix);
        return cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
    }
};

TEST_F(ObjectCommandDialogsTest, AnalysisDialogRunsOnTheObjectsInMemory)
{
    TS::instance();
    testing::installFourSpheres();
    AnalyzeObjectsDialogs dialog;
    EXPECT_EQ(dialog.windowTitle(), "Analyze Objects");
    EXPECT_EQ(dialog.resultFile->text(), "AnalyzeObjects.tsr");
    EXPECT_TRUE(dialog.tadSource->isEnabled());
    // Source 1 is the memory and 0 the .tad file. With the memory chosen, the inputs for either
    // kind of file stay hidden.
    EXPECT_EQ(dialog.tadSource->currentIndex(), 1);
    EXPECT_TRUE(dialog.tad->isHidden());
    EXPECT_TRUE(dialog.fileImport->isHidden());
    EXPECT_TRUE(dialog.contacts->isChecked());
    EXPECT_TRUE(dialog.volumeGroup->isChecked());
    EXPECT_FALSE(dialog.materialID->isEnabled());

    dialog.resultFile->setText(QStringLiteral("Four.tsr"));
    // Mode 1 restricts the analysis to one material, which is why the ID input wakes up.
    dialog.materialMode->setCurrentIndex(1);
    EXPECT_TRUE(dialog.materialID->isEnabled());
    // Entry and ID agree in this list: index 3 is stored as MaterialID 3.
    dialog.materialID->setCurrentIndex(3);
    dialog.writeVG32->setChecked(true);
    dialog.okButton->click();
    EXPECT_EQ(current().getInt(QStringLiteral("Substrel:AnalyzeObjects:MaterialMode"), -1), 1);
    EXPECT_EQ(current().getInt(QStringLiteral("Substrel:AnalyzeObjects:MaterialID"), -1), 3);
    EXPECT_EQ(current().getInt(QStringLiteral("Substrel:AnalyzeObjects:TadMode"), -1), 1);

    AnalyzeObjectsCmd cmd;
    ASSERT_TRUE(runFromCurrent(cmd, dialog.commandName())) << cmd.getErrorMessage().toStdString();
    SettingsMap& r = cmd.getResultMap();
    // This counts all the objects, before the material filter applies.
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfTadObjects")), 4);
    // Only the sphere of ID 3 is analysed.
    EXPECT_EQ(r.getInt(QStringLiteral("NumberOfAnalyzedTadObjects")), 1);
    // A single analysed object leaves no pair that could touch.
    EXPECT_EQ(r.getInt(QStringLiteral("TotalNumberOfContacts")), 0);
    // The side files take the stem of the result file, so Four.tsr leads to Four.oci and Four.t32.
    EXPECT_TRUE(QFile::exists(QStringLiteral("Four.oci")));
    EXPECT_TRUE(QFile::exists(QStringLiteral("Four.t32")));
}

TEST_F(ObjectCommandDialogsTest, AnalysisFileModeChecksTheVoxelLengthOfLeSFilesOnly)
{
    struct Case
    {
        const char* name;
        const char* voxelLength;
        bool accepted;
        bool lengthShown;
    };
    // Each row gives the two inputs, the verdict and whether the length shows. "g.leS" is refused
    // with an empty length or 0 and passes with 2e-06. "g.LES" passes with no length and hides the
    // input, so the ending is compared with its case.
    const Case cases[] = {{"g.t32", "", true, false},
                          {"g.leS", "", false, true},
                          {"g.leS", "0", false, true},
                          {"g.leS", "2e-06", true, true},
                          {"g.LES", "", true, false},
                          {"", "", false, false}};
    AnalyzeObjectsDialogs dialog;
    // Index 1 reads a geometry file, so the inputs that apply only to analytic objects must go,
    // while contacts and volumes stay.
    dialog.objectData->setCurrentIndex(1);
    EXPECT_TRUE(dialog.fileMode);
    EXPECT_FALSE(dialog.fileImport->isHidden());
    EXPECT_TRUE(dialog.tadImport->isHidden());
    EXPECT_TRUE(dialog.overlap->isHidden());
    EXPECT_TRUE(dialog.materialMode->isHidden());
    EXPECT_TRUE(dialog.orientation->isHidden());
    EXPECT_FALSE(dialog.contacts->isHidden());
    EXPECT_FALSE(dialog.volumeGroup->isHidden());
    for (const Case& c : cases) {
        dialog.fileName->setText(QString::fromLatin1(c.name));
        dialog.voxelLength->setText(QString::fromLatin1(c.voxelLength));
        EXPECT_EQ(dialog.extraCheck(), c.accepted) << c.name << " " << c.voxelLength;
        EXPECT_EQ(!dialog.voxelLength->isHidden(), c.lengthShown) << c.name;
        EXPECT_EQ(!dialog.voxelLengthLabel->isHidden(), c.lengthShown) << c.name;
        // The message is looked at only after a refusal, since extraCheck can accept and still
        // leave text in it, as the histogram test shows.
        if (!c.accepted) {
            // The missing name is reported first: the last row lacks a length too, yet gets the
            // message about the name.
            EXPECT_EQ(dialog.message, *c.name ? "The voxel length must be larger than zero." : "No file name given.")
                << c.name;
        }
    }

    dialog.fileName->setText(QStringLiteral("g.leS"));
    dialog.voxelLength->setText(QStringLiteral("2e-06"));
    SettingsMap written;
    dialog.writeToMap(written);
    EXPECT_EQ(written.getInt(QStringLiteral("ObjectMode"), -1), 1);
    EXPECT_EQ(written.getString(QStringLiteral("FileName")), "g.leS");
    EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("VoxelLength"), 0.0), 2e-6);
    // The keys that belong to objects in memory must be absent from a file mode block, not just
    // hidden in the dialog.
    for (const char* key : {"MaterialMode", "MaterialID", "TadMode", "OverlapMode", "SaveOrientation", "WriteVG32",
                            "TADFileName"})
        EXPECT_FALSE(written.contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(written.getString(QStringLiteral("Histogram:HistogramXAxis")), "Volume");

    // Read back, the voxel length shows with six digits.
    dialog.objectData->setCurrentIndex(0);
    // The dialog was just switched to mode 0, so file mode can come back only through the block's
    // ObjectMode 1.
    dialog.readFromMap(written);
    EXPECT_TRUE(dialog.fileMode);
    EXPECT_EQ(dialog.voxelLength->text(), "2e-06");
    EXPECT_FALSE(dialog.voxelLength->isHidden());
}

TEST_F(ObjectCommandDialogsTest, AnalysisBrowseTakesAChosenFileAndIgnoresACancel)
{
    AnalyzeObjectsDialogs dialog;
    dialog.objectData->setCurrentIndex(1);
    testing::ScriptedFileDialogs files;
    // Just one answer is queued, so the second browse gets none and counts as a cancel, which must
    // leave the name alone.
    files.answers << QStringLiteral("/data/labels.leS");
    dialog.browseButton->click();
    EXPECT_EQ(dialog.fileName->text(), "/data/labels.leS");
    // A chosen .leS file brings up the voxel length just as a typed name does.
    EXPECT_FALSE(dialog.voxelLength->isHidden());
    ASSERT_EQ(files.keys.size(), 1);
    EXPECT_EQ(files.filters[0], "Binary Geometry File with Object Information (*.t32)\n"
                                "ASCII Geometry File with Object Information (*.leS)");
    dialog.browseButton->click();
    EXPECT_EQ(dialog.fileName->text(), "/data/labels.leS");
}

TEST_F(ObjectCommandDialogsTest, AnalysisWithoutObjectsInMemoryOffersOnlyTheFile)
{
    TS::instance().clearTAD();
    // Stores the memory as source although it is empty, and the dialog must fall back to 0. The
    // value is also a marker: an OK that wrote the block would have turned it into 0.
    current().put(QStringLiteral("Substrel:AnalyzeObjects:TadMode"), 1);
    AnalyzeObjectsDialogs dialog;
    EXPECT_FALSE(dialog.tadSource->isEnabled());
    EXPECT_EQ(dialog.tadSource->currentIndex(), 0);
    EXPECT_FALSE(dialog.tad->isHidden());
    // The empty .tad file name stops OK; nothing is written.
    testing::BoxLog boxes;
    dialog.okButton->click();
    EXPECT_FALSE(boxes.text().isEmpty());
    EXPECT_EQ(current().getInt(QStringLiteral("Substrel:AnalyzeObjects:TadMode"), -1), 1);
}

TEST_F(ObjectCommandDialogsTest, AnalysisHistogramComplaintDoesNotBlockOk)
{
    AnalyzeObjectsDialogs dialog;
    // No x axis chosen: the histogram record fails its own check.
    static_cast<QComboBox*>(dialog.histogram->xAxisInput())->setCurrentIndex(-1);
    dialog.objectData->setCurrentIndex(1);
    dialog.fileName->setText(QStringLiteral("g.t32"));
    ASSERT_TRUE(dialog.volumeGroup->isChecked());
    // The return value alone decides about OK; a message that is not empty can come with an
    // acceptance.
    EXPECT_TRUE(dialog.extraCheck());
    EXPECT_TRUE(dialog.message.contains(QStringLiteral("HistogramXAxis"))) << dialog.message.toStdString();
}

TEST_F(ObjectCommandDialogsTest, SinterDialogShrinksTheObjectsInMemory)
{
    installSphere(40, V(20.3, 20.1, 19.7), 6.0);
    TadSinterDialog dialog(QStringLiteral("Psammel"));
    EXPECT_EQ(dialog.windowTitle(), "Sinter Options");
    EXPECT_EQ(dialog.commandName(), "Psammel:SinterTAD");
    EXPECT_EQ(dialog.tadSource->currentIndex(), 1);
    EXPECT_TRUE(dialog.tadImport->isHidden());
    // The built-in mode is Shrinkage.
    EXPECT_FALSE(dialog.shrinkage->isHidden());
    EXPECT_TRUE(dialog.exceedSVP->isHidden());
    // The sphere uses ID 1.
    EXPECT_EQ(dialog.interfaceMaterial->label->text(), "Interface Material (ID 02)");

    // Sintering goes in whole steps from voxel length 1, so 10 % is slightly overshot: 21 steps
    // leave 0.9006, still above 0.90, and the 22nd gives 0.8961.
    dialog.shrinkage->setValue(10);
    // An emptied seed must reach the block as 0 and not stop OK.
    dialog.randomSeed->clear();
    dialog.okButton->click();
    EXPECT_EQ(current().getInt(QStringLiteral("Psammel:SinterTAD:RandomSeed"), -1), 0);
    EXPECT_EQ(current().getString(QStringLiteral("Psammel:SinterTAD:SinterMode")), "Shrinkage");

    TadSinterCmd cmd(QStringLiteral("Psammel"));
    ASSERT_TRUE(runFromCurrent(cmd, dialog.commandName())) << cmd.getErrorMessage().toStdString();
    // Shrinkage 10 takes 22 steps of 1/1.005 each.
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), std::pow(0.9950248756218907, 22));
}

TEST_F(ObjectCommandDialogsTest, SinterDialogFollowsModeSourceAndSwitches)
{
    TS::instance().clearTAD();
    // Both values are put before the dialog is built, since its constructor is what reads them.
    current().put(QStringLiteral("Psammel:SinterTAD:SinterMode"), QStringLiteral("SolidVolumePercentage"));
    current().put(QStringLiteral("Psammel:SinterTAD:ExcludeMaterialID"), false);
    TadSinterDialog dialog(QStringLiteral("Psammel"));
    EXPECT_FALSE(dialog.exceedSVP->isHidden());
    EXPECT_TRUE(dialog.shrinkage->isHidden());
    // No objects: the file is the only source, whatever TadMode says.
    EXPECT_FALSE(dialog.tadSource->isEnabled());
    EXPECT_EQ(dialog.tadSource->currentIndex(), 0);
    EXPECT_FALSE(dialog.tadImport->isHidden());
    EXPECT_FALSE(dialog.materialToExclude->isEnabled());
    // The tick must take effect at once, without the dialog being opened again.
    dialog.excludeMaterial->setChecked(true);
    EXPECT_TRUE(dialog.materialToExclude->isEnabled());
    dialog.saveLabels->setChecked(false);
    EXPECT_FALSE(dialog.labelFile->isEnabled());

    // The validator takes the text and the cursor position by reference, so both need variables. A
    // fraction need only fall short of Acceptable; whether it is Invalid or Intermediate is left
    // open.
    int at = 0;
    QString seed = QStringLiteral("1.5");
    EXPECT_NE(dialog.randomSeed->validator()->validate(seed, at), QValidator::Acceptable);
    seed = QStringLiteral("17");
    EXPECT_EQ(dialog.randomSeed->validator()->validate(seed, at), QValidator::Acceptable);

    // The file source needs a .tad file name.
    EXPECT_FALSE(dialog.extraCheck());
    EXPECT_FALSE(dialog.message.isEmpty());

    // With the file as source, its name and domain go into the block.
    SettingsMap written;
    // Writing does not depend on the check: the block is filled although extraCheck has just
    // refused the empty name.
    dialog.writeToMap(written);
    EXPECT_TRUE(written.contains(QStringLiteral("TADFileName")));
    EXPECT_EQ(written.getInt(QStringLiteral("TadMode"), -1), 0);
}

TEST_F(ObjectCommandDialogsTest, InterfaceLabelNamesTheFirstFreeMaterialId)
{
    // Each pair holds the highest ID in use and the label expected for the one after it, padded to
    // two digits: 3 gives 04, 15 gives 16, and a structure with no ID in use gives 01.
    const std::pair<int, const char*> cases[] = {{3, "Interface Material (ID 04)"},
                                                 {15, "Interface Material (ID 16)"},
                                                 {0, "Interface Material (ID 01)"}};
    for (const auto& [last, label] : cases) {
        installIds(last);
        // Both dialogs are built anew in each round, after installIds, so that they see that
        // round's structure.
        TadSinterDialog sinter(QStringLiteral("Psammel"));
        EXPECT_EQ(sinter.interfaceMaterial->label->text(), label) << last;
        TadSedimentationGrowthDialog growth(QStringLiteral("Psammel"));
        EXPECT_EQ(growth.interfaceMaterial->label->text(), label) << last;
    }
}

TEST_F(ObjectCommandDialogsTest, GrowthDialogCoatsTheSphereInMemory)
{
    const double r = 20.0, t = 5.0;
    installSphere(64, V(32.3, 31.9, 32.2), r);
    TadSedimentationGrowthDialog dialog(QStringLiteral("Psammel"));
    EXPECT_EQ(dialog.windowTitle(), "Grow sediments Options");
    EXPECT_EQ(dialog.commandName(), "Psammel:SedimentationGrowth");
    EXPECT_TRUE(dialog.tadImport->isHidden());
    // The built-in GrowthMode 0 is the exceed mode.
    EXPECT_TRUE(dialog.exceedMode->isChecked());
    EXPECT_TRUE(dialog.exceedSVF->isEnabled());
    EXPECT_FALSE(dialog.coatingThickness->isEnabled());

    dialog.coatingMode->setChecked(true);
    EXPECT_FALSE(dialog.exceedSVF->isEnabled());
    // The voxel length is 1, so this is a coat five voxels thick.
    dialog.coatingThickness->setText(QStringLiteral("5"));
    dialog.okButton->click();
    EXPECT_EQ(current().getInt(QStringLiteral("Psammel:SedimentationGrowth:GrowthMode"), -1), 1);
    // Opened again, the dialog shows what it stored.
    {
        // A second dialog shares nothing with the first but the current settings, so what it shows
        // must have come through the stored block.
        TadSedimentationGrowthDialog reopened(QStringLiteral("Psammel"));
        EXPECT_TRUE(reopened.coatingMode->isChecked());
        EXPECT_EQ(reopened.coatingThickness->text(), "5");
        EXPECT_FALSE(reopened.exceedSVF->isEnabled());
    }

    TadSedimentationGrowthCmd cmd(QStringLiteral("Psammel"));
    ASSERT_TRUE(runFromCurrent(cmd, dialog.commandName())) << cmd.getErrorMessage().toStdString();
    // The coated sphere has radius 25, about 65,450 voxels, and the tolerance of 2 % is about
    // 1,300. The bare sphere has about 33,510, a ratio of 0.51, so a growth that did nothing
    // fails. The sphere stays inside the 64 voxels: 32.3 + 25 = 57.3.
    const double expected = 4.0 / 3.0 * std::numbers::pi * std::pow(r + t, 3);
    EXPECT_NEAR(double(solidVoxels(*TS::instance().getVG())) / expected, 1.0, 0.02);
}

TEST_F(ObjectCommandDialogsTest, GrowthDialogWritesSwitchedOffValuesAndRefusesABadThickness)
{
    installSphere(8, V(4, 4, 4), 1.0);
    TadSedimentationGrowthDialog dialog(QStringLiteral("Psammel"));
    // The name and the mark are set while the switch is on, since both inputs are disabled once it
    // goes off.
    dialog.writeVG32->setChecked(true);
    dialog.labelFile->setText(QStringLiteral("labels.t32"));
    dialog.markInterfaces->setChecked(true);
    dialog.writeVG32->setChecked(false);
    EXPECT_FALSE(dialog.labelFile->isEnabled());
    EXPECT_FALSE(dialog.browseButton->isEnabled());
    EXPECT_FALSE(dialog.markInterfaces->isEnabled());
    SettingsMap written;
    dialog.writeToMap(written);
    // Switching off changes only WriteVG32; the name and the mark are written as last set.
    EXPECT_EQ(written.getString(QStringLiteral("VG32OutputFileName")), "labels.t32");
    EXPECT_EQ(written.getInt(QStringLiteral("WriteVG32"), -1), 0);
    EXPECT_EQ(written.getInt(QStringLiteral("MarkInterfaceVoxels"), -1), 1);
    // The memory is the source, yet the .tad name and domain are written.
    EXPECT_EQ(written.getInt(QStringLiteral("TadMode"), -1), 1);
    EXPECT_TRUE(written.contains(QStringLiteral("TADFileName")));
    EXPECT_TRUE(written.contains(QStringLiteral("Domain:NX")));

    dialog.coatingMode->setChecked(true);
    // Text that is no number is refused with the same message as a thickness that is not above 0.
    dialog.coatingThickness->setText(QStringLiteral("thick"));
    EXPECT_FALSE(dialog.extraCheck());
    dialog.coatingThickness->setText(QStringLiteral("2e-06"));
    EXPECT_TRUE(dialog.extraCheck());
    dialog.coatingThickness->setText(QStringLiteral("thick"));
    testing::BoxLog boxes;
    dialog.okButton->click();
    EXPECT_EQ(dialog.message, "The coating thickness must be larger than 0.");
    EXPECT_TRUE(boxes.text().contains(QStringLiteral("The coating thickness must be larger than 0.")));
    // The dialog stands at coating mode, which is stored as 1, so the 0 still found here proves
    // that the refused OK wrote nothing.
    EXPECT_EQ(current().getInt(QStringLiteral("Psammel:SedimentationGrowth:GrowthMode"), -1), 0);
}

}  // namespace
}  // namespace tessaro
