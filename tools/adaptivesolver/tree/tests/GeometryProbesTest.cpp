#include "tools/adaptivesolver/tree/GeometryProbes.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/BoxPointWalk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tessaro::Ramix {
namespace {

// A boundary box [0,8)^3 with the -x and +x faces of the given types.
BoundarySetup boundary(const std::string& low, const std::string& high)
{
    const SettingsNode cells("cells", "<domain>(0,0,0)(8,8,8)</domain><(-1,0,0)>" + low + "</(-1,0,0)><(1,0,0)>" +
                                          high + "</(1,0,0)>");
    return BoundarySetup(cells);
}

TEST(GeometryProbesTest, WrapsAcrossPeriodicAndMirrorFacesOnly)
{
    struct Case {
        const char* low;
        const char* high;
        std::int16_t x;
        bool wrapped;
        std::int16_t result;
    };
    const Case cases[] = {
        {"Periodic", "Periodic", -1, true, 7},    {"PeriodicIn", "PeriodicOut", 8, true, 0},
        {"Periodic", "Periodic", -9, true, -1},   {"Symmetric", "Symmetric", -1, true, 0},
        {"Symmetric", "Symmetric", -3, true, 2},  {"Symmetric", "Symmetric", 8, true, 7},
        {"SymmetricIn", "Periodic", -1, false, -1}, {"NoSlip", "NoSlip", 9, false, 9},
        {"VinPoutIn", "VinPoutOut", 3, true, 3},
    };
    for (const Case& c : cases) {
        VoxelPoint p{c.x, 2, 3};
        EXPECT_EQ(boundary(c.low, c.high).wrapPoint(p), c.wrapped) << c.low << " " << c.x;
        EXPECT_EQ(p[0], c.result) << c.low << " " << c.x;
        EXPECT_EQ(p[1], 2);
    }
}

TEST(GeometryProbesTest, StructureValuesBeyondTheFacesAndOutsideTheGrid)
{
    StructureGrid grid{fromString<Box>("(0,0,0)(8,8,4)"), std::vector<std::uint8_t>(256, 0), boundary("NoSlip", "Periodic")};
    grid.values[(3 * 8 + 2) * 4 + 1] = 5;
    EXPECT_EQ(grid.value({3, 2, 1}), 5);
    EXPECT_EQ(grid.value({11, 2, 1}), 5) << "periodic +x";
    // Stopped at the NoSlip face: the stripes of the coordinate sum.
    EXPECT_EQ(grid.value({-1, 0, 0}), 2);
    EXPECT_EQ(grid.value({-2, 0, 0}), 2);
    EXPECT_EQ(grid.value({-3, 0, 0}), 0);
    // Inside the boundary box, outside the grid's own box: structure.
    EXPECT_EQ(grid.value({1, 1, 6}), 1);

    GeometryCriterion criterion;
    EXPECT_TRUE(criterion.isOpen({-5, 0, 0}));
    criterion.structure = grid;
    EXPECT_TRUE(criterion.isOpen({0, 0, 0}));
    EXPECT_FALSE(criterion.isOpen({3, 2, 1}));
    FieldGrid field{fromString<Box>("(0,0,0)(8,8,4)"), std::vector<float>(256, 0.0f), boundary("Periodic", "Periodic")};
    field.values[0] = -0.0f;
    field.values[1] = std::numeric_limits<float>::quiet_NaN();
    field.values[2] = 3.5f;
    criterion.field = field;
    EXPECT_TRUE(criterion.isOpen({0, 0, 0})) << "-0.0 is open";
    EXPECT_FALSE(criterion.isOpen({0, 0, 1})) << "NaN is closed";
    EXPECT_EQ(field.valueAt({0, 0, 5}), 0.0) << "outside the field box";
    EXPECT_EQ(field.valueAt({8, 0, 2}), 3.5) << "the wrapped voxel across a periodic side";
}

// Pairs of a field numbered by its own index: the second value is the next
// voxel along the axis, from the last voxel the first one of the box.
TEST(GeometryProbesTest, FieldPairsTakeTheNextVoxelAlongTheAxisWrappingInTheBox)
{
    FieldGrid field{fromString<Box>("(0,0,0)(8,8,4)"), std::vector<float>(256), boundary("Periodic", "NoSlip")};
    for (std::size_t k = 0; k < field.values.size(); ++k) {
        field.values[k] = static_cast<float>(k);
    }
    const auto at = [](int x, int y, int z) { return static_cast<double>((x * 8 + y) * 4 + z); };
    using Pair = std::pair<double, double>;
    EXPECT_EQ(field.pairAt({3, 2, 1}, 0), (Pair{at(3, 2, 1), at(4, 2, 1)}));
    EXPECT_EQ(field.pairAt({3, 2, 1}, 2), (Pair{at(3, 2, 1), at(3, 2, 2)}));
    EXPECT_EQ(field.pairAt({7, 7, 3}, 0), (Pair{at(7, 7, 3), at(0, 7, 3)}));
    EXPECT_EQ(field.pairAt({7, 7, 3}, 1), (Pair{at(7, 7, 3), at(7, 0, 3)}));
    EXPECT_EQ(field.pairAt({7, 7, 3}, 2), (Pair{at(7, 7, 3), at(7, 7, 0)}));
    EXPECT_EQ(field.pairAt({-1, 0, 0}, 0), (Pair{at(7, 0, 0), at(0, 0, 0)})) << "across the periodic -x face";
    EXPECT_EQ(field.pairAt({8, 0, 0}, 0), (Pair{0.0, 0.0})) << "beyond the NoSlip +x face";
    EXPECT_EQ(field.pairAt({1, 1, 6}, 0), (Pair{0.0, 0.0})) << "outside the field box";
}

TEST(GeometryProbesTest, VariationAlongAnAxis)
{
    StructureGrid grid{fromString<Box>("(0,0,0)(4,4,4)"), std::vector<std::uint8_t>(64, 0), boundary("Periodic", "Periodic")};
    // Each z line constant, lines differ: no variation along z, some along x.
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) {
            for (int z = 0; z < 4; ++z) {
                grid.values[static_cast<std::size_t>((x * 4 + y) * 4 + z)] = static_cast<std::uint8_t>(x == 2 ? 1 : 0);
            }
        }
    }
    const Box all = fromString<Box>("(0,0,0)(4,4,4)");
    EXPECT_FALSE(structureVariesAlong(grid, all, 2));
    EXPECT_FALSE(structureVariesAlong(grid, all, 1));
    EXPECT_TRUE(structureVariesAlong(grid, all, 0));
    EXPECT_FALSE(structureVariesAlong(grid, fromString<Box>("(1,0,0)(2,4,4)"), 0)) << "one voxel long";
    EXPECT_FALSE(structureVariesAlong(grid, fromString<Box>("(0,0,0)(0,4,4)"), 0)) << "empty box";

    FieldGrid field{all, std::vector<float>(64, 1.0f), boundary("Periodic", "Periodic")};
    EXPECT_FALSE(fieldVariesAlong(field, all, 1));
    field.values[5] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(fieldVariesAlong(field, fromString<Box>("(0,1,1)(1,2,2)"), 2)) << "a NaN is never uniform";
}

// The walk against plain nested loops in the same axis order; a stopping
// visitor ends it at the point it names.
TEST(GeometryProbesTest, BoxPointWalkNestsTheAxisOrderAndStopsWhereTheVisitorSays)
{
    const Box box = fromString<Box>("(-1,2,3)(1,5,5)");
    const std::int16_t order[3] = {2, 0, 1};
    std::vector<BoxPoint> expected;
    for (std::int16_t z = 3; z < 5; ++z) {
        for (std::int16_t x = -1; x < 1; ++x) {
            for (std::int16_t y = 2; y < 5; ++y) {
                expected.push_back({x, y, z});
            }
        }
    }
    std::vector<BoxPoint> seen;
    BoxPoint p{};
    EXPECT_FALSE(forEachBoxPoint(box, order, order + 3, p, [&](const BoxPoint& q) { seen.push_back(q); }));
    EXPECT_EQ(seen, expected);

    seen.clear();
    EXPECT_TRUE(forEachBoxPoint(box, order, order + 3, p, [&](const BoxPoint& q) {
        seen.push_back(q);
        return seen.size() == 5;
    }));
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(p, expected[4]) << "the point stays where the walk stopped";

    seen.clear();
    EXPECT_FALSE(forEachBoxPoint(box, order, order + 3, p, [&](const BoxPoint& q) {
        seen.push_back(q);
        return false;
    }));
    EXPECT_EQ(seen.size(), expected.size());

    // An empty extent on an outer or the inner axis visits nothing.
    for (const char* empty : {"(0,0,0)(2,0,2)", "(0,0,0)(2,2,-1)"}) {
        std::size_t calls = 0;
        EXPECT_FALSE(forEachBoxPoint(fromString<Box>(empty), order, order + 3, p, [&](const BoxPoint&) { ++calls; }));
        EXPECT_EQ(calls, 0u) << empty;
    }
}

}  // namespace
}  // namespace tessaro::Ramix
