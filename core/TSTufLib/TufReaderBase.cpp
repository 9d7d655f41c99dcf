/*
 * Reads one block in chunks and converts it into the caller's records. init() must run before
 * read(), since it finds the block's first byte, checks its extent and allocates the chunk buffer.
 * The overloads that take pointers store them in the user arrays and then call the one that does
 * the work. Between calls the stream position and remaining carry the progress.
 */
#include "core/TSTufLib/TufReaderBase.h"

#include "core/TSTufLib/TufFile.h"

#include <algorithm>
#include <stdexcept>

#include <sys/types.h>

namespace tessaro {

// Nothing is read here, because init() needs the pure virtual functions, which a base constructor
// cannot dispatch to the derived class.
TufReaderBase::TufReaderBase(TufFile& tufFile, std::uint64_t imageOrArrayIndex, std::vector<TufStructArray> arrays)
    : TufBase(tufFile, imageOrArrayIndex, std::move(arrays))
{
}

TufReaderBase::~TufReaderBase() = default;

std::string TufReaderBase::truncatedMessage() const
{
    return "TufReaderBase::read(): Error reading " + kind() + " data. File truncated?";
}

void TufReaderBase::init()
{
    TufBase::init();
    readHeaderFields();
    std::FILE* stream = seekToData();
    if (!stream)
        throw std::runtime_error("TufReaderBase::init(): " + file.getErrorMessage());
    const off_t start = ::ftello(stream);
    if (start < 0)
        throw std::runtime_error("TufReaderBase::init(): " + file.getErrorMessage());
    blockStart = static_cast<std::uint64_t>(start);

    // A block reaching beyond the file is refused here, before a caller sizes
    // its records by a header that describes more data than the file holds.
    std::uint64_t record = 0;
    for (const TufStructArray& a : fileArrays)
        record += a.getStructSize();
    std::uint64_t blockSize = 0;
    std::uint64_t blockEnd = 0;
    // The element count comes from outside, so the product could wrap to a small number and pass
    // the size test. With records of 24 bytes, 1000 elements and a start at 1024, the block ends
    // at 25024; a file of exactly that size is accepted.
    if (__builtin_mul_overflow(record, numberOfElements(), &blockSize)
        || __builtin_add_overflow(blockStart, blockSize, &blockEnd) || blockEnd > file.fileSize)
        throw std::runtime_error(truncatedMessage());
    // A small block gets a buffer of its own size, so remaining must not start above
    // numberOfElements(), or a chunk could overrun it.
    allocateBuffer(std::min(chunkRows, numberOfElements()));
}

void TufReaderBase::makeFileStructArrays(bool oneRecordPerElement, const std::vector<std::string>& names,
                                         const std::vector<std::string>& types, const std::vector<std::string>& units)
{
    if (names.size() != types.size() || units.size() != types.size())
        throw std::runtime_error(
            "TufReaderBase::makeFileStructArrays(): Invalid TUF file: number of types, names and units are not equal for "
            + kind() + std::to_string(index));
    // Fields of 8, 8 and 4 bytes give one record of 20 bytes here, or three arrays with one field
    // each in the other mode.
    if (oneRecordPerElement)
        fileArrays.emplace_back(0);
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (!oneRecordPerElement)
            fileArrays.emplace_back(0);
        fileArrays.back().addField(names[i], units[i], types[i]).setMandatory(false);
    }
    checkForDuplicateFields(fileArrays);
    // Each user array is checked against all file arrays together, since its fields may be spread
    // over several columns.
    for (const TufStructArray& user : userArrays)
        user.checkIfMandatoryFieldsArePresent(fileArrays);
}

std::uint64_t TufReaderBase::read(std::uint64_t count, const ProgressCallback& callback)
{
    // After a first call the stream stands behind data of the last column, while the loop below
    // expects it at the first.
    if (fileArrays.size() > 1 && hasRead)
        throw std::runtime_error(
            "TufReaderBase::read(): Read called more than once in Structure-of-Arrays mode. This is not supported - "
            "all data has to be read in a single call!");
    std::FILE* stream = file.getFile();
    if (!stream)
        throw std::runtime_error("TufReaderBase::read(): file is not open for reading!");

    // A count beyond the end is cut, not refused: the caller has to use the returned number, which
    // is 0 once nothing remains.
    const std::uint64_t n = std::min(count, remaining);
    const std::uint64_t chunks = chunkCount(n);
    std::uint64_t done = 0;
    if (n > 0 && isPlainCopy()) {
        // Same records on both sides: read straight into the caller's memory.
        // Without a callback nothing needs the chunks, and one large read
        // lets the C library bypass its own buffer.
        const std::uint64_t recordSize = fileArrays.front().getStructSize();
        auto* target = static_cast<unsigned char*>(userArrays.front().getData());
        const std::uint64_t step = callback ? chunkRows : n;
        for (std::uint64_t offset = 0; offset < n; offset += step) {
            reportProgress(callback, done, chunks);
            const std::uint64_t rows = std::min(n - offset, step);
            if (std::fread(target + offset * recordSize, recordSize, rows, stream) < rows)
                throw std::runtime_error(truncatedMessage());
        }
        hasRead = true;
        remaining -= n;
        return n;
    }
    std::uint64_t columnStart = blockStart;
    for (std::size_t a = 0; a < fileArrays.size() && n > 0; ++a) {
        const TufStructArray& fileArray = fileArrays[a];
        const std::uint64_t recordSize = fileArray.getStructSize();
        // Column by column the sub-blocks hold all elements each; after a
        // partial read of one column the next one starts further on.
        if (a > 0 && n < numberOfElements()) {
            if (::fseeko(stream, static_cast<off_t>(columnStart), SEEK_SET) != 0)
                throw std::runtime_error(truncatedMessage());
        }
        // Advances by the whole column, not by the rows read. With 100 elements and columns of 8
        // and 4 bytes, the second column starts 800 bytes after blockStart even if only 10 rows
        // are wanted.
        columnStart += recordSize * numberOfElements();
        for (std::uint64_t offset = 0; offset < n; offset += chunkRows) {
            reportProgress(callback, done, chunks);
            const std::uint64_t rows = std::min(n - offset, chunkRows);
            // fread returns 0 for a record size of 0, which would look like a truncated file.
            if (recordSize > 0 && std::fread(buffer.data(), recordSize, rows, stream) < rows)
                throw std::runtime_error(truncatedMessage());
            // The buffer is refilled from its start for each chunk, so the source index stays 0.
            // offset counts from the start of this call, so a later call fills the caller's memory
            // from its beginning again.
            for (const TufStructArray& user : userArrays)
                fileArray.convertTo(user, rows, 0, offset);
        }
    }
    hasRead = true;
    remaining -= n;
    return n;
}

std::uint64_t TufReaderBase::read(const PointerList& pointers, const ProgressCallback& callback)
{
    setArrayPointers(pointers);
    // The full count is cut to remaining, so after partial reads this fetches the rest.
    return read(numberOfElements(), callback);
}

std::uint64_t TufReaderBase::read(PointerList&& pointers, const ProgressCallback& callback)
{
    setArrayPointers(std::move(pointers));
    return read(numberOfElements(), callback);
}

std::uint64_t TufReaderBase::read(std::uint64_t count, const PointerList& pointers)
{
    setArrayPointers(pointers);
    return read(count, ProgressCallback());
}

std::uint64_t TufReaderBase::read(std::uint64_t count, PointerList&& pointers)
{
    setArrayPointers(std::move(pointers));
    return read(count, ProgressCallback());
}

}  // namespace tessaro
