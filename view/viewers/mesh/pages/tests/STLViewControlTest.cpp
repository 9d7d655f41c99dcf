/*
 * Checks that the STL page and the state variables behind it stay in step in both directions, and
 * that the smoothing filters move mesh points as their formulas predict. Each test prepares the
 * fixture's state or drawable, then makes the page, then changes one side and reads the other. The
 * filter tests choose by combo index (0 Taubin, 1 Laplacian, 2 constraint), call applyFilter and
 * read the points back from the drawable, because smoothing changes the meshes in place. The
 * shapes are small enough for the expected result to be worked out by hand.
 */
#include "view/viewers/mesh/pages/STLViewControl.h"

#include "app/core/TS.h"
#include "core/startup/tests/LogCapture.h"
#include "gui/widgets/ClipVarsRangeBox3.h"
#include "gui/widgets/EditRangeSlider.h"
#include "structure/grid/VG.h"
#include "structure/mesh/MeshVector.h"
#include "view/viewers/mesh/STLState.h"
#include "view/viewers/mesh/drawable/STLDrawable.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QStandardItem>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

using V = Vec3<double>;

// A regular n x n grid of points in the plane z = 0 (height from bump),
// two triangles per cell with the same diagonal.
STMesh<double> gridPatch(int n, double (*bump)(int, int))
{
    // The soup repeats shared corners; building the STMesh merges them. For n = 3 the 4 cells give
    // 8 triangles with 24 corners, which become 9 points.
    STLmesh<double> soup;
    const auto at = [bump](int x, int y) { return V(x, y, bump(x, y)); };
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            soup.addTriangle(Triangle<double>(at(x, y), at(x + 1, y), at(x + 1, y + 1)), -1);
            soup.addTriangle(Triangle<double>(at(x, y), at(x + 1, y + 1), at(x, y + 1)), -1);
        }
    return STMesh<double>(soup);
}

double flat(int, int)
{
    return 0.0;
}

// Steps of one voxel along x.
double stairs(int x, int)
{
    // Integer division on purpose: x = 0 and 1 give height 0, x = 2 and 3 give 1, and x = 7 gives
    // 3.
    return x / 2;
}

// The page is made in each test body, not here, so that a test can preset the state first. As a
// local it is also destroyed before the tab widget and the state that it was given.
class STLViewControlTest : public ::testing::Test
{
protected:
    // The grid belongs to the TS singleton and would outlive the test that installed it, so it is
    // dropped after every test.
    void TearDown() override { TS::instance().deleteVG(); }

    QTabWidget tabs;
    // Declared before the drawable, which is constructed from it and must be destroyed first.
    STLState state;
    STLDrawable drawable{state};
};

TEST_F(STLViewControlTest, ModeCombosFollowAndSetTheirVariables)
{
    // Set before the page exists, so the checks below cover the values that the constructor picks
    // up, not a later change signal.
    state.renderMode.set(2);
    state.transparency.set(1);
    STLViewControl page(state, QStringLiteral("STL"), &tabs);
    EXPECT_EQ(tabs.tabText(page.tabIndex()), QStringLiteral("STL"));
    EXPECT_FALSE(tabs.isTabEnabled(page.tabIndex()));
    EXPECT_EQ(page.viewModeCombo()->currentIndex(), 2);
    EXPECT_EQ(page.viewModeCombo()->count(), 7);
    EXPECT_EQ(page.transparencyCombo()->currentText(), QStringLiteral("Simple"));

    page.viewModeCombo()->setCurrentIndex(6);
    EXPECT_EQ(state.renderMode.value(), 6);
    state.transparency.set(2);
    EXPECT_EQ(page.transparencyCombo()->currentText(), QStringLiteral("See-Through"));
    page.transparencyCombo()->setCurrentIndex(0);
    EXPECT_EQ(state.transparency.value(), 0);
    // The tab is usable while the meshes are shown.
    state.shown().set(false);
    // Coming from false, this is a real change whatever value the variable began with.
    state.shown().set(true);
    EXPECT_TRUE(tabs.isTabEnabled(page.tabIndex()));
    ASSERT_NE(page.clipBox()->rangeSlider(0), nullptr);
}

TEST_F(STLViewControlTest, ColouringComboAndPickerFollowTheColouringMode)
{
    state.colors.set(3);
    STLViewControl page(state, QStringLiteral("STL"), &tabs);
    QComboBox* coloring = page.coloringBox();
    // The first entry until "Colors" next changes.
    ASSERT_EQ(coloring->count(), 7);
    EXPECT_EQ(coloring->currentText(), QStringLiteral("Fixed Color"));
    EXPECT_TRUE(page.colorBox()->isEnabledTo(&page));

    // Looked up by text, so the check ties the label "Normal Mapping" to the value 6. The picker
    // is enabled for fixed colour (0) and disabled here.
    coloring->setCurrentIndex(coloring->findText(QStringLiteral("Normal Mapping")));
    EXPECT_EQ(state.colors.value(), 6);
    EXPECT_FALSE(page.colorBox()->isEnabledTo(&page));
    coloring->setCurrentIndex(0);
    EXPECT_EQ(state.colors.value(), 0);
    EXPECT_TRUE(page.colorBox()->isEnabledTo(&page));

    // A producer's volume-fraction labels leave the one matching entry; a
    // change from outside is shown without being set again.
    QSignalSpy changes(&state.colors, qOverload<>(&VarBase::changed));
    // The spy starts after the combo changes above, so it counts just the two sets from here on. A
    // page that wrote the value back while rebuilding its entries could raise the count above 2.
    state.colors.set(5);
    ASSERT_EQ(coloring->count(), 1);
    EXPECT_EQ(coloring->currentText(), QStringLiteral("Local Solid Volume Fraction"));
    EXPECT_FALSE(page.colorBox()->isEnabledTo(&page));
    state.colors.set(7);
    ASSERT_EQ(coloring->count(), 7);
    EXPECT_EQ(coloring->currentText(), QStringLiteral("Material ID"));
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(STLViewControlTest, FeatureItemsAndFixedColourGoBothWays)
{
    state.fixedColorRGB.set(std::vector<int>{10, 20, 30});
    STLViewControl page(state, QStringLiteral("STL"), &tabs);
    EXPECT_EQ(page.colorBox()->currentColor(), QColor(10, 20, 30));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(page.featureItem(i)->checkState(), Qt::Unchecked);

    // The item index selects the variable: 2 is the boundary and 1 the midpoints. Checking that
    // the vertices stay off catches an item wired to the wrong variable.
    page.featureItem(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(state.showBoundary.value());
    EXPECT_FALSE(state.showVertices.value());
    state.showMidpoints.set(true);
    EXPECT_EQ(page.featureItem(1)->text(), QStringLiteral("Show Midpoints"));
    EXPECT_EQ(page.featureItem(1)->checkState(), Qt::Checked);
    page.featureItem(2)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(state.showBoundary.value());

    page.colorBox()->setCurrentColor(QColor(200, 100, 50));
    EXPECT_EQ(state.fixedColorRGB.value(), (std::vector<int>{200, 100, 50}));
    // The variable holds three components, so the picker has to come back with full opacity, alpha
    // 255.
    state.fixedColorRGB.set(std::vector<int>{1, 2, 3});
    EXPECT_EQ(page.colorBox()->currentColor(), QColor(1, 2, 3, 255));
}

TEST_F(STLViewControlTest, EachFilterLogsItsNameOnALineOfItsOwn)
{
    drawable.addMesh(gridPatch(3, flat), 1.0, 0, 0, 0, false, true);
    STLViewControl page(state, QStringLiteral("STL"), &tabs);
    const char* const lines[] = {"apply Taubin smoothing\n", "apply Laplacian smoothing\n",
                                 "apply constraint smoothing\n"};
    // The capture is made anew in each round, so a name logged by an earlier filter can't satisfy
    // a later check. The expected text includes the newline, so the name must end its line.
    for (int i = 0; i < 3; ++i) {
        page.filterBox()->setCurrentIndex(i);
        testing::LogCapture log;
        page.applyFilter();
        EXPECT_NE(log.text().find(lines[i]), std::string::npos) << log.text();
    }
}

TEST_F(STLViewControlTest, LaplacianSmoothingKeepsTheInteriorOfAFlatPatch)
{
    drawable.addMesh(gridPatch(3, flat), 1.0, 0, 0, 0, false, true);
    STLViewControl page(state, QStringLiteral("STL"), &tabs);
    std::vector<V> start;
    // Positions are copied before the filter runs, as the mesh itself keeps no record of where its
    // points were. The later comparison pairs points by index and so relies on smoothing keeping
    // their order.
    for (const ST_Point<double>& p : drawable.meshList().getMesh(0)->points)
        start.push_back(p.pos);
    // One signal is expected for the whole filter run, not one for each mesh or pass.
    QSignalSpy rebuilt(&state, qOverload<>(&VarBase::changed));
    page.filterBox()->setCurrentIndex(1);
    page.applyFilter();
    EXPECT_EQ(rebuilt.count(), 1);
    const STMesh<double>& mesh = *drawable.meshList().getMesh(0);
    ASSERT_EQ(mesh.pointCount(), 9u);
    for (std::size_t k = 0; k < mesh.pointCount(); ++k) {
        const V& p = mesh.points[k].pos;
        EXPECT_EQ(p.z, 0.0);
        // The middle point (1,1) has six neighbours: the four beside it plus (0,0) and (2,2) along
        // the diagonals. Their x and y each sum to 6, so the mean is (1,1) again. The corner (2,0)
        // has just (1,0) and (2,1), whose mean is (1.5,0.5).
        const double moved = std::hypot(p.x - start[k].x, p.y - start[k].y);
        // The middle point's neighbours pull evenly; the rim is pulled in.
        if (start[k].x == 1.0 && start[k].y == 1.0) {
            EXPECT_LT(moved, 1e-12);
        } else {
            EXPECT_GT(moved, 0.1) << "point " << k;
        }
    }
    // Pulled-in corners can flatten a triangle to no area, so faces with a zero normal are left
    // out. The others may point up or down, hence the absolute value.
    for (const ST_Face<double>& f : mesh.faces)
        if (std::hypot(f.normal.x, f.normal.y) + std::fabs(f.normal.z) > 0) {
            EXPECT_NEAR(std::fabs(f.normal.z), 1.0, 1e-9);
        }
}

// Every vertex of a regular octahedron has its four neighbours' mean at the
// centre, so one pass scales the whole mesh by 1 - lambda.
TEST_F(STLViewControlTest, FiltersScaleAnOctahedronByTheirPassFactors)
{
    STLmesh<double> soup;
    for (const double sx : {-1.0, 1.0})
        for (const double sy : {-1.0, 1.0})
            for (const double sz : {-1.0, 1.0}) {
                // One corner on each axis. The order a, b, c faces outward for signs (1,1,1), and
                // each flipped sign mirrors the triangle and reverses its winding, so the product
                // of the signs decides the order.
                const V a(sx, 0, 0), b(0, sy, 0), c(0, 0, sz);
                // Outward: counter-clockwise seen from outside.
                if (sx * sy * sz > 0)
                    soup.addTriangle(Triangle<double>(a, b, c), -1);
                else
                    soup.addTriangle(Triangle<double>(a, c, b), -1);
            }
    drawable.addMesh(STMesh<double>(soup), 1.0, 0, 0, 0, false, true);
    STLViewControl page(state, QStringLiteral("STL"), &tabs);
    ASSERT_EQ(drawable.meshList().getMesh(0)->pointCount(), 6u);
    // Taubin: 50 pairs of an outward (1 + 0.33) and an inward (1 - 0.331)
    // pass; Laplacian: lambda 1 puts every point on its neighbours' mean.
    double scale = 1.0;
    for (const auto& [filter, factor] : {std::pair{0, std::pow(1.33 * 0.669, 50)}, {1, 0.0}}) {
        SCOPED_TRACE(filter);
        page.filterBox()->setCurrentIndex(filter);
        page.applyFilter();
        // The factors accumulate because the second filter starts from the mesh the first one
        // left. Taubin gives 0.88977^50, about 0.0029, and Laplacian then takes that to 0.
        scale *= factor;
        for (const ST_Point<double>& p : drawable.meshList().getMesh(0)->points)
            EXPECT_NEAR(meshvec::length(p.pos), scale, 1e-12);
    }
}

TEST_F(STLViewControlTest, ConstraintSmoothingStaysWithinHalfAVoxel)
{
    // The constraint is measured in voxels, so this test needs a structure in memory. Its 8 cells
    // along each axis enter the expected bound below as 3 * 64.
    auto vg = std::make_unique<VG>();
    vg->resize(8, 8, 8);
    TS::instance().setVG(std::move(vg), 1e-6);
    STMesh<double> patch = gridPatch(8, stairs);
    std::vector<V> start;
    for (const ST_Point<double>& p : patch.points)
        start.push_back(p.pos);
    const V lo = patch.getMin(), hi = patch.getMax();
    const double dm = std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                (hi.z - lo.z) * (hi.z - lo.z));
    // The patch spans 7 x 7 x 3, so dm = sqrt(107) = 10.34. Divided by the grid diagonal sqrt(192)
    // = 13.86 this gives a voxel of about 0.747 and a bound of about 0.373.
    const double half = dm / std::sqrt(3.0 * 64.0) * 0.5;
    drawable.addMesh(patch, 1.0, 0, 0, 0, false, true);
    STLViewControl page(state, QStringLiteral("STL"), &tabs);
    page.filterBox()->setCurrentIndex(2);
    page.applyFilter();
    const STMesh<double>& mesh = *drawable.meshList().getMesh(0);
    // A filter that moved nothing would also stay within the bound, so the largest move is tracked
    // and has to reach it.
    double largest = 0.0;
    for (std::size_t k = 0; k < mesh.pointCount(); ++k) {
        const V& p = mesh.points[k].pos;
        // The bound holds for each coordinate by itself; the distance a point travels may be up to
        // sqrt(3) times as long.
        for (double d : {p.x - start[k].x, p.y - start[k].y, p.z - start[k].z}) {
            EXPECT_LE(std::fabs(d), half + 1e-6) << "point " << k;
            largest = std::max(largest, std::fabs(d));
        }
    }
    // 250 unconstrained passes would flatten far beyond the bound.
    EXPECT_NEAR(largest, half, 1e-6);
}

}  // namespace
}  // namespace tessaro
