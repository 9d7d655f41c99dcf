#include "modules/imageprocessing/dialogs/ImageProcessingDlg.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "gui/dialogs/tests/BoxLog.h"
#include "gui/widgets/EditRangeSlider.h"
#include "gui/widgets/TSTreeWidget.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/commands/GaussFilterCmd.h"
#include "modules/imageprocessing/commands/MedianFilterCmd.h"
#include "modules/imageprocessing/widgets/ImageProcessing3dWidget.h"
#include "modules/import/widgets/PreviewWidget.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

int pattern(int x, int y, int z)
{
    return (x * 37 + y * 11 + z * 5 + x * y) % 200;
}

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

class ImageProcessingDlgTest : public testing::ProjectTest
{
protected:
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
    const struct
    {
        int delta;
        int slice;
    } steps[] = {{240, 7}, {119, 7}, {-360, 4}, {-480, 4}, {480, 8}, {120, 8}, {-120, 7}};
    for (const auto& s : steps) {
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
        PreviewWidget* view = dlg.sliceView(c.axis == 1 ? 1 : 0, c.axis);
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

TEST_F(ImageProcessingDlgTest, GrayWindowOfTheSliderReachesEveryView)
{
    loadImage(12, 10, 8, true);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    EXPECT_EQ(dlg.maxGrayValue(), 65535u);
    EXPECT_EQ(dlg.grayRangeSlider()->highBox()->maximum(), 65535);
    // The slider starts at the image's lowest and highest grey value.
    const std::vector<int> values = storeValues();
    EXPECT_EQ(dlg.grayRangeSlider()->lowValue(), *std::min_element(values.begin(), values.end()));
    EXPECT_EQ(dlg.grayRangeSlider()->highValue(), *std::max_element(values.begin(), values.end()));

    // A one-step window at t makes every pixel of a voxel above t white
    // (254 after the blend).
    const int t = 300 * 100;
    dlg.grayRangeSlider()->setValue(t, t + 1);
    EXPECT_EQ(dlg.grayWindow(), std::make_pair(t, t + 1));
    for (int k = 0; k < 6; ++k) {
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
        current().clear();
        SettingsStore::instance().startupSettings.clear();
        loadImage(12, 10, 8);
        {
            ImageProcessingDlg dlg(QStringLiteral("image.raw"));
            dlg.resize(900, 700);
            dlg.pageTree()->topLevelItem(0)->setExpanded(true);
            // "Gauss Filter" below the collapsed "Image Filters".
            dlg.pageTree()->topLevelItem(1)->child(2)->setExpanded(true);
            dlg.autoCollapseBox()->setCheckState(Qt::Checked);
            if (viaCancel)
                dlg.cancelButton()->click();
            else
                dlg.reject();
            EXPECT_EQ(dlg.result(), QDialog::Rejected);
            for (SettingsMap* map : {&SettingsStore::instance().startupSettings, &current()}) {
                EXPECT_EQ(map->getInt(QStringLiteral("ImageProcessingDlg:Width")), 900);
                EXPECT_EQ(map->getInt(QStringLiteral("ImageProcessingDlg:Height")), 700);
                EXPECT_EQ(map->getString(QStringLiteral("ImageProcessingDlg:TreeView")), QStringLiteral("1,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0"));
                EXPECT_EQ(map->getInt(QStringLiteral("ImageProcessingDlg:AutoCollapse")), 2);
                EXPECT_EQ(map->getInt(QStringLiteral("ImageProcessingDlg:MenuTreeWidth")), dlg.pageTree()->width());
            }
            EXPECT_TRUE(GrayValueImage::hasCurrent());
        }
        // The dialog took the image with it.
        EXPECT_FALSE(GrayValueImage::hasCurrent());

        loadImage(12, 10, 8);
        ImageProcessingDlg again(QStringLiteral("image.raw"));
        EXPECT_EQ(again.size(), QSize(900, 700));
        EXPECT_TRUE(again.pageTree()->topLevelItem(0)->isExpanded());
        EXPECT_FALSE(again.pageTree()->topLevelItem(1)->isExpanded());
        EXPECT_TRUE(again.pageTree()->topLevelItem(1)->child(2)->isExpanded());
        EXPECT_TRUE(again.autoCollapseBox()->isChecked());
        EXPECT_EQ(again.pageTree()->singleBranchMode(), 1);
        EXPECT_EQ(again.menuTreeWidth(), current().getInt(QStringLiteral("ImageProcessingDlg:MenuTreeWidth")));
    }
}

TEST_F(ImageProcessingDlgTest, StoredTreeStateAppliesToTheFirstItemsOnly)
{
    const struct
    {
        const char* stored;
        bool view, filters, median;
    } cases[] = {{"1", true, false, false},
                 {"0", false, false, false},
                 {"1,0,1,1,1", true, true, true},
                 {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1,1", false, false, false},
                 {"NONE", false, false, false}};
    for (const auto& c : cases) {
        loadImage(6, 5, 4);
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
    dlg.autoCollapseBox()->setCheckState(Qt::Checked);
    tree->topLevelItem(1)->child(2)->setExpanded(true);
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(1)->child(2)->isExpanded());
}

TEST_F(ImageProcessingDlgTest, PageCommandsEnableOneUndoStep)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    const std::vector<int> input = storeValues();

    GaussFilterCmd gauss;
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
            EXPECT_NE(tree->itemWidget(const_cast<QTreeWidgetItem*>(holder), 0), nullptr) << item->text(0).toStdString();
            pages << (item->text(0).isEmpty() ? QStringLiteral("(page)") : item->text(0));
        }
        shown << group->text(0) + QStringLiteral(": ") + pages.join(QStringLiteral(", "));
    }
    EXPECT_EQ(shown, QStringList({"View Options: (page)",
                                  "Image Filters: Median Filter, Mean Filter, Gauss Filter, Sharpen Filter, "
                                  "Non-Local Means Filter",
                                  "Doridudez: Watershed"}));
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
    const std::vector<int> filtered = storeValues();

    // The same filter run as a macro would run it.
    GrayValueImage::clear();
    loadImage(12, 10, 8);
    GaussFilterCmd direct;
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
    EXPECT_FALSE(dlg.undoButton()->isEnabled());
    EXPECT_EQ(storeValues(), filtered);
}

TEST_F(ImageProcessingDlgTest, FilterPagesWriteTheirKeysUnderTheCommandName)
{
    loadImage(12, 10, 8);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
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
    for (const auto& w : written)
        EXPECT_EQ(current().getDouble(QString::fromLatin1(w.key)), w.value) << w.key;
    EXPECT_TRUE(dlg.undoButton()->isEnabled());
    // Only the last step can be taken back.
    dlg.undoProcessing();
    EXPECT_FALSE(GrayValueImage::hasPrevious());
}

TEST_F(ImageProcessingDlgTest, WatershedRenewsTheGrayWindowOtherFiltersKeepIt)
{
    loadImage(12, 10, 8, true);
    ImageProcessingDlg dlg(QStringLiteral("image.raw"));
    dlg.grayRangeSlider()->setValue(1000, 2000);
    dlg.medianFilter();
    EXPECT_EQ(dlg.grayWindow(), std::make_pair(1000, 2000));
    dlg.waShedFilter();
    ASSERT_TRUE(dlg.undoButton()->isEnabled());
    EXPECT_EQ(dlg.grayRangeSlider()->highBox()->maximum(), int(dlg.maxGrayValue()));
    EXPECT_NE(dlg.grayWindow(), std::make_pair(1000, 2000));
    const std::vector<int> values = storeValues();
    EXPECT_EQ(dlg.grayWindow(), std::make_pair(*std::min_element(values.begin(), values.end()),
                                               *std::max_element(values.begin(), values.end())));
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
    EXPECT_EQ(dlg.gaussSigmaEdit()->text(), QStringLiteral("1.0"));
}

}  // namespace
}  // namespace tessaro
