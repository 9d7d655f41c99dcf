#pragma once

#include <QOpenGLFunctions_2_1>

#include <cstddef>

namespace tessaro {

// One buffer object of a target (GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER).
// Made with a context current. Data calls on a buffer whose creation failed
// log and do nothing, so they never write into whatever buffer is bound.
class VBO
{
public:
    explicit VBO(GLenum target);
    ~VBO();
    VBO(const VBO&) = delete;
    VBO& operator=(const VBO&) = delete;

    void allocate(std::ptrdiff_t size, const void* data);
    void write(std::ptrdiff_t offset, std::ptrdiff_t size, const void* data);
    // False when the read raised a GL error (or the buffer was not created).
    bool read(std::ptrdiff_t offset, std::ptrdiff_t size, void* data);
    void* map(GLenum access);
    bool unmap();
    bool bind();
    void release();
    // GL_BUFFER_SIZE of the bound buffer; -1 when the query leaves it unset.
    int size();

    void setUsage(GLenum usage) { m_usage = usage; }
    GLenum usage() const { return m_usage; }
    GLenum target() const { return m_target; }
    GLuint name() const { return m_name; }
    bool isCreated() const { return m_name != 0; }

private:
    QOpenGLFunctions_2_1* m_gl = nullptr;
    GLuint m_name = 0;
    GLenum m_target;
    GLenum m_usage = GL_STATIC_DRAW;
};

}  // namespace tessaro
