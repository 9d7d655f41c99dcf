#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

class VG32;
struct LabelPair;

// The overlap file (.ooi) of an object analysis: header, counts and one line
// per entry of the voxelizer's label-pair table in table order (object being
// voxelized, label met in the voxel, label of the overlap region, each as an
// unsigned 32-bit value, so overlap labels count down from 4294967294).
// Through a temporary file; false when the file cannot be written.
bool writeOverlapFile(const std::vector<LabelPair>& table, double voxelLength, std::uint32_t numberOfTadObjects,
                      std::uint32_t numberOfLabels, const QString& fileName);

// The object-volume file: one line "%le" per label, its voxel count times
// voxelLength^3, in the order the labels are first met scanning z outermost,
// then y, then x. Through a temporary file; false when it cannot be written.
bool writeObjectVolumeFile(const VG32& labels, double voxelLength, const QString& fileName);

}  // namespace tessaro
