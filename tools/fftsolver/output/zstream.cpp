/*
 * Turns header text and raw array bytes into a file of zlib blocks, with write() acting as a small
 * state machine. Four count bytes start an array, its data collect in m_input until a batch fills
 * or the array ends, and the compressed blocks are then appended. Sizes are known only after
 * compression, so placeholders are written first and overwritten later: the size table when the
 * array finishes, the header offsets at close. Text naming the byte order must come before the
 * first array.
 */
#include "tools/fftsolver/output/zstream.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/output/AbstractFile.h"
#include "tools/fftsolver/output/BlockWorkers.h"
#include "tools/fftsolver/output/ReplacedFile.h"

#include <zlib.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sstream>

namespace tessaro::fft {

zstream::zstream()
    : m_streamBuffer(1 << 20)
    , m_input(std::size_t(batchBlocks) * blockBytes)
    , m_outputBuffers(batchBlocks, std::vector<unsigned char>(slotCapacity))
    , m_compressedSizes(batchBlocks, 0)
{
    rdbuf()->pubsetbuf(m_streamBuffer.data(), static_cast<std::streamsize>(m_streamBuffer.size()));
}

zstream::~zstream()
{
    // A file left open is half written and never takes the name.
    if (is_open()) {
        // The base close skips the renaming done by close(). It must run here, while
        // m_streamBuffer still exists: members are destroyed before the base class that flushes
        // through them.
        std::ofstream::close();
        discardTemporary(m_target);
    }
}

void zstream::open(const std::string& name, std::ios::openmode mode)
{
    m_target = name;
    std::ofstream::open(temporaryFileName(name), mode | std::ios::out | std::ios::binary);
}

void zstream::text(const std::string& text)
{
    // Searching the accumulated text also finds a byte order name split over two insertions.
    m_headerText += text;
    if (!m_byteOrderKnown)
        detectByteOrder();
    // The base write is named explicitly, since write() of this class would take the text for
    // array data.
    std::ofstream::write(text.data(), static_cast<std::streamsize>(text.size()));
}

zstream& zstream::operator<<(const char* value)
{
    text(value);
    return *this;
}

zstream& zstream::operator<<(const std::string& value)
{
    text(value);
    return *this;
}

zstream& zstream::operator<<(double value)
{
    // A fresh stream gives default formatting, six significant digits, whatever precision is set
    // on this one: 0.1234567 becomes 0.123457.
    std::ostringstream s;
    s << value;
    text(s.str());
    return *this;
}

zstream& zstream::operator<<(int value)
{
    text(std::to_string(value));
    return *this;
}

zstream& zstream::operator<<(std::uint64_t value)
{
    text(std::to_string(value));
    return *this;
}

void zstream::detectByteOrder()
{
    if (m_headerText.find("LittleEndian") != std::string::npos) {
        m_bigEndian = false;
        m_byteOrderKnown = true;
    }
    if (m_headerText.find("BigEndian") != std::string::npos) {
        m_bigEndian = true;
        m_byteOrderKnown = true;
    }
}

void zstream::writeWord(std::uint32_t value)
{
    char bytes[4];
    encodeWord32(value, bytes, m_bigEndian);
    std::ofstream::write(bytes, 4);
}

zstream& zstream::write(const char* bytes, std::streamsize count)
{
    std::size_t left = count > 0 ? static_cast<std::size_t>(count) : 0;
    while (left > 0) {
        if (!m_inArray) {
            m_countBytes[m_countFill++] = *bytes++;
            --left;
            if (m_countFill == 4) {
                m_countFill = 0;
                std::uint32_t n = 0;
                for (int i = 0; i < 4; ++i) {
                    const int shift = m_bigEndian ? 8 * (3 - i) : 8 * i;
                    n |= std::uint32_t(static_cast<unsigned char>(m_countBytes[i])) << shift;
                }
                startArray(n);
            }
            continue;
        }
        // For 100000 bytes, blocks 0 to 2 end at 32768 and block 3 ends at 1696.
        const bool lastBlock = m_blocksDone + 1 == m_blockCount.back();
        const std::uint32_t blockEnd = lastBlock ? m_lastBlockSize.back() : blockBytes;
        const std::size_t take = std::min<std::size_t>(left, blockEnd - m_blockFill);
        std::memcpy(m_input.data() + m_inputFill, bytes, take);
        m_inputFill += take;
        m_blockFill += static_cast<std::uint32_t>(take);
        bytes += take;
        left -= take;
        if (m_blockFill < blockEnd)
            continue;
        if (lastBlock) {
            finishArray();
            continue;
        }
        m_blockFill = 0;
        ++m_blocksDone;
        // Reached after a full block that is not the array's last; a last block that fills the
        // batch goes through finishArray instead.
        if (m_inputFill == m_input.size())
            compressPending();
    }
    return *this;
}

void zstream::startArray(std::uint32_t count)
{
    // The sum needs 64 bits: for a count of 4294967295 it would wrap to 32766 in 32 bits and give
    // 0 blocks instead of 131072.
    const std::uint32_t blocks = static_cast<std::uint32_t>((std::uint64_t(count) + blockBytes - 1) / blockBytes);
    // An exact multiple ends in a full block: 65536 gives 32768, 100000 gives 1696, and 0 stays 0.
    const std::uint32_t last = count % blockBytes == 0 && count > 0 ? blockBytes : count % blockBytes;
    m_blockCount.push_back(blocks);
    m_blockSize.push_back(blockBytes);
    m_lastBlockSize.push_back(last);
    m_blockSizeTables.emplace_back(blocks, 0);
    writeWord(blocks);
    writeWord(blockBytes);
    writeWord(last);
    // Remembered so that finishArray can overwrite the zeros below with the real sizes.
    m_sizeTablePosition = tellp();
    for (std::uint32_t i = 0; i < blocks; ++i)
        writeWord(0);
    m_arrayBytes.push_back(12 + 4 * std::uint64_t(blocks));
    m_blocksDone = 0;
    m_blocksCompressed = 0;
    m_blockFill = 0;
    m_inputFill = 0;
    m_inArray = true;
    // An empty array is complete with its three words and no table.
    if (blocks == 0) {
        m_inArray = false;
        ++m_arraysDone;
    }
}

void zstream::finishArray()
{
    // The last blocks must be compressed first, both to complete the table and to make the
    // position taken next the true end of the array.
    compressPending();
    const std::streampos end = tellp();
    seekp(m_sizeTablePosition);
    for (std::uint32_t size : m_blockSizeTables.back())
        writeWord(size);
    seekp(end);
    m_inArray = false;
    m_blocksDone = 0;
    m_blocksCompressed = 0;
    m_inputFill = 0;
    m_blockFill = 0;
    ++m_arraysDone;
}

void zstream::compressPending()
{
    const int blocks = static_cast<int>((m_inputFill + blockBytes - 1) / blockBytes);
    if (blocks == 0)
        return;
    const int threads = std::max(1, omp_get_max_threads());
    if (!m_workers || m_workers->threadCount() != threads)
        m_workers = std::make_unique<BlockWorkers>(threads);
    // The pending blocks are the array's latest, in order.
    std::uint32_t* sizeTable = m_blockSizeTables.back().data() + m_blocksCompressed;
    std::atomic<bool> failed{false};
    // Every block writes only its own slot and table entry; each block's
    // bytes depend on that block alone, so the file is the same for any
    // thread count or order.
    m_workers->run(blocks, [&](int k) {
        if (failed)
            return;
        const std::size_t start = std::size_t(k) * blockBytes;
        const std::size_t length = std::min<std::size_t>(m_inputFill - start, blockBytes);
        // compress reads the capacity from size and stores the compressed length there, so each
        // block needs its own freshly set variable.
        uLongf size = slotCapacity;
        if (compress(m_outputBuffers[k].data(), &size, reinterpret_cast<const Bytef*>(m_input.data() + start),
                     static_cast<uLong>(length))
            != Z_OK) {
            failed = true;
            return;
        }
        m_compressedSizes[k] = static_cast<std::uint32_t>(size);
        sizeTable[k] = static_cast<std::uint32_t>(size);
    });
    if (failed)
        fatalInputError("Error while compressing data with zlib");
    for (int k = 0; k < blocks; ++k) {
        std::ofstream::write(reinterpret_cast<const char*>(m_outputBuffers[k].data()),
                             static_cast<std::streamsize>(m_compressedSizes[k]));
        m_arrayBytes.back() += m_compressedSizes[k];
    }
    m_blocksCompressed += blocks;
    m_inputFill = 0;
}

void zstream::finalize()
{
    m_finalized = true;
    const std::string start = "<AppendedData encoding=\"raw\">_";
    const std::size_t appended = m_headerText.find(start);
    if (appended == std::string::npos)
        return;
    std::size_t from = 0;
    std::uint64_t offset = 0;
    for (std::uint64_t k = 0; k < m_arraysDone; ++k) {
        // The attribute itself, never a field name that holds the word.
        const std::size_t at = m_headerText.find(" offset=\"", from);
        // The remembered text also includes what followed the arrays, so a match behind the marker
        // is not a header offset.
        if (at == std::string::npos || at > appended)
            break;
        // The opening quote is 8 characters after the leading space. Quotes and 10 reserved
        // characters make 12, and replacing them one for one keeps the array data where they are.
        const std::size_t quote = at + 8;
        std::string replacement = "\"" + std::to_string(offset) + "\"";
        replacement.resize(12, ' ');
        m_headerText.replace(quote, 12, replacement);
        from = quote + 12;
        offset += m_arrayBytes[k];
    }
    // Text written after the arrays is cut off, as it would otherwise overwrite the start of the
    // array data.
    m_headerText.resize(appended + start.size());
    seekp(0);
    std::ofstream::write(m_headerText.data(), static_cast<std::streamsize>(m_headerText.size()));
}

void zstream::close()
{
    if (!m_finalized && m_arraysDone > 0)
        finalize();
    if (!is_open())
        return;
    // Closing flushes the buffer and sets failbit if that fails, so the check has to come after
    // it; earlier write errors are still set as well.
    std::ofstream::close();
    if (fail())
        discardTemporary(m_target);
    else if (!replaceByTemporary(m_target))
        setstate(std::ios::failbit);
}

}  // namespace tessaro::fft
