#pragma once

#include "structure/objects/BaseTAD.h"

namespace tessaro {

// Objects with one straight axis; holds no data. direction and axialExtent
// are read concurrently by the voxelization threads.
class FiberBaseTAD : public BaseTAD
{
public:
    // Unit direction of the axis.
    virtual Vec3<double> direction() const = 0;
    // Length along the axis including the end caps; -1 for an unbounded fibre.
    virtual double axialExtent() const = 0;
    // Moves the fibre without rotating it so that position() becomes p.
    virtual void setPosition(const Vec3<double>& p) = 0;

protected:
    FiberBaseTAD() = default;
    FiberBaseTAD(const FiberBaseTAD&) = default;
    FiberBaseTAD& operator=(const FiberBaseTAD&) = default;
};

}  // namespace tessaro
