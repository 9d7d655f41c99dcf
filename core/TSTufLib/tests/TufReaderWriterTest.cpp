/*
 * Writes containers through the image and array writers of TufFile, reads them back and compares
 * records, header text, progress reports and exact error messages. A shared set of records
 * covering ten element types feeds both a round trip through the library's own readers and a
 * comparison with a Python script that prints what it finds in the same file. Two helpers carry
 * most cases: one gives each running test its own directory, the other turns a thrown error into
 * text. Within a container the order is fixed: open, write a block, update the header for it,
 * images before arrays, then close by call or by destructor before the file is opened for reading.
 */
#include "core/TSTufLib/TUFOperationCancelled.h"
#include "core/TSTufLib/TufArrayReader.h"
#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageReader.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSTufLib/TufKeys.h"
#include "core/testsupport/TestDir.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <sys/resource.h>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Works only while a test is running, because current_test_info() is null outside one. The
// directory carries the test's name, so two tests may use the same file name without meeting.
std::string pathOf(const char* name)
{
    const fs::path dir = testing::testDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    return (dir / name).string();
}

// Turns the outcome of an action into a string, so that one EXPECT_EQ checks both that it threw
// and what it said. Exceptions other than the two kinds caught here pass through and fail the
// calling test.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    } catch (const StringMap::KeyNotFound& e) {
        return e.message;
    }
    // Differs from the expected messages, so an action that wrongly succeeds shows up as a
    // readable mismatch.
    return "(no error)";
}

// The members stand in the order of the type indices 0 to 9 that expectedColumns() switches on.
// With the usual 64-bit alignment there are gaps after u16 and after u32, and the size is 48
// bytes.
struct AllTypes
{
    double d;
    float f;
    std::int8_t i8;
    std::uint8_t u8;
    std::int16_t i16;
    std::uint16_t u16;
    std::int32_t i32;
    std::uint32_t u32;
    std::int64_t i64;
    std::uint64_t u64;
};

TufStructArray describeAllTypes()
{
    // This record only serves to show where each member lies. The description outlives it and is
    // applied to other records through offsets.
    AllTypes r{};
    TufStructArray a(sizeof(AllTypes));
    a.addField(r, r.d, "d", "m/s");
    a.addField(r, r.f, "f", "Pa");
    a.addField(r, r.i8, "i8", "1");
    a.addField(r, r.u8, "u8", "1");
    a.addField(r, r.i16, "i16", "1");
    a.addField(r, r.u16, "u16", "1");
    a.addField(r, r.i32, "i32", "1");
    a.addField(r, r.u32, "u32", "1");
    a.addField(r, r.i64, "i64", "1");
    a.addField(r, r.u64, "u64", "1");
    return a;
}

// Records covering the extremes of every type; value-initialised, so that the
// padding is zero and whole records compare with memcmp.
std::vector<AllTypes> sampleRecords(std::size_t n, std::uint64_t seed)
{
    std::vector<AllTypes> v(n);
    // The first five records take values that an ordinary comparison or a conversion through text
    // could lose: NaN, negative zero, infinity, the smallest denormal and the largest magnitude.
    const double specialD[] = {std::numeric_limits<double>::quiet_NaN(), -0.0, -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max()};
    const float specialF[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::lowest()};
    for (std::size_t k = 0; k < n; ++k) {
        // Unsigned multiplication wraps modulo 2^64, which spreads the bits over the integer
        // columns. For k = 0 and seed 1, h is the constant itself: i8 gets 0x15 = 21, u8 gets 0x7C
        // = 124 and i16 gets 0x7F4A = 32586. The seed alters the integer columns only; d and f
        // depend on k alone.
        const std::uint64_t h = (k + seed) * 0x9E3779B97F4A7C15ull;
        // From k = 5 on the values are plain fractions of both signs: k = 5 gives about -1.5 and k
        // = 7 about 0.7.
        v[k].d = k < 5 ? specialD[k] : static_cast<double>(k) * 1.1 - 7.0;
        v[k].f = k < 5 ? specialF[k] : static_cast<float>(k) * 0.3f - 2.0f;
        v[k].i8 = static_cast<std::int8_t>(h);
        v[k].u8 = static_cast<std::uint8_t>(h >> 8);
        v[k].i16 = static_cast<std::int16_t>(h >> 16);
        v[k].u16 = static_cast<std::uint16_t>(h >> 24);
        v[k].i32 = static_cast<std::int32_t>(h >> 32);
        v[k].u32 = static_cast<std::uint32_t>(h >> 20);
        v[k].i64 = static_cast<std::int64_t>(h * 3);
        v[k].u64 = h;
    }
    return v;
}

// Compares bytes because == would call equal NaNs different and would not tell -0.0 from 0.0. The
// sizes are compared first, so memcmp never runs past the shorter vector.
bool sameBytes(const std::vector<AllTypes>& a, const std::vector<AllTypes>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(AllTypes)) == 0;
}

constexpr std::uint64_t nx = 3, ny = 4, nz = 5;
// A corner image has one more element than cells along each axis: 4 * 5 * 6 = 120 elements for 3 x
// 4 x 5 cells.
constexpr std::uint64_t cornerElements = (nx + 1) * (ny + 1) * (nz + 1);
const std::vector<std::string> corner3 = {"corner", "corner", "corner"};
const std::vector<std::string> center3 = {"center", "center", "center"};

// Holds the expected data for the whole life of a test, as the same records are handed to the
// writers and later compared with what was read. The seeds differ so that mixing up two blocks
// shows in the integer columns.
struct Content
{
    std::vector<AllTypes> position = sampleRecords(cornerElements, 1);
    std::vector<AllTypes> field = sampleRecords(cornerElements, 2);
    std::vector<AllTypes> table = sampleRecords(7, 3);
};

// Two corner images (one record per element, then column by column), a table
// of 7 rows and an empty table, all with the ten element types.
void writeContent(const std::string& path, Content& c)
{
    TufFile f(path);
    f.setHeaderLength(2048);  // room for the block descriptions added after open
    // A failed ASSERT leaves only this helper, which is why it returns void. The calling test
    // continues and then fails on its own checks.
    ASSERT_NE(f.openTyped(0, "TST1"), nullptr) << f.getErrorMessage();
    // The last argument selects the layout: true stores whole records one after another (Order
    // position), false stores each column in full before the next (Order field).
    auto position = f.makeImageWriter("Position", {describeAllTypes()}, nx, ny, nz, corner3, true);
    position->setMeaning("samples");
    position->setFormat("aos");
    position->write(cornerElements, {c.position.data()});
    // The header entry is made from what has been written so far, so this call has to follow the
    // writes of its block and come before the next block is started.
    position->updateFileHeader();
    auto field = f.makeImageWriter("Field", {describeAllTypes()}, nx, ny, nz, corner3, false);
    field->write(cornerElements, {c.field.data()});
    field->updateFileHeader();
    auto table = f.makeArrayWriter("Table", {describeAllTypes()});
    table->write(3, {c.table.data()});
    // A second write appends to the same table. The first call took records 0 to 2, so the pointer
    // moves on by 3 and the block ends with 7 rows.
    table->write(4, {c.table.data() + 3});
    table->updateFileHeader();
    // No write at all: the header update alone must register a table with 0 rows.
    auto empty = f.makeArrayWriter("Empty", {describeAllTypes()});
    empty->updateFileHeader();
    // Closing explicitly makes a failure visible here, where the destructor could not report it to
    // the test.
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

// Bits must survive both layouts, chunked appends and the empty table, and the header must give
// the same names, types and units that were described on writing.
TEST(TufReaderWriterTest, RoundTripsAllTenTypesBitForBit)
{
    const std::string path = pathOf("all.tuf");
    Content c;
    writeContent(path, c);

    TufFile f(path);
    ASSERT_NE(f.openTyped(1, "TST1"), nullptr) << f.getErrorMessage();
    // Blocks are numbered from 1 in the order of writing, so Image2 is Field.
    EXPECT_STREQ(f.get("Image2:Order"), "field");
    EXPECT_STREQ(f.get("EntriesOfImages"), "10,10");
    EXPECT_STREQ(f.get("Array1:Types"), "double,float,int8,uint8,int16,uint16,int32,uint32,int64,uint64");
    EXPECT_STREQ(f.get("Array1:Units"), "m/s,Pa,1,1,1,1,1,1,1,1");

    std::vector<AllTypes> back(cornerElements);
    auto position = f.makeImageReader("Position", {describeAllTypes()});
    EXPECT_EQ(position->numberOfElements(), cornerElements);
    EXPECT_EQ(position->read({back.data()}), cornerElements);
    EXPECT_TRUE(sameBytes(back, c.position));
    // The two queries differ for a corner image: getDimensions() gives elements (4, 5, 6),
    // getHeaderDimensions() gives the cells stored as Nx, Ny, Nz (3, 4, 5).
    std::uint64_t dims[3];
    position->getDimensions(dims[0], dims[1], dims[2]);
    EXPECT_EQ(std::vector<std::uint64_t>(dims, dims + 3), (std::vector<std::uint64_t>{4, 5, 6}));
    position->getHeaderDimensions(dims[0], dims[1], dims[2]);
    EXPECT_EQ(std::vector<std::uint64_t>(dims, dims + 3), (std::vector<std::uint64_t>{3, 4, 5}));
    EXPECT_EQ(position->getMeaning(), "samples");
    EXPECT_EQ(position->getFormat(), "aos");

    std::vector<AllTypes> fieldBack(cornerElements);
    // Lookup by number instead of by name, counted from 1 as in the header keys.
    auto field = f.makeImageReader(2, {describeAllTypes()});
    // In column order the file side is described by one array per column, hence ten arrays for one
    // image.
    EXPECT_EQ(field->getFileArrays().size(), 10u);
    EXPECT_EQ(field->read({fieldBack.data()}), cornerElements);
    EXPECT_TRUE(sameBytes(fieldBack, c.field));
    // No meaning or format was set for this image, so the defaults come back: the word unknown and
    // an empty string.
    EXPECT_EQ(field->getMeaning(), "unknown");
    EXPECT_EQ(field->getFormat(), "");

    std::vector<AllTypes> tableBack(7);
    auto table = f.makeArrayReader("Table", {describeAllTypes()});
    EXPECT_EQ(table->read({tableBack.data()}), 7u);
    EXPECT_TRUE(sameBytes(tableBack, c.table));
    auto empty = f.makeArrayReader("Empty", {describeAllTypes()});
    EXPECT_EQ(empty->numberOfElements(), 0u);
    // Reading an empty table is not an error; it returns 0 records.
    EXPECT_EQ(empty->read({tableBack.data()}), 0u);
    EXPECT_EQ(f.getPrefix(), "");
}

// The text a reader of the bytes alone must find: floating columns as the bit
// patterns of their values.
std::string expectedColumns(const char* kind, const char* block, const std::vector<AllTypes>& v)
{
    // Gives one line per column: kind, block name, column name, type name, record count and then
    // the values. A block without records still yields its ten lines, each ending after the count
    // 0.
    const TufStructArray a = describeAllTypes();
    std::ostringstream out;
    for (std::size_t c = 0; c < a.fieldCount(); ++c) {
        const auto& field = a.field(c);
        out << kind << ' ' << block << ' ' << field.name << ' ' << TufConvert::getTypeName(field.type) << ' '
            << v.size();
        for (const AllTypes& r : v) {
            const auto* p = reinterpret_cast<const unsigned char*>(&r) + field.structOffset;
            out << ' ';
            // Cases 0 and 1 print the bits as an unsigned integer, so -0.0 becomes
            // 9223372036854775808 and no rounding or NaN spelling can differ between the two
            // programs. The integer cases name the member directly, which holds only as long as
            // AllTypes has one member per type.
            switch (field.type) {
            // Copying with memcpy reads the representation without breaking the aliasing rules.
            case 0: { std::uint64_t x; std::memcpy(&x, p, 8); out << x; break; }
            case 1: { std::uint32_t x; std::memcpy(&x, p, 4); out << x; break; }
            // The cast is needed because a stream would print an 8-bit integer as a character.
            case 2: out << static_cast<int>(r.i8); break;
            case 3: out << static_cast<int>(r.u8); break;
            case 4: out << r.i16; break;
            case 5: out << r.u16; break;
            case 6: out << r.i32; break;
            case 7: out << r.u32; break;
            case 8: out << r.i64; break;
            default: out << r.u64; break;
            }
        }
        out << '\n';
    }
    return out.str();
}

// Guards against a writer and reader that share the same mistake: the values are also taken from
// the file by a separate script and compared as text.
TEST(TufReaderWriterTest, IndependentReaderFindsTheSameValuesFromTheHeaderAlone)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "no Python interpreter with numpy";
    const std::string path = pathOf("python.tuf");
    Content c;
    writeContent(path, c);

    QProcess python;
    python.start(QString::fromUtf8(TESSARO_PYTHON),
                 {(QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/core/TSTufLib/tests/read_container.py")),
                  QString::fromStdString(path)});
    // Also false when the interpreter cannot be started or needs more than 60 seconds, so a
    // hanging script cannot block the run.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The order of the blocks is that of writeContent(), images before arrays. The comparison
    // covers the whole output, so an extra or missing line fails too.
    const std::string expected = expectedColumns("Image", "Position", c.position)
                                 + expectedColumns("Image", "Field", c.field)
                                 + expectedColumns("Array", "Table", c.table)
                                 + expectedColumns("Array", "Empty", {});
    EXPECT_EQ(python.readAllStandardOutput().toStdString(), expected);
}

// A single Vec3 member expands to three columns, with X, Y and Z appended to the name given in
// addField().
struct Velocity
{
    Vec3<double> v;
};

TEST(TufReaderWriterTest, DescribesAnImageInTheHeaderInOrder)
{
    const std::string path = pathOf("velocity.tuf");
    Velocity records[8];
    for (int i = 0; i < 8; ++i)
        records[i].v = {i + 0.5, -i - 0.25, i * 1e10};
    {
        // The scope matters: the destructor has to finish the file before its bytes are read
        // below.
        TufFile f(path);
        ASSERT_NE(f.openTyped(0, "VAP1"), nullptr);
        TufStructArray velocity(sizeof(Velocity));
        velocity.addField(records[0], records[0].v, "Velocity", "1");
        auto w = f.makeImageWriter("Velocity", {velocity}, 2, 2, 2, center3, true);
        w->write(8, {records});
        w->updateFileHeader();
    }
    const std::string bytes = testing::readFile(path);
    // Without setHeaderLength() the header area takes 512 bytes. The 8 records of three doubles
    // follow directly, 704 bytes in all.
    ASSERT_EQ(bytes.size(), 512u + 8 * 24);
    const std::string tail = "Nx 2\nNy 2\nNz 2\nNumberOfImages 1\nEntriesOfImages 3\nNamesOfImages Velocity\n"
                             "Image1:Names VelocityX,VelocityY,VelocityZ\nImage1:Order position\n"
                             "Image1:Grids center,center,center\nImage1:Meaning unknown\n"
                             "Image1:Types double,double,double\nImage1:Units 1,1,1\n";
    // Only the text from Nx onwards is pinned; what the header holds before it is not checked
    // here.
    const std::size_t at = bytes.find("Nx 2\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at, tail.size()), tail);
    // After the last line the header is filled with spaces up to byte 510, and byte 511, the last
    // of the area, is something other than a space.
    EXPECT_EQ(bytes.find_first_not_of(' ', at + tail.size()), 511u);
    EXPECT_EQ(std::memcmp(bytes.data() + 512, records, sizeof(records)), 0);
}

// 100^3 voxels of three doubles, stored one way or the other.
constexpr std::uint64_t bigN = 100;
constexpr std::uint64_t bigElements = bigN * bigN * bigN;

// Fields added without an offset follow one another, so this describes packed records with X at 0,
// Y at 8 and Z at 16.
TufStructArray threeDoubles()
{
    TufStructArray a(24);
    a.addField<double>("X", "1");
    a.addField<double>("Y", "1");
    a.addField<double>("Z", "1");
    return a;
}

// Call k happens before chunk k is transferred and reports 100 * k / chunks, rounded down. With 31
// chunks that gives 0, 3, 6 and so on to 96, so 100 appears only when there are more calls than
// chunks.
std::vector<std::uint64_t> expectedPercentages(std::uint64_t calls, std::uint64_t chunks)
{
    std::vector<std::uint64_t> p;
    for (std::uint64_t k = 0; k < calls; ++k)
        p.push_back(100 * k / chunks);
    return p;
}

// Chunks hold 32768 records, so the million records need 31 chunks, the last one partly filled.
// Both layouts are checked in both directions, since they count their chunks differently.
TEST(TufReaderWriterTest, ReportsProgressOncePerChunk)
{
    const std::string path = pathOf("big.tuf");
    std::vector<double> data(3 * bigElements);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<double>(i);
    std::vector<std::uint64_t> seen;
    const TufBase::ProgressCallback record = [&](std::uint64_t percent) {
        seen.push_back(percent);
        return true;
    };
    {
        TufFile f(path);
        f.setHeaderLength(1024);
        ASSERT_NE(f.openTyped(0, "VAP1"), nullptr);
        auto records = f.makeImageWriter("Records", {threeDoubles()}, bigN, bigN, bigN, center3, true);
        records->write(bigElements, {data.data()}, record);
        records->updateFileHeader();
        EXPECT_EQ(seen, expectedPercentages(31, 31));
        seen.clear();
        auto columns = f.makeImageWriter("Columns", {threeDoubles()}, bigN, bigN, bigN, center3, false);
        columns->write(bigElements, {data.data()}, record);
        columns->updateFileHeader();
        // Each of the three columns is transferred in 31 chunks, which makes 93 calls, while the
        // total is taken over all values: 3000000 / 32768 rounds up to 92. The last call therefore
        // reports 100 * 92 / 92 = 100.
        EXPECT_EQ(seen, expectedPercentages(93, 92));
        ASSERT_TRUE(f.close());
    }

    TufFile f(path);
    ASSERT_NE(f.openTyped(1, "VAP1"), nullptr);
    std::vector<double> back(3 * bigElements);
    seen.clear();
    auto records = f.makeImageReader("Records", {threeDoubles()});
    EXPECT_EQ(records->read({back.data()}, record), bigElements);
    EXPECT_EQ(seen, expectedPercentages(31, 31));  // 0, 3, 6, ... 96
    EXPECT_EQ(back, data);

    // Records of another layout go through the chunk buffer: the same chunks,
    // and columns matched by name even where the record size is the same.
    TufStructArray reversed(24);
    reversed.addField<double>(16, "X", "1");
    reversed.addField<double>(8, "Y", "1");
    reversed.addField<double>(0, "Z", "1");
    seen.clear();
    auto again = f.makeImageReader("Records", {reversed});
    EXPECT_EQ(again->read({back.data()}, record), bigElements);
    EXPECT_EQ(seen, expectedPercentages(31, 31));
    // Samples the first record, one inside the first chunk and the very last one, which lies in
    // the partly filled final chunk.
    for (std::size_t i : {std::size_t(0), std::size_t(12345), bigElements - 1}) {
        // X of the file lands at offset 16 and Z at offset 0. For record 12345 the file's X is
        // 37035 and must be found at index 37037.
        EXPECT_EQ(back[3 * i], data[3 * i + 2]);
        EXPECT_EQ(back[3 * i + 2], data[3 * i]);
    }

    seen.clear();
    // Clears the results of the previous read, so that the comparison below can only succeed with
    // newly read values.
    std::fill(back.begin(), back.end(), 0.0);
    auto columns = f.makeImageReader("Columns", {threeDoubles()});
    EXPECT_EQ(columns->read({back.data()}, record), bigElements);
    ASSERT_EQ(seen.size(), 93u);
    EXPECT_EQ(seen, expectedPercentages(93, 92));
    EXPECT_EQ(seen.back(), 100u);
    EXPECT_EQ(back, data);
    // Even one more record is refused: after a complete read of the columns there is no single
    // file position from which the next records could follow.
    EXPECT_EQ(messageOf([&] { columns->read(1); }),
              "TufReaderBase::read(): Read called more than once in Structure-of-Arrays mode. This is not supported "
              "- all data has to be read in a single call!");
}

// A callback that returns false must stop the transfer before the chunk it announces, both when
// writing and when reading.
TEST(TufReaderWriterTest, CancelStopsBeforeTheThirdChunk)
{
    const std::string path = pathOf("cancel.tuf");
    std::vector<double> data(3 * bigElements, 1.0);
    int calls = 0;
    // Returns true for calls 1 and 2 and false for call 3. The counter is shared, so it is set
    // back to 0 before the read.
    const TufBase::ProgressCallback stopAtThird = [&](std::uint64_t) { return ++calls < 3; };
    {
        TufFile f(path);
        ASSERT_NE(f.openTyped(0, "VAP1"), nullptr);
        auto w = f.makeImageWriter("Records", {threeDoubles()}, bigN, bigN, bigN, center3, true);
        try {
            w->write(bigElements, {data.data()}, stopAtThird);
            FAIL() << "the write was not cancelled";
        } catch (const TUFOperationCancelled& e) {
            EXPECT_STREQ(e.what(), "TUF I/O operation cancelled by user!");
        }
        // Two chunks have reached the file: 512 + 2 * 32768 * 24 = 1573376 bytes including the
        // header area.
        EXPECT_EQ(std::ftell(f.getFile()), 512 + 2 * 32768 * 24);
        // Nothing was counted: the header update sees no written voxels.
        EXPECT_NE(messageOf([&] { w->updateFileHeader(); }).find("don't match number of voxels"), std::string::npos);
        // The writer stays usable after a cancel. The complete image is written again from its
        // first record, and the header update then finds the full count.
        w->write(bigElements, {data.data()});
        w->updateFileHeader();
    }

    TufFile f(path);
    ASSERT_NE(f.openTyped(1, "VAP1"), nullptr);
    // The marker -5.0 does not occur in the file, so it shows which records the cancelled read
    // left untouched.
    std::vector<double> back(3 * bigElements, -5.0);
    auto r = f.makeImageReader(1, {threeDoubles()});
    calls = 0;
    EXPECT_THROW(r->read({back.data()}, stopAtThird), TUFOperationCancelled);
    EXPECT_EQ(calls, 3);
    // Two chunks are 65536 records, or 196608 doubles. Index 196607 is the last one filled and
    // 196608 the first one left alone.
    EXPECT_EQ(back[3 * 65536 - 1], 1.0);
    EXPECT_EQ(back[3 * 65536], -5.0);
}

TEST(TufReaderWriterTest, ArrayReadsStopAtTheLastRow)
{
    const std::string path = pathOf("rows.tuf");
    std::int32_t rows[4] = {4, 3, 2, 1};
    {
        TufFile f(path);
        ASSERT_NE(f.openTyped(0, "TPP1"), nullptr);
        TufStructArray a;
        a.addField<std::int32_t>("Type", "1");
        auto w = f.makeArrayWriter("Types", {a});
        w->write(4, {rows});
        w->updateFileHeader();
    }
    TufFile f(path);
    ASSERT_NE(f.openTyped(1, "TPP1"), nullptr);
    TufStructArray a;
    a.addField<std::int64_t>("Type", "1");
    std::int64_t back[4] = {0, 0, 0, 0};
    auto r = f.makeArrayReader("Types", {a});
    // The destination is set once in advance, so the read() calls below pass only a count. The
    // rows are stored as int32 and widened to the caller's int64.
    r->setArrayPointers({back});
    int calls = 0;
    const TufBase::ProgressCallback count = [&](std::uint64_t) { return ++calls > 0; };
    // Asking for 10 rows of a table with 4 returns 4 and writes no more than that, so the
    // 4-element buffer is enough.
    EXPECT_EQ(r->read(10, count), 4u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r->read(10, count), 0u);
    // At the end of the table no chunk is left, so the callback is not called again.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(std::vector<std::int64_t>(back, back + 4), (std::vector<std::int64_t>{4, 3, 2, 1}));
}

// In column order the first five records do not lie together: each column has 24 doubles, so the
// reader has to take 5 and pass over 19 before the next column begins.
TEST(TufReaderWriterTest, PartialReadOfAColumnImageTakesTheFirstValuesOfEachColumn)
{
    const std::string path = pathOf("partial.tuf");
    std::vector<double> data(3 * 24);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<double>(i);
    {
        TufFile f(path);
        ASSERT_NE(f.openTyped(0, "VAP1"), nullptr);
        auto w = f.makeImageWriter("Columns", {threeDoubles()}, 2, 3, 4, center3, false);
        w->write(24, {data.data()});
        w->updateFileHeader();
    }
    TufFile f(path);
    ASSERT_NE(f.openTyped(1, "VAP1"), nullptr);
    // Filled with -1.0, which is not in the data, so that records 5 to 23 can be shown to stay
    // unchanged.
    std::vector<double> back(3 * 24, -1.0);
    auto r = f.makeImageReader(1, {threeDoubles()});
    EXPECT_EQ(r->read(5, {back.data()}), 5u);
    for (std::size_t rec = 0; rec < 24; ++rec) {
        for (std::size_t c = 0; c < 3; ++c)
            EXPECT_EQ(back[3 * rec + c], rec < 5 ? data[3 * rec + c] : -1.0) << rec << " " << c;
    }
}

TEST(TufReaderWriterTest, ConvertsToTheCallersColumnsByName)
{
    const std::string path = pathOf("particles.tuf");
    // The type member is left out of the description below, so it never reaches the file although
    // it lies between the two described members.
    struct FileParticle
    {
        std::int64_t id;
        std::int32_t type;
        double radius;
    };
    const FileParticle particles[3] = {{10, 1, 0.5}, {11, 2, 0.25}, {12, 3, 1.0 / 3.0}};
    {
        TufFile f(path);
        ASSERT_NE(f.openTyped(0, "TPP1"), nullptr);
        TufStructArray a(sizeof(FileParticle));
        a.addField(particles[0], particles[0].id, "ID", "1");
        // The column is stored as float although the member is a double; the conversion takes
        // place while writing.
        a.addField(particles[0], particles[0].radius, "Radius", "m").setTargetType<float>();
        auto w = f.makeArrayWriter("Particles", {a});
        w->write(3, {const_cast<FileParticle*>(particles)});
        w->updateFileHeader();
    }
    TufFile f(path);
    ASSERT_NE(f.openTyped(1, "TPP1"), nullptr);
    EXPECT_STREQ(f.get("Array1:Types"), "int64,float");

    struct UserParticle
    {
        double radius;
        std::int32_t type;
    };
    // The value -7 stands in neither the file nor the particles, so it proves later that a missing
    // optional column leaves its member as it was.
    UserParticle back[3] = {{0, -7}, {0, -7}, {0, -7}};
    TufStructArray mandatoryType(sizeof(UserParticle));
    mandatoryType.addField(back[0], back[0].radius, "Radius", "m");
    mandatoryType.addField(back[0], back[0].type, "Type", "1");
    // Columns are mandatory unless declared otherwise, and a missing one is already reported when
    // the reader is made.
    EXPECT_EQ(messageOf([&] { f.makeArrayReader("Particles", {mandatoryType}); }),
              "TufStructArray::checkIfMandatoryFieldsArePresent(): Missing mandatory fields: Type !");

    TufStructArray optionalType(sizeof(UserParticle));
    optionalType.addField(back[0], back[0].radius, "Radius", "m");
    optionalType.addField(back[0], back[0].type, "Type", "1").setMandatory(false);
    auto r = f.makeArrayReader("Particles", {optionalType});
    EXPECT_EQ(r->read({back}), 3u);
    for (int i = 0; i < 3; ++i) {
        // The expected value takes the same route through float: 0.5 and 0.25 survive exactly, 1/3
        // comes back rounded to float precision.
        EXPECT_EQ(back[i].radius, static_cast<double>(static_cast<float>(particles[i].radius)));
        EXPECT_EQ(back[i].type, -7);
    }

    TufStructArray millimetres;
    millimetres.addField<double>("Radius", "mm");
    double radius[3];
    // Unlike a missing column, a unit mismatch is not noticed here but only when the first read
    // converts the column.
    auto wrongUnit = f.makeArrayReader("Particles", {millimetres});
    EXPECT_EQ(messageOf([&] { wrongUnit->read({radius}); }),
              "TufStructArray::convertTo(): Unit mismatch in column Radius : m != mm");
}

// Which grid names are accepted depends on their order as well: left, bottom, front passes while
// bottom, left, front does not. Corner grids add one element per axis, turning 10 x 20 x 30 cells
// into 11 x 21 x 31 elements.
TEST(TufReaderWriterTest, AcceptsTheDesignedGridCombinations)
{
    struct Case
    {
        std::vector<std::string> grids;
        std::string result;  // element grid, or the error
    };
    const Case cases[] = {
        {{"left", "front", "bottom"}, "10x20x30"},
        {{"left", "bottom", "front"}, "10x20x30"},
        {{"center", "center", "center"}, "10x20x30"},
        {{"center"}, "10x20x30"},
        {{"corner", "corner", "corner"}, "11x21x31"},
        {{"bottom", "left", "front"}, "TufBase::setArrayDims(): Unsupported grid type combination: bottom, left, front"},
        {{"center", "corner", "center"},
         "TufBase::setArrayDims(): Unsupported grid type combination: center, corner, center"},
        {{"left", "front"}, "TufBase::setArrayDims(): Unsupported grid type combination: left, front"},
        {{}, "TufImageReaderBase::setArrayDims(): empty 'grids' specification in TUF file"},
    };
    for (const Case& c : cases) {
        std::string result;
        // The outcome is either a size or a message, and both end up in the same string so that
        // one comparison serves all cases.
        try {
            TufBase::Dims elements{};
            TufBase::setArrayDims({10, 20, 30}, c.grids, elements);
            result = std::to_string(elements[0]) + "x" + std::to_string(elements[1]) + "x"
                     + std::to_string(elements[2]);
        } catch (const std::runtime_error& e) {
            result = e.what();
        }
        EXPECT_EQ(result, c.result);
    }
}

TEST(TufReaderWriterTest, ChecksImageGridsAgainstTheHeader)
{
    TufFile f(pathOf("grids.tuf"));
    ASSERT_NE(f.openTyped(0, "VAP1"), nullptr);
    TufStructArray one;
    one.addField<std::uint8_t>("Phase", "1");
    // Sized for the largest image here, the corner one with 11 * 21 * 31 = 7161 voxels; the center
    // images use the first 6000.
    std::vector<std::uint8_t> voxels(11 * 21 * 31, 1);

    auto corner = f.makeImageWriter("Corner", {one}, 10, 20, 30, {"corner"}, true);
    // 6000 is the number of cells, 10 * 20 * 30, and thus too few for the corner elements. The
    // header update has to notice this.
    corner->write(6000, {voxels.data()});
    EXPECT_EQ(messageOf([&] { corner->updateFileHeader(); }),
              "TufImageWriter:addAdditionalHeaderFields(): Array dimensions 11x21x31 don't match number of voxels "
              "actually written!");
    // The refused update leaves the writer usable: the missing 1161 voxels are appended and the
    // same call then succeeds.
    corner->write(7161 - 6000, {voxels.data()});
    corner->updateFileHeader();

    // A center image may share the file with a corner image, because the header dimensions are
    // cells and those agree.
    auto same = f.makeImageWriter("Same", {one}, 10, 20, 30, {"center"}, true);
    same->write(6000, {voxels.data()});
    EXPECT_NO_THROW(same->updateFileHeader());
    // Swapping nx and ny keeps the count at 6000, so only the comparison with the dimensions
    // already in the header can reject this image.
    auto turned = f.makeImageWriter("Turned", {one}, 20, 10, 30, {"center"}, true);
    turned->write(6000, {voxels.data()});
    EXPECT_EQ(messageOf([&] { turned->updateFileHeader(); }),
              "TufImageWriter: Dimensions (nx,ny,nz) already given in file header don't match dimensions given for "
              "this image!");
    EXPECT_EQ(messageOf([&] { f.makeImageWriter("Odd", {one}, 10, 20, 30, {"left"}, true); }),
              "TufBase::setArrayDims(): Unsupported grid type combination: left");
    // Images whose update or creation failed leave no name in the header.
    EXPECT_STREQ(f.get("NamesOfImages"), "Corner,Same");
}

// Each refused call is followed by valid use of the same file or writer where possible, so the
// test also shows that an error leaves them in working order.
TEST(TufReaderWriterTest, RefusesMisuseOfFactoriesAndTransfers)
{
    const std::string path = pathOf("misuse.tuf");
    TufStructArray one;
    one.addField<double>("A", "1");
    // Has the same column name as the first description but another type: a clash is decided by
    // name alone.
    TufStructArray alsoA;
    alsoA.addField<float>("A", "1");
    double value = 1.0;

    TufFile closed(path);
    EXPECT_EQ(messageOf([&] { closed.makeImageWriter("I", {one}, 1, 1, 1, {"center"}, true); }),
              "TufFile::makeImageWriter(): file is not open for writing!");
    EXPECT_EQ(messageOf([&] { closed.makeArrayReader("T", {one}); }),
              "TufFile::makeArrayReader(): file is not open for reading!");

    {
        TufFile f(path);
        f.setHeaderLength(1024);
        ASSERT_NE(f.openTyped(0, "VAP1"), nullptr);
        EXPECT_EQ(messageOf([&] { f.makeImageReader(1, {one}); }),
                  "TufFile::makeImageReader(): file is not open for reading!");
        EXPECT_EQ(messageOf([&] { f.makeImageWriter("I", {one, alsoA}, 1, 1, 1, {"center"}, false); }),
                  "TufBase::checkForDuplicateFields(): Found duplicate field 'A'!");
        // The same clash gives a different message than above, as record order joins the
        // descriptions into one structure and fails on adding the field, while column order
        // compares separate arrays.
        EXPECT_EQ(messageOf([&] { f.makeImageWriter("I", {one, alsoA}, 1, 1, 1, {"center"}, true); }),
                  "TufStructArray::addField_internal(): Duplicate field 'A'!");
        auto image = f.makeImageWriter("I", {one}, 1, 1, 1, {"center"}, false);
        EXPECT_EQ(messageOf([&] { image->write(1, {&value, &value}); }),
                  "TufBase::setArrayPointers(): Number of pointers given (2) does not match number of arrays1!");
        EXPECT_EQ(messageOf([&] { image->write(1, {nullptr}); }),
                  "TufStructArray::convertTo(): Source or destination pointer is NULL!");
        // The refused null pointer did not count as a write, so this one is accepted and the
        // header update finds its one voxel.
        image->write(1, {&value});
        image->updateFileHeader();

        TufStructArray two;
        two.addField<double>("A", "1");
        two.addField<double>("B", "1");
        auto columns = f.makeImageWriter("C", {two}, 1, 1, 1, {"center", "center"}, false);
        double pair[2] = {1, 2};
        columns->write(1, {pair});
        // All of A and then all of B are already in the file, so a further record could not be
        // added to A.
        EXPECT_EQ(messageOf([&] { columns->write(1, {pair}); }),
                  "TufWriterBase::write(): Write called more than once in Structure-of-Arrays mode. This is not "
                  "supported - all data has to be written in a single call!");
        columns->updateFileHeader();

        auto table = f.makeArrayWriter("T", {one});
        table->write(1, {&value});
        // The explicit row count takes the place of the rows written. 3000000000 does not fit a
        // signed 32-bit integer, and the update without an argument still works afterwards.
        EXPECT_EQ(messageOf([&] { table->updateFileHeader(3000000000ull); }),
                  "TufArrayWriter::addAdditionalHeaderFields(): 3000000000 rows exceed the limit of 2147483647 rows "
                  "of an array!");
        table->updateFileHeader();
        // Once a table has been written, images are closed off for this file.
        EXPECT_EQ(messageOf([&] { f.makeImageWriter("Late", {one}, 1, 1, 1, {"center"}, true); }),
                  "TufFile::makeImageWriter(): must write arrays after all images have been written!");
    }

    TufFile f(path);
    ASSERT_NE(f.openTyped(1, "VAP1"), nullptr);
    EXPECT_EQ(messageOf([&] { f.makeImageReader("Nothing", {one}); }),
              "TufFile::makeImageReader(): Image Nothing not found in TUF file!");
    EXPECT_EQ(messageOf([&] { f.makeImageReader(3, {one}); }),
              "TufFile::makeImageReader(): Image 3 not found in TUF file!");
    EXPECT_EQ(messageOf([&] { f.makeArrayReader("Nothing", {one}); }),
              "TufFile::makeArrayReader(): Array Nothing not found in TUF file!");
    EXPECT_EQ(messageOf([&] { f.makeImageWriter("I", {one}, 1, 1, 1, {"center"}, true); }),
              "TufFile::makeImageWriter(): file is not open for writing!");
    double pair[2] = {0, 0};
    TufStructArray two;
    two.addField<double>("A", "1");
    two.addField<double>("B", "1");
    EXPECT_EQ(f.makeImageReader("C", {two})->read({pair}), 1u);
    EXPECT_EQ(pair[1], 2.0);
    double back = 0;
    EXPECT_EQ(f.makeArrayReader("T", {one})->read({&back}), 1u);
    EXPECT_EQ(back, 1.0);
}

// A small valid container whose header text can then be edited.
struct SmallContainer
{
    std::string path;
    std::int32_t headerLength = 0;

    explicit SmallContainer(const std::string& p) : path(p)
    {
        double image[6] = {1, 2, 3, 4, 5, 6};
        std::int16_t rows[3] = {7, 8, 9};
        TufFile f(path);
        f.setHeaderLength(1024);
        // EXPECT instead of ASSERT, because a fatal assertion returns a value-less result and
        // cannot be used in a constructor.
        EXPECT_NE(f.openTyped(0, "VAP1"), nullptr);
        TufStructArray a;
        a.addField<double>("A", "1");
        auto w = f.makeImageWriter("Img", {a}, 1, 2, 3, {"center"}, true);
        w->write(6, {image});
        w->updateFileHeader();
        TufStructArray t;
        t.addField<std::int16_t>("T", "1");
        auto tw = f.makeArrayWriter("Tab", {t});
        tw->write(3, {rows});
        tw->updateFileHeader();
        // Taken while the file is still open. The file itself is complete only when f is destroyed
        // at the end of the constructor.
        headerLength = f.getHeaderLength();
    }

    // Replaces one header line (or removes it when with is empty), keeping
    // the header area's length.
    void edit(const std::string& line, const std::string& with) const
    {
        std::string bytes = testing::readFile(path);
        std::string header = bytes.substr(0, static_cast<std::size_t>(headerLength));
        // The newline is part of the search, so a line cannot match just the beginning of a longer
        // one, such as a 1 in front of further digits.
        const std::size_t at = header.find(line + "\n");
        ASSERT_NE(at, std::string::npos) << line;
        header.replace(at, line.size() + 1, with.empty() ? "" : with + "\n");
        // Cuts or fills up to one byte less than the area and then adds the final zero byte. The
        // data behind it keeps its offset, so an edit changes the description and nothing else.
        header.resize(static_cast<std::size_t>(headerLength) - 1, ' ');
        header.push_back('\0');
        testing::writeFile(path, header + bytes.substr(static_cast<std::size_t>(headerLength)));
    }
};

TEST(TufReaderWriterTest, RefusesCorruptBlockDescriptions)
{
    using Edits = std::vector<std::pair<std::string, std::string>>;
    // The edits are applied in turn to a new container; image selects whether the image or the
    // table is then opened, and error is the full message expected.
    struct Case
    {
        Edits edits;
        bool image;
        std::string error;
    };
    // The duplicate-name cases also double the types and units, since otherwise the count check
    // would fire first. In the last two cases the header promises more than the file has: 4 rows
    // need 8 bytes where 6 remain, and Nz 4 needs 8 * 8 = 64 bytes where image and table together
    // have 54.
    const Case cases[] = {
        {{{"Image1:Names A", ""}}, true, "Key Names not found!"},
        {{{"Image1:Units 1", "Image1:Units 1,1"}}, true,
         "TufReaderBase::makeFileStructArrays(): Invalid TUF file: number of types, names and units are not equal "
         "for Image1"},
        {{{"Image1:Types double", "Image1:Types real"}}, true, "TufConvert::getTypeIdx(): type not found!"},
        {{{"Image1:Names A", "Image1:Names A,A"},
          {"Image1:Types double", "Image1:Types double,double"},
          {"Image1:Units 1", "Image1:Units 1,1"}},
         true, "TufStructArray::addField_internal(): Duplicate field 'A'!"},
        {{{"Image1:Names A", "Image1:Names A,A"},
          {"Image1:Order position", "Image1:Order field"},
          {"Image1:Types double", "Image1:Types double,double"},
          {"Image1:Units 1", "Image1:Units 1,1"}},
         true, "TufBase::checkForDuplicateFields(): Found duplicate field 'A'!"},
        {{{"Array1:NumberOfColumns 1", "Array1:NumberOfColumns 2"}}, false,
         "TufArrayReader::TufArrayReader(): Corrupt TUF file: Mismatch between number of columns, columnNames and "
         "types for array 1!"},
        {{{"Array1:NumberOfRows 3", "Array1:NumberOfRows 4"}}, false,
         "TufReaderBase::read(): Error reading Array data. File truncated?"},
        {{{"Nz 3", "Nz 4"}}, true, "TufReaderBase::read(): Error reading Image data. File truncated?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Made anew for each case, as the edits change the file in place.
        const SmallContainer container(pathOf("corrupt.tuf"));
        for (const auto& [line, with] : c.edits)
            container.edit(line, with);
        TufFile f(container.path);
        // Opening still succeeds with a damaged block description; the error has to come from
        // making the reader.
        ASSERT_NE(f.openTyped(1, "VAP1"), nullptr) << f.getErrorMessage();
        TufStructArray a;
        // Both columns are optional so that one description fits the image and the table, and no
        // message about a missing column can hide the expected one.
        a.addField<double>("A", "1").setMandatory(false);
        a.addField<std::int16_t>("T", "1").setMandatory(false);
        EXPECT_EQ(messageOf([&] {
                      if (c.image)
                          f.makeImageReader("Img", {a});
                      else
                          f.makeArrayReader("Tab", {a});
                  }),
                  c.error);
        // The key prefix has to be empty again even when making the reader threw, so that later
        // lookups with full keys still work.
        EXPECT_EQ(f.getPrefix(), "");
    }
}

TEST(TufReaderWriterTest, RefusesTruncatedData)
{
    const SmallContainer container(pathOf("short.tuf"));
    const std::string bytes = testing::readFile(container.path);
    TufStructArray a;
    a.addField<double>("A", "1");
    TufStructArray t;
    t.addField<std::int16_t>("T", "1");
    double image[6];

    // The lost byte belongs to the last row of the table. The image in front of it must remain
    // readable, and only the table is refused.
    testing::writeFile(container.path, bytes.substr(0, bytes.size() - 1));
    {
        TufFile f(container.path);
        ASSERT_NE(f.openTyped(1, "VAP1"), nullptr);
        EXPECT_EQ(f.makeImageReader("Img", {a})->read({image}), 6u);
        EXPECT_EQ(image[5], 6.0);
        EXPECT_EQ(messageOf([&] { f.makeArrayReader("Tab", {t}); }),
                  "TufReaderBase::read(): Error reading Array data. File truncated?");
    }
    // Leaves 47 of the image's 48 bytes, so now the image itself is one byte short and making its
    // reader fails.
    testing::writeFile(container.path, bytes.substr(0, static_cast<std::size_t>(container.headerLength) + 47));
    TufFile f(container.path);
    ASSERT_NE(f.openTyped(1, "VAP1"), nullptr);
    EXPECT_EQ(messageOf([&] { f.makeImageReader("Img", {a}); }),
              "TufReaderBase::read(): Error reading Image data. File truncated?");
}

// A file size limit stands in for the full disk: 24 MB of records meet a limit of 1 MiB. The write
// and the close must both report failure, and the file that was there before must keep its
// content.
TEST(TufReaderWriterTest, ReportsAFullDiskWhileWriting)
{
    const std::string path = pathOf("full.tuf");
    testing::writeFile(path, "previous");
    std::vector<double> data(3 * bigElements, 2.0);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which would end the process by default. With the signal
    // ignored, the write call fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string writeError;
    // Starts as true so that the check below also fails when the file could not be opened and
    // close() was never reached.
    bool closed = true;
    {
        TufFile f(path);
        // A plain if instead of ASSERT: leaving the test here would skip the lines that restore
        // the limit and the signal handler, and later tests would run with both changed.
        if (f.openTyped(0, "VAP1")) {
            auto w = f.makeImageWriter("Records", {threeDoubles()}, bigN, bigN, bigN, center3, true);
            writeError = messageOf([&] { w->write(bigElements, {data.data()}); });
            closed = f.close();
        }
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    // With position 0, rfind() matches only at the start of the text. The rest of the message,
    // which begins with the file name, is left open.
    EXPECT_EQ(writeError.rfind("TufWriterBase::write(): Error writing Image data to file '", 0), 0u) << writeError;
    EXPECT_FALSE(closed);
    EXPECT_EQ(testing::readFile(path), "previous");
}

}  // namespace
}  // namespace tessaro
