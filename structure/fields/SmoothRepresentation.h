#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace tessaro {

class VolumeField;

// A centred field that is, per voxel, the weighted count of selected voxels in
// its 3x3x3 neighbourhood: weights[0] for the voxel itself, [1] for each face,
// [2] each edge and [3] each corner neighbour. Beyond the box the outer layer
// repeats. ids holds one material ID 0..15 per voxel, x fastest. The range is
// set to 0..65535 whatever the weights.
std::unique_ptr<VolumeField> calculateSmoothRepresentation(const unsigned char* ids, std::int64_t nx,
                                                           std::int64_t ny, std::int64_t nz,
                                                           const std::array<bool, 16>& selected,
                                                           const std::array<double, 4>& weights);

// calculateSmoothRepresentation of a mask whose values select through table
// (a 16-entry map of mask values to 0 or 1): the surface export's smoothing
// of one label, with the same repeated outer layer as the renderers'.
std::unique_ptr<VolumeField> smoothRepresentation(const unsigned char* mask, std::int64_t nx, std::int64_t ny,
                                                  std::int64_t nz, const std::array<unsigned char, 16>& table,
                                                  const std::array<double, 4>& weights);

// True when material m is visible in the views and is the selected ID. The
// visibility table comes from the colour options of the application.
bool isMaterialShownAndSelected(unsigned char selectedID, int m, const std::array<bool, 16>& visible);

}  // namespace tessaro
