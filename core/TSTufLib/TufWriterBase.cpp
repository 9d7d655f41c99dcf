/*
 * Writes the caller's records at the stream's position and describes them in the file's header.
 * The constructor derives the file layout from the user arrays, and that one layout rules both the
 * order of the data and the order of the types and units in the header. Each write() sets its
 * pointers first and then runs writeChunks(), which adds to rowsWritten. updateFileHeader()
 * belongs after the last write, when that sum is final.
 */
#include "core/TSTufLib/TufWriterBase.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufKeys.h"

#include <algorithm>
#include <stdexcept>

namespace tessaro {

TufWriterBase::TufWriterBase(TufFile& tufFile, const std::string& blockName, std::uint64_t imageOrArrayIndex,
                             std::vector<TufStructArray> arrays, bool oneRecordPerElement)
    : TufBase(tufFile, imageOrArrayIndex, std::move(arrays)), name(blockName)
{
    if (oneRecordPerElement) {
        fileArrays.emplace_back(0);
        for (const TufStructArray& user : userArrays)
            user.appendFileFieldsTo(fileArrays.back());
    } else {
        // Columns follow the order of the user arrays and, within each, of their fields; the
        // sub-blocks lie in the file in this order.
        for (const TufStructArray& user : userArrays) {
            for (TufStructArray& column : user.makeFileColumns())
                fileArrays.push_back(std::move(column));
        }
    }
    // In column mode each array holds one field, so addField_internal() cannot notice a name that
    // two user arrays share.
    checkForDuplicateFields(fileArrays);
    // The number of elements is not known yet, so the buffer is made for a full chunk.
    allocateBuffer(chunkRows);
}

TufWriterBase::~TufWriterBase() = default;

// Yields the names in the order in which updateFileHeader() lists types and units, so the three
// lists correspond by index.
std::vector<std::string> TufWriterBase::fileFieldNames() const
{
    std::vector<std::string> names;
    for (const TufStructArray& a : fileArrays) {
        for (const std::string& n : a.getFieldNames())
            names.push_back(n);
    }
    return names;
}

void TufWriterBase::write(std::uint64_t count, const PointerList& pointers, const ProgressCallback& callback)
{
    setArrayPointers(pointers);
    writeChunks(count, callback);
}

void TufWriterBase::write(std::uint64_t count, PointerList&& pointers, const ProgressCallback& callback)
{
    setArrayPointers(std::move(pointers));
    writeChunks(count, callback);
}

void TufWriterBase::writeChunks(std::uint64_t count, const ProgressCallback& callback)
{
    // A second call would put its first column behind the last one of the first call: two calls
    // with columns A and B and two rows each would give AABBAABB instead of AAAABBBB.
    if (fileArrays.size() > 1 && hasWritten)
        throw std::runtime_error(
            "TufWriterBase::write(): Write called more than once in Structure-of-Arrays mode. This is not supported - "
            "all data has to be written in a single call!");
    std::FILE* stream = file.getFile();
    if (!stream || file.getMode() != TufFile::writeMode)
        throw std::runtime_error("TufWriterBase::write(): file is not open for writing!");

    const std::uint64_t chunks = chunkCount(count);
    std::uint64_t done = 0;
    const std::string writeError =
        "TufWriterBase::write(): Error writing " + kind() + " data to file '" + file.pathText() + "'!";
    if (count > 0 && isPlainCopy()) {
        // Same records on both sides: write straight from the caller's memory,
        // in one piece when no callback needs the chunks.
        const std::uint64_t recordSize = fileArrays.front().getStructSize();
        const auto* source = static_cast<const unsigned char*>(userArrays.front().getData());
        const std::uint64_t step = callback ? chunkRows : count;
        for (std::uint64_t offset = 0; offset < count; offset += step) {
            reportProgress(callback, done, chunks);
            const std::uint64_t rows = std::min(count - offset, step);
            if (std::fwrite(source + offset * recordSize, recordSize, rows, stream) != rows)
                throw std::runtime_error(writeError);
        }
        // Counted only after every chunk went out. If a write throws, rowsWritten stays as it was
        // although part of the data may already be in the stream.
        rowsWritten += count;
        hasWritten = true;
        return;
    }
    // One column is finished for all elements before the next begins, which keeps each sub-block
    // contiguous. With one record per element there is a single pass.
    for (const TufStructArray& fileArray : fileArrays) {
        const std::uint64_t recordSize = fileArray.getStructSize();
        for (std::uint64_t offset = 0; offset < count; offset += chunkRows) {
            reportProgress(callback, done, chunks);
            const std::uint64_t rows = std::min(count - offset, chunkRows);
            // All user arrays fill their fields of the same buffer before it is written once. The
            // source index moves on with offset, while the buffer is used from 0 each time.
            for (const TufStructArray& user : userArrays)
                user.convertTo(fileArray, rows, offset, 0);
            // A short write (disk full) must not pass for success; close()
            // then also refuses to replace the target.
            if (recordSize > 0 && std::fwrite(buffer.data(), recordSize, rows, stream) != rows)
                throw std::runtime_error(writeError);
        }
    }
    rowsWritten += count;
    hasWritten = true;
}

void TufWriterBase::updateFileHeader(std::uint64_t count)
{
    // The entry is built in a copy and handed over at the end, so an exception on the way leaves
    // the file's header unchanged.
    StringMap header = file;
    // For index 2 the prefix is the kind followed by "2:", which keeps the keys of several blocks
    // apart.
    const std::string prefix = kind() + std::to_string(index) + ":";
    addAdditionalHeaderFields(header, prefix, count);
    std::vector<std::string> types;
    std::vector<std::string> units;
    for (const TufStructArray& a : fileArrays) {
        for (const std::string& t : a.getTypeNames())
            types.push_back(t);
        for (const std::string& u : a.getUnits())
            units.push_back(u);
    }
    header.setPrefix(prefix);
    header.put(TufKeys::Types, types);
    header.put(TufKeys::Units, units);
    header.setPrefix("");
    file.setHeader(header);
}

void TufWriterBase::updateFileHeader()
{
    // Covers all write() calls so far: 100 and then 50 rows give a count of 150.
    updateFileHeader(rowsWritten);
}

}  // namespace tessaro
