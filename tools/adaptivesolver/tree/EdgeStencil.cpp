/*
 * Works out, once per stencil size, where each neighbour of a child cell is found from its
 * parent's stencil, so that refinement needs only table lookups. One template fills both parts of
 * a table: first the source entry and the place inside it, then the sides crossed when a found
 * child lies across that place. The three accessors hold one table each, and
 * AdaptiveTree::childStencil reads them through stencilSource.
 */
#include "tools/adaptivesolver/tree/EdgeStencil.h"

#include <algorithm>

namespace tessaro::Ramix {

namespace {

// The entry of a source triple in the N-entry order.
template <std::size_t N>
std::uint64_t stencilEntry(const DirectionTriple& s)
{
    if constexpr (N == 7) {
        // The source of a face entry is the cell itself or that face.
        const auto& d = axisDirections;
        // The search cannot miss: each component of s is 0 or that of the direction, so with one
        // nonzero component s is the centre or the direction itself. By the same rule a 19-entry
        // source never becomes a corner.
        return static_cast<std::uint64_t>(std::find(d.begin(), d.end(), s) - d.begin());
    } else if constexpr (N == 19) {
        return neighbourIndex19(s);
    } else {
        return neighbourIndex(s);
    }
}

template <std::size_t N>
StencilDerivationTable<N> makeSource()
{
    StencilDerivationTable<N> table;
    for (std::uint64_t position = 0; position < 27; ++position) {
        const DirectionTriple c = neighbourDirections27[position];
        const int cp[3] = {c.x, c.y, c.z};
        for (std::uint64_t d = 1; d < N; ++d) {
            const DirectionTriple t = stencilDirections<N>()[d];
            const int dp[3] = {t.x, t.y, t.z};
            std::int8_t s[3];
            std::int8_t q[3];
            for (int a = 0; a < 3; ++a) {
                if (cp[a] == 0 || dp[a] == 0) {
                    // Across an unsplit axis: the near half of the next cell;
                    // along the face: the child's own half.
                    s[a] = static_cast<std::int8_t>(dp[a]);
                    q[a] = static_cast<std::int8_t>(dp[a] != 0 ? -dp[a] : cp[a]);
                } else if (dp[a] == cp[a]) {
                    // The child touches the face it looks through: position +1 with direction +1
                    // gives the next cell (s = 1) and its low half (q = -1).
                    s[a] = static_cast<std::int8_t>(dp[a]);
                    q[a] = static_cast<std::int8_t>(-cp[a]);
                } else {
                    // Looking inwards stays in the parent: position +1 with direction -1 gives s =
                    // 0 and the sibling half q = -1.
                    s[a] = 0;
                    q[a] = static_cast<std::int8_t>(dp[a]);
                }
            }
            const std::uint64_t place = neighbourIndex({q[0], q[1], q[2], 0});
            table.entries[position][d] = {static_cast<std::uint8_t>(stencilEntry<N>({s[0], s[1], s[2], 0})),
                                          static_cast<std::uint8_t>(place),
                                          static_cast<std::uint8_t>(relationPlace(place, position))};
        }
    }
    for (std::uint64_t d = 1; d < N; ++d) {
        const DirectionTriple t = stencilDirections<N>()[d];
        const int dir[3] = {t.x, t.y, t.z};
        for (std::uint64_t q = 0; q < 27; ++q) {
            const DirectionTriple p = neighbourDirections27[q];
            const int place[3] = {p.x, p.y, p.z};
            for (std::uint64_t c = 0; c < 27; ++c) {
                const DirectionTriple f = neighbourDirections27[c];
                const int found[3] = {f.x, f.y, f.z};
                std::uint8_t sides = 0;
                for (int a = 0; a < 3; ++a) {
                    if (dir[a] != 0 && place[a] != 0 && found[a] == -place[a]) {
                        // The side bit follows d, not q: direction +x, place -1 and found +1 set
                        // bit 1, the upper x side.
                        sides = static_cast<std::uint8_t>(sides | 1u << (2 * a + (dir[a] > 0 ? 1 : 0)));
                    }
                }
                table.beyondSides[d][q][c] = sides;
            }
        }
    }
    return table;
}

}  // namespace

const EdgeStencilSource& edgeStencilSource()
{
    static const EdgeStencilSource table = makeSource<19>();
    return table;
}

const StencilDerivationTable<27>& cornerStencilSource()
{
    static const StencilDerivationTable<27> table = makeSource<27>();
    return table;
}

const StencilDerivationTable<7>& faceStencilSource()
{
    static const StencilDerivationTable<7> table = makeSource<7>();
    return table;
}

}  // namespace tessaro::Ramix
