/*
 * Tests the field registry, the resampling and the value conversion of DataWriter without touching
 * the disk. StreamWriter supplies the write() that announceExport reaches and sends every field to
 * a StringFile, whose bytes the tests compare or turn back into floats. Many accessors also record
 * their arguments, so the tests can tell which source voxels were asked for, how often and in what
 * order. The last test covers MemoryFile on its own.
 */
#include "tools/fftsolver/output/DataWriter.h"

#include "tools/fftsolver/output/MemoryFile.h"
#include "tools/fftsolver/output/tests/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <iostream>
#include <tuple>

namespace tessaro::fft {
namespace {

using testing::fatalMessage;

// Collects the written bytes in a string, in call order, so a test can compare them whole.
struct StringFile : AbstractFile
{
    std::string bytes;
    void write(const char* b, std::size_t n) override { bytes.append(b, n); }
};

// Writes every field over the whole output grid into one byte string.
class StreamWriter : public DataWriter
{
public:
    using DataWriter::DataWriter;
    StringFile sink;
    // Passed on as the byte order for all fields. The tests that decode with floats() leave it
    // false.
    bool bigEndian = false;
    // Runs inside write() before the first value, so a test can look at the state at that moment.
    std::function<void()> onWrite;

protected:
    void write() override
    {
        if (onWrite)
            onWrite();
        const auto& n = outputSize();
        for (const FieldRecord& field : fields())
            writeFieldValues(field, {0, n[0], 0, n[1], 0, n[2]}, sink, bigEndian);
    }
};

// Copies the bytes as they are, so it suits only values in the host's byte order. Bytes past the
// last multiple of four are dropped.
std::vector<float> floats(const std::string& bytes)
{
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), 4 * v.size());
    return v;
}

using Call = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

// Source index as value: each output voxel then names the voxel it shows.
void addIndexField(StreamWriter& w, std::vector<Call>* calls)
{
    w.addField<double>(
        "i", nullptr, nullptr,
        [calls](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t, std::uint64_t, std::uint64_t,
                double* b) {
            // The list is optional and held by pointer, so it must live until the write is done.
            if (calls)
                calls->emplace_back(x, y, z);
            b[0] = testing::f(x, y, z);
        },
        {0}, "", "");
}

TEST(DataWriter, WithoutResamplingOneCallPerVoxelInXFastestOrder)
{
    StreamWriter w("out.raw", 5, 4, 3);
    std::vector<Call> calls;
    addIndexField(w, &calls);
    w.announceExport();
    // 5 * 4 * 3 voxels, one call for each.
    ASSERT_EQ(calls.size(), 60u);
    const std::vector<float> v = floats(w.sink.bytes);
    ASSERT_EQ(v.size(), 60u);
    std::size_t k = 0;
    for (std::uint64_t z = 0; z < 3; ++z)
        for (std::uint64_t y = 0; y < 4; ++y)
            for (std::uint64_t x = 0; x < 5; ++x, ++k) {
                // Calls and values are compared at the same k, so both must run x first, then y,
                // then z.
                EXPECT_EQ(calls[k], Call(x, y, z));
                EXPECT_EQ(v[k], float(testing::f(x, y, z)));
            }
}

TEST(DataWriter, TwiceAsFineCallsTheAccessorOncePerSourceVoxel)
{
    StreamWriter w("out.raw", 5, 4, 3);
    w.setGrid(10, 8, 6);
    w.setBufferValues(true);
    std::vector<Call> calls;
    addIndexField(w, &calls);
    w.announceExport();
    // 480 output voxels share 60 source voxels, eight each, and buffering has to bring the calls
    // down to the 60.
    EXPECT_EQ(calls.size(), 60u);
    std::sort(calls.begin(), calls.end());
    // After sorting, equal calls would be neighbours. No duplicates among 60 calls means each
    // source voxel was asked exactly once.
    EXPECT_EQ(std::unique(calls.begin(), calls.end()), calls.end());
    const std::vector<float> v = floats(w.sink.bytes);
    ASSERT_EQ(v.size(), 480u);
    std::size_t k = 0;
    for (std::uint64_t z = 0; z < 6; ++z)
        for (std::uint64_t y = 0; y < 8; ++y)
            for (std::uint64_t x = 0; x < 10; ++x, ++k)
                ASSERT_EQ(v[k], float(testing::f(x / 2, y / 2, z / 2))) << x << " " << y << " " << z;

    // Without buffering every output voxel asks again, with the same bytes.
    StreamWriter plain("out.raw", 5, 4, 3);
    plain.setGrid(10, 8, 6);
    plain.setBufferValues(false);
    // The list is shared with the first writer, which has finished, so only the unbuffered calls
    // are counted.
    calls.clear();
    addIndexField(plain, &calls);
    plain.announceExport();
    EXPECT_EQ(calls.size(), 480u);
    EXPECT_EQ(plain.sink.bytes, w.sink.bytes);
}

TEST(DataWriter, OneSourceRowIsComputedOncePerSlice)
{
    StreamWriter w("out.raw", 3, 1, 2);
    w.setGrid(3, 4, 2);
    std::vector<Call> calls;
    addIndexField(w, &calls);
    w.announceExport();
    // Three voxels for each of two slices. Without reuse across the four output rows there would
    // be 24 calls. Buffering is not set here, so this also holds the default to it.
    EXPECT_EQ(calls.size(), 6u);
    const std::vector<float> v = floats(w.sink.bytes);
    ASSERT_EQ(v.size(), 24u);
    for (std::size_t k = 0; k < 24; ++k)
        EXPECT_EQ(v[k], float(testing::f(k % 3, 0, k / 12)));
}

TEST(DataWriter, CoarserGridsShowTheVoxelAtTheirCentre)
{
    StreamWriter w("out.raw", 8, 6, 5);
    w.setGrid(4, 3, 2);
    std::vector<Call> calls;
    addIndexField(w, &calls);
    w.announceExport();
    EXPECT_EQ(calls.size(), 24u);
    // The first centre lies at 0.5 * 8 / 4 = 1 in x, 0.5 * 6 / 3 = 1 in y and 0.5 * 5 / 2 = 1.25
    // in z, rounded down to 1.
    EXPECT_EQ(calls.front(), Call(1, 1, 1));
    EXPECT_EQ(calls.back(), Call(7, 5, 3));  // floor(1.5 * 5 / 2) = 3
    EXPECT_EQ(w.sourceIndex(2, 1, 0), (std::array<std::uint64_t, 3>{5, 3, 1}));

    // Output extents hold exactly the outputs whose centres lie in the source range.
    const struct
    {
        // Half-open source range and the output range expected for it. From 8 to 4 the outputs
        // show voxels 1, 3, 5 and 7, so [1,3) holds output 0 alone, and the empty range [3,3)
        // gives the empty [1,1). From 3 to 7, outputs 2 to 4 show voxel 1.
        std::uint64_t source, output, lower, upper, outLower, outUpper;
    } cases[] = {
        {8, 4, 0, 8, 0, 4},   {8, 4, 2, 6, 1, 3}, {8, 4, 1, 3, 0, 1}, {8, 4, 3, 3, 1, 1},
        {3, 7, 0, 3, 0, 7},   {3, 7, 1, 2, 2, 5}, {5, 2, 0, 2, 0, 1}, {5, 2, 3, 5, 1, 2},
        {4, 4, 1, 3, 1, 3},
    };
    for (const auto& c : cases) {
        StreamWriter r("out.raw", c.source, 1, 1);
        r.setGrid(c.output, 1, 1);
        const Extent e = r.outputExtent({c.lower, c.upper, 0, 1, 0, 1});
        EXPECT_EQ(e[0], c.outLower) << c.source << "->" << c.output << " [" << c.lower << "," << c.upper << ")";
        EXPECT_EQ(e[1], c.outUpper) << c.source << "->" << c.output << " [" << c.lower << "," << c.upper << ")";
        for (std::uint64_t o = 0; o < c.output; ++o) {
            const std::uint64_t s = r.sourceIndex(o, 0, 0)[0];
            // Ties the two methods together for every output index: it lies in the extent exactly
            // when its source voxel lies in the range. Neighbouring source ranges therefore
            // neither share nor lose an output.
            EXPECT_EQ(s >= c.lower && s < c.upper, o >= e[0] && o < e[1]);
        }
    }
    StreamWriter none("out.raw", 4, 4, 4);
    // With no grid set, source and output indices are the same and the extent comes back
    // unchanged.
    EXPECT_EQ(none.outputExtent({1, 2, 0, 4, 3, 4}), (Extent{1, 2, 0, 4, 3, 4}));
}

// Point data runs one layer past the grid on every axis: those points get a
// call of their own with the last source layer and their own output index.
TEST(DataWriter, ThePointLayerPastTheGridIsCalledWithTheLastSourceLayer)
{
    using Full = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>;
    for (const bool resampled : {false, true}) {
        StreamWriter w("out.raw", 2, 2, 1);
        if (resampled)
            w.setGrid(4, 4, 1);
        std::vector<Full> calls;
        w.addField<double>(
            "i", nullptr, nullptr,
            [&calls](std::uint64_t x, std::uint64_t y, std::uint64_t z, std::uint64_t ox, std::uint64_t oy,
                     std::uint64_t oz, double* b) {
                calls.emplace_back(x, y, z, ox, oy, oz);
                // Built from the output index, so points that share a source voxel still carry
                // different values.
                b[0] = double(10 * ox + oy);
            },
            {0}, "", "");
        const auto& n = w.outputSize();
        // Called directly because write() above stops at the grid. The extent takes one more layer
        // in x and y, giving 3 x 3 points, or 5 x 5 when resampled.
        w.writeFieldValues(w.fields()[0], {0, n[0] + 1, 0, n[1] + 1, 0, 1}, w.sink, false);
        for (const Full& c : calls) {
            EXPECT_LE(std::get<0>(c), 1u);
            EXPECT_LE(std::get<1>(c), 1u);
        }
        // The corner point past the grid asks for itself.
        EXPECT_EQ(calls.back(), Full(1, 1, 0, n[0], n[1], 0)) << resampled;
        const std::vector<float> v = floats(w.sink.bytes);
        ASSERT_EQ(v.size(), (n[0] + 1) * (n[1] + 1));
        // The corner gives 10 * 2 + 2 = 22 on the plain grid and 44 on the finer one. A value
        // reused from its neighbour would be smaller.
        EXPECT_EQ(v.back(), float(10 * n[0] + n[1])) << resampled;
        if (!resampled) {
            // Checked only without resampling, where each of the 3 x 3 points has its own call.
            EXPECT_EQ(calls.size(), 9u);
        }
    }
}

TEST(DataWriter, ComponentsOrderConversionAndByteOrder)
{
    StreamWriter w("out.raw", 1, 1, 1);
    w.addField<double>(
        "t", nullptr, nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* b) {
            // The component list {2, 0} picks buffer slots in writing order: 1.0 comes first, then
            // 0.1, and the 7.0 in slot 1 never reaches the file.
            b[0] = 0.1;
            b[1] = 7.0;
            b[2] = 1.0;
        },
        {2, 0}, "", "");
    w.addField<int>(
        "n", nullptr, nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, int* b) {
            b[0] = -2;
        },
        {0}, "", "");
    w.addField<unsigned char>(
        "b", nullptr, nullptr,
        [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
           unsigned char* b) { b[1] = 200; },
        {1}, "", "");
    w.bigEndian = true;
    w.announceExport();
    // Taken apart by shifts, so the expected bytes do not depend on the host's byte order.
    const std::uint32_t tenth = std::bit_cast<std::uint32_t>(0.1f);
    // Fields follow each other in the order they were added, without padding: two floats, the int
    // -2 as ff ff ff fe, and one byte c8 for 200.
    const std::string expected = std::string("\x3f\x80\x00\x00", 4)
                                 + std::string{char(tenth >> 24), char(tenth >> 16), char(tenth >> 8), char(tenth)}
                                 + std::string("\xff\xff\xff\xfe", 4) + std::string("\xc8", 1);
    EXPECT_EQ(w.sink.bytes, expected);
    EXPECT_EQ(w.fields()[0].typeCode, 3);
    EXPECT_EQ(w.fields()[1].typeCode, 1);
    EXPECT_EQ(w.fields()[2].typeCode, 0);
}

TEST(DataWriter, QuadruplePrecisionBuffersAreNarrowedToFloat)
{
    StreamWriter w("out.raw", 1, 1, 1);
    // Filled in by hand, since this accessor writes through an untyped pointer and code 4 has to
    // be set directly.
    DataWriter::FieldRecord field;
    field.name = "q";
    field.typeCode = 4;
    field.components = {1, 0};
    field.valueAt = [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                       void* b) {
        const __float128 v[2] = {__float128(0.1), __float128(-3.5)};
        // Copies 32 bytes, so the buffer must have room for two 16-byte values although each is
        // written as 4.
        std::memcpy(b, v, sizeof v);
    };
    w.appendField(field);
    w.announceExport();
    // Components {1, 0} swap the two, so -3.5 comes first.
    EXPECT_EQ(floats(w.sink.bytes), (std::vector<float>{-3.5f, 0.1f}));
}

TEST(DataWriter, TypeCodesAndSizes)
{
    // Sizes in the file and in the accessor's buffer, indexed by type code. They differ only for
    // codes 3 and 4, which shrink from 8 and 16 bytes to a float.
    const std::uint64_t written[] = {1, 4, 4, 4, 4};
    const std::uint64_t buffered[] = {1, 4, 4, 8, 16};
    for (int code = 0; code < 5; ++code) {
        EXPECT_EQ(DataWriter::typeSize(code), written[code]);
        EXPECT_EQ(DataWriter::bufferTypeSize(code), buffered[code]);
    }
    // The nearest codes on either side of the valid range 0 to 4.
    for (int code : {-1, 5}) {
        EXPECT_THROW(DataWriter::typeSize(code), std::invalid_argument);
        EXPECT_THROW(DataWriter::bufferTypeSize(code), std::invalid_argument);
    }
    StreamWriter w("out.raw", 2, 2, 2);
    // A zero edge cannot form a resampling ratio. The throw must leave the writer as if no grid
    // had been set.
    EXPECT_THROW(w.setGrid(2, 0, 2), boost::bad_rational);
    EXPECT_FALSE(w.gridSet());
    // The text of typeid names depends on the compiler, so the expected message is built from it.
    EXPECT_EQ(fatalMessage([&] { w.addField<short>("s", nullptr, nullptr, nullptr, {0}, "", ""); }),
              std::string("Fields of type ") + typeid(short).name() + " are not supported.");
    // The refused field must not stay in the list, where a later write would find it.
    EXPECT_TRUE(w.fields().empty());
}

TEST(DataWriter, EmptyAccessorsRegisterFieldsWithoutValues)
{
    StreamWriter w("out.raw", 2, 2, 2);
    // A null pointer and an empty std::function must end up alike, as a record whose valueAt is
    // empty.
    w.addField<double>("none", nullptr, nullptr, nullptr, {0}, "", "");
    w.addField<double>("empty", nullptr, nullptr,
                       std::function<void(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                                          std::uint64_t, double*)>(),
                       {0}, "", "");
    w.announceExport();
    // StreamWriter does not check valueAt, so this shows that writeFieldValues itself writes
    // nothing for such a field.
    EXPECT_TRUE(w.sink.bytes.empty());
    ASSERT_EQ(w.fields().size(), 2u);
    EXPECT_FALSE(w.fields()[0].valueAt);
    EXPECT_FALSE(w.fields()[1].valueAt);
}

TEST(DataWriter, AnnouncesTheFileBeforeWritingIt)
{
    StreamWriter w("result.dat", 1, 1, 1);
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    std::string seenWhileWriting;
    // Copies what has been printed by the time write() starts, which proves the announcement comes
    // first.
    w.onWrite = [&] { seenWhileWriting = captured.str(); };
    w.announceExport();
    // Restored before the checks, so their own output is not captured and cout does not keep a
    // buffer that is about to be destroyed.
    std::cout.rdbuf(old);
    EXPECT_EQ(seenWhileWriting, "###EXPORT### result.dat\n");
    // Same text as during the write, so nothing is printed afterwards.
    EXPECT_EQ(captured.str(), "###EXPORT### result.dat\n");
}

TEST(DataWriter, MemoryFileAppendsAtItsPosition)
{
    MemoryFile m("DataWriterMemoryFile", 6);
    m.write("abc", 3);
    m.write("de", 2);
    EXPECT_EQ(m.position(), 5u);
    EXPECT_EQ(std::string(m.data(), 5), "abcde");
    m.reset();
    m.write("x", 1);
    // reset moves the position back to the start but leaves the bytes, so only the first character
    // changes.
    EXPECT_EQ(std::string(m.data(), 5), "xbcde");
    EXPECT_EQ(m.name(), "DataWriterMemoryFile");
}

}  // namespace
}  // namespace tessaro::fft
