#pragma once

namespace tessaro {

// Capability tests of the current context; both false without one.
// GLSL 1.20 programs: OpenGL 2.0, or the ARB shader-object extensions with a
// shading-language version.
bool shadersSupported();
// Geometry shaders (GLSL 1.50): OpenGL 3.2 or the ARB geometry-shader extension.
bool geometryShadersSupported();

}  // namespace tessaro
