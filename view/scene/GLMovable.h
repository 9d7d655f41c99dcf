#pragma once

#include "view/scene/GLMovableState.h"

#include <QMatrix4x4>

#include <array>

namespace tessaro {

// A scene object the mouse drags: a virtual trackball (drag mode 0), pan (1)
// or dolly (2). Pointer positions are fractions of the window, x from the
// left and y from the bottom.
class GLMovable : public GLMovableState
{
    Q_OBJECT

public:
    enum DragMode { Rotate = 0, Pan = 1, Dolly = 2 };

    explicit GLMovable(const QString& name, Vars* parent = nullptr);

    // Identity orientation at the origin; always announced.
    void reset();

    int dragMode() const { return m_dragMode; }
    void setDragMode(int mode) { m_dragMode = mode; }
    void startDrag(const float pos[2]);
    void drag(const float pos[2]);

    // The pointer on the unit trackball sphere; outside its circle on the
    // equator.
    static std::array<double, 3> trackballPoint(float x, float y);
    // The rotation of a unit quaternion (a general one is not normalised).
    static QMatrix4x4 rotationMatrix(const Quaternion& q);

private:
    void rotate(const float pos[2]);

    int m_dragMode = Rotate;
    std::array<float, 2> m_last{};
    Quaternion m_start;
};

}  // namespace tessaro
