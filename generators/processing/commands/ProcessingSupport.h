#pragma once

#include "generators/objectediting/EditableGeometry.h"

#include <QString>

#include <array>
#include <memory>

namespace tessaro {

class SettingsMap;
class VG;

// Object states of the core: the objects describe the structure, the
// structure was changed after they were voxelized, no objects.
inline constexpr int kObjectsMatching = 0;
inline constexpr int kObjectsNotMatching = 1;
inline constexpr int kNoObjectsInCore = 2;

// The structure in memory, or null with "You need a structure in memory to
// do this." in errorText.
VG* processedStructure(QString& errorText);

// A working copy of the core's domain, IDs and objects; null when the core
// holds no objects.
std::unique_ptr<TadGeometry> copyCoreObjects();

// After an in-place change that resized the structure: the core's domain takes
// the structure's voxel counts, keeping its origin, voxel length and options.
void fitDomainToStructure();

// The way most processing commands end: the structure changed, so the core
// drops fields and objects; a copy taken before the change goes back in as
// not matching.
void finishStructureChange(const TadGeometry* keptObjects);

// Voxel layers removed or added at the low ("Minus") and high ("Plus") face
// of each axis, shared by the four layer commands.
struct LayerMargins
{
    int xPlus = 0;
    int xMinus = 0;
    int yPlus = 0;
    int yMinus = 0;
    int zPlus = 0;
    int zMinus = 0;

    void read(SettingsMap& map);
    void write(SettingsMap& map) const;
    bool anyNegative() const;
};

// A material ID is in 0..15 when, taken as unsigned, it is at most 15.
inline bool isMaterialId(int id)
{
    return static_cast<unsigned int>(id) <= 15u;
}

}  // namespace tessaro
