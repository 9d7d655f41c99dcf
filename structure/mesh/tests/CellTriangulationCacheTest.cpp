#include "structure/mesh/CellTriangulationCache.h"

#include "structure/mesh/MultiMaterialCell.h"
#include "structure/mesh/PolygonTriangulation.h"
#include "structure/mesh/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro {
namespace {

using V = Vec3<double>;

// The cache replays exactly what the cell computes, for every two-label
// pattern and many of more labels, at cells far apart, both for small labels
// (kept as they are) and for large ones (kept by rank); large labels of
// another numbering but the same order find what is kept.
TEST(CellTriangulationCacheTest, GivesTheCellsOwnTrianglesForEveryPattern)
{
    const V centres[] = {V(0.5, 0.5, 0.5), V(37.5, 411.5, 95.5), V(-12.5, 0.5, 6001.5)};
    CellTriangulationCache cache;
    std::vector<V> out;
    const auto compare = [&](const std::array<int, 8>& c, int L) {
        for (const V& centre : centres) {
            std::vector<V> direct;
            bool threw = false;
            try {
                direct = MultiMaterialCell(centre, L, c).triangles();
            } catch (const PolygonTriangulationError&) {
                threw = true;
            }
            // Appends after what is there.
            out.assign(1, V(9, 9, 9));
            if (threw) {
                EXPECT_THROW(cache.appendTriangles(centre, L, c, out), PolygonTriangulationError);
                continue;
            }
            cache.appendTriangles(centre, L, c, out);
            ASSERT_EQ(out.size(), direct.size() + 1);
            EXPECT_EQ(out[0], V(9, 9, 9));
            for (std::size_t i = 0; i < direct.size(); ++i)
                ASSERT_EQ(out[i + 1], direct[i]) << "L " << L << " point " << i;
        }
    };
    std::vector<std::array<int, 8>> patterns = testing::cellLabelPatterns();
    for (const std::array<int, 8>& c : patterns)
        for (int L : {c[0], c[2], c[5], 42})
            compare(c, L);
    EXPECT_GT(cache.patternCount(), 500u);

    // Patterns with a label below -1 are never kept (see below): left out.
    std::erase_if(patterns, [](const std::array<int, 8>& c) {
        return std::any_of(c.begin(), c.end(), [](int l) { return l < -1; });
    });
    const auto renumbered = [](std::array<int, 8> c, int base, int step) {
        for (int& l : c)
            l = l == -1 ? -1 : base + step * l;
        return c;
    };
    for (const std::array<int, 8>& c : patterns) {
        const std::array<int, 8> r = renumbered(c, 1000, 3);
        compare(r, r[2]);
    }
    const std::size_t kept = cache.patternCount();
    for (const std::array<int, 8>& c : patterns) {
        const std::array<int, 8> r = renumbered(c, 2147483000, 7);
        compare(r, r[2]);
    }
    EXPECT_EQ(cache.patternCount(), kept);
}

// A label below -1 sorts under -1, which the renumbering keeps apart: such
// cells are worked out directly, and still agree with the cell.
TEST(CellTriangulationCacheTest, LabelsBelowMinusOneAreWorkedOutDirectly)
{
    CellTriangulationCache cache;
    const std::array<int, 8> c = {-7, -1, -7, 4, -7, -1, 4, -7};
    for (int L : {-7, 4}) {
        std::vector<V> out;
        cache.appendTriangles(V(3.5, 2.5, 1.5), L, c, out);
        EXPECT_FALSE(out.empty());
        EXPECT_EQ(out, MultiMaterialCell(V(3.5, 2.5, 1.5), L, c).triangles());
    }
    EXPECT_EQ(cache.patternCount(), 0u);
}

}  // namespace
}  // namespace tessaro
