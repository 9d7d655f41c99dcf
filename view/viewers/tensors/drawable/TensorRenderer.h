#pragma once

#include "view/view3d/GLDrawable.h"

#include <array>
#include <vector>

namespace tessaro {

class TensorRendererState;
class VG;

// One glyph of a block of "Spacing" voxels: where it stands, the principal
// frame it turns by (the frame of the block's last voxel), its half-axes
// (the mean singular values over their norm, times 0.5, so the longest is
// half a voxel) and its colour, white for isotropic blocks and the
// principal direction's components for linear ones.
struct TensorGlyph
{
    std::array<float, 3> centre{};
    std::array<std::array<double, 3>, 3> frame{};
    std::array<double, 3> halfAxes{};
    std::array<double, 3> colour{};
};

// The tensor glyphs of the 3D view: one box or ellipsoid per block inside
// the clip box, compiled into a display list after every state change and
// drawn with one call. The glyphs need the structure and the six-component
// tensor field of "Direction".
class TensorRenderer : public GLDrawable
{
    Q_OBJECT

public:
    explicit TensorRenderer(TensorRendererState& state);
    ~TensorRenderer() override;

    void draw() override;
    // Compiles the glyphs; without a structure or tensor field the list stays
    // empty and the rebuild pending.
    void buildGlyphs();

    // The glyphs of the state's field on the structure, z blocks outermost.
    // Empty when not ready.
    static std::vector<TensorGlyph> computeGlyphs(TensorRendererState& state, const VG& vg);

public slots:
    void clear();

public:
    TensorRendererState& state;
    unsigned int displayList = 0;
    bool needsRebuild = true;
};

}  // namespace tessaro
