#pragma once

#include "core/TSTufLib/TufReaderBase.h"

namespace tessaro {

// Reads one image: a grid of elements (one per voxel, or per voxel corner),
// stored one record per element ("position") or column by column ("field").
class TufImageReader : public TufReaderBase
{
public:
    TufImageReader(TufFile& file, std::uint64_t index, std::vector<TufStructArray> userArrays);

    std::string kind() const override;
    std::uint64_t numberOfElements() const override;

    // The element grid (voxel counts plus one along each axis for corners).
    void getDimensions(std::uint64_t& nx, std::uint64_t& ny, std::uint64_t& nz) const;
    // The file's voxel counts Nx, Ny, Nz.
    void getHeaderDimensions(std::uint64_t& nx, std::uint64_t& ny, std::uint64_t& nz) const;
    std::string getMeaning() const { return meaning; }
    std::string getFormat() const { return format; }
    const std::vector<std::string>& getGrids() const { return grids; }

protected:
    void readHeaderFields() override;
    std::FILE* seekToData() override;

private:
    Dims headerDims{};
    Dims arrayDims{};
    std::vector<std::string> grids;
    std::string meaning;
    std::string format;
};

}  // namespace tessaro
