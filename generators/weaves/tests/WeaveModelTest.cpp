#include "generators/weaves/WeaveModel.h"

#include "core/settings/SettingsMap.h"
#include "generators/weaves/SimpleWeaveDiagram.h"
#include "generators/weaves/tests/WeaveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using weavetest::fitAll;
using weavetest::roundThread;
using weavetest::simpleWeave;

using weavetest::d;
using weavetest::p;

TEST(WeaveModel, PlainWeaveWarpFollowsPeriodicSplineThroughArcPoints)
{
    WeaveModel m = simpleWeave(0, roundThread(d), roundThread(d), p, p, 2.5e-6);
    fitAll(m);
    ASSERT_EQ(m.levelDistances.size(), 2u);
    EXPECT_NEAR(m.levelDistances[0], d, 1e-15);
    const WeaveThread& warp = m.warpThreads[0];
    // Every crossing between two level changes: arc point, crossing, arc point.
    EXPECT_EQ(warp.getCurvePoints().size(), 6u);
    // scipy.interpolate.CubicSpline(bc_type="periodic") through the crossings
    // at d/2 and 3d/2 and arc points at pi/7 on circles of radius d.
    const double expected[][2] = {{0.0, 5e-05},
                                  {1e-05, 5.049157089533655e-05},
                                  {5e-05, 6.330840543280698e-05},
                                  {1e-04, 1e-04},
                                  {1.5e-04, 1.36691594567193e-04},
                                  {2.5e-04, 1.3669159456719302e-04},
                                  {3.3e-04, 7.624503961903564e-05}};
    for (const auto& e : expected)
        EXPECT_NEAR(warp.heightAt(e[0]), e[1], 1e-11) << "s = " << e[0];
    // The second warp is the first shifted by one pitch, and both stay at
    // their x.
    EXPECT_NEAR(m.warpThreads[1].heightAt(p), warp.heightAt(0.0), 1e-12);
    EXPECT_NEAR(warp.lateralAt(1.234e-4), 0.0, 1e-15);
    EXPECT_NEAR(m.warpThreads[1].lateralAt(3e-5), p, 1e-15);
    // The crimp (thread length over cell length) of that curve is 1.14426.
    double length = 0.0;
    const int steps = 20000;
    for (int k = 0; k < steps; ++k) {
        const double s0 = 2 * p * k / steps, s1 = 2 * p * (k + 1) / steps;
        length += std::hypot(s1 - s0, warp.heightAt(s1) - warp.heightAt(s0));
    }
    EXPECT_NEAR(length / (2 * p), 1.1442566390619129, 1e-5);
    double minZ = 1.0;
    EXPECT_NEAR(m.heightRange(minZ), 2 * d, 1e-12);
    EXPECT_NEAR(minZ, 0.0, 1e-12);
}

TEST(WeaveModel, PlainWeaveWeftsAlternateOverAndUnder)
{
    WeaveModel m = simpleWeave(0, roundThread(d), roundThread(d), p, p, 2.5e-6);
    fitAll(m);
    // Diagram 0,1,1,0: warp 0 below weft 0, warp 1 above it.
    const WeaveThread& weft0 = m.weftThreads[0][0];
    const WeaveThread& weft1 = m.weftThreads[0][1];
    EXPECT_NEAR(weft0.heightAt(0.0), 1.5 * d, 1e-12);
    EXPECT_NEAR(weft0.heightAt(p), 0.5 * d, 1e-12);
    EXPECT_NEAR(weft1.heightAt(0.0), 0.5 * d, 1e-12);
    EXPECT_NEAR(weft1.heightAt(p), 1.5 * d, 1e-12);
    EXPECT_NEAR(weft1.lateralAt(0.7 * p), p, 1e-15);
    EXPECT_NEAR(m.warpThreads[0].heightAt(0.0), 0.5 * d, 1e-12);
    EXPECT_NEAR(m.warpThreads[1].heightAt(0.0), 1.5 * d, 1e-12);
}

TEST(WeaveModel, CrossingShareFollowsCrimpFactor)
{
    // crimp 0, no overlap: a 2 mm warp over a 1 mm weft lies 0.5 mm above the
    // weft layer centre and the weft dips 1 mm.
    ThreadType warp = roundThread(2e-3);
    ThreadType weft = roundThread(1e-3);
    WeaveModel m = simpleWeave(0, weft, warp, 5e-3, 5e-3, 1e-4);
    const double Z0 = m.levelHeight(0);
    EXPECT_NEAR(m.crossingOffset(0, 0, 2e-3, 0.0), 0.5e-3, 1e-15);
    // Warp 1 lies above weft 0 (diagram entry 2 is 1).
    EXPECT_NEAR(m.warpThreads[1].getControlPoints()[0].z - Z0, 0.5e-3, 1e-15);
    EXPECT_NEAR(Z0 - m.weftThreads[0][0].getControlPoints()[1].z, 1e-3, 1e-15);
    // Straight weft with crimp 1, straight warp with crimp -1.
    for (double crimp : {1.0, -1.0}) {
        WeaveModel c = simpleWeave(0, weft, warp, 5e-3, 5e-3, 1e-4, 1, 1, 1, crimp);
        fitAll(c);
        const WeaveThread& t = crimp > 0 ? c.weftThreads[0][0] : c.warpThreads[0];
        EXPECT_NEAR(t.heightAt(0.0), t.heightAt(5e-3), 1e-12) << crimp;
        EXPECT_NEAR(t.heightAt(0.0), t.heightAt(2.7e-3), 1e-12) << crimp;
    }
}

TEST(WeaveModel, SimpleWeaveDiagrams)
{
    const struct
    {
        int kind, shift;
        std::vector<std::int32_t> diagram;
    } cases[] = {
        {0, 5, {0, 1, 1, 0}},
        {1, 1, {0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0}},
        {1, -1, {0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1}},
        {3, 1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(simpleWeaveDiagram(c.kind, 2, 2, 4, c.shift), c.diagram) << c.kind << " " << c.shift;
    const std::vector<std::int32_t> satin = simpleWeaveDiagram(2, 2, 2, 4, 2);
    ASSERT_EQ(satin.size(), 25u);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(satin[std::size_t(j + 5 * i)], (2 * i + j) % 5 == 4 ? 1 : 0) << i << "," << j;
    EXPECT_EQ(simpleWeaveRepeat(1, 3, 2, 4), 5);
    EXPECT_EQ(simpleWeaveRepeat(2, 3, 2, 7), 8);
}

TEST(WeaveModel, ReadingFillsCountsAndLists)
{
    SettingsMap map;
    map.put(QStringLiteral("NumberWeftThreads"), 1);
    map.put(QStringLiteral("NumberWarpThreads"), 0);
    map.put(QStringLiteral("WeftThreadActive"), QStringLiteral("NONE"));
    map.put(QStringLiteral("WeftLayerShift"), 0.001);
    map.put(QStringLiteral("WarpLayerShift"), 0.5);
    WeaveModel m;
    ASSERT_TRUE(m.readFromMap(map, 2));
    EXPECT_EQ(m.numberWeftThreads, 2u);
    EXPECT_EQ(m.numberWarpThreads, 2u);
    EXPECT_EQ(m.numberWeftLayers, 1u);
    EXPECT_EQ(m.weftThreads.size(), 1u);
    EXPECT_EQ(m.weaveDiagram, std::vector<std::int32_t>(4, 0));
    EXPECT_EQ(m.weftThreadActive, std::vector<bool>(2, true));
    // Release 2013 maps knew no warp shift and shifted the upper layers only.
    EXPECT_EQ(m.warpLayerShift, 0.0);
    EXPECT_EQ(m.weftLayerShift, (std::vector<double>{0.0, 0.001}));
    EXPECT_EQ(m.weftPitch.size(), 2u);
    EXPECT_EQ(m.weftLateralDeformation.size(), 4u);

    WeaveModel again;
    again.readFromMap(map, 5);
    EXPECT_EQ(again.warpLayerShift, 0.5);
    EXPECT_EQ(again.weftLayerShift, (std::vector<double>{0.001}));

    SettingsMap written;
    WeaveModel empty;
    empty.writeToMap(written);
    EXPECT_EQ(written.getString(QStringLiteral("WeaveDiagram")), QStringLiteral("NONE"));
    m.weaveDiagram = {0, 1, 1, 0, 2};
    m.writeToMap(written);
    WeaveModel back;
    back.readFromMap(written, 5);
    EXPECT_EQ(back.weaveDiagram, (std::vector<std::int32_t>{0, 1, 1, 0, 2}));
    EXPECT_EQ(back.weftPitch, m.weftPitch);
}

TEST(WeaveModel, LevelDistancesOfThreeLayers)
{
    // Warps of 2 and 1 mm, weft layers of at most 1, 3 and 1.5 mm (the
    // thickest weft of the top layer is missing, yet counts), overlap
    // 0.25 mm, 0.1 mm extra between layers 0 and 1. Worked by hand from
    // V = Hw - w, W_t = Hf_t - w and the shares q_t, r_t of each crimp sign.
    const std::vector<ThreadType> types{roundThread(0.5e-3), roundThread(1e-3), roundThread(1.5e-3),
                                        roundThread(2e-3), roundThread(3e-3)};
    const struct
    {
        double crimp;
        double d[4];
    } cases[] = {
        {0.4, {1.725e-3, 2.725e-3, 2.875e-3, 1.975e-3}},
        {-0.5, {1.5625e-3, 1.9125e-3, 2.0e-3, 1.9375e-3}},
    };
    for (const auto& c : cases) {
        WeaveModel m(2, 2, 3, std::vector<std::int32_t>(4, 0), {true, true, true, true, true, false}, 0.0,
                     {0.0, 0.0, 0.0}, {1e-4, 0.0}, c.crimp, 0.25e-3, std::vector<double>(6, 1e-2), {1e-2, 1e-2},
                     std::vector<double>(4, 0.0), std::vector<double>(12, 0.0), 1, 1, 1e-4);
        // Broadening thins a thread at its crossings only, not here.
        m.setWeftThreads(types, {1, 0, 4, 4, 1, 2}, {0.5, 0, 0, 0, 0, 0}, {});
        m.setWarpThreads(types, {3, 1}, {}, {});
        m.computeLevelDistances();
        ASSERT_EQ(m.levelDistances.size(), 4u);
        for (int t = 0; t < 4; ++t)
            EXPECT_NEAR(m.levelDistances[std::size_t(t)], c.d[t], 1e-15) << c.crimp << " d_" << t;
        EXPECT_NEAR(m.levelHeight(2), c.d[0] + c.d[1] + c.d[2], 1e-15) << c.crimp;
    }
}

TEST(WeaveModel, LevelsAvoidMissingWeftThreads)
{
    // Two layers, the upper weft at position 0 missing: a warp at the top
    // there drops one level; one at the bottom under a missing lower weft
    // rises one level.
    SettingsMap map;
    map.put(QStringLiteral("NumberWeftThreads"), 2);
    map.put(QStringLiteral("NumberWarpThreads"), 2);
    map.put(QStringLiteral("NumberWeftLayers"), 2);
    map.put(QStringLiteral("WeaveDiagram"), QStringLiteral("2,0,1,2"));
    map.put(QStringLiteral("WeftThreadActive"), QStringLiteral("1,1,0,1"));
    WeaveModel m;
    m.readFromMap(map, 5);
    m.adjustCrossingLevels();
    // The second warp then rises past the missing weft (the rule inverts the
    // change mark, so this pass ends unmarked and the levels stay).
    EXPECT_EQ(m.crossingLevels, (std::vector<std::int32_t>{1, 0, 2, 2}));
    EXPECT_EQ(m.weaveDiagram, (std::vector<std::int32_t>{2, 0, 1, 2}));

    map.put(QStringLiteral("WeaveDiagram"), QStringLiteral("0,2,1,1"));
    map.put(QStringLiteral("WeftThreadActive"), QStringLiteral("0,1,1,1"));
    m.readFromMap(map, 5);
    m.adjustCrossingLevels();
    EXPECT_EQ(m.crossingLevels[0], 1);
}

TEST(WeaveModel, InactiveWeftIsNoControlPointOfTheWarp)
{
    SettingsMap map;
    map.put(QStringLiteral("NumberWeftThreads"), 4);
    map.put(QStringLiteral("NumberWarpThreads"), 2);
    map.put(QStringLiteral("NumberWeftLayers"), 1);
    map.put(QStringLiteral("WeaveDiagram"), QStringLiteral("0,1,0,1,1,0,1,0"));
    map.put(QStringLiteral("WeftThreadActive"), QStringLiteral("1,1,0,1"));
    map.put(QStringLiteral("WeftPitch"), QStringLiteral("0.001,0.001,0.001,0.001"));
    map.put(QStringLiteral("WarpPitch"), QStringLiteral("0.001,0.001"));
    WeaveModel m;
    m.readFromMap(map, 5);
    const std::vector<ThreadType> types{roundThread(3e-4)};
    m.setWeftThreads(types, {}, {}, {});
    m.setWarpThreads(types, {}, {}, {});
    m.adjustCrossingLevels();
    m.computeLevelDistances();
    m.computeWeftPoints();
    m.computeWarpPoints();
    const auto& points = m.warpThreads[0].getControlPoints();
    ASSERT_EQ(points.size(), 4u);
    EXPECT_FALSE(points[2].isControl);
    EXPECT_TRUE(points[1].isControl);
    double minZ = 0.0;
    fitAll(m);
    // The missing weft is no thread: it is left out of the height.
    EXPECT_GT(m.heightRange(minZ), 0.0);
}

TEST(WeaveModel, WholeVoxelsToleratesRounding)
{
    EXPECT_EQ(wholeVoxels(400e-6, 2e-6), 200u);
    EXPECT_TRUE(isWholeVoxels(400e-6, 2e-6));
    EXPECT_EQ(wholeVoxels(4e-6 * 3.5, 4e-6), 4u);
    EXPECT_FALSE(isWholeVoxels(4e-6 * 3.5, 4e-6));
    EXPECT_EQ(wholeVoxels(0.0, 1e-6), 1u);
}

TEST(WeaveModel, LateralDeformationsPullGroupEnds)
{
    // Twill 2/2: every warp lies at the same level over two neighbouring
    // wefts, so each weft is at the end of such a pair under each warp.
    WeaveModel m = simpleWeave(1, roundThread(d), roundThread(d), p, p, 2.5e-6);
    std::vector<double> weft, warp;
    m.computeLateralDeformations(1e-5, 2e-5, weft, warp);
    ASSERT_EQ(weft.size(), 16u);
    ASSERT_EQ(warp.size(), 16u);
    // Weft 0 at warp 0: level 0; weft 3 (previous) has 0, weft 1 has 1.
    EXPECT_EQ(weft[0], -1e-5);
    // Weft 1 at warp 0: level 1, previous 0, next 1.
    EXPECT_EQ(weft[4], 1e-5);
    for (double v : warp)
        EXPECT_TRUE(v == 2e-5 || v == -2e-5);
}

// Two weft layers of three, three warps; crimp 0 and no overlap, so every
// level distance is the thread height H and each thread is displaced by half
// the other's height. Warp 0 passes through the levels 0, 1, 2; warp 1 has a
// top at level 1; warp 2 a bottom at level 1. The upper layer has its own
// pitch, which the cell length ignores.
TEST(WeaveModel, TwoLayerPointsFollowTheirLevels)
{
    const double H = 1e-3;
    ThreadType multifil = roundThread(H);
    multifil.type = QStringLiteral("Multifil");
    multifil.filamentOscillation = 1e-4;
    const std::vector<ThreadType> types{roundThread(H), multifil};
    const double shift = 5e-4;
    std::vector<double> warpLateral(9, 0.0);
    warpLateral[4] = 1e-5;  // warp 1 at weft position 1
    std::vector<double> weftLateral(18, 0.0);
    weftLateral[2 + (1 * 3 + 1) * 3] = 2e-5;  // weft (1, 1) at warp 2
    const struct
    {
        const char* name;
        std::vector<bool> active;
        double passY;  // warp 0 at weft position 1, between the layers
        bool passAbove;
    } cases[] = {
        // Half the upper level distance reaches the offset: the upper weft.
        {"all active", {true, true, true, true, true, true}, shift + 2.5e-3, true},
        {"upper weft missing", {true, true, true, true, false, true}, 2e-3, false},
    };
    for (const auto& c : cases) {
        WeaveModel m(3, 3, 2, {0, 1, 2, 1, 0, 0, 1, 2, 2}, c.active, 1e-4, {0.0, shift}, {0.0}, 0.0, 0.0,
                     {2e-3, 2e-3, 2e-3, 2.5e-3, 2.5e-3, 2.5e-3}, {2e-3, 2e-3, 2e-3}, warpLateral, weftLateral, 1, 1,
                     1e-4);
        m.setWeftThreads(types, {0, 0, 0, 1, 1, 1}, {}, {});
        // Type 7 is limited to the last type; a negative broadening is none.
        m.setWarpThreads(types, {0, 0, 7}, {0.0, -0.5, 0.0}, {});
        EXPECT_EQ(m.warpThreads[2].getThreadType().type, QStringLiteral("Multifil"));
        EXPECT_EQ(m.warpThreads[1].getBroadening(), 0.0);
        EXPECT_DOUBLE_EQ(m.lengthY(), 6e-3) << "layer 0's pitches only";
        m.computeLevelDistances();
        ASSERT_EQ(m.levelDistances.size(), 3u);
        for (const double dist : m.levelDistances)
            EXPECT_NEAR(dist, H, 1e-15);
        m.computeWeftPoints();
        m.computeWarpPoints();

        struct Expected
        {
            double x, y, z;
            std::int32_t level;
            double belowWidth, aboveWidth;
        };
        const double wide = H + 2e-4;
        const double upperAbove = c.passAbove ? wide : 0.0;
        const Expected warps[3][3] = {
            {{1e-4, 0.0, 0.5 * H, 0, 0.0, H},
             {1e-4, c.passY, 1.5 * H, 1, H, upperAbove},
             {1e-4, shift + 5e-3, 2.5 * H, 2, wide, 0.0}},
            {{2.1e-3, 0.0, 1.5 * H, 1, H, wide},
             {2.11e-3, 2e-3, 0.5 * H, 0, 0.0, H},
             {2.1e-3, 4e-3, 0.5 * H, 0, 0.0, H}},
            {{4.1e-3, shift, 1.5 * H, 1, H, wide},
             {4.1e-3, shift + 2.5e-3, 2.5 * H, 2, upperAbove, 0.0},
             {4.1e-3, shift + 5e-3, 2.5 * H, 2, wide, 0.0}},
        };
        for (int i = 0; i < 3; ++i) {
            const auto& points = m.warpThreads[std::size_t(i)].getControlPoints();
            ASSERT_EQ(points.size(), 3u);
            EXPECT_DOUBLE_EQ(m.warpThreads[std::size_t(i)].getPeriod(), 6e-3);
            for (int j = 0; j < 3; ++j) {
                const Expected& e = warps[i][j];
                const ThreadPoint& q = points[std::size_t(j)];
                const std::string where = std::string(c.name) + ": warp " + std::to_string(i) + " at " +
                                          std::to_string(j);
                EXPECT_NEAR(q.x, e.x, 1e-15) << where;
                EXPECT_NEAR(q.y, e.y, 1e-15) << where;
                EXPECT_NEAR(q.z, e.z, 1e-15) << where;
                EXPECT_EQ(q.level, e.level) << where;
                EXPECT_NEAR(q.belowWidth, e.belowWidth, 1e-15) << where;
                EXPECT_NEAR(q.aboveWidth, e.aboveWidth, 1e-15) << where;
                EXPECT_EQ(q.hasBelow, e.belowWidth > 0.0) << where;
                EXPECT_EQ(q.hasAbove, e.aboveWidth > 0.0) << where;
            }
        }

        // Weft (1, 1) over warp 0 (level 1), beside warp 1 (level 0) and
        // under warp 2 (level 2), which is a multifilament.
        const WeaveThread& weft = m.weftThreads[1][1];
        const auto& points = weft.getControlPoints();
        ASSERT_EQ(points.size(), 3u);
        EXPECT_DOUBLE_EQ(weft.getPeriod(), 6e-3);
        const Expected wefts[3] = {{1e-4, shift + 2.5e-3, 2.5 * H, 1, H, 0.0},
                                   {2.1e-3, shift + 2.5e-3, 2.5 * H, 0, 0.0, 0.0},
                                   {4.1e-3, shift + 2.5e-3 + 2e-5, 1.5 * H, 2, 0.0, wide}};
        for (int k = 0; k < 3; ++k) {
            const Expected& e = wefts[k];
            const ThreadPoint& q = points[std::size_t(k)];
            EXPECT_NEAR(q.x, e.x, 1e-15) << c.name << ": weft at " << k;
            EXPECT_NEAR(q.y, e.y, 1e-15) << c.name << ": weft at " << k;
            EXPECT_NEAR(q.z, e.z, 1e-15) << c.name << ": weft at " << k;
            EXPECT_EQ(q.level, e.level) << c.name << ": weft at " << k;
            EXPECT_NEAR(q.belowWidth, e.belowWidth, 1e-15) << c.name << ": weft at " << k;
            EXPECT_NEAR(q.belowHeight, e.belowWidth > 0.0 ? H : 0.0, 1e-15) << c.name << ": weft at " << k;
            EXPECT_NEAR(q.aboveWidth, e.aboveWidth, 1e-15) << c.name << ": weft at " << k;
            EXPECT_NEAR(q.aboveHeight, e.aboveWidth > 0.0 ? H : 0.0, 1e-15) << c.name << ": weft at " << k;
        }
    }
}

}  // namespace
}  // namespace tessaro
