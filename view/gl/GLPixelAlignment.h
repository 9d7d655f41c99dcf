#pragma once

#include <QOpenGLFunctions_2_1>

namespace tessaro {

// Sets GL_PACK_ALIGNMENT or GL_UNPACK_ALIGNMENT of the current context for
// its lifetime and puts the value it found back when it ends. The pixel-store
// state is client state, which glPushAttrib does not save, and Qt's painter
// uploads its glyph cache expecting the default of 4: left at 1, the rows of
// every glyph whose width is not a multiple of four are read sheared.
class GLPixelAlignment
{
public:
    // which: GL_PACK_ALIGNMENT or GL_UNPACK_ALIGNMENT; gl may be null.
    GLPixelAlignment(QOpenGLFunctions_2_1* gl, GLenum which, GLint alignment);
    ~GLPixelAlignment();
    GLPixelAlignment(const GLPixelAlignment&) = delete;
    GLPixelAlignment& operator=(const GLPixelAlignment&) = delete;

private:
    QOpenGLFunctions_2_1* m_gl;
    GLenum m_which;
    GLint m_previous = 4;
};

}  // namespace tessaro
