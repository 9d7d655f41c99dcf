/*
 * Checks corner lists, polygons and polygon lists, mostly by making the same edit on a CornerList
 * and on a std::vector and comparing the two. The vector serves as the model, so the random runs
 * need no expected contents written out by hand. Corners come from point() and the comparison from
 * expectSame(). The last test works on raw storage instead, and its steps depend on their order:
 * reserve, mark the bytes, resize, then build the polygons before the list is used as a whole.
 */
#include "structure/objects/Polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <thread>
#include <vector>

namespace tessaro {
namespace {

using V = Vec3<double>;
using Reference = std::vector<V>;

// Gives a different corner for each i, so a misplaced corner shows up. The values are exact in a
// double, which lets the tests compare with ==; point(3) is (3, -6, 3.5).
V point(int i)
{
    return V(i, -2.0 * i, 0.5 + i);
}

// Compares by index, by iterator and by operator==, so that these ways of access cannot disagree
// unnoticed. A failed ASSERT leaves only this helper, not the calling test.
void expectSame(const CornerList& list, const Reference& reference)
{
    // Has to come first, since the loop indexes the list by the length of the reference.
    ASSERT_EQ(list.size(), reference.size());
    EXPECT_EQ(list.empty(), reference.empty());
    EXPECT_GE(list.capacity(), list.size());
    for (std::size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ(list[i], reference[i]) << "corner " << i;
    EXPECT_EQ(std::distance(list.begin(), list.end()), std::ptrdiff_t(reference.size()));
    EXPECT_TRUE(list == reference);
}

// The normal of the first three corners: normalize((c2 - c1) x (c0 - c1)),
// zero for collinear corners; it is computed, not stored.
TEST(PolygonTest, NormalOfTheFirstThreeCornersAndRepeatedCorners)
{
    // First row traced: c2 - c1 = (-1, 1, 0) and c0 - c1 = (-1, 0, 0), whose cross product is (0,
    // 0, 1). The second row has the same corners backwards, which flips the sign. In the third,
    // (12, 0, 0) is scaled to length 1 and the fourth corner has no influence.
    const struct
    {
        Reference corners;
        V normal;
        // Kept apart from the normal because collinear corners also give a zero normal without any
        // two of them being equal.
        bool repeated;
    } cases[] = {
        {{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, V(0, 0, 1), false},
        {{V(0, 1, 0), V(1, 0, 0), V(0, 0, 0)}, V(0, 0, -1), false},
        {{V(0, 0, 0), V(0, 3, 0), V(0, 0, 4), V(9, 9, 9)}, V(1, 0, 0), false},
        {{V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)}, V(0, 0, 0), false},
        {{V(1, 2, 3), V(1, 2, 3), V(0, 1, 0)}, V(0, 0, 0), true},
        {{V(1, 2, 3), V(0, 1, 0), V(1, 2, 3)}, V(0, 0, 0), true},
        {{V(0, 1, 0), V(1, 2, 3), V(1, 2, 3)}, V(0, 0, 0), true},
        // A cross product of no length greater than 0, NaN included.
        {{V(std::nan(""), 0, 0), V(1, 0, 0), V(0, 1, 0)}, V(0, 0, 0), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        // The stored normal gets a value that no case expects, so the check below shows that
        // computeNormal() leaves the member alone.
        Polygon polygon{CornerList(c.corners), V(7, 7, 7)};
        const V n = polygon.computeNormal();
        EXPECT_NEAR(n.x, c.normal.x, 1e-15);
        EXPECT_NEAR(n.y, c.normal.y, 1e-15);
        EXPECT_NEAR(n.z, c.normal.z, 1e-15);
        EXPECT_EQ(polygon.normal, V(7, 7, 7));
        EXPECT_EQ(polygon.hasRepeatedCorner(), c.repeated);
    }
}

// Random edits, the same on a corner list and a std::vector, across the
// boundary between the corners kept in place and those on the heap; copies
// and moves are checked on the way.
TEST(CornerListTest, EditsMatchAVectorInPlaceAndOnTheHeap)
{
    // std::mt19937 gives the same numbers with every standard library, and the draws use % rather
    // than a distribution, whose results may differ. The seed in the trace is therefore enough to
    // repeat a failure.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        std::mt19937 rng(seed);
        CornerList list;
        Reference reference;
        // Number of the next unused corner. In the single-corner edits the list takes point(next)
        // and the reference point(next++), so both get the same one.
        int next = 0;
        for (int step = 0; step < 400; ++step) {
            const std::size_t n = reference.size();
            // The limit itself can be drawn: at(n) may name the end position, which is valid for
            // inserting but not for reading.
            const auto at = [&](std::size_t limit) { return std::size_t(rng() % (limit + 1)); };
            switch (rng() % 11) {
            case 0:
            case 1:
                list.push_back(point(next));
                reference.push_back(point(next++));
                break;
            case 2: {
                const std::size_t i = at(n);
                list.insert(list.begin() + i, point(next));
                reference.insert(reference.begin() + std::ptrdiff_t(i), point(next++));
                break;
            }
            case 3:
                if (n > 0) {
                    const std::size_t i = at(n - 1);
                    // The end lies between i and n. With n = 5 and i = 3 it is 3, 4 or 5, which
                    // includes the empty range and a cut through to the end.
                    const std::size_t j = i + at(n - i);
                    list.erase(list.begin() + i, list.begin() + j);
                    reference.erase(reference.begin() + std::ptrdiff_t(i), reference.begin() + std::ptrdiff_t(j));
                }
                break;
            case 4: {
                // Shrinks or grows the list depending on n; the fill corner matters only when it
                // grows.
                const std::size_t m = at(8);
                list.resize(m, point(next));
                reference.resize(m, point(next++));
                break;
            }
            case 5: {
                const std::size_t m = at(6);
                list.assign(m, point(next));
                reference.assign(m, point(next++));
                break;
            }
            case 6:
                // Clears on one in four of these draws, about once in 44 steps, so that the lists
                // have time to grow.
                if (rng() % 4 == 0) {
                    list.clear();
                    reference.clear();
                }
                break;
            case 7: {
                const CornerList copy(list);
                list = copy;  // copy assignment onto a list with its own room
                expectSame(copy, reference);
                break;
            }
            case 8: {
                // The corner pushed onto the emptied list must vanish when the old contents are
                // moved back, or the comparison after the switch fails.
                CornerList moved(std::move(list));
                expectSame(moved, reference);
                EXPECT_TRUE(list.empty());
                list.push_back(point(-1));  // a moved-from list stays usable
                list = std::move(moved);
                break;
            }
            case 9: {
                const std::size_t i = at(n);
                const Reference items{point(next), point(next + 1), point(next + 2)};
                next += 3;
                list.insert(list.begin() + i, items.begin(), items.end());
                reference.insert(reference.begin() + std::ptrdiff_t(i), items.begin(), items.end());
                break;
            }
            default:
                if (n > 0) {
                    list.pop_back();
                    reference.pop_back();
                }
            }
            expectSame(list, reference);
            // Without this return the remaining steps would go on from lists that already differ
            // and bury the first message.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Arguments that lie in the list itself stay valid while the list grows.
TEST(CornerListTest, ItsOwnCornersCanBeAppendedAndInserted)
{
    for (std::size_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(::testing::Message() << n << " corners");
        CornerList list;
        Reference reference;
        for (std::size_t i = 0; i < n; ++i) {
            list.push_back(point(int(i)));
            reference.push_back(point(int(i)));
        }
        // Each round adds 1 + 1 + 2 corners, so a start of n reaches n + 12, and the insertion
        // after the loop doubles that: 26 corners for n = 1. The arguments refer into the list
        // being changed, so their values must survive a change of storage.
        for (int k = 0; k < 3; ++k) {
            list.push_back(list[0]);
            reference.push_back(reference[0]);
            list.insert(list.begin(), list.back());
            reference.insert(reference.begin(), reference.back());
            list.resize(list.size() + 2, list[1]);
            reference.resize(reference.size() + 2, reference[1]);
        }
        list.insert(list.begin() + 1, list.begin(), list.end());
        // std::vector does not accept a range of its own elements in insert, so the reference goes
        // through a copy.
        const Reference copy = reference;
        reference.insert(reference.begin() + 1, copy.begin(), copy.end());
        expectSame(list, reference);
    }
}

TEST(CornerListTest, CopiesAreDeepAndMovesLeaveTheSourceEmpty)
{
    for (const std::size_t n : {std::size_t(0), std::size_t(2), std::size_t(3), std::size_t(4), std::size_t(9)}) {
        SCOPED_TRACE(::testing::Message() << n << " corners");
        CornerList list(n, point(1));
        Reference reference(n, point(1));
        CornerList copy = list;
        // Starts with five corners, so the assignment shrinks the list for n up to 4 and grows it
        // for n = 9.
        CornerList assigned{point(7), point(8), point(9), point(10), point(11)};
        assigned = list;
        if (n > 0) {
            copy[0] = point(5);
            assigned.back() = point(6);
        }
        expectSame(list, reference);

        CornerList moved(std::move(copy));
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(moved.size(), n);
        CornerList target{point(3)};
        target = std::move(assigned);
        EXPECT_TRUE(assigned.empty());
        EXPECT_EQ(target.size(), n);
        // moved holds the contents of copy and target those of assigned, so after the swap
        // point(6) ends moved and point(5) starts target.
        swap(moved, target);
        if (n > 0) {
            EXPECT_EQ(moved.back(), point(6));
            EXPECT_EQ(target.front(), point(5));
        }
        EXPECT_FALSE(list == CornerList(n + 1, point(1)));
    }
}

TEST(CornerListTest, ConstructionAndAccess)
{
    const Reference source{point(1), point(2), point(3), point(4)};
    expectSame(CornerList(source), source);
    expectSame(CornerList(source.begin() + 1, source.end()), Reference(source.begin() + 1, source.end()));
    expectSame(CornerList(2), Reference(2));
    // Copy-initialisation compiles only while a CornerList converts to a std::vector without a
    // cast.
    const std::vector<V> back = CornerList{point(4), point(5)};
    EXPECT_EQ(back, (Reference{point(4), point(5)}));

    CornerList list{point(1), point(2), point(3)};
    EXPECT_EQ(list.at(2), point(3));
    // Index 3 is the first one past three corners. After the emplace_back the limit becomes 4,
    // which is checked through the const overload.
    EXPECT_THROW(list.at(3), std::out_of_range);
    EXPECT_EQ(*list.rbegin(), point(3));
    EXPECT_EQ(list.emplace_back(1.0, 2.0, 3.0), V(1, 2, 3));
    EXPECT_THROW(static_cast<const CornerList&>(list).at(4), std::out_of_range);
    list.reserve(40);
    EXPECT_GE(list.capacity(), 40u);
    expectSame(list, Reference{point(1), point(2), point(3), V(1, 2, 3)});
}

// A list grown under UnbuiltPolygons leaves its new polygons to the caller,
// on the thread holding it only; elsewhere, and after it, resize builds them.
TEST(PolygonListTest, UnbuiltPolygonsAreLeftToTheCallerOnItsThreadAlone)
{
    PolygonList list;
    list.push_back(Polygon{{point(1), point(2), point(3)}, V(0, 0, 1)});
    // Room for 40 keeps the later resize calls from moving the storage. The 39 free places are
    // then marked with 0xAB, so that a polygon nobody built can be told from an empty one.
    list.reserve(40);
    std::fill_n(reinterpret_cast<unsigned char*>(list.data() + 1), 39 * sizeof(Polygon), 0xAB);
    {
        UnbuiltPolygons outer;
        {
            // The end of a nested guard must not end the outer one, which still has to cover the
            // resize that follows.
            UnbuiltPolygons inner;
        }
        list.resize(5);
        // Runs while the outer guard is alive. Were the guard to act on the whole process, these
        // three polygons would stay marker bytes instead of being empty.
        std::thread other([&] {
            PolygonList elsewhere;
            elsewhere.reserve(3);
            std::fill_n(reinterpret_cast<unsigned char*>(elsewhere.data()), 3 * sizeof(Polygon), 0xAB);
            elsewhere.resize(3);
            for (const Polygon& p : elsewhere) {
                EXPECT_TRUE(p.corners.empty());
                EXPECT_EQ(p.normal, V());
            }
        });
        other.join();
        // Still unbuilt: the bytes written before.
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(list.data() + 1)[0], 0xAB);
        // Placement new is needed because an assignment would treat the marker bytes as a live
        // polygon. It must happen before the list copies or destroys these elements.
        for (std::size_t i = 1; i < list.size(); ++i)
            ::new (static_cast<void*>(list.data() + i)) Polygon{{point(int(i))}, V()};
    }
    // With the guard gone, places 5 to 7, which still hold marker bytes, must be built as empty
    // polygons.
    list.resize(8);
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0].corners, (Reference{point(1), point(2), point(3)}));
    EXPECT_EQ(list[0].normal, V(0, 0, 1));
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(list[i].corners, Reference{point(int(i))});
    for (std::size_t i = 5; i < 8; ++i) {
        EXPECT_TRUE(list[i].corners.empty());
        EXPECT_EQ(list[i].normal, V());
    }
    const PolygonList copy = list;
    EXPECT_EQ(copy[4].corners, Reference{point(4)});
}

}  // namespace
}  // namespace tessaro
