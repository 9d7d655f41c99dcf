#pragma once

#include <QString>

#include <bitset>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;

// Writes the orientation file (TUF "tof1": per voxel, z outermost, then y,
// then x, the z-x-z Euler angles phi, theta, psi in radians as floats) of the
// analytic objects over the domain: every object is voxelized with its own
// label (a later object takes a shared voxel) and each of its voxels gets the
// object's orientation at the voxel centre, on periodic axes at the centre's
// image inside the object when the object reaches over a face; voxels
// outside every object hold zeros. covered gets bit m set when every voxel of
// material m of structure lies inside some object. Returns false with the
// reason in error, before any file is written, when an object that owns a
// voxel has no orientation or the objects cannot be voxelized; false also
// when the file cannot be written.
bool writeObjectOrientationFile(const QString& fileName, const VG& structure, const Domain& domain,
                                const std::vector<const BaseTAD*>& objects, std::bitset<16>& covered,
                                QString& error);

}  // namespace tessaro
