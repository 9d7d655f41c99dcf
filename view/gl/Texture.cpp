/*
 * Owns one GL texture name from construction to destruction. The function table fetched in the
 * constructor serves the later calls too, so they need that same context current. upload() and
 * bind() leave the texture bound; release() unbinds it.
 */
#include "view/gl/Texture.h"

#include "core/TSUtilityLib/Logger.h"
#include "view/gl/GLFunctions.h"

namespace tessaro {

Texture::Texture(int width, int height)
    : m_gl(glFunctions()), m_width(width), m_height(height)
{
    if (m_gl)
        m_gl->glGenTextures(1, &m_name);
    // Also true without a function table, so the calls below do not run on a null m_gl.
    if (m_name == 0) {
        logDebug("ERROR: generating OpenGL Texture!\n");
        return;
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, m_name);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_gl->glBindTexture(GL_TEXTURE_2D, 0);
}

Texture::~Texture()
{
    if (m_name && m_gl && glFunctions() == m_gl)
        m_gl->glDeleteTextures(1, &m_name);
}

bool Texture::upload(const unsigned char* rgba)
{
    if (!m_name)
        return false;
    // Drains older errors, so the final check reports on this upload alone.
    while (m_gl->glGetError() != GL_NO_ERROR) {
    }
    m_gl->glBindTexture(GL_TEXTURE_2D, m_name);
    m_gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return m_gl->glGetError() == GL_NO_ERROR;
}

bool Texture::bind()
{
    if (!m_name)
        return false;
    m_gl->glBindTexture(GL_TEXTURE_2D, m_name);
    m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    return true;
}

void Texture::release()
{
    if (m_gl)
        m_gl->glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace tessaro
