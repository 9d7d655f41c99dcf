#pragma once

#include "view/overlays/ClipVars.h"
#include "view/vars/VarField.h"

namespace tessaro {

class TVFColorSettings;

// The line integral convolution view ("LIC"): the fields, the slice and the
// image filter. The colour map is the scalar ray-cast kernel's; a state
// without a view has none.
class LICState : public ClipVars
{
    Q_OBJECT

public:
    explicit LICState(TVFColorSettings* colorSettings = nullptr, Vars* parent = nullptr);
    ~LICState() override;

    VarField colorField;
    VarField velocity;
    // Axis normal to the slice: 0 x, 1 y, 2 z.
    Var<int> direction;
    // Slice index, also the seed of the noise.
    Var<int> position;
    VarBool normalize;
    // 2^(Resolution - 1) texels per voxel.
    Var<int> resolution;
    Var<int> type;
    Var<int> length;
    VarBool colorize;

    TVFColorSettings* colorSettings() const { return m_colorSettings; }

private:
    TVFColorSettings* m_colorSettings;
};

}  // namespace tessaro
