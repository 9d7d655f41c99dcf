#pragma once

#include "view/view3d/GLDrawable.h"

#include <QImage>
#include <QRectF>

namespace tessaro {

class LogoState;

// The product logo as a textured quad in a corner of the 3D view, a third
// of the view's width or height, whichever keeps the picture inside.
class Logo3D : public GLDrawable
{
    Q_OBJECT

public:
    // state belongs to the 3D view state and outlives the drawable.
    explicit Logo3D(LogoState& state);
    ~Logo3D() override;

    void draw() override {}
    void drawOverlay() override;

    // The quad in overlay units (0..1, origin bottom left) for a viewport and
    // a picture of these sizes; bit 0 of align right, bit 1 top.
    static QRectF quadRect(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight, int align);

private:
    LogoState& m_state;
    QImage m_picture;
    unsigned m_texture = 0;
};

}  // namespace tessaro
