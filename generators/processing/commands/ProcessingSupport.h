#pragma once

#include "core/settings/SettingsMap.h"
#include "generators/objectediting/EditableGeometry.h"

#include <QString>

#include <array>
#include <memory>

namespace tessaro {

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

// The six margins of the layer commands: voxel layers removed or added at
// the low ("Minus") and high ("Plus") face of each axis. Each command holds
// them as its own fields; these read, write and test them alike.
template <class LayerCmd>
void readMargins(SettingsMap& map, LayerCmd& c)
{
    c.xMinus = map.getInt(QStringLiteral("XMinus"), 0);
    c.xPlus = map.getInt(QStringLiteral("XPlus"), 0);
    c.yMinus = map.getInt(QStringLiteral("YMinus"), 0);
    c.yPlus = map.getInt(QStringLiteral("YPlus"), 0);
    c.zMinus = map.getInt(QStringLiteral("ZMinus"), 0);
    c.zPlus = map.getInt(QStringLiteral("ZPlus"), 0);
}

template <class LayerCmd>
void writeMargins(SettingsMap& map, const LayerCmd& c)
{
    map.put(QStringLiteral("XMinus"), c.xMinus);
    map.put(QStringLiteral("XPlus"), c.xPlus);
    map.put(QStringLiteral("YMinus"), c.yMinus);
    map.put(QStringLiteral("YPlus"), c.yPlus);
    map.put(QStringLiteral("ZMinus"), c.zMinus);
    map.put(QStringLiteral("ZPlus"), c.zPlus);
}

template <class LayerCmd>
bool anyNegativeMargin(const LayerCmd& c)
{
    return c.xPlus < 0 || c.xMinus < 0 || c.yPlus < 0 || c.yMinus < 0 || c.zPlus < 0 || c.zMinus < 0;
}

// A material ID is in 0..15 when, taken as unsigned, it is at most 15.
inline bool isMaterialId(int id)
{
    return static_cast<unsigned int>(id) <= 15u;
}

}  // namespace tessaro
