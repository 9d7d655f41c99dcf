/*
 * Runs the database editor against material files written for each test and checks both its
 * widgets and what ends up on disk. The fixture provides an empty folder, the tests write files
 * into it and then build the dialog, which loads them. Message boxes are answered from a queue
 * that must be filled before the call that raises them. Changing a constant marks the material as
 * modified, and leaving it by switching or by OK then asks whether to save. The compression
 * preview is compared with absorptions computed from the stored resistivities.
 */
#include "modules/acoustics/dialogs/SonivarInputDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "modules/acoustics/MaterialFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTableView>
#include <QTimer>

#include <cmath>

#include <gtest/gtest.h>

namespace tessaro::Sonivar {
namespace {

// Answers the boxes in turn and notes their titles.
struct ScriptedBoxes : MessageBoxHost
{
    ScriptedBoxes()
        : saved(MessageBoxHost::instance())
    {
        // The initializer has already kept the previous host, which would be out of reach once
        // this one is installed.
        MessageBoxHost::install(this);
        Config::instance().setMode(true, true);
    }
    // Puts the previous host back, so the scope of the object bounds the scripted answers. The
    // mode is set to false for both flags, not to a remembered state.
    ~ScriptedBoxes() override
    {
        Config::instance().setMode(false, false);
        MessageBoxHost::install(saved);
    }
    bool canShowBox() const override { return true; }
    // Takes the answers from the front. With none queued it returns the caller's own fallback, so
    // an unscripted box neither blocks the test nor fails it; the noted titles reveal it.
    unsigned int showBox(int, QWidget*, const QString& title, const QString&, unsigned int, unsigned int fallback,
                         bool) override
    {
        titles << title;
        return answers.empty() ? fallback : answers.takeFirst();
    }
    QWidget* mainWindow() const override { return nullptr; }
    void setMainWindow(QWidget*) override {}
    // Borrowed, not owned: it is only handed back on destruction.
    MessageBoxHost* saved;
    QList<unsigned int> answers;
    QStringList titles;
};

// Name and curve are left unset, since the tests that use it need only thickness and resistivity
// in the file.
VliessDataPtr resistivityEntry(double thickness, double sigma)
{
    auto e = std::make_shared<VliessData>();
    e->kind = VliessData::FlowResistivity;
    e->thickness = thickness;
    e->storedFlowResistivity = sigma;
    return e;
}

class SonivarInputDlgTest : public tessaro::testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // Has to come first, as the lines below use the current directory and the settings store.
        DefaultsProjectTest::SetUp();
        db = QDir::current().absoluteFilePath("editdb");
        // Clears files left by an earlier test, which would otherwise appear as materials and
        // upset the counts.
        QDir(db).removeRecursively();
        QDir().mkpath(db);
        SettingsStore::instance().current.put("Sonivar:ConfigDlg:DatabasePath", db);
    }
    QString db;
};

TEST_F(SonivarInputDlgTest, EmptyFolderLeavesOnlyMaterialCreationEnabled)
{
    SonivarInputDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Edit Sonivar Database (" + db + ")");
    EXPECT_EQ(dialog.materialBox->count(), 0);
    // The edits show these values even without a material, and filling them in does not count as a
    // modification.
    EXPECT_EQ(dialog.grammageEdit->text(), "400");
    EXPECT_EQ(dialog.densityEdit->text(), "1370");
    EXPECT_FALSE(dialog.constantsGroup->isEnabled());
    EXPECT_FALSE(dialog.valuesGroup->isEnabled());
    EXPECT_FALSE(dialog.deleteMaterialButton->isEnabled());
    EXPECT_FALSE(dialog.compressionGroup->isEnabled());
    EXPECT_FALSE(dialog.tableView->isEnabled());
    EXPECT_FALSE(dialog.modified);

    // A name differing only in case is new; an equal one is refused and asked again.
    writeMaterialFile(db + "/Felt.snv", {resistivityEntry(10, 20000)}, 300, 1200);
    // The first dialog was built while the folder was empty, so a new one is needed to list Felt.
    SonivarInputDlg again;
    ASSERT_EQ(again.materialBox->count(), 1);
    ScriptedBoxes boxes;
    // "Felt" is refused with a box and the question comes again; "felt" is then accepted. The two
    // are separate files on a case-sensitive file system.
    QStringList names{"Felt", "felt"};
    // addMediaClicked blocks while its input dialog is open, so the answers must come from timers.
    // A name is used up only when an input dialog is active; otherwise the function schedules
    // itself again until the names run out. It captures itself by reference for this and must
    // outlive its timers.
    std::function<void()> answer = [&] {
        if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            input->setTextValue(names.takeFirst());
            input->accept();
        }
        if (!names.isEmpty())
            QTimer::singleShot(0, answer);
    };
    QTimer::singleShot(0, answer);
    again.addMediaClicked();
    EXPECT_EQ(boxes.titles, QStringList{"Duplicate material name"});
    EXPECT_TRUE(QFileInfo::exists(db + "/felt.snv"));
    EXPECT_EQ(again.materialBox->itemText(1), "felt");
    // The new material becomes the current one at once, with its values enabled but no thickness
    // yet.
    EXPECT_EQ(again.currentMaterial, "felt");
    EXPECT_TRUE(again.valuesGroup->isEnabled());
    EXPECT_EQ(again.thicknessBox->count(), 0);
}

TEST_F(SonivarInputDlgTest, PreviewSpansMinimumToThickestAndSavesOnlyWhenConfirmed)
{
    writeMaterialFile(db + "/A.snv", {resistivityEntry(5, 40000), resistivityEntry(20, 10000)}, 400, 1370);
    writeMaterialFile(db + "/B.snv", {resistivityEntry(8, 30000)}, 500, 1000);
    SonivarInputDlg dialog;
    ASSERT_EQ(dialog.currentMaterial, "A");
    ASSERT_EQ(dialog.thicknessBox->count(), 2);
    EXPECT_FALSE(dialog.modified);
    EXPECT_TRUE(dialog.compressionSlider->isEnabled());
    // The slider counts tenths of a millimetre. 400 / 1370 is about 0.29 mm, which becomes a
    // minimum of 1 mm or 10 steps; the thickest entry of 20 mm gives 200.
    EXPECT_EQ(dialog.compressionSlider->minimum(), 10);
    EXPECT_EQ(dialog.compressionSlider->maximum(), 200);
    EXPECT_EQ(dialog.minimumLabel->text(), "1mm");
    EXPECT_EQ(dialog.maximumLabel->text(), "20mm");
    dialog.compressionSlider->setValue(125);
    ASSERT_NE(dialog.predicted, nullptr);
    EXPECT_EQ(dialog.predicted->name, "Compressed: 12.5mm");
    // The two stored entries come first and the preview last.
    ASSERT_EQ(dialog.graphCurves.size(), 3u);
    EXPECT_EQ(dialog.graphCurves.back(), dialog.predicted);
    // The preview is the power law through the two stored resistivities.
    const auto [k0, n] = fitPermeabilityPowerLaw(400, 1370, dialog.thicknessEntries());
    // The copy supplies the preview's frequencies; the call below writes the absorptions anew.
    AbsorptionCurve expected = dialog.predicted->curve;
    compressedLayerAbsorption(12.5, porosityAtThickness(400, 1370, 12.5), k0, n, expected);
    EXPECT_EQ(dialog.predicted->curve, expected);

    ScriptedBoxes boxes;
    dialog.grammageEdit->setText("450");
    EXPECT_TRUE(dialog.modified);
    // Queued before the switch, because changing the index raises the save question immediately.
    boxes.answers << MsgNo;
    dialog.materialBox->setCurrentIndex(1);
    EXPECT_EQ(dialog.currentMaterial, "B");
    // One entry: no preview.
    EXPECT_FALSE(dialog.compressionSlider->isEnabled());
    EXPECT_EQ(dialog.predicted, nullptr);
    VliessDataList read;
    int grammage = 0;
    int density = 0;
    // The declined change to 450 must not have reached the file.
    ASSERT_TRUE(readMaterialFile(db + "/A.snv", read, grammage, density, {}));
    EXPECT_EQ(grammage, 400);

    dialog.grammageEdit->setText("550");
    boxes.answers << MsgYes;
    dialog.clickedOk();
    // Emptied so that the size checked below counts B's entry alone.
    read.clear();
    ASSERT_TRUE(readMaterialFile(db + "/B.snv", read, grammage, density, {}));
    EXPECT_EQ(grammage, 550);
    EXPECT_EQ(read.size(), 1u);
    EXPECT_EQ(boxes.titles, (QStringList{"Material modified", "Material modified"}));
}

// The edits hold free text: a grammage of 400.9 enters the fit as typed, as
// it enters the porosity of the preview.
TEST_F(SonivarInputDlgTest, PreviewFitsWithTheConstantsAsTyped)
{
    writeMaterialFile(db + "/A.snv", {resistivityEntry(5, 40000), resistivityEntry(20, 10000)}, 400, 1370);
    SonivarInputDlg dialog;
    ScriptedBoxes boxes;
    dialog.grammageEdit->setText("400.9");
    dialog.compressionSlider->setValue(125);
    ASSERT_NE(dialog.predicted, nullptr);

    // Two entries: the power law is the line through their two points.
    const double g = 400.9, rho = 1370.0;
    // g / rho is the solid thickness in millimetres, here about 0.293, so the porosity at 5 mm is
    // 1 - 0.293 / 5, about 0.941. The logarithms turn k = k0 phi^n into a straight line.
    const double x1 = std::log(1.0 - g / rho / 5.0), y1 = std::log(1.84e-5 / 40000.0);
    const double x2 = std::log(1.0 - g / rho / 20.0), y2 = std::log(1.84e-5 / 10000.0);
    // n is the slope of that line and k0 comes from its intercept. Both are worked out here
    // without fitPermeabilityPowerLaw, so a grammage cut to 400 would show as a difference.
    const double n = (y2 - y1) / (x2 - x1);
    const double k0 = std::exp(y1 - n * x1);
    AbsorptionCurve expected = dialog.predicted->curve;
    compressedLayerAbsorption(12.5, porosityAtThickness(g, rho, 12.5), k0, n, expected);
    ASSERT_EQ(dialog.predicted->curve.size(), expected.size());
    // The tolerance is relative with an absolute floor, since this line and the dialog's fit may
    // round differently; a value of 50 may differ by about 5e-8.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(dialog.predicted->curve[i][1], expected[i][1], 1e-9 * (1.0 + std::abs(expected[i][1])))
            << "point " << i;
}

// One material with two entries; the name serves as file name, combo box text and failure message.
struct NoPreviewCase
{
    const char* name;
    int grammage;
    int density;
    double thin;
    double thick;
};

TEST_F(SonivarInputDlgTest, NoPreviewForOneThicknessOrAMinimumAboveTheThickest)
{
    // Two entries at 10 mm have the same porosity, so no slope can be drawn through them even
    // though the count is two.
    const NoPreviewCase cases[] = {
        {"one thickness", 400, 1370, 10.0, 10.0},
        // 3000 / 1000 puts the minimum at 3 mm, above the thickest 2.5 mm.
        {"minimum above thickest", 3000, 1000, 2.0, 2.5},
        // A density of 0 makes the minimum infinite.
        {"no density", 400, 0, 5.0, 20.0},
    };
    for (const NoPreviewCase& c : cases) {
        // The file is removed at the end of each pass, so every dialog finds only its own case.
        const QString file = db + "/" + c.name + ".snv";
        writeMaterialFile(file, {resistivityEntry(c.thin, 40000), resistivityEntry(c.thick, 10000)}, c.grammage,
                          c.density);
        SonivarInputDlg dialog;
        dialog.materialBox->setCurrentText(c.name);
        ASSERT_EQ(dialog.currentMaterial, c.name);
        ASSERT_EQ(dialog.thicknessBox->count(), 2) << c.name;
        EXPECT_EQ(dialog.predicted, nullptr) << c.name;
        EXPECT_FALSE(dialog.compressionSlider->isEnabled()) << c.name;
        EXPECT_EQ(dialog.minimumLabel->text(), "") << c.name;
        EXPECT_EQ(dialog.maximumLabel->text(), "") << c.name;
        // Just the two stored curves, with no preview appended.
        EXPECT_EQ(dialog.graphCurves.size(), 2u) << c.name;
        QFile::remove(file);
    }
}

TEST_F(SonivarInputDlgTest, OkClosesWhenTheSaveIsDeclined)
{
    writeMaterialFile(db + "/A.snv", {resistivityEntry(5, 40000)}, 400, 1370);
    SonivarInputDlg dialog;
    ScriptedBoxes boxes;
    dialog.densityEdit->setText("1000");
    boxes.answers << MsgNo;
    dialog.clickedOk();
    // Declining the save drops the change but does not keep the dialog open.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.titles, QStringList{"Material modified"});
    VliessDataList read;
    int grammage = 0;
    int density = 0;
    ASSERT_TRUE(readMaterialFile(db + "/A.snv", read, grammage, density, {}));
    EXPECT_EQ(density, 1370);
}

TEST_F(SonivarInputDlgTest, DeletingEntriesAndMaterialsNeedsConsent)
{
    writeMaterialFile(db + "/A.snv", {resistivityEntry(5, 40000), resistivityEntry(20, 10000)}, 400, 1370);
    SonivarInputDlg dialog;
    ScriptedBoxes boxes;
    // The first click meets Cancel and changes nothing; the second meets Ok and removes one entry.
    boxes.answers << MsgCancel << MsgOk;
    dialog.deleteThicknessButtonClicked();
    EXPECT_EQ(dialog.thicknessBox->count(), 2);
    dialog.deleteThicknessButtonClicked();
    EXPECT_EQ(dialog.thicknessBox->count(), 1);
    // Removing a thickness marks the material as modified, and the single entry left allows no
    // preview.
    EXPECT_TRUE(dialog.modified);
    EXPECT_EQ(dialog.predicted, nullptr);

    boxes.answers << MsgNo << MsgYes;
    dialog.deleteMediaClicked();
    EXPECT_TRUE(QFileInfo::exists(db + "/A.snv"));
    dialog.deleteMediaClicked();
    EXPECT_FALSE(QFileInfo::exists(db + "/A.snv"));
    EXPECT_EQ(dialog.materialBox->count(), 0);
    EXPECT_FALSE(dialog.constantsGroup->isEnabled());
    // With the material gone, the earlier thickness change is no longer pending.
    EXPECT_FALSE(dialog.modified);
}

}  // namespace
}  // namespace tessaro::Sonivar
