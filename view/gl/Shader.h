#pragma once

#include <QOpenGLFunctions_2_1>

#include <string>

namespace tessaro {

// A GLSL program with its shader objects. Made with a context current (the
// constructor creates the program object). Compile and link failures log the
// driver's text and return false; the owner chooses its fallback.
class Shader
{
public:
    Shader();
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    bool addVertexShader(const std::string& source);
    bool addGeometryShader(const std::string& source);
    bool addFragmentShader(const std::string& source);
    // An unreadable or empty file gives false and creates no shader object.
    bool addVertexShaderFile(const std::string& path);
    bool addGeometryShaderFile(const std::string& path);
    bool addFragmentShaderFile(const std::string& path);
    // Generic attribute locations must be chosen before linking.
    void bindAttributeLocation(GLuint index, const char* name);
    bool link();
    bool isLinked() const { return m_linked; }
    void bind();
    void release();
    int attributeLocation(const char* name);
    int uniformLocation(const char* name);
    GLuint program() const { return m_program; }

    // The whole file up to its first NUL; empty (and logged) on any failure.
    static std::string readFile(const std::string& path);

private:
    bool addShader(GLenum type, const std::string& source);
    bool addShaderFile(GLenum type, const std::string& path);

    QOpenGLFunctions_2_1* m_gl = nullptr;
    GLuint m_program = 0;
    bool m_linked = false;
};

}  // namespace tessaro
