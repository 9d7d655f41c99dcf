/*
 * Drives the scroll area of the 2D view and its image label with simulated mouse events and checks
 * zooming, voxel selection, painting and line marking. A test puts a structure into the shared TS
 * instance, has the area refresh its picture, and then follows a pixel position to its result: a
 * selected voxel, a coordinate in the edit settings or a new zoom. Pixel positions depend on
 * scaleShift, which gives 2^shift pixels a voxel, so a negative shift puts several voxels into one
 * pixel. The renderer, the selection and the settings store are global, which is why SetUp()
 * brings the view into a known state first.
 */
#include "view/view2d/ImageScrollArea.h"

#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "generators/processing/commands/RetracoCmd.h"
#include "gui/windowhost/WindowHost.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"
#include "view/view2d/Renderer2D.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// A structure in memory, drawn as the bare slice at 4 pixels a voxel.
class ImageScrollAreaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Renderer2D& r = Renderer2D::instance();
        // Keeps a newly set structure from refitting scaleShift, on which the pixel positions in
        // the tests depend.
        r.setKeepZoom(true);
        // The contour view, legend, logo and status texts would take up room around the slice or
        // cover it, while the tests address voxels by plain pixel positions such as (5, 1).
        r.contourView().shown().set(false);
        r.materialLegend().shown().set(false);
        r.logo().shown().set(false);
        for (VarBool* s : {&r.statusBar().userInfoShown, &r.statusBar().dateInfoShown,
                           &r.statusBar().directionInfoShown, &r.statusBar().depthInfoShown,
                           &r.statusBar().structureTitleShown})
            s->set(false);
        // Orientation 0 puts the largest y into the top row, direction 2 cuts normal to z, and
        // slices count from 1, so slice 1 shows the voxels with z = 0.
        r.state().orientation.set(0);
        r.state().direction.set(2);
        r.state().slice.set(1);
        TS::instance().selectedVoxels.clear();
    }
    void TearDown() override
    {
        TS::instance().selectedVoxels.clear();
        TS::instance().deleteVG();
    }

    void makeStructure(int nx, int ny, int nz, int shift)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        TS::instance().setVG(std::move(vg), 1e-6);
        Renderer2D::instance().state().scaleShift.set(shift);
        // A view without a parent makes no picture until it is shown, and the tests never show it,
        // so the refresh is asked for here.
        area.updatePixmap();
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_NE(area.label(), nullptr);
    }

    ImageScrollArea area;
};

TEST_F(ImageScrollAreaTest, AnAreaShowsThePicturesOfTheRendererItIsGiven)
{
    Renderer2D& renderer = Renderer2D::instance();
    ImageScrollArea given(renderer);
    EXPECT_EQ(&given.renderer(), &renderer);
    EXPECT_EQ(&area.renderer(), &renderer);
    makeStructure(5, 3, 2, 0);
    given.updatePixmap();
    ASSERT_NE(given.label(), nullptr);
    EXPECT_EQ(given.label()->pixmap().size(), renderer.render()->size());
    EXPECT_TRUE(given.isImageCurrent());
    // A new picture of its renderer makes the shown one stale.
    emit renderer.signalImageChanged();
    EXPECT_FALSE(given.isImageCurrent());
}

// Placed in a widget the view is not hidden and shows its first picture
// at once; a view of its own is hidden and waits to be shown.
TEST_F(ImageScrollAreaTest, AViewInAWidgetShowsItsFirstPictureAtOnce)
{
    makeStructure(5, 3, 2, 0);
    QWidget window;
    ImageScrollArea placed(Renderer2D::instance(), &window);
    ASSERT_NE(placed.label(), nullptr);
    EXPECT_EQ(placed.label()->pixmap().size(), Renderer2D::instance().render()->size());
    EXPECT_TRUE(placed.isImageCurrent());
    ImageScrollArea alone(Renderer2D::instance());
    EXPECT_EQ(alone.label(), nullptr);
    EXPECT_FALSE(alone.isImageCurrent());
}

TEST_F(ImageScrollAreaTest, WheelStepsBySliceOrDepth)
{
    // A delta of 120 is one notch of the wheel. Ctrl takes ten slices a notch and Alt turns to the
    // depth with four: -240 with Ctrl is -2 * 10 = -20. Half a notch, -60, is accepted but gives 0
    // steps. Shift, and Ctrl together with Alt, are refused.
    const struct
    {
        int delta;
        Qt::KeyboardModifiers modifiers;
        bool acts;
        bool depth;
        int steps;
    } cases[] = {
        {120, Qt::NoModifier, true, false, 1},     {120, Qt::ControlModifier, true, false, 10},
        {120, Qt::AltModifier, true, true, 4},     {-60, Qt::NoModifier, true, false, 0},
        {-240, Qt::ControlModifier, true, false, -20},
        {120, Qt::ShiftModifier, false, false, 0}, {120, Qt::ControlModifier | Qt::AltModifier, false, false, 0},
    };
    for (const auto& c : cases) {
        bool depth = false;
        int steps = 0;
        EXPECT_EQ(ImageScrollArea::wheelStep(c.delta, c.modifiers, depth, steps), c.acts) << c.delta;
        // For a refused combination only the return value counts; depth and steps are not looked
        // at.
        if (c.acts) {
            EXPECT_EQ(depth, c.depth) << c.delta;
            EXPECT_EQ(steps, c.steps) << c.delta;
        }
    }
}

TEST_F(ImageScrollAreaTest, ClickZoomsOnlyInNavigationAndNotBelowFourPixels)
{
    makeStructure(4, 4, 1, 0);
    Var<int>& shift = Renderer2D::instance().state().scaleShift;
    // The right button halves the picture from 4 x 4 to 2 x 2 pixels. Halving it again would leave
    // a single pixel, so the second click has no effect.
    area.zoomByClick(Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(shift.value(), -1);
    area.zoomByClick(Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(shift.value(), -1);  // 2 x 2 pixels: no further
    area.zoomByClick(Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(shift.value(), 0);
    // Ctrl clicks mark lines and mode 1 selects voxels, so neither of the next two clicks may
    // touch the zoom.
    area.zoomByClick(Qt::LeftButton, Qt::ControlModifier, QPoint(1, 1));
    EXPECT_EQ(shift.value(), 0);
    area.setMode(1);
    area.zoomByClick(Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(shift.value(), 0);

    makeStructure(3, 4, 1, 0);
    area.setMode(0);
    // Partly covered pixels are dropped: 3 >> 1 = 1 and 4 >> 1 = 2 would leave 1 x 2 pixels, so
    // even the first step out is refused.
    area.zoomByClick(Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(shift.value(), 0);
}

TEST_F(ImageScrollAreaTest, ClicksSelectAddAndRemoveVoxels)
{
    // A shift of 2 makes 4 pixels a voxel and a picture of 16 x 12 pixels.
    makeStructure(4, 3, 1, 2);
    area.setMode(1);
    ImageLabel* label = area.label();
    auto& list = TS::instance().selectedVoxels;
    // Pixel (5, 1) is voxel h 1 in the top row, y = 2 with Orientation 0.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 1));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (std::array<std::int32_t, 3>{1, 2, 0}));
    // Pixel (13, 11) lies in column 13 / 4 = 3 and in row 11 / 4 = 2 from the top, which is y = 2
    // - 2 = 0. Ctrl adds without looking for duplicates, so the second click stores the same voxel
    // once more and the list grows from 1 to 3.
    QTest::mouseClick(label, Qt::LeftButton, Qt::ControlModifier, QPoint(13, 11));
    QTest::mouseClick(label, Qt::LeftButton, Qt::ControlModifier, QPoint(13, 11));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], (std::array<std::int32_t, 3>{3, 0, 0}));
    // Alt removes each entry of the voxel under the pointer, here both copies, which leaves 3 - 2
    // = 1.
    QTest::mouseClick(label, Qt::LeftButton, Qt::AltModifier, QPoint(13, 11));
    EXPECT_EQ(list.size(), 1u);
    // Outside the structure nothing changes.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(20, 1));
    EXPECT_EQ(list.size(), 1u);
    // A click on the only selected voxel empties the selection.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 1));
    EXPECT_TRUE(list.empty());
}

// Every pixel row of the picture, top rows of a voxel's band included,
// selects and paints the voxel it shows.
TEST_F(ImageScrollAreaTest, APixelSelectsAndPaintsTheVoxelItShows)
{
    TSColors& colors = ColorOptions::instance().colors;
    // The palette is global, so the scheme and the user colours are kept here and put back at the
    // end of the test.
    const QString scheme = colors.schemeWord();
    const auto user = colors.userColors;
    colors.setScheme(QStringLiteral("USER_DEFINED"));
    colors.userColors[0] = {200, 0, 0};
    colors.userColors[1] = {0, 200, 0};
    for (int id : {0, 1})
        ColorOptions::instance().visibility.setVisible(id, true);
    Renderer2D::instance().structureRenderer().shown().set(true);
    for (int shift : {0, 2}) {
        auto vg = std::make_unique<VG>();
        vg->resize(4, 3, 1);
        // A single voxel of another material lets the loop below find its pixel rows by colour,
        // without assuming where the picture puts y = 0.
        vg->set(1, 0, 0, 1);
        TS::instance().setVG(std::move(vg), 1e-6);
        Renderer2D& r = Renderer2D::instance();
        r.state().scaleShift.set(shift);
        area.updatePixmap();
        const QImage* image = r.render();
        ASSERT_NE(image, nullptr);
        const QPoint o = r.imageOffset();
        const int z = 1 << shift;
        area.setMode(1);
        ImageLabel* label = area.label();
        auto& list = TS::instance().selectedVoxels;
        int rows = 0;
        for (int row = 0; row < r.imageHeight(); ++row) {
            // A voxel column is z pixels wide, so this is the leftmost pixel of column 1, with o
            // as the corner of the slice inside the picture.
            const QPoint at(o.x() + z, o.y() + row);
            // The marked voxel (1, 0) is the one whose colour differs from its left neighbour.
            if (image->pixel(at) == image->pixel(o.x(), o.y() + row))
                continue;
            ++rows;
            // Without this the next row's click would hit the only selected voxel and empty the
            // selection instead of selecting it.
            list.clear();
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, at);
            ASSERT_EQ(list.size(), 1u) << shift << " " << row;
            EXPECT_EQ(list[0], (std::array<std::int32_t, 3>{1, 0, 0})) << shift << " " << row;
            ASSERT_TRUE(label->applyEdit({at}));
            // The edit settings count voxels from 1, so voxel row 0 is stored as 1.
            EXPECT_EQ(SettingsStore::instance().current.getString(QStringLiteral("Tessaro:Edit:Y")),
                      QStringLiteral("1"))
                << shift << " " << row;
            const std::vector<QPoint> brush = label->brushVoxels(at);
            ASSERT_EQ(brush.size(), 1u);
            // The outline counts rows from 1 at the bottom: voxel row 0 is drawn as 1.
            EXPECT_EQ(brush[0], QPoint(1, 1)) << shift << " " << row;
        }
        // The marked voxel must have been met in exactly 1 or 4 rows. If no row had matched, the
        // loop would have passed without checking anything.
        EXPECT_EQ(rows, z) << shift;
        list.clear();
    }
    colors.userColors = user;
    colors.setScheme(scheme);
}

TEST_F(ImageScrollAreaTest, StrokeFillsGapsAndAnEditOutsideThePictureDoesNothing)
{
    makeStructure(16, 4, 1, 1);  // 2 pixels a voxel: 32 x 8
    area.setMode(3);
    ImageLabel* label = area.label();
    // The first argument turns on continuous drawing, which collects points while the mouse moves;
    // the three ones are the side lengths of the brush.
    label->setEditParameters(true, 1, 1, 1, false);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(2, 3));
    // Filling in one point a voxel gives (22 - 2) / 2 = 10 points, 2 pixels apart and ending at
    // the pointer. With the press before them and the pointer itself after them the stroke has 1 +
    // 10 + 1 = 12.
    QTest::mouseMove(label, QPoint(22, 3));  // 10 voxels on
    const std::vector<QPoint>& stroke = label->strokePoints();
    ASSERT_EQ(stroke.size(), 12u);
    EXPECT_EQ(stroke[1], QPoint(4, 3));
    EXPECT_EQ(stroke[10], QPoint(22, 3));
    EXPECT_EQ(stroke[11], QPoint(22, 3));

    SettingsMap& global = SettingsStore::instance().current;
    // Cleared first, so that a coordinate found afterwards can only have been written by
    // applyEdit().
    global.remove(QStringLiteral("Tessaro:Edit"));
    // The picture is 32 pixels wide, so (40, 3) lies outside it. One such point refuses the whole
    // edit, and the valid point beside it is not stored either.
    EXPECT_FALSE(label->applyEdit({QPoint(2, 3), QPoint(40, 3)}));
    EXPECT_FALSE(global.contains(QStringLiteral("Tessaro:Edit:X")));
    // Pixel (22, 7) is column 22 / 2 = 11, stored as 12, and row 7 / 2 = 3 from the top, which is
    // y = 0 and stored as 1.
    ASSERT_TRUE(label->applyEdit({QPoint(2, 3), QPoint(22, 7)}));
    // 1-based voxels: (2, 3, 1) and (12, 1, 1); pixel row 3 is voxel row y = 2.
    EXPECT_EQ(global.getString(QStringLiteral("Tessaro:Edit:X")), QStringLiteral("2,12"));
    EXPECT_EQ(global.getString(QStringLiteral("Tessaro:Edit:Y")), QStringLiteral("3,1"));
    EXPECT_EQ(global.getString(QStringLiteral("Tessaro:Edit:Z")), QStringLiteral("1,1"));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(22, 3));
    EXPECT_TRUE(label->strokePoints().empty());

    // 5 voxels in 2 pixels: 0.4 pixels a voxel, so 6 pixels down are 15
    // voxels and give 15 points, the last at the pointer, then the pointer.
    makeStructure(5, 100, 1, -1);
    area.setMode(3);
    // Asked for again after the refresh, so the test does not rely on the area keeping its label
    // object.
    label = area.label();
    label->setEditParameters(true, 1, 1, 1, false);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(1, 2));
    QTest::mouseMove(label, QPoint(1, 8));
    ASSERT_EQ(label->strokePoints().size(), 17u);
    // The first step is only 0.4 pixels, from 2 to 2.4, and lands on pixel row 2 again; zoomed
    // out, neighbouring points of a stroke can coincide.
    EXPECT_EQ(label->strokePoints()[1], QPoint(1, 2));
    EXPECT_EQ(label->strokePoints()[15], QPoint(1, 8));
    EXPECT_EQ(label->strokePoints()[16], QPoint(1, 8));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(1, 8));

    // One pixel a voxel: pixel 15 of 22 is voxel 15 (16 counted from 1).
    makeStructure(22, 4, 1, 0);
    label = area.label();
    ASSERT_TRUE(label->applyEdit({QPoint(15, 2), QPoint(13, 2)}));
    EXPECT_EQ(global.getString(QStringLiteral("Tessaro:Edit:X")), QStringLiteral("16,14"));
}

// A main window that only is one: painting runs its command from the GUI.
class PlainWindow : public WindowHost
{
public:
    void raiseAfterProgress(QWidget*) override {}
    QAction* show2DViewAction() const override { return nullptr; }
    QAction* show3DViewAction() const override { return nullptr; }
    void beginModuleRun(const QString&) override {}
    void endModuleRun(const QString&) override {}
    void refresh() override {}
    void refreshStructureControls() override {}
};

TEST_F(ImageScrollAreaTest, StrokePaintsItsVoxelsThroughTheEditCommandAtTheSameZoom)
{
    // Ties the name of the edit settings to a command that changes the structure, so releasing the
    // mouse paints real voxels. The entry is static and therefore outlives this test.
    static const CmdTableEntry edit[] = {{"Tessaro:Edit", [] { return static_cast<Cmd*>(new RetracoCmd); }, false}};
    addCommandTable(edit, 1);
    PlainWindow window;
    makeStructure(16, 4, 1, 1);  // 2 pixels a voxel: 32 x 8
    SettingsMap& global = SettingsStore::instance().current;
    global.remove(QStringLiteral("Tessaro:Edit"));
    // The command finds its draw mode, material and brush in the settings store, so they are
    // filled in before the stroke; the coordinates come from the label.
    global.put(QStringLiteral("Tessaro:Edit:DrawMode"), QStringLiteral("Continuous"));
    global.put(QStringLiteral("Tessaro:Edit:MaterialID"), 3);
    global.put(QStringLiteral("Tessaro:Edit:EditMode"), 0);
    for (const char* key : {"Tessaro:Edit:SideLength1", "Tessaro:Edit:SideLength2", "Tessaro:Edit:SideLength3"})
        global.put(QString::fromLatin1(key), 1);
    global.put(QStringLiteral("Tessaro:Edit:Brush"), 0);
    area.setMode(3);
    area.setEditParameters(true, 1, 1, 1, false);
    ImageLabel* label = area.label();
    // From voxel (1, 2) to voxel (5, 2) along pixel row 3 (y = 2 with Orientation 0).
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(2, 3));
    QTest::mouseMove(label, QPoint(10, 3));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 3));

    // The press gives 2, the (10 - 2) / 2 = 4 filled points give 3 to 6, and the pointer adds 6
    // again. Painting the last voxel twice leaves it with the same material.
    EXPECT_EQ(global.getString(QStringLiteral("Tessaro:Edit:X")), QStringLiteral("2,3,4,5,6,6"));
    EXPECT_EQ(global.getString(QStringLiteral("Tessaro:Edit:Y")), QStringLiteral("3,3,3,3,3,3"));
    EXPECT_EQ(global.getString(QStringLiteral("Tessaro:Edit:Z")), QStringLiteral("1,1,1,1,1,1"));
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    // The whole slice is compared, so paint that spills past x = 1 to 5 or into another row fails
    // as well.
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(vg->get(x, y, 0), (y == 2 && x >= 1 && x <= 5) ? 3 : 0) << x << " " << y;
    // The edit changes the structure, and that must not refit the zoom under the user's pointer.
    EXPECT_EQ(Renderer2D::instance().state().scaleShift.value(), 1);
    EXPECT_TRUE(label->strokePoints().empty());

    // A single click paints at once.
    area.setEditParameters(false, 1, 1, 1, false);
    global.put(QStringLiteral("Tessaro:Edit:DrawMode"), QStringLiteral("SingleClick"));
    // Pixel (30, 7) is column 30 / 2 = 15 in the bottom row, so voxel (15, 0) is painted and X is
    // stored as 16.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(30, 7));
    EXPECT_EQ(global.getString(QStringLiteral("Tessaro:Edit:X")), QStringLiteral("16"));
    EXPECT_EQ(TS::instance().getVG()->get(15, 0, 0), 3);
}

TEST_F(ImageScrollAreaTest, AStructureChangeFitsTheZoomOnlyInNavigationMode)
{
    PlainWindow window;
    window.resize(600, 400);  // half the smaller side: 200 pixels
    ImageScrollArea* main = ImageScrollArea::instance();
    ASSERT_NE(main, nullptr);
    Renderer2D& r = Renderer2D::instance();
    r.setKeepZoom(false);
    // Only sets the structure and refreshes nothing, so a new zoom has to come from the change
    // itself.
    const auto load = [] {
        auto vg = std::make_unique<VG>();
        vg->resize(16, 4, 1);
        TS::instance().setVG(std::move(vg), 1e-6);
    };
    r.state().scaleShift.set(1);
    main->setMode(1);  // selecting voxels: the zoom stays
    load();
    EXPECT_EQ(r.state().scaleShift.value(), 1);
    main->setMode(0);
    load();
    // One step less gives 16 << 3 = 128 pixels, which falls short of the 200.
    EXPECT_EQ(r.state().scaleShift.value(), 4);  // 16 << 4 = 256 is the first to reach 200
    r.setKeepZoom(true);
}

TEST_F(ImageScrollAreaTest, MarkedLineSetsTheVoxelLengthFromAPositiveNumber)
{
    makeStructure(8, 8, 1, 1);
    // At a shift of 1 a voxel takes 2 pixels, so 100 pixels are 50 voxels.
    EXPECT_DOUBLE_EQ(ImageLabel::lineVoxels(100.0), 50.0);
    // The entered length is shared out over the voxels of the line: 1e-4 / 50 = 2e-6.
    EXPECT_TRUE(setVoxelLengthFromLine(50.0, QStringLiteral("1e-4")));
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2e-6);
    // Empty, non-numeric, negative, zero and infinite input is refused, and the check after the
    // loop shows that the length set before is kept.
    for (const char* text : {"", "abc", "-1e-4", "0", "inf"})
        EXPECT_FALSE(setVoxelLengthFromLine(50.0, QString::fromLatin1(text))) << text;
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 2e-6);

    LineMarkDialog dialog(QStringLiteral("Marked Line"), 50.0);
    // The length can only be typed in once the check box is ticked.
    EXPECT_FALSE(dialog.lengthEdit()->isEnabled());
    dialog.checkBox()->setChecked(true);
    EXPECT_TRUE(dialog.lengthEdit()->isEnabled());
}

// A Ctrl click marks a line of length 0: it is reported like any other, and
// a length entered for it cannot become the voxel length.
TEST_F(ImageScrollAreaTest, AMarkedPointIsReportedAsALineOfLengthZero)
{
    makeStructure(8, 8, 1, 1);
    ImageLabel* label = area.label();
    QString title;
    QString length;
    QString warning;
    // The modal dialog holds up the mouse event that opens it, so the answers are queued
    // beforehand and run from the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<LineMarkDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        // The second label of the dialog carries the formatted length. value(1) returns null when
        // there are fewer labels, and the text then stays empty and fails the check below.
        if (const auto* value = dialog->findChildren<QLabel*>().value(1))
            length = value->text();
        dialog->checkBox()->setChecked(true);
        dialog->lengthEdit()->setText(QStringLiteral("1e-4"));
        dialog->accept();
    });
    // The refusal's warning box is closed as it opens.
    QTimer closer;
    // The warning opens at a moment the test cannot time, so a repeating timer looks for it every
    // 5 ms and keeps its text before closing it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            warning = box->text();
            box->close();
        }
    });
    closer.start(5);
    QTest::mousePress(label, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    EXPECT_EQ(title, QStringLiteral("Marked Line"));
    EXPECT_EQ(length, QStringLiteral("0.000e+00"));
    EXPECT_EQ(warning, QStringLiteral("The voxel length must be a positive number."));
    // 1e-4 spread over 0 voxels gives no finite length, so the value set along with the structure
    // remains.
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 1e-6);
}

}  // namespace
}  // namespace tessaro
