/*
 * Draws the picture from LogoState as a textured quad over the finished 3D scene. The constructor
 * takes the picture once and ties visibility to the state; drawOverlay uploads the texture on its
 * first run, asks quadRect for the placement at the current viewport size and draws. The GL calls
 * need a current context, which the destructor obtains itself before it deletes the texture.
 */
#include "view/view3d/Logo3D.h"

#include "view/gl/GLFunctions.h"
#include "view/overlays/LogoState.h"
#include "view/view3d/GLWidget.h"

namespace tessaro {

Logo3D::Logo3D(LogoState& state) : m_state(state), m_picture(logoPicture().convertToFormat(QImage::Format_RGBA8888))
{
    connect(&m_state.shown(), qOverload<bool>(&VarBase::changed), this, &GLDrawable::setVisible);
    // The connection reports later changes only, so the present value is copied by hand.
    setVisible(m_state.isShown());
}

Logo3D::~Logo3D()
{
    // A logo that was never drawn has no texture, so no context is requested.
    if (m_texture == 0)
        return;
    try {
        if (GLWidget* view = GLWidget::existingInstance()) {
            view->makeCurrent();
            if (QOpenGLFunctions_2_1* gl = glFunctions())
                gl->glDeleteTextures(1, &m_texture);
        }
    } catch (...) {
        // No context left at exit: the driver frees the texture with it.
    }
}

// Overlay units stretch with the view, so one side is corrected by the view's aspect ratio. An 800
// x 600 view and a 200 x 100 picture give r = 1.33 and p = 2, hence w = 0.333 and h = 0.222, about
// 267 x 133 pixels. With align 3 the quad starts at (0.667, 0.778).
QRectF Logo3D::quadRect(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight, int align)
{
    const float third = 0.33333334f;
    const float r = float(viewWidth) / float(viewHeight);
    const float p = float(pictureWidth) / float(pictureHeight);
    float w = third;
    float h = third;
    if (r < p)
        h = third / p * r;
    else
        w = p * third / r;
    const float x = (align & 1) ? 1.0f - w : 0.0f;
    const float y = (align & 2) ? 1.0f - h : 0.0f;
    return QRectF(x, y, w, h);
}

void Logo3D::drawOverlay()
{
    if (!m_state.isShown() || m_picture.isNull())
        return;
    QOpenGLFunctions_2_1* gl = glFunctions();
    GLWidget* view = GLWidget::existingInstance();
    if (!gl || !view)
        return;
    const QRect viewport = view->viewport();
    if (viewport.width() <= 0 || viewport.height() <= 0)
        return;
    if (m_texture == 0) {
        // Made on first use: the view has no context before it is shown.
        gl->glGenTextures(1, &m_texture);
        gl->glBindTexture(GL_TEXTURE_2D, m_texture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_picture.width(), m_picture.height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, m_picture.constBits());
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
    const QRectF q = quadRect(viewport.width(), viewport.height(), m_picture.width(), m_picture.height(),
                              m_state.align.value());
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl->glEnable(GL_TEXTURE_2D);
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_CULL_FACE);
    gl->glBindTexture(GL_TEXTURE_2D, m_texture);
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    gl->glEnable(GL_POLYGON_OFFSET_FILL);
    gl->glPolygonOffset(0.0f, -3.0f);
    // Picture rows run top down, the overlay upwards.
    gl->glBegin(GL_QUADS);
    gl->glTexCoord2f(0, 1);
    gl->glVertex2f(float(q.left()), float(q.top()));
    gl->glTexCoord2f(1, 1);
    gl->glVertex2f(float(q.right()), float(q.top()));
    gl->glTexCoord2f(1, 0);
    gl->glVertex2f(float(q.right()), float(q.bottom()));
    gl->glTexCoord2f(0, 0);
    gl->glVertex2f(float(q.left()), float(q.bottom()));
    gl->glEnd();
    gl->glDisable(GL_POLYGON_OFFSET_FILL);
    gl->glEnable(GL_CULL_FACE);
    gl->glEnable(GL_LIGHTING);
    gl->glDisable(GL_TEXTURE_2D);
    gl->glPopAttrib();
}

}  // namespace tessaro
