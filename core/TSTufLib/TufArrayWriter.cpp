/*
 * Supplies the header entries that describe one finished array. Some of them belong to the whole
 * file and some to this array alone, and the map's current prefix decides which of the two a put
 * reaches.
 */
#include "core/TSTufLib/TufArrayWriter.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufKeys.h"

#include <climits>
#include <stdexcept>

namespace tessaro {

TufArrayWriter::TufArrayWriter(TufFile& tufFile, const std::string& arrayName, std::uint64_t arrayIndex,
                               std::vector<TufStructArray> arrays)
    : TufWriterBase(tufFile, arrayName, arrayIndex, std::move(arrays), true)
{
}

std::string TufArrayWriter::kind() const
{
    return TufKeys::Array;
}

void TufArrayWriter::addAdditionalHeaderFields(StringMap& header, const std::string& prefix, std::uint64_t count)
{
    // The row count is a 32-bit decimal in the header; a larger one would be
    // written as a wrong number and the file read back corrupt.
    if (count > static_cast<std::uint64_t>(INT32_MAX))
        throw std::runtime_error("TufArrayWriter::addAdditionalHeaderFields(): " + std::to_string(count)
                                 + " rows exceed the limit of 2147483647 rows of an array!");
    // A missing count reads as 0, so the first array stores 1 and a fourth one turns 3 into 4.
    const auto arrays = static_cast<std::uint64_t>(header.getLong(TufKeys::NumberOfArrays, 0)) + 1;
    header.put(TufKeys::NumberOfArrays, arrays);
    std::vector<std::string> names = header.getStringVector(TufKeys::NamesOfArrays, {});
    names.push_back(name);
    header.put(TufKeys::NamesOfArrays, names);

    // The file-wide count and name list must be stored before this, or they would land under the
    // array's own prefix.
    header.setPrefix(prefix);
    header.put(TufKeys::NumberOfColumns, static_cast<std::int32_t>(fileColumnCount()));
    header.put(TufKeys::NumberOfRows, static_cast<std::int32_t>(count));
    header.put(TufKeys::ColumnNames, fileFieldNames());
    header.setPrefix("");
}

}  // namespace tessaro
