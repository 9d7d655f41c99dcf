/*
 * Wraps one GL buffer name and the calls on its data. Apart from creation and deletion, the GL
 * calls work on the target rather than the name, so bind() has to come before allocate(), write(),
 * read(), map() and size().
 */
#include "view/gl/VBO.h"

#include "core/TSUtilityLib/Logger.h"
#include "view/gl/GLFunctions.h"

namespace tessaro {

VBO::VBO(GLenum target)
    : m_gl(glFunctions()), m_target(target)
{
    if (m_gl)
        m_gl->glGenBuffers(1, &m_name);
    if (m_name == 0)
        logDebug("ERROR: generating OpenGL VBO!\n");
}

VBO::~VBO()
{
    // The name is deleted only while glFunctions() still gives the table it was made with.
    if (m_name && m_gl && glFunctions() == m_gl)
        m_gl->glDeleteBuffers(1, &m_name);
}

// The data calls of a buffer that was never created stop after their
// message: issued, they would act on whatever buffer is bound to the target
// and overwrite another owner's data.
void VBO::allocate(std::ptrdiff_t size, const void* data)
{
    if (!m_name) {
        logDebug("VBO::allocate(): buffer not created\n");
        return;
    }
    m_gl->glBufferData(m_target, size, data, m_usage);
}

void VBO::write(std::ptrdiff_t offset, std::ptrdiff_t size, const void* data)
{
    if (!m_name) {
        logDebug("VBO::write(): buffer not created\n");
        return;
    }
    // The range must lie inside the size given to allocate(); this call cannot grow the buffer.
    m_gl->glBufferSubData(m_target, offset, size, data);
}

bool VBO::read(std::ptrdiff_t offset, std::ptrdiff_t size, void* data)
{
    if (!m_name)
        return false;
    while (m_gl->glGetError() != GL_NO_ERROR) {
    }
    m_gl->glGetBufferSubData(m_target, offset, size, data);
    return m_gl->glGetError() == GL_NO_ERROR;
}

void* VBO::map(GLenum access)
{
    if (!m_name) {
        logDebug("VBO::map(): buffer not created\n");
        return nullptr;
    }
    return m_gl->glMapBuffer(m_target, access);
}

bool VBO::unmap()
{
    if (!m_name) {
        logDebug("VBO::unmap(): buffer not created\n");
        return false;
    }
    // GL_FALSE means the contents were lost while mapped, and the data must be written again.
    return m_gl->glUnmapBuffer(m_target) == GL_TRUE;
}

bool VBO::bind()
{
    if (!m_name)
        return false;
    m_gl->glBindBuffer(m_target, m_name);
    return true;
}

void VBO::release()
{
    if (m_gl)
        m_gl->glBindBuffer(m_target, 0);
}

int VBO::size()
{
    if (!m_gl)
        return -1;
    // Stays -1 when the query fails, as it does with no buffer bound to the target.
    GLint value = -1;
    m_gl->glGetBufferParameteriv(m_target, GL_BUFFER_SIZE, &value);
    return value;
}

}  // namespace tessaro
