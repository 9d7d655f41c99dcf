#pragma once

#include "view/vars/Vars.h"

namespace tessaro {

// The surface renderer of the structure ("SurfaceRenderer").
class VGDrawableState : public RenderVars
{
    Q_OBJECT

public:
    explicit VGDrawableState(Vars* parent = nullptr);

    VarBool wireFrame;
    VarBool backFaces;
    VarBool highQuality;
};

}  // namespace tessaro
