#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class VG;
class WeaveModel;

namespace Textavo {

// What the weave commands share after makeObjects: voxelize the objects of
// the weave into a new structure of the weave's height, cut the empty
// slices off, add the inflow and outflow layers and install structure,
// objects, statistics and domain in the core. Objects and IDs are consumed;
// on failure nothing is installed and error says why. weaveVoxels receives
// the weave's height in voxels (without inflow and outflow).
struct WeaveInstallation
{
    double voxelLength = 0.0;
    double inflowRegion = 0.0;
    double outflowRegion = 0.0;
    // Overlapping voxels get overlapID ("Material"), else the OR of the IDs.
    bool byMaterial = true;
    std::int32_t overlapID = 0;
    // The free weave logs the slice range it keeps.
    bool logSlices = false;
};

// Whether z-slice z of the grid holds a voxel other than pore, read from
// the voxels themselves: the grid's statistics need not be current.
bool sliceHasSolid(const VG& grid, int z);

// Slices bottom..top of the grid with below pore slices under them and above
// over them: the grid cropped to those slices and embedded, statistics reset.
std::unique_ptr<VG> weaveSlices(const VG& grid, int bottom, int top, int below, int above);

bool installWeave(const WeaveModel& model, std::vector<std::unique_ptr<BaseTAD>> objects,
                  const std::vector<std::int32_t>& ids, bool periodic, const WeaveInstallation& settings,
                  int& weaveVoxels, QString& error);

// "<h3> Weave Height: </h3>n Voxel<br>h m<br>".
QString weaveHeightText(int weaveVoxels, double voxelLength);

}  // namespace Textavo
}  // namespace tessaro
