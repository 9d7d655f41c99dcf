/*
 * Exercises the one-byte colour image against small files built byte by byte here, and against
 * files written by the application's own writer. Helpers encode the .tst and .rek layouts, the
 * image reads them, and results are compared voxel by voxel, byte by byte with expected exports,
 * or by reading an export back. Damaged input is expected to end in a fatal error whose text is
 * matched. File names are relative, so the tests write and read in the current directory, and
 * within a test the write has to come before the read. Image elements lie z fastest, then y, then
 * x, which the expected arrays rely on.
 */
#include "tools/fftsolver/images/ColorImage.h"

#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "tools/fftsolver/images/tests/FatalExit.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/output/VtiWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace tessaro::fft {
namespace {

using Structure = ColorImage<unsigned char>;
using tessaro::testing::readFile;
using tessaro::testing::writeFile;

// Low byte first: 300 is 0x012c and becomes the bytes 2c 01 00 00.
std::string u32(std::uint32_t v)
{
    // The braces build the string from four characters, so zero bytes stay in it; a C string would
    // end at the first one.
    return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
}

// Makes the 20 header bytes: four for the word and four for each number. The offset counts header
// and voxel pairs together, so one pair gives 22 and four give 28. The sizes are signed so that a
// damaged header can be made too: -1 is stored as four ff bytes.
std::string tstHeader(std::uint32_t offset, std::int32_t nx, std::int32_t ny, std::int32_t nz)
{
    return "tst1" + u32(offset) + u32(std::uint32_t(nx)) + u32(std::uint32_t(ny)) + u32(std::uint32_t(nz));
}

// Run-length data, two bytes a run: the count, then the colour. A count has to fit one byte, so a
// longer run needs several pairs.
std::string pairs(std::initializer_list<std::pair<int, int>> list)
{
    std::string s;
    for (const auto& [count, value] : list)
        s += std::string{char(count), char(value)};
    return s;
}

// .rek: four 16-bit words (nx, ny, bits, nz), voxels from byte 2048, x fastest.
std::string rekFile(const Structure& image, int bits)
{
    const std::uint64_t nx = image.getGlobalExtentX(), ny = image.getGlobalExtentY(), nz = image.getGlobalExtentZ();
    // The zeros pad the header up to byte 2048, where the voxels begin; the four words overwrite
    // its first eight bytes.
    std::string s(2048, '\0');
    const std::uint64_t words[4] = {nx, ny, std::uint64_t(bits), nz};
    for (int i = 0; i < 4; ++i) {
        // Word i takes bytes 2i (low) and 2i + 1 (high), which puts nz at bytes 6 and 7.
        s[2 * i] = char(words[i] & 0xff);
        s[2 * i + 1] = char(words[i] >> 8);
    }
    for (std::uint64_t i = 0; i < nx * ny * nz; ++i) {
        // The file's order differs from the image's storage order, so the position is turned into
        // coordinates instead of using i as an element index.
        const auto v = xFastestVoxel(i, nx, ny);
        s += char(image.at(v[0], v[1], v[2]));
        // A 16-bit voxel takes two bytes, the colour first. The second is non-zero so that a
        // reader that mixes it into the colour is noticed.
        if (bits != 8)
            s += char(0x7f);  // the high byte is not the colour
    }
    return s;
}

// The extents are asserted first, so the loops stay inside both images. A failed assertion leaves
// this helper but not the test that called it.
void expectSameVoxels(const Structure& a, const Structure& b)
{
    ASSERT_EQ(a.getGlobalExtentX(), b.getGlobalExtentX());
    ASSERT_EQ(a.getGlobalExtentY(), b.getGlobalExtentY());
    ASSERT_EQ(a.getGlobalExtentZ(), b.getGlobalExtentZ());
    for (std::uint64_t x = 0; x < a.getGlobalExtentX(); ++x)
        for (std::uint64_t y = 0; y < a.getGlobalExtentY(); ++y)
            for (std::uint64_t z = 0; z < a.getGlobalExtentZ(); ++z)
                ASSERT_EQ(int(a.at(x, y, z)), int(b.at(x, y, z))) << x << " " << y << " " << z;
}

// Starts from a file of the application, reads it, and passes the image on through .tst, .rek,
// .vti and .vtk, so one known pattern is checked along the whole chain.
TEST(ColorImageTest, ReadsTheApplicationsStructureFileAndItsCopiesInEveryFormat)
{
    // Three different extents, so that swapped axes change the sizes or the pattern.
    const int nx = 7, ny = 5, nz = 3;
    const double voxelLength = 2.5e-6;
    // The weights differ per axis, so neighbours along x, y and z differ by 1, 3 and 5. The last
    // voxel (6, 4, 2) has 6 + 12 + 10 = 28, colour 12.
    auto colour = [](int x, int y, int z) { return (x + 3 * y + 5 * z) % 16; };
    VG grid;
    grid.resize(nx, ny, nz);
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z)
                grid.set(x, y, z, static_cast<unsigned char>(colour(x, y, z)));
    VolumeFileTST written(QStringLiteral("application.tst"));
    ASSERT_TRUE(written.writeStructure(grid, voxelLength));

    Structure image("structure");
    image.readTst("application.tst", 0, "None", 0);
    ASSERT_EQ(image.getGlobalExtentX(), std::uint64_t(nx));
    ASSERT_EQ(image.getGlobalExtentY(), std::uint64_t(ny));
    ASSERT_EQ(image.getGlobalExtentZ(), std::uint64_t(nz));
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z)
                ASSERT_EQ(image.at(x, y, z), colour(x, y, z)) << x << " " << y << " " << z;
    EXPECT_DOUBLE_EQ(image.getResolutionX(), voxelLength);
    EXPECT_DOUBLE_EQ(image.getResolutionZ(), voxelLength);
    EXPECT_EQ(image.getNumberOfColors(), 16u);
    // Counted from the formula and not from the image, so that countColor is compared with an
    // independent number.
    std::uint64_t zeros = 0;
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z)
                zeros += colour(x, y, z) == 0;
    EXPECT_EQ(image.countColor(0), zeros);

    // The opposite direction: the image writes and the application's reader must find the same
    // voxels and length.
    image.exportTst("exported.tst");
    VolumeFileTST reread(QStringLiteral("exported.tst"));
    const auto back = reread.readVG();
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(reread.voxelLength(), voxelLength);
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z)
                ASSERT_EQ(back->get(x, y, z), grid.get(x, y, z));

    // The 8-bit and the 16-bit file carry the same colours, so both must come back equal to the
    // image.
    writeFile("copy.rek", rekFile(image, 8));
    writeFile("copy16.rek", rekFile(image, 16));
    Structure rek("rek"), rek16("rek16");
    rek.readRek("copy.rek", 0, "None", 0);
    rek16.readRek("copy16.rek", 0, "None", 0);
    expectSameVoxels(rek, image);
    expectSameVoxels(rek16, image);
    // The .rek header built above holds no length, and the resolution is then 1.
    EXPECT_EQ(rek.getResolutionY(), 1.0);

    image.exportVti("raw.vti", false, false);
    image.exportVti("compressed.vti", false, true);
    image.exportVtk("cells.vtk", false);
    // With true the values sit on points, one more per axis than voxels; reading has to arrive at
    // 7 x 5 x 3 voxels again.
    image.exportVtk("points.vtk", true);
    for (const char* name : {"raw.vti", "compressed.vti"}) {
        Structure copy("copy");
        copy.readVti(name, 0, "None", 0);
        expectSameVoxels(copy, image);
        // The length must survive the export, compressed or not.
        EXPECT_DOUBLE_EQ(copy.getResolutionY(), voxelLength) << name;
    }
    for (const char* name : {"cells.vtk", "points.vtk"}) {
        Structure copy("copy");
        copy.readVtk(name, 0, "None", 0);
        expectSameVoxels(copy, image);
    }
}

TEST(ColorImageTest, TstRunsFollowZRowsButStopAtTheEndOfAnXSlice)
{
    // 2 x 2 x 2: (3, 5) runs over the end of a z row, (9, 6) is cut at the
    // end of slice 0, (0, 4) is skipped, (4, 1) fills slice 1.
    writeFile("runs.tst", tstHeader(28, 2, 2, 2) + pairs({{3, 5}, {9, 6}, {0, 4}, {4, 1}})
                              + "\nA B ConstituentMaterials:x C VoxelLength 2 D E");
    // Offset 28 is the 20 header bytes plus four pairs of two bytes.
    Structure image("runs");
    image.readTst("runs.tst", 0, "None", 9);
    // In storage order: (3, 5) fills elements 0 to 2, (9, 6) writes element 3 and loses its other
    // eight, and (4, 1) fills 4 to 7.
    const int expected[8] = {5, 5, 5, 6, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(image[i], expected[i]) << i;
    EXPECT_EQ(image.getResolutionY(), 2.0);
    // The expected text has a line break before ConstituentMaterials, and neither VoxelLength with
    // its number nor the words after it.
    EXPECT_EQ(image.getHeaderText(), " A B\nConstituentMaterials:x C");
    // The last argument of readTst becomes the special colour. No voxel carries 9, so all eight
    // count as non-special below.
    EXPECT_EQ(image.getSpecialColor(), 9);
    EXPECT_EQ(image.countColor(9), 0u);
    EXPECT_EQ(image.countNonSpecialVoxels(), 8u);

    writeFile("nolength.tst", tstHeader(22, 1, 1, 1) + pairs({{1, 3}}) + "\nConstituentMaterials:y K 5");
    Structure other("other");
    ::testing::internal::CaptureStdout();
    other.readTst("nolength.tst", 0, "None", 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No resolution found in tst-File. Setting resolution to 1\n"), std::string::npos);
    EXPECT_EQ(other.getResolutionX(), 1.0);
    // With ConstituentMaterials at the start no line break is put before it, and without a
    // VoxelLength the text is kept to its end.
    EXPECT_EQ(other.getHeaderText(), "ConstituentMaterials:y K 5");
}

// Point data hold one value more per axis than there are voxels, so two points compete for the
// last voxel of an axis.
TEST(ColorImageTest, PointDataOfLegacyVtkFillTheVoxelsUpToTheLastPoint)
{
    std::string body;
    // The value is the point's own index, which lets each expected voxel be traced to one point.
    for (int i = 0; i < 27; ++i)
        body += char(i);  // point (px, py, pz) holds px + 3 py + 9 pz
    writeFile("points.vtk", "# vtk DataFile Version 5.2\nVolume Image\nBINARY\nDATASET STRUCTURED_POINTS\n"
                            "DIMENSIONS 3 3 3\nORIGIN 0 0 0\nSPACING 0.5 0.5 0.5\n\nPOINT_DATA 27\n"
                            "SCALARS Materials unsigned_char\nLOOKUP_TABLE default\n"
                                + body);
    Structure image("vtk");
    image.readVtk("points.vtk", 0, "None", 0);
    // Three points along an axis enclose two voxels.
    ASSERT_EQ(image.getGlobalExtentX(), 2u);
    // Voxel index 1 takes point 2, not point 1: (1, 1, 1) gets 2 + 6 + 18 = 26, (1, 0, 0) gets 2
    // and (0, 1, 0) gets 3 * 2 = 6.
    EXPECT_EQ(image.at(1, 1, 1), 26);
    EXPECT_EQ(image.at(0, 0, 0), 0);
    EXPECT_EQ(image.at(1, 0, 0), 2);
    EXPECT_EQ(image.at(0, 1, 0), 6);
    EXPECT_EQ(image.getResolutionZ(), 0.5);
    // The size query reports voxels as well, not the DIMENSIONS of the file.
    EXPECT_EQ(Structure::readVtkSize("points.vtk"), (std::array<std::uint64_t, 3>{2, 2, 2}));
}

// One small file per kind of damage, then one loop that hands each to the reader of its extension
// and matches the message.
TEST(ColorImageTest, DamagedOrMissingStructureFilesAreFatal)
{
    writeFile("short.tst", "tst1");
    // Offset 20 means that no pairs follow the header, so the sizes are what has to be refused.
    writeFile("zero.tst", tstHeader(20, 0, 2, 2));
    writeFile("negative.tst", tstHeader(20, 2, -1, 2));
    // Claims 1e15 voxels and delivers 255. The expected message is about the data's end, so the
    // claim must not end in a failed allocation.
    writeFile("huge.tst", tstHeader(22, 100000, 100000, 100000) + pairs({{255, 1}}));
    // Settings text would be taken for voxel pairs: the file simply ends.
    writeFile("cut.tst", tstHeader(22, 2, 2, 2) + pairs({{4, 1}, {3, 1}}));
    writeFile("length.tst", tstHeader(22, 1, 1, 1) + pairs({{1, 1}}) + "\nVoxelLength abc");
    // The low bytes of the four words: 2 x 2 x 2 voxels of 8 bits. Three of the eight voxel bytes
    // follow.
    std::string rek(2048, '\0');
    rek[0] = 2;
    rek[2] = 2;
    rek[4] = 8;
    rek[6] = 2;
    writeFile("short.rek", rek + "\1\1\1");
    writeFile("zero.rek", std::string(2048, '\0'));
    const std::string vtkHead = "# vtk DataFile Version 5.2\nt\nBINARY\nDATASET STRUCTURED_POINTS\n";
    // A single point along y encloses no voxel, hence the minimum of 2 per axis.
    writeFile("flat.vtk", vtkHead + "DIMENSIONS 3 1 3\nORIGIN 0 0 0\nSPACING 1 1 1\n\nCELL_DATA 0\nS\nL\n");
    // Nearly 4e6 cells per axis make about 6.4e19 in total, more than the 1.8e19 a 64-bit count
    // can hold, so a plain product would wrap around.
    writeFile("huge.vtk", vtkHead + "DIMENSIONS 4000000 4000000 4000000\nORIGIN 0 0 0\nSPACING 1 1 1\n\nCELL_DATA 8\nS\nL\n");
    writeFile("short.vtk", vtkHead + "DIMENSIONS 3 3 3\nORIGIN 0 0 0\nSPACING 1 1 1\n\nCELL_DATA 8\nS\nL\n\1\1");
    {
        // A well-formed file whose one field is not named Materials. The block ends the writer's
        // life before the file is read.
        VtiWriter writer("nomaterial.vti", false, false, 2, 2, 2);
        writer.addField<unsigned char>(
            "Density", nullptr, nullptr,
            [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
               unsigned char* out) { out[0] = 1; },
            {0}, "", "");
        writer.announceExport();
    }

    struct Case
    {
        const char* file;
        // A pattern: ^ and $ pin the start and end of the text, and an entry without them matches
        // a part of it.
        const char* message;
    };
    const Case cases[] = {
        {"missing.tst", "^COULD NOT OPEN THE FILE!missing.tst$"},
        {"short.tst", "^The structure file short.tst is damaged: the header is shorter than 20 bytes.\n$"},
        {"zero.tst", "^The structure file zero.tst is damaged: the sizes 0 x 2 x 2 are not all positive.\n$"},
        {"negative.tst", "negative.tst is damaged: the sizes 2 x -1 x 2 are not all positive"},
        {"huge.tst", "huge.tst is damaged: its voxel data end before the 100000 x 100000 x 100000 image is full"},
        {"cut.tst", "^The structure file cut.tst is damaged: its voxel data end before the 2 x 2 x 2 image is full"},
        {"length.tst", "^The structure file length.tst is damaged: its VoxelLength \"abc\" is not a number.\n$"},
        {"missing.rek", "^COULD NOT OPEN THE FILE!missing.rek$"},
        {"short.rek", "^The structure file short.rek is damaged: it ends before its 8 voxels.\n$"},
        {"zero.rek", "zero.rek is damaged: the sizes 0 x 0 x 0 are not all positive"},
        {"missing.vtk", "^missing.vtk can not be opened \n$"},
        {"flat.vtk", "flat.vtk is damaged: its DIMENSIONS 3 1 3 are not all at least 2"},
        {"short.vtk", "short.vtk is damaged: it ends before its 8 values"},
        {"huge.vtk", "huge.vtk is damaged: it ends before its"},
        {"nomaterial.vti", "^vti-File nomaterial.vti does not contain material information.\n$"},
    };
    for (const Case& c : cases) {
        const std::string file = c.file;
        // Kept to show afterwards that a refused read leaves the file's bytes as they were.
        const std::string before = readFile(file);
        // A new image for each case, so nothing of a failed read reaches the next.
        Structure image("broken");
        if (file.ends_with(".tst"))
            EXPECT_FATAL_EXIT(image.readTst(file, 0, "None", 0), c.message) << file;
        else if (file.ends_with(".rek"))
            EXPECT_FATAL_EXIT(image.readRek(file, 0, "None", 0), c.message) << file;
        else if (file.ends_with(".vtk"))
            EXPECT_FATAL_EXIT(image.readVtk(file, 0, "None", 0), c.message) << file;
        else
            EXPECT_FATAL_EXIT(image.readVti(file, 0, "None", 0), c.message) << file;
        EXPECT_EQ(readFile(file), before) << file;
    }
}

// The path stays on the error stream's line; that line ends on the standard
// output, and nothing else is written on either.
TEST(ColorImageTest, AStructureFileThatDoesNotOpenEndsItsLineOnTheStandardOutput)
{
    // Size queries and voxel readers open the file on separate paths, so each is tried. The name's
    // extension plays no part, as the file does not exist.
    const std::function<void()> readers[] = {
        [] { Structure::readTstSize("absent.tst"); },
        [] {
            // The voxel reader is called on an image that already has its extents.
            Structure image(2, 2, 2, "sized", 0);
            image.readTstVoxels("absent.tst");
        },
        [] { Structure::readRekSize("absent.tst"); },
        [] {
            Structure image("rek");
            image.readRek("absent.tst", 0, "None", 0);
        },
    };
    for (const auto& read : readers) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Values that the expected error does not produce, so a reader that returns without
        // throwing fails the checks below.
        int code = -1;
        std::string message = "none";
        try {
            read();
        } catch (const FatalInputError& e) {
            code = e.exitCode();
            message = e.what();
        }
        // Fetched after the catch, so the captures end also when the reader throws.
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        // The exception carries no text because the message has already gone to the error stream.
        EXPECT_EQ(message, "");
        EXPECT_EQ(err, "COULD NOT OPEN THE FILE!absent.tst");
        EXPECT_EQ(out, "\n");
    }
}

// Reads the image with the address space limited to 512 MiB above what the
// process maps already: sizing an image of 1.6 GB fails with std::bad_alloc
// instead of a refusal. The sanitizers map terabytes of shadow memory, so
// there the limit is left off.
void readVtiInLimitedMemory(const std::string& file)
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The first number in this file is the size of the process's address space in pages.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    // A page count times the page size gives bytes, and 512 shifted by 20 bits is 512 MiB on top.
    const rlim_t limit = pages * std::uint64_t(::sysconf(_SC_PAGESIZE)) + (std::uint64_t(512) << 20);
    // Soft and hard limit are both lowered. An unprivileged process cannot raise the hard one
    // again, so the bound also holds for what it does after this call.
    const rlimit bound{limit, limit};
    ::setrlimit(RLIMIT_AS, &bound);
#endif
    Structure image("claims");
    image.readVti(file, 0, "None", 0);
}

// A few hundred bytes claiming 1e8 x 4 x 4 cells allocated 1.6 GB before
// they were refused: the extent is checked against the file before sizing.
TEST(ColorImageTest, AVtiClaimingMoreCellsThanItHoldsIsRefusedBeforeSizing)
{
    // The extent counts cells from 0 to 1e8 along x and from 0 to 4 along y and z, which is 1.6e9
    // cells of one byte.
    const std::string head = "<?xml version=\"1.0\"?>\n<VTKFile type=\"ImageData\" byte_order=\"LittleEndian\">\n"
                             "  <ImageData WholeExtent=\"0 100000000 0 4 0 4\" Origin=\"0 0 0\" Spacing=\"1 1 1\">\n"
                             "    <Piece Extent=\"0 100000000 0 4 0 4\">\n      <CellData>\n";
    // The block's length word agrees with the claimed extent, 1600000000, and still fits 32 bits;
    // 64 bytes actually follow. The contradiction shows only against the size of the file.
    const std::string tail = "      </CellData>\n    </Piece>\n  </ImageData>\n"
                             "  <AppendedData encoding=\"raw\">\n   _" + u32(1600000000) + std::string(64, '\1') +
                             "\n  </AppendedData>\n</VTKFile>\n";
    writeFile("claims.vti", head + "        <DataArray type=\"UInt8\" Name=\"Materials\" format=\"appended\" "
                                   "offset=\"0\" />\n" + tail);
    // The same extent without any array: the missing material has to be reported, not a lack of
    // memory.
    writeFile("bare.vti", head + tail);
    EXPECT_FATAL_EXIT(readVtiInLimitedMemory("claims.vti"),
                      "^The VTI file claims.vti is damaged: the array Materials is larger than the file can hold.\n$");
    EXPECT_FATAL_EXIT(readVtiInLimitedMemory("bare.vti"),
                      "^vti-File bare.vti does not contain material information.\n$");
}

TEST(ColorImageTest, ExportedTstFilesHoldRunsHeaderWordAndSettings)
{
    // A run longer than one count byte can hold: 300 voxels become 255 + 45, two pairs, hence
    // offset 24.
    Structure row(1, 1, 300, "row", 0);
    row.fill(4);
    row.exportTst("row.tst");
    // The comparison stops at byte 24, before the settings text.
    EXPECT_EQ(readFile("row.tst").substr(0, 24), tstHeader(24, 1, 1, 300) + pairs({{255, 4}, {45, 4}}));

    // Two rows: a colour that ends one row and begins the next gives two runs.
    Structure rows(1, 2, 6, 1e-6, "rows", 0);
    // Row one is 1 1 2 2 2 1 and row two 1 3 3 3 3 3. The writer ends a run at the row's end
    // although the reader accepts longer ones; five pairs give offset 20 + 10 = 30.
    const int values[12] = {1, 1, 2, 2, 2, 1, 1, 3, 3, 3, 3, 3};
    for (int i = 0; i < 12; ++i)
        rows[i] = static_cast<unsigned char>(values[i]);
    rows.setHeaderText("ConstituentMaterials:x");
    ::testing::internal::CaptureStdout();
    rows.exportTst("rows.tst");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "###EXPORT### rows.tst\nOffset 30\nExport o.k.\n");
    EXPECT_EQ(readFile("rows.tst"), tstHeader(30, 1, 2, 6) + pairs({{2, 1}, {3, 2}, {1, 1}, {1, 1}, {5, 3}})
                                        + "\nNX 1\nNY 2\nNZ 6\nConstituentMaterials:x\nVoxelLength 1.000000e-06\n");

    Structure one(1, 1, 1, "one", 0);
    one[0] = 7;
    one.exportTst("one.tst");
    // Without a header text its line stays empty between NZ and VoxelLength.
    EXPECT_EQ(readFile("one.tst"),
              tstHeader(22, 1, 1, 1) + pairs({{1, 7}}) + "\nNX 1\nNY 1\nNZ 1\n\nVoxelLength 1.000000e+00\n");
    Structure back("back");
    back.readTst("one.tst", 0, "None", 0);
    EXPECT_EQ(back[0], 7);
    EXPECT_EQ(back.getResolutionX(), 1.0);

    // On writing, the line break belongs to the message, unlike for a structure file that cannot
    // be opened for reading.
    EXPECT_FATAL_EXIT(one.exportTst("no/such/folder/one.tst"), "^COULD NOT OPEN THE FILE!no/such/folder/one.tst\n$");
}

TEST(ColorImageTest, MetaImagePairAndRawVoxelsXFastest)
{
    Structure image(2, 2, 1, 1e-6, "image", 0);
    image.at(0, 0, 0) = 1;
    image.at(1, 0, 0) = 2;
    image.at(0, 1, 0) = 3;
    image.at(1, 1, 0) = 4;
    image.setOrigin(0.5, 0, 2);
    image.writeMhdHeader("image.mhd", "image.raw");
    image.exportRaw("image.raw");
    // Lengths are written with six decimals, so 1e-6 is the smallest step that this header shows.
    EXPECT_EQ(readFile("image.mhd"), "NDims = 3\nDimSize = 2 2 1\nOffset = 0.500000 0.000000 2.000000\n"
                                     "ElementSize  = 0.000001 0.000001 0.000001\n"
                                     "ElementSpacing  = 0.000001 0.000001 0.000001\nElementType = MET_UCHAR\n"
                                     "ElementByteOrderMSB = False\nElementDataFile = image.raw\n");
    // Storage order would give 1 3 2 4, as y runs before x there; the raw file has x running
    // first.
    EXPECT_EQ(readFile("image.raw"), std::string("\1\2\3\4", 4));
    EXPECT_FATAL_EXIT(image.writeMhdHeader("no/such/a.mhd", "a.raw"), "^COULD NOT OPEN THE FILE!no/such/a.mhd\n$");
    EXPECT_FATAL_EXIT(image.exportRaw("no/such/a.raw"), "^COULD NOT OPEN THE FILE!no/such/a.raw\n$");

    ::testing::internal::CaptureStdout();
    image.exportVtk("twice.vtk", false);
    image.exportVti("once.vti", false, false);
    // The .vtk export announces itself twice and the .vti export once; the exact output is held
    // here.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "###EXPORT### twice.vtk\n###EXPORT### twice.vtk\n###EXPORT### once.vti\n");
}

// On a coarser output grid the writer's origin and spacing are the image's
// scaled by data size / output size per axis; the output-grid variant reads
// the voxel at the output cell, the other at the data cell.
TEST(ColorImageTest, MaterialsFieldsScaleOriginAndSpacingToTheOutputGrid)
{
    Structure image(4, 3, 2, 0.5, 0.25, 2.0, "image", 0);
    // Each of the 24 voxels gets its own number, so a value read from a wrong cell cannot match by
    // chance.
    for (std::uint64_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>(i);
    image.setOrigin(1.0, -2.0, 3.0);
    // Both variants share the expectations for origin and spacing and differ in which cell they
    // read.
    const std::function<void(const Structure&, DataWriter&)> adds[2] = {
        [](const Structure& s, DataWriter& w) { s.addMaterialsField(w); },
        [](const Structure& s, DataWriter& w) { s.addMaterialsFieldOnOutputGrid(w); }};
    for (int variant = 0; variant < 2; ++variant) {
        VtiWriter writer("scaled.vti", false, false, 4, 3, 2);
        writer.setGrid(2, 2, 2);  // ratios 2, 3/2, 1
        adds[variant](image, writer);
        // 1.0 * 2, -2.0 * 3/2 and 3.0 * 1; the spacing follows as 0.5 * 2, 0.25 * 3/2 and 2.0 * 1.
        EXPECT_EQ(writer.origin, (std::array<double, 3>{2.0, -3.0, 3.0})) << variant;
        EXPECT_EQ(writer.spacing, (std::array<double, 3>{1.0, 0.375, 2.0})) << variant;
        ASSERT_EQ(writer.fields().size(), 1u);
        EXPECT_EQ(writer.fields()[0].name, "Materials");
        unsigned char value = 0;
        // The first three numbers are the data cell, the last three the output cell. Variant 0
        // must give voxel (3, 2, 1), value 18 + 4 + 1 = 23, and variant 1 voxel (1, 0, 1), value 6
        // + 1 = 7.
        writer.fields()[0].valueAt(3, 2, 1, 1, 0, 1, &value);
        EXPECT_EQ(value, variant == 0 ? image.at(3, 2, 1) : image.at(1, 0, 1)) << variant;
    }
}

// Lets VTK itself read the exports, so that the writers are not judged by this library's own
// readers.
TEST(ColorImageTest, ExportsReadByVtk)
{
    if (!TESSARO_PYTHON_HAS_VTK)
        GTEST_SKIP() << "python vtk is not installed";
    Structure image(7, 5, 3, 0.5, 0.5, 0.5, "image", 0);
    for (std::uint64_t x = 0; x < 7; ++x)
        for (std::uint64_t y = 0; y < 5; ++y)
            for (std::uint64_t z = 0; z < 3; ++z)
                image.at(x, y, z) = static_cast<unsigned char>((x + 3 * y + 5 * z) % 16);
    image.setOrigin(1.0, -2.0, 0.25);
    ::testing::internal::CaptureStdout();
    image.exportVti("cells.vti", false, true);
    image.exportVti("points.vti", true, false);
    image.writeMhdHeader("image.mhd", "image.raw");
    image.exportRaw("image.raw");
    ::testing::internal::GetCapturedStdout();
    // The arrays are laid out z, y, x and flattened, which makes x fastest. VTK's dimensions count
    // points: 8 x 6 x 4 for the .vti files, whose outermost points repeat the last voxel, but 7 x
    // 5 x 3 for the meta image, whose voxels are its points. A failed assert gives a non-zero exit
    // code.
    writeFile("check.py", R"(
import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy
z, y, x = np.meshgrid(np.arange(3), np.arange(5), np.arange(7), indexing="ij")
cells = ((x + 3 * y + 5 * z) % 16).ravel()
r = vtk.vtkXMLImageDataReader(); r.SetFileName("cells.vti"); r.Update()
d = r.GetOutput()
assert d.GetDimensions() == (8, 6, 4), d.GetDimensions()
assert np.allclose(d.GetSpacing(), (0.5, 0.5, 0.5)) and np.allclose(d.GetOrigin(), (1.0, -2.0, 0.25))
a = d.GetCellData().GetArray("Materials")
assert a.GetDataType() == vtk.VTK_UNSIGNED_CHAR and a.GetNumberOfComponents() == 1
assert np.array_equal(vtk_to_numpy(a), cells)
r = vtk.vtkXMLImageDataReader(); r.SetFileName("points.vti"); r.Update()
d = r.GetOutput()
assert d.GetDimensions() == (8, 6, 4), d.GetDimensions()
p = vtk_to_numpy(d.GetPointData().GetArray("Materials"))
pz, py, px = np.meshgrid(np.arange(4), np.arange(6), np.arange(8), indexing="ij")
clamped = (np.minimum(px, 6) + 3 * np.minimum(py, 4) + 5 * np.minimum(pz, 2)) % 16
assert np.array_equal(p, clamped.ravel()), p
m = vtk.vtkMetaImageReader(); m.SetFileName("image.mhd"); m.Update()
d = m.GetOutput()
assert d.GetDimensions() == (7, 5, 3), d.GetDimensions()
assert np.allclose(d.GetSpacing(), (0.5, 0.5, 0.5)) and np.allclose(d.GetOrigin(), (1.0, -2.0, 0.25))
s = d.GetPointData().GetScalars()
assert s.GetDataType() == vtk.VTK_UNSIGNED_CHAR
assert np.array_equal(vtk_to_numpy(s), cells)
print("ok")
)");
    // Both streams go to check.out, which is printed when the script fails. The quotes keep a path
    // with spaces in one piece.
    const int rc = std::system((std::string("\"") + TESSARO_PYTHON + "\" check.py > check.out 2>&1").c_str());
    EXPECT_EQ(rc, 0) << readFile("check.out");
}

TEST(ColorImageTest, LoadersCopyTheStructureAndItsPiecesIntoTheRunFolder)
{
    std::filesystem::create_directories("src");
    std::filesystem::create_directories("run");
    Structure image(5, 3, 2, 0.25, "image", 0);
    for (std::uint64_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<unsigned char>(i % 7);
    ::testing::internal::CaptureStdout();
    image.exportTst("src/s.tst");
    {
        // Point data in small pieces; the block ends the writer before the files are loaded.
        VtiWriter writer("src/pieces.vti", true, false, 5, 3, 2);
        writer.setPieceByteLimit(20);  // forces several piece files and the master
        image.addMaterialsField(writer);
        writer.announceExport();
    }
    // An absolute source with a relative run folder, so the two are given in different forms.
    const std::string source = (tessaro::testing::testDir() / "src").string() + "/";
    Structure tst("tst"), vti("vti"), same("same");
    tst.loadTst(source + "s.tst", "run/", 0, "None", 0);
    // Loading the master must bring along the piece files it refers to.
    vti.loadVti(source + "pieces.pvti", "run/", 0, "None", 0);
    // A structure reached under two names is read where it is, not truncated.
    same.loadTst("../src/s.tst", "src/", 0, "None", 0);
    ::testing::internal::GetCapturedStdout();

    expectSameVoxels(tst, image);
    expectSameVoxels(vti, image);
    expectSameVoxels(same, image);
    // The copies are compared as bytes, since equal voxels alone would also accept a file that had
    // been written anew.
    EXPECT_EQ(readFile("run/s.tst"), readFile("src/s.tst"));
    EXPECT_EQ(readFile("run/pieces.pvti"), readFile("src/pieces.pvti"));
    // Counts the source's pieces while comparing each with its copy under the same name.
    int pieces = 0;
    for (const auto& entry : std::filesystem::directory_iterator("src"))
        if (entry.path().extension() == ".vti") {
            ++pieces;
            EXPECT_EQ(readFile("run" / entry.path().filename()), readFile(entry.path())) << entry.path();
        }
    // A single piece would leave the copying of several untested.
    EXPECT_GT(pieces, 1);
}

TEST(ColorImageTest, HybridMarkerAndStatistics)
{
    // The last argument makes 3 the special colour, and the z length differs from the other two.
    Structure image(3, 1, 1, 1.0, 1.0, 2.0, "image", 3);
    image.at(0, 0, 0) = 0;
    image.at(1, 0, 0) = 1;
    image.at(2, 0, 0) = 3;
    // The voxels were set one by one through at, so the statistics are brought up to date before
    // they are asked.
    image.updateColorStatistics();
    EXPECT_EQ(image.getPresentColors(), (std::vector<unsigned char>{0, 1, 3}));
    EXPECT_EQ(image.countColor(2), 0u);
    // Three voxels less the one of colour 3.
    EXPECT_EQ(image.countNonSpecialVoxels(), 2u);
    ::testing::internal::CaptureStdout();
    // With lengths 1, 1 and 2 there is no common voxel length; the x length is returned along with
    // a warning.
    EXPECT_EQ(image.getVoxelLength(), 1.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Warning: Resolution is anisotropic. This function returns rx only!\n");

    // Covers colours 0 and 1. The voxel of colour 3 is the one that has to be marked with 1.
    const std::vector<unsigned char> materials{0, 1};
    VtiWriter writer("marker.vti", false, false, 3, 1, 1);
    image.addHybridMarkerField(writer, materials);
    ASSERT_EQ(writer.fields().size(), 1u);
    unsigned char marks[3];
    for (std::uint64_t x = 0; x < 3; ++x)
        writer.fields()[0].valueAt(x, 0, 0, x, 0, 0, &marks[x]);
    EXPECT_EQ(marks[0], 0);
    EXPECT_EQ(marks[1], 0);
    EXPECT_EQ(marks[2], 1);
    EXPECT_EQ(writer.fields()[0].name, "HybridMarker");

    // The slab follows a reference grid; one process holds it whole.
    Structure sized("sized");
    sized.setSize(10, 2, 2, 4, "Naive");
    EXPECT_EQ(sized.getSlabStartX(), 0u);
    // The end is exclusive: the slab from 0 to 10 holds ten x slices, and 10 * 2 * 2 gives the 40
    // elements.
    EXPECT_EQ(sized.getSlabEndX(), 10u);
    EXPECT_EQ(sized.getExtentX(), 10u);
    EXPECT_EQ(sized.size(), 40u);
}

}  // namespace
}  // namespace tessaro::fft
