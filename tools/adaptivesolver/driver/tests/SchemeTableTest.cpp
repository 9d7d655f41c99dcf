#include "tools/adaptivesolver/driver/SchemeTable.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::Ramix {
namespace {

// The members of a tree the table and the matrices read and write.
struct KindTree {
    using Index = std::uint32_t;
    std::int16_t minLevel = 0;
    std::int16_t maxLevel = 0;
    std::uint64_t blocks = 1;
    std::uint64_t blockCount() const { return blocks; }
    std::int32_t kindCount = 0;
    std::vector<std::uint8_t> kindFaceMask;
    std::vector<std::uint8_t> kindBoundaryFaces;
    std::vector<std::uint16_t> kindFaceRelation;
    std::vector<std::uint64_t> kindNeighbourCode;
    std::vector<std::uint16_t> kindShape;
    std::vector<std::uint32_t> kinds = std::vector<std::uint32_t>(16, 99);
    std::uint32_t* cellKind = kinds.data();
};

using Record = CellKindRecord<std::uint32_t>;
using Table = SchemeTable<KindTree>;

Record cell(std::uint32_t index, std::uint64_t delta, std::uint16_t shape = 0, std::uint8_t sameCell = 0)
{
    Record r;
    r.cell = index;
    r.kindNeighbourCode = delta;
    r.kindShape = shape;
    r.kindFaceMask = sameCell;
    return r;
}

// Runs the table with one partition list per entry of `perLevel[level]`;
// the scheme sweep fills the lists and merges as its merge task would.
std::string build(KindTree& tree, const std::vector<std::vector<std::vector<Record>>>& perLevel,
                  std::vector<int>* coarse = nullptr, std::vector<int>* collected = nullptr)
{
    Table table(
        tree, false, [&](Table&, std::int16_t level) { if (coarse) coarse->push_back(level); },
        [&](Table& t, std::int16_t level) {
            if (collected) {
                collected->push_back(level);
            }
            const auto& lists = perLevel[static_cast<std::size_t>(level)];
            for (std::size_t p = 0; p < lists.size(); ++p) {
                t.partitionLists[p] = lists[p];
            }
            Table::mergePartition(t, t.tree());
        });
    ::testing::internal::CaptureStdout();
    table.build();
    return ::testing::internal::GetCapturedStdout();
}

TEST(SchemeTableTest, IndicesFollowFirstAppearanceAndEqualKeysShareOne)
{
    KindTree tree;
    tree.blocks = 2;
    tree.maxLevel = 1;
    // Level 1 first (the finest), partition 0 before partition 1.
    const std::vector<std::vector<std::vector<Record>>> perLevel = {
        {{cell(5, 7)}, {cell(6, 0)}},
        {{cell(1, 9), cell(2, 7)}, {cell(3, 7), cell(4, 9, 1)}},
    };
    std::vector<int> coarse;
    std::vector<int> collected;
    const std::string out = build(tree, perLevel, &coarse, &collected);
    EXPECT_EQ(coarse, (std::vector<int>{0}));
    EXPECT_EQ(collected, (std::vector<int>{1, 0}));
    // 9 -> 1, 7 -> 2, (9, shape 1) -> 3; the all-zero key keeps 0.
    EXPECT_EQ(tree.kinds[1], 1u);
    EXPECT_EQ(tree.kinds[2], 2u);
    EXPECT_EQ(tree.kinds[3], 2u);
    EXPECT_EQ(tree.kinds[4], 3u);
    EXPECT_EQ(tree.kinds[5], 2u);
    EXPECT_EQ(tree.kinds[6], 0u);
    EXPECT_EQ(tree.kindCount, 4);
    EXPECT_EQ(tree.kindNeighbourCode, (std::vector<std::uint64_t>{0, 9, 7, 9}));
    EXPECT_EQ(tree.kindShape, (std::vector<std::uint16_t>{0, 0, 0, 1}));
    EXPECT_NE(out.find("Number_of_Table_Entries 4\n"), std::string::npos) << out;
    // Each key field is logged at its natural width over the four entries.
    const std::pair<const char*, int> widths[] = {
        {"SameCell", 1}, {"Boundary", 1}, {"Context", 2}, {"Delta", 8}, {"Length", 2}};
    for (const auto& [field, bytes] : widths) {
        EXPECT_EQ(logMapValue(std::string("Debug:Type:Table:") + field, ""), std::to_string(bytes)) << field;
        EXPECT_EQ(logMapValue(std::string("Debug:Memory:Table:") + field, ""), std::to_string(4 * bytes)) << field;
    }

    // A rebuild keeps nothing of the old table: all-zero cells give one entry.
    const std::vector<std::vector<std::vector<Record>>> zero = {{{cell(5, 0)}}, {{cell(1, 0)}, {cell(2, 0)}}};
    EXPECT_NE(build(tree, zero).find("Number_of_Table_Entries 1\n"), std::string::npos);
    EXPECT_EQ(tree.kindCount, 1);
    EXPECT_EQ(tree.kindNeighbourCode.size(), 1u);
    EXPECT_EQ(tree.kinds[2], 0u);
}

// Over two levels and two partitions: positions go by first appearance,
// not by key order (shape 5 met before shape 2 gets the smaller number,
// though keys order by shape first); keys that differ only in the closed
// faces get two positions; equal keys in both partitions and on both
// levels share one entry. Every pass empties the lists it merged, and a
// pass with empty lists adds nothing.
TEST(SchemeTableTest, MergeNumbersByFirstAppearanceAndKeepsEveryField)
{
    KindTree tree;
    tree.blocks = 2;
    tree.maxLevel = 2;
    Record shape5 = cell(1, 4, 5);
    Record shape2 = cell(2, 4, 2);
    Record closed = cell(3, 4, 2, 1);
    Record full = cell(4, 6, 5);
    full.kindBoundaryFaces = 0x21;
    full.kindFaceRelation = 0x0c03;
    const std::vector<std::vector<std::vector<Record>>> perLevel = {
        {{}, {}},
        {{cell(5, 4, 2)}, {cell(6, 6, 5)}},
        {{shape5, shape2, closed}, {cell(7, 4, 5), full}},
    };
    std::vector<std::size_t> leftOver;
    Table table(
        tree, false, [](Table&, std::int16_t) {},
        [&](Table& t, std::int16_t level) {
            const auto& lists = perLevel[static_cast<std::size_t>(level)];
            for (std::size_t p = 0; p < lists.size(); ++p) {
                t.partitionLists[p] = lists[p];
            }
            const std::vector<std::uint8_t> before = tree.kindFaceMask;
            Table::mergePartition(t, t.tree());
            for (const auto& list : t.partitionLists) {
                leftOver.push_back(list.size());
            }
            if (level == 0) {
                EXPECT_EQ(tree.kindFaceMask, before);
            }
        });
    ::testing::internal::CaptureStdout();
    table.build();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(leftOver, (std::vector<std::size_t>(6, 0)));
    EXPECT_EQ(tree.kinds[1], 1u);
    EXPECT_EQ(tree.kinds[2], 2u);
    EXPECT_EQ(tree.kinds[3], 3u);
    EXPECT_EQ(tree.kinds[7], 1u);
    EXPECT_EQ(tree.kinds[4], 4u);
    EXPECT_EQ(tree.kinds[5], 2u);
    EXPECT_EQ(tree.kinds[6], 5u);
    EXPECT_EQ(tree.kindCount, 6);
    EXPECT_EQ(tree.kindShape, (std::vector<std::uint16_t>{0, 5, 2, 2, 5, 5}));
    EXPECT_EQ(tree.kindFaceMask, (std::vector<std::uint8_t>{0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(tree.kindNeighbourCode, (std::vector<std::uint64_t>{0, 4, 4, 4, 6, 6}));
    EXPECT_EQ(tree.kindBoundaryFaces, (std::vector<std::uint8_t>{0, 0, 0, 0, 0x21, 0}));
    EXPECT_EQ(tree.kindFaceRelation, (std::vector<std::uint16_t>{0, 0, 0, 0, 0x0c03, 0}));
    EXPECT_NE(out.find("Number_of_Table_Entries 6\n"), std::string::npos) << out;
}

// Records that follow one another and differ in a single field each get
// their own entry; a key met again after others, in the next partition or
// on the next level, takes its first index back.
TEST(SchemeTableTest, NeighbouringRecordsThatDifferInOneFieldGetTheirOwnEntries)
{
    KindTree tree;
    tree.blocks = 2;
    tree.maxLevel = 1;
    Record base = cell(1, 4, 2);
    base.kindBoundaryFaces = 0x01;
    base.kindFaceRelation = 0x0003;
    std::vector<Record> level1{base};
    const auto changed = [&](std::uint32_t index, const auto& change) {
        Record r = base;
        r.cell = index;
        change(r);
        level1.push_back(r);
    };
    changed(2, [](Record& r) { r.kindFaceMask = 1; });
    changed(3, [](Record& r) { r.kindBoundaryFaces = 0x03; });
    changed(4, [](Record& r) { r.kindFaceRelation = 0x0007; });
    changed(5, [](Record& r) { r.kindNeighbourCode = 5; });
    changed(6, [](Record& r) { r.kindShape = 3; });
    Record again = base;
    again.cell = 7;
    Record onLevel0 = base;
    onLevel0.cell = 8;
    const std::vector<std::vector<std::vector<Record>>> perLevel = {{{onLevel0}, {}}, {level1, {again}}};
    build(tree, perLevel);
    for (std::uint32_t c = 1; c <= 6; ++c) {
        EXPECT_EQ(tree.kinds[c], c) << c;
    }
    EXPECT_EQ(tree.kinds[7], 1u);
    EXPECT_EQ(tree.kinds[8], 1u);
    EXPECT_EQ(tree.kindCount, 7);
    EXPECT_EQ(tree.kindFaceMask, (std::vector<std::uint8_t>{0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(tree.kindBoundaryFaces, (std::vector<std::uint8_t>{0, 1, 1, 3, 1, 1, 1}));
    EXPECT_EQ(tree.kindFaceRelation, (std::vector<std::uint16_t>{0, 3, 3, 3, 7, 3, 3}));
    EXPECT_EQ(tree.kindNeighbourCode, (std::vector<std::uint64_t>{0, 4, 4, 4, 4, 5, 4}));
    EXPECT_EQ(tree.kindShape, (std::vector<std::uint16_t>{0, 2, 2, 2, 2, 2, 3}));
}

TEST(SchemeTableTest, OneLevelRunsNoCoarseSweep)
{
    KindTree tree;
    tree.minLevel = 3;
    tree.maxLevel = 3;
    std::vector<std::vector<std::vector<Record>>> perLevel(4);
    perLevel[3] = {{cell(0, 1)}};
    std::vector<int> coarse;
    std::vector<int> collected;
    build(tree, perLevel, &coarse, &collected);
    EXPECT_TRUE(coarse.empty());
    EXPECT_EQ(collected, (std::vector<int>{3}));
    EXPECT_EQ(tree.kindCount, 2);
}

// A tree whose scheme-index writes check that no collection runs beside.
struct WatchedTree : KindTree {
    struct Watched {
        std::uint32_t* kinds;
        const std::atomic<int>* collecting;
        std::atomic<bool>* overlap;
        std::uint32_t& operator[](std::uint32_t cell) const
        {
            if (collecting->load() != 0) {
                overlap->store(true);
            }
            return kinds[cell];
        }
    };
    Watched cellKind{};
};

// Four threads, seven partitions in groups of three: the merges never run
// beside a collection, and the indices are those of first appearance in
// partition order on every run.
TEST(SchemeTableTest, GroupedSweepMergesAfterEachGroupDeterministically)
{
    using Watched = SchemeTable<WatchedTree>;
    std::atomic<int> collecting{0};
    std::atomic<bool> overlap{false};
    WatchedTree tree;
    tree.blocks = 7;
    tree.maxLevel = 1;
    tree.cellKind = {tree.kinds.data(), &collecting, &overlap};
    TaskScheduler pool(4);
    // Partition p holds cell p with key 10 - (p % 3) on level 1, and cell
    // 7 + p with the all-zero key on level 0.
    const auto collect = [&](std::uint64_t p, std::int16_t level, CellKindList<std::uint32_t>& list) {
        ++collecting;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        list.push_back(level == 1 ? cell(static_cast<std::uint32_t>(p), 10 - p % 3)
                                  : cell(static_cast<std::uint32_t>(7 + p), 0));
        --collecting;
    };
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<SchemeSweep<WatchedTree>> sweep;
        Watched table(tree, false, [](Watched&, std::int16_t) {},
                      [&](Watched&, std::int16_t level) { sweep->run(level); });
        sweep = std::make_unique<SchemeSweep<WatchedTree>>(table, pool, 3, collect);
        ::testing::internal::CaptureStdout();
        table.build();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(tree.kindNeighbourCode, (std::vector<std::uint64_t>{0, 10, 9, 8}));
        for (std::uint32_t p = 0; p < 7; ++p) {
            EXPECT_EQ(tree.kinds[p], 1 + p % 3) << p;
            EXPECT_EQ(tree.kinds[7 + p], 0u);
        }
        for (const auto& list : table.partitionLists) {
            EXPECT_TRUE(list.empty());
        }
    }
    EXPECT_FALSE(overlap.load());
}

// Every 2-bit field of every face: same-sized neighbours.
constexpr std::uint64_t kSameSize = 0x2AAull * (1 + (1ull << 10) + (1ull << 20) + (1ull << 30) + (1ull << 40) + (1ull << 50));

std::uint16_t shapeOf(int ex, int ey, int ez)
{
    const auto& shapes = shapeTables().shapes;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i][0] == ex && shapes[i][1] == ey && shapes[i][2] == ez) {
            return static_cast<std::uint16_t>(i);
        }
    }
    ADD_FAILURE() << "no shape " << ex << ey << ez;
    return 0;
}

// Scheme 1 a uniform cube, 2 the same without a -x neighbour and with +y
// closed, 3 a cell twice as long in x with a double-sized +x neighbour.
KindTree matrixTree()
{
    buildRelationTables();
    KindTree tree;
    tree.kindCount = 4;
    const std::uint16_t cube = shapeOf(0, 0, 0);
    const std::uint16_t longX = shapeOf(1, 0, 0);
    tree.kindShape = {0, cube, cube, longX};
    tree.kindNeighbourCode = {0, kSameSize, kSameSize & ~0x3FFull, (kSameSize & ~(3ull << 10)) | (3ull << 10)};
    tree.kindFaceMask = {0, 0, 1u << 3, 0};
    return tree;
}

template <TermsKind Kind>
std::vector<typename EquationTerms<Kind>::SchemeMatrix> matricesOf(const KindTree& tree)
{
    EquationTerms<Kind> terms(SettingsNode("terms", "<voxellength>0.5</voxellength>"));
    terms.constructMatrix(tree);
    return terms.matrix();
}

TEST(SchemeTableTest, MatricesOfKnownSchemes)
{
    const KindTree tree = matrixTree();
    const auto m = matricesOf<TermsKind::StokesBrinkman>(tree);
    ASSERT_EQ(m.size(), 4u);
    for (const double v : m[0]) {
        EXPECT_EQ(v, 0.0);
    }
    const auto pair = [&](std::size_t j, int p) { return std::make_pair(m[j][2 * p], m[j][2 * p + 1]); };
    using P = std::pair<double, double>;
    // Uniform cube of edge 0.5: divergence and pressure gradient both
    // +-1/h (the gradient is the divergence's adjoint), the Laplacian's
    // -6/h^2 on the diagonal and 1/h^2 to the far face.
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(pair(1, 6 + a), P(-2, 2));
        EXPECT_EQ(pair(1, 9 + a), P(-2, 2));
        EXPECT_EQ(pair(1, 27 + a), P(-0.5, -0.5));
        EXPECT_DOUBLE_EQ(pair(1, a).first, -24.0);
        EXPECT_DOUBLE_EQ(pair(1, 12 + a).second, 4.0);
    }
    // No -x neighbour and a closed +y face: their gradient and Brinkman
    // entries are 0, the divergence stays.
    EXPECT_EQ(pair(2, 6), P(-2, 2));
    EXPECT_EQ(pair(2, 9), P(0, 2));
    EXPECT_EQ(pair(2, 10), P(-2, 0));
    EXPECT_EQ(pair(2, 27), P(0, -0.5));
    EXPECT_EQ(pair(2, 28), P(-0.5, 0));
    EXPECT_EQ(pair(2, 12).first, -1.0);
    // hx = 1 against a +x neighbour of 2: 2 / (1 + 2); y and z stay 0.5.
    EXPECT_EQ(pair(3, 6), P(-1, 1));
    EXPECT_EQ(pair(3, 7), P(-2, 2));
    EXPECT_DOUBLE_EQ(pair(3, 9).first, -1.0);
    EXPECT_DOUBLE_EQ(pair(3, 9).second, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(pair(3, 12).second, 2.0 / (3.0 * 2.0));
}

TEST(SchemeTableTest, StokesFormsApplyTheirFinisher)
{
    const KindTree tree = matrixTree();
    const auto raw = matricesOf<TermsKind::StokesBrinkman>(tree);
    const auto full = matricesOf<TermsKind::Stokes>(tree);
    const auto sparse = matricesOf<TermsKind::StokesSparseBlocks>(tree);
    for (std::size_t j = 1; j < 4; ++j) {
        std::array<double, 56> a{};
        std::array<double, 56> b{};
        std::copy_n(raw[j].begin(), 54, a.begin());
        std::copy_n(raw[j].begin(), 54, b.begin());
        EquationTerms<TermsKind::Stokes>::normalizeFullBlocks(a.data());
        EquationTerms<TermsKind::StokesSparseBlocks>::normalizeDiagonalBlocks(b.data());
        EXPECT_EQ(full[j], a) << j;
        EXPECT_EQ(sparse[j], b) << j;
    }
}

// The Navier-Stokes forms keep the viscous and gradient pairs of the
// unfinished Stokes record and add the convection pairs with the density:
// on the uniform cube of edge 0.5 with density 2 the along-axis pairs are
// -+2 / (0.5 + 0.5) and every edge weight 2 * 0.5 / 0.5; a face without a
// neighbour or closed has a zero lane. The Brinkman layout keeps its
// Brinkman pairs and shifts the convection by three pairs.
TEST(SchemeTableTest, NavierStokesFormsAddConvectionPairs)
{
    const KindTree tree = matrixTree();
    const auto raw = matricesOf<TermsKind::StokesBrinkman>(tree);
    const SettingsNode settings("terms", "<voxellength>0.5</voxellength><density>2</density>");
    EquationTerms<TermsKind::NavierStokes> plain(settings);
    plain.constructMatrix(tree);
    EquationTerms<TermsKind::NavierStokesBrinkman> brinkman(settings);
    brinkman.constructMatrix(tree);
    ASSERT_EQ(plain.matrix().size(), 4u);
    ASSERT_EQ(brinkman.matrix().size(), 4u);
    using P = std::pair<double, double>;
    for (const int shift : {0, 3}) {
        SCOPED_TRACE(shift == 0 ? "plain" : "brinkman");
        const auto pair = [&](std::size_t j, int p) {
            const double* r = shift == 0 ? plain.matrix()[j].data() : brinkman.matrix()[j].data();
            return P(r[2 * p], r[2 * p + 1]);
        };
        for (std::size_t j = 1; j < 4; ++j) {
            for (int p = 0; p < 27 + shift; ++p) {
                EXPECT_EQ(pair(j, p), P(raw[j][2 * p], raw[j][2 * p + 1])) << j << " pair " << p;
            }
        }
        for (int p = 27 + shift; p < 33 + shift; ++p) {
            EXPECT_EQ(pair(1, p), P(-2, 2)) << p;
        }
        for (int p = 33 + shift; p < 57 + shift; ++p) {
            EXPECT_EQ(pair(1, p), P(2, 2)) << p;
        }
        // Scheme 2: no -x neighbour, closed +y face. The y faces' -x edge
        // (rows 0 and 12 of member 2) has no -x neighbour either; its +x
        // spacing takes the own extent for the missing partner: 1 / 0.5.
        EXPECT_EQ(pair(2, 27 + shift), P(0, 2));
        EXPECT_EQ(pair(2, 31 + shift), P(-2, 0));
        for (const int row : {0, 6, 12, 18}) {
            const int base = 33 + shift + row;
            const bool lowEdge = row == 0 || row == 12;
            EXPECT_EQ(pair(2, base + 0), P(0, 2)) << row;
            EXPECT_EQ(pair(2, base + 1), P(0, 2)) << row;
            EXPECT_EQ(pair(2, base + 2), P(lowEdge ? 0 : 2, 0)) << row;
            EXPECT_EQ(pair(2, base + 3), P(2, 0)) << row;
        }
    }
}

}  // namespace
}  // namespace tessaro::Ramix
