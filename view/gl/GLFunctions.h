#pragma once

#include <QOpenGLFunctions_2_1>

namespace tessaro {

// The fixed-function and GL 2.0 entry points of the current context; null
// when no context is current or it offers no 2.1 compatibility functions.
QOpenGLFunctions_2_1* glFunctions();

}  // namespace tessaro
