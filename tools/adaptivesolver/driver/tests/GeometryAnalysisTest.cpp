#include "tools/adaptivesolver/driver/GeometryAnalysis.h"
#include "tools/adaptivesolver/driver/GeometryInput.h"
#include "tools/adaptivesolver/driver/RatioBalance.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;

// A structure file of the solid predicate over n^3 voxels (material 1
// solid, 0 the default pore), as run-length pairs z fastest.
void writeStructure(const std::string& path, int n, const std::function<bool(int, int, int)>& solid)
{
    std::string bytes = "TST-Mark";
    for (int k = 0; k < 3; ++k) {
        for (int b = 0; b < 4; ++b) {
            bytes += static_cast<char>((n >> (8 * b)) & 0xff);
        }
    }
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            for (int z = 0; z < n; ++z) {
                bytes += '\x01';
                bytes += solid(x, y, z) ? '\x01' : '\x00';
            }
        }
    }
    tessaro::testing::writeFile(path, bytes);
}

std::string inputNode(int n, const std::string& file, int maxCellSize, int embed = 1)
{
    const std::string box = "(0,0,0)(" + std::to_string(n) + "," + std::to_string(n) + "," + std::to_string(n) + ")";
    const std::string geometry = file.empty() ? "<geometrys>0</geometrys>"
                                              : "<geometrys>1</geometrys><geometry1><tst><name>" + file
                                                    + "</name><interval>" + box + "</interval><embed>"
                                                    + std::to_string(embed) + "</embed></tst></geometry1>";
    return "<max_cell_size>" + std::to_string(maxCellSize) + "</max_cell_size>" + geometry;
}

// The finest-level cells as box texts, and the tree after the analysis.
struct Analysed {
    std::unique_ptr<NarrowTree> tree;
    std::multiset<std::string> finest;
};

Analysed analyse(int n, int threads, const std::string& input, bool regular = false)
{
    const std::string box = "(0,0,0)(" + std::to_string(n) + "," + std::to_string(n) + "," + std::to_string(n) + ")";
    Analysed a;
    a.tree = makeTree<NarrowTree>("<domain>" + box + "</domain><threads>" + std::to_string(threads)
                                  + "</threads><regular>" + (regular ? "true" : "false") + "</regular>");
    ::testing::internal::CaptureStdout();
    {
        const GeometryInput geometry(a.tree->blockCube, SettingsNode("input", input));
        GeometryAnalysis(geometry, *a.tree);
    }
    ::testing::internal::GetCapturedStdout();
    for (const LiveCell& c : liveCells(*a.tree)) {
        if (c.level == a.tree->maxLevel) {
            a.finest.insert(toString(c.box));
        }
    }
    return a;
}

std::string slabX(int lower, int upper)
{
    return "(" + std::to_string(lower) + ",0,0)(" + std::to_string(upper) + ",16,16)";
}

// Solid below x = 5 in a periodic 16^3: only cells that hold solid, or
// lie within the embed margin of it, and see the material change along x
// are halved, and only along x, down to the voxel-thin slabs beside the
// solid: [5,6) here and [15,16) across the periodic side, whose faces
// would otherwise meet the wall half-covered by finer cells. The halves
// that are solid throughout ([0,4) and [4,5)) are left out.
TEST(GeometryAnalysisTest, MaterialChangeSplitsOnlyAlongItsAxis)
{
    writeStructure("slab.tst", 16, [](int x, int, int) { return x < 5; });
    const Analysed a = analyse(16, 1, inputNode(16, "slab.tst", 0));
    EXPECT_EQ(a.finest, (std::multiset<std::string>{slabX(5, 6), slabX(6, 8), slabX(8, 12), slabX(12, 14),
                                                     slabX(14, 15), slabX(15, 16)}));
    // With no margin only the cells holding solid count: [4,8) still sees
    // the change at 5, the open [8,16) stays whole.
    const Analysed tight = analyse(16, 1, inputNode(16, "slab.tst", 0, 0));
    EXPECT_EQ(tight.finest, (std::multiset<std::string>{slabX(5, 6), slabX(6, 8), slabX(8, 16)}));
}

// The rule for single cells beside the solid below x = 5: a cell solid
// throughout gets only the size splits, though open voxels lie within its
// margin across the periodic side; an open cell beside the solid is split
// along the change in its margin, as one holding solid is.
TEST(GeometryAnalysisTest, ACellSolidThroughoutGetsOnlyItsSizeSplits)
{
    writeStructure("slab.tst", 16, [](int x, int, int) { return x < 5; });
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,16)</domain>");
    const GeometryInput input(tree->blockCube, SettingsNode("input", inputNode(16, "slab.tst", 0)));
    detail::GeometryRule rule;
    rule.input = &input;
    rule.domain = tree->domain;
    rule.periodicAxes = 7;
    const struct {
        const char* box;
        std::int16_t largest;
        std::uint32_t axes;
    } cases[] = {{"(0,0,0)(4,4,4)", 64, 0}, {"(0,0,0)(4,4,4)", 2, 7}, {"(0,0,0)(4,4,4)", 4, 0},
                 {"(5,0,0)(7,2,2)", 64, 1}, {"(8,0,0)(12,4,4)", 64, 0}, {"(2,0,0)(6,4,4)", 64, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " largest " + std::to_string(c.largest));
        rule.largest = c.largest;
        PlacedBoxCellRef<std::uint32_t> cell;
        cell.box = fromString<Box>(c.box);
        std::uint32_t result = 99;
        detail::GeometryRule::request<NarrowTree>(&rule, result, *tree, SweepItemContext{}, cell);
        EXPECT_EQ(result, c.axes);
    }
}

// The octants of a cell whose child is solid throughout, solid below x = 5:
// the children of the natural split are tested once each, octants on an axis
// that is not split share their child's answer, and a child outside the
// domain is skipped, so its octants stay clear.
TEST(GeometryAnalysisTest, BlankChildrenAreTheSolidHalvesInsideTheDomain)
{
    writeStructure("slab.tst", 16, [](int x, int, int) { return x < 5; });
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,16)</domain>");
    const GeometryInput input(tree->blockCube, SettingsNode("input", inputNode(16, "slab.tst", 0)));
    const struct {
        const char* cell;
        const char* domain;
        std::uint32_t octants;
    } cases[] = {{"(0,0,0)(4,4,4)", "(0,0,0)(16,16,16)", 0xFF},
                 {"(0,0,0)(8,8,8)", "(0,0,0)(16,16,16)", 0x55},
                 {"(4,0,0)(6,1,1)", "(0,0,0)(16,16,16)", 0x55},
                 {"(0,0,0)(16,16,16)", "(0,0,0)(4,16,16)", 0x55},
                 {"(16,0,0)(32,16,16)", "(0,0,0)(16,16,16)", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cell) + " in " + c.domain);
        detail::BlankChildrenRule rule;
        rule.input = &input;
        rule.domain = fromString<Box>(c.domain);
        PlacedBoxCellRef<std::uint32_t> cell;
        cell.box = fromString<Box>(c.cell);
        std::uint32_t result = 99;
        detail::BlankChildrenRule::absent<NarrowTree>(&rule, result, *tree, cell);
        EXPECT_EQ(result, c.octants);
    }
}

// The partition rule halves a cell only along its longest axes, and only
// where they are longer than one block edge.
TEST(GeometryAnalysisTest, PartitionRuleSplitsTheLongestAxesAboveTheBlockEdge)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(16,16,16)</domain>");
    const struct {
        const char* box;
        std::int16_t edge;
        std::uint32_t axes;
    } cases[] = {{"(0,0,0)(8,8,4)", 4, 3}, {"(0,0,0)(8,8,4)", 2, 3}, {"(0,0,0)(4,4,4)", 4, 0},
                 {"(4,0,8)(8,2,16)", 2, 4}, {"(0,0,0)(8,8,8)", 4, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " edge " + std::to_string(c.edge));
        detail::PartitionRule rule;
        for (auto& e : rule.edge) {
            e = c.edge;
        }
        PlacedBoxCellRef<std::uint32_t> cell;
        cell.box = fromString<Box>(c.box);
        std::uint32_t result = 99;
        detail::PartitionRule::request<NarrowTree>(&rule, result, *tree, SweepItemContext{}, cell);
        EXPECT_EQ(result, c.axes);
    }
}

// The largest cell edge is 2^(6 - max_cell_size); "regular" refines every
// cell in the domain to voxels whatever the geometry.
TEST(GeometryAnalysisTest, CellSizeLimitAndRegularGrid)
{
    struct Case {
        int maxCellSize;
        bool regular;
        std::size_t finest;
        int edge;
    };
    const Case cases[] = {{0, false, 1, 16}, {3, false, 8, 8}, {4, false, 64, 4}, {6, false, 4096, 1},
                          {0, true, 4096, 1}};
    for (const Case& c : cases) {
        const Analysed a = analyse(16, 1, inputNode(16, "", c.maxCellSize), c.regular);
        SCOPED_TRACE(std::to_string(c.maxCellSize) + (c.regular ? " regular" : ""));
        EXPECT_EQ(a.finest.size(), c.finest);
        for (const LiveCell& cell : liveCells(*a.tree)) {
            if (cell.level == a.tree->maxLevel) {
                EXPECT_EQ(cell.box.extent(0), c.edge);
                EXPECT_EQ(cell.box.extent(1), c.edge);
                EXPECT_EQ(cell.box.extent(2), c.edge);
            }
        }
    }
    EXPECT_EQ(analyse(16, 1, inputNode(16, "", 0), true).tree->nodeCount(), 4681u);
}

// Solid voxels hold no cell, on the regular grid as on the adaptive one
// and with partitions first: walls of solid voxels on both y faces and a
// solid 2^3 block leave exactly the pore voxels covered by finest cells.
TEST(GeometryAnalysisTest, SolidVoxelsHoldNoCell)
{
    const auto solid = [](int x, int y, int z) { return y == 0 || y == 15 || (x >= 4 && x < 6 && y >= 6 && y < 8 && z < 2); };
    writeStructure("walled.tst", 16, solid);
    for (const bool regular : {false, true}) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(std::string(regular ? "regular " : "adaptive ") + std::to_string(threads));
            const Analysed a = analyse(16, threads, inputNode(16, "walled.tst", 0), regular);
            std::int64_t covered = 0;
            for (const std::string& text : a.finest) {
                const Box b = fromString<Box>(text);
                covered += b.volume();
                for (int x = b.lower[0]; x < b.upper[0]; ++x) {
                    for (int y = b.lower[1]; y < b.upper[1]; ++y) {
                        for (int z = b.lower[2]; z < b.upper[2]; ++z) {
                            ASSERT_FALSE(solid(x, y, z)) << text;
                        }
                    }
                }
            }
            EXPECT_EQ(covered, 16 * 14 * 16 - 8);
            if (regular) {
                EXPECT_EQ(a.finest.size(), static_cast<std::size_t>(16 * 14 * 16 - 8));
            }
        }
    }
}

// A flow-resistivity file of n^3 voxels over a 512-byte header, one float
// per voxel, x fastest; the resistivity is r below x = 5, else 0.
void writeResistiveSlab(const std::string& path, int n, float r)
{
    std::string header = "TufVersion                              TFR1\r\nHeaderLength                            512\r\n";
    for (const char* key : {"Nx", "Ny", "Nz"}) {
        header += std::string(key) + std::string(38, ' ') + std::to_string(n) + "\r\n";
    }
    header.resize(512, '\0');
    std::string data;
    for (int z = 0; z < n; ++z) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const float v = x < 5 ? r : 0.0f;
                data.append(reinterpret_cast<const char*>(&v), sizeof v);
            }
        }
    }
    tessaro::testing::writeFile(path, header + data);
}

// A resistivity change refines like a material change, and a voxel that
// carries resistivity is a porous medium: kept even where the structure
// is solid. Only solid voxels without resistivity are left out.
TEST(GeometryAnalysisTest, ResistiveVoxelsRefineAndStayInTheTree)
{
    writeResistiveSlab("slab.tfr", 16, 0.25f);
    writeStructure("solid.tst", 16, [](int x, int, int) { return x < 5; });
    const std::string tfr = "<tfr><name>slab.tfr</name><images>1</images><image1><name>Resistivity</name>"
                            "<fields>1</fields><field1>Resistivity</field1><enabled>true</enabled></image1></tfr>";
    const std::string tst = "<tst><name>solid.tst</name><interval>(0,0,0)(16,16,16)</interval></tst>";
    // The resistive [0,5) meets the open side at 5 and across the periodic
    // side at 0 = 16: both ends refine to voxels.
    const std::multiset<std::string> all{slabX(0, 1),   slabX(1, 2),   slabX(2, 4),   slabX(4, 5),  slabX(5, 6),
                                         slabX(6, 8),   slabX(8, 12),  slabX(12, 14), slabX(14, 15),
                                         slabX(15, 16)};
    const Analysed field = analyse(16, 1, "<geometrys>1</geometrys><geometry1>" + tfr + "</geometry1>");
    EXPECT_EQ(field.finest, all);
    const Analysed both =
        analyse(16, 1, "<geometrys>2</geometrys><geometry1>" + tst + "</geometry1><geometry2>" + tfr + "</geometry2>");
    EXPECT_EQ(both.finest, all);
}

// Four workers make 4 x 4 x 4 partitions: the root is cut down to them
// first, whatever the geometry, then the geometry refines inside them.
TEST(GeometryAnalysisTest, PartitionsComeFirstOnSeveralWorkers)
{
    const Analysed open = analyse(16, 4, inputNode(16, "", 0));
    ASSERT_EQ(toString(open.tree->blockGrid), "(0,0,0)(4,4,4)");
    EXPECT_EQ(open.finest.size(), 64u);
    EXPECT_EQ(open.tree->levelCount[1], 8u);
    EXPECT_EQ(open.tree->levelCount[2], 64u);
    for (const std::string& box : open.finest) {
        const Box b = fromString<Box>(box);
        EXPECT_EQ(b.extent(0), 4);
        EXPECT_EQ(b.extent(1), 4);
        EXPECT_EQ(b.extent(2), 4);
    }
    writeStructure("slab.tst", 16, [](int x, int, int) { return x < 5; });
    const Analysed slab = analyse(16, 4, inputNode(16, "slab.tst", 0));
    // The partitions of x in [0,4) are solid and left out; those of x in
    // [4,8) hold the interface and are cut along x into [5,6) and [6,8)
    // (their solid [4,5) is left out); those of [12,16) meet the solid
    // across the periodic side and are cut into [12,14), [14,15) and
    // [15,16); the 16 of [8,12) stay whole.
    std::size_t thin = 0;
    for (const std::string& box : slab.finest) {
        thin += fromString<Box>(box).extent(0) == 1;
    }
    EXPECT_EQ(thin, 16u * 3u);
    EXPECT_EQ(slab.finest.size(), 16u * 2u + 16u + 16u * 3u);
}

// Four to eight workers on 64^3 all cut blocks of edge 16: the analysed
// and balanced tree is the same, cell for cell and number for number.
TEST(GeometryAnalysisTest, WorkersOnOneBlockEdgeBuildTheSameBalancedTree)
{
    // Three rods along x, y and z through a 64^3 cube.
    writeStructure("rods.tst", 64, [](int x, int y, int z) {
        const auto near = [](int a, int b, int ca, int cb) { return (a - ca) * (a - ca) + (b - cb) * (b - cb) < 30; };
        return near(y, z, 20, 40) || near(x, z, 45, 12) || near(x, y, 30, 50);
    });
    for (const std::string neighbours : {"1", "2", "3"}) {
        std::vector<std::pair<std::uint64_t, std::string>> reference;
        std::vector<std::uint16_t> referenceCodes;
        for (const int threads : {4, 6, 8}) {
            Analysed a = analyse(64, threads, inputNode(64, "rods.tst", 0));
            ASSERT_EQ(toString(a.tree->blockGrid), "(0,0,0)(4,4,4)") << threads;
            ::testing::internal::CaptureStdout();
            RatioBalance<NarrowTree> ratio(*a.tree, SettingsNode("ratio", "<neighbors>" + neighbours + "</neighbors>"));
            ratio.run(*a.tree);
            ::testing::internal::GetCapturedStdout();
            std::vector<std::pair<std::uint64_t, std::string>> cells;
            for (const LiveCell& c : liveCells(*a.tree)) {
                cells.emplace_back(c.index, toString(c.box));
            }
            const std::vector<std::uint16_t> codes(a.tree->childPattern.begin(), a.tree->childPattern.end());
            SCOPED_TRACE(neighbours + " neighbours, " + std::to_string(threads) + " threads");
            EXPECT_GT(cells.size(), 4681u);
            if (reference.empty()) {
                reference = cells;
                referenceCodes = codes;
            }
            EXPECT_TRUE(cells == reference);
            EXPECT_TRUE(codes == referenceCodes);
        }
    }
}

TEST(GeometryAnalysisTest, GeometryInputReadsLevelsEntriesAndLimits)
{
    Box cube;
    for (int a = 0; a < 3; ++a) {
        cube.upper[a] = 8;
    }
    EXPECT_EQ(GeometryInput(cube, SettingsNode("input", "")).levels, 3);
    cube.upper[1] = 1;
    cube.upper[0] = 1;
    cube.upper[2] = 1;
    const GeometryInput none(cube, SettingsNode("input", "<geometrys>1</geometrys><geometry1><vap/></geometry1>"));
    EXPECT_EQ(none.levels, 0);
    EXPECT_EQ(none.maxCellSize, 0);
    EXPECT_FALSE(none.structureSource);
    EXPECT_EQ(none.structureEmbed, 0);

    // A structure entry keeps its own boundary settings beside the voxels.
    writeStructure("walled.tst", 8, [](int, int, int) { return false; });
    Box eight;
    for (int a = 0; a < 3; ++a) {
        eight.upper[a] = 8;
    }
    const GeometryInput walled(eight, SettingsNode("input", "<geometrys>1</geometrys><geometry1><tst><name>walled.tst"
                                                            "</name><interval>(0,0,0)(8,8,8)</interval>"
                                                            "<(0,-1,0)>NoSlip</(0,-1,0)></tst></geometry1>"));
    ASSERT_TRUE(walled.structureSource);
    EXPECT_EQ(walled.structureSource->boundaries.faceType, (std::array<std::int32_t, 6>{0, 0, 8, 0, 0, 0}));

    // A later structure entry replaces an earlier one with its margin; an
    // entry of another kind changes nothing.
    writeStructure("later.tst", 8, [](int x, int, int) { return x == 0; });
    const GeometryInput later(eight, SettingsNode("input", "<geometrys>3</geometrys>"
                                                           "<geometry1><tst><name>walled.tst</name><embed>2</embed>"
                                                           "<interval>(0,0,0)(8,8,8)</interval></tst></geometry1>"
                                                           "<geometry2><tst><name>later.tst</name><embed>3</embed>"
                                                           "<interval>(0,0,0)(8,8,8)</interval></tst></geometry2>"
                                                           "<geometry3><vap><embed>5</embed></vap></geometry3>"));
    ASSERT_TRUE(later.structureSource);
    EXPECT_EQ(later.structureName, "later.tst");
    EXPECT_EQ(later.structureEmbed, 3);
    EXPECT_EQ(later.resistivityEmbed, 0);

    struct Bad {
        std::string input;
        std::string error;
    };
    const Bad bad[] = {
        {"<max_cell_size>7</max_cell_size>", "MaxCellSize must lie between 0 and 6, not 7"},
        {"<max_cell_size>-1</max_cell_size>", "MaxCellSize must lie between 0 and 6, not -1"},
        {"<geometrys>1</geometrys><geometry1><tfr><name>none.tfr</name></tfr></geometry1>", "Could not open TUF file"},
    };
    for (const Bad& b : bad) {
        ::testing::internal::CaptureStdout();
        EXPECT_THROW(GeometryInput(cube, SettingsNode("input", b.input)), FatalError);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(tessaro::testing::readFile("error.txt"), b.error);
    }
}

// The open voxels join the two end planes along the flow axis or not: a
// solid layer across the axis closes it, a hole in the layer opens it, and
// a duct that changes side through a periodic face joins them only when
// that axis is periodic; an 8^3 in z-flow.
TEST(GeometryAnalysisTest, OpenPathsJoinTheEndPlanesAcrossPeriodicSidesOnly)
{
    struct Case {
        const char* name;
        std::function<bool(int, int, int)> solid;
        std::uint8_t periodicAxes;
        bool joined;
    };
    // The duct runs along z at x = 7 below z = 4 and at x = 0 above, the
    // two halves meeting across the x sides at z = 4.
    const auto duct = [](int x, int y, int z) {
        const bool open = y == 3 && (z < 4 ? x == 7 : (z > 4 ? x == 0 : (x == 7 || x == 0)));
        return !open;
    };
    const Case cases[] = {
        {"open", [](int, int, int) { return false; }, 7, true},
        {"layer", [](int, int, int z) { return z == 4; }, 7, false},
        {"layer with a hole", [](int x, int y, int z) { return z == 4 && !(x == 5 && y == 2); }, 0, true},
        {"duct through the periodic side", duct, 1, true},
        {"duct, x not periodic", duct, 6, false},
        {"solid", [](int, int, int) { return true; }, 7, false},
    };
    Box domain;
    for (int a = 0; a < 3; ++a) {
        domain.upper[a] = 8;
    }
    for (const Case& c : cases) {
        writeStructure("paths.tst", 8, c.solid);
        const GeometryInput input(domain, SettingsNode("input", inputNode(8, "paths.tst", 0)));
        EXPECT_EQ(input.joinsEndPlanes(2, domain, c.periodicAxes), c.joined) << c.name;
        // Across the layer, along x, the open voxels always join.
        EXPECT_EQ(input.joinsEndPlanes(0, domain, c.periodicAxes), std::string(c.name) != "solid" &&
                                                                        std::string(c.name).rfind("duct", 0) != 0)
            << c.name;
    }
}

// The balance evens out the slabs beside the interface: no finest cell
// longer than two voxels is more than twice as long along an axis as a
// finest cell it touches across a face (1), a face or an edge (2), or a
// face, an edge or a corner (3). Without a sweep the tree stays, but the
// structure arrays are sized all the same.
TEST(GeometryAnalysisTest, RatioBalanceEvensOutTheSlabs)
{
    writeStructure("slab.tst", 16, [](int x, int y, int) { return x < 5 && y < 9; });
    std::vector<std::uint64_t> counts;
    for (const int neighbours : {0, 1, 2, 3, 4}) {
        Analysed a = analyse(16, 1, inputNode(16, "slab.tst", 0));
        const auto before = a.tree->nodeCount();
        ::testing::internal::CaptureStdout();
        RatioBalance<NarrowTree> ratio(*a.tree,
                                       SettingsNode("ratio", "<neighbors>" + std::to_string(neighbours) + "</neighbors>"));
        ratio.run(*a.tree);
        ::testing::internal::GetCapturedStdout();
        SCOPED_TRACE(neighbours);
        EXPECT_NE(a.tree->cellKind, nullptr);
        if (neighbours == 0 || neighbours == 4) {
            EXPECT_FALSE(ratio.hasSweep());
            EXPECT_EQ(a.tree->nodeCount(), before);
            continue;
        }
        EXPECT_GT(a.tree->nodeCount(), before);
        counts.push_back(a.tree->nodeCount());
        std::vector<Box> finest;
        for (const LiveCell& c : liveCells(*a.tree)) {
            if (c.level == a.tree->maxLevel) {
                finest.push_back(c.box);
            }
        }
        for (const Box& p : finest) {
            for (const Box& q : finest) {
                int overlapping = 0;
                int touching = 0;
                for (int k = 0; k < 3; ++k) {
                    if (p.lower[k] < q.upper[k] && q.lower[k] < p.upper[k]) {
                        ++overlapping;
                    } else if (p.lower[k] == q.upper[k] || q.lower[k] == p.upper[k]) {
                        ++touching;
                    }
                }
                if (overlapping + touching == 3 && touching >= 1 && touching <= neighbours) {
                    for (int m = 0; m < 3; ++m) {
                        if (p.extent(m) > 2) {
                            EXPECT_GE(2 * q.extent(m), p.extent(m)) << toString(p) << " beside " << toString(q);
                        }
                    }
                }
            }
        }
    }
    // Each larger neighbourhood asks for at least as much.
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_LE(counts[0], counts[1]);
    EXPECT_LE(counts[1], counts[2]);
}

}  // namespace
}  // namespace tessaro::Ramix
