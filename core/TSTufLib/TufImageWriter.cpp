/*
 * Records an image in the file header and refuses one that contradicts what is already there. The
 * constructor derives the element grid from the voxel counts and the grid list;
 * addAdditionalHeaderFields() compares it with the number of elements written, then adds the
 * file-wide keys and last the keys below the image's prefix. Both checks come before the first
 * put, so a mismatch leaves the header entries as they were.
 */
#include "core/TSTufLib/TufImageWriter.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufKeys.h"

#include <stdexcept>

namespace tessaro {

TufImageWriter::TufImageWriter(TufFile& tufFile, const std::string& imageName, std::uint64_t imageIndex,
                               std::vector<TufStructArray> arrays, std::uint64_t nx, std::uint64_t ny,
                               std::uint64_t nz, const std::vector<std::string>& gridList, bool oneRecordPerElement)
    : TufWriterBase(tufFile, imageName, imageIndex, std::move(arrays), oneRecordPerElement),
      dims{nx, ny, nz},
      grids(gridList)
{
    setArrayDims(dims, grids, arrayDims);
}

std::string TufImageWriter::kind() const
{
    return TufKeys::Image;
}

void TufImageWriter::addAdditionalHeaderFields(StringMap& header, const std::string& prefix, std::uint64_t count)
{
    // For 10x10x10 voxels, one element per voxel needs a count of 1000, one per corner 11x11x11 =
    // 1331.
    if (count != arrayDims[0] * arrayDims[1] * arrayDims[2])
        throw std::runtime_error("TufImageWriter:addAdditionalHeaderFields(): Array dimensions "
                                 + std::to_string(arrayDims[0]) + "x" + std::to_string(arrayDims[1]) + "x"
                                 + std::to_string(arrayDims[2])
                                 + " don't match number of voxels actually written!");
    if (header.contains(TufKeys::Nx)) {
        // Compared as 64-bit counts: the 32-bit getter would saturate.
        const char* keys[3] = {TufKeys::Nx, TufKeys::Ny, TufKeys::Nz};
        for (int k = 0; k < 3; ++k) {
            std::uint64_t given = 0;
            // The voxel counts are compared, not the element grid, so voxel and corner images can
            // share a file.
            if (!TufFile::parseCount(header.get(keys[k], ""), UINT64_MAX, given) || given != dims[k])
                throw std::runtime_error("TufImageWriter: Dimensions (nx,ny,nz) already given in file header don't "
                                         "match dimensions given for this image!");
        }
    } else {
        header.put(TufKeys::Nx, dims[0]);
        header.put(TufKeys::Ny, dims[1]);
        header.put(TufKeys::Nz, dims[2]);
    }
    // The first image finds no count and stores 0 + 1 = 1. The two lists below also start empty
    // and gain one entry per image, which keeps them parallel.
    header.put(TufKeys::NumberOfImages, header.getLong(TufKeys::NumberOfImages, 0) + 1);
    std::vector<std::string> entries = header.getStringVector(TufKeys::EntriesOfImages, {});
    entries.push_back(std::to_string(fileColumnCount()));
    header.put(TufKeys::EntriesOfImages, entries);
    std::vector<std::string> names = header.getStringVector(TufKeys::NamesOfImages, {});
    names.push_back(name);
    header.put(TufKeys::NamesOfImages, names);

    header.setPrefix(prefix);
    header.put(TufKeys::Names, fileFieldNames());
    // A single file array holds whole records; two or more are stored one after the other as
    // columns.
    header.put(TufKeys::Order, fileArrays.size() < 2 ? "position" : "field");
    header.put(TufKeys::Grids, grids);
    header.put(TufKeys::Meaning, meaning);
    // The key may be left out because the reader falls back to an empty text.
    if (!format.empty())
        header.put(TufKeys::Format, format);
    header.setPrefix("");
}

}  // namespace tessaro
