#include "view/gl/GLFunctions.h"

#include <QOpenGLContext>
#include <QOpenGLVersionFunctionsFactory>

namespace tessaro {

QOpenGLFunctions_2_1* glFunctions()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !context->isValid())
        return nullptr;
    // The factory caches the resolved functions per context.
    auto* functions = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context);
    if (functions)
        functions->initializeOpenGLFunctions();
    return functions;
}

}  // namespace tessaro
