#include "view/gl/ParticleSphereRenderer.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/SettingsStore.h"
#include "structure/mesh/MeshFactory.h"
#include "view/gl/GLCapabilities.h"
#include "view/gl/GLFunctions.h"
#include "view/gl/Shader.h"

#include <QMatrix4x4>

#include <algorithm>
#include <string>

namespace tessaro {

namespace {

// The generic attribute slot of "radius"; slot 0 would alias gl_Vertex.
constexpr GLuint radiusSlot = 1;

std::string spriteVertexShader(bool compatibility)
{
    const std::string head = compatibility ? "#version 150 compatibility\nin float radius;\n"
                                             "out vec3 vColor;\nout float vRadius;\nout float vProjRadius;\n"
                                             "out vec4 vPosition;\n"
                                           : "#version 120\nattribute float radius;\n"
                                             "varying vec3 vColor;\nvarying float vRadius;\nvarying float vProjRadius;\n"
                                             "varying vec4 vPosition;\n";
    return head + R"(uniform mat4 modelViewMatrix;
void main()
{
    vPosition = gl_Vertex;
    vColor = gl_Color.rgb;
    vRadius = radius;
    vProjRadius = length(modelViewMatrix * vec4(radius, 0.0, 0.0, 0.0));
    gl_Position = gl_Vertex;
}
)";
}

std::string spriteGeometryShader(bool compatibility)
{
    return std::string(compatibility ? "#version 150 compatibility\n" : "#version 150\n") + R"(layout(points) in;
layout(triangle_strip, max_vertices = 4) out;
uniform mat4 modelViewMatrix;
uniform mat4 projectionMatrix;
in vec3 vColor[];
in float vRadius[];
in float vProjRadius[];
in vec4 vPosition[];
out vec2 texCoord;
out vec3 colour;
out float fRadius;
out vec4 fPosition;
void main()
{
    vec2 corners[4] = vec2[4](vec2(-1.0, 1.0), vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(1.0, -1.0));
    vec4 eye = modelViewMatrix * vPosition[0];
    for (int i = 0; i < 4; ++i) {
        gl_Position = projectionMatrix * (eye + vec4(corners[i] * vProjRadius[0], 0.0, 0.0));
        texCoord = corners[i];
        colour = vColor[0];
        fRadius = vProjRadius[0];
        fPosition = vPosition[0];
        EmitVertex();
    }
    EndPrimitive();
}
)";
}

std::string spriteFragmentShader(bool compatibility)
{
    return std::string(compatibility ? "#version 150 compatibility\n" : "#version 150\n") + R"(uniform mat4 modelViewProjectionMatrix;
uniform mat4 projectionMatrix;
in vec2 texCoord;
in vec3 colour;
in float fRadius;
in vec4 fPosition;
out vec4 fragColour;
void main()
{
    float l = dot(texCoord, texCoord);
    if (l > 1.0)
        discard;
    vec3 normal = vec3(texCoord, sqrt(1.0 - l));
    vec4 p = modelViewProjectionMatrix * fPosition + projectionMatrix * vec4(normal * fRadius, 0.0);
    float ndc = p.z / p.w;
    gl_FragDepth = (gl_DepthRange.diff * ndc + gl_DepthRange.near + gl_DepthRange.far) / 2.0;
    vec3 light = vec3(0.0, 0.0, 1.0);
    float diffuse = 0.7 * max(0.0, dot(light, normal));
    fragColour = vec4((0.3 + diffuse) * colour, 1.0);
}
)";
}

std::unique_ptr<Shader> buildSpriteShader(bool compatibility)
{
    auto shader = std::make_unique<Shader>();
    shader->bindAttributeLocation(radiusSlot, "radius");
    const bool ok = shader->addVertexShader(spriteVertexShader(compatibility))
                    && shader->addGeometryShader(spriteGeometryShader(compatibility))
                    && shader->addFragmentShader(spriteFragmentShader(compatibility)) && shader->link();
    return ok ? std::move(shader) : nullptr;
}

}  // namespace

ParticleSphereRenderer::ParticleSphereRenderer() = default;

ParticleSphereRenderer::~ParticleSphereRenderer()
{
    if (m_list && m_gl && glFunctions() == m_gl)
        m_gl->glDeleteLists(m_list, 1);
}

int ParticleSphereRenderer::sphereDepth(int setting)
{
    return std::clamp(setting, 1, 6);
}

void ParticleSphereRenderer::createGLObjects()
{
    m_mode = DisplayLists;
    const int depth =
        sphereDepth(SettingsStore::instance().current.getInt(QStringLiteral("Tessaro:OutputOptions:ParticleDepth")));
    auto mesh = createSphereMesh<float>(0.0f, 0.0f, 0.0f, 1.0f, depth);
    m_list = m_gl->glGenLists(1);
    m_gl->glNewList(m_list, GL_COMPILE);
    m_gl->glBegin(GL_TRIANGLES);
    for (std::size_t f = 0; f < mesh->faceCount(); ++f) {
        Vec3<float> corner[3];
        mesh->face(f)->corners(corner[0], corner[1], corner[2]);
        for (const Vec3<float>& p : corner) {
            m_gl->glNormal3f(p.x, p.y, p.z);
            m_gl->glVertex3f(p.x, p.y, p.z);
        }
    }
    m_gl->glEnd();
    m_gl->glEndList();

    if (!shadersSupported() || !geometryShadersSupported())
        return;
    // A driver that will not link the mixed 1.20/1.50 program gets all
    // three stages in 1.50 compatibility form.
    std::unique_ptr<Shader> shader = buildSpriteShader(false);
    if (!shader)
        shader = buildSpriteShader(true);
    logDebug("compiling GLSL : point sprites : %s\n", shader ? "success" : "failed");
    if (!shader)
        return;
    m_shader = std::move(shader);
    m_radiusLocation = m_shader->attributeLocation("radius");
    m_modelViewLocation = m_shader->uniformLocation("modelViewMatrix");
    m_projectionLocation = m_shader->uniformLocation("projectionMatrix");
    m_mvpLocation = m_shader->uniformLocation("modelViewProjectionMatrix");
    m_mode = PointSprites;
}

void ParticleSphereRenderer::begin()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    if (m_mode < 0 || gl != m_gl) {
        m_gl = gl;
        m_shader.reset();
        createGLObjects();
    }
    const int mode = (m_requested == PointSprites && !m_shader) ? int(DisplayLists) : m_requested;
    m_mode = std::clamp(mode, 0, 2);
    switch (m_mode) {
    case DisplayLists:
        gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
        gl->glShadeModel(GL_SMOOTH);
        gl->glEnable(GL_NORMALIZE);
        break;
    case Points:
        gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
        break;
    default: {
        m_shader->bind();
        gl->glEnableClientState(GL_VERTEX_ARRAY);
        gl->glEnableClientState(GL_COLOR_ARRAY);
        gl->glEnableVertexAttribArray(static_cast<GLuint>(m_radiusLocation));
        float modelView[16], projection[16];
        gl->glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        gl->glGetFloatv(GL_PROJECTION_MATRIX, projection);
        const QMatrix4x4 mvp = QMatrix4x4(projection).transposed() * QMatrix4x4(modelView).transposed();
        gl->glUniformMatrix4fv(m_modelViewLocation, 1, GL_FALSE, modelView);
        gl->glUniformMatrix4fv(m_projectionLocation, 1, GL_FALSE, projection);
        gl->glUniformMatrix4fv(m_mvpLocation, 1, GL_FALSE, mvp.constData());
        break;
    }
    }
}

void ParticleSphereRenderer::draw(const float* positions, const float* radii, const float* colours,
                                  std::size_t count)
{
    QOpenGLFunctions_2_1* gl = m_gl;
    if (!gl || m_mode < 0 || count == 0)
        return;
    switch (m_mode) {
    case DisplayLists:
        for (std::size_t i = 0; i < count; ++i) {
            gl->glColor3fv(colours + 3 * i);
            gl->glPushMatrix();
            gl->glTranslatef(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
            gl->glScalef(radii[i], radii[i], radii[i]);
            gl->glCallList(m_list);
            gl->glPopMatrix();
        }
        break;
    case Points:
        gl->glBegin(GL_POINTS);
        for (std::size_t i = 0; i < count; ++i) {
            gl->glColor3fv(colours + 3 * i);
            gl->glVertex3fv(positions + 3 * i);
        }
        gl->glEnd();
        break;
    default:
        gl->glColorPointer(3, GL_FLOAT, 0, colours);
        gl->glVertexPointer(3, GL_FLOAT, 0, positions);
        gl->glVertexAttribPointer(static_cast<GLuint>(m_radiusLocation), 1, GL_FLOAT, GL_FALSE, 0, radii);
        gl->glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(count));
        break;
    }
}

void ParticleSphereRenderer::end()
{
    QOpenGLFunctions_2_1* gl = m_gl;
    if (!gl || m_mode < 0)
        return;
    switch (m_mode) {
    case DisplayLists:
        gl->glDisable(GL_NORMALIZE);
        gl->glPopAttrib();
        break;
    case Points:
        gl->glPopAttrib();
        break;
    default:
        gl->glDisableClientState(GL_VERTEX_ARRAY);
        gl->glDisableClientState(GL_COLOR_ARRAY);
        gl->glDisableVertexAttribArray(static_cast<GLuint>(m_radiusLocation));
        m_shader->release();
        break;
    }
}

}  // namespace tessaro
