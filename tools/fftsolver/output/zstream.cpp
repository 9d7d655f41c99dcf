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
{
    for (Slot& slot : m_slots) {
        slot.outputs.assign(batchBlocks, std::vector<unsigned char>(slotCapacity));
        slot.sizes.assign(batchBlocks, 0);
        slot.input.resize(std::size_t(batchBlocks) * blockBytes);
    }
    rdbuf()->pubsetbuf(m_streamBuffer.data(), static_cast<std::streamsize>(m_streamBuffer.size()));
}

zstream::~zstream()
{
    // Batches still in compression (a write left by an exception) end first;
    // a file left open is half written and never takes the name.
    stopCompressor();
    if (is_open()) {
        std::ofstream::close();
        discardTemporary(m_target);
    }
}

void zstream::stopCompressor()
{
    if (!m_compressor.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_compressor.join();
    m_quit = false;
    for (Slot& slot : m_slots)
        slot.state = SlotState::Free;
}

void zstream::compressorLoop()
{
    // The thread's helpers, made again when the writer's thread count changes.
    std::unique_ptr<BlockWorkers> workers;
    const auto queued = [this] {
        return std::any_of(std::begin(m_slots), std::end(m_slots),
                           [](const Slot& s) { return s.state == SlotState::Queued; });
    };
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_wake.wait(lock, [&] { return m_quit || queued(); });
        if (m_quit)
            return;
        // Every queued batch at once: no helper waits for the last block of
        // one batch while another batch has blocks left.
        std::vector<Slot*> batches;
        std::vector<int> firstTask;
        int tasks = 0;
        for (Slot& slot : m_slots)
            if (slot.state == SlotState::Queued) {
                slot.state = SlotState::Compressing;
                batches.push_back(&slot);
                firstTask.push_back(tasks);
                tasks += slot.blocks;
            }
        const int threads = batches.front()->threads;
        lock.unlock();
        if (!workers || workers->threadCount() != threads)
            workers = std::make_unique<BlockWorkers>(threads);
        std::vector<std::atomic<bool>> failed(batches.size());
        // Every block writes only its own slot and table entry; each block's
        // bytes depend on that block alone, so the file is the same for any
        // thread count or order.
        workers->run(tasks, [&](int task) {
            std::size_t b = batches.size() - 1;
            while (firstTask[b] > task)
                --b;
            Slot& slot = *batches[b];
            const int k = task - firstTask[b];
            const std::size_t start = std::size_t(k) * blockBytes;
            const std::size_t length = std::min<std::size_t>(slot.bytes - start, blockBytes);
            uLongf size = slotCapacity;
            if (compress(slot.outputs[k].data(), &size, reinterpret_cast<const Bytef*>(slot.input.data() + start),
                         static_cast<uLong>(length))
                != Z_OK) {
                failed[b] = true;
                return;
            }
            slot.sizes[k] = size;
            slot.sizeTable[k] = static_cast<std::uint32_t>(size);
        });
        lock.lock();
        for (std::size_t b = 0; b < batches.size(); ++b) {
            batches[b]->failed = failed[b];
            batches[b]->state = SlotState::Done;
        }
        m_wake.notify_all();
    }
}

void zstream::open(const std::string& name, std::ios::openmode mode)
{
    m_target = name;
    std::ofstream::open(temporaryFileName(name), mode | std::ios::out | std::ios::binary);
}

void zstream::text(const std::string& text)
{
    m_headerText += text;
    if (!m_byteOrderKnown)
        detectByteOrder();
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
        const bool lastBlock = m_blocksDone + 1 == m_blockCount.back();
        const std::uint32_t blockEnd = lastBlock ? m_lastBlockSize.back() : blockBytes;
        const std::size_t take = std::min<std::size_t>(left, blockEnd - m_blockFill);
        std::memcpy(m_slots[m_filling].input.data() + m_inputFill, bytes, take);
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
        if (m_inputFill == m_slots[m_filling].input.size())
            compressPending();
    }
    return *this;
}

void zstream::startArray(std::uint32_t count)
{
    const std::uint32_t blocks = static_cast<std::uint32_t>((std::uint64_t(count) + blockBytes - 1) / blockBytes);
    const std::uint32_t last = count % blockBytes == 0 && count > 0 ? blockBytes : count % blockBytes;
    m_blockCount.push_back(blocks);
    m_blockSize.push_back(blockBytes);
    m_lastBlockSize.push_back(last);
    m_blockSizeTables.emplace_back(blocks, 0);
    writeWord(blocks);
    writeWord(blockBytes);
    writeWord(last);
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
    compressPending();
    // The batches in the ring, oldest first.
    for (int i = 1; i < ringBatches; ++i)
        writeCompressedBatch((m_filling + i) % ringBatches);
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
    if (!m_compressor.joinable())
        m_compressor = std::thread([this] { compressorLoop(); });
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Slot& slot = m_slots[m_filling];
        slot.bytes = m_inputFill;
        slot.blocks = blocks;
        slot.threads = std::max(1, omp_get_max_threads());
        slot.sizeTable = m_blockSizeTables.back().data() + m_blocksCompressed;
        slot.failed = false;
        slot.state = SlotState::Queued;
    }
    m_wake.notify_all();
    m_blocksCompressed += blocks;
    m_inputFill = 0;
    // The next slot holds the oldest batch: its blocks go out before it is refilled.
    m_filling = (m_filling + 1) % ringBatches;
    writeCompressedBatch(m_filling);
}

void zstream::writeCompressedBatch(int index)
{
    Slot& slot = m_slots[index];
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (slot.state == SlotState::Free)
            return;
        m_wake.wait(lock, [&] { return slot.state == SlotState::Done; });
        slot.state = SlotState::Free;
    }
    if (slot.failed)
        fatalInputError("Error while compressing data with zlib");
    for (int k = 0; k < slot.blocks; ++k) {
        std::ofstream::write(reinterpret_cast<const char*>(slot.outputs[k].data()),
                             static_cast<std::streamsize>(slot.sizes[k]));
        m_arrayBytes.back() += slot.sizes[k];
    }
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
        if (at == std::string::npos || at > appended)
            break;
        const std::size_t quote = at + 8;
        std::string replacement = "\"" + std::to_string(offset) + "\"";
        replacement.resize(12, ' ');
        m_headerText.replace(quote, 12, replacement);
        from = quote + 12;
        offset += m_arrayBytes[k];
    }
    m_headerText.resize(appended + start.size());
    seekp(0);
    std::ofstream::write(m_headerText.data(), static_cast<std::streamsize>(m_headerText.size()));
}

void zstream::close()
{
    stopCompressor();
    if (!m_finalized && m_arraysDone > 0)
        finalize();
    if (!is_open())
        return;
    std::ofstream::close();
    if (fail())
        discardTemporary(m_target);
    else if (!replaceByTemporary(m_target))
        setstate(std::ios::failbit);
}

}  // namespace tessaro::fft
