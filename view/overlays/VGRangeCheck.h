#pragma once

#include <QString>

namespace tessaro {

// Passes without a structure, else minimum <= value <= the voxel count of the
// structure in memory along the axis (0 x, 1 y, 2 z; clamped).
bool valueInStructureRange(int minimum, int axis, const QString& name, int value, QString& message);

// The condition check of a view-state range that follows the structure. Axis
// is an int for a fixed axis (the clip ranges) or a const int& bound to a
// state's direction, so the check follows every later change of it (the 2D
// slice).
template <typename Axis>
class VGRangeCheck
{
public:
    VGRangeCheck(int minimum, Axis axisOf) : min(minimum), axis(axisOf) {}

    bool operator()(const QString& name, const int& value, QString& message) const
    {
        return valueInStructureRange(min, axis, name, value, message);
    }

    int min;
    Axis axis;
};

}  // namespace tessaro
