#pragma once

#include "view/overlays/ClipVars.h"

namespace tessaro {

// The triangle-mesh display ("STL"): view, colouring and transparency mode
// and the overlays. The inherited spacing has no effect here.
class STLState : public ClipVars
{
    Q_OBJECT

public:
    explicit STLState(Vars* parent = nullptr);

    // 0 None, 1 Points, 2 Wireframe, 3 Hidden Lines, 4 Faces, 5 Faces and
    // Wireframe, 6 Smooth.
    Var<int> renderMode;
    // 0 Fixed Color, 1 Object ID, 2 Connected Components, 3 Triangle
    // Quality, 4 Mean Curvature, 5 Local Solid Volume Fraction, 6 Normal
    // Mapping, 7 Material ID.
    Var<int> colors;
    VarVector<int> fixedColorRGB;
    // 0 Opaque, 1 Simple, 2 See-Through.
    Var<int> transparency;
    VarBool showVertices;
    VarBool showMidpoints;
    VarBool showBoundary;
    VarBool showFaceNormals;
    VarBool showVertexNormals;

    // Maps before release 5 give the fixed colour red.
    void read(SettingsMap& map, int version) override;
};

}  // namespace tessaro
