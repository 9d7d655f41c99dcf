#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro::Ramix {
namespace {

class NeighbourhoodTablesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ::testing::internal::CaptureStdout();
        buildChildPatternTables();
        buildShapeTables();
        ::testing::internal::GetCapturedStdout();
    }

    static std::vector<std::pair<int, int>> list(const ChildLink* entries, std::uint64_t count)
    {
        std::vector<std::pair<int, int>> out;
        for (std::uint64_t k = 0; k < count; ++k) {
            out.emplace_back(entries[k] & 0xff, entries[k] >> 8);
        }
        return out;
    }
    template <std::size_t N>
    static std::vector<std::pair<int, int>> list(const ChildEntryList<N>& l)
    {
        return list(l.entries.data(), l.count);
    }
};

using Pairs = std::vector<std::pair<int, int>>;

bool admissible(int x, int y, int z)
{
    const int e = std::max({x, y, z});
    const int m = std::min({x, y, z});
    return e - m <= 5 && (e < 7 || m == e);
}

TEST_F(NeighbourhoodTablesTest, ChildrenOfTheExamplePatterns)
{
    const ChildPatternTables& t = childPatternTables();
    const auto g = [](int p, int q, int r) { return std::size_t(r + 256 * q + 2048 * p); };
    EXPECT_EQ(list(t.children[g(0, 7, 0)]),
              (Pairs{{0, 13}, {1, 14}, {2, 16}, {3, 17}, {4, 22}, {5, 23}, {6, 25}, {7, 26}}));
    EXPECT_EQ(list(t.children[g(0, 1, 0)]), (Pairs{{0, 1}, {1, 2}}));
    EXPECT_EQ(list(t.children[g(0, 0, 0)]), (Pairs{{0, 0}}));
    EXPECT_TRUE(list(t.children[g(0, 7, 255)]).empty());
    // Excluding the octants of the lower x half removes that child; the
    // next one closes up to ordinal 0.
    EXPECT_EQ(list(t.children[g(0, 1, 0x55)]), (Pairs{{0, 2}}));

    EXPECT_EQ(list(t.childrenTowardsLong[g(0, 7, 0)][0]).size(), 8u);
    EXPECT_EQ(list(t.childrenTowardsShort[g(0, 7, 0)][0]), (Pairs{{0, 13}, {1, 14}, {2, 16}, {3, 17}}));
    // Towards +x only the upper x children touch.
    EXPECT_EQ(list(t.childrenTowardsLong[g(0, 7, 0)][2]), (Pairs{{1, 14}, {3, 17}, {5, 23}, {7, 26}}));
    for (std::size_t i = 0; i < 27; ++i) {
        EXPECT_EQ(t.childTowards[g(0, 0, 0)][i], childEntry(0, 0));
    }
    EXPECT_EQ(t.childTowards[g(0, 7, 0)][26], childEntry(7, 26));
    EXPECT_EQ(t.childTowards[g(0, 7, 0)][2], kNoChild);
    // With x both-sided, the lower x child also lies towards +x.
    EXPECT_EQ(t.childTowards[g(1, 1, 0)][2], childEntry(1, 2));
    EXPECT_EQ(list(t.childrenTowardsLong[g(1, 1, 0)][2]), (Pairs{{0, 1}, {1, 2}}));
    EXPECT_EQ(t.splitAxes[g(5, 3, 17)], 3u);
    EXPECT_EQ(t.excludedOctants[g(5, 3, 17)], 17u);
    EXPECT_EQ(t.oneSidedAxes[g(5, 3, 17)], 5u);
}

TEST_F(NeighbourhoodTablesTest, ChildrenFollowTheirRuleForEveryPattern)
{
    const ChildPatternTables& t = childPatternTables();
    for (std::size_t g = 0; g < ChildPatternTables::kPatterns; g += 7) {
        const unsigned q = (g >> 8) & 7;
        const unsigned r = g & 255;
        Pairs expected;
        for (int i = 0; i < 27; ++i) {
            const DirectionTriple c = neighbourDirections27[std::size_t(i)];
            const unsigned axes = (c.x != 0) | (c.y != 0) << 1 | (c.z != 0) << 2;
            if (axes != q) {
                continue;
            }
            bool covers = false;
            for (int o = 0; o < 8; ++o) {
                const int corner[3] = {o & 1 ? 1 : -1, o & 2 ? 1 : -1, o & 4 ? 1 : -1};
                const bool inside = (c.x == 0 || c.x == corner[0]) && (c.y == 0 || c.y == corner[1])
                    && (c.z == 0 || c.z == corner[2]);
                covers = covers || (inside && !((r >> o) & 1));
            }
            if (covers) {
                expected.emplace_back(int(expected.size()), i);
            }
        }
        ASSERT_EQ(list(t.children[g]), expected) << g;
    }
}

TEST_F(NeighbourhoodTablesTest, ShapeTrieHoldsTheAdmissibleShapes)
{
    const ShapeTables& t = shapeTables();
    EXPECT_EQ(t.trie.size(), 1484u);
    ASSERT_EQ(t.shapes.size(), 316u);
    std::size_t id = 0;
    int small = 0;
    for (int z = 0; z < 16; ++z) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                if (!admissible(x, y, z)) {
                    continue;
                }
                small += std::max({x, y, z}) <= 6;
                ASSERT_LT(id, 316u);
                EXPECT_EQ(t.shapes[id][0], x);
                EXPECT_EQ(t.shapes[id][1], y);
                EXPECT_EQ(t.shapes[id][2], z);
                EXPECT_EQ(shapeOf({x, y, z}), id);
                ++id;
            }
        }
    }
    EXPECT_EQ(id, 316u);
    EXPECT_EQ(small, 307);
    const auto exps = [&t](std::uint16_t s) {
        return std::array<int, 3>{t.shapes[s][0], t.shapes[s][1], t.shapes[s][2]};
    };
    EXPECT_EQ(exps(shapeOf({6, 0, 0})), (std::array<int, 3>{6, 1, 1}));
    EXPECT_EQ(exps(shapeOf({7, 6, 6})), (std::array<int, 3>{7, 7, 7}));
    EXPECT_EQ(exps(shapeOf({8, 7, 7})), (std::array<int, 3>{8, 8, 8}));
    EXPECT_EQ(exps(shapeOf({-1, 0, 0})), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(exps(315), (std::array<int, 3>{15, 15, 15}));
    EXPECT_EQ(exps(1), (std::array<int, 3>{1, 0, 0}));
}

TEST_F(NeighbourhoodTablesTest, HalvedAndDoubledShapesChangeTheEdgesOfTheDirection)
{
    const ShapeTables& t = shapeTables();
    EXPECT_EQ(t.halved[0][1], 0u);  // x of (0,0,0) is clamped at 0
    for (std::size_t s = 0; s < 316; ++s) {
        for (std::size_t i = 0; i < 27; ++i) {
            const DirectionTriple d = neighbourDirections27[i];
            const int e[3] = {t.shapes[s][0], t.shapes[s][1], t.shapes[s][2]};
            const int h[3] = {e[0] - (d.x != 0), e[1] - (d.y != 0), e[2] - (d.z != 0)};
            const int w[3] = {e[0] + (d.x != 0), e[1] + (d.y != 0), e[2] + (d.z != 0)};
            if (*std::min_element(h, h + 3) >= 0 && admissible(h[0], h[1], h[2])) {
                const auto& r = t.shapes[t.halved[s][i]];
                ASSERT_TRUE(r[0] == h[0] && r[1] == h[1] && r[2] == h[2]) << s << " " << i;
            }
            if (*std::max_element(w, w + 3) <= 15 && admissible(w[0], w[1], w[2])) {
                const auto& r = t.shapes[t.doubled[s][i]];
                ASSERT_TRUE(r[0] == w[0] && r[1] == w[1] && r[2] == w[2]) << s << " " << i;
            }
        }
    }
    // Doubling x of (6,6,6) leaves the cubes' rule: (7,6,6) projects to (7,7,7).
    const std::uint16_t s666 = shapeOf({6, 6, 6});
    EXPECT_EQ(t.doubled[s666][2], shapeOf({7, 7, 7}));
    EXPECT_EQ(t.doubled[315][26], 315u);
}

TEST_F(NeighbourhoodTablesTest, SecondBuildLeavesTheTablesAlone)
{
    const auto* trie = shapeTables().trie.data();
    const auto row = childPatternTables().childTowards[1234];
    buildChildPatternTables();
    buildShapeTables();
    EXPECT_EQ(shapeTables().trie.data(), trie);
    EXPECT_EQ(childPatternTables().childTowards[1234], row);
    EXPECT_EQ(lengthName(), "Length");
}

}  // namespace
}  // namespace tessaro::Ramix
