#pragma once

#include <QOpenGLFunctions_2_1>

namespace tessaro {

// A 2D RGBA texture with linear filtering. Made with a context current.
class Texture
{
public:
    Texture(int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // width * height RGBA bytes; false when GL reported an error.
    bool upload(const unsigned char* rgba);
    // Binds it with the replace environment; false for a texture not created.
    bool bind();
    void release();
    bool isValid() const { return m_name != 0; }
    GLuint name() const { return m_name; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    QOpenGLFunctions_2_1* m_gl = nullptr;
    GLuint m_name = 0;
    int m_width;
    int m_height;
};

}  // namespace tessaro
