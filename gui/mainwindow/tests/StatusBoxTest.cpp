/*
 * Checks the status panel against the structure and object state held by the TS singleton, and the
 * memory bar against fixed amounts and the machine's real load. The panel tests build a StatusBox,
 * change TS, and read the labels that its signals refresh; the fixture deletes the structure after
 * each of them. Mouse tests go through a helper that closes the modal dialog it provokes. The
 * memory tests need no project, so they use plain TEST with tables of cases.
 */
#include "gui/mainwindow/StatusBox.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "gui/mainwindow/MemoryState.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <memory>

namespace tessaro {
namespace {

class StatusBoxTest : public testing::ProjectTest
{
protected:
    // The structure lives in a singleton and would otherwise still be there when the next test
    // starts.
    void TearDown() override { TS::instance().deleteVG(); }
};

TEST_F(StatusBoxTest, ShowsDashesWithoutAStructureAndTheFolderAlways)
{
    TS::instance().deleteVG();
    StatusBox box;
    for (QLabel* label : {box.domainValue, box.voxelValue, box.boxelsValue, box.idValue})
        EXPECT_EQ(label->text(), "--");
    EXPECT_EQ(box.domainValue->toolTip(), "");
    EXPECT_EQ(box.projectValue->toolTip(), project);
    // The project path can differ in length from run to run, so the expected text comes from the
    // same function; its cut is tested separately below.
    EXPECT_EQ(box.projectValue->text(), StatusBox::shortFolderText(project));
    // The box is never shown, so isVisible() would be false for each label. isHidden() tells
    // whether this one was hidden explicitly.
    EXPECT_TRUE(box.boxelsValue->isHidden());
    EXPECT_EQ(box.title(), "Status");
}

TEST_F(StatusBoxTest, FollowsTheStructureWithCountsFactorsAndHash)
{
    // The box is built before the structure exists, so the values below can only arrive through an
    // update.
    StatusBox box;
    auto vg = std::make_unique<VG>();
    vg->resize(256, 81, 1);
    TS::instance().setVG(std::move(vg), 2e-6);
    emit TS::instance().GeometryChanged();
    EXPECT_EQ(box.domainValue->text(), "256x81x1");
    // The tooltip lists prime factors: 256 is eight twos, 81 is four threes, and 1, which has
    // none, stands for itself.
    EXPECT_EQ(box.domainValue->toolTip(), "nx = 2x2x2x2x2x2x2x2\nny = 3x3x3x3\nnz = 1");
    EXPECT_EQ(box.voxelValue->text(), QString::fromUtf8("2 \u00b5m"));
    // The first two copies lose their unit, the last keeps it.
    EXPECT_EQ(box.boxelsValue->text(), QString::fromUtf8("2 x2 x2 \u00b5m"));
    // The label prints the 32 hash bits as a signed number, hence the cast.
    EXPECT_EQ(box.idValue->text(), QString::number(static_cast<std::int32_t>(TS::instance().getStructureHash())));
}

// The hash is unsigned; a value past 2^31 reads as a negative number. A
// negative length leaves the hash remainder negative, so it wraps high.
TEST_F(StatusBoxTest, HashAboveTheSignedRangeShowsNegative)
{
    StatusBox box;
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    // No signal is emitted by hand here: setting the structure is expected to refresh the id label
    // by itself.
    TS::instance().setVG(std::move(vg), -1e-3);
    const std::uint32_t hash = TS::instance().getStructureHash();
    // A precondition of the test: with a hash below 2^31 the checks for a negative text would mean
    // nothing.
    ASSERT_GE(hash, 0x80000000u);
    // Subtracting 2^32 gives the signed reading of the same bits: 0x80000000, or 2147483648,
    // becomes -2147483648. The 64-bit type keeps the subtraction from wrapping.
    EXPECT_EQ(box.idValue->text(), QString::number(static_cast<std::int64_t>(hash) - (std::int64_t(1) << 32)));
    EXPECT_TRUE(box.idValue->text().startsWith(QLatin1Char('-')));
}

TEST_F(StatusBoxTest, DotFollowsTheObjectSignalAloneAndKeepsTheOtherLabels)
{
    TS::instance().deleteVG();
    StatusBox box;
    const QString domain = box.domainValue->text();
    // Fetches the pixmap afresh on each call, so it sees the dot as it is after the latest state
    // change.
    auto centre = [&box] {
        const QImage image = box.tadDot->pixmap().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2 + 1);
    };
    TS::instance().setTADState(0);
    EXPECT_EQ(centre(), QColor(0, 200, 0));
    EXPECT_EQ(box.domainValue->text(), domain);
    TS::instance().setTADState(2);
    EXPECT_EQ(centre(), QColor(200, 0, 0));
    TS::instance().setTADState(1);
    EXPECT_EQ(centre(), QColor(220, 220, 0));
    // TearDown deletes only the structure, so the object state is set here for whatever runs next.
    TS::instance().setTADState(2);
}

// The title of the modal dialog a press at the centre of `target` opens, or
// "" when none opens; an opened dialog is closed at once.
QString dialogOfPress(StatusBox& box, QWidget* target, Qt::MouseButton button)
{
    QString title;
    // Queued before the press because a modal dialog blocks inside mousePress. The dialog's own
    // event loop then fires this timer, which notes the title and closes the dialog.
    QTimer::singleShot(0, [&title] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            title = modal->windowTitle();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        }
    });
    // geometry() is relative to the target's parent, so the point fits the box for its direct
    // children.
    QTest::mousePress(&box, button, Qt::NoModifier, target->geometry().center());
    // If no dialog opened, the timer is still pending. It has to run now, while `title`, which it
    // holds by reference, still exists.
    QApplication::processEvents();
    return title;
}

TEST_F(StatusBoxTest, PressOnTheVoxelLengthOpensItsDialogWithAnyButton)
{
    StatusBox box;
    box.resize(400, 200);
    // Showing the box and processing events lets the layout place the labels; before that their
    // geometry does not give usable press positions.
    box.show();
    QApplication::processEvents();
    EXPECT_EQ(dialogOfPress(box, box.voxelValue, Qt::RightButton), "Reset Voxel Length");
    EXPECT_EQ(dialogOfPress(box, box.voxelValue, Qt::LeftButton), "Reset Voxel Length");
    // The caption is found by its text. A press on it must open nothing, so only the value label
    // reacts.
    QLabel* caption = nullptr;
    for (QLabel* label : box.findChildren<QLabel*>())
        if (label->text() == "Voxel:")
            caption = label;
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(dialogOfPress(box, caption, Qt::LeftButton), "");
    EXPECT_EQ(dialogOfPress(box, box.memoryState, Qt::LeftButton), "");
}

TEST_F(StatusBoxTest, LongFoldersKeepTheirLast35Characters)
{
    // 35 characters pass unchanged. With 36 the leading g is dropped and three dots take its
    // place, so the result is 38 long.
    const QString exact(35, 'f');
    EXPECT_EQ(StatusBox::shortFolderText(exact), exact);
    const QString longer = "g" + exact;
    EXPECT_EQ(StatusBox::shortFolderText(longer), "..." + exact);
}

TEST_F(StatusBoxTest, DotColourFollowsTheObjectState)
{
    EXPECT_EQ(StatusBox::dotColor(0), QColor(0, 200, 0));
    EXPECT_EQ(StatusBox::dotColor(1), QColor(220, 220, 0));
    EXPECT_EQ(StatusBox::dotColor(2), QColor(200, 0, 0));
    // A value outside 0 to 2 gets the same red as state 2.
    EXPECT_EQ(StatusBox::dotColor(-3), QColor(200, 0, 0));
}

TEST(MemoryStateTest, TooltipUnitFollowsTheUsedAmount)
{
    struct Case
    {
        std::uint64_t used, total;
        const char* text;
    };
    // Amounts are in KB, and the used one picks the unit for both. 500000 is below 1048576, so it
    // reads 488.28 MB and the total stays at 1953.13 MB although it exceeds 1 GB.
    const Case cases[] = {
        {2000000, 4000000, "Total memory: 3.81 GB.\nUsed memory: 1.91 GB"},
        {500000, 2000000, "Total memory: 1953.13 MB.\nUsed memory: 488.28 MB"},
        {1000, 2000, "Total memory: 2000.00 .\nUsed memory: 1000.00 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryState::tooltipText(c.used, c.total), c.text);
}

TEST(MemoryStateTest, ScaleMemoryUnitTakesMegabytesToKilobytesFirst)
{
    struct Case
    {
        double first, second;
        const char* unit;
        double firstOut, secondOut;
        const char* unitOut;
    };
    // An empty unit counts as KB but stays empty when no step is taken. 3145728 KB takes two steps
    // of 1024 and ends as 3 GB.
    const Case cases[] = {
        // The bounds themselves stay in the smaller unit.
        {1024.0, 4096.0, "", 1024.0, 4096.0, ""},
        {1025.0, 2050.0, "", 1025.0 / 1024.0, 2050.0 / 1024.0, "MB"},
        {1048576.0, 2097152.0, "KB", 1024.0, 2048.0, "MB"},
        {3145728.0, 1048576.0, "KB", 3.0, 1.0, "GB"},
        // MB amounts: 2 MB are 2048 KB, shown as 2 MB again; 2048 MB are 2 GB.
        {2.0, 8.0, "MB", 2.0, 8.0, "MB"},
        {0.5, 1.0, "MB", 512.0, 1024.0, "KB"},
        {2048.0, 512.0, "MB", 2.0, 0.5, "GB"},
        // The unit follows the first amount only.
        {10.0, 5e9, "", 10.0, 5e9, ""},
    };
    for (const Case& c : cases) {
        // The function changes its arguments in place, so it gets copies and the case keeps its
        // inputs for the failure text.
        double first = c.first;
        double second = c.second;
        QString unit = QString::fromLatin1(c.unit);
        scaleMemoryUnit(first, second, unit);
        EXPECT_DOUBLE_EQ(first, c.firstOut) << c.first << " " << c.unit;
        EXPECT_DOUBLE_EQ(second, c.secondOut) << c.first << " " << c.unit;
        EXPECT_EQ(unit, QString::fromLatin1(c.unitOut)) << c.first << " " << c.unit;
    }
}

TEST(MemoryStateTest, SplitRunsFromThreeToTheRightEdge)
{
    // A bar 101 wide ends at x = 100. Halfway from 3 is 3 + 97 / 2 = 51.5, which is cut to 51.
    EXPECT_EQ(MemoryState::splitPosition(0, 101), 3);
    EXPECT_EQ(MemoryState::splitPosition(100, 101), 100);
    EXPECT_EQ(MemoryState::splitPosition(50, 101), 51);
}

// The bar over the system's own load: red from x = 2, the free colour up to
// the sunken frame, dark gray top and left edges, white bottom and right ones.
TEST(MemoryStateTest, PaintsTheUsedPartRedAndTheFreePartGreenInASunkenFrame)
{
    MemoryState bar;
    // At this width one percent of load covers about ten pixels, so even at 98 percent the free
    // colour still reaches W - 2.
    bar.resize(1001, bar.height());
    const QImage image = bar.grab().toImage();
    const int W = image.width() - 1;
    const int H = image.height() - 1;
    const QColor darkGray(Qt::darkGray);
    const QColor white(Qt::white);
    // The frame is two pixels thick. The dark edges own the bottom left and top right corners, so
    // white begins at x = 1 in the last row.
    EXPECT_EQ(image.pixelColor(0, 0), darkGray);
    EXPECT_EQ(image.pixelColor(0, H), darkGray);
    EXPECT_EQ(image.pixelColor(1, 1), darkGray);
    EXPECT_EQ(image.pixelColor(W, 0), darkGray);
    EXPECT_EQ(image.pixelColor(W, H), white);
    EXPECT_EQ(image.pixelColor(W - 1, H - 1), white);
    EXPECT_EQ(image.pixelColor(1, H), white);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::red));
    // A nearly full memory leaves no free part at the right end.
    if (memoryStatusKB() < 99) {
        EXPECT_EQ(image.pixelColor(W - 2, 2), QColor(0, 162, 137));
    }
    EXPECT_TRUE(bar.toolTip().startsWith("Total memory: ")) << bar.toolTip().toStdString();
}

}  // namespace
}  // namespace tessaro
