/*
 * Checks the 2D statistics page against small structures whose shares and counts can be worked out
 * by hand. Structure, statistics and renderer state live in singletons: a test changes those,
 * calls the page's update methods or switches its direction, and reads the texts of its widgets.
 * The renderer's slice variable counts from 1, while voxel coordinates and the slice counts of
 * VoxelStacks count from 0. The component graph source is static too, so the tests that install
 * one also remove it.
 */
#include "view/controls/MaterialStatsList.h"
#include "view/controls/TabWidget2D.h"
#include "view/controls/ViewControl2D.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "gui/widgets/VGEditSliderBox.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/voxelizer/VoxelStacks.h"
#include "view/view2d/ImageScrollArea.h"
#include "view/state/ColorOptions.h"
#include "view/view2d/Renderer2D.h"

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace tessaro {
namespace {

// Gives each test a one-layer structure with pore as material 0 and fibre as material 1, and
// starts the renderer in direction 2. Tests that need another shape replace the grid through setVG
// before they build the tabs.
class ViewControl2DTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        Renderer2D::instance().setKeepZoom(true);
        Renderer2D::instance().state().direction.set(2);
        // 20 x 10 x 1: material 1 in the first 5 columns (50 of 200 voxels).
        auto vg = std::make_unique<VG>();
        vg->resize(20, 10, 1);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 5; ++x)
                vg->set(x, y, 0, 1);
        // The shares expected below come from the voxels set above: 5 x 10 = 50 of 200 are fibre,
        // so 25 % fibre and 75 % pore.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
        ConstituentMaterial pore;
        pore.setPore();
        ConstituentMaterial fibre;
        fibre.makeSolid(QStringLiteral("Fibre"));
        TS::instance().setConstituentMaterial(0, pore);
        TS::instance().setConstituentMaterial(1, fibre);
    }
    void TearDown() override
    {
        // The TS singleton outlives the test; statistics left in it would give the next test an
        // object count where it expects "--".
        TS::instance().setTADStats(nullptr);
        TS::instance().deleteVG();
    }
};

// A choice in the combo box has to reach the renderer, and a change in the renderer has to reach
// the page. In both cases the tab title must follow.
TEST_F(ViewControl2DTest, DirectionFollowsTheRendererBothWays)
{
    ImageScrollArea area;
    TabWidget2D tabs(&area);
    ViewControl2D* control = tabs.viewControl();
    EXPECT_EQ(tabs.currentIndex(), 0);
    ASSERT_EQ(tabs.count(), 4);
    EXPECT_EQ(tabs.tabText(3), QStringLiteral("Tensors"));
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Structure (X horizontal, Y vertical)"));
    // Direction 0 looks along x, which leaves y and z as the axes of the image.
    control->directionCombo()->setCurrentIndex(0);
    EXPECT_EQ(Renderer2D::instance().state().direction.value(), 0);
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Structure (Y horizontal, Z vertical)"));
    EXPECT_EQ(control->sliceSlider()->axis(), 0);
    // Now the other way: the renderer's variable is set and the page is only read.
    Renderer2D::instance().state().direction.set(1);
    EXPECT_EQ(control->direction(), 1);
    EXPECT_EQ(control->directionLetter(), 'Y');
    EXPECT_EQ(tabs.tabText(0), QStringLiteral("Structure (X horizontal, Z vertical)"));
    // The wheel of the view moves the slice slider.
    Renderer2D::instance().state().slice.set(1);
    emit area.signal_scrollSlice(3);
    // Starting from slice 1, a scroll of 3 gives 4, which is within the 10 slices along y.
    EXPECT_EQ(Renderer2D::instance().state().slice.value(), 4);
}

// The list holds one line per material present with its value alone, then the same materials with
// their names. Two materials therefore give four items.
TEST_F(ViewControl2DTest, StatisticsListMaterialsThenNames)
{
    TabWidget2D tabs(nullptr);
    ViewControl2D* control = tabs.viewControl();
    QComboBox box;
    control->fillStatsComboBox(&box, true, 0);
    ASSERT_EQ(box.count(), 4);
    EXPECT_EQ(box.itemText(0), QStringLiteral(": 75.00"));
    EXPECT_EQ(box.itemText(1), QStringLiteral(": 25.00"));
    EXPECT_EQ(box.itemText(2), QStringLiteral("Pore : 75.00"));
    // Only the last eight characters are compared, " : 25.00", so the test does not fix how the
    // name in front of them is written.
    EXPECT_EQ(box.itemText(3).right(8), QStringLiteral(" : 25.00"));
    // Each material's swatch shows its colour inside a dark outline, so the
    // pore's white stands out from the list's white.
    TSColors& colors = ColorOptions::instance().colors;
    // The colours belong to a singleton, so the scheme found here is put back after the swatches
    // are checked.
    const QString scheme = colors.schemeWord();
    colors.setScheme(QStringLiteral("REVERSED_GRAY"));
    QComboBox swatches;
    control->fillStatsComboBox(&swatches, true, 0);
    // A precondition: unless the pore is white in this scheme, the outline test below would not
    // cover the case it is meant for.
    ASSERT_EQ(QColor(colors.getMaterialColor(0, 0), colors.getMaterialColor(0, 1), colors.getMaterialColor(0, 2)),
              QColor(Qt::white));
    for (int id = 0; id < 2; ++id) {
        // In a 12 x 12 swatch (6, 6) lies in the filled middle, while (0, 0), (11, 6) and (6, 11)
        // lie on the corner, the right edge and the bottom edge.
        const QImage swatch = swatches.itemIcon(id).pixmap(12, 12).toImage();
        ASSERT_EQ(swatch.size(), QSize(12, 12));
        EXPECT_EQ(swatch.pixelColor(6, 6), QColor(colors.getMaterialColor(id, 0), colors.getMaterialColor(id, 1),
                                                  colors.getMaterialColor(id, 2)))
            << id;
        for (const QPoint edge : {QPoint(0, 0), QPoint(11, 6), QPoint(6, 11)})
            EXPECT_EQ(swatch.pixelColor(edge), QColor(Qt::black)) << id;
    }
    colors.setScheme(scheme);
    QComboBox counts;
    control->fillStatsComboBox(&counts, true, 1);
    // Mode 1 lists voxels instead of shares: 5 columns of 10 voxels are 50.
    EXPECT_EQ(counts.itemText(1), QStringLiteral(": 50"));
    // The slice of a one-layer structure is the whole of it.
    control->update2DStats(false, false);
    ASSERT_GE(control->stats2D()->count(), 2);
    EXPECT_EQ(control->stats2D()->itemText(1), QStringLiteral(": 25.00"));
    // Along x a slice beyond the extent (the slice variable may still hold
    // one of a larger structure) is the last one, all pore; the first is all fibre.
    for (const auto& [slice, item, name] : {std::tuple{24, ":100.00", "Pore : 100.00"},
                                            std::tuple{0, ":100.00", "Fibre : 100.00"}}) {
        // Calls the fill function directly, so the slice can be given without going through the
        // renderer's variable.
        QComboBox sliceBox;
        fillMaterialStats(&sliceBox, false, 0, slice, 0);
        // A material that does not occur in the slice gets no line: one material gives two items,
        // where the whole structure gave four.
        ASSERT_EQ(sliceBox.count(), 2) << slice;
        EXPECT_EQ(sliceBox.itemText(0), QString::fromLatin1(item)) << slice;
        EXPECT_EQ(sliceBox.itemText(1), QString::fromLatin1(name)) << slice;
    }
    control->update3DStats(true, 1234567);
    EXPECT_EQ(control->components3D()->text(), QStringLiteral("1234567"));
    // With counting off the number passed is ignored, even a valid one like 5.
    control->update3DStats(false, 5);
    EXPECT_EQ(control->components3D()->text(), QStringLiteral("--"));
}

// The object count of a slice is looked up in the statistics by direction and slice, and is "--"
// as long as there are none.
TEST_F(ViewControl2DTest, ObjectCountsFollowTheSliceOfTheDirection)
{
    TabWidget2D tabs(nullptr);
    ViewControl2D* control = tabs.viewControl();
    control->update2DStats(false, false);
    EXPECT_EQ(control->objects2D()->text(), QStringLiteral("--"));

    // Two objects; x-slices 3 and 4 are cut by both, the only z-slice by both.
    auto stats = std::make_unique<VoxelStacks>(20, 10, 1);
    stats->changeObjectCount(2);
    // The arguments are axis, slice index from 0 and number of objects: along x, index 3 gets 2
    // objects and index 4 gets 1. Slices not set here stay at 0.
    stats->changeSliceCount(0, 3, 2);
    stats->changeSliceCount(0, 4, 1);
    stats->changeSliceCount(1, 0, 1);
    stats->changeSliceCount(2, 0, 2);
    TS::instance().setTADStats(std::move(stats));
    // The 3D count is the statistics' own: the core's object list is empty.
    control->update3DStats(false, -1);
    // The object count appears although component counting is off and the count passed is -1;
    // neither argument affects it.
    EXPECT_EQ(control->objects3D()->text(), QStringLiteral("2"));
    struct Case
    {
        int direction;
        int slice;
        const char* expected;
    };
    // Slice numbers are one above the index: slice 4 along x reads index 3 and gives 2, slice 5
    // reads index 4 and gives 1, and slice 6 reads an index that was not set and gives 0.
    for (const Case& c : {Case{0, 4, "2"}, Case{0, 5, "1"}, Case{0, 6, "0"}, Case{1, 1, "1"}, Case{2, 1, "2"}}) {
        control->directionCombo()->setCurrentIndex(c.direction);
        Renderer2D::instance().state().slice.set(c.slice);
        control->update2DStats(false, false);
        EXPECT_EQ(control->objects2D()->text(), QString::fromLatin1(c.expected))
            << "direction " << c.direction << " slice " << c.slice;
    }
}

// Components are counted within the plane of the slice, so pores that are connected only through
// another layer count separately.
TEST_F(ViewControl2DTest, ComponentsCountInTheCurrentSliceOnly)
{
    // 6 x 6 x 2: two fibres along y at x = 1 and x = 4 in the lower layer.
    auto vg = std::make_unique<VG>();
    vg->resize(6, 6, 2);
    for (int y = 0; y < 6; ++y) {
        vg->set(1, y, 0, 1);
        vg->set(4, y, 0, 1);
    }
    TS::instance().setVG(std::move(vg), 1e-6);
    TabWidget2D tabs(nullptr);
    ViewControl2D* control = tabs.viewControl();
    int built = 0;
    // The source builds a new graph from the grid at each call and counts the calls, which lets
    // the test see whether the page asked for one at all.
    ViewControl2D::setComponentGraphSource([&built]() -> std::shared_ptr<ComponentGraph> {
        ++built;
        return std::make_shared<ComponentGraph>(*TS::instance().getVG(), structurePoreIDs(), true, false, false,
                                                false, 0);
    });
    struct Case
    {
        int direction;
        int slice;
        bool poreOnce;
        const char* expected;
    };
    // z = 0: two fibres between three pore strips; z = 1: one pore; a y-slice
    // joins the strips through the upper layer; a slice beyond the extent
    // counts the last one.
    const Case cases[] = {{2, 1, true, "3"}, {2, 1, false, "5"}, {2, 2, false, "1"},
                          {1, 1, false, "3"}, {2, 9, true, "1"}, {0, 2, true, "2"}};
    for (const Case& c : cases) {
        control->directionCombo()->setCurrentIndex(c.direction);
        Renderer2D::instance().state().slice.set(c.slice);
        control->update2DStats(true, c.poreOnce);
        EXPECT_EQ(control->components2D()->text(), QString::fromLatin1(c.expected))
            << "direction " << c.direction << " slice " << c.slice << " pores once " << c.poreOnce;
    }
    // The next update has counting switched off and must leave this number as it is.
    const int calls = built;
    control->update2DStats(false, true);
    EXPECT_EQ(control->components2D()->text(), QStringLiteral("--"));
    EXPECT_EQ(built, calls) << "no graph is built while counting is off";
    // The lambda holds a reference to the local variable built, so the static source must not
    // outlive this test. Removing it also sets up the last check: counting is on, but without a
    // source the text is "--".
    ViewControl2D::setComponentGraphSource(nullptr);
    control->update2DStats(true, true);
    EXPECT_EQ(control->components2D()->text(), QStringLiteral("--"));
}

// The 2D column shows counts with six significant digits, the 3D one whole.
TEST_F(ViewControl2DTest, LargeSliceCountIsShownWithSixDigits)
{
    // A 1001 x 1001 checkerboard: every voxel is a face-connected component of its own.
    auto vg = std::make_unique<VG>();
    vg->resize(1001, 1001, 1);
    for (int y = 0; y < 1001; ++y)
        for (int x = (y % 2); x < 1001; x += 2)
            vg->set(x, y, 0, 1);
    TS::instance().setVG(std::move(vg), 1e-6);
    TabWidget2D tabs(nullptr);
    ViewControl2D* control = tabs.viewControl();
    ViewControl2D::setComponentGraphSource([]() -> std::shared_ptr<ComponentGraph> {
        return std::make_shared<ComponentGraph>(*TS::instance().getVG(), structurePoreIDs(), true, false, false,
                                                false, 0);
    });
    control->directionCombo()->setCurrentIndex(2);
    Renderer2D::instance().state().slice.set(1);
    control->update2DStats(true, false);
    ViewControl2D::setComponentGraphSource(nullptr);
    // 1001 x 1001 = 1002001 components. Six significant digits leave 1.00200e+06, which is written
    // without its trailing zeros.
    EXPECT_EQ(control->components2D()->text(), QStringLiteral("1.002e+06"));
    control->update3DStats(true, 1002001);
    EXPECT_EQ(control->components3D()->text(), QStringLiteral("1002001"));
}

// After one update2DStats call, switching the direction must be enough to refresh the count, using
// the flags of that call.
TEST_F(ViewControl2DTest, DirectionSwitchCountsTheNewSliceWithTheLastFlags)
{
    // 6 x 6 x 2: two fibres along y at x = 1 and x = 4 in the lower layer.
    auto vg = std::make_unique<VG>();
    vg->resize(6, 6, 2);
    for (int y = 0; y < 6; ++y) {
        vg->set(1, y, 0, 1);
        vg->set(4, y, 0, 1);
    }
    TS::instance().setVG(std::move(vg), 1e-6);
    TabWidget2D tabs(nullptr);
    ViewControl2D* control = tabs.viewControl();
    ViewControl2D::setComponentGraphSource([]() -> std::shared_ptr<ComponentGraph> {
        return std::make_shared<ComponentGraph>(*TS::instance().getVG(), structurePoreIDs(), true, false, false,
                                                false, 0);
    });
    control->directionCombo()->setCurrentIndex(2);
    Renderer2D::instance().state().slice.set(1);
    control->update2DStats(true, false);
    EXPECT_EQ(control->components2D()->text(), QStringLiteral("5"));
    // A y-slice joins the strips through the upper layer.
    control->directionCombo()->setCurrentIndex(1);
    // No update2DStats call comes between the switch and this check, so the page itself has
    // counted the two fibres and the joined pore.
    EXPECT_EQ(control->components2D()->text(), QStringLiteral("3"));
    control->update2DStats(false, false);
    control->directionCombo()->setCurrentIndex(2);
    // The switch must also remember that counting was turned off; with the earlier flag still in
    // use a number would appear here.
    EXPECT_EQ(control->components2D()->text(), QStringLiteral("--"));
    ViewControl2D::setComponentGraphSource(nullptr);
}

}  // namespace
}  // namespace tessaro
