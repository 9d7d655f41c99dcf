#pragma once

#include <QString>

#include <bitset>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;

// The elasticity run's orientation file: writeOrientationFile over every
// object (TUF "tof1", per-voxel z-x-z Euler angles; periodic objects exposed
// first), for a structure of the domain's extents. covered gets bit m set
// when every voxel of material m of structure lies inside some object.
// Returns false with the reason in error, before any file is written, when
// the extents differ, an object that owns a voxel has no orientation or the
// objects cannot be voxelized; false also when the file cannot be written.
bool writeObjectOrientationFile(const QString& fileName, const VG& structure, const Domain& domain,
                                const std::vector<const BaseTAD*>& objects, std::bitset<16>& covered,
                                QString& error);

}  // namespace tessaro
