#pragma once

#include <QString>

#include <array>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;

// What the orientation file (.tof) is written for: with materialMode 1 only
// the objects of materialId get their angles, any other mode takes every
// object.
struct OrientationFileSettings
{
    QString fileName;
    int materialMode = 0;
    int materialId = 0;
};

// Writes the orientation file of the objects over the domain: a TUF container
// of type "tof1" whose data hold, per voxel (z outermost, then y, then x), the
// z-x-z Euler angles phi, theta, psi in radians as 32-bit floats of the object
// that owns the voxel, 0, 0, 0 outside every object and for objects the
// material filter leaves out. Periodic objects are exposed first, so a voxel
// reached over a periodic face takes the angles of the image that covers it;
// of overlapping objects the later one owns the voxel. materialIds holds one
// ID per object.
//
// flags[m] says whether every voxel of material m in structure lies inside
// some object. Without a structure of the domain's size there is nothing to
// compare with, and every flag is false.
//
// False, with the reason in error and before any file is written, when an
// evaluated object provides no orientation, when the run is cancelled through
// the progress data (checked once per z slice), or when the objects cannot be
// voxelized; false also when the file cannot be written. Costs one 32-bit
// label grid and 12 bytes per voxel.
// Writes angles (phi, theta, psi per voxel, z outermost, then y, then x) as
// the orientation file of the domain. False, with the reason, when the file
// cannot be made or written.
bool writeTofFile(const QString& fileName, const Domain& domain, const std::vector<float>& angles, QString& error);

bool writeOrientationFile(const OrientationFileSettings& settings, const Domain& domain,
                          const std::vector<const BaseTAD*>& objects, const std::vector<int>& materialIds,
                          const VG* structure, std::array<bool, 16>& flags, QString& error);

}  // namespace tessaro
