/*
 * Checks the object-generator factory and the helpers used with it. Two tests drive
 * TADGenerator::create from a SettingsMap: one fixes which type texts are accepted, the other
 * sends a generator through create, writeToMap and create again and compares the written texts.
 * The remaining two check the weighted index draw and the longest and shortest domain edge. The
 * draw test depends on the state of the global random generator, so it seeds right before the call
 * under test.
 */
#include "generators/objectgenerators/TADGenerator.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/tests/GeneratorTestSupport.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(TADGeneratorTest, FactoryMatchesTypeExactlyAfterRemovingQuotes)
{
    // A null created means that create must refuse the text; otherwise it is the name the built
    // generator has to report.
    struct Case {
        const char* text;
        const char* created;
    };
    // The first text carries its quotes inside the string, and they must be gone before the
    // comparison. The next two differ from it in case alone and must not match, so the lookup may
    // not fold case.
    const Case cases[] = {
        {"\"SphereGenerator\"", "SphereGenerator"},
        {"sphereGenerator", nullptr},
        {"SPHEREGENERATOR", nullptr},
        {"HollowSphereGenerator", "HollowSphereGenerator"},
        {"EllipsoidGenerator", "EllipsoidGenerator"},
        {"BoxGenerator", "BoxGenerator"},
        {"PlanarPolyhedronGenerator", "PlanarPolyhedronGenerator"},
        {"ConvexPolyhedronGenerator", "ConvexPolyhedronGenerator"},
        {"PyramidGenerator", "PyramidGenerator"},
        {"CombinedGenerator", "CombinedGenerator"},
        {"ShortCircularFiberGenerator", "ShortCircularFiberGenerator"},
        {"ShortArbitraryFiberGenerator", "ShortArbitraryFiberGenerator"},
        {"InfiniteRosettaFiberGenerator", "InfiniteRosettaFiberGenerator"},
        {"ShortTriangleFiberGenerator", nullptr},
    };
    for (const Case& c : cases) {
        SettingsMap map;
        // Type is stored under the prefix Gen, so create has to look it up relative to the map's
        // current prefix.
        map.push(QStringLiteral("Gen"));
        map.put(QStringLiteral("Type"), QString::fromLatin1(c.text));
        const auto g = TADGenerator::create(map, PresentRelease, 0);
        if (!c.created) {
            EXPECT_EQ(g, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(g, nullptr) << c.text;
        EXPECT_EQ(g->name(), QString::fromLatin1(c.created));
        // create works on the caller's map; a prefix left pushed would shift the caller's later
        // lookups.
        EXPECT_EQ(map.currentPrefix(), QStringLiteral("Gen"));
    }
    SettingsMap empty;
    EXPECT_EQ(TADGenerator::create(empty, PresentRelease, 0), nullptr);
}

// Every generator the factory builds writes settings that build the same
// generator again, which writes the same text.
TEST(TADGeneratorTest, WrittenSettingsReadBackUnchanged)
{
    const char* names[] = {"SphereGenerator",
                           "HollowSphereGenerator",
                           "EllipsoidGenerator",
                           "BoxGenerator",
                           "PlanarPolyhedronGenerator",
                           "ConvexPolyhedronGenerator",
                           "PyramidGenerator",
                           "CombinedGenerator",
                           "ShortHollowFiberGenerator",
                           "ShortRosettaFiberGenerator",
                           "ShortArbitraryFiberGenerator",
                           "InfiniteCelluloseFiberGenerator",
                           "InfiniteAngularFiberGenerator"};
    for (int variant : {0, 2}) {
        for (const char* name : names) {
            SettingsMap in;
            // Type is the one setting given, so the rest of the round trip runs on the values a
            // generator has without input.
            in.put(QStringLiteral("Type"), QString::fromLatin1(name));
            auto first = TADGenerator::create(in, PresentRelease, variant);
            ASSERT_NE(first, nullptr) << name;
            SettingsMap written;
            EXPECT_TRUE(first->writeToMap(written));
            auto second = TADGenerator::create(written, PresentRelease, variant);
            ASSERT_NE(second, nullptr) << name;
            SettingsMap again;
            second->writeToMap(again);
            // The input holds just Type and cannot serve as the reference; the first written text
            // does.
            EXPECT_EQ(again.toText(false, true), written.toText(false, true)) << name;
            EXPECT_EQ(written.getString(QStringLiteral("Type")), QString::fromLatin1(name));
        }
    }
}

TEST(TADGeneratorTest, DrawIndexTakesTheFirstRunningSumAboveTheDraw)
{
    // The draw is the first step of the generator after seeding.
    const double u[] = {0.1, 0.3, 0.9};
    struct Case {
        std::vector<double> probabilities;
        int expected[3];
    };
    // Running sums of the first list are 0.25, 0.5 and 1.0, so draws near 0.1, 0.3 and 0.9 give 0,
    // 1 and 2. The second list ends at 0.6: a draw near 0.9 exceeds each sum and must fall to the
    // last index. Its 0.3 must still give 1, which rules out scaling the draw by the total (0.3 *
    // 0.6 = 0.18 would give 0).
    const Case cases[] = {
        {{0.25, 0.25, 0.5}, {0, 1, 2}},
        {{0.25, 0.25, 0.1}, {0, 1, 2}},
        {{1.0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 3; ++k) {
            // Find a seed whose first draw lies in the wanted band.
            std::uint64_t seed = 1;
            for (;; ++seed) {
                seedRandom(seed);
                const double v = randomUnit();
                // The band of 0.02 keeps the draw clear of the sums: 0.28 to 0.32, for example,
                // lies between 0.25 and 0.5.
                if (std::abs(v - u[k]) < 0.02)
                    break;
            }
            // The search has used up the draw, so the same seed is set again and the call below
            // sees v as its next number.
            seedRandom(seed);
            // The call empties its list, while the case is needed for three draws, hence a copy
            // each time.
            std::vector<double> list = c.probabilities;
            EXPECT_EQ(drawIndexByProbability(list), c.expected[k]);
            EXPECT_TRUE(list.empty());
        }
    }
}

TEST(TADGeneratorTest, DomainLengthsFromCountsAndPlanarAxes)
{
    Domain d;
    // The edges are 100, 50 and 20 voxels of 1e-6, that is 1e-4, 5e-5 and 2e-5. In the planar
    // calls the given axis is left out: without z the shortest edge is 5e-5, without x it is 2e-5
    // again. Axis 3 does not exist and must give 0.
    d.setByVoxelNumber({0.0, 0.0, 0.0}, 100, 50, 20, 1e-6, {false, false, false});
    EXPECT_DOUBLE_EQ(largestDomainLength(d, false, 0), 1e-4);
    EXPECT_DOUBLE_EQ(smallestDomainLength(d, false, 0), 2e-5);
    EXPECT_DOUBLE_EQ(largestDomainLength(d, true, 2), 1e-4);
    EXPECT_DOUBLE_EQ(smallestDomainLength(d, true, 2), 5e-5);
    EXPECT_DOUBLE_EQ(smallestDomainLength(d, true, 0), 2e-5);
    EXPECT_DOUBLE_EQ(largestDomainLength(d, true, 3), 0.0);

    Domain byLength;
    byLength.setByLength({0.0, 0.0, 0.0}, {3e-5, 1e-5, 2e-5}, 1e-6, {false, false, false});
    EXPECT_DOUBLE_EQ(largestDomainLength(byLength, false, 0), 3e-5);
    EXPECT_DOUBLE_EQ(smallestDomainLength(byLength, false, 0), 1e-5);
}

}  // namespace
}  // namespace tessaro
