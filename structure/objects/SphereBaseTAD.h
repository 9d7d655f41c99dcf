#pragma once

#include "structure/objects/BaseTAD.h"

namespace tessaro {

// Compact objects with a centre; holds no data.
class SphereBaseTAD : public BaseTAD
{
public:
    // Moves the object so that its position becomes p, keeping sizes and axes.
    virtual void setCenter(const Vec3<double>& p) = 0;

protected:
    SphereBaseTAD() = default;
    SphereBaseTAD(const SphereBaseTAD&) = default;
    SphereBaseTAD& operator=(const SphereBaseTAD&) = default;
};

}  // namespace tessaro
