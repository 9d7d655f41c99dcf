/*
 * Drives an external field through its file formats (tsj, VTI in one file or in pieces, legacy
 * VTK) and through resampling onto another grid. Most tests fill a field or write a file by hand
 * from a formula of component and position, read it into a fresh image that takes its extents from
 * the file, and compare exactly. Three small writers build the tsj and VTK inputs byte by byte, so
 * that headers and data can also be made to disagree. The tests work on fixed relative names in
 * the current directory and reuse the folder "deck", so a new test needs file names of its own.
 */
#include "tools/fftsolver/images/ExternalDataImage.h"

#include "tools/fftsolver/output/VtiWriter.h"

#include "tools/fftsolver/images/tests/FatalExit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

// One field goes out in both formats before either file is read, so both readers are held to the
// same values. The four extents differ from one another, which makes a swapped axis show up.
TEST(ExternalDataImageTest, KeepsItsExtentsAndReadsVtiAndZurFiles)
{
    ExternalDataImage force("ExternalForce");
    force.setExtents(3, 4, 2, 5);
    EXPECT_EQ(force.getExtentZ(), 5u);
    EXPECT_EQ(force.realSizeZ(), 5u);
    // The stride between neighbours in y counts doubles: 3 components times 6 stored z places
    // gives 18, not the 15 that getExtentZ() would suggest.
    EXPECT_EQ(force.strideY(), 3u * 6u);  // stored rows are padded to 6
    EXPECT_EQ(force.getGlobalNz(), 5u);
    // The terms are multiples of 0.5 and small, hence exact in binary, so the comparisons below
    // need no tolerance. For example c = 2, x = 1, y = 1, z = 4 gives 2 - 2 + 0.5 + 32 = 32.5.
    auto value = [](std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return double(c) - 2.0 * double(x) + 0.5 * double(y) + 8.0 * double(z);
    };
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 5; ++z)
                for (std::uint64_t c = 0; c < 3; ++c)
                    force.at(c, x, y, z) = value(c, x, y, z);

    ::testing::internal::CaptureStdout();
    force.saveTQF("force.tsj", 1e-6);
    {
        // The inner block ends the writer's life before vti is read back. The announcement has to
        // fall inside the stdout capture, after the line that saveTQF prints, since the expected
        // text fixes the order.
        VtiWriter writer("force.vti", true, false, 4, 2, 5);
        force.addDataToFile(writer, nullptr, nullptr);
        writer.announceExport();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "###EXPORT### force.tsj\n###EXPORT### force.vti\n");

    for (const bool vti : {false, true}) {
        ExternalDataImage back("NewExternalForce");
        if (vti)
            back.readVti("force.vti");
        else
            back.readTqf("force.tsj");
        // ASSERT, not EXPECT: a wrong extent must end the test here, before the loops index
        // outside the field.
        ASSERT_EQ(back.getComponents(), 3u) << vti;
        ASSERT_EQ(back.getGlobalNx(), 4u);
        ASSERT_EQ(back.getGlobalNy(), 2u);
        ASSERT_EQ(back.getExtentZ(), 5u);
        for (std::uint64_t x = 0; x < 4; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 5; ++z)
                    for (std::uint64_t c = 0; c < 3; ++c)
                        ASSERT_EQ(back.at(c, x, y, z), value(c, x, y, z)) << vti << x << y << z << c;
    }
}

TEST(ExternalDataImageTest, WrittenFieldIsTheOneBetweenTheBeforeAndAfterActions)
{
    // The actions stand for the transforms around the write: the file holds
    // the field as the before-action leaves it, and the after-action runs
    // once the values are read.
    ExternalDataImage force("ExternalForce");
    force.setExtents(3, 2, 2, 3);
    // Mixed-radix numbering gives the 36 entries the distinct values 0 to 35, so a misplaced entry
    // can't pass unnoticed.
    for (std::uint64_t x = 0; x < 2; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 3; ++z)
                for (std::uint64_t c = 0; c < 3; ++c)
                    force.at(c, x, y, z) = double(c + 3 * z + 9 * y + 18 * x);
    // Captures the field by reference and changes it in place. Scaling by 2 and then by 0.5 is
    // exact in binary, so the original values must return bit for bit.
    const auto scaleAll = [&force](double factor) {
        for (std::uint64_t x = 0; x < 2; ++x)
            for (std::uint64_t y = 0; y < 2; ++y)
                for (std::uint64_t z = 0; z < 3; ++z)
                    for (std::uint64_t c = 0; c < 3; ++c)
                        force.at(c, x, y, z) *= factor;
    };
    std::string order;
    ::testing::internal::CaptureStdout();
    {
        VtiWriter writer("actions.vti", true, false, 2, 2, 3);
        force.addDataToFile(
            writer,
            [&] {
                order += "before ";
                scaleAll(2.0);
            },
            [&] {
                order += "after";
                scaleAll(0.5);
            });
        writer.announceExport();
    }
    ::testing::internal::GetCapturedStdout();
    // Each action appends its word once, so this also fails if one is skipped, repeated or run in
    // the other order.
    EXPECT_EQ(order, "before after");

    ExternalDataImage back("ExternalForce");
    back.readVti("actions.vti");
    ASSERT_EQ(back.getComponents(), 3u);
    for (std::uint64_t x = 0; x < 2; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 3; ++z)
                for (std::uint64_t c = 0; c < 3; ++c) {
                    // For c = 1, x = 1, y = 0, z = 2 the stored value is 1 + 6 + 18 = 25: the file
                    // must hold 50, while the field in memory is back at 25.
                    const double stored = double(c + 3 * z + 9 * y + 18 * x);
                    ASSERT_EQ(back.at(c, x, y, z), 2.0 * stored) << x << y << z << c;
                    ASSERT_EQ(force.at(c, x, y, z), stored) << x << y << z << c;
                }
}

// Writes a tsj file as header text followed by raw data in host byte order. The data length is
// given in bytes and apart from the header, so a caller can write fewer values than the header
// promises, or none.
void writeTsj(const std::string& path, const std::string& lines, std::size_t headerLength, const void* data,
              std::size_t bytes)
{
    std::string header = lines;
    // Zero bytes fill the header up to its fixed length, so the data starts at exactly
    // headerLength. Lines longer than that would be cut off.
    header.resize(headerLength, '\0');
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    out.write(static_cast<const char*>(data), std::streamsize(bytes));
}

// Each index takes a decimal digit of its own in the order z, y, x, c, so a wrong value tells
// where it came from: c = 2, x = 1, y = 0, z = 1 gives 1012. This holds while the indices stay
// below 10.
double tsjValue(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return 1000.0 * double(z) + 100.0 * double(y) + 10.0 * double(x) + double(c);
}

// File order: the component runs fastest, then x, y and z. With nx = 4, the entry c = 1, x = 2, y
// = 1, z = 0 sits at 1 + 3 * (2 + 4 * 1) = 19 and holds 121. A reader that took z as the fastest
// axis would fail on this.
std::vector<double> tsjData(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    std::vector<double> d;
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                for (std::uint64_t c = 0; c < 3; ++c)
                    d.push_back(tsjValue(c, x, y, z));
    return d;
}

TEST(ExternalDataImageTest, TsjHeadersAndValuesAsTheContainerHoldsThem)
{
    // 4 * 3 * 2 voxels with 3 components make 72 doubles, the data of image 1 alone; nothing is
    // written for the second image.
    const auto d = tsjData(4, 3, 2);
    // Two images: the leading count is image 1's; a three-token line is no key.
    writeTsj("a.tsj",
             "HeaderLength 1024\nNx 9 9\nNx 4\nNy 3\nNz 2\nEntriesOfImages 3,1\n"
             "Image1:Types double,double,double\n",
             1024, d.data(), d.size() * sizeof(double));
    ExternalDataImage force("ExternalForce");
    force.readFromTsj("a.tsj", 0);
    ASSERT_EQ(force.getComponents(), 3u);
    ASSERT_EQ(force.getGlobalExtentX(), 4u);
    for (std::uint64_t z = 0; z < 2; ++z)
        for (std::uint64_t y = 0; y < 3; ++y)
            for (std::uint64_t x = 0; x < 4; ++x)
                for (std::uint64_t c = 0; c < 3; ++c)
                    ASSERT_EQ(force.at(c, x, y, z), tsjValue(c, x, y, z));

    // No HeaderLength line: 512 bytes; quadruple values through binary128.
    std::vector<__float128> q;
    // The added 0.25 is exact in both binary128 and double, so narrowing loses nothing: component
    // 2 at the origin is 2 + 0.25 = 2.25.
    for (double v : tsjData(1, 1, 1))
        q.push_back(v + 0.25);
    writeTsj("q.tsj", "Nx 1\nNy 1\nNz 1\nEntriesOfImages 3\nImage1:Types quadruple,quadruple,quadruple\n", 512,
             q.data(), q.size() * sizeof(__float128));
    ExternalDataImage quad("ExternalForce");
    quad.readFromTsj("q.tsj", 0);
    EXPECT_EQ(quad.at(2, 0, 0, 0), 2.25);

    // A structure of other x extent sizes the slab without z padding.
    ExternalDataImage scaled("ExternalForce");
    scaled.readFromTsj("a.tsj", 8);
    // The two z values of a.tsj are stored back to back, giving 3 * 2 = 6 doubles per row. The
    // slab still covers the 4 slices of the file, not the 8 passed in.
    EXPECT_EQ(scaled.strideY(), 3u * 2u);
    EXPECT_EQ(scaled.getSlabStartX(), 0u);
    EXPECT_EQ(scaled.getSlabEndX(), 4u);
    EXPECT_EQ(scaled.at(1, 3, 2, 1), tsjValue(1, 3, 2, 1));
}

// A legacy structured-points file with big-endian vectors of the given
// value type; value (c, px, py, pz) = c + 10 px + 100 py + 1000 pz.
template <class Value>
void writeLegacyVtk(const std::string& name, const char* keyword, int dx, int dy, int dz, int fx, int fy, int fz,
                    const char* type)
{
    // The grid dimensions dx, dy, dz and the written counts fx, fy, fz are separate arguments, as
    // are Value and the type keyword. Callers must keep them consistent for a valid file, or set
    // them apart on purpose for a broken one.
    std::ofstream out(name, std::ios::binary);
    out << "# vtk DataFile Version 5.2\nVolume Image\nBINARY\nDATASET STRUCTURED_POINTS\n";
    out << "DIMENSIONS " << dx << ' ' << dy << ' ' << dz << "\nORIGIN 0 0 0\nSPACING 1 1 1\n\n";
    out << keyword << ' ' << fx * fy * fz << "\nVECTORS ExternalForce " << type << '\n';
    for (int z = 0; z < fz; ++z)
        for (int y = 0; y < fy; ++y)
            for (int x = 0; x < fx; ++x)
                for (int c = 0; c < 3; ++c) {
                    const Value v = Value(c + 10 * x + 100 * y + 1000 * z);
                    char bytes[sizeof(Value)];
                    std::memcpy(bytes, &v, sizeof v);
                    // Legacy VTK binary data is big-endian, so the bytes go out last to first,
                    // which is right on a little-endian host. The test-then-decrement form visits
                    // index 0 and stops without the unsigned counter being used after it wraps.
                    for (std::size_t b = sizeof v; b-- > 0;)
                        out.put(bytes[b]);
                }
}

TEST(ExternalDataImageTest, LegacyVtkVectorsOfPointsAndCells)
{
    // Point data: 4 x 3 x 3 points are 3 x 2 x 2 voxels, voxel (x, y, z) the
    // point with the same indices.
    writeLegacyVtk<double>("points.vtk", "POINT_DATA", 4, 3, 3, 4, 3, 3, "double");
    ExternalDataImage points("ExternalForce");
    // The last layer of points along each axis has no voxel of its own and is dropped, so the rows
    // of the file are longer than those of the field.
    points.readVtk("points.vtk");
    EXPECT_EQ(points.getGlobalNx(), 3u);
    EXPECT_EQ(points.getGlobalNy(), 2u);
    EXPECT_EQ(points.getGlobalNz(), 2u);
    for (std::uint64_t x = 0; x < 3; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t c = 0; c < 3; ++c)
                    EXPECT_EQ(points.at(c, x, y, z), double(c + 10 * x + 100 * y + 1000 * z));

    // Cell data has one vector per voxel: 3 x 2 x 2 points enclose 2 x 1 x 1 cells, and nothing is
    // dropped. Component 2 of the cell x = 1 is 2 + 10 = 12.
    writeLegacyVtk<float>("cells.vtk", "CELL_DATA", 3, 2, 2, 2, 1, 1, "float");
    ExternalDataImage cells("ExternalForce");
    cells.readVtk("cells.vtk");
    EXPECT_EQ(cells.getGlobalNx(), 2u);
    EXPECT_EQ(cells.at(2, 1, 0, 0), 12.0);

    // The header claims 3 * 2 * 2 = 12 points where the dimensions ask for 4 * 3 * 3 = 36.
    writeLegacyVtk<double>("count.vtk", "POINT_DATA", 4, 3, 3, 3, 2, 2, "double");
    writeLegacyVtk<int>("ints.vtk", "CELL_DATA", 3, 2, 2, 2, 1, 1, "int");
    {
        std::ofstream cut("cut.vtk", std::ios::binary);
        std::ifstream whole("points.vtk", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        // Eight bytes are one double, so only the last component of the last vector is missing.
        // The header stays intact, and the failure must come from the data.
        cut << text.substr(0, text.size() - 8);
    }
    const struct
    {
        const char* file;
        const char* text;
    } cases[] = {
        {"none.vtk", "none.vtk can not be opened"},
        {"count.vtk", "its data count 12 is not 36"},
        {"ints.vtk", "the value type int is neither float nor double"},
        {"cut.vtk", "it ends before its 36 vectors"},
    };
    for (const auto& c : cases) {
        // A fresh image per case keeps one failed read from influencing the next.
        ExternalDataImage force("ExternalForce");
        EXPECT_FATAL_EXIT(force.readVtk(c.file), c.text) << c.file;
    }
}

TEST(ExternalDataImageTest, BrokenTsjFilesAreFatal)
{
    // Two voxels with 3 components need 6 doubles, or 48 bytes. The short file gets only 4 of
    // them, and the file without its key gets no data at all.
    const auto d = tsjData(2, 1, 1);
    writeTsj("mixed.tsj", "Nx 2\nNy 1\nNz 1\nEntriesOfImages 3\nImage1:Types float,double,float\n", 512, d.data(),
             d.size() * sizeof(double));
    writeTsj("short.tsj", "Nx 2\nNy 1\nNz 1\nEntriesOfImages 3\nImage1:Types double,double,double\n", 512,
             d.data(), 4 * sizeof(double));
    writeTsj("nokey.tsj", "Nx 2\nNy 1\nNz 1\nImage1:Types double,double,double\n", 512, d.data(), 0);
    // Counts of far more values than the file holds are refused before they
    // size the field.
    writeTsj("huge.tsj",
             "Nx 1099511627776\nNy 1024\nNz 1\nEntriesOfImages 3\nImage1:Types double,double,double\n", 512,
             d.data(), d.size() * sizeof(double));
    // A damaged header length far beyond the file: the header ends with the file.
    writeTsj("long.tsj",
             "HeaderLength 18446744073709551615\nNx 2\nNy 1\nNz 1\nEntriesOfImages 3\n"
             "Image1:Types double,double,double\n",
             512, d.data(), d.size() * sizeof(double));
    // Each file must fail with its own message. The huge one asks for 2^40 * 2^10 = 2^50 voxels,
    // and the long one gives the largest 64-bit number as header length, which leaves no bytes for
    // data; both must end as too short. No test writes none.tsj.
    const struct
    {
        const char* file;
        const char* text;
    } cases[] = {
        {"none.tsj", "File none.tsj can not be opened"},
        {"mixed.tsj", "unknown data type in tsj file: float,double,float"},
        {"short.tsj", "File short.tsj is too short"},
        {"nokey.tsj", "Keyword EntriesOfImages not found in the header"},
        {"long.tsj", "File long.tsj is too short"},
        {"huge.tsj", "File huge.tsj is too short"},
    };
    for (const auto& c : cases) {
        ExternalDataImage force("ExternalForce");
        EXPECT_FATAL_EXIT(force.readFromTsj(c.file, 0), c.text) << c.file;
    }
    // Staging from a source that does not exist never reads a stale copy.
    std::filesystem::create_directories("deck");
    // The stale copy has mixed types, so reading it would give the data type message instead of
    // the expected one about opening. copy_file without options fails if its target exists, so
    // deck/gone.tsj must not be left from an earlier run.
    std::filesystem::copy_file("mixed.tsj", "deck/gone.tsj");
    ExternalDataImage force("ExternalForce");
    EXPECT_FATAL_EXIT(force.loadFromTsj("../elsewhere/gone.tsj", "deck/", 0),
                      "File deck/../elsewhere/gone.tsj can not be opened");
}

// Paths are resolved against the deck folder, and the staged copy lands there under its bare file
// name: "../data/f.tsj" becomes deck/f.tsj.
TEST(ExternalDataImageTest, LoadersStageTheFileIntoTheDeckFolder)
{
    std::filesystem::create_directories("deck");
    std::filesystem::create_directories("data");
    const auto d = tsjData(2, 2, 2);
    writeTsj("data/f.tsj", "Nx 2\nNy 2\nNz 2\nEntriesOfImages 3\nImage1:Types double,double,double\n", 512,
             d.data(), d.size() * sizeof(double));
    ExternalDataImage force("ExternalForce");
    force.loadFromTsj("../data/f.tsj", "deck/", 0);
    EXPECT_TRUE(std::filesystem::exists("deck/f.tsj"));
    EXPECT_EQ(force.at(2, 1, 1, 1), tsjValue(2, 1, 1, 1));
    ExternalDataImage again("ExternalForce");
    again.loadFromTsj("f.tsj", "deck/", 0);  // already there: read as it is
    EXPECT_EQ(again.at(0, 1, 0, 1), tsjValue(0, 1, 0, 1));

    // A .pvti in pieces, elsewhere: master and pieces are staged.
    ExternalDataImage source("ExternalForce");
    source.setExtents(3, 4, 2, 3);
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 3; ++z)
                for (std::uint64_t c = 0; c < 3; ++c)
                    source.at(c, x, y, z) = tsjValue(c, x, y, z);
    ::testing::internal::CaptureStdout();
    {
        VtiWriter writer("data/p.vti", false, false, 4, 2, 3);
        // The 72 values of the field far exceed 64 bytes, which forces the writer to split them
        // into pieces behind a .pvti master.
        writer.setPieceByteLimit(64);
        source.addDataToFile(writer, nullptr, nullptr);
        writer.announceExport();
    }
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(std::filesystem::exists("data/p.pvti"));
    ExternalDataImage loaded("ExternalForce");
    // The request names p.vti although the writer left p.pvti; the loader has to find the master
    // and stage it under its own name.
    loaded.loadFromVti("../data/p.vti", "deck/", "ExternalForce", 0);
    EXPECT_TRUE(std::filesystem::exists("deck/p.pvti"));
    ASSERT_EQ(loaded.getComponents(), 3u);
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 3; ++z)
                ASSERT_EQ(loaded.at(1, x, y, z), tsjValue(1, x, y, z)) << x << y << z;
    // With the source folder gone, the next read succeeds only if the staged master refers to
    // pieces inside deck and not back to data.
    std::filesystem::remove_all("data");
    ExternalDataImage staged("ExternalForce");
    staged.readFromVti("deck/p.pvti", "ExternalForce", 0);
    EXPECT_EQ(staged.at(2, 3, 1, 2), tsjValue(2, 3, 1, 2));
}

TEST(ExternalDataImageTest, ResamplingWeighsTheCoveredVolume)
{
    // 4 x 2 x 2 source onto 2 x 1 x 1 (means of 8), onto 8 x 4 x 4 (parents)
    // and 3 -> 2 along x (middle cell shared at 1/2).
    ExternalDataImage source("ExternalForce");
    // Two slices along y and z and four along x let the first target halve every axis and the
    // second double every axis.
    source.setExtents(3, 4, 2, 2);
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                for (std::uint64_t c = 0; c < 3; ++c)
                    source.at(c, x, y, z) = tsjValue(c, x, y, z);
    {
        ColorImage<unsigned char> structure(2, 1, 1, "s", 0);
        // No extents are set on the target: resampling has to size it, with the grid of the
        // structure and the components of the source.
        ExternalDataImage target("NewExternalForce");
        source.resampleToGeometry(structure, target);
        // Each target cell averages a 2 x 2 x 2 block. Cell 0 covers x = 0 and 1, whose mean 0.5
        // adds 5, for 555 in all; cell 1 covers x = 2 and 3, adding 25, so component 2 gives 577.
        EXPECT_DOUBLE_EQ(target.at(0, 0, 0, 0), 500.0 + 50.0 + 5.0);
        EXPECT_DOUBLE_EQ(target.at(2, 1, 0, 0), 500.0 + 50.0 + 25.0 + 2.0);
    }
    {
        ColorImage<unsigned char> structure(8, 4, 4, "s", 0);
        ExternalDataImage target("NewExternalForce");
        source.resampleToGeometry(structure, target);
        // When refining, a cell lies wholly inside one parent at half its indices, rounded down:
        // (7, 2, 3) takes its value from (3, 1, 1) unchanged.
        EXPECT_EQ(target.at(1, 7, 2, 3), tsjValue(1, 3, 1, 1));
        EXPECT_EQ(target.at(0, 0, 1, 0), tsjValue(0, 0, 0, 0));
    }
    {
        ExternalDataImage three("ExternalForce");
        three.setExtents(1, 3, 1, 1);
        three.at(0, 0, 0, 0) = 1.0;
        three.at(0, 1, 0, 0) = 4.0;
        three.at(0, 2, 0, 0) = 16.0;
        ColorImage<unsigned char> structure(2, 1, 1, "s", 0);
        ExternalDataImage target("NewExternalForce");
        three.resampleToGeometry(structure, target);
        // A target cell spans 1.5 source cells, so the weights are 1 and 0.5 and the sum is
        // divided by 1.5. That gives (1 + 2) / 1.5 = 2 here and (2 + 16) / 1.5 = 12 for the other
        // cell.
        EXPECT_DOUBLE_EQ(target.at(0, 0, 0, 0), (1.0 + 0.5 * 4.0) / 1.5);
        EXPECT_DOUBLE_EQ(target.at(0, 1, 0, 0), (0.5 * 4.0 + 16.0) / 1.5);
        EXPECT_EQ(three.at(0, 1, 0, 0), 4.0);  // the source stays
    }
}

}  // namespace
}  // namespace tessaro::fft
