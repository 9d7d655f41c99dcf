#include "tools/adaptivesolver/kernels/NeighbourhoodGather.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::Ramix {
namespace {

// What the gather reads of a tree: eight cells, one kind per case.
template <bool Brinkman>
struct GatherTree {
    using Index = std::uint32_t;
    using ValuePair = std::array<double, 2>;
    static constexpr bool brinkman = Brinkman;
    static constexpr Index outside = 1;
    std::int16_t maxLevel = 3;
    std::int16_t minLevel = 0;
    std::array<Index, 16> levelBegin{};
    std::vector<Index> firstChild = std::vector<Index>(8, 0);
    std::vector<std::uint16_t> childPattern = std::vector<std::uint16_t>(8, 0);
    std::int32_t* cellMark = nullptr;
    double pressureDrop = 5.0;
    std::pair<double, double> meanVelocityX{0.5, 0.75};
    std::pair<double, double> meanVelocityY{0.0, 0.0};
    std::pair<double, double> meanVelocityZ{0.0, 0.0};
    struct {
        std::array<std::int32_t, 6> faceTypes{};
    } boundary;
    std::vector<std::uint16_t> kindFaceRelation{0};
    std::vector<std::uint8_t> kindBoundaryFaces{0};
    std::vector<std::uint16_t> kindShape{0, 0};
    std::array<double, 8> resistivityData{};
    std::array<double, 8> pressureData{};
    std::array<ValuePair, 8> x{}, y{}, z{};
    double* resistivity = resistivityData.data();
    double* pressure = pressureData.data();
    ValuePair* velocityX = x.data();
    ValuePair* velocityY = y.data();
    ValuePair* velocityZ = z.data();

    GatherTree()
    {
        for (std::size_t i = 0; i < 8; ++i) {
            resistivityData[i] = 0.1 * static_cast<double>(i);
            pressureData[i] = 10.0 + static_cast<double>(i);
            x[i] = {1.0 + static_cast<double>(i), 2.0 + static_cast<double>(i)};
            y[i] = {3.0, 4.0};
            z[i] = {6.0, 7.0};
        }
    }
};

// The cell is 2; its face neighbours 3..7 and 1 (the outside for -x).
FaceStencil<std::uint32_t> gatherStencil()
{
    FaceStencil<std::uint32_t> s;
    s.cell = 2;
    s.neighbours = {1, 3, 4, 5, 6, 7};
    return s;
}

// The ghost across the lower x face by its boundary type, on the finest
// level and one above: pressure, normal pair, a tangential pair.
TEST(NeighbourhoodGatherTest, BoundaryTypesRewriteTheGhostOfALowerXFace)
{
    struct Case {
        BoundaryType type;
        bool finest;
        double pressure;
        CellPair normal;
        CellPair tangential;
    };
    // Centre: p 12, U (3, 4), V (3, 4); neighbour 1: p 11, U (2, 3).
    const Case cases[] = {
        {BoundaryType::PeriodicIn, true, 16.0, {2, 3}, {3, 4}},
        {BoundaryType::PeriodicIn, false, 11.0, {2, 3}, {3, 4}},
        {BoundaryType::PeriodicOut, true, 6.0, {2, 3}, {3, 4}},
        {BoundaryType::Symmetric, true, 12.0, {0, 0}, {3, 4}},
        {BoundaryType::SymmetricIn, false, -2.0, {4, 3}, {3, 4}},
        {BoundaryType::SymmetricOut, true, -12.0, {4, 3}, {3, 4}},
        {BoundaryType::VinPoutOut, true, 12.0, {4, 3}, {3, 4}},
        {BoundaryType::VinPoutIn, true, 12.0, {0.5, 0.75}, {0, 0}},
        {BoundaryType::VinPoutIn, false, 12.0, {0, 0}, {0, 0}},
        {BoundaryType::NoSlip, true, 0.0, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(boundaryTypeNames[static_cast<std::size_t>(c.type)]) + (c.finest ? " finest" : ""));
        GatherTree<false> tree;
        tree.boundary.faceTypes[0] = static_cast<std::int32_t>(c.type);
        tree.kindFaceRelation.push_back(0);
        tree.kindBoundaryFaces.push_back(1);
        SweepItemContext state;
        state.levelLimit = c.finest ? 3 : 2;
        Neighbourhood n;
        gatherNeighbourhood(tree, state, gatherStencil(), 1, TermsHolder{}, n);
        EXPECT_DOUBLE_EQ(n[1].first, c.pressure);
        EXPECT_EQ(n[1].velocity[0], c.normal);
        EXPECT_EQ(n[1].velocity[1], c.tangential);
        // The other faces are gathered as stored.
        EXPECT_DOUBLE_EQ(n[2].first, 13.0);
        EXPECT_DOUBLE_EQ(n[0].first, 12.0);
    }
}

// Faces without a neighbour are all zero; a Brinkman tree carries the
// resistivity first and the pressure second, and a mirror keeps the
// centre's resistivity while an inlet's ghost has none.
TEST(NeighbourhoodGatherTest, MissingNeighboursAndTheBrinkmanLayout)
{
    GatherTree<true> tree;
    tree.boundary.faceTypes[2] = static_cast<std::int32_t>(BoundaryType::Symmetric);
    tree.boundary.faceTypes[3] = static_cast<std::int32_t>(BoundaryType::VinPoutIn);
    // Faces +x and +z have no neighbour; -y and +y lie on the boundary.
    tree.kindFaceRelation.push_back(static_cast<std::uint16_t>(3u << 2 | 3u << 10));
    tree.kindBoundaryFaces.push_back(0b001100);
    SweepItemContext state;
    state.levelLimit = 3;
    Neighbourhood n;
    gatherNeighbourhood(tree, state, gatherStencil(), 1, TermsHolder{}, n);
    EXPECT_DOUBLE_EQ(n[0].first, 0.2);
    EXPECT_DOUBLE_EQ(n[0].second, 12.0);
    EXPECT_DOUBLE_EQ(n[1].second, 11.0);
    for (const std::size_t slot : {2u, 6u}) {
        EXPECT_EQ(n[slot].first, 0.0);
        EXPECT_EQ(n[slot].second, 0.0);
        EXPECT_EQ(n[slot].velocity[0], (CellPair{0, 0}));
    }
    EXPECT_DOUBLE_EQ(n[3].first, 0.2);
    EXPECT_DOUBLE_EQ(n[3].second, 12.0);
    EXPECT_EQ(n[3].velocity[1], (CellPair{0, 0}));
    EXPECT_EQ(n[4].first, 0.0);
    EXPECT_DOUBLE_EQ(n[4].second, 12.0);
    EXPECT_EQ(n[4].velocity[1], (CellPair{0, 0}));
}

}  // namespace
}  // namespace tessaro::Ramix
