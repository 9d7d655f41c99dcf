#pragma once

#include "view/viewers/raycast/RcIsovalueKernel.h"

namespace tessaro {

// The voxel structure ray cast as one smoothed surface per material
// ("MultiColorSmooth"); one material may be drawn transparent.
class RcVGMultiSmoothKernel : public RcIsovalueKernel
{
    Q_OBJECT

public:
    explicit RcVGMultiSmoothKernel(Vars* parent = nullptr);

    VarBool transparency;
    // Alpha of the table entries at and above the isovalue.
    Var<double> transparencyColor;
    // The material drawn transparent.
    Var<int> color;
    VarBool drawOutlines;
    VarBool depthDarkening;
    VarBool drawHalo;
    VarBool globalLight;

    // Maps before release 5 had no halo or global light.
    void read(SettingsMap& map, int version) override;
};

}  // namespace tessaro
