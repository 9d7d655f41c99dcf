#pragma once

#include "core/TSTufLib/TufWriterBase.h"

namespace tessaro {

// Writes one image of the file's voxel grid. All images of a file share Nx,
// Ny, Nz, and all of them come before the first array.
class TufImageWriter : public TufWriterBase
{
public:
    // Throws for a grid list the format does not support.
    TufImageWriter(TufFile& file, const std::string& name, std::uint64_t index, std::vector<TufStructArray> userArrays,
                   std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, const std::vector<std::string>& grids,
                   bool oneRecordPerElement);

    std::string kind() const override;
    void setMeaning(const std::string& text) { meaning = text; }
    void setFormat(const std::string& text) { format = text; }

protected:
    void addAdditionalHeaderFields(StringMap& header, const std::string& prefix, std::uint64_t count) override;

private:
    Dims dims{};
    Dims arrayDims{};
    std::vector<std::string> grids;
    std::string meaning = "unknown";
    std::string format;
};

}  // namespace tessaro
