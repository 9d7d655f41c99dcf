#pragma once

#include "tools/fftsolver/images/Image.h"
#include "tools/fftsolver/output/DataWriter.h"

#include <cstdint>
#include <string>

namespace tessaro::fft {

// Reads the cell-data array of that name of a .vti (or its .pvti master)
// into components 0 .. components − 1 of the image over the box (global
// voxel ranges). A nine-component tensor read into six components takes
// xx, yy, zz, zy, zx, yx (file components 0, 4, 8, 7, 6, 3); otherwise
// component c takes component c. A missing file or array ends the run.
void readVtiArray(Image<double>& image, std::uint64_t components, const Extent& box, const std::string& fileName,
                  const std::string& arrayName);

template <>
void Image<double>::readVtiArray(const std::string& fileName, const std::string& arrayName);

}  // namespace tessaro::fft
