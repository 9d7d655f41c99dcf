#pragma once

#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"

namespace tessaro::gridstructures {

// The unit box's last entry is "Voxel": lengths in voxels, and the voxel
// length itself shown read-only in metres instead of its editable input.
inline void swapVoxelLengthDisplay(LengthUnitBox* unitBox, DoubleInput* voxelLength, DoubleInput* copy)
{
    const bool voxels = unitBox->getCurrentUnitName() == QLatin1String("Voxel");
    voxelLength->setGUIMode(voxels ? Hidden : Active);
    copy->setGUIMode(voxels ? Active : Hidden);
    if (voxels)
        copy->setValue(voxelLength->getValue());
}

// The read-only copy of the voxel length: metres always, no group, no key.
inline DoubleInput* makeVoxelLengthCopy()
{
    auto* copy = new DoubleInput(QStringLiteral("Voxel Length"), QString(), QStringLiteral("m"), QString(), QString());
    copy->setDisabled(true);
    return copy;
}

}  // namespace tessaro::gridstructures
