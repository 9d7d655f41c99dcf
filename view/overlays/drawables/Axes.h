#pragma once

#include "view/vars/Vars.h"
#include "view/view3d/GLDrawable.h"

#include <array>
#include <vector>

namespace tessaro {

// The axes gizmo in the lower left corner of the 3D view: three arrows in
// red, green and blue that turn with the scene, labelled MD, CMD and TD in
// strokes, turned by the view's rotation. Drawn in the overlay pass only. The "Axes" group belongs to the
// 3D renderer group.
class Axes : public GLDrawable
{
    Q_OBJECT

public:
    explicit Axes(RenderVars& state);

    void draw() override;
    void drawOverlay() override;

    // The letter strokes of one axis (0 x, 1 y, 2 z) as end-point pairs in
    // the gizmo's frame.
    static std::vector<std::array<float, 3>> letterStrokes(int axis);

private:
    RenderVars& m_state;
};

}  // namespace tessaro
