/*
 * Loads, stores and resets the manual corrections of one thread's curve points. Reading and
 * writing use the same seven keys, so a key changed in one must change in the other, and both
 * report success unconditionally.
 */
#include "generators/weaves/ThreadPointEdits.h"

#include "core/settings/SettingsMap.h"

namespace tessaro {

bool ThreadPointEdits::readFromMap(SettingsMap& map)
{
    // The three shift lists are read independently of each other; resizeShifts brings them to a
    // common length.
    pointShiftX = map.getDoubleVector(QStringLiteral("PointShiftX"));
    pointShiftY = map.getDoubleVector(QStringLiteral("PointShiftY"));
    pointShiftZ = map.getDoubleVector(QStringLiteral("PointShiftZ"));
    deletedPoints = map.getUIntVector(QStringLiteral("DeletePoint"));
    addedPointsX = map.getDoubleVector(QStringLiteral("PointAddX"));
    addedPointsY = map.getDoubleVector(QStringLiteral("PointAddY"));
    addedPointsZ = map.getDoubleVector(QStringLiteral("PointAddZ"));
    return true;
}

bool ThreadPointEdits::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("PointShiftX"), pointShiftX);
    map.put(QStringLiteral("PointShiftY"), pointShiftY);
    map.put(QStringLiteral("PointShiftZ"), pointShiftZ);
    map.put(QStringLiteral("DeletePoint"), deletedPoints);
    map.put(QStringLiteral("PointAddX"), addedPointsX);
    map.put(QStringLiteral("PointAddY"), addedPointsY);
    map.put(QStringLiteral("PointAddZ"), addedPointsZ);
    return true;
}

void ThreadPointEdits::reset()
{
    pointShiftX.assign(1, 0.0);
    pointShiftY.assign(1, 0.0);
    pointShiftZ.assign(1, 0.0);
    deletedPoints.clear();
    addedPointsX.clear();
    addedPointsY.clear();
    addedPointsZ.clear();
}

void ThreadPointEdits::resizeShifts(std::size_t count)
{
    // Shifts keep their index when the number of points changes: growing from 1 to 3 entries turns
    // {s} into {s, 0, 0}.
    pointShiftX.resize(count, 0.0);
    pointShiftY.resize(count, 0.0);
    pointShiftZ.resize(count, 0.0);
}

}  // namespace tessaro
