#pragma once

#include <QOpenGLFunctions_2_1>

#include <cstddef>
#include <memory>

namespace tessaro {

class Shader;

// Draws many particles (positions, radii, RGB colours) as lit spheres: by a
// sphere display list per particle (mode 0), as points (mode 1), or as
// point sprites that a geometry shader expands on the GPU and shades as
// spheres with true depth (mode 2). GL objects are made on the first begin;
// mode 2 is taken when the driver has geometry shaders and the program
// links, otherwise mode 0. Calls run with the view's context current.
class ParticleSphereRenderer
{
public:
    enum Mode { DisplayLists = 0, Points = 1, PointSprites = 2 };

    ParticleSphereRenderer();
    ~ParticleSphereRenderer();
    ParticleSphereRenderer(const ParticleSphereRenderer&) = delete;
    ParticleSphereRenderer& operator=(const ParticleSphereRenderer&) = delete;

    // The owner's choice; point sprites fall back to display lists when the
    // shader is not available.
    void setRequestedMode(int mode) { m_requested = mode; }
    // The mode in use; -1 before the first begin.
    int mode() const { return m_mode; }

    void begin();
    // positions and colours hold 3 floats per particle.
    void draw(const float* positions, const float* radii, const float* colours, std::size_t count);
    void end();

    // The sphere subdivision of the display list: the settings' value kept
    // within 1..6, so that a bad value can neither empty nor explode it.
    static int sphereDepth(int setting);

private:
    void createGLObjects();

    QOpenGLFunctions_2_1* m_gl = nullptr;
    std::unique_ptr<Shader> m_shader;
    GLuint m_list = 0;
    int m_requested = PointSprites;
    int m_mode = -1;
    int m_radiusLocation = -1;
    int m_modelViewLocation = -1;
    int m_projectionLocation = -1;
    int m_mvpLocation = -1;
};

}  // namespace tessaro
