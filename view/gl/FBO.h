#pragma once

#include <QOpenGLFunctions>

namespace tessaro {

// A frame buffer with colour and depth textures. Made with a context
// current; it stays bound after construction. The view's image export uses
// Qt's frame buffer class instead.
class FBO
{
public:
    FBO(int width, int height);
    ~FBO();
    FBO(const FBO&) = delete;
    FBO& operator=(const FBO&) = delete;

    bool bind();
    void release();
    GLuint name() const { return m_name; }
    bool isValid() const { return m_name != 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    GLuint colorTexture() const { return m_color; }
    GLuint depthTexture() const { return m_depth; }

    // Status of the bound frame buffer.
    bool checkStatus();
    // 0 and complete are fine; anything else is logged and gives false.
    static bool checkStatus(GLenum status);

private:
    QOpenGLFunctions* m_gl = nullptr;
    GLuint m_name = 0;
    GLuint m_color = 0;
    GLuint m_depth = 0;
    int m_width;
    int m_height;
};

}  // namespace tessaro
