/*
 * Turns the header entries of one image into the grid size, column layout and read position used
 * for reading its data. The dimension getters and numberOfElements() only return what
 * readHeaderFields() stored, so that method has to run first. It goes from file-wide keys to the
 * keys below the image's own prefix; the prefix is state of the shared TufFile, so it is cleared
 * again even when an exception is thrown.
 */
#include "core/TSTufLib/TufImageReader.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufKeys.h"

#include <stdexcept>

namespace tessaro {

namespace {

// Leaves the header without a prefix also when a key is missing.
struct PrefixReset
{
    StringMap& map;
    ~PrefixReset() { map.setPrefix(""); }
};

}  // namespace

TufImageReader::TufImageReader(TufFile& tufFile, std::uint64_t imageIndex, std::vector<TufStructArray> arrays)
    : TufReaderBase(tufFile, imageIndex, std::move(arrays))
{
}

std::string TufImageReader::kind() const
{
    return TufKeys::Image;
}

std::uint64_t TufImageReader::numberOfElements() const
{
    return arrayDims[0] * arrayDims[1] * arrayDims[2];
}

void TufImageReader::getDimensions(std::uint64_t& nx, std::uint64_t& ny, std::uint64_t& nz) const
{
    nx = arrayDims[0];
    ny = arrayDims[1];
    nz = arrayDims[2];
}

void TufImageReader::getHeaderDimensions(std::uint64_t& nx, std::uint64_t& ny, std::uint64_t& nz) const
{
    nx = headerDims[0];
    ny = headerDims[1];
    nz = headerDims[2];
}

void TufImageReader::readHeaderFields()
{
    // Missing keys of the image raise KeyNotFound from here on.
    file.setThrowOnMissing(true);
    file.setPrefix("");
    const PrefixReset reset{file};
    // Nx, Ny and Nz are file-wide and shared by all images, so they are read while the prefix is
    // still empty.
    headerDims = {static_cast<std::uint64_t>(file.getInt64(TufKeys::Nx)),
                  static_cast<std::uint64_t>(file.getInt64(TufKeys::Ny)),
                  static_cast<std::uint64_t>(file.getInt64(TufKeys::Nz))};
    file.pushPrefix(kind() + std::to_string(index));
    grids = file.getStringVector(TufKeys::Grids);
    setArrayDims(headerDims, grids, arrayDims);
    // The byte size must be representable, or no offset after it is.
    std::uint64_t elements = 0;
    // Without this test, 4294967296 x 4294967296 x 1 would wrap to 0 and numberOfElements() would
    // report an empty image.
    if (__builtin_mul_overflow(arrayDims[0], arrayDims[1], &elements)
        || __builtin_mul_overflow(elements, arrayDims[2], &elements))
        throw std::runtime_error("TufReaderBase::read(): Error reading " + kind() + " data. File truncated?");
    remaining = numberOfElements();
    const std::vector<std::string> names = file.getStringVector(TufKeys::Names);
    const std::vector<std::string> types = file.getStringVector(TufKeys::Types);
    const std::vector<std::string> units = file.getStringVector(TufKeys::Units);
    // A missing Order key counts as "position"; only the exact text "field" selects
    // column-by-column storage below.
    const std::string order = file.get(TufKeys::Order, "position");
    meaning = file.get(TufKeys::Meaning, "");
    format = file.get(TufKeys::Format, "");
    file.setPrefix("");
    makeFileStructArrays(order != "field", names, types, units);
}

std::FILE* TufImageReader::seekToData()
{
    return file.seekToImage(static_cast<std::int32_t>(index));
}

}  // namespace tessaro
