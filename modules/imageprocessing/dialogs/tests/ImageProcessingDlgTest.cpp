/*
 * Exercises ImageProcessingDlg end to end: tests load a synthetic image into the global
 * GrayValueImage, open the dialog on it, operate its widgets or call its slots, and then check the
 * image store, the settings map, the views and the graphs. The store has to be filled before the
 * dialog is constructed, because the dialog takes extents, grey range and threshold from it and
 * removes the image when it is destroyed. Results are compared with direct runs of a filter
 * command, with numpy, or with values worked out from the known voxel pattern. Settings, image and
 * structure are process-wide, so fixture and tests reset them.
 */
#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/tests/LogCapture.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/plots/GraphWidget.h"
#include "gui/widgets/EditDoubleRangeSlider.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/EditSliderBox.h"
#include "gui/widgets/RangeSlider.h"
#include "gui/widgets/TSTreeWidget.h"
#include "gui/windowhost/WindowHost.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/LocalDeviationFilter.h"
#include "modules/imageprocessing/commands/GaussFilterCmd.h"
#include "modules/imageprocessing/commands/MedianFilterCmd.h"
#include "modules/imageprocessing/dialogs/HysteresisDlg.h"
#include "modules/imageprocessing/widgets/ImageProcessing3dWidget.h"
#include "modules/import/commands/tests/ImportTestSupport.h"
#include "modules/import/widgets/MultiThresholdSubwidget.h"
#include "modules/import/widgets/PreviewWidget.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>

#include <cmath>

#include <memory>
#include <sstream>
#include <vector>

namespace tessaro {
namespace {

// Gives values from 0 to 199 that differ along each axis, so swapped axes or a wrong slice show
// up. Voxel (6, 3, 2) gets 222 + 33 + 10 + 18 = 283, which leaves 83.
int pattern(int x, int y, int z)
{
    return (x * 37 + y * 11 + z * 5 + x * y) % 200;
}

// Replaces the current image. The wide variant multiplies the pattern by 300, so its highest
// possible value is 59700, which needs 16 bits and still fits an unsigned short. The voxel length
// is 1e-6 in both variants, which the scale and grammage tests rely on.
void loadImage(int nx, int ny, int nz, bool wide = false)
{
    if (wide) {
        auto g = std::make_unique<VG16>(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    g->set(x, y, z, static_cast<unsigned short>(300 * pattern(x, y, z)));
        GrayValueImage::loadFromVG16(std::move(g), 16, 1e-6, QStringLiteral("image.raw"));
        return;
    }
    auto g = std::make_unique<VG8>(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                g->set(x, y, z, static_cast<unsigned char>(pattern(x, y, z)));
    GrayValueImage::loadFromVG8(std::move(g), 1e-6, QStringLiteral("image.raw"));
}

// Copies the store with x fastest, so voxel (x, y, z) lands at (z * ny + y) * nx + x. Several
// tests index the copy by that formula. It is a snapshot and does not follow later filters, undo
// or a new image.
std::vector<int> storeValues()
{
    std::vector<int> v;
    for (int z = 0; z < GrayValueImage::nz(); ++z)
        for (int y = 0; y < GrayValueImage::ny(); ++y)
            for (int x = 0; x < GrayValueImage::nx(); ++x)
                v.push_back(GrayValueImage::value(x, y, z));
    return v;
}

QStringList tabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

// When no group matches, the failure is recorded and the first group is returned, so a caller that
// dereferences the result at once does not crash on a null pointer.
QTreeWidgetItem* groupNamed(const QTreeWidget* tree, const char* text)
{
    for (int g = 0; g < tree->topLevelItemCount(); ++g)
        if (tree->topLevelItem(g)->text(0) == QLatin1String(text))
            return tree->topLevelItem(g);
    ADD_FAILURE() << "no group " << text;
    return tree->topLevelItem(0);
}

class ImageProcessingDlgTest : public testing::ProjectTest
{
protected:
    // Dialogs store window size, tree state and page values in these maps, and the next dialog
    // reads them at construction. Clearing maps and image here keeps the tests independent of
    // their order.
    void TearDown() override
    {
        GrayValueImage::clear();
        SettingsStore::instance().current.clear();
        SettingsStore::instance().startupSettings.clear();
    }
    static SettingsMap& current() { return SettingsStore::instance().current; }
};

TEST(ImageProcessingDlgSizes, InitialZoomFollowsTheLargestExtent)
{
    // The extents sit on both sides of each switch. An extent of 1066 is shown at 100 %, while
    // 1067 would be too large and drops to 50 %. Likewise 533 gets 200 % (1066 pixels) and 266
    // gets 400 % (1064 pixels). The values 5000 and 1 check that the index stays within 0..5.
    const struct
    {
        int extent;
        int index;
    } cases[] = {{5000, 0}, {4267, 0}, {4266, 1}, {2134, 1}, {2133, 2}, {1067, 2}, {1066, 3},
                 {534, 3},  {533, 4},  {500, 4},  {267, 4},  {266, 5},  {100, 5},  {1, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(ImageProcessingDlg::initialZoomIndex(c.extent), c.index) << c.extent;
}

TEST(ImageProcessingDlgSizes, DefaultSizeIsTwoThirdsOfTheScreenButAtLeastTheMinimum)
{
    // Two thirds are rounded down: 1261 * 2 / 3 is 840 and 1021 * 2 / 3 is 680, exactly the
    // minimum. On an 800 x 600 screen the result would be 533 x 400, so the minimum takes over in
    // both directions.
    const struct
    {
        int screenW, screenH, w, h;
    } cases[] = {{1261, 1021, 840, 680}, {1263, 1023, 842, 682}, {1920, 1080, 1280, 720}, {800, 600, 840, 680}};
    for (const auto& c : cases)
        EXPECT_EQ(ImageProcessingDlg::defaultSize(c.screenW, c.screenH), std::make_pair(c.w, c.h)) << c.screenW;
}

TEST_F(ImageProcessingDlgTest, OpensOnTheStoreWithCentredSlicesAndTheTileView)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("3D Image Processing - image.raw"));
    EXPECT_EQ(dlg.pos(), QPoint(100, 100));
    EXPECT_EQ(dlg.minimumSize(), QSize(840, 680));
    EXPECT_EQ(dlg.extents(), (std::array<int, 3>{12, 10, 8}));
    // The largest extent, 12, is far below 267, so the highest zoom step, 400 %, is chosen.
    EXPECT_EQ(dlg.zoomFactor(), 4.0);
    EXPECT_EQ(dlg.zoomBox()->currentIndex(), 5);
    EXPECT_EQ(dlg.thresholdSuggestion(), GrayValueImage::otsuThreshold());
    EXPECT_EQ(dlg.maxGrayValue(), 255u);
    EXPECT_EQ(dlg.viewBox()->currentIndex(), 1);
    EXPECT_FALSE(dlg.tileView()->isHidden());
    EXPECT_TRUE(dlg.stackedView()->isHidden());
    EXPECT_EQ(dlg.axesBox()->currentIndex(), 2);
    EXPECT_TRUE(dlg.showCoordinatesBox()->isChecked());
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    EXPECT_FALSE(dlg.autoCollapseBox()->isChecked());
    EXPECT_FALSE(dlg.volumeFieldBox()->isChecked());
    for (int g = 0; g < dlg.pageTree()->topLevelItemCount(); ++g)
        EXPECT_FALSE(dlg.pageTree()->topLevelItem(g)->isExpanded()) << g;

    // Boxes and sliders count slices from 1, the views from 0. For 12, 10 and 8 slices the boxes
    // show 7, 6 and 5, while the views hold 6, 5 and 4. Both sets of views must agree.
    const int n[3] = {12, 10, 8};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(dlg.sliceBox(axis)->value(), n[axis] / 2 + 1) << axis;
        EXPECT_EQ(dlg.sliceBox(axis)->maximum(), n[axis]) << axis;
        EXPECT_EQ(dlg.sliceSlider(axis)->value(), n[axis] / 2 + 1) << axis;
        for (int set = 0; set < 2; ++set)
            EXPECT_EQ(dlg.sliceView(set, axis)->sliceIndex(), n[axis] / 2) << axis;
    }
    // The X view holds the plane x = 6: columns y, rows z.
    const PreviewWidget* xView = dlg.sliceView(1, 0);
    ASSERT_EQ(xView->sliceWidth(), 10);
    ASSERT_EQ(xView->sliceHeight(), 8);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 10; ++y)
            ASSERT_EQ(xView->sliceValue(y, z), pattern(6, y, z)) << y << ' ' << z;
    // The slice views are 400 % of their slice plus the margin.
    EXPECT_EQ(dlg.sliceView(0, 1)->size(), QSize(12 * 4 + 20, 8 * 4 + 20));
    const ImageProcessing3dWidget* orientation = dlg.orientationView();
    EXPECT_EQ((std::array<int, 3>{orientation->sliceX, orientation->sliceY, orientation->sliceZ}),
              (std::array<int, 3>{6, 5, 4}));
    EXPECT_EQ((std::array<int, 3>{orientation->nx, orientation->ny, orientation->nz}), (std::array<int, 3>{12, 10, 8}));
}

TEST_F(ImageProcessingDlgTest, StackedViewShowsOnlyTheDirectionsOfTheImage)
{
    // In an image one voxel thick, a cut across either of the other axes would be a mere line.
    // Just the tab of the thin axis is then offered, and the slice controls of all three axes
    // disappear because there is nothing to step through.
    const struct
    {
        int nx, ny, nz;
        QStringList tabs;
        bool controls;
    } cases[] = {
        {6, 5, 4, {"X Direction", "Y Direction", "Z Direction", "Histogram"}, true},
        {6, 5, 1, {"Z Direction", "Histogram"}, false},
        {1, 5, 4, {"X Direction", "Histogram"}, false},
    };
    for (const auto& c : cases) {
        loadImage(c.nx, c.ny, c.nz);
        ImageProcessingDlg dlg(QStringLiteral("image.raw"));
        dlg.viewBox()->setCurrentIndex(0);
        EXPECT_TRUE(dlg.tileView()->isHidden());
        EXPECT_FALSE(dlg.stackedView()->isHidden());
        EXPECT_EQ(tabTexts(dlg.stackedView()), c.tabs) << c.nz;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(!dlg.sliceBox(axis)->isHidden(), c.controls) << c.nz;
            EXPECT_EQ(!dlg.sliceSlider(axis)->isHidden(), c.controls) << c.nz;
            EXPECT_EQ(!dlg.sliceLabel(axis)->isHidden(), c.controls) << c.nz;
        }
        // Switching back and forth keeps the tab list as it is.
        dlg.viewBox()->setCurrentIndex(1);
        dlg.viewBox()->setCurrentIndex(0);
        EXPECT_EQ(tabTexts(dlg.stackedView()), c.tabs) << c.nz;
    }
}

TEST_F(ImageProcessingDlgTest, WheelStepsWholeNotchesInsideTheImageOnly)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    PreviewWidget* zView = dlg.sliceView(0, 2);
    ASSERT_EQ(dlg.sliceBox(2)->value(), 5);
    // Slices are counted from 1 to 8 and the start is 5; one notch is 120. A delta of 240 moves
    // two slices to 7, 119 is no whole notch, and -360 goes to 4. From there -480 would land on 0,
    // so the step is dropped entirely and not cut short. The same happens to 120 at slice 8.
    const struct
    {
        int delta;
        int slice;
    } steps[] = {{240, 7}, {119, 7}, {-360, 4}, {-480, 4}, {480, 8}, {120, 8}, {-120, 7}};
    for (const auto& s : steps) {
        // The signal is emitted directly, which leaves out mouse events and tests the dialog's
        // handling of the delta alone.
        emit zView->sliceChanged(s.delta);
        EXPECT_EQ(dlg.sliceBox(2)->value(), s.slice) << s.delta;
        EXPECT_EQ(dlg.sliceSlider(2)->value(), s.slice) << s.delta;
        EXPECT_EQ(dlg.sliceView(1, 2)->sliceIndex(), s.slice - 1) << s.delta;
    }
    // The other two axes follow the cursor only.
    EXPECT_EQ(dlg.sliceView(0, 0)->sliceIndex(), 6);
    EXPECT_EQ(dlg.orientationView()->sliceZ, 6);
}

TEST_F(ImageProcessingDlgTest, ClickInOneViewMovesTheOtherTwoAxes)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // The views report 0-based voxel coordinates.
    const struct
    {
        int axis;
        int first, second;  // the axes set by changeSlice1 and changeSlice2
    } cases[] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}};
    for (const auto& c : cases) {
        // The Y axis is tried in the second set of views and the other two in the first, so the
        // connections of both sets are used.
        PreviewWidget* view = dlg.sliceView(c.axis == 1 ? 1 : 0, c.axis);
        // Coordinate 0 has to appear as slice 1 in the box and coordinate 3 as slice 4, while the
        // view itself keeps the 0-based index.
        emit view->changeSlice1(0);
        emit view->changeSlice2(3);
        EXPECT_EQ(dlg.sliceBox(c.first)->value(), 1) << c.axis;
        EXPECT_EQ(dlg.sliceBox(c.second)->value(), 4) << c.axis;
        EXPECT_EQ(dlg.sliceView(1, c.second)->sliceIndex(), 3) << c.axis;
    }
}

TEST_F(ImageProcessingDlgTest, ZoomStepsStopAtBothEnds)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    PreviewWidget* view = dlg.sliceView(1, 0);
    // The dialog opens at 400 %, so the first step in changes nothing. Five steps out reach 12.5
    // %, a sixth stays there, and a step in returns to 25 %.
    const struct
    {
        bool in;
        double factor;
    } steps[] = {{true, 4.0}, {false, 2.0}, {false, 1.0}, {false, 0.5}, {false, 0.25}, {false, 0.125},
                 {false, 0.125}, {true, 0.25}};
    for (const auto& s : steps) {
        if (s.in)
            emit view->zoomIn();
        else
            emit view->zoomOut();
        EXPECT_EQ(dlg.zoomFactor(), s.factor);
        EXPECT_EQ(dlg.zoomBox()->itemText(dlg.zoomBox()->currentIndex()).toDouble(), 100 * s.factor);
    }
    dlg.zoomBox()->setCurrentIndex(3);
    EXPECT_EQ(dlg.zoomFactor(), 1.0);
    // Every view resizes to its slice at the factor plus the margin.
    EXPECT_EQ(dlg.sliceView(0, 0)->size(), QSize(10 + 20, 8 + 20));
    EXPECT_EQ(dlg.sliceView(1, 2)->size(), QSize(10 + 20, 12 + 20));
}

TEST_F(ImageProcessingDlgTest, AxesAndCoordinateOptionsReachEveryView)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    for (int set = 0; set < 2; ++set)
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(dlg.sliceView(set, axis)->axesMode(), 2);
            EXPECT_TRUE(dlg.sliceView(set, axis)->showsCoordinates());
        }
    // "None" first, so that every later choice is a change the views must see.
    for (const int index : {0, 1, 2, 0}) {
        dlg.axesBox()->setCurrentIndex(index);
        for (int set = 0; set < 2; ++set)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(dlg.sliceView(set, axis)->axesMode(), index) << set << axis;
    }
    dlg.showCoordinatesBox()->setChecked(false);
    for (int set = 0; set < 2; ++set)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_FALSE(dlg.sliceView(set, axis)->showsCoordinates()) << set << axis;
}

TEST_F(ImageProcessingDlgTest, GrayWindowOfTheSliderReachesEveryView)
{
    loadImage(12, 10, 8, true);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    EXPECT_EQ(dlg.maxGrayValue(), 65535u);
    EXPECT_EQ(dlg.grayRangeSlider()->highBox()->maximum(), 65535);
    // The slider starts at the image's lowest and highest grey value.
    const std::vector<int> values = storeValues();
    // The window begins at the values that really occur and not at the full 0..65535 of the type.
    EXPECT_EQ(dlg.grayRangeSlider()->lowValue(), *std::min_element(values.begin(), values.end()));
    EXPECT_EQ(dlg.grayRangeSlider()->highValue(), *std::max_element(values.begin(), values.end()));

    // A one-step window at t makes every pixel of a voxel above t white
    // (254 after the blend).
    const int t = 300 * 100;
    dlg.grayRangeSlider()->setValue(t, t + 1);
    EXPECT_EQ(dlg.grayWindow(), std::make_pair(t, t + 1));
    for (int k = 0; k < 6; ++k) {
        // Runs through both sets of three views: k / 3 picks the set and k % 3 the axis.
        PreviewWidget* view = dlg.sliceView(k / 3, k % 3);
        int above = 0;
        for (int r = 0; r < view->sliceHeight(); ++r)
            for (int c = 0; c < view->sliceWidth(); ++c)
                above += view->sliceValue(c, r) > t;
        const QImage image = view->displayImage();
        int white = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                white += qRed(image.pixel(x, y)) > 127;
        // 400 %: each voxel covers 4 x 4 pixels.
        EXPECT_EQ(white, 16 * above) << k;
    }
}

TEST_F(ImageProcessingDlgTest, WindowSettingsAreStoredOnEveryCloseAndRestored)
{
    for (const bool viaCancel : {true, false}) {
        SCOPED_TRACE(viaCancel ? "Cancel" : "close button");
        // The first round stored its settings in both maps. They have to go before the second, or
        // its check would pass on values left from the first.
        current().clear();
        SettingsStore::instance().startupSettings.clear();
        loadImage(12, 10, 8);
        {
            ImageProcessingDlg dlg(QStringLiteral("image.raw"));
            dlg.resize(900, 700);
            // One open group and one open page below a closed group are enough to show that the
            // state is kept per item, independent of the parent.
            dlg.pageTree()->topLevelItem(0)->setExpanded(true);
            // "Gauss Filter" below the collapsed "Image Filters".
            groupNamed(dlg.pageTree(), "Image Filters")->child(2)->setExpanded(true);
            dlg.autoCollapseBox()->setCheckState(Qt::Checked);
            // One entry per item in pre-order: the first group and "Gauss Filter" are open.
            QStringList entries;
            // The place of the Gauss page is found by walking the tree, so the test does not
            // depend on how many pages stand before it. The index advances once for each entry
            // added, in the order parent before children.
            int index = 0, gauss = -1;
            for (int g = 0; g < dlg.pageTree()->topLevelItemCount(); ++g) {
                const QTreeWidgetItem* group = dlg.pageTree()->topLevelItem(g);
                entries << QStringLiteral("0");
                ++index;
                for (int p = 0; p < group->childCount(); ++p) {
                    const QTreeWidgetItem* child = group->child(p);
                    if (child->text(0) == QStringLiteral("Gauss Filter"))
                        gauss = index;
                    entries << QStringLiteral("0");
                    ++index;
                    for (int q = 0; q < child->childCount(); ++q, ++index)
                        entries << QStringLiteral("0");
                }
            }
            // Without this check a page that was not found would leave -1 and index outside the
            // list.
            ASSERT_GT(gauss, 0);
            entries[0] = entries[gauss] = QStringLiteral("1");
            const QString expectedTree = entries.join(QLatin1Char(','));
            if (viaCancel)
                dlg.cancelButton()->click();
            else
                dlg.reject();
            EXPECT_EQ(dlg.result(), QDialog::Rejected);
            // The state goes to the startup settings as well as to the current ones, and both
            // copies have to match.
            for (SettingsMap* map : {&SettingsStore::instance().startupSettings, &current()}) {
                EXPECT_EQ(map->getInt(QStringLiteral("ImageProcessingDlg:Width")), 900);
                EXPECT_EQ(map->getInt(QStringLiteral("ImageProcessingDlg:Height")), 700);
                EXPECT_EQ(map->getString(QStringLiteral("ImageProcessingDlg:TreeView")), expectedTree);
                // The check state is stored as a number; 2 is Qt::Checked.
                EXPECT_EQ(map->getInt(QStringLiteral("ImageProcessingDlg:AutoCollapse")), 2);
                EXPECT_EQ(map->getInt(QStringLiteral("ImageProcessingDlg:MenuTreeWidth")), dlg.pageTree()->width());
            }
            // Closing leaves the image in place. It disappears with the dialog object at the end
            // of this block, as the check after the block shows.
            EXPECT_TRUE(GrayValueImage::hasCurrent());
        }
        // The dialog took the image with it.
        EXPECT_FALSE(GrayValueImage::hasCurrent());

        // A new image is needed because the first dialog removed the one it was opened on.
        loadImage(12, 10, 8);
        ImageProcessingDlg again(QStringLiteral("image.raw"));
        EXPECT_EQ(again.size(), QSize(900, 700));
        EXPECT_TRUE(again.pageTree()->topLevelItem(0)->isExpanded());
        // The page inside is open while its group is closed, so restoring a child must not open
        // its parent.
        EXPECT_FALSE(groupNamed(again.pageTree(), "Image Filters")->isExpanded());
        EXPECT_TRUE(groupNamed(again.pageTree(), "Image Filters")->child(2)->isExpanded());
        EXPECT_TRUE(again.autoCollapseBox()->isChecked());
        EXPECT_EQ(again.pageTree()->singleBranchMode(), 1);
        EXPECT_EQ(again.menuTreeWidth(), current().getInt(QStringLiteral("ImageProcessingDlg:MenuTreeWidth")));
    }
}

TEST_F(ImageProcessingDlgTest, StoredTreeStateAppliesToTheFirstItemsOnly)
{
    // Entries belong to tree items in pre-order. In the third list place 0 is the first group,
    // place 4 the second group and place 5 that group's first page. A list shorter than the tree
    // leaves the remaining items closed, the ones at places 16 to 18 of the fourth list must not
    // open the items checked here, and a word that is no list opens nothing.
    const struct
    {
        const char* stored;
        bool view, filters, median;
    } cases[] = {{"1", true, false, false},
                 {"0", false, false, false},
                 {"1,0,0,0,1,1", true, true, true},
                 {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,1", false, false, false},
                 {"NONE", false, false, false}};
    for (const auto& c : cases) {
        loadImage(6, 5, 4);
        // Has to be stored before the dialog is constructed, which is when the tree state is
        // applied.
        current().put(QStringLiteral("ImageProcessingDlg:TreeView"), QString::fromLatin1(c.stored));
        ImageProcessingDlg dlg(QStringLiteral("image.raw"));
        const QTreeWidget* tree = dlg.pageTree();
        EXPECT_EQ(tree->topLevelItem(0)->isExpanded(), c.view) << c.stored;
        EXPECT_FALSE(tree->topLevelItem(0)->child(0)->isExpanded()) << c.stored;
        EXPECT_EQ(tree->topLevelItem(1)->isExpanded(), c.filters) << c.stored;
        EXPECT_EQ(tree->topLevelItem(1)->child(0)->isExpanded(), c.median) << c.stored;
        EXPECT_FALSE(tree->topLevelItem(1)->child(1)->isExpanded()) << c.stored;
    }
}

TEST_F(ImageProcessingDlgTest, PartlyCheckedAutoCollapseKeepsTheTreeMode)
{
    loadImage(6, 5, 4);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // The states are those of Qt: 2 checked, 1 partly checked, 0 unchecked. State 1 is tried after
    // 2 and after 0, and each time the mode set before has to remain.
    const struct
    {
        int state;
        int mode;
    } steps[] = {{2, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (const auto& s : steps) {
        dlg.setTreeMode(s.state);
        EXPECT_EQ(dlg.pageTree()->singleBranchMode(), s.mode) << s.state;
    }
    // Checked, opening a page closes the branches of every other page.
    QTreeWidget* tree = dlg.pageTree();
    tree->topLevelItem(0)->setExpanded(true);
    // The mode acts on the next page that is opened. The first group was opened before it was
    // switched on and closes when the Gauss page opens.
    dlg.autoCollapseBox()->setCheckState(Qt::Checked);
    groupNamed(tree, "Image Filters")->child(2)->setExpanded(true);
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(groupNamed(tree, "Image Filters")->isExpanded());
    EXPECT_TRUE(groupNamed(tree, "Image Filters")->child(2)->isExpanded());
}

TEST_F(ImageProcessingDlgTest, PageCommandsEnableOneUndoStep)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::vector<int> input = storeValues();

    GaussFilterCmd gauss;
    // The callback fills in the page's values. It uses bare names, and the values end up under the
    // command's own block, as the full key below shows.
    ASSERT_TRUE(dlg.runPageCommand(gauss, [](SettingsMap& map) {
        map.put(QStringLiteral("Radius"), 1);
        map.put(QStringLiteral("Sigma"), 1.0);
    }));
    EXPECT_EQ(current().getInt(QStringLiteral("ImageProcessing:GaussFilter:Radius")), 1);
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
    EXPECT_NE(storeValues(), input);

    dlg.undoButton()->click();
    EXPECT_EQ(storeValues(), input);
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    // The views show the image that came back.
    EXPECT_EQ(dlg.sliceView(1, 0)->sliceValue(3, 2), pattern(6, 3, 2));
    // No second step: the slot runs nothing.
    {
        testing::BoxLog log;
        // Called directly, because the disabled button would swallow a click and the slot's own
        // guard would not be reached.
        dlg.undoProcessing();
        EXPECT_TRUE(log.text().isEmpty()) << log.text().toStdString();
    }

    // A refused command is shown and leaves no undo step.
    ASSERT_TRUE(dlg.runPageCommand(gauss, [](SettingsMap& map) { map.put(QStringLiteral("Sigma"), 0.5); }));
    GaussFilterCmd bad;
    testing::BoxLog log;
    EXPECT_FALSE(dlg.runPageCommand(bad, [](SettingsMap& map) { map.put(QStringLiteral("Sigma"), 0.0); }));
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    EXPECT_TRUE(log.text().contains(QStringLiteral("'Sigma' must be larger than 0, but is 0."))) << log.text().toStdString();
}

TEST_F(ImageProcessingDlgTest, TileSplittersStayAligned)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    dlg.show();
    // setSizes does not emit splitterMoved, which Qt sends when a handle is dragged, so the signal
    // is emitted by hand. Qt scales the requested sizes to the space available; the two splitters
    // are therefore compared with each other and not with 100 and 300.
    dlg.upperSplitter()->setSizes({100, 300});
    emit dlg.upperSplitter()->splitterMoved(100, 1);
    EXPECT_EQ(dlg.lowerSplitter()->sizes(), dlg.upperSplitter()->sizes());
    dlg.lowerSplitter()->setSizes({250, 150});
    emit dlg.lowerSplitter()->splitterMoved(250, 1);
    EXPECT_EQ(dlg.upperSplitter()->sizes(), dlg.lowerSplitter()->sizes());
    dlg.reject();
}

TEST_F(ImageProcessingDlgTest, PageTreeHoldsTheGroupsAndPagesInOrder)
{
    loadImage(6, 5, 4);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    QStringList shown;
    const QTreeWidget* tree = dlg.pageTree();
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = tree->topLevelItem(g);
        QStringList pages;
        for (int p = 0; p < group->childCount(); ++p) {
            const QTreeWidgetItem* item = group->child(p);
            // A titled page hangs one level deeper than an untitled one.
            const QTreeWidgetItem* holder = item->text(0).isEmpty() ? item : item->child(0);
            ASSERT_NE(holder, nullptr);
            // QTreeWidget::itemWidget takes a non-const item, hence the cast; the item itself is
            // not changed.
            EXPECT_NE(tree->itemWidget(const_cast<QTreeWidgetItem*>(holder), 0), nullptr) << item->text(0).toStdString();
            pages << (item->text(0).isEmpty() ? QStringLiteral("(page)") : item->text(0));
        }
        // Each group becomes one line with its pages, so a single comparison covers names, order
        // and nesting.
        shown << group->text(0) + QStringLiteral(": ") + pages.join(QStringLiteral(", "));
    }
    EXPECT_EQ(shown, QStringList({"View Options: (page), Histogram Options", "Image Size: Crop, Embed, Scale, Downsample, 3D Image Gray Values",
                                  "Image Alignment: Rotation, Straighten, Permute",
                                  "Image Filters: Median Filter, Mean Filter, Gauss Filter, Sharpen Filter, "
                                  "Non-Local Means Filter",
                                  "Thresholding Filters: Phansalkar Filter, Hysteresis Filter",
                                  "Thresholding: (page), Global Methods",
                                  "File Handling: Save Image Stack, Save RAW Image", "Doridudez: Watershed"}));
}

// The builders take a flag that names the page in its group box; the dialog
// builds every page untitled, since its tree carries the names.
class PageBuildingDlg : public ImageProcessingDlg
{
public:
    using ImageProcessingDlg::ImageProcessingDlg;
    QStringList titles(bool titled)
    {
        QStringList result;
        // Goes through the thirteen builders by member pointer, in the same order as the titles
        // expected by the test below, so that result and expectation can be compared by position.
        for (QGroupBox* (PageBuildingDlg::*build)(bool) :
             {&PageBuildingDlg::buildCropPage, &PageBuildingDlg::buildEmbedPage, &PageBuildingDlg::buildScalePage,
              &PageBuildingDlg::buildDownsamplePage, &PageBuildingDlg::buildRotationPage,
              &PageBuildingDlg::buildStraighteningPage, &PageBuildingDlg::buildPermutePage,
              &PageBuildingDlg::buildMedianFilterPage, &PageBuildingDlg::buildMeanFilterPage,
              &PageBuildingDlg::buildGaussFilterPage, &PageBuildingDlg::buildSharpeningPage,
              &PageBuildingDlg::buildNlmFilterPage, &PageBuildingDlg::buildWaterShedPage}) {
            QGroupBox* page = (this->*build)(titled);
            // The dialog becomes the owner, which keeps each page alive as long as the members
            // that point to its widgets.
            page->setParent(this); // the dialog's members now point into it
            result << page->title();
        }
        return result;
    }
};

TEST_F(ImageProcessingDlgTest, PageBuildersNameTheirPageOnlyWhenTitled)
{
    loadImage(6, 5, 4);
    PageBuildingDlg dlg(QStringLiteral("image.raw"));
    int treePages = 0;
    // Page widgets may hang on the tree itself or on its viewport, which is where Qt puts item
    // widgets, so both are searched for group boxes without a title.
    for (const QGroupBox* page : dlg.pageTree()->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        treePages += page->title().isEmpty() ? 1 : 0;
    for (const QGroupBox* page : dlg.pageTree()->viewport()->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        treePages += page->title().isEmpty() ? 1 : 0;
    EXPECT_GE(treePages, 13);
    EXPECT_EQ(dlg.titles(false), QStringList(13, QString()));
    // Some titles differ from the names in the tree: the box says Sharpening and Water Shed where
    // the tree has Sharpen Filter and Watershed.
    EXPECT_EQ(dlg.titles(true),
              QStringList({"Crop", "Embed", "Scale", "Downsample", "Rotation", "Straighten", "Permute", "Median Filter",
                           "Mean Filter", "Gauss Filter", "Sharpening", "Non-Local Means Filter", "Water Shed"}));
}

TEST_F(ImageProcessingDlgTest, GaussApplyWritesTheSigmaTextAndRedrawsTheFilteredImage)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::pair<int, int> window = dlg.grayWindow();
    dlg.gaussRadiusBox()->setValue(2);
    dlg.gaussSigmaEdit()->setText(QStringLiteral("1.0"));
    dlg.gaussFilter();
    EXPECT_EQ(current().getDouble(QStringLiteral("ImageProcessing:GaussFilter:Sigma")), 1.0);
    EXPECT_EQ(current().getInt(QStringLiteral("ImageProcessing:GaussFilter:Radius")), 2);
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
    // Saved before the store is replaced, so that the dialog's result can be compared with a
    // direct run on the same input.
    const std::vector<int> filtered = storeValues();

    // The same filter run as a macro would run it.
    GrayValueImage::clear();
    loadImage(12, 10, 8);
    GaussFilterCmd direct;
    // The members are set directly here, whereas the dialog passes its values through the
    // settings. Equal images show that radius and sigma arrive unchanged by that route.
    direct.radius = 2;
    direct.sigma = 1.0;
    ASSERT_TRUE(direct.run());
    EXPECT_EQ(filtered, storeValues());
    // The views show the filtered image; a filter keeps the grey window.
    const PreviewWidget* xView = dlg.sliceView(1, 0);
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 10; ++y)
            ASSERT_EQ(xView->sliceValue(y, z), filtered[std::size_t((z * 10 + y) * 12 + 6)]) << y << ' ' << z;
    EXPECT_EQ(dlg.grayWindow(), window);

    // The edit's text goes to the command as it stands: an empty edit is
    // refused there, and the step just made stays the one to undo.
    dlg.gaussSigmaEdit()->setText(QString());
    testing::BoxLog log;
    dlg.gaussFilter();
    EXPECT_TRUE(log.text().contains(QStringLiteral("'Sigma' must be larger than 0, but is 0."))) << log.text().toStdString();
    // The refusal turns the button off, while the image stays the one filtered before.
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    EXPECT_EQ(storeValues(), filtered);
    // A refused run writes nothing back: the map holds the page's text, not "0".
    EXPECT_EQ(current().getString(QStringLiteral("ImageProcessing:GaussFilter:Sigma")), QString());
}

TEST_F(ImageProcessingDlgTest, FilterPagesWriteTheirKeysUnderTheCommandName)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // Each filter runs with small, distinct values, so a value written under another page's key
    // would be noticed. The filters act one after the other on the same image.
    dlg.medianRadiusBox()->setValue(2);
    dlg.medianFilter();
    dlg.meanRadiusBox()->setValue(3);
    dlg.meanFilter();
    dlg.sharpenStrengthBox()->setValue(-100);
    dlg.sharpenRadiusBox()->setValue(2);
    dlg.sharpenThresholdBox()->setValue(4);
    dlg.sharpenFilter();
    dlg.nlmPatchBox()->setValue(1);
    dlg.nlmWindowBox()->setValue(2);
    dlg.nlmStrengthEdit()->setText(QStringLiteral("0.5"));
    dlg.nlmFilter();
    const struct
    {
        const char* key;
        double value;
    } written[] = {{"ImageProcessing:MedianFilter:Radius", 2},         {"ImageProcessing:MeanFilter:Radius", 3},
                   {"ImageProcessing:SharpenFilter:FilterStrength", -100}, {"ImageProcessing:SharpenFilter:Radius", 2},
                   {"ImageProcessing:SharpenFilter:Threshold", 4},      {"ImageProcessing:NLMFilter:PatchRadius", 1},
                   {"ImageProcessing:NLMFilter:WindowRadius", 2},       {"ImageProcessing:NLMFilter:FilterStrength", 0.5}};
    // Whole numbers are read as double too, which lets one table cover integer and decimal
    // parameters.
    for (const auto& w : written)
        EXPECT_EQ(current().getDouble(QString::fromLatin1(w.key)), w.value) << w.key;
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
    // Only the last step can be taken back.
    dlg.undoProcessing();
    EXPECT_FALSE(GrayValueImage::hasPrevious());
}

TEST_F(ImageProcessingDlgTest, FilterNumberEditsTakeTwoDecimalsWithinTheirRanges)
{
    loadImage(6, 5, 4);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // Sigma ends at 100 and the strength at 10. A third decimal, a value above the end, a negative
    // number and an empty text all count as not acceptable, no matter whether Qt calls them
    // intermediate or invalid.
    const struct
    {
        QLineEdit* edit;
        const char* text;
        bool acceptable;
    } cases[] = {{dlg.gaussSigmaEdit(), "100", true},    {dlg.gaussSigmaEdit(), "1.25", true},
                 {dlg.gaussSigmaEdit(), "1.255", false}, {dlg.gaussSigmaEdit(), "100.5", false},
                 {dlg.gaussSigmaEdit(), "", false},      {dlg.nlmStrengthEdit(), "10", true},
                 {dlg.nlmStrengthEdit(), "0.05", true},  {dlg.nlmStrengthEdit(), "0.505", false},
                 {dlg.nlmStrengthEdit(), "10.5", false}, {dlg.nlmStrengthEdit(), "-1", false}};
    for (const auto& c : cases) {
        ASSERT_NE(c.edit->validator(), nullptr);
        // validate takes text and cursor position by reference and may change them, so both are
        // local copies.
        QString text = QString::fromLatin1(c.text);
        int pos = 0;
        EXPECT_EQ(c.edit->validator()->validate(text, pos) == QValidator::Acceptable, c.acceptable)
            << c.edit->text().toStdString() << " edit, text " << c.text;
    }
}

TEST_F(ImageProcessingDlgTest, WatershedRenewsTheGrayWindowOtherFiltersKeepIt)
{
    loadImage(12, 10, 8, true);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // A window that does not fit the image's own lowest and highest value, so that keeping it and
    // renewing it give different results.
    dlg.grayRangeSlider()->setValue(1000, 2000);
    dlg.medianFilter();
    EXPECT_EQ(dlg.grayWindow(), std::make_pair(1000, 2000));
    // Undoing a filter (not a change of bit depth) keeps the window too.
    dlg.undoButton()->click();
    ASSERT_FALSE(GrayValueImage::hasPrevious());
    EXPECT_EQ(dlg.grayWindow(), std::make_pair(1000, 2000));
    // The graphs' ranges still follow the histogram options afterwards.
    dlg.grayValueRange()->setValue(10, 50);
    dlg.waShedFilter();
    ASSERT_TRUE(dlg.undoButton()->isEnabled());
    EXPECT_EQ(dlg.histogramRange()[0], 10.0);
    EXPECT_EQ(dlg.histogramRange()[1], 50.0);
    EXPECT_EQ(dlg.histogramRange()[3], dlg.voxelNumberRange()->highValue());
    EXPECT_EQ(dlg.grayRangeSlider()->highBox()->maximum(), int(dlg.maxGrayValue()));
    EXPECT_NE(dlg.grayWindow(), std::make_pair(1000, 2000));
    // The new window has to run from the lowest to the highest value of the filtered image, as it
    // does when a dialog is opened.
    const std::vector<int> values = storeValues();
    EXPECT_EQ(dlg.grayWindow(), std::make_pair(*std::min_element(values.begin(), values.end()),
                                               *std::max_element(values.begin(), values.end())));
}

TEST_F(ImageProcessingDlgTest, LocalDeviationSlotTakesThePagesRadiusAndOffersOneUndo)
{
    // The kernel's own answer at radius 2 on this image (radius 1 differs).
    std::vector<int> deviations[3];
    for (int r : {1, 2}) {
        loadImage(12, 10, 8);
        QString error;
        ASSERT_TRUE(varianceWeightedMedianFilter(r, error));
        deviations[r] = storeValues();
    }
    // If both radii gave the same image, the comparison below could not tell whether the page's
    // radius was used.
    ASSERT_NE(deviations[1], deviations[2]);

    loadImage(12, 10, 8);
    const std::vector<int> input = storeValues();
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    dlg.watershedRadiusBox()->setValue(2);
    testing::BoxLog boxes;
    // Calls the slot by name; the result is false if the dialog has no invokable method of that
    // name and matching arguments.
    ASSERT_TRUE(QMetaObject::invokeMethod(&dlg, "vwMedianFilter"));
    EXPECT_EQ(storeValues(), deviations[2]);
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
    // The views and the grey window show the deviation image.
    EXPECT_EQ(dlg.sliceView(1, 0)->sliceValue(3, 2), GrayValueImage::value(6, 3, 2));
    EXPECT_EQ(dlg.grayWindow(), std::make_pair(*std::min_element(deviations[2].begin(), deviations[2].end()),
                                               *std::max_element(deviations[2].begin(), deviations[2].end())));
    // Nothing to report: no message box.
    EXPECT_TRUE(boxes.text().isEmpty()) << boxes.text().toStdString();
    dlg.undoButton()->click();
    EXPECT_EQ(storeValues(), input);
}

TEST_F(ImageProcessingDlgTest, PreviewOpensTheGalleryOfThePageAndChangesNothing)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::vector<int> input = storeValues();
    const struct
    {
        void (ImageProcessingDlg::*open)();
        const char* title;
    } cases[] = {{&ImageProcessingDlg::medianPreview, "Parameter Gallery for Median filter"},
                 {&ImageProcessingDlg::meanPreview, "Parameter Gallery for Mean filter"},
                 {&ImageProcessingDlg::gaussPreview, "Parameter Gallery for Gauss filter"},
                 {&ImageProcessingDlg::sharpenPreview, "Parameter Gallery for Sharpen filter"},
                 {&ImageProcessingDlg::nlmPreview, "Parameter Gallery for Non-Local Means filter"}};
    for (const auto& c : cases) {
        QString seen;
        // The gallery blocks in its own event loop, so the timer has to be started before it
        // opens. The timer fires inside that loop, notes the title and closes the window, which
        // lets the call return. If nothing modal is open, the title stays empty and the comparison
        // fails.
        QTimer::singleShot(0, [&seen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            seen = modal->windowTitle();
            modal->close();
        });
        (dlg.*c.open)();
        EXPECT_EQ(seen, QString::fromLatin1(c.title));
    }
    EXPECT_EQ(storeValues(), input);
    EXPECT_FALSE(GrayValueImage::hasPrevious());
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    // The edit still shows its starting text, so neither opening nor closing the gallery wrote a
    // value back to the page.
    EXPECT_EQ(dlg.gaussSigmaEdit()->text(), QStringLiteral("1.0"));
}

// The store as little-endian 16-bit voxels, x fastest, for numpy.
void writeStoreRaw(const QString& path)
{
    QFile f(path);
    // A fatal assertion leaves this helper only. The caller goes on and would notice the problem
    // when the classes are compared.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (const int v : storeValues()) {
        const auto u = static_cast<std::uint16_t>(v);
        // The low byte comes first, independent of the machine: 30000 is 0x7530 and is written as
        // 0x30, 0x75. Values of 8-bit images take two bytes as well, so a single numpy type reads
        // both kinds.
        const char bytes[2] = {static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
        f.write(bytes, 2);
    }
}

// Uses the same order as storeValues, so IDs and grey values belong together by index. Without a
// structure the result is empty and not an error.
std::vector<int> structureIds()
{
    std::vector<int> ids;
    const VG* g = TS::instance().getVG();
    if (!g)
        return ids;
    for (int z = 0; z < g->nz(); ++z)
        for (int y = 0; y < g->ny(); ++y)
            for (int x = 0; x < g->nx(); ++x)
                ids.push_back(g->get(x, y, z));
    return ids;
}

// numpy's class of every voxel of the raw file: g <= t1 gives 0, t1 < g <= t2 gives 1, ...
std::vector<int> numpyClasses(const QString& path, const std::vector<int>& thresholds)
{
    std::string list;
    // The list ends with a comma, which Python accepts. With right=True a value equal to a
    // threshold stays in the lower class: for 60 and 120, the value 60 gives 0, 61 and 120 give 1,
    // and 121 gives 2.
    for (const int t : thresholds)
        list += std::to_string(t) + ",";
    bool ok = false;
    const std::string out = importtest::runPython(
        "import numpy as np\n"
        "v = np.fromfile('" + path.toStdString() + "', dtype='<u2')\n"
        "print(' '.join(str(c) for c in np.digitize(v, [" + list + "], right=True)))\n", ok);
    std::vector<int> classes;
    std::istringstream in(out);
    for (int c; in >> c;)
        classes.push_back(c);
    return classes;
}

TEST_F(ImageProcessingDlgTest, ImportImageGivesTheStructureOfNumpysThresholding)
{
    if (!importtest::pythonHas("numpy"))
        GTEST_SKIP() << "python3 numpy is not installed";
    const struct
    {
        bool wide;
        bool multiple;
        std::vector<int> thresholds;
    } cases[] = {{false, false, {100}}, {true, false, {30000}}, {false, true, {60, 120}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thresholds.front());
        // Structure and settings from the previous case are removed, so that the checks below
        // cannot be met by old results.
        TS::instance().deleteVG();
        current().clear();
        loadImage(12, 10, 8, c.wide);
        const QString raw = importtest::testPath("thresholded.raw");
        // Has to be written before the import, since the dialog takes the image with it.
        writeStoreRaw(raw);
        {
            ImageProcessingDlg dlg(QStringLiteral("image.raw"));
            // Shown first, because the later check that the window is gone would mean nothing for
            // a dialog that was never visible.
            dlg.show();
            if (c.multiple) {
                dlg.thresholdModeBox()->setCurrentIndex(1);
                MultiThresholdSubwidget* multi = dlg.multiThresholds();
                ASSERT_EQ(multi->count(), 2);
                // The sliders write the thresholds to the settings at once, before the import is
                // started.
                multi->thresholdSlider(0)->setValue(c.thresholds[0]);
                multi->thresholdSlider(1)->setValue(c.thresholds[1]);
                EXPECT_EQ(current().getDoubleVector(QStringLiteral("Ingrevo:Threshold:ThresholdValue")),
                          (std::vector<double>{60, 120}));
            } else {
                dlg.thresholdBox()->setValue(c.thresholds[0]);
            }
            dlg.importButton()->click();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_FALSE(dlg.isVisible());
        }
        EXPECT_FALSE(GrayValueImage::hasCurrent());
        const std::vector<int> expected = numpyClasses(raw, c.thresholds);
        // 12 * 10 * 8 voxels. A Python run that printed nothing would give an empty list and stops
        // the case here.
        ASSERT_EQ(expected.size(), 960u);
        EXPECT_EQ(structureIds(), expected);
        EXPECT_EQ(TS::instance().getStructureOrigin(), QStringLiteral("ImageProcessing"));
        EXPECT_EQ(TS::instance().getStructureFileName(), QStringLiteral("image.raw"));
        EXPECT_EQ(current().getString(QStringLiteral("ImageProcessing:Thresholding:ThresholdMethod")),
                  c.multiple ? QStringLiteral("MultipleThresholds") : QStringLiteral("SingleThreshold"));
        EXPECT_EQ(current().getString(QStringLiteral("ImageProcessing:Thresholding:ThresholdMode")),
                  QStringLiteral("FixedThreshold"));
        EXPECT_FALSE(current().getBool(QStringLiteral("ImageProcessing:Thresholding:LoadVolumeField")));
    }
}

TEST_F(ImageProcessingDlgTest, ImportCanKeepTheGrayValuesAsAVolumeField)
{
    // No structure may be left over, so that the one found after the import comes from it.
    TS::instance().deleteVG();
    loadImage(12, 10, 8);
    {
        ImageProcessingDlg dlg(QStringLiteral("image.raw"));
        // The box is off when the dialog opens, so the grey values become a volume field only
        // after this choice.
        dlg.volumeFieldBox()->setChecked(true);
        dlg.importButton()->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(current().getBool(QStringLiteral("ImageProcessing:Thresholding:LoadVolumeField")));
    ASSERT_NE(TS::instance().getVG(), nullptr);
    const VolumeField* field = TS::getVolumeField(0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getName(), QStringLiteral("Gray Values"));
    EXPECT_EQ(field->getUnit(), QStringLiteral("gray bit value"));
}

// Counts the main window's control refreshes.
class RefreshCountingHost : public WindowHost
{
public:
    void raiseAfterProgress(QWidget*) override {}
    QAction* show2DViewAction() const override { return nullptr; }
    QAction* show3DViewAction() const override { return nullptr; }
    void beginModuleRun(const QString&) override {}
    void endModuleRun(const QString&) override {}
    void refresh() override {}
    // Only this call is counted. The general refresh stays uncounted, which keeps the two kinds of
    // update apart.
    void refreshStructureControls() override { ++refreshes; }

    int refreshes = 0;
};

TEST_F(ImageProcessingDlgTest, ClosingWithoutImportRefreshesTheMainWindowControls)
{
    RefreshCountingHost host;
    for (const bool viaCancel : {true, false}) {
        loadImage(12, 10, 8);
        ImageProcessingDlg dlg(QStringLiteral("image.raw"));
        // Reset after the dialog is built, so that only refreshes caused by closing it are
        // counted.
        host.refreshes = 0;
        if (viaCancel)
            dlg.cancelButton()->click();
        else
            dlg.reject();
        EXPECT_EQ(host.refreshes, 1) << viaCancel;
    }
    // An import closes through accept: the new structure refreshes the window itself.
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    host.refreshes = 0;
    dlg.importButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(ImageProcessingDlgTest, FailedImportKeepsTheDialogAndTheImage)
{
    TS::instance().deleteVG();
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    dlg.show();
    dlg.thresholdModeBox()->setCurrentIndex(1);
    // Falling thresholds, as a macro or a hand-edited block may hold them.
    current().put(QStringLiteral("Ingrevo:Threshold:ThresholdValue"), std::vector<double>{120, 60});
    testing::BoxLog log;
    dlg.importButton()->click();
    EXPECT_TRUE(log.text().contains(QStringLiteral("The thresholds values must increase monoton"))) << log.text().toStdString();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(GrayValueImage::hasCurrent());
    EXPECT_EQ(TS::instance().getVG(), nullptr);
    // The refused import left the dialog open, so it is closed here.
    dlg.reject();
}

TEST_F(ImageProcessingDlgTest, ThresholdReachesSpinBoxMarkerOverlayAndSvf)
{
    // The overlay takes the built-in material colours, not the user's.
    SettingsMap& builtin = SettingsStore::instance().builtinDefaults;
    // These have to be in place before the dialog is built, which is when it takes its material
    // colours.
    builtin.put(QStringLiteral("Tessaro:ColorOptions:MaterialColorsUser:Material00RGB"), QStringLiteral("10,20,30"));
    builtin.put(QStringLiteral("Tessaro:ColorOptions:MaterialColorsUser:Material01RGB"), QStringLiteral("200,100,50"));
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // The value is passed both ways: 60 from the box to the slider, then 100 from the slider to
    // the box. The box shows 100.5, while its value stays the whole number 100.
    dlg.thresholdBox()->setValue(60);
    EXPECT_EQ(dlg.thresholdSlider()->value(), 60);
    dlg.thresholdSlider()->setValue(100);
    EXPECT_EQ(dlg.thresholdBox()->value(), 100);
    EXPECT_EQ(dlg.thresholdBox()->text(), QStringLiteral("100.5"));
    for (int set = 0; set < 2; ++set) {
        const GraphWidget* graph = dlg.histogramGraph(set);
        ASSERT_EQ(graph->curveCount(), 2);
        EXPECT_EQ(graph->curveStyle(1).name, QStringLiteral("Threshold"));
        // curve() is not const, hence the cast; it is only read here.
        EXPECT_EQ(const_cast<GraphWidget*>(graph)->curve(1).front()[0], 100.5);
    }
    // The solid fraction counts voxels strictly above the threshold, so a voxel of value 100 still
    // belongs to the pores.
    int above = 0;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
                above += pattern(x, y, z) > 100;
    EXPECT_EQ(dlg.svfLabel()->text(), QString::number(above / 960.0, 'g', 6));

    // Fully opaque, the Z view shows material 0 at grey value 100 and
    // material 1 from 101 on: its pixel shares are those of the slice.
    dlg.opacitySlider()->setValue(255);
    // Even at the highest opacity the blend scales each channel by 255 / 256 and rounds down, so
    // (200, 100, 50) appears as (199, 99, 49).
    const auto shown = [](const std::array<std::uint8_t, 3>& c) {
        return qRgb(c[0] * 255 / 256, c[1] * 255 / 256, c[2] * 255 / 256);
    };
    ASSERT_EQ(dlg.materialColors()[1], (std::array<std::uint8_t, 3>{200, 100, 50}));
    const QRgb pore = shown(dlg.materialColors()[0]);
    const QRgb solid = shown(dlg.materialColors()[1]);
    const QImage image = dlg.sliceView(1, 2)->displayImage();
    int solidPixels = 0, porePixels = 0;
    for (int r = 0; r < image.height(); ++r)
        for (int k = 0; k < image.width(); ++k) {
            // The mask removes the alpha byte, so only the colour channels are compared.
            const QRgb p = image.pixel(k, r) & 0xffffff;
            solidPixels += p == (solid & 0xffffff);
            porePixels += p == (pore & 0xffffff);
        }
    // The Z view stands on slice 8 / 2 = 4, which has 12 * 10 = 120 voxels.
    int sliceAbove = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            sliceAbove += pattern(x, y, 4) > 100;
    ASSERT_EQ(solidPixels + porePixels, image.width() * image.height());
    // The two shares are multiplied out to stay with whole numbers: solid pixels over all pixels
    // must equal solid voxels over 120.
    EXPECT_EQ(solidPixels * 120, sliceAbove * image.width() * image.height());
    // The fixture's TearDown leaves the built-in defaults alone, so the two colours have to be
    // removed here.
    builtin.remove(QStringLiteral("Tessaro:ColorOptions:MaterialColorsUser:Material00RGB"));
    builtin.remove(QStringLiteral("Tessaro:ColorOptions:MaterialColorsUser:Material01RGB"));
}

// Two grey levels: the lower half of x holds low, the upper half high.
void loadTwoLevels(int nx, int ny, int nz, unsigned char low, unsigned char high)
{
    // With an even nx both halves have the same size, which gives a solid fraction of exactly 0.5
    // for any threshold from low up to just below high.
    auto g = std::make_unique<VG8>(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                g->set(x, y, z, x < nx / 2 ? low : high);
    GrayValueImage::loadFromVG8(std::move(g), 1e-6, QStringLiteral("image.raw"));
}

TEST_F(ImageProcessingDlgTest, GrammageIsThicknessTimesDensityTimesSvf)
{
    loadTwoLevels(2, 2, 100, 0, 200);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    dlg.thresholdBox()->setValue(100);
    ASSERT_EQ(dlg.svfLabel()->text(), QStringLiteral("0.5"));
    QLineEdit* density = dlg.densityEdit();
    // Selecting the text first makes the typed digits replace it. Key events are used because a
    // line edit reports typed text differently from text set by the program.
    density->selectAll();
    QTest::keyClicks(density, QStringLiteral("1000"));
    // 1e-6 m voxels: 100 across X-Y, 2 across the other planes.
    const struct
    {
        // Across the 100 voxels the thickness is 1e-4 m, and 1e-4 * 1000 * 0.5 is 0.05 kg per
        // square metre, shown as 50 g. Across 2 voxels it is 2e-6 m, which gives 1 g.
        int plane;
        const char* grammage;
    } cases[] = {{0, "50"}, {1, "1"}, {2, "1"}};
    for (const auto& c : cases) {
        dlg.grammagePlaneBox()->setCurrentIndex(c.plane);
        EXPECT_EQ(dlg.grammageLabel()->text(), QString::fromLatin1(c.grammage)) << c.plane;
    }
    // With several thresholds there is no single solid fraction, so both values are shown as 0.
    dlg.thresholdModeBox()->setCurrentIndex(1);
    EXPECT_EQ(dlg.svfLabel()->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.grammageLabel()->text(), QStringLiteral("0"));
}

TEST_F(ImageProcessingDlgTest, SingleThresholdPanelSpansOnlyTheMethodAndTheSvf)
{
    loadTwoLevels(4, 4, 4, 0, 200);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    auto* grid = qobject_cast<QGridLayout*>(dlg.densityEdit()->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    const struct
    {
        QWidget* widget;
        int row, column, columnSpan;
    } cells[] = {{dlg.thresholdMethodBox(), 0, 1, 2}, {dlg.thresholdBox(), 2, 1, 1},
                 {dlg.thresholdSlider(), 2, 2, 1},    {dlg.svfLabel(), 5, 1, 2},
                 {dlg.densityEdit(), 6, 1, 1},        {dlg.grammagePlaneBox(), 7, 1, 1},
                 {dlg.grammageLabel(), 8, 1, 1}};
    for (const auto& c : cells) {
        const int index = grid->indexOf(c.widget);
        // indexOf gives -1 for a widget that is not in this grid, and a position could not be read
        // for it.
        ASSERT_GE(index, 0) << c.row;
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column) << c.row;
        EXPECT_EQ(columnSpan, c.columnSpan) << c.row;
    }
}

TEST_F(ImageProcessingDlgTest, AutomaticMethodsSetAndLockTheThreshold)
{
    loadTwoLevels(12, 10, 8, 20, 200);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    QComboBox* method = dlg.thresholdMethodBox();
    // Every threshold from 20 to 199 splits the two levels alike; Otsu takes the first.
    method->setCurrentIndex(1);
    EXPECT_EQ(dlg.thresholdBox()->value(), 20);
    EXPECT_FALSE(dlg.thresholdBox()->isEnabled());
    EXPECT_FALSE(dlg.thresholdSlider()->isEnabled());
    // The high level fills half of the voxels, so any threshold between the levels gives 0.5.
    EXPECT_EQ(dlg.svfLabel()->text(), QStringLiteral("0.5"));
    method->setCurrentIndex(2);
    // The second method may settle anywhere between the two levels, so only the range that
    // separates them is required.
    EXPECT_GE(dlg.thresholdBox()->value(), 20);
    EXPECT_LT(dlg.thresholdBox()->value(), 200);
    EXPECT_FALSE(dlg.thresholdBox()->isEnabled());
    EXPECT_EQ(dlg.svfLabel()->text(), QStringLiteral("0.5"));
    method->setCurrentIndex(0);
    EXPECT_TRUE(dlg.thresholdBox()->isEnabled());
    EXPECT_TRUE(dlg.thresholdSlider()->isEnabled());
}

TEST_F(ImageProcessingDlgTest, MultipleThresholdsStartFromKMeansAndKeepTheUsersValues)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const QString key = QStringLiteral("Ingrevo:Threshold:ThresholdValue");
    dlg.thresholdModeBox()->setCurrentIndex(1);
    const std::vector<double> first = current().getDoubleVector(key);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_LT(first[0], first[1]);
    // Lowering or raising the first threshold to 50 must not touch the second. Leaving the mode
    // and coming back then shows that the user's pair is kept and not estimated again.
    dlg.multiThresholds()->thresholdSlider(0)->setValue(50);
    dlg.thresholdModeBox()->setCurrentIndex(0);
    dlg.thresholdModeBox()->setCurrentIndex(1);
    const std::vector<double> kept = current().getDoubleVector(key);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], 50.0);
    EXPECT_EQ(kept[1], first[1]);
    // Marker i at t + 0.5 in the colour of material ID i, the one above it.
    const GraphWidget* graph = dlg.histogramGraph(1);
    // One histogram curve and two markers.
    ASSERT_EQ(graph->curveCount(), 3);
    for (int i = 1; i <= 2; ++i) {
        const CurveStyle& style = graph->curveStyle(i);
        EXPECT_EQ(style.name, QStringLiteral("Threshold%1").arg(i));
        EXPECT_EQ(const_cast<GraphWidget*>(graph)->curve(i).front()[0], kept[std::size_t(i - 1)] + 0.5);
        ASSERT_TRUE(style.useColorTable);
        const auto& c = dlg.materialColors()[std::size_t(i)];
        EXPECT_EQ(style.colorTable.at(std::size_t(i)), (std::array<unsigned char, 3>{c[0], c[1], c[2]}));
    }
}

// The caption of the single-threshold panel with the given text.
QLabel* singlePanelLabel(ImageProcessingDlg& dlg, const QString& text)
{
    // Searches the panel that holds the method box and returns the first label with this text, or
    // null if there is none, so callers have to check a caption they are not sure of.
    for (QLabel* label : dlg.thresholdMethodBox()->parentWidget()->findChildren<QLabel*>())
        if (label->text() == text)
            return label;
    return nullptr;
}

TEST_F(ImageProcessingDlgTest, HysteresisMethodSwapsTheRowsAndImportsWithTwoThresholds)
{
    TS::instance().deleteVG();
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // The dialog is shown so that the controls are switched in a visible window.
    dlg.show();
    HysteresisDlg* hysteresis = dlg.hysteresis();
    dlg.thresholdMethodBox()->setCurrentIndex(3);
    ASSERT_TRUE(hysteresis->isActive());
    EXPECT_TRUE(dlg.thresholdBox()->isHidden());
    EXPECT_TRUE(dlg.svfLabel()->isHidden());
    EXPECT_TRUE(dlg.grammageLabel()->isHidden());
    EXPECT_FALSE(dlg.thresholdMethodBox()->isHidden());
    // The method box stays without its caption; the single rows give way.
    for (const char* caption : {"Method", "Threshold", "SVF:", "Grammage Plane"}) {
        const QLabel* label = singlePanelLabel(dlg, QString::fromLatin1(caption));
        ASSERT_NE(label, nullptr) << caption;
        EXPECT_TRUE(label->isHidden()) << caption;
    }
    EXPECT_TRUE(dlg.densityEdit()->isHidden());
    EXPECT_FALSE(hysteresis->uncertainSwatch()->isHidden());
    // Both sliders start at the lower end of the grey window, so the upper one is raised first and
    // the lower one then moves up below it without pushing it.
    hysteresis->pageUpperSlider()->setValue(120);
    hysteresis->pageLowerSlider()->setValue(60);
    EXPECT_EQ(hysteresis->pageLowerBox()->value(), 60);
    const GraphWidget* graph = dlg.histogramGraph(1);
    ASSERT_EQ(graph->curveCount(), 3);
    EXPECT_EQ(graph->curveStyle(1).name, QStringLiteral("Lower Threshold"));
    EXPECT_EQ(graph->curveStyle(2).name, QStringLiteral("Upper Threshold"));
    EXPECT_EQ(const_cast<GraphWidget*>(graph)->curve(2).front()[0], 120.5);
    // The band shows in material 2's colour, the lower marker too.
    EXPECT_EQ(dlg.hysteresisColors()[1], dlg.materialColors()[2]);
    EXPECT_EQ(dlg.hysteresisColors()[2], dlg.materialColors()[1]);

    // Copied before the import, so that the resulting IDs can be compared with the grey values
    // they came from.
    const std::vector<int> grey = storeValues();
    dlg.importButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(current().getDoubleVector(QStringLiteral("ImageProcessing:Thresholding:ThresholdValue")),
              (std::vector<double>{60, 120}));
    EXPECT_EQ(current().getString(QStringLiteral("ImageProcessing:Thresholding:ThresholdMode")),
              QStringLiteral("Hysteresis"));
    const std::vector<int> ids = structureIds();
    ASSERT_EQ(ids.size(), grey.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Only the clear cases are checked. A voxel from 60 to 120 may become 0 or 1, depending on
        // whether it is connected to a brighter one.
        if (grey[i] > 120) {
            ASSERT_EQ(ids[i], 1) << i;
        } else if (grey[i] < 60) {
            ASSERT_EQ(ids[i], 0) << i;
        }
    }
}

TEST_F(ImageProcessingDlgTest, LeavingHysteresisBringsTheSingleThresholdRowsBack)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // Entering the mode first hides the single-threshold rows, so finding them visible afterwards
    // shows that leaving it brings them back.
    dlg.thresholdMethodBox()->setCurrentIndex(3);
    dlg.thresholdMethodBox()->setCurrentIndex(0);
    EXPECT_FALSE(dlg.hysteresis()->isActive());
    EXPECT_FALSE(dlg.thresholdBox()->isHidden());
    EXPECT_FALSE(dlg.svfLabel()->isHidden());
    EXPECT_FALSE(singlePanelLabel(dlg, QStringLiteral("Method"))->isHidden());
    EXPECT_TRUE(dlg.hysteresis()->pageLowerBox()->isHidden());
    EXPECT_EQ(dlg.histogramGraph(0)->curveStyle(1).name, QStringLiteral("Threshold"));
}

TEST_F(ImageProcessingDlgTest, PhansalkarPageRefusesKOutsideItsRangeAndBinarises)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::vector<int> input = storeValues();
    // Just outside the allowed range. The page has to report this and leave image and undo state
    // as they were.
    dlg.phansalkarKEdit()->setText(QStringLiteral("0.1"));
    {
        testing::BoxLog log;
        dlg.phansalkarFilter();
        EXPECT_TRUE(log.text().contains(QStringLiteral("For parameter K only the range from 0.2 to 0.5 is allowed.")))
            << log.text().toStdString();
    }
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    EXPECT_EQ(storeValues(), input);
    dlg.phansalkarKEdit()->setText(QStringLiteral("0.25"));
    dlg.phansalkarFilter();
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
    EXPECT_EQ(current().getDouble(QStringLiteral("ImageProcessing:PhansalkarFilter:PhansalkarK")), 0.25);
    // The filter gives a binary image: each voxel becomes either 0 or 255.
    for (const int v : storeValues())
        ASSERT_TRUE(v == 0 || v == 255) << v;
    EXPECT_EQ(dlg.sliceView(1, 0)->sliceValue(3, 2), GrayValueImage::value(6, 3, 2));
    // The graphs are redrawn with the threshold marker.
    ASSERT_EQ(dlg.histogramGraph(1)->curveCount(), 2);
    EXPECT_EQ(dlg.histogramGraph(1)->curveStyle(1).name, QStringLiteral("Threshold"));
}

TEST_F(ImageProcessingDlgTest, SampleTo8BitMapsTheWindowAndUndoBringsThe16BitImageBack)
{
    loadImage(12, 10, 8, true);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    EXPECT_EQ(dlg.imageTypeLabel()->text(), QStringLiteral("Image has 16-bit gray values"));
    EXPECT_EQ(dlg.maxGrayBox()->maximum(), 65535);
    EXPECT_EQ(dlg.maxGrayBox()->value(), 65535);
    const std::vector<int> input = storeValues();
    const std::pair<int, int> window = dlg.grayWindow();

    // A window that is no interval is refused before any command runs.
    dlg.minGrayBox()->setValue(3000);
    dlg.maxGrayBox()->setValue(3000);
    {
        testing::BoxLog log;
        dlg.sampleFilter();
        EXPECT_TRUE(log.text().contains(QStringLiteral("The minimal gray value must be smaller than the maximal one.")))
            << log.text().toStdString();
    }
    EXPECT_TRUE(GrayValueImage::is16Bit());
    EXPECT_FALSE(dlg.undoButton()->isEnabled());

    // Together with the upper value 3000 this makes a window 2000 grey values wide.
    dlg.minGrayBox()->setValue(1000);
    dlg.sampleFilter();
    ASSERT_FALSE(GrayValueImage::is16Bit());
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
    const std::vector<int> sampled = storeValues();
    // Values are first limited to the window and then stretched, rounding down. 1500 becomes 500 *
    // 255 / 2000 = 63, everything up to 1000 becomes 0, and everything from 3000 on becomes 255.
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(sampled[i], (std::clamp(input[i], 1000, 3000) - 1000) * 255 / 2000) << input[i];
    EXPECT_EQ(dlg.imageTypeLabel()->text(), QStringLiteral("Image has 8-bit gray values"));
    EXPECT_EQ(dlg.maxGrayValue(), 255u);
    // All grey-value controls have to shrink to the new range, or they would offer values that an
    // 8-bit image cannot hold.
    EXPECT_EQ(dlg.maxGrayBox()->maximum(), 255);
    EXPECT_LE(dlg.thresholdBox()->maximum(), 255);
    EXPECT_EQ(dlg.grayValueRange()->highBox()->maximum(), 255);
    EXPECT_LE(dlg.hysteresis()->filterUpperBox()->maximum(), 255);
    EXPECT_EQ(dlg.sliceView(1, 0)->sliceValue(3, 2), GrayValueImage::value(6, 3, 2));

    // Undo takes back the sampling: 16 bits again, window and ranges follow.
    dlg.undoButton()->click();
    EXPECT_TRUE(GrayValueImage::is16Bit());
    EXPECT_EQ(storeValues(), input);
    EXPECT_EQ(dlg.imageTypeLabel()->text(), QStringLiteral("Image has 16-bit gray values"));
    // Undo changes the bit depth here, so the window goes back to the one the 16-bit image had at
    // the start.
    EXPECT_EQ(dlg.grayWindow(), window);
    EXPECT_EQ(dlg.grayValueRange()->highBox()->maximum(), 65535);
}

TEST_F(ImageProcessingDlgTest, SampleTo8BitOfAnEightBitImageKeepsItsValues)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::vector<int> input = storeValues();
    // For a window from 0 to 255 the mapping is v * 255 / 255 = v. The step still runs as a
    // command and can be undone.
    dlg.sampleFilter();
    EXPECT_EQ(storeValues(), input);
    EXPECT_TRUE(GrayValueImage::hasPrevious());
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
}

TEST_F(ImageProcessingDlgTest, HistogramOptionsSetTheGraphsRanges)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    EXPECT_FALSE(dlg.histogramOptionsItem()->isHidden());
    EXPECT_TRUE(dlg.logScaleBox()->isChecked());
    EXPECT_TRUE(dlg.histogramGraph(0)->logY());
    // The four numbers hold the grey range at places 0 and 1 and the upper end of the voxel counts
    // at place 3.
    const double top = dlg.histogramRange()[3];
    EXPECT_EQ(dlg.voxelNumberRange()->highValue(), top);
    EXPECT_EQ(dlg.maxVoxelEdit()->text(), QString::number(static_cast<qlonglong>(top)));

    dlg.grayValueRange()->setValue(10, 50);
    EXPECT_EQ(dlg.histogramRange()[0], 10.0);
    EXPECT_EQ(dlg.histogramRange()[1], 50.0);

    // "Set": below the upper count it lowers the top; above it only the range grows.
    dlg.voxelNumberRange()->setValues(1.0, top);
    // Each case starts from the state left by the one before. An empty text or 0 is ignored. 3
    // lowers both the upper value and the end of the slider; 5 extends only the slider, and the
    // value stays 3. With 1 the upper value meets the lower one, which moves down to 0.
    const struct
    {
        const char* text;
        double low, high, rangeTop;
    } cases[] = {{"", 1, top, top}, {"0", 1, top, top}, {"3", 1, 3, 3}, {"5", 1, 3, 5}, {"1", 0, 1, 1}};
    for (const auto& c : cases) {
        dlg.maxVoxelEdit()->setText(QString::fromLatin1(c.text));
        dlg.setMaxVoxelNumber();
        EXPECT_EQ(dlg.voxelNumberRange()->lowValue(), c.low) << c.text;
        EXPECT_EQ(dlg.voxelNumberRange()->highValue(), c.high) << c.text;
        EXPECT_EQ(dlg.voxelNumberRange()->highBox()->maximum(), c.rangeTop) << c.text;
        EXPECT_EQ(dlg.histogramRange()[3], c.high) << c.text;
    }

    // A graph's own settings switch the scaling of both and the box.
    emit dlg.histogramGraph(1)->editChangedLogScaleY(false);
    EXPECT_FALSE(dlg.logScaleBox()->isChecked());
    EXPECT_FALSE(dlg.histogramGraph(0)->logY());
    EXPECT_FALSE(dlg.histogramGraph(1)->logY());

    // Ranges beyond the sliders are clamped, with a note.
    testing::BoxLog log;
    // The grey range of an 8-bit image is 0 to 255, so -5 and 400 are both outside and are brought
    // back to the ends.
    emit dlg.histogramGraph(0)->editChangedRange(-5.0, 400.0, 0.4, 0.6);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Axis range values are outside the allowed bounds")))
        << log.text().toStdString();
    EXPECT_EQ(dlg.grayValueRange()->lowValue(), 0);
    EXPECT_EQ(dlg.grayValueRange()->highValue(), 255);
}

TEST_F(ImageProcessingDlgTest, HistogramAndGrayValuePagesPlaceTheirRows)
{
    loadImage(12, 10, 8, true);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    struct Cell
    {
        QWidget* widget;
        int row, column, columns;
    };
    const auto check = [](const std::vector<Cell>& cells) {
        for (const Cell& c : cells) {
            // The grid is taken from each widget's own parent, which lets one list cover widgets
            // from two different pages.
            auto* grid = qobject_cast<QGridLayout*>(c.widget->parentWidget()->layout());
            ASSERT_NE(grid, nullptr);
            int row = -1, column = -1, rows = 0, columns = 0;
            grid->getItemPosition(grid->indexOf(c.widget), &row, &column, &rows, &columns);
            EXPECT_EQ(row, c.row) << c.widget->metaObject()->className();
            EXPECT_EQ(column, c.column) << row;
            EXPECT_EQ(columns, c.columns) << row;
        }
    };
    // The button has no accessor in the dialog, so it is looked up by its text among the children
    // of the page that holds the grey value boxes.
    QPushButton* sample = nullptr;
    for (QPushButton* b : dlg.minGrayBox()->parentWidget()->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Sample to 8-bit"))
            sample = b;
    ASSERT_NE(sample, nullptr);
    // The image type stands in the first column only; the button spans both.
    check({{dlg.imageTypeLabel(), 0, 0, 1},
           {dlg.minGrayBox(), 1, 1, 1},
           {dlg.maxGrayBox(), 2, 1, 1},
           {sample, 3, 0, 2},
           {dlg.voxelNumberRange()->lowBox(), 1, 1, 1},
           {dlg.voxelNumberRange()->highBox(), 1, 3, 1},
           {dlg.grayValueRange()->highBox(), 2, 3, 1},
           {dlg.logScaleBox(), 3, 0, 4}});
}

TEST_F(ImageProcessingDlgTest, ViewOptionsPagePlacesItsRowsAndTexts)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    QWidget* page = dlg.viewBox()->parentWidget();
    auto* grid = qobject_cast<QGridLayout*>(page->layout());
    ASSERT_NE(grid, nullptr);
    const auto cell = [grid](QWidget* w) {
        int row = -1, column = -1, rows = 0, columns = 0;
        // A widget that is not in this grid leaves row and column at -1, so the comparison with
        // the expected cell fails.
        grid->getItemPosition(grid->indexOf(w), &row, &column, &rows, &columns);
        return std::array<int, 3>{row, column, columns};
    };
    // The return type is spelled out because the two return statements give a QLabel pointer and
    // nullptr, from which no common type would be deduced.
    const auto label = [page](const char* text) -> QLabel* {
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->text() == QLatin1String(text))
                return l;
        ADD_FAILURE() << "no label " << text;
        return nullptr;
    };
    const QString tip = QStringLiteral("Set the range of visible gray values.");
    const struct
    {
        const char* text;
        std::array<int, 3> at;
    } labels[] = {{"View", {0, 0, 1}}, {"Zoom", {1, 0, 1}}, {"%", {1, 2, 1}}, {"View Gray Values", {2, 0, 1}},
                  {"Axes", {3, 0, 1}}};
    for (const auto& l : labels) {
        QLabel* w = label(l.text);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(cell(w), l.at) << l.text;
    }
    EXPECT_EQ(label("View Gray Values")->toolTip(), tip);
    EXPECT_EQ(dlg.grayRangeSlider()->slider()->toolTip(), tip);
    EXPECT_EQ(cell(dlg.viewBox()), (std::array<int, 3>{0, 1, 2}));
    EXPECT_EQ(cell(dlg.zoomBox()), (std::array<int, 3>{1, 1, 1}));
    EXPECT_EQ(cell(dlg.axesBox()), (std::array<int, 3>{3, 1, 2}));
    EXPECT_EQ(cell(dlg.showCoordinatesBox()), (std::array<int, 3>{4, 1, 2}));
    EXPECT_EQ(dlg.showCoordinatesBox()->text(), QStringLiteral("Show Coordinates"));
    const auto items = [](const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(dlg.viewBox()), (QStringList{"Stacked View", "Tile View (2d/Histogram)"}));
    EXPECT_EQ(items(dlg.zoomBox()), (QStringList{"12.5", "25", "50", "100", "200", "400"}));
    EXPECT_EQ(items(dlg.axesBox()), (QStringList{"None", "Centered RGB", "Synced"}));

    const char* sliceLabels[] = {"X-Slice", "Y-Slice", "Z-Slice"};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(dlg.sliceLabel(axis)->text(), QLatin1String(sliceLabels[axis]));
        for (int set = 0; set < 2; ++set)
            EXPECT_TRUE(dlg.sliceView(set, axis)->hasMouseTracking()) << set << axis;
    }
}

TEST_F(ImageProcessingDlgTest, HistogramOptionsHideWithoutAHistogram)
{
    // No image is loaded, so the dialog opens on an empty store and has no histogram whose options
    // could be set.
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    EXPECT_TRUE(dlg.histogramOptionsItem()->isHidden());
}

// Solid (200) only in the x planes first..last, everything else 10.
void loadSlab(int nx, int ny, int nz, int first, int last)
{
    auto g = std::make_unique<VG8>(nx, ny, nz);
    // Both ends are included. A range outside the image, such as 99 to 99, gives an image that is
    // 10 everywhere, and 0 to nx - 1 one that is 200 everywhere.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                g->set(x, y, z, x >= first && x <= last ? 200 : 10);
    GrayValueImage::loadFromVG8(std::move(g), 1e-6, QStringLiteral("image.raw"));
}

TEST_F(ImageProcessingDlgTest, SuggestCutsTheFreePlanesAndCropKeepsTheBox)
{
    loadSlab(16, 6, 5, 5, 9);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // With the two levels 10 and 200 the suggestion is the lowest threshold that separates them.
    ASSERT_EQ(dlg.thresholdSuggestion(), 10u);
    EXPECT_EQ(dlg.cropLengthLabel(0)->text(), QStringLiteral("16"));
    dlg.calculateCrop();
    // The lower value is the number of planes cut off in front, the upper one the last plane kept,
    // counted from 1. Solid planes 5 to 9 therefore give 5 and 10, and the length is their
    // difference, 5. The slab fills y and z, so nothing is cut there.
    EXPECT_EQ(dlg.cropRange(0)->lowValue(), 5);
    EXPECT_EQ(dlg.cropRange(0)->highValue(), 10);
    EXPECT_EQ(dlg.cropRange(1)->lowValue(), 0);
    EXPECT_EQ(dlg.cropRange(1)->highValue(), 6);
    EXPECT_EQ(dlg.cropLengthLabel(0)->text(), QStringLiteral("5"));
    // Cut one more plane in y by hand.
    dlg.cropRange(1)->setValue(1, 6);
    const std::vector<int> input = storeValues();
    dlg.cropImage();
    // The command counts its start from 1, so a lower value of 5 is written as 6, and the 1 chosen
    // for y as 2.
    EXPECT_EQ(current().getInt(QStringLiteral("ImageProcessing:ChangeImageSize:CutStartX")), 6);
    EXPECT_EQ(current().getInt(QStringLiteral("ImageProcessing:ChangeImageSize:CutLengthX")), 5);
    EXPECT_EQ(current().getInt(QStringLiteral("ImageProcessing:ChangeImageSize:CutStartY")), 2);
    EXPECT_EQ(dlg.extents(), (std::array<int, 3>{5, 5, 5}));
    // The new voxel (0, 0, 0) is the old (5, 1, 0), which stands at index 1 * 16 + 5 = 21 of the
    // copy.
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(GrayValueImage::value(x, y, z), input[std::size_t((z * 6 + y + 1) * 16 + x + 5)]);
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
    // The slice is centred again in the smaller image: 5 / 2 + 1 = 3. After undo it is 16 / 2 + 1
    // = 9.
    EXPECT_EQ(dlg.sliceBox(0)->value(), 3);
    EXPECT_EQ(dlg.sliceBox(0)->maximum(), 5);
    EXPECT_EQ(dlg.cropRange(0)->highValue(), 5);

    // Undo brings the old extents back to the pages and the slice controls.
    dlg.undoButton()->click();
    EXPECT_EQ(dlg.extents(), (std::array<int, 3>{16, 6, 5}));
    EXPECT_EQ(dlg.cropRange(0)->highValue(), 16);
    EXPECT_EQ(dlg.sliceBox(0)->maximum(), 16);
    EXPECT_EQ(dlg.sliceBox(0)->value(), 9);
    EXPECT_EQ(storeValues(), input);
}

// Hovering any part of an axis's crop row, its label too, explains the two
// values.
TEST_F(ImageProcessingDlgTest, CropRowsCarryTheirTipOnEveryPart)
{
    loadSlab(8, 6, 5, 2, 3);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    QWidget* page = dlg.cropLengthLabel(0)->parentWidget();
    ASSERT_NE(page, nullptr);
    const QString tip = QStringLiteral(
        "First value: what to crop away at the beginning of the structure.\nSecond value: the last slice to keep "
        "(slices with larger voxel values are cropped).\nThe new length of the domain is the second value minus the "
        "first value.");
    auto* grid = qobject_cast<QGridLayout*>(page->layout());
    ASSERT_NE(grid, nullptr);
    // Columns 2 to 5 hold the parts of a row from the axis label on; each row stands for one axis.
    for (int axis = 0; axis < 3; ++axis)
        for (int column = 2; column <= 5; ++column) {
            QLayoutItem* item = grid->itemAtPosition(axis, column);
            ASSERT_NE(item, nullptr) << axis << " " << column;
            ASSERT_NE(item->widget(), nullptr) << axis << " " << column;
            EXPECT_EQ(item->widget()->toolTip(), tip) << axis << " " << column;
        }
    auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(1, 2)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Y"));
}

TEST_F(ImageProcessingDlgTest, SuggestOnAnEmptyImageGivesAnEmptyBoxThatCropRefuses)
{
    // The solid planes are placed far outside the image, so no voxel exceeds the threshold.
    loadSlab(8, 6, 5, 99, 99);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    dlg.calculateCrop();
    const int n[3] = {8, 6, 5};
    // The range input keeps lower <= upper: the empty box (n, 0) shows as (n, n).
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(dlg.cropRange(axis)->lowValue(), n[axis]) << axis;
        EXPECT_EQ(dlg.cropRange(axis)->highValue(), n[axis]) << axis;
        EXPECT_EQ(dlg.cropLengthLabel(axis)->text(), QStringLiteral("0")) << axis;
    }
    testing::BoxLog log;
    // The length 0 goes to the command as it is, and the refusal comes from there; the image keeps
    // its extents.
    dlg.cropImage();
    EXPECT_TRUE(log.text().contains(QStringLiteral("The 'CutLengthX' must be larger than 0."))) << log.text().toStdString();
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    EXPECT_EQ(dlg.extents(), (std::array<int, 3>{8, 6, 5}));
}

TEST_F(ImageProcessingDlgTest, EmbedAddsEmptyLayersBeforeAndAfter)
{
    loadImage(6, 5, 4);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::vector<int> input = storeValues();
    // With no layers set the image stays the same, but the command still runs and leaves an undo
    // step.
    dlg.embedImage();
    EXPECT_EQ(storeValues(), input);
    EXPECT_TRUE(dlg.undoButton()->isEnabled());

    // Box 0 adds layers before the image in x and box 5 adds them behind it in z, so the extents
    // grow to 6 + 3 = 9 and 4 + 2 = 6. Three layers in front move the 1-based start from 1 to -2.
    dlg.embedLayersBox(0)->setValue(3);
    dlg.embedLayersBox(5)->setValue(2);
    dlg.embedImage();
    EXPECT_EQ(current().getInt(QStringLiteral("ImageProcessing:ChangeImageSize:CutStartX")), -2);
    EXPECT_EQ(current().getInt(QStringLiteral("ImageProcessing:ChangeImageSize:CutLengthX")), 9);
    ASSERT_EQ(dlg.extents(), (std::array<int, 3>{9, 5, 6}));
    for (int z = 0; z < 6; ++z)
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                // Old voxels reappear shifted by 3 in x and unshifted in z, since the z layers
                // come after them. Everything else is filled with 0.
                const bool inside = x >= 3 && z < 4;
                ASSERT_EQ(GrayValueImage::value(x, y, z), inside ? pattern(x - 3, y, z) : 0) << x << y << z;
            }
}

TEST_F(ImageProcessingDlgTest, ScalePageResamplesAndKeepsTheSlicePosition)
{
    loadImage(102, 4, 4);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    EXPECT_EQ(current().getString(QStringLiteral("ImageProcessing:Scaling:ScaleFunction")), QStringLiteral("TriLinear"));
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(dlg.voxelLengthEdit(axis)->text(), QStringLiteral("1e-06"));
        EXPECT_EQ(dlg.resampledLengthEdit(axis)->text(), QStringLiteral("1e-06"));
    }
    // The same length everywhere does nothing.
    dlg.scale();
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    EXPECT_FALSE(GrayValueImage::hasPrevious());

    dlg.scaleFunctionBox()->setCurrentIndex(1);
    EXPECT_EQ(current().getString(QStringLiteral("ImageProcessing:Scaling:ScaleFunction")), QStringLiteral("Nearest"));
    EXPECT_EQ(dlg.scaleButton()->toolTip(), QStringLiteral("Rescale the image using Nearest Neighbor interpolation."));
    dlg.scaleFunctionBox()->setCurrentIndex(0);

    // One edit sets the length for all three axes. The others follow its text and cannot be edited
    // themselves.
    dlg.resampledLengthEdit(0)->setText(QStringLiteral("2e-6"));
    EXPECT_EQ(dlg.resampledLengthEdit(2)->text(), QStringLiteral("2e-6"));
    EXPECT_FALSE(dlg.resampledLengthEdit(1)->isEnabled());
    // Slice 101 has the 0-based index 100. At twice the voxel length this becomes 50, shown as 51,
    // so the view stays at the same place in the material.
    dlg.sliceBox(0)->setValue(101);
    dlg.scale();
    ASSERT_TRUE(dlg.undoButton()->isEnabled());
    EXPECT_EQ(dlg.extents()[0], GrayValueImage::nx());
    EXPECT_LT(dlg.extents()[0], 102);
    EXPECT_EQ(dlg.sliceBox(0)->value(), 51);
    EXPECT_EQ(dlg.voxelLengthEdit(1)->text(), QStringLiteral("2e-06"));
    EXPECT_EQ(GrayValueImage::voxelLength(), 2e-6);
}

TEST_F(ImageProcessingDlgTest, DownsamplePageShrinksByTheFactor)
{
    loadImage(5, 5, 5);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // 5 / 6 is 0 in whole numbers, so no voxel would remain and the command refuses. With factor 2
    // each extent becomes 5 / 2 = 2 and the voxel length doubles.
    dlg.samplingFactorBox()->setValue(6);
    {
        testing::BoxLog log;
        dlg.sample();
        EXPECT_TRUE(log.text().contains(QStringLiteral("not possible to downsample: image gets to small")))
            << log.text().toStdString();
    }
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    dlg.samplingFactorBox()->setValue(2);
    dlg.samplingModeBox()->setCurrentIndex(1);
    dlg.sample();
    EXPECT_EQ(current().getInt(QStringLiteral("ImageProcessing:SizeDownSampling:Mode")), 1);
    EXPECT_EQ(dlg.extents(), (std::array<int, 3>{2, 2, 2}));
    EXPECT_EQ(dlg.voxelLengthEdit(0)->text(), QStringLiteral("2e-06"));
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
}

TEST(ImageProcessingDlgAngles, OrientationLinesFollowTheRotatedAxes)
{
    // Each axis gives two angles, the directions of its line in the two views that show it.
    const struct
    {
        double phi, theta, psi;
        double x1, x2, y1, y2, z1, z2;
    } cases[] = {
        // Unit axes: atan(0/1) and the guarded or plain atan of 1/0.
        {0, 0, 0, 0, 90, 0, 90, 90, 0},
        // Phi = 90 about z: x goes to -y (sign reversed), y to x.
        {90, 0, 0, 0, 90, 0, 90, 180, 90},
    };
    for (const auto& c : cases) {
        const auto a = ImageProcessingDlg::orientationLineAngles(c.phi, c.theta, c.psi);
        EXPECT_NEAR(a[0].first, c.x1, 1e-9) << c.phi;
        EXPECT_NEAR(a[0].second, c.x2, 1e-9) << c.phi;
        EXPECT_NEAR(a[1].first, c.y1, 1e-9) << c.phi;
        EXPECT_NEAR(a[1].second, c.y2, 1e-9) << c.phi;
        // Only the size is compared for this angle, because a line at -90 degrees is the same as
        // one at 90.
        EXPECT_NEAR(std::fabs(a[2].first), c.z1, 1e-9) << c.phi;
        EXPECT_NEAR(a[2].second, c.z2, 1e-9) << c.phi;
    }
}

TEST_F(ImageProcessingDlgTest, RotationRunsOnlyForNonZeroAnglesAndKeepsThem)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::vector<int> input = storeValues();
    {
        // Stopping at once, the line is not left open for the next text.
        testing::LogCapture log;
        // All three angles are 0 at this point, so only the log line appears and the image is not
        // touched.
        dlg.rotate();
        EXPECT_NE(log.text().find("start rotation...\n"), std::string::npos) << log.text();
    }
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    EXPECT_FALSE(GrayValueImage::hasPrevious());
    // Typing an angle only redraws the views.
    dlg.phiEdit()->setText(QStringLiteral("90"));
    EXPECT_EQ(storeValues(), input);
    EXPECT_FALSE(GrayValueImage::hasPrevious());

    dlg.autoResizeBox()->setChecked(true);
    dlg.rotate();
    ASSERT_TRUE(dlg.undoButton()->isEnabled());
    EXPECT_EQ(current().getDouble(QStringLiteral("ImageProcessing:Rotation:Phi")), 90.0);
    EXPECT_TRUE(current().getBool(QStringLiteral("ImageProcessing:Rotation:AutoResize")));
    EXPECT_EQ(dlg.phiEdit()->text(), QStringLiteral("90"));
    // A quarter turn about z with the box grown: x and y exchange their extents.
    EXPECT_EQ(dlg.extents()[2], 8);
    EXPECT_EQ(dlg.extents()[0], GrayValueImage::nx());
    EXPECT_LE(dlg.sliceBox(0)->value(), dlg.extents()[0]);
}

TEST_F(ImageProcessingDlgTest, RotationRecountsTheHistogramButKeepsItsRanges)
{
    // Every voxel 200: a turn without growing the box brings in empty corners.
    loadSlab(12, 10, 8, 0, 11);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::array<double, 4> before = dlg.histogramRange();
    // All 960 voxels share one grey value, so the highest count is the number of voxels.
    ASSERT_EQ(before[3], 960.0);
    dlg.phiEdit()->setText(QStringLiteral("45"));
    dlg.rotate();
    ASSERT_TRUE(dlg.undoButton()->isEnabled());
    const std::vector<int> values = storeValues();
    // The corners that turn into the box are filled with 0, a value the image did not have before.
    // The first histogram entry must count them, while the graph's ranges stay unchanged.
    const auto zeros = std::count(values.begin(), values.end(), 0);
    ASSERT_GT(zeros, 0);
    EXPECT_EQ(GrayValueImage::histogram()[0].second, double(zeros));
    EXPECT_EQ(dlg.histogramRange(), before);
}

TEST_F(ImageProcessingDlgTest, PermuteRecountsTheHistogramButKeepsItsRanges)
{
    // After a turn the ranges are those of the image before it; a
    // permutation recounts without taking new ranges.
    loadSlab(12, 10, 8, 0, 11);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::array<double, 4> before = dlg.histogramRange();
    const auto grayRange = GrayValueImage::grayRange();
    const auto countRange = GrayValueImage::countRange();
    ASSERT_EQ(countRange.second, 960.0);
    dlg.phiEdit()->setText(QStringLiteral("45"));
    dlg.rotate();
    // Confirms the starting point: the rotated image still carries the count range of the one
    // before it, and the permutation must keep it that way.
    ASSERT_EQ(GrayValueImage::countRange(), countRange);
    dlg.permuteButton(2)->setChecked(true);
    dlg.permute();
    ASSERT_TRUE(dlg.undoButton()->isEnabled());
    const std::vector<int> values = storeValues();
    EXPECT_EQ(GrayValueImage::histogram()[0].second, double(std::count(values.begin(), values.end(), 0)));
    EXPECT_EQ(GrayValueImage::grayRange(), grayRange);
    EXPECT_EQ(GrayValueImage::countRange(), countRange);
    EXPECT_EQ(dlg.histogramRange(), before);
}

TEST_F(ImageProcessingDlgTest, SuggestOnABallLeavesTheAnglesAtZero)
{
    // A ball of radius 5 around the centre (7, 7, 7) has no preferred direction, so no rotation
    // can be suggested.
    const int n = 15;
    auto g = std::make_unique<VG8>(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const int dx = x - 7, dy = y - 7, dz = z - 7;
                g->set(x, y, z, dx * dx + dy * dy + dz * dz <= 25 ? 200 : 10);
            }
    GrayValueImage::loadFromVG8(std::move(g), 1e-6, QStringLiteral("ball.raw"));
    ImageProcessingDlg dlg(QStringLiteral("ball.raw"));
    // A value other than 0 is entered first, so that the zeros below can only come from the
    // suggestion.
    dlg.phiEdit()->setText(QStringLiteral("12"));
    dlg.calculatePCA();
    EXPECT_EQ(dlg.phiEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.thetaEdit()->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.psiEdit()->text(), QStringLiteral("0"));
    EXPECT_FALSE(GrayValueImage::hasPrevious());
}

TEST_F(ImageProcessingDlgTest, StraighteningWritesTheThresholdAsAutoOrTheCurrentValue)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const QString key = QStringLiteral("ImageProcessing:Straightening:Threshold");
    // Catches message boxes for both runs. The test looks only at the settings written, whatever
    // the command answers on this small image.
    testing::BoxLog log;
    dlg.sheetPlaneBox()->setCurrentIndex(2);
    dlg.straightening();
    EXPECT_EQ(current().getString(key), QStringLiteral("Auto"));
    EXPECT_EQ(current().getString(QStringLiteral("ImageProcessing:Straightening:Normal")), QStringLiteral("Y"));
    // Without the automatic choice, the value in the threshold box is written as a number.
    dlg.straightenAutoThresholdBox()->setChecked(false);
    dlg.thresholdBox()->setValue(127);
    dlg.straightening();
    EXPECT_EQ(current().getString(key), QStringLiteral("127"));
}

TEST_F(ImageProcessingDlgTest, PermuteRunsTheSelectedAxisChange)
{
    loadImage(10, 20, 30);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::vector<int> input = storeValues();
    // The selection found when the dialog opens is a cyclic change: the extents 10, 20, 30 become
    // 30, 10, 20. The x slice is then centred at 30 / 2 + 1 = 16.
    dlg.permute();
    EXPECT_EQ(dlg.extents(), (std::array<int, 3>{30, 10, 20}));
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
    EXPECT_EQ(dlg.sliceBox(0)->value(), 16);
    dlg.undoProcessing();
    ASSERT_EQ(storeValues(), input);

    // Mirroring in X twice gives the image back; once, it mirrors.
    dlg.permuteButton(5)->setChecked(true);
    dlg.permute();
    EXPECT_EQ(GrayValueImage::value(0, 3, 4), pattern(9, 3, 4));
    dlg.permute();
    EXPECT_EQ(storeValues(), input);
    EXPECT_EQ(dlg.extents(), (std::array<int, 3>{10, 20, 30}));
}

TEST_F(ImageProcessingDlgTest, StackExportOffersTheAxesWhoseSlicesArePlanes)
{
    // An axis is offered if its slices extend over more than one voxel in both directions. For 6 x
    // 5 x 1 that holds for Z alone, and for the 6 x 1 x 1 row of voxels for none, which leaves the
    // axis text empty.
    const struct
    {
        int nx, ny, nz;
        QStringList axes;
        const char* first;
    } cases[] = {{6, 5, 4, {"X", "Y", "Z"}, "X"}, {6, 5, 1, {"Z"}, "Z"}, {1, 5, 4, {"X"}, "X"}, {6, 1, 1, {}, ""}};
    for (const auto& c : cases) {
        GrayValueImage::clear();
        loadImage(c.nx, c.ny, c.nz);
        ImageProcessingDlg dlg(QStringLiteral("image.raw"));
        QStringList offered;
        for (int i = 0; i < dlg.exportAxisBox()->count(); ++i)
            offered << dlg.exportAxisBox()->itemText(i);
        EXPECT_EQ(offered, c.axes) << c.nx << c.ny << c.nz;
        EXPECT_EQ(dlg.exportAxis(), QLatin1String(c.first)) << c.nx << c.ny << c.nz;
    }
}

TEST_F(ImageProcessingDlgTest, StackExportModeShowsOnlyItsOwnSliderWithItsLabel)
{
    loadImage(6, 5, 4);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const QWidget* page = dlg.exportModeBox()->parentWidget();
    const auto shown = [page](const QString& text) {
        for (const QLabel* label : page->findChildren<QLabel*>())
            if (label->text() == text)
                return label->isVisibleTo(page);
        ADD_FAILURE() << "no label " << text.toStdString();
        return false;
    };
    // All, Interval, Single image: which of the two labelled sliders is there.
    const bool interval[] = {false, true, false};
    const bool single[] = {false, false, true};
    // Counting down means that mode 0 is reached by a real switch from mode 1, which has to hide
    // the interval slider again.
    for (int mode = 2; mode >= 0; --mode) {
        dlg.exportModeBox()->setCurrentIndex(mode);
        EXPECT_EQ(shown(QStringLiteral("Interval")), interval[mode]) << mode;
        EXPECT_EQ(dlg.exportInterval()->lowBox()->isVisibleTo(page), interval[mode]) << mode;
        EXPECT_EQ(shown(QStringLiteral("Single")), single[mode]) << mode;
    }
}

TEST_F(ImageProcessingDlgTest, StackExportWritesTheChosenSlices)
{
    loadImage(6, 5, 4);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    // The last part of the path, scan, also becomes the beginning of the file names.
    const QString folder = importtest::testPath("stack/scan");
    QDir().mkpath(folder);
    testing::ScriptedFileDialogs files;

    dlg.exportModeBox()->setCurrentIndex(1);
    EXPECT_FALSE(dlg.exportInterval()->lowBox()->isHidden());
    EXPECT_TRUE(dlg.exportSingle()->spinBox()->isHidden());
    dlg.exportAxisBox()->setCurrentIndex(1);
    ASSERT_EQ(dlg.exportAxis(), QStringLiteral("Y"));
    EXPECT_EQ(dlg.exportInterval()->highBox()->maximum(), 5);
    // The slider counts slices from 1 and the command from 0, so 3 to 5 is stored as 2 to 4. The
    // file names again count from 1, with five digits: scanY00003.png to scanY00005.png.
    dlg.exportInterval()->setValue(3, 5);
    files.answers << folder;
    dlg.save2DImage();
    EXPECT_EQ(current().getInt(QStringLiteral("ImageProcessing:Save2DImagesCmd:Minimum")), 2);
    EXPECT_EQ(current().getInt(QStringLiteral("ImageProcessing:Save2DImagesCmd:Maximum")), 4);
    EXPECT_EQ(current().getString(QStringLiteral("ImageProcessing:Save2DImagesCmd:FileNames")),
              folder + QStringLiteral("/scan"));
    for (int s = 1; s <= 5; ++s)
        EXPECT_EQ(QFile::exists(folder + QStringLiteral("/scanY%1.png").arg(s, 5, 10, QChar('0'))), s >= 3) << s;

    // A single slice: its slider moves the views' slice of that axis.
    dlg.exportModeBox()->setCurrentIndex(2);
    dlg.exportAxisBox()->setCurrentIndex(0);
    dlg.exportSingle()->setValue(4);
    EXPECT_EQ(dlg.sliceBox(0)->value(), 4);
    files.answers << folder;
    dlg.save2DImage();
    // An X slice has y as columns and z as rows, 5 x 4 pixels. Slice 4 is the plane x = 3, so
    // pixel (2, 1) is voxel (3, 2, 1) with 111 + 22 + 5 + 6 = 144.
    const QImage slice(folder + QStringLiteral("/scanX00004.png"));
    ASSERT_EQ(slice.size(), QSize(5, 4));
    EXPECT_EQ(qRed(slice.pixel(2, 1)), pattern(3, 2, 1));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/scanX00003.png")));

    // A cancelled folder chooser writes nothing and says nothing.
    testing::BoxLog log;
    // Both scripted answers are used up, so the chooser returns no folder, as if it had been
    // cancelled.
    dlg.save2DImage();
    EXPECT_TRUE(log.text().isEmpty()) << log.text().toStdString();
}

TEST_F(ImageProcessingDlgTest, RawPageNamesTheImageAndWritesTheFile)
{
    loadImage(6, 5, 4, true);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    testing::ScriptedFileDialogs files;
    const QString trw = importtest::testPath("a.b.trw");
    files.answers << trw;
    dlg.saveRawImage();
    // The name is taken from the file name up to its first dot, so a.b.trw gives a.
    EXPECT_EQ(current().getString(QStringLiteral("ImageProcessing:SavetoTrw:Name")), QStringLiteral("a"));
    // A 16-bit image: its header names the type, two bytes per voxel follow it.
    const QByteArray container = ProjectTest::bytes(trw);
    const qsizetype key = container.indexOf("HeaderLength");
    ASSERT_GE(key, 0);
    const qsizetype end = container.indexOf("\n", key);
    // HeaderLength has 12 letters; the number stands between them and the end of the line. It
    // gives the place where the header ends and the voxel data starts.
    const int headerLength = container.mid(key + 12, end - key - 12).trimmed().toInt();
    ASSERT_GT(headerLength, 0);
    const QByteArray header = container.left(headerLength);
    for (const char* line : {"Image1:Types uint16\n", "Image1:Names a\n", "NamesOfImages a\n", "Image1:Units grayval\n"})
        EXPECT_TRUE(header.contains(line)) << line;
    // 6 * 5 * 4 voxels of two bytes make 240 bytes after the header.
    EXPECT_EQ(container.size(), headerLength + 2 * 6 * 5 * 4);

    dlg.giveImageNameBox()->setChecked(true);
    // With the box checked but no name typed, the page reports it, falls back to a default name
    // and still writes the file.
    dlg.imageNameInput()->setText(QString());
    files.answers << trw;
    {
        testing::BoxLog log;
        dlg.saveRawImage();
        EXPECT_TRUE(log.text().contains(QStringLiteral("No image name was specified, using default name 'GrayValues'.")))
            << log.text().toStdString();
    }
    EXPECT_EQ(current().getString(QStringLiteral("ImageProcessing:SavetoTrw:Name")), QStringLiteral("GrayValues"));

    // Raw: no name inputs; two little-endian bytes per voxel.
    dlg.rawFormatBox()->setCurrentIndex(0);
    EXPECT_TRUE(dlg.giveImageNameBox()->isHidden());
    const QString raw = importtest::testPath("image16.raw");
    files.answers << raw;
    dlg.saveRawImage();
    const QByteArray bytes = ProjectTest::bytes(raw);
    ASSERT_EQ(bytes.size(), 2 * 6 * 5 * 4);
    // Voxel (1, 0, 0) is the second in the file, at bytes 2 and 3. Its value 300 * 37 = 11100 is
    // 0x2B5C, so the low byte 0x5C comes first.
    const int v = GrayValueImage::value(1, 0, 0);
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]) | (static_cast<unsigned char>(bytes[3]) << 8), v);

    testing::BoxLog log;
    // No answer is left for the file chooser. Unlike the folder chooser of the stack export, a
    // cancelled choice is reported here.
    dlg.saveRawImage();
    EXPECT_TRUE(log.text().contains(QStringLiteral("No file-name given!"))) << log.text().toStdString();
}

}  // namespace
}  // namespace tessaro
