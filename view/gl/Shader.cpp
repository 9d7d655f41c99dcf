#include "view/gl/Shader.h"

#include "core/TSUtilityLib/Logger.h"
#include "view/gl/GLFunctions.h"

#include <cstdio>
#include <vector>

#ifndef GL_GEOMETRY_SHADER
#define GL_GEOMETRY_SHADER 0x8DD9
#endif

namespace tessaro {

namespace {

void printLog(const std::vector<char>& buffer)
{
    logDebug("Error compiling shader:\n%s", buffer.data());
}

}  // namespace

Shader::Shader()
    : m_gl(glFunctions())
{
    if (m_gl)
        m_program = m_gl->glCreateProgram();
}

Shader::~Shader()
{
    // The context may be gone at shutdown; the driver then freed the objects.
    if (m_program && glFunctions() == m_gl && m_gl)
        m_gl->glDeleteProgram(m_program);
}

bool Shader::addShader(GLenum type, const std::string& source)
{
    if (!m_gl || !m_program)
        return false;
    const GLuint shader = m_gl->glCreateShader(type);
    if (!shader)
        return false;
    const char* text = source.c_str();
    m_gl->glShaderSource(shader, 1, &text, nullptr);
    m_gl->glCompileShader(shader);
    GLint status = 0;
    m_gl->glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (!status) {
        GLint length = 0;
        m_gl->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> buffer(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
        m_gl->glGetShaderInfoLog(shader, length, nullptr, buffer.data());
        printLog(buffer);
        m_gl->glDeleteShader(shader);
        return false;
    }
    m_gl->glAttachShader(m_program, shader);
    // Attached shaders live until the program goes.
    m_gl->glDeleteShader(shader);
    return true;
}

bool Shader::addShaderFile(GLenum type, const std::string& path)
{
    const std::string source = readFile(path);
    if (source.empty())
        return false;
    return addShader(type, source);
}

bool Shader::addVertexShader(const std::string& source) { return addShader(GL_VERTEX_SHADER, source); }
bool Shader::addGeometryShader(const std::string& source) { return addShader(GL_GEOMETRY_SHADER, source); }
bool Shader::addFragmentShader(const std::string& source) { return addShader(GL_FRAGMENT_SHADER, source); }
bool Shader::addVertexShaderFile(const std::string& path) { return addShaderFile(GL_VERTEX_SHADER, path); }
bool Shader::addGeometryShaderFile(const std::string& path) { return addShaderFile(GL_GEOMETRY_SHADER, path); }
bool Shader::addFragmentShaderFile(const std::string& path) { return addShaderFile(GL_FRAGMENT_SHADER, path); }

void Shader::bindAttributeLocation(GLuint index, const char* name)
{
    if (m_gl && m_program)
        m_gl->glBindAttribLocation(m_program, index, name);
}

bool Shader::link()
{
    if (!m_gl || !m_program)
        return false;
    m_gl->glLinkProgram(m_program);
    GLint status = 0;
    m_gl->glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    if (!status) {
        GLint length = 0;
        m_gl->glGetProgramiv(m_program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> buffer(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
        m_gl->glGetProgramInfoLog(m_program, length, nullptr, buffer.data());
        printLog(buffer);
        return false;
    }
    m_linked = true;
    return true;
}

void Shader::bind()
{
    if (m_gl)
        m_gl->glUseProgram(m_program);
}

void Shader::release()
{
    if (m_gl)
        m_gl->glUseProgram(0);
}

int Shader::attributeLocation(const char* name)
{
    if (!m_gl)
        return -1;
    bind();
    const int location = m_gl->glGetAttribLocation(m_program, name);
    release();
    return location;
}

int Shader::uniformLocation(const char* name)
{
    if (!m_gl)
        return -1;
    bind();
    const int location = m_gl->glGetUniformLocation(m_program, name);
    release();
    return location;
}

std::string Shader::readFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        logDebug("Shader::readFile(): Error opening file %s\n", path.c_str());
        return {};
    }
    std::string text;
    if (fseeko(file, 0, SEEK_END) != 0) {
        logDebug("Shader::readFile(): fseek64() failed on file %s\n", path.c_str());
    } else {
        const off_t size = ftello(file);
        if (size < 0) {
            logDebug("Shader::readFile(): ftell64() failed on file %s\n", path.c_str());
        } else if (fseeko(file, 0, SEEK_SET) != 0) {
            logDebug("Shader::readFile(): fseek64() failed on file %s\n", path.c_str());
        } else {
            std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
            if (std::fread(buffer.data(), 1, static_cast<size_t>(size), file) != static_cast<size_t>(size))
                logDebug("Shader::readFile(): fread() failed on file %s\n", path.c_str());
            else
                text = buffer.data();
        }
    }
    std::fclose(file);
    return text;
}

}  // namespace tessaro
