#include "view/gl/GLPixelAlignment.h"

namespace tessaro {

GLPixelAlignment::GLPixelAlignment(QOpenGLFunctions_2_1* gl, GLenum which, GLint alignment)
    : m_gl(gl), m_which(which)
{
    if (!m_gl)
        return;
    m_gl->glGetIntegerv(m_which, &m_previous);
    m_gl->glPixelStorei(m_which, alignment);
}

GLPixelAlignment::~GLPixelAlignment()
{
    if (m_gl)
        m_gl->glPixelStorei(m_which, m_previous);
}

}  // namespace tessaro
