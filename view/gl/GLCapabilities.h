#pragma once

#include <utility>

namespace tessaro {

// Capability tests of the current context; both false without one.
// GLSL 1.20 programs: OpenGL 2.0, or the ARB shader-object extensions with a
// shading-language version.
bool shadersSupported();
// Geometry shaders (GLSL 1.50): OpenGL 3.2 or the ARB geometry-shader extension.
bool geometryShadersSupported();
// Major and minor version of the current context as its GL_VERSION string
// gives them (some platforms report only the requested version in the
// context's format); (0, 0) without a context.
std::pair<int, int> glVersion();

}  // namespace tessaro
