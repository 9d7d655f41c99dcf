#include "tools/adaptivesolver/tree/PositionCodes.h"

#include "tools/adaptivesolver/results/InterpolationTable.h"

#include "tools/adaptivesolver/setup/DirectionTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <tuple>

namespace tessaro::Ramix {
namespace {

using Column = std::array<int, 4>;  // rows 0..3

// The rule for a column, read from row 3 down to row 0.
bool validColumn(const Column& c)
{
    if (c == Column{0, 0, 0, 0}) {
        return true;
    }
    if (std::abs(c[0]) == 1 && c[1] == 0 && c[2] == 0 && c[3] == 0) {
        return true;
    }
    bool started = false;
    for (int row = 3; row >= 0; --row) {
        const int d = c[static_cast<std::size_t>(row)];
        if (d == 0 && !started) {
            continue;
        }
        if (std::abs(d) != 2) {
            return false;
        }
        started = true;
    }
    return started;
}

Column column(const PositionCodeRecord& r, int axis)
{
    return {r.digit(0, axis), r.digit(1, axis), r.digit(2, axis), r.digit(3, axis)};
}

std::uint16_t codeWith(const PositionCodeTables& t, int axis, const Column& c)
{
    for (std::size_t s = 0; s < t.PositionCodeRecords.size(); ++s) {
        const auto& r = t.PositionCodeRecords[s];
        if (column(r, axis) == c && column(r, (axis + 1) % 3) == Column{} && column(r, (axis + 2) % 3) == Column{}) {
            return static_cast<std::uint16_t>(s);
        }
    }
    ADD_FAILURE() << "no code";
    return 0;
}

// 33 columns per axis from the rule, every combination once, numbered so
// that a record's lookup gives its own number back.
TEST(PositionCodesTest, CodesAreTheValidColumnTriplesOnce)
{
    int valid = 0;
    for (int a = -2; a <= 2; ++a) {
        for (int b = -2; b <= 2; ++b) {
            for (int c = -2; c <= 2; ++c) {
                for (int d = -2; d <= 2; ++d) {
                    valid += validColumn({a, b, c, d});
                }
            }
        }
    }
    ASSERT_EQ(valid, 33);
    const PositionCodeTrie trie;
    ASSERT_EQ(trie.records().size(), PositionCodeTrie::kCodes);
    EXPECT_EQ(trie.records()[0].rows, PositionCodeRecord{}.rows);
    std::set<std::tuple<Column, Column, Column>> seen;
    for (std::size_t s = 0; s < trie.records().size(); ++s) {
        const auto& r = trie.records()[s];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_TRUE(validColumn(column(r, axis))) << s;
        }
        EXPECT_TRUE(seen.insert({column(r, 0), column(r, 1), column(r, 2)}).second) << s;
        EXPECT_EQ(trie.code(r), s);
    }
}

TEST(PositionCodesTest, ChildAndWholeCellSteps)
{
    const PositionCodeTables& t = positionCodeTables();
    const std::uint64_t px = neighbourIndex({1, 0, 0, 0});
    const std::uint64_t mx = neighbourIndex({-1, 0, 0, 0});
    const std::uint16_t childX = t.ChildPositionCodeTable[0][px];
    EXPECT_EQ(column(t.PositionCodeRecords[childX], 0), (Column{1, 0, 0, 0}));
    const std::uint16_t wholeX = t.NeighbourPositionCodeTable[0][px];
    EXPECT_EQ(column(t.PositionCodeRecords[wholeX], 0), (Column{2, 0, 0, 0}));
    // A second child step the same way writes +1 into row 1, read as 0.
    EXPECT_EQ(t.ChildPositionCodeTable[childX][px], childX);
    // A whole-cell step from a child position moves the column down.
    EXPECT_EQ(t.NeighbourPositionCodeTable[childX][px], 0u);
    // A child step on an axis with -2 or +2 in row 0 drops that digit,
    // whatever the step's sign.
    const std::uint16_t two = codeWith(t, 0, {2, -2, 0, 0});
    EXPECT_EQ(t.ChildPositionCodeTable[two][px], codeWith(t, 0, {-2, 0, 0, 0}));
    EXPECT_EQ(t.ChildPositionCodeTable[two][mx], codeWith(t, 0, {-2, 0, 0, 0}));
    // Whole-cell steps fill the column from row 0 up; a full one stays.
    EXPECT_EQ(t.NeighbourPositionCodeTable[wholeX][mx], codeWith(t, 0, {2, -2, 0, 0}));
    const std::uint16_t full = codeWith(t, 0, {2, 2, -2, 2});
    EXPECT_EQ(t.NeighbourPositionCodeTable[full][px], full);
    // Steps touch only the axes of the direction; the own direction none.
    const std::uint64_t diagonal = neighbourIndex({1, 0, -1, 0});
    const auto& r = t.PositionCodeRecords[t.NeighbourPositionCodeTable[childX][diagonal]];
    EXPECT_EQ(column(r, 0), (Column{0, 0, 0, 0}));
    EXPECT_EQ(column(r, 1), (Column{0, 0, 0, 0}));
    EXPECT_EQ(column(r, 2), (Column{-2, 0, 0, 0}));
    EXPECT_EQ(t.NeighbourPositionCodeTable[full][0], full);

    // The step directions read the signs of row 0.
    EXPECT_EQ(t.NeighbourStepDirection[two], px);
    EXPECT_EQ(t.ChildStepDirection[two], 0u);
    EXPECT_EQ(t.ChildStepDirection[childX], px);
    EXPECT_EQ(t.NeighbourStepDirection[childX], 0u);
}

// Four whole-cell steps against a stencil direction from the cell itself
// fill the column with the opposite sign: the far direction is the negated
// stencil direction; the own entry stays at the cell.
TEST(PositionCodesTest, FarDirectionsOfTheNineteenPointStencil)
{
    const auto& far = buildFarDirections19();
    const std::size_t n = PositionCodeTrie::kCodes;
    ASSERT_EQ(far.size(), 19 * n);
    EXPECT_EQ(far[0], 0u);
    for (std::size_t i = 1; i < 19; ++i) {
        const DirectionTriple d = neighbourDirections19[i];
        EXPECT_EQ(far[i * n], neighbourIndex({static_cast<std::int8_t>(-d.x), static_cast<std::int8_t>(-d.y),
                                              static_cast<std::int8_t>(-d.z), 0}))
            << i;
    }
}

// The first 125 codes are those with digits in row 0 only: the relative
// positions of the interpolation table and of the face transforms.
TEST(PositionCodesTest, TheFirstCodesAreTheRelativePositions)
{
    const auto& records = positionCodeTables().PositionCodeRecords;
    const auto& positions = relativePositionTable();
    for (std::size_t code = 0; code < positions.size(); ++code) {
        const DirectionTriple row0{records[code].digit(0, 0), records[code].digit(0, 1), records[code].digit(0, 2), 0};
        EXPECT_EQ(row0, positions[code]) << code;
        for (int row = 1; row < 4; ++row) {
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_EQ(records[code].digit(row, axis), 0) << code;
            }
        }
    }
}

// The four-step tables of the 27 directions and of the seven axis
// directions (taken opposite) are one table read two ways; the nineteen-
// point one is the 27 one for the opposite directions.
TEST(PositionCodesTest, FourStepTablesAgreeWithEachOther)
{
    const std::size_t n = PositionCodeTrie::kCodes;
    const auto& t27 = fourStepDirections27();
    const auto& t7 = fourStepDirections7();
    const auto& t19 = buildFarDirections19();
    ASSERT_EQ(t27.size(), 27 * n);
    ASSERT_EQ(t7.size(), 7 * n);
    const auto opposite = [](const DirectionTriple& d) {
        return neighbourIndex({static_cast<std::int8_t>(-d.x), static_cast<std::int8_t>(-d.y), static_cast<std::int8_t>(-d.z), 0});
    };
    for (std::size_t s = 0; s < n; ++s) {
        for (std::size_t r = 0; r < 7; ++r) {
            ASSERT_EQ(t7[r * n + s], t27[opposite(axisDirections[r]) * n + s]) << r << " " << s;
        }
        for (std::size_t i = 0; i < 19; ++i) {
            ASSERT_EQ(t19[i * n + s], t27[opposite(neighbourDirections19[i]) * n + s]) << i << " " << s;
        }
        for (std::size_t i = 0; i < 27; ++i) {
            ASSERT_LT(t27[i * n + s], 27u);
        }
    }
    // From code 0, four whole steps along +x end in +x; along the corner
    // (+x, -y, +z) in that corner.
    EXPECT_EQ(t27[neighbourIndex({1, 0, 0, 0}) * n], neighbourIndex({1, 0, 0, 0}));
    EXPECT_EQ(t27[neighbourIndex({1, -1, 1, 0}) * n], neighbourIndex({1, -1, 1, 0}));
    EXPECT_EQ(t7[0], 0u);
}

}  // namespace
}  // namespace tessaro::Ramix
