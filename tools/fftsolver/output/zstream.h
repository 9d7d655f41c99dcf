#pragma once

#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::fft {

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
// Batches are compressed by a thread of the stream and its helpers (as many
// as the writing thread's OpenMP thread count) while the writer fills the
// next ones, so that the writer's values and the compression overlap and the
// helpers find blocks of several batches at once. At most four batches are
// held: 4 MiB of input and 128 compressed blocks. The writing thread alone
// writes to the file, in block order.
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
    // Waits until the slot's batch is compressed and writes its blocks.
    void writeCompressedBatch(int slot);
    void compressorLoop();
    void stopCompressor();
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

    // A ring of batches: the one being filled (m_filling), the others queued
    // for compression, in compression or compressed and waiting to be
    // written, oldest first after m_filling.
    static constexpr int ringBatches = 4;
    enum class SlotState { Free, Queued, Compressing, Done };
    struct Slot
    {
        std::vector<char> input;
        std::vector<std::vector<unsigned char>> outputs;
        std::vector<std::uint64_t> sizes;
        SlotState state = SlotState::Free;
        std::size_t bytes = 0;
        int blocks = 0;
        int threads = 1;
        bool failed = false;
        std::uint32_t* sizeTable = nullptr;
    };
    Slot m_slots[ringBatches];
    int m_filling = 0;
    std::size_t m_inputFill = 0;
    std::uint32_t m_blockFill = 0;

    std::thread m_compressor;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;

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
