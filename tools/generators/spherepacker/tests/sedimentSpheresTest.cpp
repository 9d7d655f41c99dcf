#include "tools/generators/spherepacker/GravityCell.h"
#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/SphereSet.h"
#include "tools/generators/spherepacker/sedimentSpheres.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::packer {
namespace {

// A pile box of 10 x 10 x 20 (lengths in metres) with one-unit spheres.
struct Pile
{
    PackerSettings s;
    SphereSet set;
    GravityGrid grid;
    NeighbourLists neighbours;

    explicit Pile(const std::vector<std::array<double, 4>>& list)
    {
        s.packMode = 1;
        s.boxX = 10.0;
        s.boxY = 10.0;
        s.boxZ = 20.0;
        s.voxelLength = 0.1;
        s.binsX = 4;
        s.binsY = 4;
        s.binsZ = 8;
        set.allocate(static_cast<std::uint32_t>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            set.positions[i] = Vec3<double>(list[i][0], list[i][1], list[i][2]);
            set.radii[i] = list[i][3];
        }
        grid.init(s);
        neighbours.assign(list.size(), {});
    }

    double gap(std::size_t i, std::size_t j) const
    {
        double d2 = 0.0;
        for (int a = 0; a < 3; ++a) {
            double d = std::fabs(set.positions[i][a] - set.positions[j][a]);
            if (a < 2)
                d = std::min(d, 10.0 - d);
            d2 += d * d;
        }
        return std::sqrt(d2) - set.radii[i] - set.radii[j];
    }
};

TEST(sedimentSpheresTest, FallsToTheFloorOrOntoASphereBelow)
{
    // Sphere 0 falls to the floor first (the lowest); sphere 1, offset by
    // half a radius, lands on it lift above contact and rolls off to the
    // floor; sphere 2, far away, falls to the floor.
    Pile pile({{5.0, 5.0, 6.0, 1.0}, {5.5, 5.0, 12.0, 1.0}, {1.0, 1.0, 15.0, 0.5}});
    ASSERT_TRUE(sedimentSpheres(pile.set, pile.s, pile.neighbours, pile.grid));
    EXPECT_DOUBLE_EQ(pile.set.positions[0].z, 1.0);
    EXPECT_DOUBLE_EQ(pile.set.positions[2].z, 0.5);
    EXPECT_DOUBLE_EQ(pile.set.positions[1].z, 1.0);
    EXPECT_GE(pile.gap(0, 1), 0.0);
    EXPECT_EQ(pile.set.positions[0].x, 5.0);
}

TEST(sedimentSpheresTest, ASphereOnThreeSpheresStaysOnThem)
{
    // Three touching spheres on the floor and one dropped over their centre:
    // it lands on all three, whose away-directions cancel.
    const double h = 2.0 / std::sqrt(3.0);
    Pile pile({{5.0, 5.0 + h, 1.0, 1.0},
               {5.0 - 1.0, 5.0 - h / 2.0, 1.0, 1.0},
               {5.0 + 1.0, 5.0 - h / 2.0, 1.0, 1.0},
               {5.0, 5.0, 10.0, 1.0}});
    ASSERT_TRUE(sedimentSpheres(pile.set, pile.s, pile.neighbours, pile.grid));
    // Centre height of a sphere resting on three touching equal spheres:
    // 1 + sqrt(4 - h^2), plus the lift of s / 500 (s = 1, the smallest radius).
    const double expected = 1.0 + std::sqrt(4.0 - h * h) + 1.0 / 500.0;
    EXPECT_NEAR(pile.set.positions[3].z, expected, 1e-9);
    EXPECT_EQ(pile.neighbours[3].size(), 3u);
    EXPECT_EQ(pile.set.positions[3].x, 5.0);
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_GT(pile.gap(3, j), 0.0);
}

TEST(sedimentSpheresTest, ASphereRightOnTopRollsOffInSomeDirection)
{
    Pile pile({{5.0, 5.0, 1.0, 1.0}, {5.0, 5.0, 10.0, 1.0}});
    ASSERT_TRUE(sedimentSpheres(pile.set, pile.s, pile.neighbours, pile.grid));
    EXPECT_DOUBLE_EQ(pile.set.positions[1].z, 1.0);
    EXPECT_GE(pile.gap(0, 1), 0.0);
}

TEST(sedimentSpheresTest, RestsWhenTheContactsGiveNoDirection)
{
    // Pack mode 0, where spheres still to drop count as contacts: sphere 1
    // lands right on sphere 0 and touches sphere 2 right above it. Both
    // contacts lie on its vertical, so there is no way to roll: it stays.
    Pile pile({{5.0, 5.0, 1.0, 1.0}, {5.0, 5.0, 4.0, 1.0}, {5.0, 5.0, 3.002 + 2.005, 1.0}});
    pile.s.packMode = 0;
    ASSERT_TRUE(sedimentSpheres(pile.set, pile.s, pile.neighbours, pile.grid));
    EXPECT_EQ(pile.neighbours[1], (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(pile.set.positions[1].x, 5.0);
    EXPECT_EQ(pile.set.positions[1].y, 5.0);
    EXPECT_NEAR(pile.set.positions[1].z, 3.0 + 1.0 / 500.0, 1e-12);
}

TEST(sedimentSpheresTest, ASphereThroughTheTopIsAContactWhereItsImageStopsAFall)
{
    // Pack mode 1. Sphere 0 reaches through the top face and rests; its
    // image at z = -0.5 stops sphere 1 right above it. The image is a
    // contact straight below, so sphere 1 rolls off and reaches the floor.
    Pile pile({{5.0, 5.0, 19.5, 1.0}, {5.0, 5.0, 10.0, 1.0}});
    ASSERT_TRUE(sedimentSpheres(pile.set, pile.s, pile.neighbours, pile.grid));
    EXPECT_EQ(pile.set.positions[0].z, 19.5);
    EXPECT_DOUBLE_EQ(pile.set.positions[1].z, 1.0);
    const double dx = pile.set.positions[1].x - 5.0;
    const double dy = pile.set.positions[1].y - 5.0;
    EXPECT_GE(dx * dx + dy * dy + 1.5 * 1.5, 4.0);
}

TEST(sedimentSpheresTest, PileSearchStopsOneLayerBelowTheFirstLanding)
{
    // A 20 x 20 x 20 box with layers one unit high. In the falling sphere's
    // column, three floor spheres B (layer 3, 3.3 off its axis at 120
    // degrees) give the first landing from the top; F (layer 1, right below)
    // would hold it higher but lies two layers below that landing, so the
    // pile search never sees it.
    const double h = 3.3;
    const double c = std::cos(2.0 * std::acos(-1.0) / 3.0);
    const double sn = std::sin(2.0 * std::acos(-1.0) / 3.0);
    Pile pile({{10.0, 10.0, 15.0, 0.5},
               {10.0 + h, 10.0, 3.2, 3.2},
               {10.0 + h * c, 10.0 + h * sn, 3.2, 3.2},
               {10.0 + h * c, 10.0 - h * sn, 3.2, 3.2},
               {10.0, 10.0, 1.5, 3.4}});
    pile.s.boxX = 20.0;
    pile.s.boxY = 20.0;
    pile.s.binsX = 3;
    pile.s.binsY = 3;
    pile.s.binsZ = 20;
    pile.grid.init(pile.s);
    const std::vector<Vec3<double>> before(pile.set.positions.begin() + 1, pile.set.positions.end());
    ASSERT_TRUE(sedimentSpheres(pile.set, pile.s, pile.neighbours, pile.grid));
    // Touching height on the B: z_B + sqrt((r + r_B)^2 - h^2), then the lift
    // s / 500 with s = 0.5; on F it would be 1.5 + 3.4 + 0.5.
    const double onB = 3.2 + std::sqrt(3.7 * 3.7 - h * h) + 0.5 / 500.0;
    EXPECT_NEAR(pile.set.positions[0].z, onB, 1e-9);
    EXPECT_EQ(pile.neighbours[0], (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(pile.set.positions[0].x, 10.0);
    EXPECT_DOUBLE_EQ(pile.set.positions[0].y, 10.0);
    // The floor spheres rest through the pass.
    for (std::size_t k = 1; k < 5; ++k)
        EXPECT_EQ(pile.set.positions[k], before[k - 1]) << k;
}

TEST(sedimentSpheresTest, SortsByFallingHeightKeepingTies)
{
    std::vector<std::int32_t> indices = {0, 1, 2, 3, 4};
    std::vector<double> heights = {1.0, 3.0, 2.0, 3.0, 0.5};
    sortByHeight(indices, heights);
    EXPECT_EQ(indices, (std::vector<std::int32_t>{1, 3, 2, 0, 4}));
    EXPECT_EQ(heights, (std::vector<double>{3.0, 3.0, 2.0, 1.0, 0.5}));
    EXPECT_FALSE(neighbourListsDiffer({{1, 2}, {}}, {{1, 2}, {}}));
    EXPECT_TRUE(neighbourListsDiffer({{1, 2}, {}}, {{2, 1}, {}}));
    EXPECT_TRUE(neighbourListsDiffer({{1}}, {{1, 2}}));
}

} // namespace
} // namespace tessaro::packer
