/*
 * Creates an off-screen frame buffer whose colour and depth images are textures, and reports
 * problems in the log. The constructor does all the GL work and keeps the function table of the
 * context that was current then; the other methods call through that pointer. A name of 0 marks an
 * object whose creation failed, and bind() and the destructor test for it before they touch GL.
 * Completeness is checked after each attachment, but the result is only logged and does not change
 * isValid().
 */
#include "view/gl/FBO.h"

#include "core/TSUtilityLib/Logger.h"

#include <QOpenGLContext>

#ifndef GL_DEPTH_COMPONENT32
// These fallbacks apply only where the GL headers in use do not define the names.
#define GL_DEPTH_COMPONENT32 0x81A7
#endif
#ifndef GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS
#define GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS 0x8CD9
#endif
#ifndef GL_FRAMEBUFFER_INCOMPLETE_FORMATS
#define GL_FRAMEBUFFER_INCOMPLETE_FORMATS 0x8CDA
#endif
#ifndef GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER
#define GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER 0x8CDB
#endif
#ifndef GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER
#define GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER 0x8CDC
#endif
#ifndef GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE
#define GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE 0x8D56
#endif

namespace tessaro {

namespace {

// Creates an empty texture of the given size and returns its name. It leaves texture 0 bound, not
// the one that was bound before.
GLuint makeTexture(QOpenGLFunctions* gl, GLint internalFormat, GLenum format, GLenum type, int w, int h)
{
    GLuint name = 0;
    gl->glGenTextures(1, &name);
    gl->glBindTexture(GL_TEXTURE_2D, name);
    // Only level 0 is ever filled. The default minifying filter expects mipmaps and would leave
    // the texture incomplete, so a filter without them has to be set.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointer reserves storage without uploading pixels, so the contents are undefined
    // until something is drawn or cleared.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, format, type, nullptr);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

}  // namespace

FBO::FBO(int width, int height)
    : m_width(width), m_height(height)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (context && context->isValid()) {
        m_gl = context->functions();
        if (m_gl->hasOpenGLFeature(QOpenGLFunctions::Framebuffers))
            m_gl->glGenFramebuffers(1, &m_name);
    }
    // Reached with name 0 when there is no valid context, when it lacks frame buffers, or when no
    // name was generated. The textures then stay 0 too.
    if (m_name == 0) {
        logDebug("ERROR: generating OpenGL FBO!\n");
        return;
    }
    // Attachments go to whichever frame buffer is bound, so this must come before both
    // glFramebufferTexture2D() calls.
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_name);
    m_color = makeTexture(m_gl, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, width, height);
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_color, 0);
    checkStatus();
    m_depth = makeTexture(m_gl, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_FLOAT, width, height);
    m_gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_depth, 0);
    checkStatus();
}

FBO::~FBO()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // GL names mean something only in the context that made them. With another context current,
    // the same numbers could belong to other objects, so nothing is deleted then.
    if (!m_name || !context || context->functions() != m_gl)
        return;
    // Deleting a frame buffer that is still bound in the current context sets the binding back to
    // 0.
    m_gl->glDeleteFramebuffers(1, &m_name);
    const GLuint textures[2] = {m_color, m_depth};
    m_gl->glDeleteTextures(2, textures);
}

bool FBO::bind()
{
    if (!m_name)
        return false;
    m_gl->glBindFramebuffer(GL_FRAMEBUFFER, m_name);
    return true;
}

// Binds frame buffer 0, not the one that was bound before bind(). It tests the function pointer,
// which is null if no valid context was current at construction.
void FBO::release()
{
    if (m_gl)
        m_gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool FBO::checkStatus()
{
    if (!m_gl)
        return false;
    return checkStatus(m_gl->glCheckFramebufferStatus(GL_FRAMEBUFFER));
}

bool FBO::checkStatus(GLenum status)
{
    switch (status) {
    case 0:
    case GL_FRAMEBUFFER_COMPLETE:
        return true;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        logDebug("FBO: Framebuffer incomplete attachment.\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        logDebug("FBO: Framebuffer incomplete, missing attachment.\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
        logDebug("FBO: Framebuffer incomplete, attached images must have same dimensions.\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS:
        logDebug("FBO: Framebuffer incomplete, attached images must have same format.\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        logDebug("FBO: Framebuffer incomplete, missing draw buffer.\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        logDebug("FBO: Framebuffer incomplete, missing read buffer.\n");
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED:
        logDebug("FBO: Unsupported framebuffer format.\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        logDebug("FBO: Framebuffer incomplete, attachments must have same number of samples per pixel.\n");
        break;
    default:
        // The status is printed in decimal, so GL_FRAMEBUFFER_UNDEFINED, 0x8219, appears as 33305.
        logDebug("FBO: An undefined error has occurred: %d\n", static_cast<int>(status));
        break;
    }
    return false;
}

}  // namespace tessaro
