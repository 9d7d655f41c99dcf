/*
 * Checks the constant tables that number a cell's faces, edges, corners and neighbours, both
 * against literal entries and against each other. Two face numberings meet here: faceEdges,
 * edgeFaces and faceStencils19 count faces from 0, while the rows of orthogonalPosition and
 * faceEdgeStencil19 keep 0 for the centre and count faces from 1, as the packed code lookup does.
 * Where one table can be derived from others, a loop recomputes it, so a change to the order of
 * one table has to be carried through to its partners.
 */
#include "tools/adaptivesolver/tree/FaceTables.h"

#include "tools/adaptivesolver/tree/AdaptiveTree.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

using List = std::vector<std::uint64_t>;

TEST(FaceTablesTest, FacesAndEdgesListEachOther)
{
    EXPECT_EQ(faceEdges[0], (List{0, 2, 4, 8}));
    EXPECT_EQ(faceEdges[3], (List{2, 3, 7, 11}));
    EXPECT_EQ(faceEdges[5], (List{8, 9, 10, 11}));
    EXPECT_EQ(edgeFaces[0], (List{0, 2}));
    EXPECT_EQ(edgeFaces[6], (List{2, 4}));
    EXPECT_EQ(edgeFaces[11], (List{3, 5}));
    for (std::uint64_t e = 0; e < 12; ++e) {
        int rows = 0;
        for (const List& face : faceEdges) {
            rows += static_cast<int>(std::count(face.begin(), face.end(), e));
        }
        // An edge borders two faces, so its number must turn up twice over all the face lists. The
        // inner loop then goes the other way, from edgeFaces back to faceEdges.
        EXPECT_EQ(rows, 2) << e;
        for (const std::uint64_t f : edgeFaces[e]) {
            EXPECT_EQ(std::count(faceEdges[f].begin(), faceEdges[f].end(), e), 1);
        }
    }
    // Edge 0 runs along z at lower x and y; edge 11 along x at upper y and z.
    EXPECT_EQ(edgeCornerLists[0], (std::array<std::uint64_t, 2>{0, 4}));
    EXPECT_EQ(edgeCornerLists[3], (std::array<std::uint64_t, 2>{3, 7}));
    EXPECT_EQ(edgeCornerLists[9], (std::array<std::uint64_t, 2>{5, 7}));
    EXPECT_EQ(edgeCornerLists[11], (std::array<std::uint64_t, 2>{6, 7}));
    // Every corner ends three edges, and each edge's corners lie on both its faces.
    std::array<int, 8> ends{};
    for (std::uint64_t e = 0; e < 12; ++e) {
        for (const std::uint64_t n : edgeCornerLists[e]) {
            ++ends[n];
            for (const std::uint64_t f : edgeFaces[e]) {
                // A face number holds its axis in f / 2 and its side in f % 2, and bit a of a
                // corner number is the corner's side on axis a. Edge 11 has corner 6 (binary 110)
                // and face 3: axis 1, side 1, and bit 1 of 6 is 1.
                const int a = static_cast<int>(f / 2);
                EXPECT_EQ((n >> a) & 1u, f % 2) << "edge " << e << " corner " << n;
            }
        }
    }
    // Twelve edges with two ends each make 24, shared evenly by eight corners.
    EXPECT_EQ(ends, (std::array<int, 8>{3, 3, 3, 3, 3, 3, 3, 3}));
    // The zero component is the axis the edge runs along: edge 9 joins corners 5 and 7, which
    // share upper x and upper z and differ in y.
    EXPECT_EQ(edgeDirection(9), (DirectionTriple{1, 0, 1, 0}));
    EXPECT_EQ(edgeDirection(12), (DirectionTriple{1, 1, 1, 0}));
}

TEST(FaceTablesTest, OrthogonalDirectionsAndPositions)
{
    const auto rows = orthogonalDirections();
    // A row leaves out both directions on its own axis, so row 4 lacks 3 and 4. Row 0, the centre,
    // has no axis and keeps all seven.
    EXPECT_EQ(rows[0], (List{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(rows[2], (List{0, 3, 4, 5, 6}));
    EXPECT_EQ(rows[4], (List{0, 1, 2, 5, 6}));
    EXPECT_EQ(rows[5], (List{0, 1, 2, 3, 4}));
    using Row = std::array<std::uint64_t, 7>;
    EXPECT_EQ(orthogonalPosition[0], (Row{0, 0, 0, 0, 0, 0, 0}));
    // Inverse of the lists above: entry p is the place of direction p in the row's list. Direction
    // 5 stands at place 3 of {0, 1, 2, 5, 6}, hence the 3 in row 4. A 0 means either the centre or
    // a direction on the row's own axis.
    EXPECT_EQ(orthogonalPosition[1], (Row{0, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(orthogonalPosition[4], (Row{0, 1, 2, 0, 0, 3, 4}));
    EXPECT_EQ(orthogonalPosition[6], (Row{0, 1, 2, 3, 4, 0, 0}));
}

// The stencil direction lists hold the documented entries and agree with
// the per-call computations the classifier, the face search and the
// octant walk made before: the 19-index of a face direction, of a face
// plus the perpendicular direction whose field is i, and of a corner.
TEST(FaceTablesTest, StencilDirectionListsMatchTheDirectionsTheyName)
{
    const DirectionStencilLists19 directions{{{0}, {1}, {2}, {3}, {6}, {9}, {14}}};
    EXPECT_EQ(directionStencils19, directions);
    const FaceStencilLists19 faces{{{1}, {2}, {3}, {6}, {9}, {14}}};
    EXPECT_EQ(faceStencils19, faces);
    const CornerStencilLists27 corners{{{13}, {14}, {16}, {17}, {22}, {23}, {25}, {26}}};
    EXPECT_EQ(cornerStencils27, corners);
    const FaceEdgeStencil19 edges{{{0, 0, 0, 0, 0},
                                   {1, 4, 7, 10, 15},
                                   {2, 5, 8, 11, 16},
                                   {3, 4, 5, 12, 17},
                                   {6, 7, 8, 13, 18},
                                   {9, 10, 11, 12, 13},
                                   {14, 15, 16, 17, 18}}};
    // An edge neighbour is reached from two faces and so appears in two rows: 12 is entry 3 of row
    // 3 and also entry 3 of row 5.
    EXPECT_EQ(faceEdgeStencil19, edges);

    for (std::uint64_t face = 0; face < 6; ++face) {
        const DirectionTriple f = faceDirections[face];
        EXPECT_EQ(faceStencils19[face][0], neighbourIndex19(f)) << face;
        EXPECT_EQ(faceEdgeStencil19[face + 1][0], neighbourIndex19(f)) << face;
        // Starts at 1 because position 0 is ambiguous; positions 1 to 4 each match a single p. For
        // face 2 and i = 3 that is p = 5, and the sum of the two face directions has index 12.
        for (std::uint64_t i = 1; i <= 4; ++i) {
            std::uint64_t quarter = 0;
            for (std::uint64_t p = 1; p < 7; ++p) {
                if (orthogonalPosition[face + 1][p] == i) {
                    const DirectionTriple q = faceDirections[p - 1];
                    // Adding two components yields an int, which braces would refuse to narrow
                    // without the casts.
                    quarter = neighbourIndex19({static_cast<std::int8_t>(f.x + q.x), static_cast<std::int8_t>(f.y + q.y),
                                                static_cast<std::int8_t>(f.z + q.z), 0});
                }
            }
            EXPECT_EQ(faceEdgeStencil19[face + 1][i], quarter) << face << " " << i;
        }
    }
    for (std::uint64_t o = 0; o < 8; ++o) {
        // Bits 0, 1 and 2 of o choose the upper side on x, y and z: o = 5 gives (1, -1, 1), whose
        // index is 23.
        const DirectionTriple corner{static_cast<std::int8_t>(o & 1u ? 1 : -1), static_cast<std::int8_t>(o & 2u ? 1 : -1),
                                     static_cast<std::int8_t>(o & 4u ? 1 : -1), 0};
        EXPECT_EQ(cornerStencils27[o], (List{neighbourIndex(corner)})) << o;
        EXPECT_EQ(neighbourDirections27[cornerStencils27[o][0]], corner) << o;
    }
    for (std::size_t d = 0; d < 7; ++d) {
        for (const std::uint64_t i : directionStencils19[d]) {
            EXPECT_EQ(neighbourDirections19[i], axisDirections[d]) << d;
        }
    }
}

TEST(FaceTablesTest, NeighbourWeightsAndSharesSplitTheCell)
{
    double weights[27];
    // The array starts uninitialised, so the call has to write all 27 entries before they are
    // summed.
    neighbourWeights(weights);
    Tuples shares[27];
    neighbourShares(shares);
    double sum = 0.0;
    for (std::size_t k = 0; k < 27; ++k) {
        sum += weights[k];
        // Exact comparison works because the weights are powers of two, which doubles hold without
        // rounding.
        EXPECT_EQ(shares[k].scalar, weights[k]);
    }
    // 1 + 6/2 + 12/4 + 8/8.
    EXPECT_DOUBLE_EQ(sum, 8.0);
    EXPECT_EQ(weights[0], 1.0);
    const Tuples& centre = shares[0];
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(centre.pair(a)[0], 1.0);
        EXPECT_EQ(centre.pair(a)[1], 1.0);
    }
    // Along x the pair goes wholly to the side facing the neighbour, (0, 1), while y and z are
    // halved once for the x offset. The corner below is halved by two other axes for each pair,
    // giving 0.25, and by all three for the scalar, giving 0.125.
    const Tuples& plusX = shares[neighbourIndex({1, 0, 0, 0})];
    EXPECT_EQ(plusX.scalar, 0.5);
    EXPECT_EQ(plusX.x[0], 0.0);
    EXPECT_EQ(plusX.x[1], 1.0);
    EXPECT_EQ(plusX.y[0], 0.5);
    EXPECT_EQ(plusX.z[1], 0.5);
    const Tuples& corner = shares[neighbourIndex({-1, -1, -1, 0})];
    EXPECT_EQ(corner.scalar, 0.125);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(corner.pair(a)[0], 0.25);
        EXPECT_EQ(corner.pair(a)[1], 0.0);
    }
}

TEST(FaceTablesTest, PackedCodeLookupReadsTheFaceGroup)
{
    // -y group (face number 3, bits 20..29) holds the fields (2, 1, 3, 2, 2).
    const std::uint64_t group = 2 | 1 << 2 | 3 << 4 | 2 << 6 | 2 << 8;
    // Groups are ten bits wide and face numbers start at 1, so group 3 begins at bit 10 * (3 - 1)
    // = 20.
    const std::uint64_t code = group << 20;
    EXPECT_EQ(childPositionLookup(code, 3, 0, deltaFactors), std::make_pair(0.5, 2.0));
    EXPECT_EQ(childPositionLookup(code, 3, 1, deltaFactors), std::make_pair(1.0, 1.0));
    EXPECT_EQ(childPositionLookup(code, 3, 2, deltaFactors), std::make_pair(1.0, 1.0));
    // Face number 1 reads the lowest ten bits; field 0 of value 0 differs by table.
    EXPECT_EQ(childPositionLookup(0x0, 1, 0, deltaFactors), std::make_pair(0.0, 0.0));
    EXPECT_EQ(childPositionLookup(0x0, 1, 0, deltaFactorsUnit), std::make_pair(1.0, 1.0));
    // Fields are two bits wide, so field 1 of the lowest group sits in bits 2 and 3.
    EXPECT_EQ(childPositionLookup(0x3 << 2, 1, 1, deltaFactors), std::make_pair(2.0, 0.0));
}

}  // namespace
}  // namespace tessaro::Ramix
