#include "tools/generators/spherepacker/BinLevel.h"
#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/SphereSet.h"
#include "tools/generators/spherepacker/tests/PackerTestSupport.h"

#include "core/errors/FatalError.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::packer {
namespace {

using namespace testsupport;

// A unit box of edges 1 x ey x ez with one level of bins.
PackerSettings unitBox(double ey = 1.0, double ez = 1.0, int bins = 4)
{
    PackerSettings s;
    s.boxX = 1.0;
    s.boxY = ey;
    s.boxZ = ez;
    s.nx = 100;
    s.ny = static_cast<int>(std::lround(100 * ey));
    s.nz = static_cast<int>(std::lround(100 * ez));
    s.voxelLength = 0.01;
    s.binsX = bins;
    s.binsY = static_cast<int>(std::lround(bins * ey));
    s.binsZ = static_cast<int>(std::lround(bins * ez));
    s.levels = 1;
    s.forceRange = 1.0 / bins;
    s.materials.assign(16, ConstituentMaterial());
    return s;
}

SphereSet spheres(const std::vector<std::array<double, 4>>& list, PackerSettings& s)
{
    SphereSet set;
    set.allocate(static_cast<std::uint32_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        set.positions[i] = Vec3<double>(list[i][0], list[i][1], list[i][2]);
        set.radii[i] = list[i][3];
        set.materials[i] = 1;
    }
    s.sphereCount = static_cast<int>(list.size());
    s.alpha.assign(list.size(), 8.0);
    s.thresholds = {set.maxRadius()};
    return set;
}

std::vector<BinLevel> filledBins(SphereSet& set, const PackerSettings& s)
{
    std::vector<BinLevel> levels(1);
    levels[0].init(0, s.binsX, s.binsY, s.binsZ);
    rebuildBins(levels, set, s, true);
    return levels;
}

TEST(SphereSetTest, ClearedBinsAreEmptyAndRefillAsBefore)
{
    PackerSettings s = unitBox();
    SphereSet set = spheres({{0.1, 0.1, 0.1, 0.05}, {0.6, 0.6, 0.6, 0.05}}, s);
    std::vector<BinLevel> levels = filledBins(set, s);
    BinLevel& level = levels[0];
    const int home = set.binIndex[0];
    ASSERT_EQ(level.own(home).size(), 1u);
    clearBins(level);
    for (int b = 0; b < level.binCount; ++b) {
        EXPECT_EQ(level.own(b).size(), 0u) << b;
        EXPECT_EQ(level.other(b).size(), 0u) << b;
    }
    rebuildBins(levels, set, s, false);
    EXPECT_EQ(level.own(home).size(), 1u);
    EXPECT_EQ(*level.own(home).begin(), 0);
}

TEST(SphereSetTest, RescalesTheClosestPairToContactAcrossThePeriodicFace)
{
    // Apart in neighbouring bins, and the closest pair through the x face.
    PackerSettings s = unitBox();
    SphereSet set = spheres({{0.02, 0.5, 0.5, 0.01}, {0.9, 0.5, 0.5, 0.01}, {0.5, 0.5, 0.5, 0.01}}, s);
    auto levels = filledBins(set, s);
    ASSERT_TRUE(rescaleAllLevels(levels, set, s));
    // Distance 0.12 through the face over the radius sum 0.02.
    EXPECT_NEAR(set.bScale, 6.0, 1e-12);
    EXPECT_NEAR(set.radii[0], 0.06, 1e-12);

    // A single sphere has no partner: nothing changes, and no infinite radii
    // arise when no pair lies within the bins either.
    SphereSet one = spheres({{0.5, 0.5, 0.5, 0.01}}, s);
    auto oneLevels = filledBins(one, s);
    EXPECT_FALSE(rescaleAllLevels(oneLevels, one, s));
    EXPECT_EQ(one.radii[0], 0.01);
    PackerSettings wide = unitBox(1.0, 1.0, 8);
    SphereSet far = spheres({{0.1, 0.1, 0.1, 0.01}, {0.6, 0.6, 0.6, 0.01}}, wide);
    auto farLevels = filledBins(far, wide);
    EXPECT_FALSE(rescaleAllLevels(farLevels, far, wide));
    EXPECT_EQ(far.radii[1], 0.01);
    EXPECT_EQ(far.bScale, 1.0);
}

TEST(SphereSetTest, PairForceFollowsTheDecayLaw)
{
    PackerSettings s = unitBox();
    struct Case
    {
        double gap;
        double expected; // magnitude on each sphere
    };
    const double range = s.forceRange;
    // Overlap counts as gap 0; beyond the range nothing acts.
    const std::vector<Case> cases = {{-0.01, 1.0},
                                     {0.05, (range - 0.05) / range * std::exp(-8.0 * 0.05)},
                                     {0.2, (range - 0.2) / range * std::exp(-8.0 * 0.2)},
                                     {0.3, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        const double x1 = 0.3 + 0.1 + c.gap;
        SphereSet set = spheres({{0.3, 0.5, 0.5, 0.05}, {x1, 0.5, 0.5, 0.05}}, s);
        auto levels = filledBins(set, s);
        computeAllForces(levels, set, s);
        EXPECT_NEAR(set.forces[0].x, -c.expected, 1e-12);
        EXPECT_NEAR(set.forces[1].x, c.expected, 1e-12);
        EXPECT_EQ(set.forces[0].y, 0.0);
        EXPECT_EQ(set.forces[1].z, 0.0);
    }
}

TEST(SphereSetTest, MoveWrapsOnlyBeyondTheEdge)
{
    PackerSettings s = unitBox();
    SphereSet set = spheres({{0.5, 0.9995, 0.0005, 0.01}}, s);
    set.forces[0] = Vec3<double>(500.0, 1.0, -1.0);
    set.move(s, 0.001);
    EXPECT_DOUBLE_EQ(set.positions[0].x, 1.0); // exactly the edge stays
    EXPECT_NEAR(set.positions[0].y, 0.0005, 1e-12);
    EXPECT_NEAR(set.positions[0].z, 0.9995, 1e-12);
}

// The fresh start: classes by the cumulative counts, alpha 8 or, with
// ForceControl, 8 dmax / (2 r); pack mode 1 starts in a one-voxel column
// just below the top of the box.
TEST(SphereSetTest, FreshStartTakesTheClassesInOrderAndScalesAlphaByRadius)
{
    for (const bool control : {false, true}) {
        for (const int mode : {0, 1}) {
            SCOPED_TRACE(std::to_string(mode) + (control ? " with ForceControl" : ""));
            PackerSettings s = unitBox(1.0, 2.0);
            s.packMode = mode;
            s.forceControl = control;
            s.classes.diameter = {0.2, 0.1};
            s.classes.cumulative = {0, 1, 3};
            s.classes.material = {1, 2};
            s.dmax = 0.2;
            s.sphereCount = 3;
            SphereSet set;
            initSphereSet(set, s);
            ASSERT_EQ(set.count, 3u);
            EXPECT_EQ(set.radii, (std::vector<double>{0.1, 0.05, 0.05}));
            EXPECT_EQ(set.materials, (std::vector<std::int32_t>{1, 2, 2}));
            EXPECT_EQ(s.alpha, control ? (std::vector<double>{8.0, 16.0, 16.0}) : std::vector<double>(3, 8.0));
            EXPECT_EQ(set.bScale, 1.0);
            for (std::uint32_t i = 0; i < set.count; ++i) {
                EXPECT_EQ(set.forces[i].x, 0.0);
                const Vec3<double>& p = set.positions[i];
                if (mode == 0) {
                    EXPECT_TRUE(p.x >= 0.0 && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0 && p.z >= 0.0 && p.z <= 2.0);
                } else {
                    EXPECT_NEAR(p.x, 0.5, s.voxelLength / 2.0);
                    EXPECT_NEAR(p.y, 0.5, s.voxelLength / 2.0);
                    EXPECT_NEAR(p.z, 2.0 - s.dmax, s.dmax / 2.0);
                }
            }
        }
    }
}

// The .tpc and .cni files of a few spheres, read back line by line.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(SphereSetTest, WritesPairGapsAndContactsWithTheNearestImagePerAxis)
{
    // Box 1 x 2 x 1: spheres 0 and 1 are 0.1 apart through the x face, 0 and
    // 2 are 0.2 apart through the y face of edge 2 (not 1 - d of a unit box).
    PackerSettings s = unitBox(2.0);
    s.outputName = "gaps";
    s.fileComment = "three spheres";
    s.twoPointCorrelation = 1;
    s.analyzeContacts = true;
    s.contactDistance = 0.08;
    SphereSet set = spheres({{0.05, 0.1, 0.5, 0.04}, {0.95, 0.1, 0.5, 0.02}, {0.05, 1.9, 0.5, 0.06}}, s);
    set.writeResults(s);
    const auto tpc = lines(readText("gaps.tpc"));
    ASSERT_EQ(tpc.size(), 5u);
    EXPECT_EQ(tpc[0].rfind("// .tpc file recorded on ", 0), 0u);
    EXPECT_EQ(tpc[1], "// three spheres");
    EXPECT_EQ(tpc[2], "1 2 4.00000e-02");
    EXPECT_EQ(tpc[3], "1 3 1.00000e-01");
    EXPECT_EQ(tpc[4], "2 3 1.43607e-01"); // sqrt(0.1^2 + 0.2^2) - 0.08
    // The gap 0.1 does not count at 0.08; 0.04 does.
    const auto cni = lines(readText("gaps.cni"));
    ASSERT_EQ(cni.size(), 9u);
    EXPECT_EQ(cni[2], "contactDistance        = 8.00e-02");
    EXPECT_EQ(cni[3], "numberOfContactst      = 1");
    EXPECT_EQ(cni[4], "meanCoordinationNumber = 0.67");
    EXPECT_EQ(cni[5], "sphere: contacts");
    EXPECT_EQ(cni[6], "1: 2");
    EXPECT_EQ(cni[7], "2: 1");
    EXPECT_EQ(cni[8], "3:");

    // A gap equal to the contact distance is no contact.
    s.contactDistance = 0.1;
    s.twoPointCorrelation = 0;
    set.writeResults(s);
    EXPECT_EQ(lines(readText("gaps.cni"))[3], "numberOfContactst      = 1");
}

TEST(SphereSetTest, ContactNeedsAGapBelowTheContactDistance)
{
    // Binary fractions, so that the gap through the x face is exact: centres
    // 0.125 apart, radii 1/32 and rB. Each case with the gap file (all pairs)
    // and without it (cell list).
    struct Case
    {
        double rB;
        double distance;
        const char* contacts;
    };
    for (const Case& c : std::vector<Case>{{0.03125, 0.0625, "0"},   // gap equals the distance
                                           {0.03125, 0.09375, "1"},  // gap below it
                                           {0.125, 0.0, "1"}}) {     // overlap at distance 0
        for (const int tpc : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.distance) + (tpc ? " all pairs" : " cells"));
            PackerSettings s = unitBox();
            s.outputName = "tie";
            s.twoPointCorrelation = tpc;
            s.analyzeContacts = true;
            s.contactDistance = c.distance;
            SphereSet set = spheres({{0.0625, 0.5, 0.5, 0.03125}, {0.9375, 0.5, 0.5, c.rB}}, s);
            set.writeResults(s);
            const auto cni = lines(readText("tie.cni"));
            ASSERT_EQ(cni.size(), 8u);
            EXPECT_EQ(cni[3], std::string("numberOfContactst      = ") + c.contacts);
        }
    }
}

TEST(SphereSetTest, ContactsByCellsEqualThoseOfAllPairs)
{
    // Random spheres in a box long enough along z for the cell list; the
    // .cni written beside the .tpc (all pairs) and without it must agree.
    PackerSettings s = unitBox(1.0, 1.5);
    s.analyzeContacts = true;
    s.contactDistance = 0.01;
    std::vector<std::array<double, 4>> list;
    std::uint64_t state = 12345;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 400; ++i)
        list.push_back({next(), next(), 1.5 * next(), 0.02 + 0.02 * next()});
    SphereSet set = spheres(list, s);
    s.outputName = "cells";
    set.writeResults(s);
    s.outputName = "pairs";
    s.twoPointCorrelation = 1;
    set.writeResults(s);
    const auto a = lines(readText("cells.cni"));
    const auto b = lines(readText("pairs.cni"));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 2; k < a.size(); ++k)
        ASSERT_EQ(a[k], b[k]) << k;
    EXPECT_NE(a[3], "numberOfContactst      = 0");
}

TEST(SphereSetTest, WidthsFollowTheDigitsOfTheSphereCount)
{
    struct Case
    {
        int n;
        std::string firstPair;
        std::string firstSphere;
    };
    for (const Case& c : std::vector<Case>{{1, "", "1:"}, {9, "1 2 ", "1:"}, {10, "1  2 ", " 1:"}}) {
        SCOPED_TRACE(c.n);
        PackerSettings s = unitBox();
        s.outputName = "widths";
        s.twoPointCorrelation = 1;
        s.analyzeContacts = true;
        std::vector<std::array<double, 4>> list;
        for (int i = 0; i < c.n; ++i)
            list.push_back({0.05 + 0.1 * i, 0.5, 0.5, 0.01});
        SphereSet set = spheres(list, s);
        set.writeResults(s);
        const auto tpc = lines(readText("widths.tpc"));
        ASSERT_EQ(tpc.size(), 2u + static_cast<std::size_t>(c.n * (c.n - 1) / 2));
        if (c.n > 1) {
            EXPECT_EQ(tpc[2].substr(0, c.firstPair.size()), c.firstPair);
        }
        const auto cni = lines(readText("widths.cni"));
        EXPECT_EQ(cni[6], c.firstSphere);
        if (c.n == 1) {
            EXPECT_EQ(cni[4], "meanCoordinationNumber = 0.00");
        }
    }
}

TEST(SphereSetTest, RestartReadsBackWhatTheResultsWrote)
{
    PackerSettings s = unitBox();
    s.outputName = "state";
    s.randomSeed = 42;
    s.step = 0.0005;
    s.scFactor = 0.5;
    SphereSet set = spheres({{0.1, 0.2, 0.3, 0.04}, {0.6, 0.7, 0.8, 0.05}}, s);
    set.bScale = 2.0;
    set.materials[1] = 3;
    s.alpha = {8.0, 12.5};
    set.writeResults(s);

    PackerSettings r = unitBox();
    r.restart = true;
    r.restartTadFile = "state.tad";
    r.restartTextFile = "restart.txt";
    r.sphereCount = 3; // one alpha more than the file holds
    SphereSet back;
    FatalErrors fatal;
    // Three spheres asked of a file with two is an error.
    EXPECT_THROW(initSphereSet(back, r), FatalError);
    r.sphereCount = 2;
    initSphereSet(back, r);
    EXPECT_EQ(r.randomSeed, 42);
    EXPECT_DOUBLE_EQ(r.step, 0.0005);
    EXPECT_DOUBLE_EQ(back.bScale, 2.0);
    EXPECT_EQ(r.alpha, (std::vector<double>{8.0, 12.5}));
    for (std::size_t i = 0; i < 2; ++i) {
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(back.positions[i][a], set.positions[i][a], 1e-12);
        EXPECT_NEAR(back.radii[i], set.radii[i], 1e-12);
        EXPECT_EQ(back.materials[i], set.materials[i]);
    }

    // A restart text with fewer alphas than spheres: the rest stay 0, not the
    // values a fresh start would give.
    writeText("short.txt", "Stipavo-Restart-Informations: 42 0.000500 0.500000 2.000000\n3.50000000e+00 ");
    PackerSettings shortText = unitBox();
    shortText.restart = true;
    shortText.restartTadFile = "state.tad";
    shortText.restartTextFile = "short.txt";
    shortText.sphereCount = 2;
    SphereSet partial;
    initSphereSet(partial, shortText);
    EXPECT_EQ(shortText.alpha, (std::vector<double>{3.5, 0.0}));
}

} // namespace
} // namespace tessaro::packer
