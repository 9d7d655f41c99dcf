/*
 * Answers what the current OpenGL context can do, from its version string first and its extension
 * list second. Nothing is cached, so each call reflects the context that is current at that
 * moment.
 */
#include "view/gl/GLCapabilities.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdio>

namespace tessaro {

namespace {

// The minor number counts only when the major numbers are equal: 3.1 satisfies 2.0 but not 3.2. An
// unknown version is (0, 0) and fails both tests used here.
bool versionAtLeast(int major, int minor)
{
    const std::pair<int, int> version = glVersion();
    return version.first > major || (version.first == major && version.second >= minor);
}

}  // namespace

std::pair<int, int> glVersion()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !context->isValid())
        return {0, 0};
    const GLubyte* text = context->functions()->glGetString(GL_VERSION);
    if (!text)
        return {0, 0};
    int major = 0, minor = 0;
    // Both numbers must be at the very start of the string. "4.6.0" gives (4, 6), while a string
    // starting with "OpenGL ES" matches nothing and gives (0, 0).
    if (std::sscanf(reinterpret_cast<const char*>(text), "%d.%d", &major, &minor) != 2)
        return {0, 0};
    return {major, minor};
}

bool shadersSupported()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !context->isValid() || context->isOpenGLES())
        return false;
    if (versionAtLeast(2, 0))
        return true;
    if (!context->hasExtension("GL_ARB_vertex_shader") || !context->hasExtension("GL_ARB_fragment_program")
        || !context->hasExtension("GL_ARB_shader_objects"))
        return false;
    return context->hasExtension("GL_ARB_shading_language_100")
           || context->functions()->glGetString(GL_SHADING_LANGUAGE_VERSION) != nullptr;
}

bool geometryShadersSupported()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !context->isValid() || context->isOpenGLES())
        return false;
    return versionAtLeast(3, 2) || context->hasExtension("GL_ARB_geometry_shader4");
}

}  // namespace tessaro
