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

// A field of one image with one entry per voxel over the box, which is
// also its image grid.
FieldGrid oneImageField(const Box& box, float fill, const BoundarySetup& sides)
{
    FieldGrid field;
    field.box = box;
    field.grid = box;
    field.boundary = sides;
    field.images = {{std::vector<float>(static_cast<std::size_t>(box.volume()), fill), 1}};
    return field;
}

std::size_t indexIn(const FieldGrid& field, int x, int y, int z)
{
    return static_cast<std::size_t>(field.grid.periodicLinearIndex({x, y, z}));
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
    FieldGrid field = oneImageField(fromString<Box>("(0,0,0)(8,8,4)"), 0.0f, boundary("Periodic", "Periodic"));
    auto& values = field.images[0].values;
    values[indexIn(field, 0, 0, 0)] = -0.0f;
    values[indexIn(field, 0, 0, 1)] = std::numeric_limits<float>::quiet_NaN();
    values[indexIn(field, 0, 0, 2)] = 3.5f;
    criterion.field = field;
    EXPECT_TRUE(criterion.isOpen({0, 0, 0})) << "-0.0 is open";
    EXPECT_FALSE(criterion.isOpen({0, 0, 1})) << "NaN is closed";
    EXPECT_EQ(field.valueAt({0, 0, 5}), 0.0) << "outside the field box";
    EXPECT_EQ(field.valueAt({8, 0, 2}), 3.5) << "the wrapped voxel across a periodic side";
}

// Pairs of a field numbered by its own index: the second value is the next
// voxel along the axis, from the last voxel the first one of the box. Each
// axis reads its own image and entry, the single values theirs.
TEST(GeometryProbesTest, FieldPairsTakeTheNextVoxelAlongTheAxisWrappingInTheBox)
{
    FieldGrid field = oneImageField(fromString<Box>("(0,0,0)(8,8,4)"), 0.0f, boundary("Periodic", "NoSlip"));
    // Image 0: three entries a voxel, 1000 e + k; image 1: -k.
    field.images = {{std::vector<float>(3 * 256), 3}, {std::vector<float>(256), 1}};
    for (std::size_t k = 0; k < 256; ++k) {
        for (std::size_t e = 0; e < 3; ++e) {
            field.images[0].values[3 * k + e] = static_cast<float>(1000 * e + k);
        }
        field.images[1].values[k] = -static_cast<float>(k);
    }
    field.axisImageNumber = {0, 0, 0};
    field.axisEntryNumber = {0, 1, 2};
    field.imageNumber = 1;
    const auto at = [](int e, int x, int y, int z) { return 1000.0 * e + static_cast<double>((z * 8 + y) * 8 + x); };
    using Pair = std::pair<double, double>;
    EXPECT_EQ(field.valueAt({3, 2, 1}), -at(0, 3, 2, 1));
    EXPECT_EQ(field.pairAt({3, 2, 1}, 0), (Pair{at(0, 3, 2, 1), at(0, 4, 2, 1)}));
    EXPECT_EQ(field.pairAt({3, 2, 1}, 2), (Pair{at(2, 3, 2, 1), at(2, 3, 2, 2)}));
    EXPECT_EQ(field.pairAt({7, 7, 3}, 0), (Pair{at(0, 7, 7, 3), at(0, 0, 7, 3)}));
    EXPECT_EQ(field.pairAt({7, 7, 3}, 1), (Pair{at(1, 7, 7, 3), at(1, 7, 0, 3)}));
    EXPECT_EQ(field.pairAt({7, 7, 3}, 2), (Pair{at(2, 7, 7, 3), at(2, 7, 7, 0)}));
    EXPECT_EQ(field.pairAt({-1, 0, 0}, 0), (Pair{at(0, 7, 0, 0), at(0, 0, 0, 0)})) << "across the periodic -x face";
    EXPECT_EQ(field.pairAt({8, 0, 0}, 0), (Pair{0.0, 0.0})) << "beyond the NoSlip +x face";
    EXPECT_EQ(field.pairAt({1, 1, 6}, 0), (Pair{0.0, 0.0})) << "outside the field box";
    EXPECT_EQ(field.valueAt({1, 1, 6}), 0.0);
}

// Box means against known answers: a linear field's mean is its value at
// the box centre (the pair's second value one voxel further along the
// axis), a constant's is the constant also where the box reaches beyond
// the field, and voxels across a periodic side are the wrapped ones.
TEST(GeometryProbesTest, BoxMeansOfLinearConstantAndWrappedFields)
{
    using Pair = std::pair<double, double>;
    const BoundarySetup periodic = boundary("Periodic", "Periodic");
    FieldGrid linear = oneImageField(fromString<Box>("(0,0,0)(8,8,4)"), 0.0f, periodic);
    const auto f = [](double x, double y, double z) { return 1.0 + 0.5 * x - 0.25 * y + 2.0 * z; };
    for (int z = 0; z < 4; ++z) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                linear.images[0].values[indexIn(linear, x, y, z)] = static_cast<float>(f(x + 0.5, y + 0.5, z + 0.5));
            }
        }
    }
    // Centre (4, 1, 2); no pair of the box reaches the upper side.
    const Box cell = fromString<Box>("(2,0,1)(6,2,3)");
    EXPECT_EQ(linear.meanValue(cell), f(4, 1, 2));
    EXPECT_EQ(linear.meanPair(cell, 0), (Pair{f(4, 1, 2), f(5, 1, 2)}));
    EXPECT_EQ(linear.meanPair(cell, 1), (Pair{f(4, 1, 2), f(4, 2, 2)}));
    EXPECT_EQ(linear.meanPair(cell, 2), (Pair{f(4, 1, 2), f(4, 1, 3)}));

    const FieldGrid constant = oneImageField(fromString<Box>("(0,0,0)(8,8,4)"), 2.5f, periodic);
    EXPECT_EQ(constant.meanValue(fromString<Box>("(4,4,2)(12,12,8)")), 2.5) << "averaged over the part inside";
    EXPECT_EQ(constant.meanPair(fromString<Box>("(-3,5,0)(2,8,4)"), 1), (Pair{2.5, 2.5}));
    EXPECT_EQ(constant.meanValue(fromString<Box>("(8,0,0)(9,1,1)")), 0.0) << "no voxel inside";

    // A field box reaching one voxel beyond the periodic x sides of the
    // domain [0, 8): its voxels there are read through the wrap.
    FieldGrid wrapped = oneImageField(fromString<Box>("(-1,0,0)(9,8,8)"), 0.0f, periodic);
    for (int z = 0; z < 8; ++z) {
        for (int y = 0; y < 8; ++y) {
            for (int x = -1; x < 9; ++x) {
                wrapped.images[0].values[indexIn(wrapped, x, y, z)] = static_cast<float>(x);
            }
        }
    }
    EXPECT_EQ(wrapped.meanValue(fromString<Box>("(-1,0,0)(1,2,2)")), 3.5) << "voxels 7 and 0";
    EXPECT_EQ(wrapped.meanValue(fromString<Box>("(7,0,0)(9,1,1)")), 3.5) << "voxels 7 and 0";
    // The pair's second value is the grid's voxel beside the wrapped one;
    // only beyond the grid does its index wrap.
    EXPECT_EQ(wrapped.meanPair(fromString<Box>("(-1,0,0)(0,1,1)"), 0), (Pair{7.0, 8.0}));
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

    FieldGrid field = oneImageField(all, 1.0f, boundary("Periodic", "Periodic"));
    EXPECT_FALSE(fieldVariesAlong(field, all, 1));
    field.images[0].values[indexIn(field, 0, 1, 1)] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(fieldVariesAlong(field, fromString<Box>("(0,1,1)(1,2,2)"), 2)) << "a NaN is never uniform";
}

// The solid test asks every point of the box: a solid voxel, a NaN field
// sample or the stripes beyond a face that neither repeats nor mirrors.
TEST(GeometryProbesTest, BoxHasSolidWhereSomePointIsNotOpen)
{
    StructureGrid grid{fromString<Box>("(0,0,0)(8,8,4)"), std::vector<std::uint8_t>(256, 0), boundary("NoSlip", "Periodic")};
    grid.values[(3 * 8 + 2) * 4 + 1] = 5;
    GeometryCriterion criterion;
    EXPECT_FALSE(boxHasSolid(criterion, fromString<Box>("(0,0,0)(8,8,4)"))) << "nothing attached";
    criterion.structure = grid;
    const struct {
        const char* box;
        bool solid;
    } cases[] = {
        {"(0,0,0)(8,8,4)", true},   {"(3,2,1)(4,3,2)", true},  {"(0,0,0)(3,8,4)", false},
        {"(4,0,0)(8,8,4)", false},  {"(3,2,1)(3,3,2)", false}, {"(10,2,1)(12,3,2)", true},
        {"(8,0,0)(10,8,4)", false}, {"(-1,0,0)(0,1,1)", true}, {"(-3,0,0)(-2,1,1)", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(boxHasSolid(criterion, fromString<Box>(c.box)), c.solid) << c.box;
    }
    FieldGrid field = oneImageField(fromString<Box>("(0,0,0)(8,8,4)"), 0.0f, boundary("Periodic", "Periodic"));
    field.images[0].values[indexIn(field, 6, 6, 2)] = std::numeric_limits<float>::quiet_NaN();
    criterion.field = field;
    EXPECT_FALSE(boxHasSolid(criterion, fromString<Box>("(4,4,0)(6,8,4)")));
    EXPECT_TRUE(boxHasSolid(criterion, fromString<Box>("(4,4,0)(7,8,4)"))) << "a NaN sample is not open";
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
