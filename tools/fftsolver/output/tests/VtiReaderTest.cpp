/*
 * Writes VTK image files, reads them back through VtiReader and compares values, header facts and
 * exact refusal messages. Most tests go the same way: VtiWriter exports a file, or store puts
 * hand-built bytes on disk, then a reader is constructed, readField or selectArray picks an array,
 * and valueAt, copyArray or copyToImage delivers numbers. The small grid of 5 x 4 x 3 cells
 * carries f = x + 10y + 100z, so a wrong value shows which voxel was read instead. Files go by
 * bare names into the working directory, and each test writes the ones it reads.
 */
#include "tools/fftsolver/output/VtiReader.h"

#include "tools/fftsolver/output/VtiWriter.h"
#include "tools/fftsolver/input/tests/ChildRun.h"
#include "tools/fftsolver/output/tests/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>

namespace tessaro::fft {
namespace {

using testing::addFormatFields;
using testing::contents;
using testing::f;
using testing::fatalMessage;
using testing::NX;
using testing::NY;
using testing::NZ;
using testing::store;

// Returns the names of the files written. When the limit splits the grid, the piece files come
// first and the .pvti master last, which callers rely on by taking back().
std::vector<std::string> writeFormatFile(const std::string& name, bool compressed, std::uint64_t limit = 2147483646)
{
    VtiWriter w(name, compressed, false, NX, NY, NZ);
    // The limit, the geometry and the fields all have to be set before announceExport, which puts
    // the files on disk. The default limit leaves this small grid in one file.
    w.setPieceByteLimit(limit);
    w.origin = {0.5, -1.0, 2.0};
    w.spacing = {0.25, 0.5, 2.0};
    addFormatFields(w);
    w.announceExport();
    return w.fileNames();
}

// Reads "f", "v" and "c" of the 5 x 4 x 3 grid in x-fastest order.
void expectFormatValues(const std::string& path)
{
    {
        // Each field gets a reader of its own, so a field's values cannot depend on what an
        // earlier readField left behind. A failed ASSERT returns from this helper only and the
        // caller carries on, hence the path in the messages.
        VtiReader r(path);
        r.readField("f");
        for (std::uint64_t z = 0; z < NZ; ++z)
            for (std::uint64_t y = 0; y < NY; ++y)
                for (std::uint64_t x = 0; x < NX; ++x)
                    ASSERT_EQ(r.valueAt<double>(0, x, y, z), f(x, y, z)) << path << " " << x << y << z;
    }
    {
        VtiReader r(path);
        r.readField("v");
        for (std::uint64_t z = 0; z < NZ; ++z)
            for (std::uint64_t y = 0; y < NY; ++y)
                for (std::uint64_t x = 0; x < NX; ++x) {
                    // The three components are f, -f and 2f, so a swapped or shifted component
                    // gives a wrong value everywhere except at voxel 0 0 0, where all three are 0.
                    ASSERT_EQ(r.valueAt<double>(0, x, y, z), f(x, y, z)) << path;
                    ASSERT_EQ(r.valueAt<double>(1, x, y, z), -f(x, y, z)) << path;
                    ASSERT_EQ(r.valueAt<double>(2, x, y, z), 2 * f(x, y, z)) << path;
                }
    }
    VtiReader r(path);
    // The byte field can be compared with f directly because the largest value, 4 + 30 + 200 =
    // 234, still fits in an unsigned char.
    r.readField("c");
    for (std::uint64_t z = 0; z < NZ; ++z)
        for (std::uint64_t y = 0; y < NY; ++y)
            for (std::uint64_t x = 0; x < NX; ++x)
                ASSERT_EQ(r.valueAt<unsigned char>(0, x, y, z), f(x, y, z)) << path;
}

TEST(VtiReader, ReadsWhatTheWriterWrites)
{
    writeFormatFile("raw.vti", false);
    writeFormatFile("zlib.vti", true);
    // With a limit of 420 the grid is split along x into pieces at most two cells wide, and no
    // pieces.vti is left on disk under that name. The fallback check further down needs it to be
    // absent.
    const std::vector<std::string> pieces = writeFormatFile("pieces.vti", true, 420);
    ASSERT_EQ(pieces.back(), "pieces.pvti");
    for (const char* path : {"raw.vti", "zlib.vti", "pieces.pvti"}) {
        SCOPED_TRACE(path);
        expectFormatValues(path);
        VtiReader r(path);
        EXPECT_EQ(r.wholeExtent(), (std::array<std::uint64_t, 6>{0, 5, 0, 4, 0, 3}));
        EXPECT_EQ(r.origin(), (std::array<double, 3>{0.5, -1.0, 2.0}));
        EXPECT_EQ(r.spacing(), (std::array<double, 3>{0.25, 0.5, 2.0}));
        EXPECT_FALSE(r.bigEndianFile());
        EXPECT_EQ(r.headerWordSize(), 4);
        // The arrays are listed in the order in which they were added, so index 1 is v.
        ASSERT_EQ(r.arrays().size(), 3u);
        EXPECT_EQ(r.arrays()[1].name, "v");
        EXPECT_EQ(r.arrays()[1].components, 3u);
        EXPECT_EQ(r.arrays()[1].typeCode, 9);
    }
    VtiReader plain("raw.vti");
    // The offset is counted from the first appended byte. The array f comes first with a 4-byte
    // size word and 60 x 4 = 240 bytes of values, so v starts at 244.
    EXPECT_EQ(plain.arrays()[1], (VtiReader::DataArrayInfo{"v", 244, 3, 9}));
    // The second compressed array's offset leads to its three leading words.
    VtiReader z("zlib.vti");
    EXPECT_TRUE(z.compressed());
    z.selectArray(z.arrays()[1]);
    // The 60 voxels x 3 components x 4 bytes are 720 bytes. They fit in a single block, whose real
    // length is then given by the last block size.
    EXPECT_EQ(z.blockCount(), 1u);
    EXPECT_EQ(z.lastBlockSize(), 720u);
    // This is the last voxel: f(4, 3, 2) = 234, and component 1 holds its negative. The next read
    // goes back to the very first value.
    EXPECT_EQ(z.valueAt<double>(1, 4, 3, 2), -234.0);
    // Any order works, not only ascending.
    EXPECT_EQ(z.valueAt<double>(0, 0, 0, 0), 0.0);

    // A missing .vti is read as its .pvti; the master's extension is case-sensitive.
    VtiReader fallback("pieces.vti");
    EXPECT_TRUE(fallback.parallel());
    EXPECT_EQ(fallback.fileName(), "pieces.pvti");
    EXPECT_EQ(fallback.pieces().size(), 3u);
    EXPECT_EQ(fallback.pieces()[1].extent, (Extent{2, 4, 0, 4, 0, 3}));
    // copy_file throws when its target exists, so the working directory must not already hold a
    // PIECES.PVTI.
    std::filesystem::copy_file("pieces.pvti", "PIECES.PVTI");
    VtiReader upper("PIECES.PVTI");
    // With the upper-case extension the file is not taken as a master. Opening it still succeeds,
    // but no arrays are found, so the refusal comes only from readField.
    EXPECT_FALSE(upper.parallel());
    EXPECT_TRUE(upper.arrays().empty());
    EXPECT_EQ(fatalMessage([&] { upper.readField("f"); }),
              "Could not set the field f since it does not exist in this VTI file.");

    EXPECT_TRUE(vtiFileHasField("pieces.pvti", "v"));
    EXPECT_TRUE(vtiFileHasField("zlib.vti", "c"));
    // Field names are compared with case: the file holds v, not V.
    EXPECT_FALSE(vtiFileHasField("raw.vti", "V"));
    EXPECT_EQ(fatalMessage([] { vtiFileHasField("none.vti", "v"); }),
              "Could neither open the vti file none.vti nor the pvti file none.pvti");
    VtiReader raw("raw.vti");
    // selectArray wants name, offset, component count and type code all to match. Here only the
    // offset is wrong, 0 instead of 244.
    EXPECT_EQ(fatalMessage([&] { raw.selectArray({"v", 0, 3, 9}); }),
              "Could not set the field v since it does not exist with the exact parameters in this VTI file.");
}

TEST(VtiReader, ReadsFilesWrittenByVtk)
{
    if (!TESSARO_PYTHON_HAS_VTK)
        GTEST_SKIP() << "python vtk is not installed";
    std::string output;
    // SetDimensions counts points, one more per axis than the 5 x 4 x 3 cells. The arrays differ
    // on purpose: f is Float64, c UInt8, v Float32 and s Int16, while p holds 6 x 5 x 4 = 120
    // point values. A failed assert in the script ends it with a nonzero exit code, and its output
    // is then shown.
    ASSERT_EQ(testing::runPython(R"(
import numpy as np
import vtk
from vtk.util.numpy_support import numpy_to_vtk

img = vtk.vtkImageData()
img.SetDimensions(6, 5, 4)
img.SetOrigin(0.5, -1.0, 2.0)
img.SetSpacing(0.25, 0.5, 2.0)
z, y, x = np.meshgrid(np.arange(3), np.arange(4), np.arange(5), indexing="ij")
f = (x + 10 * y + 100 * z).ravel().astype(np.float64)
def add(name, values, data):
    a = numpy_to_vtk(values, deep=1)
    a.SetName(name)
    data.AddArray(a)
add("p", np.zeros(120), img.GetPointData())
add("f", f, img.GetCellData())
add("c", f.astype(np.uint8), img.GetCellData())
add("v", np.stack([f, -f, 2 * f], axis=1).astype(np.float32), img.GetCellData())
add("s", (-f).astype(np.int16), img.GetCellData())
for name, zlib, big, wide in [("zlib64.vti", True, False, True), ("raw32be.vti", False, True, False),
                              ("zlib32be.vti", True, True, False), ("zlib64be.vti", True, True, True)]:
    w = vtk.vtkXMLImageDataWriter()
    w.SetFileName(name)
    w.SetInputData(img)
    w.SetDataModeToAppended()
    w.EncodeAppendedDataOff()
    if zlib:
        w.SetCompressorTypeToZLib()
        w.SetBlockSize(64)
    else:
        w.SetCompressorTypeToNone()
    if wide:
        w.SetHeaderTypeToUInt64()
    else:
        w.SetHeaderTypeToUInt32()
    if big:
        w.SetByteOrderToBigEndian()
    else:
        w.SetByteOrderToLittleEndian()
    assert w.Write() == 1
p = vtk.vtkXMLPImageDataWriter()
p.SetFileName("vtkpieces.pvti")
p.SetInputData(img)
p.SetNumberOfPieces(2)
p.SetStartPiece(0)
p.SetEndPiece(1)
p.SetDataModeToAppended()
p.EncodeAppendedDataOff()
p.SetCompressorTypeToZLib()
p.SetHeaderTypeToUInt64()
assert p.Write() == 1
print("ok")
)",
                                 output),
              0)
        << output;

    // The names tell the layout: 64 or 32 for the size words, be for big-endian, zlib or raw for
    // the data. The checks below derive the expected header facts from the name, so a new file has
    // to follow the same pattern.
    for (const char* path : {"zlib64.vti", "raw32be.vti", "zlib32be.vti", "zlib64be.vti", "vtkpieces.pvti"}) {
        SCOPED_TRACE(path);
        expectFormatValues(path);
        VtiReader r(path);
        EXPECT_EQ(r.origin(), (std::array<double, 3>{0.5, -1.0, 2.0}));
        EXPECT_EQ(r.spacing(), (std::array<double, 3>{0.25, 0.5, 2.0}));
        if (!r.parallel()) {
            // VTK puts a line feed and blanks between ">" and "_".
            const std::string file = contents(path);
            // The appended data begins with the byte after the underscore. The search starts at
            // the AppendedData tag because an underscore may occur earlier in the header.
            EXPECT_EQ(r.appendedStart(), file.find('_', file.find("<AppendedData")) + 1);
            EXPECT_EQ(r.bigEndianFile(), std::string(path).find("be") != std::string::npos);
            EXPECT_EQ(r.headerWordSize(), std::string(path).find("64") != std::string::npos ? 8 : 4);
        } else {
            EXPECT_EQ(r.pieces().size(), 2u);
        }
        r.readField("s");
        EXPECT_EQ(r.valueAt<double>(0, 4, 3, 2), -234.0);
        // p is an array of the file, but it belongs to the points. The reader offers cell arrays
        // only and reports it like an unknown name.
        EXPECT_EQ(fatalMessage([&] { r.readField("p"); }),
                  "Could not set the field p since it does not exist in this VTI file.");
    }
    VtiReader z("zlib64.vti");
    z.readField("f");
    // Here f is Float64, so its 60 values take 480 bytes. At 64 bytes a block that is 7.5, hence
    // eight blocks with 32 bytes in the last one.
    EXPECT_EQ(z.blockCount(), 8u);
    EXPECT_EQ(z.blockSize(), 64u);
}

// A damaged copy of a valid file: the reader refuses it at construction,
// selection or the value request, naming the file and the fault.
TEST(VtiReader, DamagedFiles)
{
    {
        // Three intact files serve as raw material: d.vti compressed, r.vti plain, and small.vti
        // with only 2 x 4 x 3 = 24 cells for use as a piece. The enclosing block ends the writers
        // before the files are read back.
        VtiWriter one("d.vti", true, false, NX, NY, NZ);
        one.addField<double>(
            "f", nullptr, nullptr,
            [](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
               double* b) { b[0] = f(x, y, z); },
            {0}, "", "");
        one.announceExport();
        VtiWriter plain("r.vti", false, false, NX, NY, NZ);
        plain.addField<double>(
            "f", nullptr, nullptr,
            [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
               double* b) { b[0] = 1; },
            {0}, "", "");
        plain.announceExport();
        VtiWriter small("small.vti", false, false, 2, NY, NZ);
        small.addField<double>(
            "f", nullptr, nullptr,
            [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
               double* b) { b[0] = 1; },
            {0}, "", "");
        small.announceExport();
    }
    const std::string good = contents("d.vti");
    const std::string raw = contents("r.vti");
    // The search text is six characters long and ends with the underscore, so this is the position
    // of the first size word.
    const std::size_t data = good.find("raw\">_") + 6;
    const std::size_t rawData = raw.find("raw\">_") + 6;
    // If the text to be replaced is absent, the expectation names it and replace then throws
    // out_of_range, so a case cannot quietly run on an unchanged file.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // Overwrites four bytes in little-endian order and leaves the length as it is, so the bytes
    // must already exist. In d.vti the words from data on are the block count, the block size, the
    // size of the last block and the compressed size of block 0.
    auto word = [](std::string text, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            text[at + i] = static_cast<char>(value >> (8 * i));
        return text;
    };
    // One block that inflates to fewer bytes than the 240 of the array.
    std::string shortBlock = good.substr(0, data);
    {
        // The stream itself is a valid one of 200 zero bytes, and the table gives its true
        // compressed size. Only the last block size of 240 disagrees, so the fault cannot show
        // before the block is inflated.
        std::vector<Bytef> packed(512);
        uLongf size = packed.size();
        const std::string zeros(200, '\0');
        compress(packed.data(), &size, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
        // The sixteen zero bytes make room for the four size words, since word only overwrites.
        shortBlock = word(word(word(word(shortBlock + std::string(16, '\0'), data, 1), data + 4, 32768), data + 8, 240),
                          data + 12, static_cast<std::uint32_t>(size))
                     + std::string(reinterpret_cast<char*>(packed.data()), size);
    }
    // The common head of the .pvti cases. It stops before the pieces, and each case adds its own
    // Piece lines and closing tags.
    const std::string master = "<?xml version=\"1.0\"?>\n<VTKFile type=\"PImageData\" byte_order=\"LittleEndian\">\n"
                               "  <PImageData WholeExtent=\"0 5 0 4 0 3\" Origin=\"0 0 0\" Spacing=\"1 1 1\">\n"
                               "    <PCellData><PDataArray type=\"Float32\" Name=\"f\" /></PCellData>\n";
    // The damage ranges from header text over size words to pieces. In m.vti the count 236 covers
    // 59 of the 60 values. In t.pvti one piece brings 24 of 60 cells. In u.pvti three pieces bring
    // 72 cells, enough by count, yet none reaches x = 3, so only the value request can tell.
    const struct
    {
        const char* name;
        std::string file;
        std::string what;
        // Component, x, y and z of the value to ask for. Left empty it is the first value, which
        // an intact file holds, so just the cases about a bad request need to set it.
        std::array<std::uint64_t, 4> request;
    } cases[] = {
        {"a.vti", replaced(good, "WholeExtent=\"0 5 0 4 0 3\"", "WholeExtent=\"0 5 0 4 0\""),
         "its WholeExtent has fewer than six items", {}},
        {"b.vti", replaced(good, "WholeExtent=\"0 5 0 4 0 3\"", "WholeExtent=\"0 5 4 0 0 3\""),
         "its WholeExtent ends before it starts", {}},
        {"d2.vti", replaced(good, "Origin=\"0 0 0\"", "Origin=\"0 0\""),
         "its Origin or Spacing has fewer than three items", {}},
        {"e.vti", word(good, data, 2), "the blocks of f do not hold its values", {}},
        {"g.vti", word(good, data + 4, 0), "the block sizes of f are impossible", {}},
        {"h.vti", word(good, data + 12, 0x7fffffff), "the blocks of f end past the end of the file", {}},
        {"i.vti", good.substr(0, data + 30), "the blocks of f end past the end of the file", {}},
        {"j.vti", good.substr(0, data + 8), "the size words of its arrays end past the end of the file", {}},
        {"k.vti", shortBlock, "block 0 of f inflates to 200 bytes instead of 240", {}},
        {"l.vti", replaced(good, "offset=\"0\"         ", "offset=\"999999999\" "),
         "the offset of f lies past the end of the file", {}},
        // The raw array's byte count says less than its 60 values.
        {"m.vti", word(raw, rawData, 236), "the byte count of f is smaller than its values", {}},
        {"n.vti", good, "f has no value 0 at 5 0 0", {0, 5, 0, 0}},
        {"o.vti", good, "f has no value 1 at 0 0 0", {1, 0, 0, 0}},
        {"p.vti", good.substr(0, good.find("<AppendedData")) + "</VTKFile>\n", "it holds no appended data", {}},
        {"cyc.pvti", master + "    <Piece Extent=\"0 5 0 4 0 3\" Source=\"cyc.pvti\" />\n  </PImageData>\n</VTKFile>\n",
         "its pieces lead back to cyc.pvti", {}},
        {"q.pvti", master + "    <Piece Extent=\"0 6 0 4 0 3\" Source=\"d.vti\" />\n  </PImageData>\n</VTKFile>\n",
         "a piece extent lies outside its WholeExtent", {}},
        {"s.pvti", master + "    <Piece Extent=\"0 3 0 4 0 3\" Source=\"small.vti\" />\n  </PImageData>\n</VTKFile>\n",
         "the piece small.vti does not have the size of its extent", {}},
        {"t.pvti", master + "    <Piece Extent=\"0 2 0 4 0 3\" Source=\"small.vti\" />\n  </PImageData>\n</VTKFile>\n",
         "its pieces do not cover its WholeExtent", {}},
        // Enough cells, but all of them in x below 2.
        {"u.pvti", master +
             "    <Piece Extent=\"0 2 0 4 0 3\" Source=\"small.vti\" />\n"
             "    <Piece Extent=\"0 2 0 4 0 3\" Source=\"small.vti\" />\n"
             "    <Piece Extent=\"0 2 0 4 0 3\" Source=\"small.vti\" />\n  </PImageData>\n</VTKFile>\n",
         "no piece holds the voxel 3 0 0", {0, 3, 0, 0}},
    };
    for (const auto& c : cases) {
        store(c.name, c.file);
        // The same three steps run for every case, whichever of them refuses the file. The whole
        // message is compared, so its wording is part of what is tested.
        EXPECT_EQ(fatalMessage([&] {
                      VtiReader r(c.name);
                      r.readField("f");
                      r.valueAt<double>(c.request[0], c.request[1], c.request[2], c.request[3]);
                  }),
                  "The VTI file " + std::string(c.name) + " is damaged: " + c.what + ".")
            << c.name;
    }
    // The intact file reads.
    VtiReader r("d.vti");
    r.readField("f");
    EXPECT_EQ(r.valueAt<double>(0, 4, 3, 2), 234.0);
}

// Another program's file without byte_order (read as big-endian), with 8-byte
// size words, no offset and no NumberOfComponents: one Float64 per voxel.
TEST(VtiReader, DefaultsOfAMinimalBigEndianHeader)
{
    // Reverses the bytes of the value as they lie in memory, which gives big-endian order on a
    // little-endian host.
    auto bigEndian = [](auto value) {
        unsigned char b[sizeof(value)];
        std::memcpy(b, &value, sizeof(value));
        return std::string(std::rbegin(b), std::rend(b));
    };
    // The size word 16 stands for two Float64 values. The line feed and blanks before the
    // underscore belong to no array and have to be skipped.
    store("minimal.vti", "<VTKFile type=\"ImageData\" header_type=\"UInt64\">\n"
                         "  <ImageData WholeExtent=\"0 2 0 1 0 1\" Origin=\"0 0 0\" Spacing=\"1 1 1\">\n"
                         "    <Piece Extent=\"0 2 0 1 0 1\"><CellData>\n"
                         "      <DataArray type=\"Float64\" Name=\"d\" format=\"appended\" />\n"
                         "    </CellData></Piece>\n  </ImageData>\n"
                         "  <AppendedData encoding=\"raw\">\n   _" +
                             bigEndian(std::uint64_t{16}) + bigEndian(1.5) + bigEndian(-2.25) +
                             "\n  </AppendedData>\n</VTKFile>\n");
    VtiReader r("minimal.vti");
    EXPECT_TRUE(r.bigEndianFile());
    EXPECT_EQ(r.headerWordSize(), 8);
    ASSERT_EQ(r.arrays().size(), 1u);
    // The offset falls back to 0 and the component count to 1. The type code 10 goes with Float64.
    EXPECT_EQ(r.arrays()[0], (VtiReader::DataArrayInfo{"d", 0, 1, 10}));
    r.readField("d");
    EXPECT_EQ(r.valueAt<double>(0, 0, 0, 0), 1.5);
    EXPECT_EQ(r.valueAt<double>(0, 1, 0, 0), -2.25);
}

// A file as this program writes it: one UInt8 array "Materials" over the
// extent, raw or zlib with 32-bit size words, the appended bytes as given.
std::string materialsFile(const std::string& extent, bool compressed, const std::string& appended)
{
    // The extent goes into both WholeExtent and Piece, so the two cannot contradict each other.
    // The appended bytes must bring their own size words, because nothing is put between the
    // underscore and them.
    return std::string("<?xml version=\"1.0\"?>\n<VTKFile type=\"ImageData\" version=\"1.0\" "
                       "byte_order=\"LittleEndian\" header_type=\"UInt32\"")
           + (compressed ? " compressor=\"vtkZLibDataCompressor\"" : "") + ">\n  <ImageData WholeExtent=\"" + extent
           + "\" Origin=\"0 0 0\" Spacing=\"1 1 1\">\n    <Piece Extent=\"" + extent
           + "\">\n      <CellData Scalars=\"Materials\">\n        <DataArray type=\"UInt8\" Name=\"Materials\" "
             "format=\"appended\" offset=\"0\" />\n      </CellData>\n    </Piece>\n  </ImageData>\n"
             "  <AppendedData encoding=\"raw\">\n   _"
           + appended + "\n  </AppendedData>\n</VTKFile>\n";
}

// Packs the values as consecutive 32-bit little-endian words, matching the byte_order and
// header_type that materialsFile declares.
std::string words(std::initializer_list<std::uint32_t> values)
{
    std::string bytes;
    for (const std::uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>(v >> (8 * i));
    return bytes;
}

// A few hundred bytes claiming 1e8 x 4 x 4 cells had the image reader
// allocate 1.6 GB before the array was found too large. The constructor
// now checks every array against the file and its block table, so nothing
// can be sized by the extent first.
TEST(VtiReader, ExtentsBeyondTheFileAreRefusedAtOpening)
{
    // In huge.vti the size word agrees with the extent, 1e8 x 16 = 1.6e9 bytes, so only the real
    // file length exposes it. In table.vti 64 x 64 = 4096 cells fit one block, but its compressed
    // size of 2000000 is followed by a single byte. In count.vti zero blocks are to hold 4096
    // values.
    const struct
    {
        const char* name;
        std::string file;
        std::string what;
    } cases[] = {
        {"huge.vti", materialsFile("0 100000000 0 4 0 4", false, words({1600000000}) + std::string(64, '\1')),
         "the array Materials is larger than the file can hold"},
        {"table.vti", materialsFile("0 64 0 64 0 1", true, words({1, 32768, 4096, 2000000}) + "x"),
         "the blocks of Materials end past the end of the file"},
        {"count.vti", materialsFile("0 64 0 64 0 1", true, words({0, 32768, 4096})),
         "the blocks of Materials do not hold its values"},
    };
    for (const auto& c : cases) {
        store(c.name, c.file);
        // Nothing but the constructor runs here. A check moved to readField or valueAt would make
        // this fail.
        EXPECT_EQ(fatalMessage([&] { VtiReader r(c.name); }),
                  "The VTI file " + std::string(c.name) + " is damaged: " + c.what + ".")
            << c.name;
    }
    // The same layout with an extent the file holds.
    store("fits.vti", materialsFile("0 2 0 2 0 1", false, words({4}) + "\1\2\3\4"));
    VtiReader r("fits.vti");
    EXPECT_EQ(r.wholeExtent(), (std::array<std::uint64_t, 6>{0, 2, 0, 2, 0, 1}));
    // Voxel 1 1 0 has the index 1 + 2 x 1 = 3 and so reads the fourth byte, 4.
    r.readField("Materials");
    EXPECT_EQ(r.valueAt<double>(0, 1, 1, 0), 4.0);
}

// 400,000 nested header elements crashed the reader releasing them. A
// million are refused at the first level too many, quickly and with little
// memory.
TEST(VtiReader, AMillionNestedHeaderElementsAreRefusedQuickly)
{
    constexpr int million = 1000000;
    // VTKFile is the outermost element, and the loops add 999999 more inside it, which makes the
    // million. At seven characters a level the text is about 7 MB.
    std::string file = "<?xml version=\"1.0\"?>\n<VTKFile type=\"ImageData\" byte_order=\"LittleEndian\">";
    for (int i = 1; i < million; ++i)
        file += "<a>";
    for (int i = 1; i < million; ++i)
        file += "</a>";
    store("deep.vti", file + "<AppendedData encoding=\"raw\">_");
    // The reader is built through runInChild so that the time and memory of this one construction
    // come back with the outcome.
    const testing::ChildRun run = testing::runInChild([] { VtiReader r("deep.vti"); });
    ASSERT_TRUE(run.exited);
    ASSERT_TRUE(run.refused);
    EXPECT_EQ(run.message, "The VTI file deep.vti is damaged: its header has nesting deeper than 10000 levels.");
    EXPECT_LT(run.seconds, 2.0);
    EXPECT_LT(run.memoryKb, 200L * 1024);
}

// Arrays of several MiB, plain and compressed, read back exactly in file
// order, backwards and in a scattered order: the plain values come through
// windows of the file, the compressed ones through batches of blocks.
TEST(VtiReader, ReadsLargeArraysInAnyOrder)
{
    constexpr std::uint64_t nx = 80, ny = 64, nz = 48;
    const auto value = [](std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        // Every voxel gets a different number, and the largest, 3 x 476379 = 1429137, lies below
        // 2^24. A 4-byte float holds it exactly, so the check can compare with == and no
        // tolerance.
        return double(c + 1) * double(x + 100 * y + 10000 * z);
    };
    for (const bool compressed : {false, true}) {
        const std::string name = compressed ? "large_zlib.vti" : "large_raw.vti";
        {
            VtiWriter w(name, compressed, false, nx, ny, nz);
            w.addField<double>(
                "v", nullptr, nullptr,
                [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
                    double* b) {
                    for (std::uint64_t c = 0; c < 3; ++c)
                        b[c] = value(c, x, y, z);
                },
                {0, 1, 2}, "", "");
            w.announceExport();
        }
        VtiReader r(name);
        r.readField("v");
        if (compressed) {
            // Rounded-up division: 80 x 64 x 48 voxels of 12 bytes are 2949120 bytes, exactly 90
            // blocks of 32768.
            ASSERT_EQ(r.blockCount(), (nx * ny * nz * 12 + 32767) / 32768);
        }
        const std::uint64_t count = nx * ny * nz * 3;
        const auto check = [&](std::uint64_t k) {
            // Takes the running index apart in file order: component fastest, then x, y and z. For
            // k = 241 the component is 1 and the voxel 80, which is x = 0, y = 1, z = 0.
            const std::uint64_t c = k % 3, x = k / 3 % nx, y = k / 3 / nx % ny, z = k / 3 / nx / ny;
            return r.valueAt<double>(c, x, y, z) == value(c, x, y, z);
        };
        // Mismatches are counted rather than asserted one by one, as there are 737280 values per
        // pass. The count is not reset between passes, so an error in file order also fails the
        // two later expectations.
        std::uint64_t wrong = 0;
        for (std::uint64_t k = 0; k < count; ++k)
            wrong += !check(k);
        EXPECT_EQ(wrong, 0u) << name << " in file order";
        // The decrement sits in the condition so that the unsigned index runs from count - 1 down
        // to 0 without wrapping.
        for (std::uint64_t k = count; k-- > 0;)
            wrong += !check(k);
        EXPECT_EQ(wrong, 0u) << name << " backwards";
        // Jumps of a prime stride through the whole array.
        for (std::uint64_t k = 0, at = 0; k < 5000; ++k, at = (at + 1000003) % count)
            wrong += !check(at);
        EXPECT_EQ(wrong, 0u) << name << " scattered";
    }
}

// A damaged block is found when the batch that holds it is inflated, and
// named by its place in the array.
TEST(VtiReader, NamesTheDamagedBlockOfABatch)
{
    {
        // 32 x 32 x 32 values of 4 bytes are 131072 bytes, exactly four blocks of 32768. The
        // header of this file is reused below in front of hand-made blocks.
        VtiWriter w("blocks.vti", true, false, 32, 32, 32);
        w.addField<double>(
            "f", nullptr, nullptr,
            [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* b) {
                b[0] = 0;
            },
            {0}, "", "");
        w.announceExport();
    }
    const std::string good = contents("blocks.vti");
    const std::size_t data = good.find("raw\">_") + 6;
    // Four blocks of 32768 zero bytes, the fourth one short by 2768.
    std::vector<std::string> blocks;
    for (const std::size_t length : {32768, 32768, 32768, 30000}) {
        std::vector<Bytef> packed(compressBound(length));
        uLongf size = packed.size();
        const std::string zeros(length, '\0');
        compress(packed.data(), &size, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size());
        blocks.emplace_back(reinterpret_cast<char*>(packed.data()), size);
    }
    std::string file = good.substr(0, data);
    // Appends a little-endian word to the file, unlike the helper of the same name in
    // DamagedFiles, which overwrites one.
    const auto word = [&file](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file += static_cast<char>(value >> (8 * i));
    };
    // Block count, block size and last block size come first. The last one claims a full 32768,
    // which the 30000 bytes of the fourth block contradict. The compressed sizes follow, then the
    // blocks without gaps, because a block's position is the sum of the sizes before it.
    word(4);
    word(32768);
    word(32768);
    for (const std::string& b : blocks)
        word(static_cast<std::uint32_t>(b.size()));
    for (const std::string& b : blocks)
        file += b;
    file += "\n  </AppendedData>\n</VTKFile>\n";
    store("damagedBlock.vti", file);
    // The value asked for lies in the intact block 0. The refusal names block 3 because all four
    // blocks are inflated in the same batch.
    EXPECT_EQ(fatalMessage([] {
                  VtiReader r("damagedBlock.vti");
                  r.readField("f");
                  r.valueAt<double>(0, 0, 0, 0);
              }),
              "The VTI file damagedBlock.vti is damaged: block 3 of f inflates to 30000 bytes instead of 32768.");
    // Jumping straight to the second block inflates that block alone.
    VtiReader r("damagedBlock.vti");
    r.readField("f");
    // Voxel 0 0 8 has the index 8 x 1024 = 8192, at byte 32768, the first of block 1. The damaged
    // block 3 is not touched, so the value is delivered.
    EXPECT_EQ(r.valueAt<double>(0, 0, 0, 8), 0.0);

    // Blocks 0 to 2 are not zlib streams at all: values that lie only in
    // block 3 (z from 24) read without inflating them.
    std::string skipped = good.substr(0, data);
    const auto put = [&skipped](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            skipped += static_cast<char>(value >> (8 * i));
    };
    std::vector<Bytef> packed(compressBound(32768));
    uLongf packedSize = packed.size();
    // 8192 floats of 1.0 fill one block of 32768 bytes. They are copied as they lie in memory,
    // which matches the file on a little-endian host.
    const std::vector<Bytef> ones = [] {
        std::vector<float> v(8192, 1.0f);
        std::vector<Bytef> b(32768);
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    }();
    compress(packed.data(), &packedSize, ones.data(), ones.size());
    put(4);
    put(32768);
    put(32768);
    // Three compressed sizes of 40 bytes account for the 120 filler bytes added below. The two
    // must agree, or block 3 would be looked for at the wrong place.
    for (int k = 0; k < 3; ++k)
        put(40);
    put(static_cast<std::uint32_t>(packedSize));
    skipped += std::string(120, '\x5a');
    skipped.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    skipped += "\n  </AppendedData>\n</VTKFile>\n";
    store("lastBlockOnly.vti", skipped);
    VtiReader last("lastBlockOnly.vti");
    last.readField("f");
    // z = 24 starts at byte 24 x 4096 = 98304 = 3 x 32768, the first value of block 3. Voxel 31 31
    // 31 is its last.
    EXPECT_EQ(last.valueAt<double>(0, 0, 0, 24), 1.0);
    EXPECT_EQ(last.valueAt<double>(0, 31, 31, 31), 1.0);
    // z = 23 starts at byte 94208, inside block 2, which is no zlib stream. A stream that cannot
    // be inflated gives this general message, not the one naming file and block.
    EXPECT_EQ(fatalMessage([&] { last.valueAt<double>(0, 0, 0, 23); }), "Error while decompressing the image data");
}

}  // namespace
}  // namespace tessaro::fft

namespace tessaro::fft {
namespace {

// A copy of components (2, 0) over the whole grid of a file in two pieces
// crosses the piece boundary once and puts component 2 first; a component
// listed twice lands at its later position.
TEST(VtiReader, CopyArrayMapsListedComponents)
{
    VtiWriter w("copy.vti", true, false, NX, NY, NZ);
    w.setPieceByteLimit(200);
    testing::addFormatFields(w, false);
    w.announceExport();
    // The copy is meant to cross from one piece to the next, so the test is worth nothing if the
    // limit left a single file.
    ASSERT_GT(w.pieceExtents().size(), 1u);
    VtiReader r("copy.pvti");
    r.readField("v");
    // No expected value is negative, so an entry the copy leaves out keeps its -7 and is noticed.
    std::vector<double> target(2 * NX * NY * NZ, -7.0);
    std::uint64_t calls = 0;
    std::uint64_t previous = 0;
    bool ordered = true;
    // The extent is half-open on each axis. The first argument of the callback is the position in
    // the list, not the component: position 0 receives component 2, that is 2f.
    r.copyArray<double>({0, NX, 0, NY, 0, NZ}, {2, 0},
                        [&](std::size_t k, std::uint64_t x, std::uint64_t y, std::uint64_t z, double value) {
                            const std::uint64_t i = x + NX * (y + NY * z);
                            // Equal indices are allowed because each voxel is reported twice, once
                            // per listed component.
                            ordered = ordered && i >= previous;
                            previous = i;
                            target[2 * i + k] = value;
                            ++calls;
                        });
    EXPECT_TRUE(ordered) << "voxels in file order";
    EXPECT_EQ(calls, 2 * NX * NY * NZ);
    for (std::uint64_t i = 0; i < NX * NY * NZ; ++i) {
        const auto p = std::array<std::uint64_t, 3>{i % NX, (i / NX) % NY, i / (NX * NY)};
        ASSERT_EQ(target[2 * i], 2 * testing::f(p[0], p[1], p[2])) << i;
        ASSERT_EQ(target[2 * i + 1], testing::f(p[0], p[1], p[2])) << i;
    }
    std::vector<int> positions;
    // Component 0 stands at position 1, and component 1 at positions 0 and 2, of which the later
    // counts. In file order that gives 1, then 2, and position 0 is never reported.
    r.copyArray<double>({0, 1, 0, 1, 0, 1}, {1, 0, 1},
                        [&](std::size_t k, std::uint64_t, std::uint64_t, std::uint64_t, double) {
                            positions.push_back(int(k));
                        });
    EXPECT_EQ(positions, (std::vector<int>{1, 2}));
}

// copyToImage fills only the slab it is given, with the listed components
// in list order, from a parallel file of several pieces.
TEST(VtiReader, CopyToImageFillsTheSlab)
{
    VtiWriter w("slab.vti", true, false, NX, NY, NZ);
    w.setPieceByteLimit(200);
    testing::addFormatFields(w, false);
    w.announceExport();
    VtiReader r("slab.pvti");
    r.readField("v");
    struct Image
    {
        // Starts filled with -7, which neither f nor 2f can be, so a write outside the slab or a
        // gap inside it shows up.
        std::vector<double> values = std::vector<double>(2 * NX * NY * NZ, -7.0);
        // This is how copyToImage reaches its target: the position in the component list first,
        // then the voxel in coordinates of the whole grid, not of the slab.
        double& at(std::uint64_t k, std::uint64_t x, std::uint64_t y, std::uint64_t z)
        {
            return values[2 * (x + NX * (y + NY * z)) + k];
        }
    } image;
    const std::uint64_t from = 1, to = NX - 1;
    // Upper bounds are exclusive: x runs from 1 to 3, y over the whole axis, and z from 1 to 2.
    r.copyToImage(image, from, to, 0, NY, 1, NZ, {2, 0});
    for (std::uint64_t z = 0; z < NZ; ++z)
        for (std::uint64_t y = 0; y < NY; ++y)
            for (std::uint64_t x = 0; x < NX; ++x) {
                const bool inside = x >= from && x < to && z >= 1;
                // The local f hides the function of that name, so the call has to name its
                // namespace.
                const double f = testing::f(x, y, z);
                ASSERT_EQ(image.at(0, x, y, z), inside ? 2 * f : -7.0) << x << " " << y << " " << z;
                ASSERT_EQ(image.at(1, x, y, z), inside ? f : -7.0) << x << " " << y << " " << z;
            }
}

// Counts the entries of /proc/self/fd, so it needs Linux. The directory being listed is open as
// well and counts itself, so only differences between two results mean anything.
std::size_t openFiles()
{
    return std::size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                     std::filesystem::directory_iterator()));
}

// Every reader of a .pvti tree keeps its file open until it is deleted; a
// deleted piece takes the readers of its own pieces with it.
TEST(VtiReader, DeletingAPieceClosesTheFilesOfItsTree)
{
    ASSERT_EQ(writeFormatFile("pieces.vti", true, 420).size(), 4u);
    // outer.pvti: one piece, the whole of pieces.pvti (itself three pieces).
    std::string master = contents("pieces.pvti");
    const std::size_t first = master.find("    <Piece ");
    const std::size_t end = master.find("  </PImageData>");
    ASSERT_LT(first, end);
    // Everything from the first Piece line up to the closing tag is swapped for one piece that is
    // itself a master, which gives a tree of three levels.
    master.replace(first, end - first, "    <Piece Extent=\"0 5 0 4 0 3\" Source=\"pieces.pvti\"/>\n");
    store("outer.pvti", master);

    const std::size_t before = openFiles();
    {
        VtiReader outer("outer.pvti");
        ASSERT_EQ(outer.pieces().size(), 1u);
        // Five files are open: outer.pvti, pieces.pvti and its three pieces.
        EXPECT_EQ(openFiles(), before + 5);
        outer.readField("f");
        EXPECT_EQ(outer.valueAt<double>(0, 4, 3, 2), f(4, 3, 2));
        outer.deletePiece(0);
        EXPECT_TRUE(outer.pieces().empty());
        EXPECT_EQ(openFiles(), before + 1);
        // With no piece left, a further call has to leave the reader usable and the file count
        // alone.
        outer.deletePiece(0);
    }
    EXPECT_EQ(openFiles(), before);
    {
        VtiReader r("pieces.pvti");
        r.readField("f");
        // This value comes from piece 0, which is deleted next, so later reads cannot go on using
        // the piece that served last.
        EXPECT_EQ(r.valueAt<double>(0, 0, 1, 1), f(0, 1, 1));
        r.deletePiece(0);
        ASSERT_EQ(r.pieces().size(), 2u);
        // The remaining pieces move up: the former second piece, x from 2 to 3, is now at index 0.
        // The master and two pieces stay open.
        EXPECT_EQ(r.pieces()[0].extent, (Extent{2, 4, 0, 4, 0, 3}));
        EXPECT_EQ(openFiles(), before + 3);
        EXPECT_EQ(r.valueAt<double>(0, 4, 3, 2), f(4, 3, 2));
        // x = 1 belonged to the deleted piece. The gap is reported when the value is asked for,
        // not when the piece is deleted.
        EXPECT_NE(fatalMessage([&] { r.valueAt<double>(0, 1, 0, 0); }).find("no piece holds the voxel"),
                  std::string::npos);
    }
    EXPECT_EQ(openFiles(), before);
}

// Float values read as bytes go through a 16-bit integer and keep its low
// byte: 300.7 gives 44, -1.5 gives 255, 40000.5 (0x9C40) gives 64 and
// -40000.5 (0x63C0 as 16 bits) gives 192; a value without an integer part
// gives 0.
TEST(VtiReader, FloatsReadAsBytesWrapThroughSixteenBits)
{
    const double values[] = {300.7, -1.5, 40000.5, -40000.5, std::nan("")};
    // Traced for the first value: 300.7 is cut to 300 = 0x012C, whose low byte 0x2C is 44. NaN
    // stands for the values without an integer part.
    const int expected[] = {44, 255, 64, 192, 0};
    VtiWriter w("bytes.vti", false, false, 5, 1, 1);
    w.addField<double>(
        "s", nullptr, nullptr,
        [&values](std::uint64_t x, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                  double* b) { b[0] = values[x]; },
        {0}, "", "");
    w.announceExport();
    VtiReader r("bytes.vti");
    r.readField("s");
    // The byte is turned into an int so that a failure prints a number instead of a character.
    for (std::uint64_t x = 0; x < 5; ++x)
        EXPECT_EQ(int(r.valueAt<unsigned char>(0, x, 0, 0)), expected[x]) << values[x];
}

}  // namespace
}  // namespace tessaro::fft
