#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace tessaro {

// One image of a velocity/pressure container ("VAP1"), read for the grids.
// open checks the tag and extents; read streams the values as floats.
struct VapImage
{
    std::int32_t nx = 0;
    std::int32_t ny = 0;
    std::int32_t nz = 0;
    std::string type;  // first entry of the image's "Types"
    std::string grid;  // first entry of its "Grids"

    using Accept = std::function<bool(const VapImage& header, QString& message)>;
    using Store = std::function<void(std::int64_t firstVoxel, const float* values, std::int64_t voxels)>;
    // Where float data may be read straight to (no copy through a buffer);
    // store then gets that address.
    using Target = std::function<float*(std::int64_t firstVoxel, std::int64_t voxels)>;

    // Opens the container (tag "VAP1"), reads the extents and the image's
    // type and grid, and hands them to accept, which may refuse them (false,
    // its message). Then streams the image's values as floats into store,
    // components values per voxel. False with message on failure: the
    // container's own text for a missing file, a wrong tag or a missing
    // image (accept still gets the extents then, with type and grid empty);
    // a read-error text for short data.
    static bool read(const QString& fileName, const char* image, std::int32_t components, const Accept& accept,
                     const Store& store, QString& message, const Target& target = {});
};

}  // namespace tessaro
