/*
 * Checks .tst structure files, which store material IDs of 0 to 15 after a 20-byte header as pairs
 * of one count byte and one value byte, with an optional key/value text behind them. The helpers
 * save and load give each call its own VolumeFileTST, and runBytes cuts out the run data, so tests
 * can compare bytes as well as voxels. A reader is set up first, with a sub-box if wanted, then
 * read, and only then asked for its voxel length, materials or success. Other tests feed it
 * damaged files, cancel a write, or hand the file to a separate decoder.
 */
#include "structure/files/VolumeFileTST.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/files/Histogram.h"
#include "structure/files/tests/FileTestSupport.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <filesystem>
#include <ostream>

namespace tessaro {
namespace {

using testing::fillRandom;
using testing::header;
using testing::LogCapture;
using testing::pathOf;
using testing::readFile;
using testing::testDir;
using testing::u32;
using testing::voxelsOf;
using testing::writeFile;

// The voxels of the new grid are 0, and the tests count on that when they set only some of them.
std::unique_ptr<VG> makeGrid(int nx, int ny, int nz)
{
    auto g = std::make_unique<VG>();
    g->resize(nx, ny, nz);
    return g;
}

// The writer lives only for this call, so the file gets no constituent materials. False reports a
// write that failed or was cancelled.
bool save(const VG& grid, const std::string& name, double voxelLength = 1e-6)
{
    VolumeFileTST f(pathOf(name));
    return f.writeStructure(grid, voxelLength);
}

// Reads the whole box; a null pointer means that the read failed. The reader is gone afterwards,
// so a test that needs the voxel length or the materials has to make its own.
std::unique_ptr<VG> load(const std::string& name)
{
    VolumeFileTST f(pathOf(name));
    return f.readVG();
}

// The run bytes between the header and the map text of a written file.
std::string runBytes(const std::string& file)
{
    const std::string bytes = readFile(testDir() / file);
    // Puts the offset together with the low byte first. The casts to an unsigned byte keep a
    // negative char from filling the upper bits, and the wider cast keeps a last byte of 0x80 or
    // more out of the sign bit of int.
    const std::uint32_t offset = std::uint8_t(bytes[4]) | std::uint8_t(bytes[5]) << 8 |
                                 std::uint8_t(bytes[6]) << 16 | std::uint32_t(std::uint8_t(bytes[7])) << 24;
    // This needs an offset of at least 20, as in a file with map text. With offset 0 the unsigned
    // difference would wrap, and substr would return everything behind the header.
    return bytes.substr(20, offset - 20);
}

TEST(VolumeFileTSTTest, WritesTheDocumentedBytesOfASmallGrid)
{
    // The row x = 0 holds 0, 0, 1 and the row x = 1 holds 2, 2, 2. That makes the pairs (2, 0),
    // (1, 1) and (3, 2), six bytes in all, and puts the map text at 20 + 6 = 26.
    auto g = makeGrid(2, 1, 3);
    g->set(0, 0, 2, 1);
    for (int z = 0; z < 3; ++z)
        g->set(1, 0, z, 2);
    ASSERT_TRUE(save(*g, "small.tst", 2.5e-6));

    const std::string bytes = readFile(testDir() / "small.tst");
    ASSERT_GE(bytes.size(), 26u);
    // The explicit length is needed because the run data contains a zero byte, at which a plain
    // literal would end.
    EXPECT_EQ(bytes.substr(0, 26), header(26, 2, 1, 3) + std::string("\x02\x00\x01\x01\x03\x02", 6));
    EXPECT_NE(bytes.find("VoxelLength"), std::string::npos);

    VolumeFileTST f(pathOf("small.tst"));
    const auto back = f.readVG();
    ASSERT_TRUE(back);
    EXPECT_EQ(voxelsOf(*back), voxelsOf(*g));
    EXPECT_DOUBLE_EQ(f.voxelLength(), 2.5e-6);
    EXPECT_FALSE(f.hasConstituentMaterials());
    EXPECT_EQ(back->voxelCount(2), 3u);  // statistics are gathered
}

struct RunRuleCase {
    const char* name;
    std::vector<int> column;  // the voxels of the one z-row
    std::string runs;
};

// googletest prints the name through this overload when a case fails, not the raw bytes of the
// struct.
void PrintTo(const RunRuleCase& c, std::ostream* os) { *os << c.name; }

class VolumeFileTSTRunTest : public ::testing::TestWithParam<RunRuleCase> {};

TEST_P(VolumeFileTSTRunTest, EncodesAZRowIntoRunsOfAtMost255)
{
    const RunRuleCase& c = GetParam();
    // The grid is a single z-row as long as the column, so the run bytes of the file belong to
    // this row alone.
    auto g = makeGrid(1, 1, int(c.column.size()));
    for (std::size_t z = 0; z < c.column.size(); ++z)
        g->set(0, 0, int(z), static_cast<unsigned char>(c.column[z]));
    const std::string name = std::string(c.name) + ".tst";
    ASSERT_TRUE(save(*g, name));
    EXPECT_EQ(runBytes(name), c.runs);
    // The voxels are read back as well, so the reader has to join runs that were split at 255.
    const auto back = load(name);
    ASSERT_TRUE(back);
    EXPECT_EQ(voxelsOf(*back), voxelsOf(*g));
}

// The parentheses matter: braces would make a vector of the two elements count and value.
std::vector<int> repeated(int count, int value) { return std::vector<int>(count, value); }
// Takes the first vector by value and appends to that copy, so the caller's vector stays as it
// was.
std::vector<int> joined(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A count has one byte, so 300 equal voxels become 255 and 45 (0x2D), and 256 become 255 and 1.
// Exact multiples leave no empty run behind: 510 gives two full pairs and nothing else.
// ChangeAfter255 has the new value start just where a full run ends, so the next pair must carry 4
// and not go on with 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, VolumeFileTSTRunTest,
    ::testing::Values(RunRuleCase{"Run300", repeated(300, 7), std::string("\xFF\x07\x2D\x07", 4)},
                      RunRuleCase{"Run255", repeated(255, 7), std::string("\xFF\x07", 2)},
                      RunRuleCase{"Run256", repeated(256, 7), std::string("\xFF\x07\x01\x07", 4)},
                      RunRuleCase{"Run510", repeated(510, 3), std::string("\xFF\x03\xFF\x03", 4)},
                      RunRuleCase{"OneVoxel", {9}, std::string("\x01\x09", 2)},
                      RunRuleCase{"Alternating", {1, 2, 1, 1}, std::string("\x01\x01\x01\x02\x02\x01", 6)},
                      RunRuleCase{"ChangeAfter255", joined(repeated(255, 0), {4}),
                                  std::string("\xFF\x00\x01\x04", 4)}),
    [](const ::testing::TestParamInfo<RunRuleCase>& info) { return info.param.name; });

TEST(VolumeFileTSTTest, StoresEveryVoxelAsItsOwnPairWhenNzIsOne)
{
    // With nz = 1 each row is one voxel, so no two voxels can share a pair. The value x + 3 * y
    // differs for all six of them and thus shows the order of the rows: 0, 3, 1, 4, 2, 5.
    auto g = makeGrid(3, 2, 1);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            g->set(x, y, 0, static_cast<unsigned char>(x + 3 * y));
    ASSERT_TRUE(save(*g, "flat.tst"));
    // x slowest, then y.
    EXPECT_EQ(runBytes("flat.tst"), std::string("\x01\x00\x01\x03\x01\x01\x01\x04\x01\x02\x01\x05", 12));
}

struct ExtentCase {
    int nx, ny, nz;
};

void PrintTo(const ExtentCase& c, std::ostream* os) { *os << c.nx << "x" << c.ny << "x" << c.nz; }

class VolumeFileTSTRoundTripTest : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(VolumeFileTSTRoundTripTest, RandomGridSurvivesWriteAndRead)
{
    const ExtentCase c = GetParam();
    auto g = makeGrid(c.nx, c.ny, c.nz);
    // The seed comes from the extents, so each case has its own data and yet repeats from run to
    // run; 3 x 5 x 7 gives 23919.
    fillRandom(*g, std::uint32_t(c.nx * 7919 + c.ny * 31 + c.nz));
    // Only nx is in the name. This is enough as long as no two cases share the same nx.
    const std::string name = "random_" + std::to_string(c.nx) + ".tst";
    ASSERT_TRUE(save(*g, name, 3e-6));

    // The same file is read with one thread and with at least four, because the result must not
    // depend on how the work is divided. The old setting is put back before the assertions, since
    // a failed ASSERT leaves the test at once and later tests would run with the changed number.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const auto serial = load(name);
    omp_set_num_threads(std::max(threads, 4));
    const auto parallel = load(name);
    omp_set_num_threads(threads);
    ASSERT_TRUE(serial);
    ASSERT_TRUE(parallel);
    EXPECT_EQ(voxelsOf(*serial), voxelsOf(*g));
    // Padding and the unused half-byte of odd rows included.
    EXPECT_EQ(serial->dataHash(), g->dataHash());
    EXPECT_EQ(parallel->dataHash(), g->dataHash());
    // The counts of the written grid have to be gathered here, while the reader has already done
    // so for its own grid.
    g->gatherStatistics();
    for (int m = 0; m < 16; ++m)
        EXPECT_EQ(serial->voxelCount(m), g->voxelCount(m));
}

// 130 gives slabs of 64, 64 and 2 x-slices; the odd extents leave half-bytes
// and padding behind the last voxel of a row.
INSTANTIATE_TEST_SUITE_P(Extents, VolumeFileTSTRoundTripTest,
                         ::testing::Values(ExtentCase{1, 1, 1}, ExtentCase{3, 5, 7}, ExtentCase{65, 3, 601},
                                           ExtentCase{130, 9, 11}, ExtentCase{17, 16, 1}),
                         [](const ::testing::TestParamInfo<ExtentCase>& info) {
                             const ExtentCase& c = info.param;
                             return "Grid" + std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" +
                                    std::to_string(c.nz);
                         });

TEST(VolumeFileTSTTest, RunDataBeyondOneMebibyteIsReadAcrossChunks)
{
    // Alternating voxels give one pair per voxel: 2 x 3 x 200000 voxels make
    // 2.4 MB of pairs, so chunk ends fall at pairs inside z-rows.
    auto g = makeGrid(2, 3, 200000);
    // The parity of z + x + y flips with each step in z, so no two neighbours in a row are equal
    // and no run is longer than one voxel.
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 200000; ++z)
                g->set(x, y, z, static_cast<unsigned char>((z + x + y) % 2 ? 5 : 6));
    ASSERT_TRUE(save(*g, "long.tst"));
    // Makes sure that the file is as long as the test needs: 2 bytes for each of the 1200000
    // voxels. If the writer found longer runs, the read could stay within one chunk and prove
    // nothing.
    ASSERT_EQ(runBytes("long.tst").size(), 2u * 2 * 3 * 200000);
    const auto back = load("long.tst");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dataHash(), g->dataHash());
}

// The origin of the box in the file, then its size; the last voxel read along x is x0 + sx - 1.
struct SubBoxCase {
    int x0, y0, z0, sx, sy, sz;
};

void PrintTo(const SubBoxCase& c, std::ostream* os)
{
    *os << c.x0 << "," << c.y0 << "," << c.z0 << " + " << c.sx << "x" << c.sy << "x" << c.sz;
}

class VolumeFileTSTSubBoxTest : public ::testing::TestWithParam<SubBoxCase> {};

TEST_P(VolumeFileTSTSubBoxTest, SubBoxReadEqualsTheCroppedFullRead)
{
    const SubBoxCase c = GetParam();
    // With 300 voxels in z a row can need many pairs, so the box may begin and end inside a row
    // and even inside a run.
    auto g = makeGrid(9, 6, 300);
    fillRandom(*g, 42);
    ASSERT_TRUE(save(*g, "sub.tst"));

    VolumeFileTST f(pathOf("sub.tst"));
    f.setSubBox(c.x0, c.y0, c.z0, c.sx, c.sy, c.sz);
    const auto box = f.readVG();
    ASSERT_TRUE(box);
    ASSERT_EQ(box->nx(), c.sx);
    for (int z = 0; z < c.sz; ++z)
        for (int y = 0; y < c.sy; ++y)
            for (int x = 0; x < c.sx; ++x)
                ASSERT_EQ(box->get(x, y, z), g->get(x + c.x0, y + c.y0, z + c.z0)) << x << "," << y << "," << z;
}

// The first box leaves out only the last z-slice, so the end of each row has to be skipped before
// the next one starts. The second cuts into all three axes. The third drops the whole slice x = 0,
// whose six rows still have to be passed over. The last is the single voxel in the far corner of
// the 9 x 6 x 300 grid.
INSTANTIATE_TEST_SUITE_P(Boxes, VolumeFileTSTSubBoxTest,
                         ::testing::Values(SubBoxCase{0, 0, 0, 9, 6, 299}, SubBoxCase{3, 1, 10, 5, 4, 200},
                                           SubBoxCase{1, 0, 0, 8, 6, 300}, SubBoxCase{8, 5, 299, 1, 1, 1}),
                         [](const ::testing::TestParamInfo<SubBoxCase>& info) {
                             const SubBoxCase& c = info.param;
                             return "Origin" + std::to_string(c.x0) + "_" + std::to_string(c.y0) + "_" +
                                    std::to_string(c.z0) + "Size" + std::to_string(c.sx) + "_" +
                                    std::to_string(c.sy) + "_" + std::to_string(c.sz);
                         });

TEST(VolumeFileTSTTest, StreamsTheVoxelsIntoAHistogramAndASixteenBitGrid)
{
    auto g = makeGrid(5, 4, 33);
    fillRandom(*g, 9, 4);
    g->gatherStatistics();
    ASSERT_TRUE(save(*g, "stream.tst"));

    VolumeFileTST f(pathOf("stream.tst"));
    const auto h = f.readHistogram();
    ASSERT_TRUE(f.lastReadSucceeded());
    // The values stay below 16, and each has a coarse bin of its own that can be compared with the
    // count of the grid.
    for (int m = 0; m < 16; ++m)
        EXPECT_EQ(h->coarseCount(m), g->voxelCount(m)) << m;

    int bits = 0;
    VolumeFileTST f16(pathOf("stream.tst"));
    // bits is an output: it reports 8 here, since a stored value takes one byte, although the grid
    // could hold 16.
    const auto g16 = f16.readVG16(bits);
    ASSERT_TRUE(g16);
    EXPECT_EQ(bits, 8);
    for (int z = 0; z < 33; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(g16->get(x, y, z), g->get(x, y, z));
}

TEST(VolumeFileTSTTest, KeepsTheConstituentMaterials)
{
    // One material of each kind is set, and the other twelve entries keep their default. The
    // comparison below covers all 16, so an untouched entry has to come back unchanged too.
    VolumeFileTST::MaterialList materials;
    materials[0].setPore();
    materials[1].makeSolid(QStringLiteral("Polyester"));
    materials[2].makeFluid(QStringLiteral("Water"));
    materials[3].setManualPorous();
    auto g = makeGrid(2, 2, 2);
    g->set(1, 1, 1, 3);

    VolumeFileTST out(pathOf("materials.tst"));
    // The materials have to be handed over before the write, because they go into the text behind
    // the run data.
    out.setConstituentMaterials(materials);
    ASSERT_TRUE(out.writeStructure(*g, 1e-5));

    VolumeFileTST in(pathOf("materials.tst"));
    ASSERT_TRUE(in.readVG());
    ASSERT_TRUE(in.hasConstituentMaterials());
    const auto back = in.getConstituentMaterials();
    for (int id = 0; id < 16; ++id)
        EXPECT_TRUE(back[id] == materials[id]) << id;
    EXPECT_EQ(back[1].solidName, QStringLiteral("Polyester"));
    EXPECT_DOUBLE_EQ(in.voxelLength(), 1e-5);

    // The header step alone already gives them.
    VolumeFileTST extentsOnly(pathOf("materials.tst"));
    // Different from readVG, this call builds no grid, but it has to reach the map text behind the
    // runs to know the materials.
    int nx = 0, ny = 0, nz = 0;
    ASSERT_TRUE(extentsOnly.readFileExtents(nx, ny, nz));
    EXPECT_EQ(nx, 2);
    EXPECT_TRUE(extentsOnly.hasConstituentMaterials());
}

struct MapCase {
    const char* name;
    std::string map;
    double voxelLength;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class VolumeFileTSTMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(VolumeFileTSTMapTest, TakesTheVoxelLengthFromTheMapText)
{
    const MapCase& c = GetParam();
    const std::string runs("\x02\x04", 2);
    // One pair follows the 20-byte header, so a text starts at 22. Offset 0 says that there is
    // none.
    const std::uint32_t offset = c.map.empty() ? 0 : 22;
    const std::string name = std::string(c.name) + ".tst";
    writeFile(testDir() / name, header(offset, 1, 1, 2) + runs + c.map);
    VolumeFileTST f(pathOf(name));
    const auto g = f.readVG();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->get(0, 0, 1), 4);
    EXPECT_DOUBLE_EQ(f.voxelLength(), c.voxelLength);
    EXPECT_FALSE(f.hasConstituentMaterials());
}

// Without a usable key the voxel length is 1.0. In Both the older key comes first in the text, and
// the current one still wins, so a reader that stopped at the first match would return 4e-6.
INSTANTIATE_TEST_SUITE_P(
    Maps, VolumeFileTSTMapTest,
    ::testing::Values(MapCase{"NoMap", "", 1.0}, MapCase{"Current", "VoxelLength 2e-06\n", 2e-6},
                      MapCase{"Older", "Physics:voxelLength 4e-06\n", 4e-6},
                      MapCase{"Both", "Physics:voxelLength 4e-06\nVoxelLength 3e-06\n", 3e-6},
                      MapCase{"Neither", "Other 5\n", 1.0}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return info.param.name; });

// The message is usually only a part of the log. With exact set it must be the whole log, which
// shows that no second message follows. subBox sends the same kind of damage through a read of
// part of the grid, which can report it in other words.
struct CorruptCase {
    const char* name;
    std::string bytes;
    std::string message;  // empty: the read fails without a message
    bool subBox = false;
    bool exact = false;  // the message is all that is logged
};

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class VolumeFileTSTCorruptTest : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(VolumeFileTSTCorruptTest, RefusesTheFileWithItsMessage)
{
    const CorruptCase& c = GetParam();
    const std::string name = std::string(c.name) + ".tst";
    writeFile(testDir() / name, c.bytes);
    LogCapture log;
    VolumeFileTST f(pathOf(name));
    // The box covers the first two voxels of the row x = 1, so the row x = 0 has to be passed over
    // before any voxel is taken.
    if (c.subBox)
        f.setSubBox(1, 0, 0, 1, 1, 2);
    EXPECT_FALSE(f.readVG());
    // The flag has to agree with the null pointer, as a caller of the histogram read has to rely
    // on it.
    EXPECT_FALSE(f.lastReadSucceeded());
    // An empty message asks for an empty log, so a file with another magic number is refused
    // silently.
    if (c.message.empty() || c.exact)
        EXPECT_EQ(log.text(), c.message);
    else
        EXPECT_TRUE(log.contains(c.message)) << log.text();
}

// Valid runs for a 2 x 1 x 3 grid: (2, 0), (1, 1) for the first row and (3, 2) for the second.
// With the header the file has 26 bytes, to which the offsets below relate.
const std::string kRuns2x1x3("\x02\x00\x01\x01\x03\x02", 6);

// RunPastTheRow holds 4 + 2 = 6 voxels, the right total for 2 x 1 x 3, so only a check against the
// row length of 3 finds it. The values 0x11 and 0xF2 have a valid low half, 1 and 2, and would
// pass if the upper half were just dropped. HalfPairAtTheEnd stops after a count, one voxel short.
// 0x80000000 is one more than a 32-bit int can hold.
INSTANTIATE_TEST_SUITE_P(
    Files, VolumeFileTSTCorruptTest,
    ::testing::Values(
        CorruptCase{"Empty", "", "Could not read magic number.\n"},
        CorruptCase{"ShortMagic", "ts", "Could not read magic number.\n"},
        CorruptCase{"WrongMagic", header(0, 2, 1, 3, "tst2") + kRuns2x1x3, ""},
        CorruptCase{"ShortOffset", std::string("tst1\x1a\x00", 6), "Could not read offset.\n"},
        CorruptCase{"ShortExtents", "tst1" + u32(0) + u32(2), "Could not jump to end of header.\n"},
        CorruptCase{"OffsetBeyondFile", header(28, 2, 1, 3) + kRuns2x1x3, ".tst file corrupt. geomOffset > file size.\n"},
        // A file one byte short of its map offset passes the size check and
        // fails on its missing map text instead.
        CorruptCase{"OffsetOneBeyondFile", header(27, 2, 1, 3) + kRuns2x1x3,
                    "OffsetOneBeyondFile.tst': the key/value text at byte 27 is cut short: the text is empty.\n"},
        CorruptCase{"OffsetInsideHeader", header(8, 2, 1, 3) + kRuns2x1x3, ".tst file corrupt. geomOffset inside the header.\n"},
        CorruptCase{"ZeroExtent", header(0, 2, 0, 3) + kRuns2x1x3, ".tst file corrupt. Geometry size (2, 0, 3)"},
        CorruptCase{"ExtentBeyondInt", header(0, 0x80000000u, 1, 1) + kRuns2x1x3, ".tst file corrupt. Geometry size"},
        CorruptCase{"HugeGridTinyFile", header(0, 100000, 100000, 100000) + kRuns2x1x3,
                    ".tst file corrupt. Geometry size (100000, 100000, 100000)"},
        CorruptCase{"TruncatedRuns", header(24, 2, 1, 3) + std::string("\x02\x00\x01\x01", 4) + "VoxelLength 1\n",
                    "File corrupt.\n", false, true},
        CorruptCase{"TruncatedRunsSubBox", header(0, 2, 1, 3) + std::string("\x02\x00\x01\x01\x03", 5),
                    "Could not read data at (1,0,0).\n", true, true},
        CorruptCase{"HalfPairAtTheEnd", header(0, 2, 1, 3) + std::string("\x02\x00\x01\x01\x02\x02\x01", 7),
                    "File corrupt.\n", false, true},
        CorruptCase{"RunPastTheRow", header(0, 2, 1, 3) + std::string("\x04\x00\x02\x02", 4) + std::string(2, '\0'),
                    "File corrupt.\n"},
        CorruptCase{"RunPastTheRowSubBox", header(0, 2, 1, 3) + std::string("\x02\x00\x05\x01\x03\x02", 6),
                    "File corrupt.\n", true},
        CorruptCase{"ValueAboveFifteen", header(0, 2, 1, 3) + std::string("\x02\x00\x01\x11\x03\x02", 6),
                    "File corrupt.\n"},
        CorruptCase{"ValueAboveFifteenSubBox", header(0, 2, 1, 3) + std::string("\x02\x00\x01\x01\x03\xF2", 6),
                    "File corrupt.\n", true},
        // A file cut inside its key/value text must not load with a default
        // voxel length or without the later materials.
        CorruptCase{"MapCutInsideALine", header(26, 2, 1, 3) + kRuns2x1x3 + "VoxelLength 1.5e-0",
                    "MapCutInsideALine.tst': the key/value text at byte 26 is cut short: its last line has no line feed.\n"},
        CorruptCase{"MapCutBeforeTheVoxelLength",
                    header(26, 2, 1, 3) + kRuns2x1x3 + "ConstituentMaterials:Material00:Name Air\n",
                    "the key/value text at byte 26 is cut short: ConstituentMaterials without the VoxelLength"},
        CorruptCase{"MapCutAtItsOffset", header(26, 2, 1, 3) + kRuns2x1x3,
                    "the key/value text at byte 26 is cut short: the text is empty.\n"},
        CorruptCase{"MapCutInsideABlock", header(26, 2, 1, 3) + kRuns2x1x3 + "VoxelLength 1e-6\n<A>\nB 1\n",
                    "the key/value text at byte 26 is damaged: Syntax error in map: missing </A>\n"}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return info.param.name; });

TEST(VolumeFileTSTTest, MissingFileGivesNoGrid)
{
    VolumeFileTST f(pathOf("missing.tst"));
    int nx = 0, ny = 0, nz = 0;
    EXPECT_FALSE(f.readFileExtents(nx, ny, nz));
    EXPECT_FALSE(f.readVG());
}

// The scope is a member so that it is open before the test body starts and closes after it.
class VolumeFileTSTCancelTest : public ::testing::Test {
protected:
    // An outer level keeps the cancel flag: only the first level clears it.
    ProgressScope outer{QStringLiteral("test"), 1};
};

TEST_F(VolumeFileTSTCancelTest, CancelledWriteKeepsThePreviousFileAndFails)
{
    auto g = makeGrid(4, 4, 4);
    g->set(1, 2, 3, 5);
    // The first save must come before the cancel request, or there would be no earlier file to
    // keep.
    ASSERT_TRUE(save(*g, "keep.tst"));
    const std::string before = readFile(testDir() / "keep.tst");

    ProgressData::instance().requestCancel();
    // New voxels make the second save differ from the first, so a replaced file could not go
    // unnoticed in the comparison.
    fillRandom(*g, 3);
    EXPECT_FALSE(save(*g, "keep.tst"));
    EXPECT_EQ(readFile(testDir() / "keep.tst"), before);
    // The request is still pending, so a read fails as well, although the file itself is intact.
    EXPECT_FALSE(load("keep.tst"));

    int entries = 0;
    // Counts the names that begin with keep.tst; rfind with position 0 matches only at the start.
    // A count of 1 means that the cancelled write left no partial file with such a name next to
    // the target.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(testDir()))
        if (e.path().filename().string().rfind("keep.tst", 0) == 0)
            ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(VolumeFileTSTTest, WriteIntoAMissingFolderFails)
{
    auto g = makeGrid(2, 2, 2);
    EXPECT_FALSE(save(*g, "no-such-folder/x.tst"));
    // A grid that was never resized has no voxels. The write must fail without leaving a file
    // behind.
    VG empty;
    EXPECT_FALSE(save(empty, "empty.tst"));
    EXPECT_FALSE(std::filesystem::exists(testDir() / "empty.tst"));
}

TEST(VolumeFileTSTTest, NumpyDecoderReadsWhatWasWritten)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    auto g = makeGrid(37, 5, 523);
    // The extents are odd, so rows with an unused half-byte are part of what the decoder is
    // compared with.
    fillRandom(*g, 77);
    ASSERT_TRUE(save(*g, "numpy.tst"));
    const QString problem = testing::runDecoder(QStringLiteral("tst"), pathOf("numpy.tst"), pathOf("numpy.raw"));
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    // The decoder writes one byte per voxel, in the same order as voxelsOf, so the two can be
    // compared as plain bytes.
    const std::vector<unsigned char> voxels = voxelsOf(*g);
    EXPECT_EQ(readFile(testDir() / "numpy.raw"), std::string(voxels.begin(), voxels.end()));
}

}  // namespace
}  // namespace tessaro
