#pragma once

#include "view/vars/Vars.h"

namespace tessaro {

// The structure layer of the 2D view: how far behind the slice materials
// show through, and how strongly they fade over that depth.
class EMSliceRendererState : public RenderVars
{
    Q_OBJECT

public:
    explicit EMSliceRendererState(Vars* parent = nullptr);

    // Voxels behind the slice that can show through.
    Var<int> depth;
    // A material "Depth" voxels deep is weighted 1/Decay.
    Var<double> decay;

    // Up to release "2014" the decay was fixed at 256.
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;
};

}  // namespace tessaro
