#pragma once

#include "view/overlays/DrawableBoundingBoxState.h"
#include "view/view3d/GLDrawable.h"

#include <array>
#include <vector>

namespace tessaro {

// The outline of the structure's domain [0, nx] x [0, ny] x [0, nz] in the 3D
// view. The state belongs to the 3D renderer group.
class DrawableBoundingBox : public GLDrawable
{
    Q_OBJECT

public:
    explicit DrawableBoundingBox(DrawableBoundingBoxState& state);

    void draw() override;

    // The 12 edges as 24 end points: four along x, four along y, four along z.
    static std::vector<std::array<float, 3>> edges(int nx, int ny, int nz);

private:
    DrawableBoundingBoxState& m_state;
};

}  // namespace tessaro
