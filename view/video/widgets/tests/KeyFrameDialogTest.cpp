/*
 * Drives the key-frame table dialog and the variable view without showing them: frames are built
 * as settings maps, handed to a dialog, changed through its spin boxes and cells, and read back
 * with getKeyFrames(). Deleting and copying change the dialog's frames at once, while typed cells
 * are checked after clickedOk(). Spin boxes count frames and positions from 1, table rows and
 * columns count from 0. A refusal comes as a message box, so a test that expects one creates its
 * RecordedBoxes before the operation.
 */
#include "view/video/widgets/KeyFrameDialog.h"

#include "view/video/widgets/KeyFrameDialogNew.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "view/video/tests/VideoTestSupport.h"
#include "view/vars/Vars.h"
#include "view/view3d/Renderer3D.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace tessaro {
namespace {

// Mode and heading are the two values that vary, so modes() and headings() can tell frames apart
// after a copy or a deletion. The remaining keys are few on purpose: the tests for empty cells and
// refused clipping ranges need keys, such as Raycast:ClippingY, that a new frame does not have.
// Adding one here can turn those checks around.
SettingsMap keyFrame(const QString& mode, double heading)
{
    SettingsMap frame;
    frame.put("FrameMode", mode);
    frame.put("RendererData:Camera:HDG", heading);
    frame.put("RendererData:Camera:ATT", 5.0);
    frame.put("RendererData:StructureShown", true);
    frame.put("RendererData:Raycast:ClippingX", std::vector<double>{0.0, 1.0});
    frame.put("RendererData:Particles:Time", 0.5);
    frame.put("RendererData:Particles:Batch", 1);
    return frame;
}

class KeyFrameDialogTest : public testing::ProjectTest
{
protected:
    // Standard at 0°, Standard at 90°, then a turn about x of that view.
    static std::vector<SettingsMap> standardStandardTurn()
    {
        return {keyFrame("Standard", 0), keyFrame("Standard", 90), keyFrame("XRotation", 90)};
    }
    static QLineEdit* cell(KeyFrameDialog& dialog, int row, int column)
    {
        // Gives null for the columns that hold a combo box, such as 7 and 19, so use it for text
        // columns.
        return qobject_cast<QLineEdit*>(dialog.table->cellWidget(row, column));
    }
    static QStringList modes(const KeyFrameDialog& dialog)
    {
        QStringList texts;
        for (SettingsMap& frame : dialog.getKeyFrames())
            texts << frame.getString("FrameMode");
        return texts;
    }
    static QStringList headings(const KeyFrameDialog& dialog)
    {
        QStringList texts;
        for (SettingsMap& frame : dialog.getKeyFrames())
            texts << frame.getString("RendererData:Camera:HDG");
        return texts;
    }
    static void remove(KeyFrameDialog& dialog, int number)
    {
        // QSpinBox clamps a value to its range without a word. A number above the frame count
        // would therefore act on the last frame instead of failing.
        dialog.deleteNumberBox->setValue(number);
        dialog.deleteFrame();
    }
    static void copy(KeyFrameDialog& dialog, int number, int position)
    {
        // Both boxes have to be set before copyFrame(). The position is the number the copy gets,
        // so one more than the frame count appends it.
        dialog.copyNumberBox->setValue(number);
        dialog.positionBox->setValue(position);
        dialog.copyFrame();
    }
};

TEST_F(KeyFrameDialogTest, TableShowsTheFramesAndLocksWhatAPredefinedFrameTurns)
{
    KeyFrameDialog dialog(standardStandardTurn());
    EXPECT_EQ(dialog.windowTitle(), "Key Frames");
    ASSERT_EQ(dialog.table->rowCount(), 3);
    // The tests address cells by plain column numbers. Inserting or moving a column shifts these
    // numbers throughout the file.
    ASSERT_EQ(dialog.table->columnCount(), 24);
    EXPECT_EQ(dialog.table->horizontalHeaderItem(9)->text(), "Raycast Clip X");
    EXPECT_EQ(dialog.table->horizontalHeaderItem(23)->text(), "Streamlines");
    EXPECT_EQ(cell(dialog, 0, 0)->text(), "Standard");
    EXPECT_EQ(cell(dialog, 1, 3)->text(), "90");
    EXPECT_EQ(cell(dialog, 0, 9)->text(), "0,1");
    EXPECT_EQ(cell(dialog, 0, 21)->text(), "1");
    // A key the frame lacks shows nothing.
    EXPECT_EQ(cell(dialog, 0, 4)->text(), "");
    auto* structure = qobject_cast<QComboBox*>(dialog.table->cellWidget(0, 7));
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(structure->currentText(), "true");
    EXPECT_FALSE(structure->isEnabled());
    // The one flag keyFrame() writes stands in column 7, so column 19 has no key behind it. A
    // missing flag reads "false", unlike a missing number, which leaves its cell blank.
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.table->cellWidget(0, 19))->currentText(), "false");

    // Only the first row is free: the second gives the third its view.
    EXPECT_FALSE(cell(dialog, 0, 0)->isEnabled());
    for (const int column : {1, 3, 9, 20}) {
        EXPECT_TRUE(cell(dialog, 0, column)->isEnabled()) << column;
        EXPECT_FALSE(cell(dialog, 1, column)->isEnabled()) << column;
        EXPECT_FALSE(cell(dialog, 2, column)->isEnabled()) << column;
    }
    // Three frames can be deleted by number 1 to 3, while a copy has four places to go: before
    // each frame or behind the last one.
    EXPECT_EQ(dialog.deleteNumberBox->maximum(), 3);
    EXPECT_EQ(dialog.positionBox->maximum(), 4);
}

TEST_F(KeyFrameDialogTest, DeletingTheFrameAPredefinedFrameTurnsIsRefused)
{
    testing::RecordedBoxes boxes;
    KeyFrameDialog dialog(standardStandardTurn());
    remove(dialog, 2);
    EXPECT_EQ(boxes.titles, QStringList({"Export Video"}));
    EXPECT_EQ(boxes.texts, QStringList({"One can not delete a 'Standart' frame in front of a predefined frame."}));
    EXPECT_EQ(modes(dialog), QStringList({"Standard", "Standard", "XRotation"}));

    // The order matters: once the turn at position 3 is gone, frame 2 has no predefined frame
    // behind it and may go as well.
    remove(dialog, 3);
    remove(dialog, 2);
    EXPECT_EQ(modes(dialog), QStringList({"Standard"}));
    EXPECT_EQ(dialog.table->rowCount(), 1);
    EXPECT_EQ(dialog.deleteNumberBox->maximum(), 1);
    // Still the one box of the refused attempt, so the two accepted deletions were silent.
    EXPECT_EQ(boxes.titles.size(), 1);
    remove(dialog, 1);
    EXPECT_EQ(dialog.table->rowCount(), 0);
    // Nothing left: both operations do nothing.
    remove(dialog, 1);
    copy(dialog, 1, 1);
    EXPECT_TRUE(dialog.getKeyFrames().empty());
    EXPECT_EQ(boxes.titles.size(), 1);
}

TEST_F(KeyFrameDialogTest, CopiedPredefinedFramesTurnTheViewBeforeThem)
{
    testing::RecordedBoxes boxes;
    KeyFrameDialog dialog(standardStandardTurn());
    copy(dialog, 3, 1);
    EXPECT_EQ(boxes.texts, QStringList({"The first key-frame is not allowed to be a predefined frame."}));
    EXPECT_EQ(dialog.getKeyFrames().size(), 3u);

    // The turn copied to position 2 turns frame 1's view.
    copy(dialog, 3, 2);
    EXPECT_EQ(modes(dialog), QStringList({"Standard", "XRotation", "Standard", "XRotation"}));
    // The copied turn came from a frame with heading 90 but reads 0, the heading of frame 1 before
    // it. The original turn, now fourth, still follows the standard frame at 90 and keeps that
    // heading.
    EXPECT_EQ(headings(dialog), QStringList({"0", "0", "90", "90"}));
    EXPECT_EQ(dialog.table->rowCount(), 4);
    EXPECT_EQ(dialog.positionBox->maximum(), 5);

    // Position N+1 appends.
    copy(dialog, 1, 5);
    EXPECT_EQ(modes(dialog).last(), "Standard");
    EXPECT_EQ(headings(dialog).last(), "0");
}

TEST_F(KeyFrameDialogTest, CopiedStandardFrameHandsItsViewToTheTurnAfterIt)
{
    // The turn still holds a view of its own from before.
    KeyFrameDialog dialog({keyFrame("Standard", 10), keyFrame("XRotation", 40)});
    copy(dialog, 1, 2);
    EXPECT_EQ(modes(dialog), QStringList({"Standard", "Standard", "XRotation"}));
    // The turn held 40 and now reads 10: inserting the copy directly before it replaced its view.
    EXPECT_EQ(headings(dialog), QStringList({"10", "10", "10"}));

    // A standard frame after the copy keeps its own view.
    KeyFrameDialog plain({keyFrame("Standard", 10), keyFrame("Standard", 40)});
    copy(plain, 1, 2);
    EXPECT_EQ(headings(plain), QStringList({"10", "10", "40"}));
}

TEST_F(KeyFrameDialogTest, OkStoresNumbersAndTwoPartClippingRanges)
{
    KeyFrameDialog dialog({keyFrame("Standard", 0), keyFrame("Standard", 90)});
    cell(dialog, 0, 3)->setText("45.5");
    // A text that is no number is not refused: it is stored as 0, as the ATT check below shows.
    // Exponent notation is read, so "2e-3" becomes 0.002.
    cell(dialog, 0, 1)->setText("steep");
    cell(dialog, 0, 5)->setText("2e-3");
    cell(dialog, 0, 20)->setText("1.25");
    cell(dialog, 0, 21)->setText("3");
    // Typed into the second frame. Empty parts are dropped before counting, so ",0.3,,0.6," has
    // two parts and is stored, whereas "0.2" has one and "0.2,0.5,0.8" three. A part that is no
    // number still counts and becomes 0, as in "x,0.9". A null in the last field means that
    // nothing may be stored.
    const struct
    {
        int column;
        const char* text;
        const char* key;
        const char* stored;
    } clips[] = {
        {9, "0.2,0.8", "Raycast:ClippingX", "0.2,0.8"},
        {10, "0.2", "Raycast:ClippingY", nullptr},
        {11, "0.2,0.5,0.8", "Raycast:ClippingZ", nullptr},
        {12, ",0.3,,0.6,", "MultiColorSmooth:ClippingX", "0.3,0.6"},
        {16, "x,0.9", "Isosurface:ClippingX", "0,0.9"},
    };
    for (const auto& c : clips)
        cell(dialog, 1, c.column)->setText(c.text);
    dialog.clickedOk();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    std::vector<SettingsMap> frames = dialog.getKeyFrames();
    EXPECT_EQ(frames[0].getString("RendererData:Camera:HDG"), "45.5");
    EXPECT_EQ(frames[0].getString("RendererData:Camera:ATT"), "0");
    EXPECT_DOUBLE_EQ(frames[0].getDouble("RendererData:Camera:TransposeY"), 0.002);
    EXPECT_DOUBLE_EQ(frames[0].getDouble("RendererData:Particles:Time"), 1.25);
    EXPECT_EQ(frames[0].getString("RendererData:Particles:Batch"), "3");
    // Cells not touched are stored as they read.
    EXPECT_EQ(frames[1].getString("RendererData:Camera:HDG"), "90");
    for (const auto& c : clips) {
        const QString key = QStringLiteral("RendererData:") + QLatin1String(c.key);
        if (!c.stored) {
            // Not two parts: the key stays as it was, here absent.
            EXPECT_FALSE(frames[1].contains(key)) << c.text;
            continue;
        }
        const std::vector<double> pair = frames[1].getDoubleVector(key);
        const QStringList want = QString::fromLatin1(c.stored).split(',');
        ASSERT_EQ(pair.size(), 2u) << c.text;
        EXPECT_DOUBLE_EQ(pair[0], want[0].toDouble()) << c.text;
        EXPECT_DOUBLE_EQ(pair[1], want[1].toDouble()) << c.text;
    }
}

TEST_F(KeyFrameDialogTest, VariableViewHasATabPerRendererGroupWithTypedEditors)
{
    KeyFrameDialogNew dialog;
    EXPECT_EQ(dialog.windowTitle(), "Key Frames");
    auto* tabs = dialog.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    int groups = 0;
    // Children that are plain variables instead of groups get no tab, so they are left out of the
    // count.
    for (VarBase* child : Renderer3D::instance().children())
        groups += dynamic_cast<Vars*>(child) != nullptr;
    // Without a group the loops below would run over nothing and pass.
    ASSERT_GT(groups, 0);
    EXPECT_EQ(tabs->count(), groups);
    // Each tab holds one check box per flag of its group, ticked as the flag.
    int tab = 0;
    int flags = 0;
    for (VarBase* child : Renderer3D::instance().children()) {
        auto* group = dynamic_cast<Vars*>(child);
        if (!group)
            continue;
        EXPECT_EQ(tabs->tabText(tab), group->name());
        std::vector<bool> want;
        for (VarBase* variable : group->children())
            if (auto* flag = dynamic_cast<VarBool*>(variable))
                want.push_back(flag->value());
        // findChildren() returns the boxes in the order of the widget tree. Comparing whole
        // vectors therefore checks the number and order of the boxes as well as their ticks.
        std::vector<bool> shown;
        for (QCheckBox* box : tabs->widget(tab)->findChildren<QCheckBox*>())
            shown.push_back(box->isChecked());
        EXPECT_EQ(shown, want) << group->name().toStdString();
        flags += int(want.size());
        ++tab;
    }
    EXPECT_GT(flags, 0);
    // Unlike in the table dialog, clickedOk() does not end this one with Accepted.
    dialog.clickedOk();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace tessaro
