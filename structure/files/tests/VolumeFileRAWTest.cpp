/*
 * Tests reading headerless or header-prefixed raw volumes with VolumeFileRAW, and writing grids
 * with it and with the DAT, TVS and stream-line writers. A raw file does not describe itself, so
 * header length and extents are set on the reader before each read, and the value width must
 * follow from the file size. Import tests compare against the same formula in numpy and in
 * valueAt; write tests build a grid with gridOf and compare the output files byte by byte. Refused
 * reads are checked through the returned null and the captured log.
 */
#include "structure/files/VolumeFileRAW.h"

#include "FileTestSupport.h"
#include "structure/files/Histogram.h"
#include "structure/files/VolumeFileDAT.h"
#include "structure/files/VolumeFileStreamLinesTVS.h"
#include "structure/files/VolumeFileTVS.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::pathOf;
using testing::readFile;
using testing::runPython;
using testing::testDir;
using testing::writeFile;

// A volume of nx x ny x nz values v = (x + 3y + 7z) * scale + offset, x fastest,
// behind a header of 0xAB bytes, written by numpy.
const QString kMakeVolume = QStringLiteral(R"(
import sys, numpy as np
name, dtype, header, nx, ny, nz, scale, offset = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:9])
z, y, x = np.meshgrid(np.arange(nz), np.arange(ny), np.arange(nx), indexing='ij')
v = ((x + 3 * y + 7 * z) * scale + offset).astype(np.dtype(dtype).newbyteorder('<'))
with open(name, 'wb') as f:
    f.write(b'\xab' * header)
    f.write(v.tobytes())
)");

// Must stay in step with the formula in kMakeVolume. Coordinates are those of the whole file, so a
// test with a sub-box adds its origin first. The arithmetic is unsigned 32-bit, wide enough for
// the "u4" cases.
std::uint32_t valueAt(int x, int y, int z, std::uint32_t scale, std::uint32_t offset)
{
    return std::uint32_t(x + 3 * y + 7 * z) * scale + offset;
}

struct WidthCase
{
    const char* name;
    // Passed only to numpy. The reader is never told the type and has to find the width itself.
    const char* dtype;
    int header;
    std::uint32_t scale;
    std::uint32_t offset;
    // The bit count that readVG16 is expected to report, which for 4-byte values is 16 and not 32.
    int sourceBits;
    std::uint32_t keptMask;  // bits a 16-bit grid keeps
};

class VolumeFileRAWWidthTest : public ::testing::TestWithParam<WidthCase>
{
};

// The volume has 7 * 5 * 3 = 105 values, and the width is what remains per value after the header:
// (722 - 512) / 105 = 2 bytes for Shorts, (453 - 33) / 105 = 4 for WordsWithHeader.
TEST_P(VolumeFileRAWWidthTest, NumpyVolumeImportsIntoASubBoxWithTheWidthOfItsFileSize)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    const WidthCase& c = GetParam();
    const std::string name = std::string(c.name) + ".raw";
    const QString problem =
        runPython(kMakeVolume, {QString::fromStdString(name), QString::fromLatin1(c.dtype), QString::number(c.header),
                                "7", "5", "3", QString::number(c.scale), QString::number(c.offset)});
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

    VolumeFileRAW file(pathOf(name));
    file.setHeaderLength(std::uint32_t(c.header));
    file.setExtents(7, 5, 3);
    // Origin (2, 1, 1), then size 3 x 2 x 2. In WordsWithHeader the first voxel read is (2 + 3 +
    // 7) * 70000 + 5 = 840005, of which the low 16 bits, 53573, are kept.
    file.setSubBox(2, 1, 1, 3, 2, 2);
    int bits = 0;
    auto grid = file.readVG16(bits);
    ASSERT_TRUE(grid);
    EXPECT_EQ(bits, c.sourceBits);
    ASSERT_EQ(grid->nx(), 3);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(grid->get(x, y, z), valueAt(x + 2, y + 1, z + 1, c.scale, c.offset) & c.keptMask)
                    << x << "," << y << "," << z;
}

INSTANTIATE_TEST_SUITE_P(
    Widths, VolumeFileRAWWidthTest,
    ::testing::Values(WidthCase{"Bytes", "u1", 0, 1, 0, 8, 0xFF},
                      WidthCase{"Shorts", "u2", 512, 1000, 7, 16, 0xFFFF},
                      // 32-bit values report 16 source bits, so the low 16 bits stay.
                      WidthCase{"Words", "u4", 0, 1, 0x12340000, 16, 0xFFFF},
                      WidthCase{"WordsWithHeader", "u4", 33, 70000, 5, 16, 0xFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

// No file named t.raw is written here: classify needs only the thresholds. Upper ends are
// inclusive, so 100 is still class 0 and 200 class 1, while 250 lies above the last end and comes
// back unchanged.
TEST(VolumeFileRAWTest, ThresholdsClassTheValuesAndKeepValuesAboveEveryClass)
{
    VolumeFileRAW file(QStringLiteral("t.raw"));
    file.setThresholds({100, 200}, {0, 1});
    EXPECT_EQ(file.classify(0), 0u);
    EXPECT_EQ(file.classify(100), 0u);
    EXPECT_EQ(file.classify(150), 1u);
    EXPECT_EQ(file.classify(200), 1u);
    EXPECT_EQ(file.classify(250), 250u);
}

TEST(VolumeFileRAWTest, ReadsMaterialIDsByThresholdsAndRefusesValuesOutsideEveryClass)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    // Values 0 .. 34 * 5 = 170 in steps of 5.
    const QString problem = runPython(kMakeVolume, {"ids.raw", "u1", "0", "5", "4", "3", "5", "0"});
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();

    VolumeFileRAW file(pathOf("ids.raw"));
    file.setExtents(5, 4, 3);
    file.setThresholds({49, 99, 255}, {0, 3, 15});
    auto grid = file.readVG();
    ASSERT_TRUE(grid);
    std::uint64_t fifteen = 0;
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const std::uint32_t v = valueAt(x, y, z, 5, 0);
                // Counts the voxels of the last class from the formula, independently of the grid.
                // Values above 99 need x + 3y + 7z >= 20, which holds for 12 voxels in layer z = 2
                // and for one, (4, 3, 1), in layer z = 1.
                fifteen += v > 99;
                EXPECT_EQ(grid->get(x, y, z), v <= 49 ? 0 : v <= 99 ? 3 : 15);
            }
    EXPECT_EQ(fifteen, 13u);
    EXPECT_EQ(grid->voxelCount(15), fifteen);  // gathered statistics

    // The same file with one class ending at 49 leaves values such as 50 unclassed. On its own
    // classify would pass them through, but readVG must not take a grey value for a material ID,
    // so the whole read fails.
    VolumeFileRAW open(pathOf("ids.raw"));
    open.setExtents(5, 4, 3);
    open.setThresholds({49}, {0});
    LogCapture log;
    EXPECT_FALSE(open.readVG());
    EXPECT_TRUE(log.contains("falls in no threshold class"));
}

TEST(VolumeFileRAWTest, HistogramCountsEveryValueOnce)
{
    std::string bytes;
    // Every third byte is 200, giving 8 of them and 16 sevens. 200 is above 127, so it would land
    // in a wrong bin if bytes were read as signed. With 24 bytes for 2 * 3 * 4 values the width is
    // one byte, and the fine table stays off.
    for (int i = 0; i < 24; ++i)
        bytes.push_back(char(i % 3 == 0 ? 200 : 7));
    writeFile(testDir() / "h.raw", bytes);
    VolumeFileRAW file(pathOf("h.raw"));
    file.setExtents(2, 3, 4);
    auto histogram = file.readHistogram();
    ASSERT_TRUE(file.lastReadSucceeded());
    EXPECT_EQ(histogram->coarseCount(200), 8u);
    EXPECT_EQ(histogram->coarseCount(7), 16u);
    EXPECT_FALSE(histogram->fineTableOn());
}

struct BadRawCase
{
    const char* name;
    // Size of the generated file in bytes. Its content is a constant filler, as these cases are
    // about sizes and extents.
    std::size_t fileBytes;
    std::uint32_t header;
    int extents[3];
    int box[6];  // origin and size; size 0 means the whole file
    const char* message;
};

class VolumeFileRAWBadTest : public ::testing::TestWithParam<BadRawCase>
{
};

TEST_P(VolumeFileRAWBadTest, RefusesTheFileWithItsMessage)
{
    const BadRawCase& c = GetParam();
    writeFile(testDir() / "bad.raw", std::string(c.fileBytes, '\x01'));
    VolumeFileRAW file(pathOf("bad.raw"));
    file.setHeaderLength(c.header);
    file.setExtents(c.extents[0], c.extents[1], c.extents[2]);
    // Only the x size decides whether a box is set. A case that wants a bad box therefore has to
    // give it a nonzero x size.
    if (c.box[3] != 0)
        file.setSubBox(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
    LogCapture log;
    EXPECT_FALSE(file.readVG());
    EXPECT_TRUE(log.contains(c.message)) << log.text();
}

// The extents 2, 3, 4 need 24 bytes at one byte a value. 72 bytes divide evenly but would mean 3
// bytes a value, which is no accepted width. The total in the message is header plus one byte a
// value, hence 100 + 24 = 124. SubBoxOutside ends at 1 + 2 = 3, beyond the x extent of 2.
// NegativeSubBox ends at -1 + 2 = 1, inside the extent, so checking the end alone would not catch
// it.
INSTANTIATE_TEST_SUITE_P(
    Files, VolumeFileRAWBadTest,
    ::testing::Values(
        BadRawCase{"OneByteTooLong", 25, 0, {2, 3, 4}, {0, 0, 0, 0, 0, 0},
                   "Input file " },
        BadRawCase{"ThreeBytesAVoxel", 72, 0, {2, 3, 4}, {0, 0, 0, 0, 0, 0}, "file length 72 does not agree with "
                                                                            "yourheader 0 and edge lengths 2,3, and 4,\n"
                                                                            " total: 24\n"},
        BadRawCase{"HeaderBeyondTheFile", 24, 100, {2, 3, 4}, {0, 0, 0, 0, 0, 0}, "total: 124\n"},
        BadRawCase{"NoExtents", 24, 0, {0, 0, 0}, {0, 0, 0, 0, 0, 0}, "impossible extents (0, 0, 0)"},
        BadRawCase{"OverflowingExtents", 24, 0, {2000000000, 2000000000, 2000000000}, {0, 0, 0, 1, 1, 1},
                   "impossible extents"},
        BadRawCase{"SubBoxOutside", 24, 0, {2, 3, 4}, {1, 0, 0, 2, 1, 1}, "lies outside the extents"},
        BadRawCase{"NegativeSubBox", 24, 0, {2, 3, 4}, {-1, 0, 0, 2, 1, 1}, "is impossible"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VolumeFileRAWTest, TheWarningNamesTheFileSizeAndTheExpectedTotal)
{
    writeFile(testDir() / "long.raw", std::string(25, '\0'));
    VolumeFileRAW file(pathOf("long.raw"));
    file.setExtents(2, 3, 4);
    LogCapture log;
    EXPECT_FALSE(file.readVG());
    // The message is pinned as one string, line breaks included, so a change of its wording has to
    // be made here and in the ThreeBytesAVoxel and HeaderBeyondTheFile cases too.
    const std::string expected = "Input file " + pathOf("long.raw").toStdString() +
                                 "\n file length 25 does not agree with yourheader 0 and edge lengths 2,3, and 4,\n"
                                 " total: 24\n";
    EXPECT_TRUE(log.contains(expected)) << log.text();
    EXPECT_TRUE(log.contains("** Warning **"));
}

TEST(VolumeFileRAWTest, MissingFileIsReportedWithItsName)
{
    VolumeFileRAW file(pathOf("missing.raw"));
    // Valid extents leave the absent file as the only reason to fail. The expected message ends
    // with the system's own error text.
    file.setExtents(2, 3, 4);
    LogCapture log;
    EXPECT_FALSE(file.readVG());
    EXPECT_TRUE(log.contains("VolumeFileRAW: could not open '" + pathOf("missing.raw").toStdString()
                             + "' for reading: No such file or directory.\n"))
        << log.text();
}

// Fills the grid with x fastest, then y, then z, the order in which the raw writer puts out its
// bytes. The list must hold at least nx * ny * nz entries, because the index is not checked;
// further entries would be ignored.
std::unique_ptr<VG> gridOf(const std::vector<unsigned char>& ids, int nx, int ny, int nz)
{
    auto grid = std::make_unique<VG>();
    grid->resize(nx, ny, nz);
    std::size_t i = 0;
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                grid->set(x, y, z, ids[i++]);
    return grid;
}

TEST(VolumeFileRAWTest, WritesOneByteAMaterialIDThatNumpyReadsBack)
{
    std::vector<unsigned char> ids;
    // Multiplying by 7 modulo 16 runs through all 16 IDs before repeating (0, 7, 14, 5, ...), so a
    // shifted or swapped voxel shows up.
    for (int i = 0; i < 5 * 3 * 7; ++i)
        ids.push_back(static_cast<unsigned char>((i * 7) % 16));
    auto grid = gridOf(ids, 5, 3, 7);
    VolumeFileRAW file(pathOf("out.raw"));
    ASSERT_TRUE(file.writeStructure(*grid, 1e-6));
    EXPECT_EQ(readFile(testDir() / "out.raw"), std::string(ids.begin(), ids.end()));
    // An if instead of a skip, since the byte comparison above is already a full test without
    // numpy. The script opens out.raw by its bare name, so it relies on running in the test
    // folder. Its array is shaped (z, y, x), and x + 5 * y + 15 * z is the position i in the list.
    if (TESSARO_PYTHON_HAS_NUMPY) {
        const QString problem = runPython(QStringLiteral(R"(
import numpy as np
v = np.fromfile('out.raw', dtype=np.uint8).reshape(7, 3, 5)
z, y, x = np.meshgrid(np.arange(7), np.arange(3), np.arange(5), indexing='ij')
assert (v == ((x + 5 * y + 15 * z) * 7) % 16).all()
)"));
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
}

TEST(VolumeFileRAWTest, DatWritesPoreTenAndThirty)
{
    // IDs 1 and 8 are expected as 10 (0x0a), 3 and 15 as 30 (0x1e), and 0 stays 0. The expected
    // string carries its length because it begins with a zero byte.
    auto grid = gridOf({0, 1, 3, 8, 15}, 5, 1, 1);
    VolumeFileDAT file(pathOf("out.dat"));
    ASSERT_TRUE(file.writeStructure(*grid, 1.0));
    EXPECT_EQ(readFile(testDir() / "out.dat"), std::string("\x00\x0a\x1e\x0a\x1e", 5));
}

// The index counts floats, not bytes: index 8 reads bytes 32 to 35. Copying avoids reading a float
// through a char pointer that may be misaligned. The range is not checked, so callers verify the
// size first.
float floatAt(const std::string& bytes, std::size_t index)
{
    float v = 0;
    std::memcpy(&v, bytes.data() + 4 * index, 4);
    return v;
}

TEST(VolumeFileRAWTest, TvsWritesHeaderColoursAndAFourBitImage)
{
    auto grid = gridOf({1, 2, 3}, 3, 1, 1);
    VolumeFileTVS file(pathOf("a.tvs"));
    // The braces set every colour to zero, so that ID 2 is the only one with a colour of its own.
    VolumeFileTVS::MaterialColors colors{};
    colors[2] = {255, 128, 0};
    file.setMaterialColors(colors);
    ASSERT_TRUE(file.writeStructure(*grid, 1.0));

    EXPECT_EQ(readFile(testDir() / "a.tvs"), "NX 3\nNY 1\nNZ 1\nBITPRECISION 4\nTVCFILE " + pathOf("a.tvc").toStdString() +
                                                 "\nTVIFILE " + pathOf("a.tvi").toStdString() + "\n");
    const std::string colours = readFile(testDir() / "a.tvc");
    // 16 colours of 4 floats of 4 bytes each. This has to be an ASSERT, as the floatAt calls below
    // would otherwise read past a short file.
    ASSERT_EQ(colours.size(), 16u * 16u);
    // ID 2 starts at float 4 * 2 = 8. Channels are divided by 256, not 255, so 255 gives just
    // under 1 and 128 gives exactly 0.5. The fourth float is the opacity.
    EXPECT_FLOAT_EQ(floatAt(colours, 8), 255.0f / 256.0f);
    EXPECT_FLOAT_EQ(floatAt(colours, 9), 0.5f);
    EXPECT_FLOAT_EQ(floatAt(colours, 10), 0.0f);
    EXPECT_FLOAT_EQ(floatAt(colours, 11), 1.0f);
    EXPECT_FLOAT_EQ(floatAt(colours, 3), 0.0f);  // pore is transparent
    // Two voxels share a byte, the first in the low four bits: 1 and 2 give 0x21. The odd third
    // voxel gets a byte of its own with the high half zero.
    EXPECT_EQ(readFile(testDir() / "a.tvi"), std::string("\x21\x03", 2));
}

// Rows of 3 voxels are not padded to whole bytes: 0x43 joins the last voxel of row 0 with the
// first of row 1. Padding each row would give four bytes, 21 03 54 06, instead of three.
TEST(VolumeFileRAWTest, TvsImagePairsVoxelsAcrossRows)
{
    auto grid = gridOf({1, 2, 3, 4, 5, 6}, 3, 2, 1);
    VolumeFileTVS file(pathOf("b.tvs"));
    ASSERT_TRUE(file.writeStructure(*grid, 1.0));
    EXPECT_EQ(readFile(testDir() / "b.tvi"), std::string("\x21\x43\x65", 3));
}

TEST(VolumeFileRAWTest, StreamLinesHeaderNamesTheRawDataFile)
{
    // Only the suffix is replaced and the folder is kept, so the data file lies beside its header.
    EXPECT_EQ(VolumeFileStreamLinesTVS::dataFileName(QStringLiteral("dir/a.tvd")), QStringLiteral("dir/a.raw"));
    auto grid = gridOf({4, 0, 9, 1}, 2, 2, 1);
    VolumeFileStreamLinesTVS file(pathOf("a.tvd"));
    ASSERT_TRUE(file.writeStructure(*grid, 1.0));
    EXPECT_EQ(readFile(testDir() / "a.tvd"),
              "NX 2\nNY 2\nNZ 1\nBITPRECISION 16\nRAWFILE " + pathOf("a.raw").toStdString() + "\n");
    // One byte a voxel, with the ID unchanged and x fastest. The length 4 is needed because the
    // second byte is zero.
    EXPECT_EQ(readFile(testDir() / "a.raw"), std::string("\x04\x00\x09\x01", 4));
}

TEST(VolumeFileRAWTest, WriteWithoutATargetFolderFailsAndAnEmptyGridWritesNothing)
{
    auto grid = gridOf({1}, 1, 1, 1);
    // The writer is not expected to create missing folders; it reports failure through its return
    // value.
    VolumeFileRAW missing(pathOf("no/such/folder/x.raw"));
    EXPECT_FALSE(missing.writeStructure(*grid, 1.0));
    // A grid that was never resized has no voxels. The write must fail before the target is
    // created, so that no empty file is left behind.
    VG empty;
    VolumeFileRAW file(pathOf("empty.raw"));
    EXPECT_FALSE(file.writeStructure(empty, 1.0));
    EXPECT_FALSE(std::filesystem::exists(testDir() / "empty.raw"));
}

}  // namespace
}  // namespace tessaro
