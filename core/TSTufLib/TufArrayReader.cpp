/*
 * Turns the header entries of one array into column descriptions and finds the start of its rows
 * in the stream. The lookups go through the file's own key map, whose prefix is shared state and
 * has to be empty again for whoever uses the map next. The row count read here is also the number
 * of elements still to be transferred.
 */
#include "core/TSTufLib/TufArrayReader.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufKeys.h"

#include <stdexcept>

namespace tessaro {

namespace {

struct PrefixReset
{
    // Runs on a throw as well, because a strict getter may raise KeyNotFound while the prefix
    // still names this array.
    StringMap& map;
    ~PrefixReset() { map.setPrefix(""); }
};

}  // namespace

TufArrayReader::TufArrayReader(TufFile& tufFile, std::uint64_t arrayIndex, std::vector<TufStructArray> arrays)
    : TufReaderBase(tufFile, arrayIndex, std::move(arrays))
{
}

std::string TufArrayReader::kind() const
{
    return TufKeys::Array;
}

std::uint64_t TufArrayReader::numberOfElements() const
{
    return rows;
}

void TufArrayReader::readHeaderFields()
{
    file.setThrowOnMissing(true);
    file.setPrefix("");
    const PrefixReset reset{file};
    file.pushPrefix(kind() + std::to_string(index));
    const std::vector<std::string> names = file.getStringVector(TufKeys::ColumnNames);
    const std::vector<std::string> types = file.getStringVector(TufKeys::Types);
    const std::vector<std::string> units = file.getStringVector(TufKeys::Units);
    // Opening checked that these are counts of at most 2^31 - 1.
    const std::int32_t rowCount = file.getLong(TufKeys::NumberOfRows);
    rows = remaining = rowCount > 0 ? static_cast<std::uint64_t>(rowCount) : 0;
    const std::int32_t columns = file.getLong(TufKeys::NumberOfColumns);
    // The sign is tested first, since a negative count would become a huge std::size_t in the
    // cast.
    if (columns < 0 || types.size() != static_cast<std::size_t>(columns) || types.size() != names.size()) {
        char message[200];
        std::snprintf(message, sizeof(message),
                      "TufArrayReader::TufArrayReader(): Corrupt TUF file: Mismatch between number of columns, "
                      "columnNames and types for array %llu!",
                      static_cast<unsigned long long>(index));
        throw std::runtime_error(message);
    }
    file.setPrefix("");
    makeFileStructArrays(true, names, types, units);
}

std::FILE* TufArrayReader::seekToData()
{
    return file.seekToArray(static_cast<std::int32_t>(index));
}

}  // namespace tessaro
