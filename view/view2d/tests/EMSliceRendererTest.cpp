/*
 * Checks a slice renderer that works on run-length encoded voxel lines against pictures computed
 * straight from the voxels. The tests put a structure into the shared TS instance, fill a pixel
 * buffer and compare it with reference() or with colours worked out by hand. Both paths read the
 * palette and visibility that SetUp() installs, so these must stay the same between the two calls.
 * Further tests follow the renderer's own state: its cursors when the slice moves, its runs under
 * several threads, and its encoding when the structure is replaced.
 */
#include "view/view2d/EMSliceRenderer.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/NumberOfThreads.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "view/overlays/ArrowRendererState.h"
#include "view/state/ColorOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

// Must equal the backgroundColor set in SetUp() and the bg array in reference(); the three are
// written out separately.
constexpr QRgb kBackground = 0xff000064u;  // (0, 0, 100)

class EMSliceRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSColors& colors = ColorOptions::instance().colors;
        colors.setScheme(QStringLiteral("USER_DEFINED"));
        colors.userColors[1] = {250, 0, 0};
        colors.userColors[2] = {200, 100, 0};
        colors.userColors[3] = {0, 250, 0};
        colors.backgroundColor = {0, 0, 100};
        TSVisibility& visibility = ColorOptions::instance().visibility;
        for (int id = 0; id < 16; ++id)
            visibility.setVisible(id, true);
        // Hidden pore is what lets the search go on to the material behind the slice.
        visibility.setVisible(0, false);
        // The thread count is global and one test changes it, so it is kept here for TearDown() to
        // put back.
        m_threads = getNumberOfThreads();
    }
    void TearDown() override
    {
        setNumberOfThreads(m_threads);
        TS::instance().deleteVG();
    }

    // Axes 0, 1 and 2 are x, y and z. A structure must be in TS before this is called.
    static int extent(int axis)
    {
        const VG* vg = TS::instance().getVG();
        return axis == 0 ? vg->nx() : axis == 1 ? vg->ny() : vg->nz();
    }

    // The buffer has one pixel for each voxel of the slice plane, so direction 2 in an 11 x 9 x
    // 300 structure takes 99. It starts at 0, which has no alpha, so a pixel the renderer leaves
    // unwritten differs from the opaque colours expected.
    static std::vector<QRgb> fill(EMSliceRenderer& r, int direction, int slice)
    {
        std::vector<QRgb> pixels(static_cast<std::size_t>(extent(sliceAxis(direction, 1)))
                                     * extent(sliceAxis(direction, 2)),
                                 0u);
        r.fillEMImage(pixels.data(), direction, slice);
        return pixels;
    }

    // The picture straight from the voxels: the first visible material at or
    // behind the slice, d voxels deep, shaded with Decay^(-d/depth).
    static std::vector<QRgb> reference(int direction, int slice, int depth, double decay)
    {
        const VG& vg = *TS::instance().getVG();
        const TSColors& colors = ColorOptions::instance().colors;
        const TSVisibility& visibility = ColorOptions::instance().visibility;
        const int a = sliceAxis(direction, 0), u = sliceAxis(direction, 1), v = sliceAxis(direction, 2);
        const int w = extent(u), h = extent(v), n = extent(a);
        std::vector<QRgb> out(static_cast<std::size_t>(w) * h, kBackground);
        for (int iv = 0; iv < h; ++iv)
            for (int iu = 0; iu < w; ++iu) {
                // Row 0 of the picture is its top and shows the largest v: with h = 9, iv = 8 goes
                // to row 0 and iv = 0 to row 8.
                QRgb& pixel = out[static_cast<std::size_t>(h - 1 - iv) * w + iu];
                // A depth of 0 or less still looks at the slice itself, and the first condition
                // ends the search at the last voxel of the structure.
                for (int d = 0; slice + d < n && d < std::max(depth, 1); ++d) {
                    int p[3];
                    p[a] = slice + d;
                    p[u] = iu;
                    p[v] = iv;
                    const int m = vg.get(p[0], p[1], p[2]);
                    if (!visibility.isVisible(m))
                        continue;
                    // With decay 256 and depth 12, a voxel at d = 3 gets exp(3 * ln(1/256) / 12) =
                    // 256^(-1/4) = 0.25. The arithmetic stays in float and the blend below
                    // truncates, because the pictures are compared for exact equality; changing
                    // the type or the order of operations could shift a channel by one.
                    const float x =
                        d == 0 ? 1.0f
                               : std::exp(static_cast<float>(d) * (std::log(1.0f / static_cast<float>(decay))
                                                                   / static_cast<float>(depth)));
                    const int bg[3] = {0, 0, 100};
                    int c[3];
                    for (int k = 0; k < 3; ++k)
                        c[k] = d == 0 ? colors.getMaterialColor(m, k)
                                      : static_cast<int>(static_cast<float>(colors.getMaterialColor(m, k)) * x
                                                         + static_cast<float>(bg[k]) * (1.0f - x));
                    pixel = qRgb(c[0], c[1], c[2]);
                    break;
                }
            }
        return out;
    }

    // Materials 0 (hidden) and 1..3 at random, with one line along each
    // axis longer than a run can hold.
    static void makeRandomStructure(int nx, int ny, int nz)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        // The fixed seed gives the same voxels on each run with the same standard library, so a
        // failure can be repeated.
        std::mt19937 random(7);
        // The weights add up to 100, so about 70 % of the voxels are hidden pore and many pixels
        // depend on what lies behind the slice.
        std::discrete_distribution<int> pick({70, 10, 10, 10});
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(pick(random)));
        // The indices used in these three loops need a structure of at least 4 x 4 x 3 voxels. A
        // cleared line passes the 255 voxels of a run only where its axis is longer than that, as
        // z is with 280 to 300 voxels in the larger tests.
        for (int x = 0; x < nx; ++x)
            vg->set(x, 1, 1, 0);
        for (int y = 0; y < ny; ++y)
            vg->set(2, y, 2, 0);
        for (int z = 0; z < nz; ++z)
            vg->set(3, 3, z, 0);
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    int m_threads = 1;
};

// Voxel column x = 0 is material 1 at z = 0; column x = 1 is hidden pore for
// z < 3 and material 2 from z = 3 on. Slices normal to z.
void makeColumns()
{
    auto vg = std::make_unique<VG>();
    vg->resize(2, 1, 6);
    vg->set(0, 0, 0, 1);
    for (int z = 3; z < 6; ++z)
        vg->set(1, 0, z, 2);
    TS::instance().setVG(std::move(vg), 1e-6);
}

TEST_F(EMSliceRendererTest, DepthZeroShowsOnlyTheMaterialsTheSliceCuts)
{
    makeColumns();
    EMSliceRenderer r;
    r.depth.set(0);
    const std::vector<QRgb> pixels = fill(r, 2, 0);
    // The picture is 2 x 1 pixels, so the index is the voxel column x.
    EXPECT_EQ(pixels[0], qRgb(250, 0, 0));
    EXPECT_EQ(pixels[1], kBackground);
    // A visible material behind the slice only shows with a depth.
    EXPECT_EQ(fill(r, 2, 3)[1], qRgb(200, 100, 0));
}

TEST_F(EMSliceRendererTest, MaterialBehindTheSliceTakesTheWeightOfItsDepth)
{
    makeColumns();
    EMSliceRenderer r;
    r.decay.set(256.0);
    r.depth.set(4);
    // Material 2 lies 3 voxels behind slice 0: weight 256^(-3/4) = 1/64.
    ASSERT_EQ(r.weights().size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r.weights()[static_cast<std::size_t>(i)], std::pow(256.0, -i / 4.0), 1e-6) << i;
    const std::vector<QRgb> pixels = fill(r, 2, 0);
    EXPECT_EQ(pixels[0], qRgb(250, 0, 0));
    // trunc(200 / 64), trunc(100 / 64), trunc(100 * 63 / 64)
    EXPECT_EQ(pixels[1], qRgb(3, 1, 98));

    // Three voxels of depth do not reach it.
    r.depth.set(3);
    // Offsets 0, 1 and 2 are searched, while material 2 begins at offset 3.
    EXPECT_EQ(fill(r, 2, 0)[1], kBackground);
}

TEST_F(EMSliceRendererTest, DegenerateDepthAndDecayAreSafe)
{
    makeColumns();
    EMSliceRenderer r;
    r.depth.set(-2);
    // A negative depth gives no weights at all and the picture falls back to the slice alone,
    // where column 1 is pore.
    EXPECT_TRUE(r.weights().empty());
    EXPECT_EQ(fill(r, 2, 0)[1], kBackground);

    // No logarithm of a decay that is not positive: full colour at any depth.
    r.decay.set(0.0);
    r.depth.set(4);
    for (float w : r.weights())
        EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(fill(r, 2, 0)[1], qRgb(200, 100, 0));
}

TEST_F(EMSliceRendererTest, PicturesMatchTheVoxelsInEveryDirection)
{
    makeRandomStructure(11, 9, 300);
    TS::instance().getVG();
    for (int direction = 0; direction < 3; ++direction) {
        EMSliceRenderer r;
        r.depth.set(12);
        const int last = extent(sliceAxis(direction, 0)) - 1;
        // With a depth of 12 the slices last - 3 and last look past the end of the structure, so
        // the search has to stop there. One renderer draws the five slices of a direction, so each
        // fill after the first starts from the state the previous one left.
        for (int slice : {0, 1, 5, last - 3, last})
            EXPECT_EQ(fill(r, direction, slice), reference(direction, slice, 12, 256.0))
                << "direction " << direction << " slice " << slice;
    }
}

TEST_F(EMSliceRendererTest, SliceRoundTripEqualsAFreshBuild)
{
    makeRandomStructure(13, 10, 290);
    for (int direction = 0; direction < 3; ++direction) {
        const int last = extent(sliceAxis(direction, 0)) - 1;
        // Axes of 13, 10 and 290 voxels give 6 each time; the bound keeps target + 1 inside the
        // structure should a shorter axis be used.
        const int target = std::min(6, last - 1);
        EMSliceRenderer fresh;
        fresh.depth.set(5);
        const std::vector<QRgb> expected = fill(fresh, direction, target);

        EMSliceRenderer moved;
        moved.depth.set(5);
        fill(moved, direction, 0);
        // Mixes single steps with jumps to both ends and reaches the target from either side. For
        // the axis of 13 voxels the order is 7, 6, 12, 0, 5, 6.
        for (int slice : {target + 1, target, last, 0, target - 1, target})
            fill(moved, direction, slice);
        EXPECT_EQ(fill(moved, direction, target), expected) << direction;
        // Equal pictures do not prove equal cursors: a wrong one might only show on a later slice,
        // so pair and position are compared line by line. The sizes come first because the loop
        // indexes both lists.
        ASSERT_EQ(moved.cursors().size(), fresh.cursors().size());
        for (std::size_t i = 0; i < fresh.cursors().size(); ++i) {
            ASSERT_EQ(moved.cursors()[i].pair, fresh.cursors()[i].pair) << direction << " line " << i;
            ASSERT_EQ(moved.cursors()[i].position, fresh.cursors()[i].position) << direction << " line " << i;
        }

        // A slice beyond the structure is the last one.
        EXPECT_EQ(fill(moved, direction, last + 40), fill(fresh, direction, last));
        // The renderer keeps the limited slice, not the number it was asked for.
        EXPECT_EQ(moved.currentSlice(), last);
    }
}

TEST_F(EMSliceRendererTest, OneAndManyThreadsEncodeAlike)
{
    // The 280 voxels along z exceed the 255 of a run, so the cleared line in z needs at least two
    // runs.
    makeRandomStructure(17, 23, 280);
    for (int direction = 0; direction < 3; ++direction) {
        // Set before the fill, because that is where the encoding is built.
        setNumberOfThreads(1);
        EMSliceRenderer one;
        one.depth.set(9);
        const std::vector<QRgb> a = fill(one, direction, 3);
        setNumberOfThreads(4);
        EMSliceRenderer many;
        many.depth.set(9);
        const std::vector<QRgb> b = fill(many, direction, 3);
        EXPECT_EQ(a, b) << direction;
        // The runs are compared in order too, so the work of four threads must be joined in the
        // same sequence as that of one.
        ASSERT_EQ(one.runs().size(), many.runs().size()) << direction;
        for (std::size_t i = 0; i < one.runs().size(); ++i) {
            ASSERT_EQ(one.runs()[i].count, many.runs()[i].count) << i;
            ASSERT_EQ(one.runs()[i].material, many.runs()[i].material) << i;
        }
        // Runs hold at most 255 voxels: the long lines are split.
        for (const EMSliceRenderer::Run& run : one.runs())
            ASSERT_LE(run.count, 255);
    }
}

TEST_F(EMSliceRendererTest, ProgressDuringTheBuildCannotReenterTheFill)
{
    makeRandomStructure(6, 5, 40);
    EMSliceRenderer r;
    r.depth.set(4);
    // 6 x 5 voxels make the 30 pixels of a z slice. The fill value serves as a marker: the nested
    // call must return without writing to the buffer.
    std::vector<QRgb> inner(30, 0x12345678u);
    int reentries = 0;
    // The lambda runs inside the signal, hence in the middle of the outer fill, and calls the same
    // renderer again.
    const QMetaObject::Connection c = QObject::connect(&ProgressData::instance(), &ProgressData::changed, [&] {
        ++reentries;
        r.fillEMImage(inner.data(), 2, 0);
    });
    const std::vector<QRgb> pixels = fill(r, 2, 0);
    // The lambda refers to locals of this test while the sender is a global instance, so the
    // connection may not outlast them.
    QObject::disconnect(c);
    // Without a single nested call the two comparisons below would prove nothing.
    EXPECT_GT(reentries, 0);
    EXPECT_EQ(inner, std::vector<QRgb>(30, 0x12345678u));
    EXPECT_EQ(pixels, reference(2, 0, 4, 256.0));
}

TEST_F(EMSliceRendererTest, GeometryChangeDropsTheEncoding)
{
    makeColumns();
    EMSliceRenderer r;
    r.depth.set(4);
    fill(r, 2, 0);
    EXPECT_TRUE(r.isBuilt());
    // Replacing the structure in TS is enough to drop the encoding, with no call to the renderer
    // in between; the next fill then builds it from the new 4 x 4 x 9 voxels.
    makeRandomStructure(4, 4, 9);
    EXPECT_FALSE(r.isBuilt());
    EXPECT_EQ(fill(r, 2, 2), reference(2, 2, 4, 256.0));
}

TEST_F(EMSliceRendererTest, OlderSettingsKeepTheirDepthAndResetTheDecay)
{
    SettingsMap map;
    map.put(QStringLiteral("StructureShown"), true);
    map.put(QStringLiteral("Structure:Depth"), 7);
    map.put(QStringLiteral("Structure:Decay"), 10.0);
    // Version 3 replaces the stored 10 by 256, while version 4 keeps it. The state starts hidden
    // and with a decay of 50, so a value left untouched by read() would be noticed.
    for (const auto& [version, decay] : {std::pair{3, 256.0}, std::pair{4, 10.0}}) {
        EMSliceRendererState state;
        state.shown().set(false);
        state.decay.set(50.0);
        state.read(map, version);
        EXPECT_TRUE(state.isShown()) << version;
        EXPECT_EQ(state.depth.value(), 7) << version;
        EXPECT_EQ(state.decay.value(), decay) << version;
    }
}

}  // namespace
}  // namespace tessaro
