/*
 * Checks the output writers by the files they leave behind. A test builds a writer, registers
 * fields whose accessors compute values from the cell indices, sets options such as the piece
 * limit or byte order, and calls announceExport. The result is then compared byte by byte in C++,
 * read back through TufFile, or handed to Python scripts that use vtk, meshio, numpy or zlib.
 * Files and scripts have fixed relative names, so a later step can read what an earlier one wrote
 * to the working folder. Checks that need a missing Python package are skipped, not failed.
 */
#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/output/VtkWriter.h"
#include "tools/fftsolver/output/ZurWriter.h"
#include "tools/fftsolver/output/BufferedFile.h"
#include "tools/fftsolver/output/zstream.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageReader.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/output/tests/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>

namespace tessaro::fft {
namespace {

using testing::addFormatFields;
using testing::contents;
using testing::fatalMessage;
using testing::NX;
using testing::NY;
using testing::NZ;
using testing::runPython;

// All six numbers are exact binary fractions, so they survive the trip through the decimal text of
// a header and the script can compare them with ==. The meshio check depends on them too: 5 cells
// of 0.25 from 0.5 end at 1.75, 4 of 0.5 from -1 end at 1, and 3 of 2 from 2 end at 8.
void placeGrid(DataWriter& w)
{
    w.origin = {0.5, -1.0, 2.0};
    w.spacing = {0.25, 0.5, 2.0};
}

// Checks a file that vtk reads as image data against f on the 5 x 4 x 3 grid:
// geometry, and the fields "f", "v" and (unless noByte) "c" exactly.
const char* vtkCheck = R"(
import sys
import numpy as np
import vtk
from vtk.util.numpy_support import vtk_to_numpy

kind, name, point, byte = sys.argv[1], sys.argv[2], sys.argv[3] == "point", sys.argv[4] == "byte"
if kind == "legacy":
    r = vtk.vtkStructuredPointsReader()
    r.ReadAllScalarsOn()
    r.ReadAllVectorsOn()
elif kind == "vti":
    r = vtk.vtkXMLImageDataReader()
else:
    r = vtk.vtkXMLPImageDataReader()
r.SetFileName(name)
r.Update()
img = r.GetOutput()
assert img.GetDimensions() == (6, 5, 4), img.GetDimensions()
assert img.GetOrigin() == (0.5, -1.0, 2.0), img.GetOrigin()
assert img.GetSpacing() == (0.25, 0.5, 2.0), img.GetSpacing()
data = img.GetPointData() if point else img.GetCellData()
L = 1 if point else 0
z, y, x = np.meshgrid(np.arange(3 + L), np.arange(4 + L), np.arange(5 + L), indexing="ij")
f = (np.minimum(x, 4) + 10 * np.minimum(y, 3) + 100 * np.minimum(z, 2)).ravel()
got = vtk_to_numpy(data.GetArray("f"))
assert got.dtype == np.float32, got.dtype
assert np.array_equal(got, f), (got, f)
v = vtk_to_numpy(data.GetArray("v"))
assert v.shape == (f.size, 3), v.shape
assert np.array_equal(v, np.stack([f, -f, 2 * f], axis=1)), v
if byte:
    c = vtk_to_numpy(data.GetArray("c"))
    assert c.dtype == np.uint8, c.dtype
    assert np.array_equal(c, f), c
print("ok")
)";

// Returns 0 when the script exits cleanly. Otherwise it returns 1 and fills output with what the
// script printed, stdout and stderr together; on success output is left as it was. The file name
// goes into the shell command without quotes, so it must hold no blanks or shell characters.
int checkWithVtk(const std::string& kind, const std::string& name, bool point, bool byte, std::string& output)
{
    // The script is stored again on each call under the same name, and check.out is overwritten
    // too, so only the last call's output can be found on disk.
    std::string script = vtkCheck;
    testing::store("check_vtk.py", script);
    return std::system((std::string("\"") + TESSARO_PYTHON + "\" check_vtk.py " + kind + " " + name + " "
                        + (point ? "point" : "cell") + " " + (byte ? "byte" : "none") + " > check.out 2>&1")
                           .c_str())
                   == 0
               ? 0
               : (output = contents("check.out"), 1);
}

// Walks through the file with a running offset, so each block's size has to be right for the next
// one to be found. With 60 cells, "f" takes 60 x 4 = 240 bytes, "v" 60 x 3 x 4 = 720 and "c" 60,
// and a newline follows each block.
TEST(VtkWriter, HeaderAndBigEndianValues)
{
    VtkWriter w("grid.vtk", false, NX, NY, NZ);
    w.origin = {0.5, 0.0, 0.0};
    // A spacing this small makes the header use exponent form: the expected text is 1e-06, not
    // 0.000001.
    w.spacing = {0.000001, 1.0, 1.0};
    addFormatFields(w);
    w.announceExport();
    const std::string file = contents("grid.vtk");
    const std::string header = "# vtk DataFile Version 5.2\nVolume Image\nBINARY\nDATASET STRUCTURED_POINTS\n"
                               "DIMENSIONS 6 5 4\nORIGIN 0.5 0 0\nSPACING 1e-06 1 1\n\nCELL_DATA 60\n";
    // ASSERT rather than EXPECT, because the offsets below mean nothing once the header differs.
    ASSERT_EQ(file.substr(0, header.size()), header);
    std::size_t at = header.size();
    const std::string f = "SCALARS f float\nLOOKUP_TABLE default\n";
    ASSERT_EQ(file.substr(at, f.size()), f);
    // From here at points to the first value of "f". The expected bytes are built with an explicit
    // length, since a plain C string would end at the first zero byte.
    at += f.size();
    // f(1, 0, 0) = 1.0 is the second value.
    EXPECT_EQ(file.substr(at + 4, 4), std::string("\x3f\x80\x00\x00", 4));
    at += 240;
    EXPECT_EQ(file.substr(at, 1), "\n");
    const std::string v = "VECTORS v float\n";
    EXPECT_EQ(file.substr(at + 1, v.size()), v);
    // Skips the newline that ends "f", the VECTORS line, the 720 value bytes and the newline after
    // them. VECTORS has no LOOKUP_TABLE line, unlike the scalar fields before and after it.
    at += 1 + v.size() + 720 + 1;
    const std::string c = "SCALARS c unsigned_char\nLOOKUP_TABLE default\n";
    EXPECT_EQ(file.substr(at, c.size()), c);
    EXPECT_EQ(file.size(), at + c.size() + 60 + 1);

    // The sizes passed in count cells, also for point data: 10 x 20 x 30 cells have 11 x 21 x 31 =
    // 7161 points. DIMENSIONS counts points in both modes, which is why the 5 x 4 x 3 cell grid
    // above gives 6 5 4.
    VtkWriter p("points.vtk", true, 10, 20, 30);
    p.addField<unsigned char>(
        "u", nullptr, nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
           unsigned char* b) { b[0] = b[1] = b[2] = 7; },
        {0, 1, 2}, "", "");
    p.announceExport();
    const std::string points = contents("points.vtk");
    EXPECT_NE(points.find("DIMENSIONS 11 21 31\n"), std::string::npos);
    EXPECT_NE(points.find("\nPOINT_DATA 7161\nVECTORS u unsigned_char\n"), std::string::npos);
    // The 14 is the length of "unsigned_char" plus its newline. After it come three bytes for each
    // of the 7161 points and one closing newline.
    EXPECT_EQ(points.size(), points.find("unsigned_char\n") + 14 + 3 * 7161 + 1);
}

// Bad input must be refused with its own message, and for the component count and the process
// split the test also checks that no file was made. The component count raises
// std::invalid_argument, while the other refusals are caught through fatalMessage.
TEST(VtkWriter, RefusesBeforeOpeningTheFile)
{
    int actions = 0;
    VtkWriter six("six.vtk", false, 2, 2, 2);
    // The second argument runs before a field is written and the third after it. Counting calls of
    // the first one shows that the component check comes before any field's work has started:
    // actions must stay 0.
    six.addField<double>(
        "s", [&] { ++actions; }, nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double*) {},
        {0, 1, 2, 3, 4, 5}, "", "");
    try {
        six.announceExport();
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid number of components for VTK specified");
    }
    EXPECT_FALSE(std::filesystem::exists("six.vtk"));
    EXPECT_EQ(actions, 0);

    VtkWriter outside("../escape.vtk", false, 1, 1, 1);
    EXPECT_EQ(fatalMessage([&] { outside.announceExport(); }),
              "The output file ../escape.vtk lies outside the run folder.");
    VtkWriter missing("no/such/folder/x.vtk", false, 1, 1, 1);
    EXPECT_EQ(fatalMessage([&] { missing.announceExport(); }), "no/such/folder/x.vtk can not be opened ");
    VtkWriter shared("shared.vtk", false, 4, 1, 1);
    // Two x ranges stand for a grid shared by two processes: layers 0 and 1 belong to one, layers
    // 2 and 3 to the other. The legacy format refuses this and points the user to VTI.
    shared.processXRanges = {{0, 2}, {2, 4}};
    EXPECT_EQ(fatalMessage([&] { shared.announceExport(); }),
              "Cannot save to VTK when running with more than one process. Please consider using VTI to save "
              "your files.");
    EXPECT_FALSE(std::filesystem::exists("shared.vtk"));

    // A field without accessor writes no block, but its actions run.
    int before = 0, after = 0;
    // The null accessor is the fourth argument. The actions still have to run once each, because
    // they are tied to the field and not to the data block.
    VtkWriter empty("empty.vtk", false, 1, 1, 1);
    empty.addField<double>("e", [&] { ++before; }, [&] { ++after; }, nullptr, {0, 1}, "", "");
    empty.announceExport();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(contents("empty.vtk").find("SCALARS"), std::string::npos);
}

TEST(VtkWriter, ReadByVtkAndMeshio)
{
    if (!TESSARO_PYTHON_HAS_VTK)
        GTEST_SKIP() << "python vtk is not installed";
    // The cell pass leaves cells.vtk behind for the meshio check below. In the point pass there
    // are 6 x 5 x 4 points for 5 x 4 x 3 cells, so the script expects the outermost points to
    // repeat the last cell: x = 5 has the value of x = 4.
    for (bool point : {false, true}) {
        const std::string name = point ? "points.vtk" : "cells.vtk";
        VtkWriter w(name, point, NX, NY, NZ);
        placeGrid(w);
        addFormatFields(w);
        w.announceExport();
        std::string output;
        EXPECT_EQ(checkWithVtk("legacy", name, point, true, output), 0) << output;
    }
    // A skip leaves the test at once. The meshio part therefore runs only when vtk is installed as
    // well.
    if (!TESSARO_PYTHON_HAS_MESHIO)
        GTEST_SKIP() << "meshio is not installed";
    std::string output;
    EXPECT_EQ(runPython(R"(
import numpy as np
import meshio
m = meshio.read("cells.vtk")
z, y, x = np.meshgrid(np.arange(3), np.arange(4), np.arange(5), indexing="ij")
f = (x + 10 * y + 100 * z).ravel()
assert np.array_equal(m.cell_data["f"][0].ravel(), f), m.cell_data["f"]
assert np.array_equal(m.cell_data["v"][0], np.stack([f, -f, 2 * f], axis=1))
assert np.array_equal(m.cell_data["c"][0].ravel(), f)
assert np.allclose(m.points.min(axis=0), [0.5, -1.0, 2.0]) and np.allclose(m.points.max(axis=0), [1.75, 1.0, 8.0])
print("ok")
)",
                        output),
              0)
        << output;
}

// Pins the exact text and the layout of the raw data. Each array is a 4-byte count of its bytes
// followed by the values. For 1000 cells "v" has 1000 x 3 x 4 = 12000 bytes, so "s" starts at
// offset 12004, its values at 12008, and the closing tags at 12008 + 4000 = 16008.
TEST(VtiWriter, TextPartAndRawAppendedData)
{
    VtiWriter w("result.dat", false, false, 10, 10, 10);
    // The accessor delivers doubles, but the file holds them as Float32, so a component takes 4
    // bytes and not 8.
    w.addField<double>(
        "v", nullptr, nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* b) {
            b[0] = b[1] = b[2] = 1.0;
        },
        {0, 1, 2}, "", "");
    // A field without accessor gets no DataArray entry here and takes no room in the offsets: "s"
    // follows directly after "v" in the expected text.
    w.addField<double>("none", nullptr, nullptr, nullptr, {0}, "", "");
    w.addField<double>(
        "s", nullptr, nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* b) {
            b[0] = 2.0;
        },
        {0}, "", "");
    w.announceExport();
    // The writer replaces the given extension with its own, so result.dat must not appear and
    // fileNames() reports result.vti.
    EXPECT_FALSE(std::filesystem::exists("result.dat"));
    const std::string file = contents("result.vti");
    const std::string text =
        "<?xml version=\"1.0\"?>\n<VTKFile type=\"ImageData\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
        "  <ImageData WholeExtent=\"0 10 0 10 0 10\" Origin=\"0 0 0\" Spacing=\"1 1 1\">\n"
        "    <Piece Extent=\"0 10 0 10 0 10\">\n      <CellData>\n"
        "        <DataArray type=\"Float32\" Name=\"v\" NumberOfComponents=\"3\" format=\"appended\" "
        "offset=\"0\"         />\n"
        "        <DataArray type=\"Float32\" Name=\"s\" NumberOfComponents=\"1\" format=\"appended\" "
        "offset=\"12004\"     />\n"
        "      </CellData>\n    </Piece>\n  </ImageData>\n  <AppendedData encoding=\"raw\">_";
    // In the expected text the blanks after each offset fill it up to ten characters: "0" has
    // nine, "12004" has five. The offset can thus be filled in later without moving the text
    // behind it.
    ASSERT_EQ(file.substr(0, text.size()), text);
    EXPECT_EQ(file.substr(text.size(), 4), std::string("\xe0\x2e\x00\x00", 4));  // 12000
    EXPECT_EQ(file.substr(text.size() + 12004, 4), std::string("\xa0\x0f\x00\x00", 4));  // 4000
    EXPECT_EQ(file.substr(text.size() + 12008, 4), std::string("\x00\x00\x00\x40", 4));
    EXPECT_EQ(file.substr(text.size() + 16008), "\n  </AppendedData>\n</VTKFile>\n");
    EXPECT_EQ(w.fileNames(), std::vector<std::string>{"result.vti"});
}

// Cleared little-endian flag: the header names the order, and the count
// words and values are byte-reversed (bytes stay as they are).
TEST(VtiWriter, BigEndianHeaderCountsAndValues)
{
    VtiWriter w("materials.vti", false, false, 2, 3, 4);
    w.setLittleEndian(false);
    // x + 2y + 6z is the running index of a cell in a 2 x 3 x 4 grid with x fastest, so the file
    // must hold the bytes 0 to 23 in order. A mistake in the loop order would show as a
    // permutation.
    w.addField<unsigned char>(
        "Materials", nullptr, nullptr,
        [](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
           unsigned char* b) { b[0] = static_cast<unsigned char>(x + 2 * y + 6 * z); },
        {0}, "", "");
    w.addField<double>(
        "s", nullptr, nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* b) {
            b[0] = 1.0;
        },
        {0}, "", "");
    w.announceExport();
    const std::string file = contents("materials.vti");
    const std::string text =
        "<?xml version=\"1.0\"?>\n<VTKFile type=\"ImageData\" version=\"0.1\" byte_order=\"BigEndian\">\n"
        "  <ImageData WholeExtent=\"0 2 0 3 0 4\" Origin=\"0 0 0\" Spacing=\"1 1 1\">\n"
        "    <Piece Extent=\"0 2 0 3 0 4\">\n      <CellData>\n"
        "        <DataArray type=\"UInt8\" Name=\"Materials\" NumberOfComponents=\"1\" format=\"appended\" "
        "offset=\"0\"         />\n"
        "        <DataArray type=\"Float32\" Name=\"s\" NumberOfComponents=\"1\" format=\"appended\" "
        "offset=\"28\"        />\n"
        "      </CellData>\n    </Piece>\n  </ImageData>\n  <AppendedData encoding=\"raw\">_";
    ASSERT_EQ(file.substr(0, text.size()), text);
    // 24 bytes plus the count word make the offset 28 of "s". The counts read 0x18 = 24 and 0x60 =
    // 96 = 24 x 4, high byte first, and 1.0 is stored as 3f 80 00 00.
    std::string bytes(24, '\0');
    for (int i = 0; i < 24; ++i)
        bytes[std::size_t(i)] = static_cast<char>(i);
    EXPECT_EQ(file.substr(text.size(), 28), std::string("\x00\x00\x00\x18", 4) + bytes);
    EXPECT_EQ(file.substr(text.size() + 28, 8), std::string("\x00\x00\x00\x60\x3f\x80\x00\x00", 8));
    EXPECT_EQ(file.substr(text.size() + 28 + 4 + 96), "\n  </AppendedData>\n</VTKFile>\n");
}

// The expected extents cut the grid along one axis only, the longest one. On a tie the earlier
// axis is cut: 4 x 4 x 4 splits in x, 50 x 80 x 80 in y, and 2 x 3 x 9 in z. All pieces but the
// last have the same number of layers.
TEST(VtiWriter, PieceSplit)
{
    const struct
    {
        std::uint64_t nx, ny, nz;
        std::uint64_t limit;
        bool point;
        // Begin and end along x, then y, then z, counted in cells. The end of one piece is the
        // begin of the next, also for point data.
        std::vector<Extent> pieces;
    } cases[] = {
        // One Float32 scalar: 4 + layers x rest x 4 bytes per piece.
        {4, 4, 4, 2147483646, false, {{0, 4, 0, 4, 0, 4}}},
        {4, 4, 4, 4 + 2 * 64, false, {{0, 2, 0, 4, 0, 4}, {2, 4, 0, 4, 0, 4}}},
        {50, 80, 80, 4 + 40 * 50 * 80 * 4, false, {{0, 50, 0, 40, 0, 80}, {0, 50, 40, 80, 0, 80}}},
        {2, 3, 9, 4 + 3 * 6 * 4, false, {{0, 2, 0, 3, 0, 3}, {0, 2, 0, 3, 3, 6}, {0, 2, 0, 3, 6, 9}}},
        // The fewest pieces that fit; one layer each when nothing else does.
        {7, 1, 1, 4 + 2 * 4, false, {{0, 2, 0, 1, 0, 1}, {2, 4, 0, 1, 0, 1}, {4, 6, 0, 1, 0, 1}, {6, 7, 0, 1, 0, 1}}},
        {7, 1, 1, 4 + 2 * 4 - 1, false,
         {{0, 1, 0, 1, 0, 1}, {1, 2, 0, 1, 0, 1}, {2, 3, 0, 1, 0, 1}, {3, 4, 0, 1, 0, 1}, {4, 5, 0, 1, 0, 1},
          {5, 6, 0, 1, 0, 1}, {6, 7, 0, 1, 0, 1}}},
        // Point pieces share a layer: cells [a, b) hold points a to b.
        {4, 4, 4, 4 + 3 * 25 * 4, true, {{0, 2, 0, 4, 0, 4}, {2, 4, 0, 4, 0, 4}}},
    };
    for (const auto& c : cases) {
        VtiWriter w("split.vti", false, c.point, c.nx, c.ny, c.nz);
        w.setPieceByteLimit(c.limit);
        // The field has no accessor because no file is written here. The split is worked out from
        // the number and type of the components alone.
        w.addField<float>("s", nullptr, nullptr, nullptr, {0}, "", "");
        EXPECT_EQ(w.pieceExtents(), c.pieces) << c.nx << " " << c.ny << " " << c.nz << " limit " << c.limit;
    }
    VtiWriter t("three.vti", false, false, 5, 1, 1);
    // 12 bytes hold the count word and two floats, so a piece can take two layers of one cell
    // each.
    t.setPieceByteLimit(4 + 2 * 4);
    t.addField<float>(
        "s", nullptr, nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, float* b) {
            b[0] = 1;
        },
        {0}, "", "");
    // 5 layers: pieces of 2, 2 and 1.
    EXPECT_EQ(t.fileNames(), (std::vector<std::string>{"three_0.vti", "three_1.vti", "three_2.vti", "three.pvti"}));
    // fileNames() was correct before this call, since the names follow from the grid, the fields
    // and the limit. It lists the pieces first and the master file last.
    t.announceExport();
    const std::string master = contents("three.pvti");
    EXPECT_NE(master.find("  <PImageData WholeExtent=\"0 5 0 1 0 1\" Origin=\"0 0 0\" Spacing=\"1 1 1\">\n"
                          "    <PCellData>\n      <PDataArray type=\"Float32\" Name=\"s\" NumberOfComponents=\"1\" "
                          "/>\n    </PCellData>\n    <Piece Extent=\"0 2 0 1 0 1\"  Source=\"three_0.vti\" />\n"),
              std::string::npos)
        << master;
    // A piece file gives its own range as WholeExtent, here only cell 4, so that it can be read
    // alone as a complete image. The full 0 to 5 is found in the master.
    EXPECT_NE(contents("three_2.vti").find("WholeExtent=\"4 5 0 1 0 1\""), std::string::npos);
}

TEST(VtiWriter, ReadByVtkRawCompressedPiecesAndPointData)
{
    if (!TESSARO_PYTHON_HAS_VTK)
        GTEST_SKIP() << "python vtk is not installed";
    const struct
    {
        const char* name;
        bool compressed, point;
        std::uint64_t limit;
        // Number of files including the master. A cell takes 4 + 12 + 1 = 17 bytes and the three
        // count words 12. An x layer of 12 cells needs 204 bytes, so two layers fill 420 exactly:
        // 3 pieces plus the master. With points a layer is 20 x 17 = 340 bytes and 700 holds two
        // of them, which is one cell layer: 5 pieces plus the master.
        std::size_t files;
    } cases[] = {
        {"raw.vti", false, false, 2147483646, 1},      {"zlib.vti", true, false, 2147483646, 1},
        {"rawpoints.vti", false, true, 2147483646, 1}, {"zlibpoints.vti", true, true, 2147483646, 1},
        {"pieces.vti", false, false, 420, 4},          {"zpieces.vti", true, false, 420, 4},
        {"ppieces.vti", false, true, 700, 6},          {"zppieces.vti", true, true, 700, 6},
    };
    for (const auto& c : cases) {
        VtiWriter w(c.name, c.compressed, c.point, NX, NY, NZ);
        // The limit applies to the size before compression: the compressed cases expect as many
        // files as the raw ones with the same limit.
        w.setPieceByteLimit(c.limit);
        placeGrid(w);
        addFormatFields(w);
        w.announceExport();
        const std::vector<std::string> files = w.fileNames();
        ASSERT_EQ(files.size(), c.files) << c.name;
        for (const std::string& file : files)
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
        std::string output;
        // The last name is the master when there are several files, otherwise the single file
        // itself. Reading the master makes vtk join the pieces, so seams between them are checked
        // too.
        EXPECT_EQ(checkWithVtk(files.size() > 1 ? "pvti" : "vti", files.back(), c.point, true, output), 0)
            << c.name << "\n"
            << output;
    }
}

// Reads compressed appended VTI pieces with zlib alone: the block tables,
// the offsets the stream wrote back into the header and every value.
const char* zlibCheck = R"PY(
import re, struct, sys, zlib
import numpy as np

for name in sys.argv[1:]:
    data = open(name, "rb").read()
    start = data.index(b'<AppendedData encoding="raw">_') + len(b'<AppendedData encoding="raw">_')
    head = data[:start].decode()
    assert 'compressor="vtkZLibDataCompressor"' in head, head
    # The block tables follow the byte order the header names.
    order = ">" if 'byte_order="BigEndian"' in head else "<"
    x0, x1, y0, y1, z0, z1 = map(int, re.search(r'<Piece Extent="([0-9 ]+)"', head).group(1).split(" "))
    whole = re.search(r'WholeExtent="([0-9 ]+)"', head).group(1)
    assert whole == "%d %d %d %d %d %d" % (x0, x1, y0, y1, z0, z1), whole
    z, y, x = np.meshgrid(np.arange(z0, z1), np.arange(y0, y1), np.arange(x0, x1), indexing="ij")
    f = (x + 10 * y + 100 * z).ravel()
    expected = {"v": (np.float32, np.stack([f, -f, 2 * f], axis=1).ravel()), "c": (np.uint8, f % 256)}
    arrays = re.findall(r'<DataArray type="(\w+)" Name="(\w+)" NumberOfComponents="(\d+)" '
                        r'format="appended" offset="(\d+)"( *)/>', head)
    assert [a[1] for a in arrays] == ["v", "c"], arrays
    position = start
    for kind, field, components, offset, blanks in arrays:
        # The offset keeps the width of the ten-digit place holder.
        assert len(offset) + len(blanks) == 10, (offset, blanks)
        assert start + int(offset) == position, (field, offset, position - start)
        count, size, last = struct.unpack_from(order + "3I", data, position)
        sizes = struct.unpack_from(order + "%dI" % count, data, position + 12)
        dtype, values = expected[field]
        n = values.size * np.dtype(dtype).itemsize
        assert size == 32768 and count == (n + 32767) // 32768, (field, count, size, n)
        assert last == (n % 32768 or 32768), (field, last, n)
        position += 12 + 4 * count
        raw = b""
        for s in sizes:
            block = zlib.decompress(data[position:position + s])
            assert len(block) == 32768 or len(raw) + len(block) == n, (field, len(block))
            raw += block
            position += s
        got = np.frombuffer(raw, dtype=np.dtype(dtype).newbyteorder(order))
        assert np.array_equal(got, values.astype(dtype)), (name, field)
    assert data[position:] == b"\n  </AppendedData>\n</VTKFile>\n", data[position:]
print("ok")
)PY";

// The 40 x 30 x 10 grid makes the data larger than one 32768-byte block. "v" has 12000 x 12 =
// 144000 bytes, which gives four full blocks and a last one of 12928, while "c" fits into one
// block of 12000. The script recomputes these numbers and compares them with the block tables.
TEST(VtiWriter, CompressedAppendedBlocksReadBackWithZlib)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not installed";
    const struct
    {
        const char* name;
        std::uint64_t limit;
        std::vector<std::string> files;
        // Applies to the cases that leave it out. Only the last case clears it, to have the block
        // tables and the values inside the compressed blocks read in the other byte order.
        bool littleEndian = true;
    } cases[] = {
        // 144000 bytes of "v" in one file: five blocks, the last one short.
        {"one.vti", 2147483646, {"one.vti"}},
        // 3900 bytes per x layer and 8 of counts: pieces of 14, 14 and 12
        // layers, "v" in two blocks each.
        {"three.vti", 14 * 3900 + 8, {"three_0.vti", "three_1.vti", "three_2.vti", "three.pvti"}},
        {"big.vti", 2147483646, {"big.vti"}, false},
    };
    for (const auto& c : cases) {
        VtiWriter w(c.name, true, false, 40, 30, 10);
        w.setPieceByteLimit(c.limit);
        w.setLittleEndian(c.littleEndian);
        w.addField<double>(
            "v", nullptr, nullptr,
            [](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               double* b) {
                const double f = testing::f(x, y, z);
                b[0] = f;
                b[1] = -f;
                b[2] = 2 * f;
            },
            {0, 1, 2}, "", "");
        // f reaches 39 + 290 + 900 = 1229 on this grid and does not fit a byte, so it is reduced
        // modulo 256, just as in the script.
        w.addField<unsigned char>(
            "c", nullptr, nullptr,
            [](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               unsigned char* b) { b[0] = static_cast<unsigned char>(std::uint64_t(testing::f(x, y, z)) % 256); },
            {0}, "", "");
        ASSERT_EQ(w.fileNames(), c.files) << c.name;
        w.announceExport();
        std::string pieces;
        // The master file holds no appended data, so only the pieces go to the script. Each name
        // brings its own leading blank as separator.
        for (const std::string& file : c.files)
            if (extensionOf(file) == "vti")
                pieces += " " + file;
        testing::store("check_zlib.py", zlibCheck);
        const int rc = std::system(
            (std::string("\"") + TESSARO_PYTHON + "\" check_zlib.py" + pieces + " > check.out 2>&1").c_str());
        EXPECT_EQ(rc, 0) << c.name << "\n" << contents("check.out");
    }
}

// A VTI writer's write is DataWriter::writeVti over the stream its flag
// picks: called directly over that stream it gives the same bytes, split
// grids and zlib blocks included.
TEST(VtiWriter, WriteVtiOverThePickedStreamIsTheWritersFile)
{
    for (const bool compressed : {false, true}) {
        for (const std::uint64_t limit : {std::uint64_t(2147483646), std::uint64_t(420)}) {
            std::vector<std::string> names;
            std::vector<std::string> files[2];
            for (int direct = 0; direct < 2; ++direct) {
                // Both passes use the same settings and fields and differ only in the file stem
                // and the way the write is started, so any other difference in the bytes comes
                // from the write path.
                VtiWriter w(direct ? "direct.vti" : "written.vti", compressed, false, NX, NY, NZ);
                w.setPieceByteLimit(limit);
                placeGrid(w);
                addFormatFields(w);
                if (direct && compressed)
                    DataWriter::writeVti<zstream>(w);
                else if (direct)
                    DataWriter::writeVti<BufferedFile>(w);
                else
                    w.announceExport();
                for (const std::string& name : w.fileNames())
                    files[direct].push_back(contents(name));
                if (direct)
                    names = w.fileNames();
            }
            // The loop below indexes both lists with the same i, so unequal sizes have to end the
            // test here.
            ASSERT_EQ(files[0].size(), files[1].size());
            EXPECT_EQ(names.size() > 1, limit == 420);
            for (std::size_t i = 0; i < files[0].size(); ++i) {
                // Works on a copy and replaces the stem in each piece reference. The search ends
                // because "direct_" does not contain "written_". A single file names no pieces and
                // is compared as it is.
                std::string expected = files[0][i];
                // The master names its pieces by the writer's stem.
                for (std::size_t at; (at = expected.find("written_")) != std::string::npos;)
                    expected.replace(at, 8, "direct_");
                EXPECT_EQ(files[1][i], expected) << names[i] << (compressed ? " compressed" : " raw");
            }
        }
    }
}

// A piece file that cannot be opened stops the write with its own name,
// whether the grid is one piece or split into several.
TEST(VtiWriter, AnUnopenablePieceNamesItsFile)
{
    for (const bool compressed : {false, true}) {
        for (const std::uint64_t limit : {std::uint64_t(2147483646), std::uint64_t(420)}) {
            VtiWriter w("no/such/folder/x.vti", compressed, false, NX, NY, NZ);
            w.setPieceByteLimit(limit);
            addFormatFields(w);
            // With the limit 420 the grid is split, and the error must name the first piece, not
            // the master or the name given by the user.
            const std::string first = limit == 420 ? "no/such/folder/x_0.vti" : "no/such/folder/x.vti";
            EXPECT_EQ(fatalMessage([&] { w.announceExport(); }), first + " can not be opened ")
                << (compressed ? "compressed" : "raw") << " " << limit;
        }
    }
}

// 2000 x 2000 x 536 = 2144000000 voxels lie below 2147483647 and one more layer, 2148000000, lies
// above it. Without fields there are no values to store, so the files stay small in spite of the
// grid size.
TEST(VtiWriter, WarnsAboveTheVoxelLimitAndWritesOn)
{
    for (std::uint64_t nz : {536u, 537u}) {
        VtiWriter w("big.vti", false, false, 2000, 2000, nz);
        std::ostringstream captured;
        // std::cerr is redirected to capture the warning. The old buffer has to be put back before
        // captured goes out of scope, or std::cerr would keep a pointer to a destroyed buffer.
        std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
        w.announceExport();
        std::cerr.rdbuf(old);
        EXPECT_EQ(captured.str(), nz == 536 ? ""
                                            : "Too many geometry points, exceeds VTI capabilities\nThe file will be "
                                              "saved anyway, but it is a broken file and maybe cannot be opened "
                                              "correctly.");
        EXPECT_NE(contents("big.vti").find("WholeExtent=\"0 2000 0 2000 0 " + std::to_string(nz) + "\""),
                  std::string::npos);
    }
}

// A disk that takes no bytes: the writers report it, also when the bytes only
// fail to reach the file while it closes.
TEST(Writers, ReportFilesThatCannotBeCompleted)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full can be opened, but writing to it fails with "no space left". The links give it
    // names with the right extensions in the working folder. create_symlink throws if a name
    // already exists, so the folder must not hold these files beforehand.
    for (const char* name : {"full.vti", "full.vtk", "full.zur"})
        std::filesystem::create_symlink("/dev/full", name);
    for (bool compressed : {false, true}) {
        VtiWriter w("full.vti", compressed, false, NX, NY, NZ);
        addFormatFields(w);
        EXPECT_EQ(fatalMessage([&] { w.announceExport(); }),
                  "Error while writing the VTI-file full.vti (or one of the child files.");
    }
    VtkWriter vtk("full.vtk", false, NX, NY, NZ);
    addFormatFields(vtk);
    EXPECT_EQ(fatalMessage([&] { vtk.announceExport(); }), "Error while saving the VTK file full.vtk");
    ZurWriter zur("full.zur", 1.0, NX, NY, NZ);
    // The second argument leaves out the byte field. ZUR takes no unsigned char and would refuse
    // it before it got to the writing that is tested here.
    addFormatFields(zur, false);
    EXPECT_EQ(fatalMessage([&] { zur.announceExport(); }), "Error while saving the ZUR file full.zur");
}

// Covers the header for one, three, six and two components: the meaning is scalar, vector, tensor
// and empty. Keys fill a column of 16 characters. Without a list of names the field's own name
// stands in, as for "s", while "force" shows the names given to it.
TEST(ZurWriter, HeaderLayout)
{
    ZurWriter w("fields.zur", 0.5, 10, 10, 10);
    w.addField<double>(
        "s", nullptr, nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* b) {
            b[0] = 1.0;
        },
        {0}, "GPa", "");
    // These three fields have no accessor. Unlike in a VTI file they still appear in the header,
    // but they add no data: the file ends 4000 bytes after the header, which is "s" alone with
    // 1000 x 4.
    w.addField<double>("force", nullptr, nullptr, nullptr, {0, 1, 2}, "GPa,GPa,GPa",
                       "VolumeForceDensityX,VolumeForceDensityY,VolumeForceDensityZ");
    w.addField<double>("t", nullptr, nullptr, nullptr, {0, 1, 2, 3, 4, 5}, "", "");
    w.addField<double>("two", nullptr, nullptr, nullptr, {0, 1}, "", "");
    w.announceExport();
    const std::string file = contents("fields.zur");
    // HeaderLength counts the whole header including its own line. The number is padded with
    // blanks to nine characters, so the length does not change with the number of its digits.
    const std::string expected =
        "TufVersion      zur1\nDateOfCreation  " + dateOfToday()
        + "\nNameOfCreator   Kestrane\nTessaroEdition  2017\nHeaderLength    " + std::to_string(w.headerLength())
        + std::string(9 - std::to_string(w.headerLength()).size(), ' ')
        + "\nNx              10\nNy              10\nNz              10\nVoxellength     0.5\n"
          "NumberOfImages  4\nNamesOfImages   s,force,t,two\nEntriesOfImages 1,3,6,2\n"
          "Image1:Names    s\nImage1:Meaning  scalar\nImage1:Units    GPa\nImage1:Types    float\n"
          "Image1:Grids    center\n"
          "Image2:Names    VolumeForceDensityX,VolumeForceDensityY,VolumeForceDensityZ\nImage2:Meaning  vector\n"
          "Image2:Units    GPa,GPa,GPa\nImage2:Types    float,float,float\nImage2:Grids    center,center,center\n"
          "Image3:Names    t\nImage3:Meaning  tensor\nImage3:Units    \nImage3:Types    "
          "float,float,float,float,float,float\nImage3:Grids    center,center,center,center,center,center\n"
          "Image4:Names    two\nImage4:Meaning  \nImage4:Units    \nImage4:Types    float,float\n"
          "Image4:Grids    center,center\n\n\n";
    ASSERT_EQ(file.substr(0, expected.size()), expected);
    EXPECT_EQ(w.headerLength(), expected.size());
    EXPECT_EQ(file.size(), expected.size() + 4000);

    // An unsupported value type is refused before the file is created, even when the field has no
    // accessor.
    ZurWriter bytes("bytes.zur", 1.0, 1, 1, 1);
    bytes.addField<unsigned char>("c", nullptr, nullptr, nullptr, {0}, "", "");
    EXPECT_THROW(bytes.announceExport(), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists("bytes.zur"));
}

// Writes one file and reads it in two independent ways. TufFile converts the stored floats to
// double, and numpy takes them raw. The largest value in use, 2 x 234 = 468, is exact in a float,
// so both compare without tolerance.
TEST(ZurWriter, ReadByNumpyAndTheTufReader)
{
    ZurWriter w("f.zur", 0.25, NX, NY, NZ);
    addFormatFields(w, false);
    w.announceExport();

    TufFile tuf(std::string("f.zur"));
    ASSERT_NE(tuf.openTyped(TufFile::readMode, "zur1"), nullptr) << tuf.getErrorMessage();
    EXPECT_EQ(tuf.getHeaderLength(), static_cast<std::int32_t>(w.headerLength()));
    // Describes one record in memory as a struct of 8 bytes with a single double. The one for "v"
    // has 24 bytes for three doubles, so the vector buffer needs 60 x 3 = 180 entries.
    TufStructArray one(8);
    one.addField<double>("f", "GPa");
    std::vector<double> f(60);
    auto reader = tuf.makeImageReader("f", {one});
    std::uint64_t nx = 0, ny = 0, nz = 0;
    reader->getHeaderDimensions(nx, ny, nz);
    // Packs the three sizes into one number, so that a single check covers them: 5 x 100 + 4 x 10
    // + 3.
    EXPECT_EQ(nx * 100 + ny * 10 + nz, 543u);
    EXPECT_EQ(reader->getMeaning(), "scalar");
    ASSERT_EQ(reader->read({f.data()}), 60u);
    TufStructArray three(24);
    three.addField<double>("VX", "m");
    three.addField<double>("VY", "m");
    three.addField<double>("VZ", "m");
    std::vector<double> v(180);
    auto vectors = tuf.makeImageReader("v", {three});
    // read returns the number of records and not of doubles: 60 here as well, although 180 values
    // are filled.
    ASSERT_EQ(vectors->read({v.data()}), 60u);
    // k follows the order of the file, x fastest and z slowest. The components of a cell lie next
    // to each other, so 3 * k + 1 is the second component of cell k.
    std::size_t k = 0;
    for (std::uint64_t z = 0; z < NZ; ++z)
        for (std::uint64_t y = 0; y < NY; ++y)
            for (std::uint64_t x = 0; x < NX; ++x, ++k) {
                EXPECT_EQ(f[k], testing::f(x, y, z));
                EXPECT_EQ(v[3 * k + 1], -testing::f(x, y, z));
                EXPECT_EQ(v[3 * k + 2], 2 * testing::f(x, y, z));
            }
    tuf.close();

    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not installed";
    std::string output;
    // Finds the data through the keys of the header alone. The header must end in three newlines
    // right at HeaderLength. After it come 60 values of "f" and then 180 of "v" as little-endian
    // floats, with nothing between or behind them.
    EXPECT_EQ(runPython(R"(
import numpy as np
raw = open("f.zur", "rb").read()
keys = {}
for line in raw.split(b"\n\n\n")[0].decode().split("\n"):
    keys[line[:16].strip()] = line[16:].strip()
start = int(keys["HeaderLength"])
assert raw[start - 3:start] == b"\n\n\n"
n = (int(keys["Nx"]), int(keys["Ny"]), int(keys["Nz"]))
assert n == (5, 4, 3) and keys["Voxellength"] == "0.25", keys
data = np.frombuffer(raw[start:], dtype="<f4")
assert data.size == 60 * 4, data.size
z, y, x = np.meshgrid(np.arange(3), np.arange(4), np.arange(5), indexing="ij")
f = (x + 10 * y + 100 * z).ravel()
assert np.array_equal(data[:60], f)
assert np.array_equal(data[60:].reshape(60, 3), np.stack([f, -f, 2 * f], axis=1))
print("ok")
)",
                        output),
              0)
        << output;
}

// A 2 x 1 x 1 source grid is written as 4 x 2 x 2, so each source cell covers 2 x 2 x 2 output
// cells. A row reads 1 1 2 2 and occurs four times, 16 floats or 64 bytes in all.
TEST(ZurWriter, ResampledWritesTheOutputGrid)
{
    ZurWriter w("fine.zur", 0.5, 2, 1, 1);
    w.setGrid(4, 2, 2);
    w.setBufferValues(true);
    int calls = 0;
    w.addField<double>(
        "s", nullptr, nullptr,
        [&](std::uint64_t x, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
            double* b) {
            ++calls;
            b[0] = double(x + 1);
        },
        {0}, "", "");
    w.announceExport();
    const std::string file = contents("fine.zur");
    EXPECT_NE(file.find("\nNx              4\nNy              2\nNz              2\n"), std::string::npos);
    std::vector<float> v(16);
    ASSERT_EQ(file.size(), w.headerLength() + 64);
    // Copies the bytes into real floats, since the header length need not be a multiple of four
    // and the string data may not be aligned for a float.
    std::memcpy(v.data(), file.data() + w.headerLength(), 64);
    EXPECT_EQ(v, (std::vector<float>{1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2}));
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tessaro::fft
