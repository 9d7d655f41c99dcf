#pragma once

#include "view/viewers/raycast/RcKernel.h"
#include "view/viewers/raycast/VarDoubleVector.h"

namespace tessaro {

// The voxel structure ray cast as material blocks ("Raycast"): the
// transparency method, per-material opacities and the image effects.
class RcVGKernel : public RcKernel
{
    Q_OBJECT

public:
    explicit RcVGKernel(Vars* parent = nullptr);

    // 0 None, 1 Surface, 2 Volume.
    Var<int> transparencyMethod;
    // Opacity of material IDs 0..15.
    VarDoubleVector transparencies;
    Var<double> transparencyScaling;
    VarBool drawOutlines;
    VarBool depthDarkening;
    VarBool drawHalo;
    VarBool globalLight;

    // Maps before release 5 had no halo or global light. A stored list of
    // another length than 16 is cut or filled up with 0.5.
    void read(SettingsMap& map, int version) override;
};

}  // namespace tessaro
