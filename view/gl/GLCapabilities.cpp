#include "view/gl/GLCapabilities.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace tessaro {

namespace {

bool versionAtLeast(const QOpenGLContext* context, int major, int minor)
{
    const QPair<int, int> version = context->format().version();
    return version.first > major || (version.first == major && version.second >= minor);
}

}  // namespace

bool shadersSupported()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !context->isValid() || context->isOpenGLES())
        return false;
    if (versionAtLeast(context, 2, 0))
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
    return versionAtLeast(context, 3, 2) || context->hasExtension("GL_ARB_geometry_shader4");
}

}  // namespace tessaro
