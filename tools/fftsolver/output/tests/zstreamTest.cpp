/*
 * Checks the bytes zstream puts on disk by parsing them back and comparing the blocks with a
 * direct zlib call on the same input. Helpers make repeatable array bytes, feed them through a
 * stream as count plus data, and walk the resulting block layout. The tests vary array size, byte
 * order, chunk size and thread count. The read position moves past an array once it has been read,
 * so consecutive arrays are checked in file order.
 */
#include "tools/fftsolver/output/zstream.h"

#include "tools/fftsolver/output/tests/OutputTestSupport.h"

#include <gtest/gtest.h>

#include <omp.h>
#include <zlib.h>

namespace tessaro::fft {
namespace {

using testing::contents;

// Rebuilds a 32-bit word by shifting each byte to its place, the counterpart of countBytes.
// Little-endian bytes 00 80 00 00 give 0x80 << 8, which is 32768.
std::uint32_t word(const std::string& bytes, std::size_t at, bool bigEndian = false)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
        // Without the cast to unsigned char, a byte of 0x80 or above could be sign-extended and
        // set the higher bits of v.
        v |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << shift;
    }
    return v;
}

std::string countBytes(std::uint32_t n, bool bigEndian)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(n >> (bigEndian ? 8 * (3 - i) : 8 * i));
    return s;
}

// Compressible but not trivial bytes.
std::string arrayBytes(std::size_t n, unsigned seed)
{
    std::string s(n, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        state = state * 1103515245u + 12345u;
        // The shift leaves values 0 to 15 at 50 of every 97 positions; the rest follow the
        // position.
        s[i] = static_cast<char>((i % 97 < 50) ? (state >> 28) : (i & 0xff));
    }
    return s;
}

// Writes the arrays through a stream in pieces of `chunk` bytes; the file.
std::string streamed(const std::vector<std::string>& arrays, bool bigEndian, std::size_t chunk,
                     const std::string& name = "z.bin")
{
    zstream z;
    z.open(name, std::ios::trunc);
    // The byte order has to be named before the first count, because the stream decodes a count
    // with the order it knows at that moment.
    z << (bigEndian ? "<VTKFile byte_order=\"BigEndian\">" : "<VTKFile byte_order=\"LittleEndian\">");
    z << "<AppendedData encoding=\"raw\">_";
    for (const std::string& a : arrays) {
        const std::string count = countBytes(static_cast<std::uint32_t>(a.size()), bigEndian);
        // Splitting the count checks that a count word can be completed across separate write
        // calls.
        z.write(count.data(), 2);
        z.write(count.data() + 2, 2);
        for (std::size_t at = 0; at < a.size(); at += chunk)
            z.write(a.data() + at, static_cast<std::streamsize>(std::min(chunk, a.size() - at)));
    }
    z << "\n</AppendedData>";
    z.close();
    EXPECT_FALSE(z.fail());
    return contents(name);
}

// Reads one array back from the block layout at `at`; checks every block
// against one-call zlib compress of the same bytes.
std::string inflated(const std::string& file, std::size_t& at, const std::string& original, bool bigEndian)
{
    const std::uint32_t blocks = word(file, at, bigEndian);
    const std::uint32_t blockSize = word(file, at + 4, bigEndian);
    const std::uint32_t last = word(file, at + 8, bigEndian);
    EXPECT_EQ(blockSize, 32768u);
    EXPECT_EQ(blocks, (original.size() + 32767) / 32768);
    // Holds for non-empty arrays: with 0 blocks, blocks - 1 would wrap around, so the empty-array
    // test reads its words itself. For 100000 bytes the sum is 3 * 32768 + 1696.
    EXPECT_EQ(std::uint64_t(blocks - 1) * 32768 + last, original.size());
    std::size_t data = at + 12 + 4 * std::size_t(blocks);
    std::string out;
    for (std::uint32_t k = 0; k < blocks; ++k) {
        const std::uint32_t size = word(file, at + 12 + 4 * k, bigEndian);
        // substr stops at the end of the string, so a short last block needs no special case.
        const std::string plain = original.substr(std::size_t(k) * 32768, 32768);
        std::vector<Bytef> reference(compressBound(plain.size()));
        uLongf referenceSize = reference.size();
        compress(reference.data(), &referenceSize, reinterpret_cast<const Bytef*>(plain.data()), plain.size());
        EXPECT_EQ(file.substr(data, size), std::string(reinterpret_cast<char*>(reference.data()), referenceSize))
            << "block " << k;
        std::vector<Bytef> back(32768);
        uLongf length = back.size();
        EXPECT_EQ(uncompress(back.data(), &length, reinterpret_cast<const Bytef*>(file.data() + data), size), Z_OK);
        out.append(reinterpret_cast<char*>(back.data()), length);
        data += size;
    }
    // Leaves the caller at the byte after this array, where the next array or the closing tag
    // begins.
    at = data;
    return out;
}

TEST(zstream, BlockLayoutOfArrays)
{
    // The sizes cover short last blocks, exact multiples, whose last block counts as 32768 and not
    // 0, and arrays that need a second batch.
    const struct
    {
        std::size_t bytes;
        std::uint32_t blocks, last;
    } cases[] = {{100000, 4, 1696}, {65536, 2, 32768}, {40 * 32768, 40, 32768}, {1, 1, 1}, {33 * 32768 + 5, 34, 5}};
    for (const auto& c : cases) {
        const std::string a = arrayBytes(c.bytes, 1);
        const std::string file = streamed({a}, false, 10000);
        std::size_t at = file.find("raw\">_") + 6;
        EXPECT_EQ(word(file, at), c.blocks) << c.bytes;
        EXPECT_EQ(word(file, at + 8), c.last) << c.bytes;
        EXPECT_EQ(inflated(file, at, a, false), a) << c.bytes;
        EXPECT_EQ(file.substr(at), "\n</AppendedData>") << c.bytes;
    }
}

TEST(zstream, OffsetsAndByteOrder)
{
    const std::string first = arrayBytes(100000, 2), second = arrayBytes(5000, 3);
    for (bool bigEndian : {false, true}) {
        zstream z;
        z.open("two.vti", std::ios::trunc);
        // Each offset value fills 12 characters with its quotes and padding, the width the stream
        // overwrites. 100004 is the uncompressed distance, 4 count bytes plus 100000, which
        // close() replaces by the compressed one.
        z << "<VTKFile byte_order=\"" << (bigEndian ? "BigEndian" : "LittleEndian") << "\">\n"
          << "<DataArray Name=\"offsetField\" offset=\"0\"         />\n"
          << "<DataArray Name=\"b\" offset=\"" << std::uint64_t(100004) << "\"    />\n"
          << "<AppendedData encoding=\"raw\">_";
        EXPECT_EQ(z.bigEndian(), bigEndian);
        for (const std::string& a : {first, second}) {
            const std::string count = countBytes(static_cast<std::uint32_t>(a.size()), bigEndian);
            z.write(count.data(), 4);
            z.write(a.data(), static_cast<std::streamsize>(a.size()));
        }
        z << "\n</AppendedData>";
        z.close();
        const std::string file = contents("two.vti");
        ASSERT_EQ(z.arrayBytes().size(), 2u);
        std::uint64_t sizes = 0;
        for (std::uint32_t s : z.blockSizeTables()[0])
            sizes += s;
        // Three words take 12 bytes and the table of four blocks 16, which makes 28 before the
        // compressed data.
        EXPECT_EQ(z.arrayBytes()[0], 28 + sizes);
        const std::string offset = std::to_string(z.arrayBytes()[0]);
        // The name holding "offset" is left alone; each offset keeps its width.
        EXPECT_NE(file.find("<DataArray Name=\"offsetField\" offset=\"0\"         />\n"
                            "<DataArray Name=\"b\" offset=\""
                            + offset + "\"" + std::string(10 - offset.size(), ' ') + "/>\n"),
                  std::string::npos)
            << file.substr(0, 200);
        std::size_t at = file.find("raw\">_") + 6;
        EXPECT_EQ(inflated(file, at, first, bigEndian), first);
        // Offsets count from the byte after the underscore, so the second one must equal the
        // distance read for the first array.
        EXPECT_EQ(at, file.find("raw\">_") + 6 + z.arrayBytes()[0]);
        EXPECT_EQ(inflated(file, at, second, bigEndian), second);
    }
}

// A full batch of 32 blocks is compressed and written when its last block
// arrives: the stream never holds more than one batch.
TEST(zstream, AFullBatchIsWrittenBeforeTheNextBlockArrives)
{
    const std::string a = arrayBytes(40 * 32768, 7);
    zstream z;
    z.open("batch.bin", std::ios::trunc);
    z << "<VTKFile byte_order=\"LittleEndian\">" << "<AppendedData encoding=\"raw\">_";
    const std::streamoff header = z.tellp();
    const std::string count = countBytes(static_cast<std::uint32_t>(a.size()), false);
    z.write(count.data(), 4);
    z.write(a.data(), 32 * 32768);
    // A copy, because the stream fills in the remaining entries of its own table later.
    const std::vector<std::uint32_t> table = z.blockSizeTables()[0];
    std::uint64_t written = 0;
    for (int k = 0; k < 32; ++k) {
        EXPECT_GT(table[k], 0u) << k;
        written += table[k];
    }
    for (int k = 32; k < 40; ++k)
        EXPECT_EQ(table[k], 0u) << k;
    // The file already holds the three words, placeholders for all 40 table entries and the first
    // 32 compressed blocks.
    EXPECT_EQ(std::uint64_t(z.tellp() - header), 12 + 4 * 40 + written);
    z.write(a.data() + 32 * 32768, 8 * 32768);
    z << "\n</AppendedData>";
    z.close();
    ASSERT_FALSE(z.fail());
    for (std::uint32_t size : z.blockSizeTables()[0])
        EXPECT_GT(size, 0u);
    const std::string file = contents("batch.bin");
    std::size_t at = file.find("raw\">_") + 6;
    EXPECT_EQ(inflated(file, at, a, false), a);
}

TEST(zstream, SameFileForAnyThreadCountAndChunking)
{
    // The first array has 71 blocks and so goes through batches of 32, 32 and 7.
    const std::vector<std::string> arrays{arrayBytes(70 * 32768 + 123, 4), arrayBytes(3 * 32768, 5)};
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const std::string one = streamed(arrays, false, 1 << 20, "one.bin");
    omp_set_num_threads(4);
    // 777 does not divide 32768, so pieces straddle block boundaries, while the 1 MiB chunk above
    // spans a whole batch.
    const std::string four = streamed(arrays, false, 777, "four.bin");
    // The setting would carry over to later tests in the same process, so the earlier value is put
    // back.
    omp_set_num_threads(threads);
    EXPECT_EQ(one, four);
}

TEST(zstream, EmptyArrayIsCompleteAtOnce)
{
    const std::string b = arrayBytes(10, 6);
    // The second array shows that the stream expects a count again; had it stayed inside the empty
    // array, the count of b would be taken for data.
    const std::string file = streamed({std::string(), b}, false, 100);
    std::size_t at = file.find("raw\">_") + 6;
    EXPECT_EQ(word(file, at), 0u);
    EXPECT_EQ(word(file, at + 4), 32768u);
    EXPECT_EQ(word(file, at + 8), 0u);
    at += 12;
    EXPECT_EQ(inflated(file, at, b, false), b);
}

}  // namespace
}  // namespace tessaro::fft
