#pragma once

#include "view/scene/GLMovable.h"

#include <array>

namespace tessaro {

// The movable light ("Light"): one directional light fixed to the viewer and
// turned by its own orientation, with a small symbol for the light mouse
// mode.
class GLLighting : public GLMovable
{
    Q_OBJECT

public:
    GLLighting();

    // Light 0 along the rotated z axis; call with identity model-view.
    void apply();
    // The symbol, drawn in the camera's frame with the camera's rotation
    // undone.
    void drawGizmo(const Quaternion& cameraOrientation);

    // Where the light points: the third column of its rotation.
    std::array<float, 4> lightPosition() const;
    const std::array<std::array<float, 3>, 12>& ring() const { return m_ring; }

private:
    std::array<std::array<float, 3>, 12> m_ring{};
};

}  // namespace tessaro
