/*
 * Fills a double image from a named array of a VTI file. The short overload passes the whole image
 * as the box; the other one chooses the file component for each image component, checks components
 * and extents, and only then copies.
 */
#include "tools/fftsolver/images/Image.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <numeric>
#include <vector>

namespace tessaro::fft {

template <>
void Image<double>::readVtiArray(const std::string& fileName, const std::string& arrayName)
{
    readVtiArray(fileName, arrayName, {0, getExtentX(), 0, getExtentY(), 0, getExtentZ()});
}

template <>
void Image<double>::readVtiArray(const std::string& fileName, const std::string& arrayName,
                                 const std::array<std::uint64_t, 6>& box)
{
    VtiReader reader(fileName);
    reader.readField(arrayName);
    const std::uint64_t inFile = reader.selected().components;
    // map[k] is the file component that fills image component k.
    std::vector<std::uint32_t> map(getComponents());
    if (inFile == 9 && map.size() == 6)
        map = {0, 4, 8, 7, 6, 3};
    else
        std::iota(map.begin(), map.end(), 0u);
    // Surplus file components are ignored; with 1 in the file and 3 needed, entry 1 already fails.
    for (std::uint32_t c : map)
        if (c >= inFile)
            fatalInputError("The array " + arrayName + " of " + fileName + " has " + std::to_string(inFile)
                            + " components, " + std::to_string(map.size()) + " are needed");
    const auto& whole = reader.wholeExtent();
    // The box counts from 0, so it is held against the length of the file's extent: 2 to 10 admits
    // a box end of 8, not 9.
    for (int a = 0; a < 3; ++a)
        if (box[2 * a + 1] > whole[2 * a + 1] - whole[2 * a])
            fatalInputError("The VTI file " + fileName + " is smaller than the grid it is read into");
    reader.copyArray<double>(box, map, [this](std::size_t k, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                              double v) { at(k, x, y, z) = v; });
}

}  // namespace tessaro::fft
