/*
 * Checks the lookup tables for steps to neighbouring cells against rules computed here from the
 * triples themselves. The 27 directions are numbered in base 3, and the other tables (opposites,
 * sums, overrides, face and octant lists) are indexed by that number, so a change of numbering
 * would have to reach all of these at once. Shorter lists of 19 and 7 directions have their own
 * numbering and are tied back to the 27.
 */
#include "tools/adaptivesolver/setup/DirectionTables.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaro::Ramix {
namespace {

DirectionTriple triple(int x, int y, int z)
{
    // The casts are needed because braces refuse to narrow an int to 8 bits. The fourth member is
    // set to 0 so that comparisons of whole triples agree.
    return {static_cast<std::int8_t>(x), static_cast<std::int8_t>(y), static_cast<std::int8_t>(z), 0};
}

TEST(DirectionTablesTest, NeighbourhoodIndexingRoundTrips)
{
    for (std::uint64_t i = 0; i < 27; ++i) {
        const DirectionTriple d = neighbourDirections27[i];
        EXPECT_EQ(neighbourOffset(i), d) << i;
        EXPECT_EQ(neighbourIndex(d), i);
        // A component of 0, -1 or 1 becomes the digit 0, 1 or 2, with x as the lowest digit. For
        // example (-1,1,0) gives 1 + 3 * 2 = 7.
        const auto digit = [](int c) { return c == 0 ? 0 : (c < 0 ? 1 : 2); };
        EXPECT_EQ(std::uint64_t(digit(d.x) + 3 * digit(d.y) + 9 * digit(d.z)), i);
        // The opposite is the negated triple, and twice is the identity.
        EXPECT_EQ(neighbourDirections27[oppositeDirection[i]], triple(-d.x, -d.y, -d.z));
        EXPECT_EQ(oppositeDirection[oppositeDirection[i]], i);
    }
    EXPECT_EQ(neighbourOffset(13), triple(-1, -1, -1));
    EXPECT_EQ(neighbourOffset(26), triple(1, 1, 1));
    // Just the signs count: (-3,0,2) is read as (-1,0,1), which is 1 + 0 + 18 = 19.
    EXPECT_EQ(neighbourIndex(triple(-3, 0, 2)), 19u);
    EXPECT_EQ(axisDirections[0], triple(0, 0, 0));
    EXPECT_EQ(axisDirections[6], triple(0, 0, 1));
}

TEST(DirectionTablesTest, NineteenDirectionCodes)
{
    const int expected[19][3] = {{0, 0, 0},   {-1, 0, 0},  {1, 0, 0},  {0, -1, 0}, {-1, -1, 0}, {1, -1, 0},  {0, 1, 0},
                                 {-1, 1, 0},  {1, 1, 0},   {0, 0, -1}, {-1, 0, -1}, {1, 0, -1}, {0, -1, -1}, {0, 1, -1},
                                 {0, 0, 1},   {-1, 0, 1},  {1, 0, 1},  {0, -1, 1}, {0, 1, 1}};
    // Position k in the list of 19 holds the matching index among the 27. The eight corner
    // directions, with three non-zero components, are left out, so the two numberings agree up to
    // 12 and then part: 13 here is 15 there.
    const std::uint64_t in27[19] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 18, 19, 20, 21, 24};
    for (std::uint64_t k = 0; k < 19; ++k) {
        const DirectionTriple d = triple(expected[k][0], expected[k][1], expected[k][2]);
        EXPECT_EQ(neighbourDirections19[k], d) << k;
        EXPECT_EQ(neighbourOffset19(k), d) << k;
        EXPECT_EQ(neighbourIndex19(d), k) << k;
        EXPECT_EQ(neighbourDirections27[in27[k]], d);
    }
    // An index just past the end yields (1,1,1), a corner that is not among the 19.
    EXPECT_EQ(neighbourOffset19(19), triple(1, 1, 1));
}

TEST(DirectionTablesTest, CompositionTablesFollowTheirRules)
{
    for (std::uint64_t j = 0; j < 27; ++j) {
        for (std::uint64_t i = 0; i < 27; ++i) {
            const DirectionTriple a = neighbourDirections27[i];
            const DirectionTriple b = neighbourDirections27[j];
            // Sums are cut back to their sign, so two steps to the same side count as one.
            const auto clamp = [](int v) { return (v > 0) - (v < 0); };
            EXPECT_EQ(neighbourDirections27[directionSum[27 * j + i]],
                      triple(clamp(a.x + b.x), clamp(a.y + b.y), clamp(a.z + b.z)));
            EXPECT_EQ(directionSum[27 * j + i], directionSum[27 * i + j]);
            // Here the column direction a wins wherever it is non-zero and the row direction b
            // fills the gaps. Unlike the sum, this depends on the order of the two.
            EXPECT_EQ(neighbourDirections27[directionOverride[27 * j + i]],
                      triple(a.x ? a.x : b.x, a.y ? a.y : b.y, a.z ? a.z : b.z));
        }
        EXPECT_EQ(directionSum[27 * j + oppositeDirection[j]], 0u);
        EXPECT_EQ(directionSum[j], j);
        EXPECT_EQ(directionOverride[27 * j], j);
    }
    EXPECT_EQ(directionSum[27 * 1 + 1], 1u);
    EXPECT_EQ(directionSum[27 * 1 + 2], 0u);
    // (-1,-1,0) plus (1,0,0) is (0,-1,0), index 3.
    EXPECT_EQ(directionSum[27 * 4 + 2], 3u);
    EXPECT_EQ(directionSum[27 * 13 + 26], 0u);
    EXPECT_EQ(directionOverride[27 * 4 + 6], 7u);
    EXPECT_EQ(directionOverride[27 * 1 + 2], 2u);
    EXPECT_EQ(directionOverride[27 * 0 + 13], 13u);
    // Column 1 is (-1,0,0) and row 26 is (1,1,1), so the result is (-1,1,1): 1 + 6 + 18 = 25.
    EXPECT_EQ(directionOverride[27 * 26 + 1], 25u);
}

TEST(DirectionTablesTest, SameAxesAndOctantLists)
{
    using List = std::vector<std::uint64_t>;
    EXPECT_EQ(sameAxesLists[0], List{0});
    EXPECT_EQ(sameAxesLists[1], (List{1, 2}));
    // Direction 4 is (-1,-1,0), and the list holds the four sign choices on x and y, in ascending
    // order.
    EXPECT_EQ(sameAxesLists[4], (List{4, 5, 7, 8}));
    EXPECT_EQ(sameAxesLists[13], (List{13, 14, 16, 17, 22, 23, 25, 26}));
    EXPECT_EQ(octantLists[0], (List{0, 1, 2, 3, 4, 5, 6, 7}));
    // Octant numbers carry one bit per axis, x lowest. Direction 1 points to negative x and keeps
    // the octants whose lowest bit is clear.
    EXPECT_EQ(octantLists[1], (List{0, 2, 4, 6}));
    EXPECT_EQ(octantLists[4], (List{0, 4}));
    EXPECT_EQ(octantLists[26], List{7});
    for (std::size_t i = 0; i < 27; ++i) {
        const DirectionTriple d = neighbourDirections27[i];
        const int nonZero = (d.x != 0) + (d.y != 0) + (d.z != 0);
        // Each non-zero component doubles the sign choices and halves the octants, so the two
        // sizes multiply to 8.
        EXPECT_EQ(sameAxesLists[i].size(), std::size_t(1) << nonZero);
        EXPECT_EQ(octantLists[i].size(), std::size_t(8) >> nonZero);
    }
}

TEST(DirectionTablesTest, FaceListsNameTheFacesADirectionLeavesThrough)
{
    using List = std::vector<std::uint64_t>;
    EXPECT_TRUE(directionFaces27[0].empty());
    EXPECT_EQ(directionFaces27[1], List{0});
    // Faces are numbered by axis, the negative side first. Direction 5 is (1,-1,0) and leaves
    // through face 1 on x and face 2 on y.
    EXPECT_EQ(directionFaces27[5], (List{1, 2}));
    EXPECT_EQ(directionFaces27[26], (List{1, 3, 5}));
    for (std::size_t k = 0; k < 19; ++k) {
        EXPECT_EQ(directionFaces19[k], directionFaces27[neighbourIndex(neighbourDirections19[k])]) << k;
    }
    for (std::size_t i = 0; i < 27; ++i) {
        const DirectionTriple d = neighbourDirections27[i];
        const std::size_t nonZero = (d.x != 0) + (d.y != 0) + (d.z != 0);
        EXPECT_EQ(directionFaces27[i].size(), nonZero);
    }
    ASSERT_EQ(ownFaces.size(), 1u);
    EXPECT_TRUE(ownFaces[0].empty());
    EXPECT_TRUE(directionFaces7[0].empty());
    for (std::uint64_t i = 1; i < 7; ++i) {
        // The list of 7 puts the centre first, so its directions run one ahead of the face
        // numbers.
        EXPECT_EQ(directionFaces7[i], List{i - 1}) << i;
    }
}

TEST(DirectionTablesTest, BoundaryNamesFactorsAndChildNeighbourStorage)
{
    EXPECT_EQ(boundaryTypeNames.size(), 9u);
    // The enumerator serves as the index into the names, so the enum and the name tables must keep
    // the same order.
    EXPECT_EQ(std::string(boundaryTypeNames[int(BoundaryType::VinPoutOut)]), "VinPoutOut");
    EXPECT_EQ(std::string(boundaryTypeNames[7]), "VinPoutIn");
    EXPECT_EQ(std::string(boundaryFamilyNames[int(BoundaryType::SymmetricOut)]), "Symmetric");
    // The two factor tables differ at entry 0, the centre direction, and agree at entry 3.
    EXPECT_EQ(deltaFactors[0], 0.0);
    EXPECT_EQ(deltaFactorsUnit[0], 1.0);
    EXPECT_EQ(deltaFactors[3], deltaFactorsUnit[3]);
    EXPECT_EQ(childNeighbourTable19.size(), 8u * 27u * 19u);
    EXPECT_EQ(childNeighbourTable27[8 * 27 * 27 - 1][1], 0);
}

}  // namespace
}  // namespace tessaro::Ramix
