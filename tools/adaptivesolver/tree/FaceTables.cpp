/*
 * Builds the fixed lookup tables that relate a cube's faces, edges and corners to each other and
 * to the entries of the 19- and 27-cell stencils, plus the weights of the 27 neighbours. The
 * tables come from geometric tests on short lists of direction triples, so the order of those
 * lists fixes the numbering. They are filled during static initialisation, while
 * orthogonalDirections and the two weight functions compute their result anew at each call.
 */
#include "tools/adaptivesolver/tree/FaceTables.h"

namespace tessaro::Ramix {

namespace {

// The position in this list is the edge number. The zero component marks the axis the edge runs
// along, and makeEdgeCorners relies on there being exactly one per edge. Edges 0 to 3 run along z.
constexpr std::array<DirectionTriple, 12> kEdges{{{-1, -1, 0, 0},
                                                  {1, -1, 0, 0},
                                                  {-1, 1, 0, 0},
                                                  {1, 1, 0, 0},
                                                  {-1, 0, -1, 0},
                                                  {1, 0, -1, 0},
                                                  {0, -1, -1, 0},
                                                  {0, 1, -1, 0},
                                                  {-1, 0, 1, 0},
                                                  {1, 0, 1, 0},
                                                  {0, -1, 1, 0},
                                                  {0, 1, 1, 0}}};

// The principal directions, kept here so that the static tables below do
// not depend on the initialisation order of another unit.
constexpr std::array<DirectionTriple, 7> kPrincipal{
    {{0, 0, 0, 0}, {-1, 0, 0, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}}};

int component(const DirectionTriple& d, int axis) { return axis == 0 ? d.x : (axis == 1 ? d.y : d.z); }

// Compares only the axes on which the face direction is nonzero; edge 5, (1, 0, -1), therefore
// lies on +x and -z. A zero face direction would accept every edge.
bool liesOn(const DirectionTriple& edge, const DirectionTriple& face)
{
    for (int a = 0; a < 3; ++a) {
        if (component(face, a) != 0 && component(edge, a) != component(face, a)) {
            return false;
        }
    }
    return true;
}

// True when no axis is nonzero in both. The centre is therefore perpendicular to all seven
// directions, itself included, while any other direction fails against itself and its opposite.
bool perpendicular(const DirectionTriple& a, const DirectionTriple& b)
{
    for (int k = 0; k < 3; ++k) {
        if (component(a, k) != 0 && component(b, k) != 0) {
            return false;
        }
    }
    return true;
}

std::array<std::vector<std::uint64_t>, 6> makeFaceEdges()
{
    std::array<std::vector<std::uint64_t>, 6> rows;
    for (std::size_t f = 0; f < 6; ++f) {
        for (std::uint64_t e = 0; e < 12; ++e) {
            if (liesOn(kEdges[e], faceDirections[f])) {
                rows[f].push_back(e);
            }
        }
    }
    return rows;
}

std::array<std::vector<std::uint64_t>, 12> makeEdgeFaces()
{
    std::array<std::vector<std::uint64_t>, 12> rows;
    for (std::size_t e = 0; e < 12; ++e) {
        for (std::uint64_t f = 0; f < 6; ++f) {
            if (liesOn(kEdges[e], faceDirections[f])) {
                rows[e].push_back(f);
            }
        }
    }
    return rows;
}

std::array<std::array<std::uint64_t, 2>, 12> makeEdgeCorners()
{
    std::array<std::array<std::uint64_t, 2>, 12> rows{};
    for (std::size_t e = 0; e < 12; ++e) {
        std::size_t k = 0;
        for (std::uint64_t n = 0; n < 8; ++n) {
            bool on = true;
            for (int a = 0; a < 3; ++a) {
                const int c = component(kEdges[e], a);
                // A zero component leaves the axis free; otherwise the corner's bit must match the
                // sign. Edge 0, (-1, -1, 0), needs bits 0 and 1 clear and gets corners 0 and 4.
                on = on && (c == 0 || (c > 0) == (((n >> a) & 1u) != 0));
            }
            if (on) {
                // k ends at 2 because one free axis leaves two corners; an edge with two zero
                // components would write past the row.
                rows[e][k++] = n;
            }
        }
    }
    return rows;
}

std::array<std::array<std::uint64_t, 7>, 7> makeOrthogonalPosition()
{
    const auto lists = orthogonalDirections();
    std::array<std::array<std::uint64_t, 7>, 7> table{};
    for (std::size_t f = 1; f < 7; ++f) {
        for (std::uint64_t d = 0; d < 7; ++d) {
            for (std::size_t k = 0; k < lists[f].size(); ++k) {
                if (lists[f][k] == d) {
                    // For f = 1 (-x) the list is 0, 3, 4, 5, 6, so d = 5 gets 3. The centre's
                    // place is also 0, so a reader of the table must already know that d is not
                    // parallel to f.
                    table[f][d] = k;
                    break;
                }
            }
        }
    }
    return table;
}

double halfUnlessZero(int c) { return c == 0 ? 1.0 : 0.5; }

DirectionTriple sum(const DirectionTriple& a, const DirectionTriple& b)
{
    return {static_cast<std::int8_t>(a.x + b.x), static_cast<std::int8_t>(a.y + b.y),
            static_cast<std::int8_t>(a.z + b.z), 0};
}

bool sameDirection(const DirectionTriple& a, const DirectionTriple& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The 19-stencil entries in direction d, ascending: the entries are
// scanned in index order over the 27 triples, kept where the 19-index of a
// triple is the entry's and the triple is d.
std::vector<std::uint64_t> stencilList19(const DirectionTriple& d)
{
    std::vector<std::uint64_t> list;
    for (std::uint64_t i = 0; i < 19; ++i) {
        for (int z = -1; z <= 1; ++z) {
            for (int y = -1; y <= 1; ++y) {
                for (int x = -1; x <= 1; ++x) {
                    const DirectionTriple t{static_cast<std::int8_t>(x), static_cast<std::int8_t>(y),
                                            static_cast<std::int8_t>(z), 0};
                    // One triple of the scan equals d and it has a single index, so the list gets
                    // at most one entry.
                    if (neighbourIndex19(t) == i && sameDirection(t, d)) {
                        list.push_back(i);
                    }
                }
            }
        }
    }
    return list;
}

DirectionStencilLists19 makeDirectionStencils19()
{
    DirectionStencilLists19 lists;
    for (std::size_t d = 0; d < 7; ++d) {
        lists[d] = stencilList19(kPrincipal[d]);
    }
    return lists;
}

FaceStencilLists19 makeFaceStencils19()
{
    FaceStencilLists19 lists;
    for (std::size_t f = 0; f < 6; ++f) {
        // The offset of 1 skips the centre, so list f equals directionStencils19[f + 1].
        lists[f] = stencilList19(kPrincipal[f + 1]);
    }
    return lists;
}

CornerStencilLists27 makeCornerStencils27()
{
    CornerStencilLists27 lists;
    for (std::uint64_t n = 0; n < 8; ++n) {
        const DirectionTriple corner{static_cast<std::int8_t>((n & 1u) != 0 ? 1 : -1),
                                     static_cast<std::int8_t>((n & 2u) != 0 ? 1 : -1),
                                     static_cast<std::int8_t>((n & 4u) != 0 ? 1 : -1), 0};
        lists[n].push_back(neighbourIndex(corner));
    }
    return lists;
}

FaceEdgeStencil19 makeFaceEdgeStencil19()
{
    const auto perpendiculars = orthogonalDirections();
    FaceEdgeStencil19 table{};
    for (std::size_t f = 1; f < 7; ++f) {
        for (std::size_t k = 0; k < perpendiculars[f].size() && k < 5; ++k) {
            // Perpendicular directions share no nonzero axis, so the sum stays within -1..1 and
            // has at most two nonzero components, never a corner. For f = 1, k = 1 it is (-1, -1,
            // 0).
            table[f][k] = neighbourIndex19(sum(kPrincipal[f], kPrincipal[perpendiculars[f][k]]));
        }
    }
    return table;
}

}  // namespace

// kEdges and kPrincipal are constant expressions and so are ready before these initialisers run.
// Code in another unit that runs during static initialisation cannot rely on these tables being
// filled.
const std::array<std::vector<std::uint64_t>, 6> faceEdges = makeFaceEdges();
const std::array<std::vector<std::uint64_t>, 12> edgeFaces = makeEdgeFaces();
const std::array<std::array<std::uint64_t, 2>, 12> edgeCornerLists = makeEdgeCorners();
const std::array<std::array<std::uint64_t, 7>, 7> orthogonalPosition = makeOrthogonalPosition();
const DirectionStencilLists19 directionStencils19 = makeDirectionStencils19();
const FaceStencilLists19 faceStencils19 = makeFaceStencils19();
const CornerStencilLists27 cornerStencils27 = makeCornerStencils27();
const FaceEdgeStencil19 faceEdgeStencil19 = makeFaceEdgeStencil19();

DirectionTriple edgeDirection(std::uint64_t edge) { return edge < 12 ? kEdges[edge] : DirectionTriple{1, 1, 1, 0}; }

std::array<std::vector<std::uint64_t>, 7> orthogonalDirections()
{
    std::array<std::vector<std::uint64_t>, 7> rows;
    for (std::size_t i = 0; i < 7; ++i) {
        for (std::uint64_t j = 0; j < 7; ++j) {
            if (perpendicular(kPrincipal[i], kPrincipal[j])) {
                rows[i].push_back(j);
            }
        }
    }
    return rows;
}

double* neighbourWeights(double* out)
{
    for (std::size_t k = 0; k < 27; ++k) {
        out[k] = 0.0;
    }
    for (std::size_t k = 0; k < 27; ++k) {
        const DirectionTriple& d = neighbourDirections27[k];
        // Centre 1, face 0.5, edge 0.25, corner 0.125; over the 27 entries the weights add up to
        // 8.
        out[k] = halfUnlessZero(d.x) * halfUnlessZero(d.y) * halfUnlessZero(d.z);
    }
    return out;
}

Tuples* neighbourShares(Tuples* out)
{
    for (std::size_t k = 0; k < 27; ++k) {
        out[k].scalar = 0.0;
    }
    for (std::size_t k = 0; k < 27; ++k) {
        const DirectionTriple& d = neighbourDirections27[k];
        const int c[3] = {d.x, d.y, d.z};
        out[k].scalar = halfUnlessZero(c[0]) * halfUnlessZero(c[1]) * halfUnlessZero(c[2]);
        for (int a = 0; a < 3; ++a) {
            const double p = halfUnlessZero(c[(a + 1) % 3]) * halfUnlessZero(c[(a + 2) % 3]);
            double* pair = out[k].pair(a);
            // A neighbour on the upper side adds nothing to the low face, and the reverse. For (1,
            // 0, 0) the x pair is (0, 1), and the y and z pairs are (0.5, 0.5).
            pair[0] = c[a] != 1 ? p : 0.0;
            pair[1] = c[a] != -1 ? p : 0.0;
        }
    }
    return out;
}

}  // namespace tessaro::Ramix
