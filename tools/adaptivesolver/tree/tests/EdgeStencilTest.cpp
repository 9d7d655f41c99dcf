#include "tools/adaptivesolver/tree/EdgeStencil.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// Uniform to level 2, then three more levels near one corner.
std::unique_ptr<WideTree> cornerTree(const std::string& faces, bool anisotropic = false)
{
    auto tree = makeTree<WideTree>("<domain>(0,0,0)(32,32,32)</domain>" + faces);
    refineLeaves(*tree);
    refineLeaves(*tree);
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (const LiveCell& c : liveCells(*tree)) {
            const bool leaf = c.level < tree->maxLevel && childLists(tree->childPattern[c.index]).count == 0;
            if (leaf && c.box.lower[0] < 12 && c.box.lower[1] < 20) {
                // Some cells split along x and y only, so that cells of one
                // level differ in shape.
                const std::uint16_t code = anisotropic && c.index % 3 == 0 ? 0x0300 : 0x0700;
                tree->addBlockRoot(0, static_cast<std::int16_t>(c.level), c.index, code, 0);
            }
        }
        tree->applySplits();
    }
    return tree;
}

bool contains(const Box& outer, const Box& inner)
{
    for (int a = 0; a < 3; ++a) {
        if (inner.lower[a] < outer.lower[a] || inner.upper[a] > outer.upper[a]) {
            return false;
        }
    }
    return true;
}

// Every entry of every cell's stencil covers the place next to the cell in
// its direction (wrapped on periodic faces), lies on the cell's level or
// above, and no child of it on a level not below the cell's would do.
template <std::size_t N = 19, typename Tree = WideTree>
void expectStencilsCoverTheirPlaces(const Tree& tree, bool cubes = true)
{
    using Record = EdgeStencil<typename Tree::Index, N>;
    std::map<std::uint64_t, LiveCell> cells;
    for (const LiveCell& c : liveCells(tree)) {
        cells[c.index] = c;
    }
    std::map<std::uint64_t, Record> stencils;
    std::function<void(SweepItemContext&, const Record&)> walk =
        [&](SweepItemContext& state, const Record& s) {
            stencils[s.index[0]] = s;
            if (state.nodeLevel >= tree.maxLevel) {
                return;
            }
            const auto& row = childLists(tree.childPattern[s.index[0]]);
            ++state.nodeLevel;
            for (std::uint64_t k = 0; k < row.count; ++k) {
                Record child;
                walk(state, Tree::childStencil(child, tree, state, s, row.entries[k]));
                // Without the entries' boxes the rest is the same.
                Record bare;
                Tree::template childStencil<N, false>(bare, tree, state, s, row.entries[k]);
                EXPECT_EQ(bare.index, child.index);
                EXPECT_EQ(bare.relation, child.relation);
                EXPECT_EQ(bare.box, child.box);
                EXPECT_EQ(bare.boxes[0], child.box);
                EXPECT_EQ(bare.shape, child.shape);
                EXPECT_EQ(bare.position, child.position);
            }
            --state.nodeLevel;
        };
    SweepItemContext state;
    Record root;
    walk(state, Record::makeRoot(root, tree));
    ASSERT_EQ(stencils.size(), cells.size());
    const std::int16_t edge = tree.cube.upper[0];
    int checked = 0;
    for (const auto& [index, s] : stencils) {
        const LiveCell& cell = cells[index];
        EXPECT_EQ(s.box, cell.box);
        const auto& e = shapeTables().shapes[s.shape[0]];
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(1 << e[static_cast<std::size_t>(a)], cell.box.extent(a)) << index;
        }
        for (std::size_t d = 1; d < N; ++d) {
            const DirectionTriple t = stencilDirections<N>()[d];
            const int c[3] = {t.x, t.y, t.z};
            Box place = cell.box;
            bool outside = false;
            for (int a = 0; a < 3; ++a) {
                const auto shift = static_cast<std::int16_t>(c[a] * cell.box.extent(a));
                place.lower[a] = static_cast<std::int16_t>(place.lower[a] + shift);
                place.upper[a] = static_cast<std::int16_t>(place.upper[a] + shift);
                // Wholly beyond a closed side of a domain smaller than the cube.
                const bool below = place.upper[a] <= tree.domain.lower[a];
                if (below || place.lower[a] >= tree.domain.upper[a]) {
                    outside = outside || tree.boundary.faceType[static_cast<std::size_t>(2 * a + (below ? 0 : 1))] > 2;
                }
                if (place.lower[a] < 0 || place.upper[a] > edge) {
                    const auto face = static_cast<std::size_t>(2 * a + (place.lower[a] < 0 ? 0 : 1));
                    outside = outside || tree.boundary.faceType[face] > 2;
                    const auto wrap = static_cast<std::int16_t>(place.lower[a] < 0 ? edge : -edge);
                    place.lower[a] = static_cast<std::int16_t>(place.lower[a] + wrap);
                    place.upper[a] = static_cast<std::int16_t>(place.upper[a] + wrap);
                }
            }
            const std::uint64_t n = s.index[d];
            if (outside) {
                EXPECT_EQ(n, Tree::outside) << index << " d " << d;
                continue;
            }
            ASSERT_TRUE(cells.count(n)) << index << " d " << d << " -> " << n;
            const LiveCell& other = cells[n];
            EXPECT_LE(other.level, cell.level);
            EXPECT_TRUE(contains(other.box, place)) << index << " d " << d << " " << toString(other.box);
            // The entry's box is the neighbour's, moved into the cell's frame.
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ((s.boxes[d].lower[a] - other.box.lower[a] + edge) % edge, 0) << index << " d " << d;
                EXPECT_EQ(s.boxes[d].extent(a), other.box.extent(a)) << index << " d " << d;
            }
            // The entry's shape class is its cell's.
            const auto& f = shapeTables().shapes[s.shape[d]];
            for (int a = 0; a < 3; ++a) {
                EXPECT_EQ(1 << f[static_cast<std::size_t>(a)], other.box.extent(a)) << index << " d " << d;
            }
            // The relation code tells that box: size and offset per axis.
            EXPECT_EQ(testing::decodeRelation(s.relation[d], cell.box, t), s.boxes[d])
                << index << " d " << d << " code " << s.relation[d];
            // Where cells of one level differ in shape, an entry may stay
            // two levels up: a stencil only descends from the parent's level.
            if (cubes && other.level < cell.level && other.level < tree.maxLevel) {
                const auto& row = childLists(tree.childPattern[n]);
                for (std::uint64_t k = 0; k < row.count; ++k) {
                    const Box child = other.box.half(neighbourDirections27[childPosition(row.entries[k])]);
                    EXPECT_FALSE(contains(child, place)) << index << " d " << d << ": a finer cell covers it";
                }
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(EdgeStencilTest, ChildStencilsFindTheCellsAroundThem)
{
    const std::string walls = "<(-1,0,0)>NoSlip</(-1,0,0)><(0,1,0)>Symmetric</(0,1,0)><(0,0,-1)>VinPoutIn</(0,0,-1)>"
                              "<(1,0,0)>NoSlip</(1,0,0)><(0,-1,0)>Symmetric</(0,-1,0)><(0,0,1)>VinPoutOut</(0,0,1)>";
    expectStencilsCoverTheirPlaces(*cornerTree(""));
    expectStencilsCoverTheirPlaces(*cornerTree(walls));
    // The records over all 26 neighbours, corners included, and over the
    // six faces alone.
    expectStencilsCoverTheirPlaces<27>(*cornerTree(""));
    expectStencilsCoverTheirPlaces<27>(*cornerTree(walls));
    expectStencilsCoverTheirPlaces<7>(*cornerTree(""));
    expectStencilsCoverTheirPlaces<7>(*cornerTree(walls));
    expectStencilsCoverTheirPlaces(*cornerTree("", true), false);
    expectStencilsCoverTheirPlaces<27>(*cornerTree(walls, true), false);
    expectStencilsCoverTheirPlaces<7>(*cornerTree(walls, true), false);
}

// Each entry comes from one entry of the parent, and a face entry from the
// parent's own cell or the same face: the seven-entry records are the face
// entries of the nineteen-entry ones, field by field, on every cell.
template <typename Tree>
void expectFaceRecordsAreTheFaceEntriesOf19(const Tree& tree)
{
    using Faces = EdgeStencil<typename Tree::Index, 7>;
    using Edges = EdgeStencil<typename Tree::Index, 19>;
    std::uint64_t cells = 0;
    SweepItemContext state;
    std::function<void(const Faces&, const Edges&)> walk = [&](const Faces& f, const Edges& e) {
        ++cells;
        EXPECT_EQ(f.box, e.box);
        EXPECT_EQ(f.position, e.position);
        for (std::size_t k = 0; k < 7; ++k) {
            const std::size_t j = neighbourIndex19(axisDirections[k]);
            EXPECT_EQ(f.index[k], e.index[j]) << f.index[0] << " entry " << k;
            EXPECT_EQ(f.relation[k], e.relation[j]) << f.index[0] << " entry " << k;
            EXPECT_EQ(f.shape[k], e.shape[j]) << f.index[0] << " entry " << k;
            EXPECT_EQ(f.boxes[k], e.boxes[j]) << f.index[0] << " entry " << k;
        }
        if (state.nodeLevel >= tree.maxLevel) {
            return;
        }
        const auto& row = childLists(tree.childPattern[f.index[0]]);
        ++state.nodeLevel;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            Faces fc;
            Edges ec;
            walk(Tree::childStencil(fc, tree, state, f, row.entries[k]),
                 Tree::childStencil(ec, tree, state, e, row.entries[k]));
        }
        --state.nodeLevel;
    };
    Faces f;
    Edges e;
    walk(Faces::makeRoot(f, tree), Edges::makeRoot(e, tree));
    EXPECT_EQ(cells, tree.nodeCount());
}

TEST(EdgeStencilTest, SevenEntryRecordsAreTheFaceEntriesOfTheNineteenEntryRecords)
{
    for (const unsigned seed : {4u, 5u}) {
        for (const char* faces : {"", testing::mixedFaces}) {
            SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + (faces[0] != 0 ? " mixed" : " periodic"));
            expectFaceRecordsAreTheFaceEntriesOf19(*testing::randomTree<WideBrinkmanTree>(seed, faces, 4, true));
            expectFaceRecordsAreTheFaceEntriesOf19(*testing::randomTree<WideBrinkmanTree>(seed, faces, 4, false));
            expectFaceRecordsAreTheFaceEntriesOf19(*testing::randomTree<NarrowTree>(seed, faces, 4, false));
        }
    }
}

// Going down one level, an entry coarser than the parent is the parent's
// entry carried over, only its code mapped, even where cells of one level
// differ in shape and that entry has a child over the place; an entry on
// the parent's level without children stays that cell.
TEST(EdgeStencilTest, CoarserEntriesAreCarriedOverAndChildlessOnesStay)
{
    for (const bool anisotropic : {false, true}) {
        SCOPED_TRACE(anisotropic);
        const auto tree = cornerTree("", anisotropic);
        ASSERT_TRUE(tree->imageCellKeys.empty());
        const auto& source = edgeStencilSource();
        int carried = 0;
        int kept = 0;
        std::function<void(SweepItemContext&, const EdgeStencil<std::uint64_t>&)> walk =
            [&](SweepItemContext& state, const EdgeStencil<std::uint64_t>& parent) {
                if (state.nodeLevel >= tree->maxLevel) {
                    return;
                }
                const auto parentLevel = static_cast<std::size_t>(state.nodeLevel);
                const auto& row = childLists(tree->childPattern[parent.index[0]]);
                ++state.nodeLevel;
                for (std::uint64_t k = 0; k < row.count; ++k) {
                    EdgeStencil<std::uint64_t> child;
                    WideTree::childStencil19(child, *tree, state, parent, row.entries[k]);
                    const auto& entries = source.entries[childPosition(row.entries[k])];
                    for (std::size_t d = 1; d < 19; ++d) {
                        const std::size_t from = entries[d][0];
                        const std::uint64_t n = parent.index[from];
                        if (n < tree->levelBegin[parentLevel]) {
                            EXPECT_EQ(child.index[d], n) << d;
                            EXPECT_EQ(child.relation[d], relationMap(parent.relation[from], entries[d][2])) << d;
                            EXPECT_EQ(child.shape[d], parent.shape[from]) << d;
                            ++carried;
                        } else if (childLists(tree->childPattern[n]).count == 0) {
                            EXPECT_EQ(child.index[d], n) << d;
                            ++kept;
                        }
                    }
                    walk(state, child);
                }
                --state.nodeLevel;
            };
        SweepItemContext state;
        EdgeStencil<std::uint64_t> root;
        walk(state, EdgeStencil<std::uint64_t>::makeRoot(root, *tree));
        EXPECT_GT(carried, 100);
        EXPECT_GT(kept, 100);
    }
}

// A domain off the cube's corner along y between walls, refined with the
// geometry pass's one-sided cells: every entry whose place lies beyond a
// wall is the outside, edges and corners included (the one-sided lookup
// gave the near child there, often the cell itself), and the others still
// cover their places.
TEST(EdgeStencilTest, EntriesBeyondTheWallsOfADomainOffTheCubeCornerAreOutside)
{
    for (const char* domain : {"(0,1,0)(8,7,8)", "(0,3,0)(8,8,8)", "(0,0,0)(8,5,8)"}) {
        SCOPED_TRACE(domain);
        auto tree = makeTree<WideTree>(std::string("<domain>") + domain +
                                       "</domain><(0,-1,0)>NoSlip</(0,-1,0)><(0,1,0)>Symmetric</(0,1,0)>");
        std::uint64_t oneSided = 0;
        while (testing::refineLeavesOneSided(*tree, oneSided)) {
        }
        ASSERT_GT(oneSided, 0u);
        expectStencilsCoverTheirPlaces<19>(*tree);
        expectStencilsCoverTheirPlaces<27>(*tree);
    }
}

// The root record: an entry is the outside when a side its direction
// crosses is closed, else the root itself; mixed faces close y and z.
template <std::size_t N>
void expectRootEntriesFollowTheSides(const WideTree& tree)
{
    EdgeStencil<std::uint64_t, N> root;
    EdgeStencil<std::uint64_t, N>::makeRoot(root, tree);
    EXPECT_EQ(root.index[0], 0u);
    std::size_t outside = 0;
    for (std::size_t d = 1; d < N; ++d) {
        const DirectionTriple t = stencilDirections<N>()[d];
        const int c[3] = {t.x, t.y, t.z};
        bool closed = false;
        for (int a = 0; a < 3; ++a) {
            closed = closed || (c[a] != 0 && tree.boundary.faceType[static_cast<std::size_t>(2 * a + (c[a] > 0 ? 1 : 0))] > 2);
        }
        EXPECT_EQ(root.index[d], closed ? WideTree::outside : 0u) << N << " " << d;
        outside += closed ? 1 : 0;
    }
    // Only the entries along x alone stay inside.
    EXPECT_EQ(outside, N - 3);
}

TEST(EdgeStencilTest, RootEntriesAreOutsideExactlyWhereTheirDirectionCrossesAClosedSide)
{
    const auto tree = makeTree<WideTree>(std::string("<domain>(0,0,0)(8,8,8)</domain>") + testing::mixedFaces);
    expectRootEntriesFollowTheSides<7>(*tree);
    expectRootEntriesFollowTheSides<19>(*tree);
    expectRootEntriesFollowTheSides<27>(*tree);
}

// Seeded random trees of every index width and field layout, periodic and
// mixed (periodic x, walls on y, mirrors on z: an edge or corner entry is
// the outside once one of its axes leaves through a closed side).
template <typename Tree>
void expectRandomTreesCoverTheirPlaces()
{
    for (const unsigned seed : {4u, 5u}) {
        for (const char* faces : {"", testing::mixedFaces}) {
            SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + (faces[0] != 0 ? " mixed" : " periodic"));
            const auto cubes = testing::randomTree<Tree>(seed, faces, 4, true);
            expectStencilsCoverTheirPlaces<19>(*cubes);
            expectStencilsCoverTheirPlaces<27>(*cubes);
            const auto shapes = testing::randomTree<Tree>(seed, faces, 4, false);
            expectStencilsCoverTheirPlaces<19>(*shapes, false);
            expectStencilsCoverTheirPlaces<27>(*shapes, false);
        }
    }
}

TEST(EdgeStencilTest, RandomTreesOfEveryLayoutFindTheCellsAroundThem)
{
    expectRandomTreesCoverTheirPlaces<NarrowTree>();
    expectRandomTreesCoverTheirPlaces<NarrowBrinkmanTree>();
    expectRandomTreesCoverTheirPlaces<WideTree>();
    expectRandomTreesCoverTheirPlaces<WideBrinkmanTree>();
}

// The table the stencils read for the near-child rule holds the rule
// itself, for every direction, place, child position and choice of
// periodic sides.
template <std::size_t N>
void expectBeyondSidesFollowTheRule()
{
    struct SidesTree {
        struct {
            std::array<std::int32_t, 6> faceType{};
        } boundary;
    } tree;
    int held = 0;
    for (std::uint32_t closed = 0; closed < 64; ++closed) {
        for (std::size_t k = 0; k < 6; ++k) {
            tree.boundary.faceType[k] = ((closed >> k) & 1u) != 0 ? 3 : 0;
        }
        ASSERT_EQ(detail::closedSides(tree), closed);
        for (std::size_t d = 1; d < N; ++d) {
            for (std::uint64_t q = 0; q < 27; ++q) {
                for (std::uint64_t c = 0; c < 27; ++c) {
                    const bool rule = detail::nearChildBeyondSide<SidesTree, N>(tree, d, q, childEntry(0, c));
                    ASSERT_EQ((stencilSource<N>().beyondSides[d][q][c] & closed) != 0, rule)
                        << "closed " << closed << " d " << d << " q " << q << " c " << c;
                    held += rule ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(held, 0);
}

TEST(EdgeStencilTest, BeyondSidesTableHoldsTheNearChildRule)
{
    expectBeyondSidesFollowTheRule<7>();
    expectBeyondSidesFollowTheRule<19>();
    expectBeyondSidesFollowTheRule<27>();
}

TEST(EdgeStencilTest, SourcesOfAChildInTheLowCorner)
{
    const auto& source = edgeStencilSource().entries[neighbourIndex({-1, -1, -1, 0})];
    // -x leaves the parent: the parent's -x entry, its high-x half.
    EXPECT_EQ(source[neighbourIndex19({-1, 0, 0, 0})][0], neighbourIndex19({-1, 0, 0, 0}));
    EXPECT_EQ(source[neighbourIndex19({-1, 0, 0, 0})][1], neighbourIndex({1, -1, -1, 0}));
    // +x stays inside: the parent itself, the sibling's place.
    EXPECT_EQ(source[neighbourIndex19({1, 0, 0, 0})][0], 0u);
    EXPECT_EQ(source[neighbourIndex19({1, 0, 0, 0})][1], neighbourIndex({1, -1, -1, 0}));
    // The edge (-x, +y): the parent's -x entry, its high-x, high-y... place.
    EXPECT_EQ(source[neighbourIndex19({-1, 1, 0, 0})][0], neighbourIndex19({-1, 0, 0, 0}));
    EXPECT_EQ(source[neighbourIndex19({-1, 1, 0, 0})][1], neighbourIndex({1, 1, -1, 0}));
}

}  // namespace
}  // namespace tessaro::Ramix
