/*
 * Fills the lookup tables that tell, for a child octant, a direction and a neighbourhood member,
 * which direction to keep and which to map. The same loop serves the 7, 19 and 27 neighbourhoods;
 * three small templates choose the member list, the index function and the target array for each
 * size. Each axis is worked out alone by mapAxis, and the two resulting triples are turned back
 * into indices.
 */
#include "tools/adaptivesolver/setup/ChildNeighbourTables.h"

#include "tools/adaptivesolver/setup/DirectionTables.h"

#include <algorithm>

namespace tessaro::Ramix {

namespace {

template <int N>
DirectionTriple member(std::uint64_t l)
{
    if constexpr (N == 7) {
        return axisDirections[l];
    } else if constexpr (N == 19) {
        return neighbourOffset19(l);
    } else {
        return neighbourOffset(l);
    }
}

template <int N>
std::int32_t memberIndex(const DirectionTriple& r)
{
    if constexpr (N == 7) {
        return static_cast<std::int32_t>(std::find(axisDirections.begin(), axisDirections.end(), r)
                                         - axisDirections.begin());
    } else if constexpr (N == 19) {
        return static_cast<std::int32_t>(neighbourIndex19(r));
    } else {
        return static_cast<std::int32_t>(neighbourIndex(r));
    }
}

// The three arrays differ in type; if constexpr drops the other branches, so the deduced return
// type stays unique.
template <int N>
auto& table()
{
    if constexpr (N == 7) {
        return childNeighbourTable7;
    } else if constexpr (N == 19) {
        return childNeighbourTable19;
    } else {
        return childNeighbourTable27;
    }
}

// One axis: a member pointing back against d stays in the parent (R 0,
// Q e) unless the child lies on the upper side; otherwise R keeps e and Q
// points from the neighbour back.
void mapAxis(int d, int e, bool upper, std::int8_t& r, std::int8_t& q)
{
    // For d = 1 and e = -1 a lower child gives R 0 and Q -1, an upper child R -1 and Q 1. For d =
    // 1 and e = 0 both give R 0 and Q 1.
    const bool flag = d + e == 0 && !upper;
    r = static_cast<std::int8_t>(flag ? 0 : e);
    q = static_cast<std::int8_t>(flag ? e : (d == 0 ? 0 : (e == 0 ? d : -e)));
}

}  // namespace

template <int N>
void fillChildNeighbourTable()
{
    auto& t = table<N>();
    for (std::uint64_t o = 0; o < 8; ++o) {
        for (std::uint64_t i = 0; i < 27; ++i) {
            const DirectionTriple d = neighbourDirections27[i];
            for (std::uint64_t l = 0; l < static_cast<std::uint64_t>(N); ++l) {
                const DirectionTriple e = member<N>(l);
                DirectionTriple r{};
                DirectionTriple q{};
                mapAxis(d.x, e.x, (o & 1) != 0, r.x, q.x);
                mapAxis(d.y, e.y, (o & 2) != 0, r.y, q.y);
                mapAxis(d.z, e.z, (o & 4) != 0, r.z, q.z);
                // R is a member with some components set to zero, so it stays inside the
                // N-neighbourhood and has an index there. Q can be a corner even for N = 7, so it
                // is numbered among the 27. Octant 1, direction 2, member 3 with N = 7 lands at
                // (27 + 2) * 7 + 3 = 206.
                t[(o * 27 + i) * static_cast<std::uint64_t>(N) + l] = {memberIndex<N>(r),
                                                                        static_cast<std::int32_t>(neighbourIndex(q))};
            }
        }
    }
}

template void fillChildNeighbourTable<7>();
template void fillChildNeighbourTable<19>();
template void fillChildNeighbourTable<27>();

}  // namespace tessaro::Ramix
