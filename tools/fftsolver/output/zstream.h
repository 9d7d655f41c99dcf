#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::fft {

class BlockWorkers;

// The output stream of a compressed VTI piece file. Text goes to the file
// unchanged and is remembered; binary data arrive as, per array, a 4-byte byte
// count followed by the bytes, and leave as VTK's zlib block layout: block
// count, block size (32768), last block size, the compressed size of each
// block, then the blocks, each compressed separately with zlib at the default
// level. Batches of 32 blocks are compressed in parallel; each block depends
// only on its own bytes, so the file is the same for any thread count. close()
// rewrites the offset attributes of the header in place, which is why the
// writer reserves 10 characters for each. The file takes its name only
// when close() succeeds.
//
// A full batch is compressed (by the writing thread and helpers, as many as
// its OpenMP thread count) and written before the next block is taken: at
// most 1 MiB of input and 32 compressed blocks are held, whatever the array
// size. The writing thread alone writes to the file, in block order.
class zstream : public std::ofstream
{
public:
    static constexpr std::uint32_t blockBytes = 32768;
    static constexpr int batchBlocks = 32;
    // Room for one compressed block: 32768 * 1.1 + 12, truncated.
    static constexpr std::uint32_t slotCapacity = 36056;

    zstream();
    ~zstream() override;

    void open(const std::string& name, std::ios::openmode mode);
    void close();

    zstream& operator<<(const char* text);
    zstream& operator<<(const std::string& text);
    zstream& operator<<(double value);
    zstream& operator<<(int value);
    zstream& operator<<(std::uint64_t value);

    // The appended data: counts and array bytes.
    zstream& write(const char* bytes, std::streamsize count);

    // Byte order of the count words and of the block header words: big-endian
    // until the header text names "LittleEndian" (or, winning, "BigEndian").
    bool bigEndian() const { return m_bigEndian; }
    const std::string& headerText() const { return m_headerText; }
    // Bytes each completed array occupies in the file.
    const std::vector<std::uint64_t>& arrayBytes() const { return m_arrayBytes; }
    const std::vector<std::vector<std::uint32_t>>& blockSizeTables() const { return m_blockSizeTables; }

private:
    void text(const std::string& text);
    void detectByteOrder();
    void writeWord(std::uint32_t value);
    void startArray(std::uint32_t count);
    void finishArray();
    void compressPending();
    void finalize();

    // Header words and blocks reach the file in large writes.
    std::vector<char> m_streamBuffer;
    std::string m_headerText;
    // The file's name; the stream writes its temporary (ReplacedFile.h),
    // which close() renames over it.
    std::string m_target;
    bool m_bigEndian = true;
    bool m_byteOrderKnown = false;
    bool m_finalized = false;

    // The batch being collected and its compressed blocks.
    std::vector<char> m_input;
    std::size_t m_inputFill = 0;
    std::uint32_t m_blockFill = 0;
    std::vector<std::vector<unsigned char>> m_outputBuffers;
    // Per slot: capacity in, compressed size out.
    std::vector<std::uint32_t> m_compressedSizes;
    std::unique_ptr<BlockWorkers> m_workers;

    char m_countBytes[4] = {};
    int m_countFill = 0;
    bool m_inArray = false;
    std::uint64_t m_arraysDone = 0;
    std::uint64_t m_blocksDone = 0;
    // Blocks of the current array already compressed (the pending ones follow).
    std::uint64_t m_blocksCompressed = 0;

    std::vector<std::uint32_t> m_blockCount;
    std::vector<std::uint32_t> m_blockSize;
    std::vector<std::uint32_t> m_lastBlockSize;
    std::streampos m_sizeTablePosition = 0;
    std::vector<std::vector<std::uint32_t>> m_blockSizeTables;
    std::vector<std::uint64_t> m_arrayBytes;
};

}  // namespace tessaro::fft
