/*
 * Builds the dialog with and without a grid in memory, works its public widgets from code and
 * checks the shown texts, the lengths stored in metres and what OK changes. The dialog is not run
 * modally: clickedOk is called directly and BoxLog collects the message boxes that would otherwise
 * appear. The grid, its voxel length and the settings are global, so tests load the structure
 * before constructing the dialog, which reads it only then, and remove stored keys whose absence
 * they check.
 */
#include "modules/import/dialogs/GeoRevDLG.h"

#include "app/commands/CmdRecording.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/LengthUnitBox.h"
#include "structure/grid/VG.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace tessaro {
namespace {

using testing::BoxLog;

const QString dialogKey = QStringLiteral("StatusBox:REVDialog");
const QString title = QStringLiteral("Reset Voxel Length");
// Written by applySettings just before it runs the command, so a missing key shows that OK stopped
// earlier.
const QString storedLength = QStringLiteral("Tessaro:SetVoxelLength:VoxelLength");

class GeoRevDLGTest : public testing::DefaultsProjectTest
{
protected:
    void TearDown() override { TS::instance().deleteVG(); }

    // Puts a grid of the given size in memory and hands its ownership to TS. Voxel values are left
    // alone, since the dialog uses only the counts, the voxel length and the object state.
    static void loadStructure(int nx, int ny, int nz, double voxelLength)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), voxelLength);
    }
    static SettingsMap& current() { return SettingsStore::instance().current; }
    // Gathers the three labels, so that one comparison covers the axes and a failure prints them
    // together.
    static QStringList lengthTexts(const GeoRevDLG& dialog)
    {
        return {dialog.lengthLabels[0]->text(), dialog.lengthLabels[1]->text(), dialog.lengthLabels[2]->text()};
    }
};

TEST_F(GeoRevDLGTest, WithoutAStructureShowsOneMicrometreAndCountsOne)
{
    TS::instance().deleteVG();
    GeoRevDLG dialog(dialogKey, title);
    EXPECT_EQ(dialog.windowTitle(), title);
    EXPECT_EQ(dialog.commandName(), dialogKey);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(dialog.countBoxes[std::size_t(axis)]->value(), 1);
        EXPECT_FALSE(dialog.countBoxes[std::size_t(axis)]->isEnabled());
        // The boxel lengths start out equal to the voxel length, here the fallback of 1e-6 m.
        EXPECT_EQ(dialog.boxelEdits[std::size_t(axis)]->text(), QStringLiteral("1e-06"));
    }
    EXPECT_EQ(dialog.voxelEdit->text(), QStringLiteral("1e-06"));
    EXPECT_EQ(dialog.voxelUnitLabel->text(), QStringLiteral("m"));
    EXPECT_EQ(lengthTexts(dialog), QStringList({"1e-06 m", "1e-06 m", "1e-06 m"}));
    EXPECT_TRUE(dialog.voxelsButton->isChecked());
    // No "Voxel" unit: m, mm, micrometre, nm, Inch.
    EXPECT_EQ(dialog.unitBox->count(), 5);
    EXPECT_EQ(dialog.unitBox->itemText(4), QStringLiteral("Inch"));
}

TEST_F(GeoRevDLGTest, ShowsTheStructureAndKeepsMetresAcrossUnitChanges)
{
    loadStructure(4, 3, 2, 2e-6);
    GeoRevDLG dialog(dialogKey, title);
    EXPECT_EQ(dialog.countBoxes[0]->value(), 4);
    EXPECT_EQ(dialog.countBoxes[1]->value(), 3);
    EXPECT_EQ(dialog.countBoxes[2]->value(), 2);
    EXPECT_EQ(dialog.voxelEdit->text(), QStringLiteral("2e-06"));
    // Count times voxel length per axis: 4, 3 and 2 times 2e-6 m.
    EXPECT_EQ(lengthTexts(dialog), QStringList({"8e-06 m", "6e-06 m", "4e-06 m"}));
    // Without analytic objects there is no object domain to show.
    EXPECT_TRUE(dialog.domainGroup->isHidden());

    // Index 1 is millimetres: 2e-6 * 1000 = 0.002 in the edits, and 4 * 0.002 = 0.008 for the
    // first label.
    dialog.unitBox->setCurrentIndex(1);
    EXPECT_EQ(dialog.voxelEdit->text(), QStringLiteral("0.002"));
    EXPECT_EQ(dialog.boxelEdits[1]->text(), QStringLiteral("0.002"));
    EXPECT_EQ(dialog.voxelUnitLabel->text(), QStringLiteral("mm"));
    EXPECT_EQ(dialog.boxelUnitLabels[2]->text(), QStringLiteral("mm"));
    EXPECT_EQ(lengthTexts(dialog), QStringList({"0.008 mm", "0.006 mm", "0.004 mm"}));
    EXPECT_DOUBLE_EQ(dialog.voxelLength(), 2e-6);

    dialog.unitBox->setCurrentIndex(4);
    // 2e-6 / 0.0254 = 7.87402e-05 inches at six digits.
    EXPECT_EQ(dialog.voxelEdit->text(), QStringLiteral("7.87402e-05"));
    dialog.unitBox->setCurrentIndex(0);
    EXPECT_EQ(dialog.voxelEdit->text(), QStringLiteral("2e-06"));
    EXPECT_EQ(lengthTexts(dialog), QStringList({"8e-06 m", "6e-06 m", "4e-06 m"}));
    // The way back starts from the rounded inch text, which gives about 2.0000001e-06 m. At six
    // digits that shows as 2e-06, and storing the shown text brings back exactly 2e-6.
    EXPECT_DOUBLE_EQ(dialog.voxelLength(), 2e-6);
}

TEST_F(GeoRevDLGTest, TheDomainShowsWhenObjectsAreLoaded)
{
    loadStructure(4, 3, 2, 2e-6);
    // Any state other than 2 keeps the group. It has to be set before the dialog is built, because
    // only the constructor looks at it.
    TS::instance().setTADState(0);
    GeoRevDLG dialog(dialogKey, title);
    // isHidden tells whether the group itself was hidden. isVisible would be false here either
    // way, as the dialog is never shown.
    EXPECT_FALSE(dialog.domainGroup->isHidden());
}

TEST_F(GeoRevDLGTest, OkRefusesNonPositiveLengthsAndClosesWithoutAChange)
{
    // The first two are numbers that are not positive; the last two are no numbers and are stored
    // as 0. setText gets them past the validator.
    for (const char* text : {"0", "-1e-6", "abc", ""}) {
        // Loaded afresh for each text, so one pass cannot affect the next.
        loadStructure(4, 3, 2, 2e-6);
        current().remove(storedLength);
        GeoRevDLG dialog(dialogKey, title);
        dialog.voxelEdit->setText(QLatin1String(text));
        BoxLog log;
        dialog.clickedOk();
        // Refused input still closes the dialog, because applySettings returns true after its box.
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << text;
        EXPECT_EQ(log.text(), BoxLog::box("Critical", title, QStringLiteral("The voxel length has to be positive!")))
            << text;
        EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2e-6) << text;
        EXPECT_FALSE(current().contains(storedLength)) << text;
    }
}

TEST_F(GeoRevDLGTest, OkRunsTheCommandOnlyForAChangedLength)
{
    loadStructure(4, 3, 2, 2e-6);
    current().remove(storedLength);
    {
        GeoRevDLG dialog(dialogKey, title);
        BoxLog log;
        // Nothing was edited, so OK must neither show a box nor store a length.
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(log.text().isEmpty()) << log.text().toStdString();
        EXPECT_FALSE(current().contains(storedLength));
    }
    {
        // Typed in millimetres, applied in metres.
        GeoRevDLG dialog(dialogKey, title);
        dialog.unitBox->setCurrentIndex(1);
        // 0.005 / 1000 = 5e-6 m, the value expected both in TS and in the settings.
        dialog.voxelEdit->setText(QStringLiteral("0.005"));
        BoxLog log;
        dialog.clickedOk();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(log.text().isEmpty()) << log.text().toStdString();
        EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 5e-6);
        EXPECT_DOUBLE_EQ(current().getDouble(storedLength), 5e-6);
        ASSERT_NE(TS::instance().getVG(), nullptr);
        // The grid itself is kept; only its voxel length has changed.
        EXPECT_EQ(TS::instance().getVG()->nx(), 4);
    }
}

// A macro being recorded to a file that cannot be written stops the command
// before its run, where nothing is logged: the box is the only report, and
// the length stays as it was.
TEST_F(GeoRevDLGTest, ACommandThatFailsIsShownAndChangesNothing)
{
    // Claims to be recording and throws when asked to record, which stands in for a macro file
    // that cannot be written.
    class FailingRecorder : public MacroRecorderHooks
    {
    public:
        bool isRecording() override { return true; }
        bool commandRunning() override { return false; }
        void setCommandRunning(bool) override {}
        void recordCommand(Cmd&, bool) override { throw std::runtime_error("Could not write file 'a.tmc'."); }
    } recorder;
    MacroRecorderHooks* const saved = macroRecorder();
    setMacroRecorder(&recorder);
    loadStructure(4, 3, 2, 2e-6);
    GeoRevDLG dialog(dialogKey, title);
    dialog.voxelEdit->setText(QStringLiteral("3e-06"));
    BoxLog log;
    dialog.clickedOk();
    // The recorder is a local object, so the global pointer is put back before the test ends.
    // Doing it ahead of the checks keeps them free of the failing recorder.
    setMacroRecorder(saved);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(log.text(), BoxLog::box("Critical", title, QStringLiteral("Could not write file 'a.tmc'.")));
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2e-6);
}

TEST_F(GeoRevDLGTest, ModeSwitchesEnableOneGroupAndDriveTheLengths)
{
    loadStructure(4, 3, 2, 2e-6);
    GeoRevDLG dialog(dialogKey, title);
    EXPECT_TRUE(dialog.voxelEdit->isEnabled());
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FALSE(dialog.boxelEdits[std::size_t(axis)]->isEnabled());

    dialog.boxelsButton->setChecked(true);
    // Switching makes both buttons emit, so this also checks that the slot of the chosen button
    // has the last word.
    EXPECT_FALSE(dialog.voxelLabel->isEnabled());
    EXPECT_FALSE(dialog.voxelEdit->isEnabled());
    EXPECT_FALSE(dialog.voxelUnitLabel->isEnabled());
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(dialog.boxelLabels[std::size_t(axis)]->isEnabled());
        EXPECT_TRUE(dialog.boxelEdits[std::size_t(axis)]->isEnabled());
        EXPECT_TRUE(dialog.boxelUnitLabels[std::size_t(axis)]->isEnabled());
    }
    // Only y changes: 3 * 1e-5 = 3e-05 m, while x and z still use the 2e-6 m they started with.
    dialog.boxelEdits[1]->setText(QStringLiteral("1e-05"));
    EXPECT_DOUBLE_EQ(dialog.boxelLength(1), 1e-5);
    EXPECT_EQ(lengthTexts(dialog), QStringList({"8e-06 m", "3e-05 m", "4e-06 m"}));

    // The voxel length, not a boxel length, is what OK applies.
    dialog.clickedOk();
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2e-6);

    // OK closed the dialog but the object lives on, so the mode can be switched once more. The y
    // length returns to 3 * 2e-6 because the voxel length drives the labels again.
    dialog.voxelsButton->setChecked(true);
    EXPECT_TRUE(dialog.voxelEdit->isEnabled());
    EXPECT_FALSE(dialog.boxelEdits[1]->isEnabled());
    EXPECT_EQ(lengthTexts(dialog), QStringList({"8e-06 m", "6e-06 m", "4e-06 m"}));
}

TEST_F(GeoRevDLGTest, TypedLengthsAreStoredInMetres)
{
    loadStructure(4, 3, 2, 2e-6);
    GeoRevDLG dialog(dialogKey, title);
    // Index 2 is micrometres with a factor of 1e6: 2.5 is stored as 2.5e-6 m, and four voxels make
    // 10.
    dialog.unitBox->setCurrentIndex(2);
    ASSERT_DOUBLE_EQ(dialog.unitFactor(), 1e6);
    dialog.voxelEdit->setText(QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(dialog.voxelLength(), 2.5e-6);
    const QStringList shown = lengthTexts(dialog);
    EXPECT_EQ(shown[0], QStringLiteral("10 ") + dialog.unitBox->getCurrentUnitName());

    // No number: stored as 0, the labels keep the last valid length.
    dialog.voxelEdit->setText(QStringLiteral("2.5x"));
    EXPECT_EQ(dialog.voxelLength(), 0.0);
    EXPECT_EQ(lengthTexts(dialog), shown);
    dialog.boxelsButton->setChecked(true);
    dialog.boxelEdits[2]->setText(QStringLiteral("x"));
    EXPECT_EQ(dialog.boxelLength(2), 0.0);
}

TEST_F(GeoRevDLGTest, TheUnitChoiceIsKeptUnderTheDialogsKey)
{
    loadStructure(4, 3, 2, 2e-6);
    {
        GeoRevDLG dialog(dialogKey, title);
        // Index 3 is nanometres. OK stores the index although the length is unchanged and no
        // command runs.
        dialog.unitBox->setCurrentIndex(3);
        dialog.clickedOk();
    }
    EXPECT_EQ(current().getInt(dialogKey + QStringLiteral(":Unit")), 3);
    // A second dialog has to pick up the stored unit before it fills its edits: 2e-6 * 1e9 = 2000,
    // and four voxels give 8000.
    GeoRevDLG reopened(dialogKey, title);
    EXPECT_EQ(reopened.unitBox->currentIndex(), 3);
    EXPECT_EQ(reopened.voxelEdit->text(), QStringLiteral("2000"));
    EXPECT_EQ(reopened.voxelUnitLabel->text(), QStringLiteral("nm"));
    EXPECT_EQ(lengthTexts(reopened)[0], QStringLiteral("8000 nm"));
}

}  // namespace
}  // namespace tessaro
