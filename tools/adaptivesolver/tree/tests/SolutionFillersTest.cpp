/*
 * Checks the code that gives tree cells their starting values from a pressure guess, a velocity
 * guess, a field file or a resistivity file. Source values are first tested alone on boxes with
 * hand-computed means. Small trees are then filled from the voxel level up, since a coarse cell's
 * result is gathered from its children through a share table and the factors of its kind. The last
 * test sends a random periodic field through the fill and then the writer, and expects the same
 * field back.
 */
#include "tools/adaptivesolver/tree/SolutionFillers.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/KindTables.h"
#include "tools/adaptivesolver/tree/SolutionWriter.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// The text gives the lower corner, then an exclusive upper corner: "(0,0,0)(2,2,1)" spans four
// voxels.
Box box(const char* text) { return fromString<Box>(text); }

TEST(SolutionFillersTest, PressureGuessFallsAlongTheAxisOrFollowsTheProfile)
{
    PressureGuess guess;
    guess.axis = 0;
    guess.box = box("(0,0,0)(8,8,8)");
    guess.scale = 2.0;
    // The midpoint x = 2 is a quarter of the way along 0 to 8, so the value is (1 - 2/8) * 2 =
    // 1.5.
    EXPECT_DOUBLE_EQ(guess.value(box("(1,0,0)(3,1,1)")), 1.5);
    // The midpoint -1 lies before the box. Carrying the line on would give 2.25, so this pins the
    // clamp to the full scale.
    EXPECT_DOUBLE_EQ(guess.value(box("(-2,0,0)(0,1,1)")), 2.0);
    EXPECT_DOUBLE_EQ(guess.value(box("(-1,0,0)(1,1,1)")), 2.0) << "midpoint at the start";
    EXPECT_DOUBLE_EQ(guess.value(box("(6,0,0)(10,1,1)")), 0.0) << "midpoint at the end";
    ParallelReduction profile;
    profile.firstLayer = 1;
    profile.values = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7};
    guess.profile = &profile;
    // The cell's first layer (2), not its midpoint's (3).
    EXPECT_DOUBLE_EQ(guess.value(box("(2,0,0)(4,1,1)")), (1 - 0.2) * 2.0);
}

TEST(SolutionFillersTest, ReadersAverageOverThePartInsideTheirBox)
{
    FieldReader reader;
    reader.box = box("(0,0,0)(2,2,1)");
    // Values run x fastest, so voxel (x,y) is entry 2y + x. The clipped box below keeps entries 1
    // and 3: pressures 2 and 4 average to 3, and the velocity pairs {3,4} and {7,8} to {5,6}.
    reader.pressure = {1, 2, 3, 4};
    reader.velocityX = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    reader.velocityY = reader.velocityZ = reader.velocityX;
    EXPECT_DOUBLE_EQ(reader.meanPressure(box("(0,0,0)(2,2,1)")), 2.5);
    // Reaching beyond x = 2 and below y = 0: only (1,0) and (1,1) count.
    EXPECT_DOUBLE_EQ(reader.meanPressure(box("(1,-1,0)(3,2,1)")), 3.0);
    EXPECT_EQ(reader.meanVelocityX(box("(1,-1,0)(3,2,1)")), (ValuePair{5, 6}));
    ResistivityReader r{box("(0,0,0)(1,1,2)"), {4, 8}};
    // The sum is divided by the two voxels that overlap, not by the 64 of the box asked for: (4 +
    // 8) / 2 = 6.
    EXPECT_DOUBLE_EQ(r.meanValue(box("(0,0,0)(4,4,4)")), 6.0);
}

// A 2^3 tree of eight voxel children; kind 0 open on every face, kind 1
// with the boundary value on its -x face.
template <typename Tree>
std::unique_ptr<Tree> eightVoxels(ShareTable& table)
{
    auto tree = makeTree<Tree>("<domain>(0,0,0)(2,2,2)</domain><levels>1</levels>");
    refineLeaves(*tree);
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    std::uint64_t open = 0;
    for (int f = 0; f < 6; ++f) {
        // Each face owns ten bits of the code, and this sets the lowest two-bit slot of face f to
        // 2.
        open |= std::uint64_t(2) << (10 * f);
    }
    tree->kindCount = 2;
    // Clearing the lowest two bits leaves face 0, the -x face, with code 0, which makes kind 1
    // differ from kind 0 there alone.
    tree->kindNeighbourCode = {open, open & ~std::uint64_t(3)};
    neighbourShares(table.shares.data());
    noSlipFaceTable(table.kindFactors, *tree);
    return tree;
}

TEST(SolutionFillersTest, CoarseCellsTakeTheSharesOfTheirChildren)
{
    ShareTable table;
    auto tree = eightVoxels<NarrowTree>(table);
    FieldReader reader;
    reader.box = tree->domain;
    for (int k = 0; k < 8; ++k) {
        reader.pressure.push_back(k + 1);
        reader.velocityX.push_back({10.0 * (k + 1), 100.0 * (k + 1)});
        reader.velocityY.push_back({1, 1});
        reader.velocityZ.push_back({2, 2});
    }
    const std::uint32_t first = tree->firstChild[0];
    // The children come first, because the root's fill below reads what they hold.
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == 1) {
            fillFromFieldFile(*tree, reader, table, FillNode<std::uint32_t>{static_cast<std::uint32_t>(c.index), 1, c.box});
        }
    }
    // Child 5 is voxel (1,0,1), entry 5 of the reader, whose pressure is 5 + 1.
    EXPECT_DOUBLE_EQ(tree->pressure[first + 5], 6.0);
    fillFromFieldFile(*tree, reader, table, FillNode<std::uint32_t>{0, 0, tree->cube});
    // The mean of the eight pressures; the low x value from the four low-x
    // children (voxels 0, 2, 4, 6) at 0.25 each, the high one from the others.
    EXPECT_DOUBLE_EQ(tree->pressure[0], 4.5);
    // The low values of voxels 0, 2, 4 and 6 are 10, 30, 50 and 70, so the result is 40.
    EXPECT_DOUBLE_EQ(tree->velocityX[0][0], 0.25 * 10 * (1 + 3 + 5 + 7));
    EXPECT_DOUBLE_EQ(tree->velocityX[0][1], 0.25 * 100 * (2 + 4 + 6 + 8));
    EXPECT_DOUBLE_EQ(tree->velocityY[0][0], 1.0);

    // A boundary value on the -x face zeroes that entry, whatever the source.
    tree->cellKind[0] = 1;
    // Refilling the root alone is enough: the children still hold the file's values, and their own
    // kind stays 0.
    fillFromFieldFile(*tree, reader, table, FillNode<std::uint32_t>{0, 0, tree->cube});
    EXPECT_EQ(tree->velocityX[0][0], 0.0);
    EXPECT_DOUBLE_EQ(tree->velocityX[0][1], 0.25 * 100 * (2 + 4 + 6 + 8));

    // A velocity guess: pressure 0 everywhere, one pair on voxel cells.
    tree->cellKind[0] = 0;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == 1) {
            fillVelocityGuessY(*tree, ValuePair{0.5, 0.75}, table,
                               FillNode<std::uint32_t>{static_cast<std::uint32_t>(c.index), 1, c.box});
        }
    }
    fillVelocityGuessY(*tree, ValuePair{0.5, 0.75}, table, FillNode<std::uint32_t>{0, 0, tree->cube});
    EXPECT_EQ(tree->pressure[first], 0.0);
    EXPECT_EQ(tree->velocityY[first], (ValuePair{0.5, 0.75}));
    // This voxel held {10, 100} from the field file, so the guess has to clear the components it
    // does not set.
    EXPECT_EQ(tree->velocityX[first], (ValuePair{0.0, 0.0}));
    EXPECT_EQ(tree->pressure[0], 0.0);
    EXPECT_DOUBLE_EQ(tree->velocityY[0][0], 0.5);
    EXPECT_DOUBLE_EQ(tree->velocityY[0][1], 0.75);

    // A coarse cell whose pattern has no children restricts to zero.
    std::uint16_t empty = 0;
    // The search stops at the last pattern even if none is childless, which keeps the lookup
    // within the table and leaves the verdict to the assertion.
    while (empty + 1u < ChildPatternTables::kPatterns && childLists(empty).count != 0) {
        ++empty;
    }
    ASSERT_EQ(childLists(empty).count, 0u);
    tree->childPattern[0] = empty;
    // The velocity guess left 0 here, so a nonzero value is planted to show that the fill itself
    // writes the zero.
    tree->pressure[0] = 9.0;
    fillFromFieldFile(*tree, reader, table, FillNode<std::uint32_t>{0, 0, tree->cube});
    EXPECT_EQ(tree->pressure[0], 0.0);
    EXPECT_EQ(tree->velocityY[0], (ValuePair{0.0, 0.0}));
}

TEST(SolutionFillersTest, ResistivityFillsTheFirstScalar)
{
    ShareTable unused;
    auto brinkman = eightVoxels<WideBrinkmanTree>(unused);
    auto plain = eightVoxels<WideTree>(unused);
    ScalarShareTable table;
    neighbourWeights(table.shares.data());
    // One factor table serves both trees, as eightVoxels gives them the same kinds.
    noSlipKindTable(table.kindFactors, *plain);
    ResistivityReader reader{plain->domain, {1, 2, 3, 4, 5, 6, 7, 8}};
    // The nodes come from the plain tree but also address the other one; this relies on both being
    // built by the same steps and so numbering their cells alike.
    for (const LiveCell& c : liveCells(*plain)) {
        const FillNode<std::uint64_t> node{c.index, static_cast<std::int16_t>(c.level), c.box};
        if (c.level == 1) {
            fillFromResistivityFile(*plain, reader, table, node);
            fillFromResistivityFile(*brinkman, reader, table, node);
        }
    }
    fillFromResistivityFile(*plain, reader, table, FillNode<std::uint64_t>{0, 0, plain->cube});
    fillFromResistivityFile(*brinkman, reader, table, FillNode<std::uint64_t>{0, 0, plain->cube});
    EXPECT_DOUBLE_EQ(plain->pressure[0], 4.5);
    EXPECT_DOUBLE_EQ(brinkman->resistivity[0], 4.5);
    // With a separate resistivity array in the tree, the pressure must stay untouched.
    EXPECT_EQ(brinkman->pressure[0], 0.0);
}

TEST(SolutionFillersTest, ARegularTreeFilledFromAVoxelFieldWritesItBack)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    tree->kindCount = 1;
    // Sixty set bits cover six faces of ten bits, so no slot has the boundary code 0.
    tree->kindNeighbourCode = {~std::uint64_t(0) >> 4};
    ShareTable table;
    neighbourShares(table.shares.data());
    noSlipFaceTable(table.kindFactors, *tree);
    // A periodic field: face values shared by the two voxels of each face.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> any(-1.0, 1.0);
    // The mask wraps coordinate 4 to 0, so x + 1 at x = 3 reads face 0 and the field is periodic.
    const auto at = [](int x, int y, int z) { return static_cast<std::size_t>(((z & 3) * 4 + (y & 3)) * 4 + (x & 3)); };
    std::vector<double> faces[3];
    std::vector<double> pressure;
    for (int k = 0; k < 64; ++k) {
        pressure.push_back(any(random));
        for (auto& f : faces) {
            f.push_back(any(random));
        }
    }
    FieldReader reader;
    reader.box = tree->domain;
    reader.pressure = pressure;
    reader.velocityX.resize(64);
    reader.velocityY.resize(64);
    reader.velocityZ.resize(64);
    for (int z = 0; z < 4; ++z) {
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                reader.velocityX[at(x, y, z)] = {faces[0][at(x, y, z)], faces[0][at(x + 1, y, z)]};
                reader.velocityY[at(x, y, z)] = {faces[1][at(x, y, z)], faces[1][at(x, y + 1, z)]};
                reader.velocityZ[at(x, y, z)] = {faces[2][at(x, y, z)], faces[2][at(x, y, z + 1)]};
            }
        }
    }
    fillBySlabs(
        *tree,
        [&](NarrowTree& t, const FillNode<std::uint32_t>& node) { fillFromFieldFile(t, reader, table, node); },
        tree->maxLevel, {}, 1);
    std::array<std::vector<float>, 4> fields;
    FieldWriter writer;
    writer.contactBox = writer.region = writer.wrapBox = tree->domain;
    for (std::size_t q = 0; q < 4; ++q) {
        // The fields get their full size before data() is taken, since a later resize could leave
        // the writer with dangling pointers.
        fields[q].assign(64, 0.0f);
        writer.quantities[q] = {q, 0};
        writer.data.push_back(fields[q].data());
        writer.stride.push_back(1);
    }
    writer.pressureWeight.fill(1.0);
    for (auto* w : {&writer.velocityWeightX, &writer.velocityWeightY, &writer.velocityWeightZ}) {
        for (auto& pair : *w) {
            // Both voxels beside a face add to its slot, and half from each restores the shared
            // value.
            pair = {0.5, 0.5};
        }
    }
    BoundaryContext context;
    writeCellsBySlabs(*tree, writer, context, tree->maxLevel, {}, {}, 1);
    for (std::size_t k = 0; k < 64; ++k) {
        // Pressure has weight 1 and a single contributor, so only the rounding to float remains
        // and equality can be exact; the face values are sums of two halves and need a tolerance.
        EXPECT_EQ(fields[3][k], static_cast<float>(pressure[k]));
        for (std::size_t a = 0; a < 3; ++a) {
            EXPECT_NEAR(fields[a][k], faces[a][k], 1e-6);
        }
    }
}

}  // namespace
}  // namespace tessaro::Ramix
