/*
 * Turns the orientation kept in the base class into fixed-function light 0, and draws a small cone
 * that shows where the light comes from. The orientation is read anew on every call, so a drag
 * shows at the next draw without further updating. Both drawing methods do nothing when
 * glFunctions() returns null.
 */
#include "view/scene/GLLighting.h"

#include "view/gl/GLFunctions.h"

#include <QSignalBlocker>

#include <cmath>
#include <numbers>

namespace tessaro {

GLLighting::GLLighting()
    : GLMovable(QStringLiteral("Light"))
{
    // Rim of the cone in steps of 30 degrees: i = 3 gives (0, 0.1, 1.8), a little behind the tip
    // at z = 2.
    for (int i = 0; i < 12; ++i) {
        const double angle = i * std::numbers::pi / 6.0;
        m_ring[i] = {float(0.1 * std::cos(angle)), float(0.1 * std::sin(angle)), 1.8f};
    }
    const QSignalBlocker blocker(this);
    setOrientation(Quaternion::fromEuler(0.5, -0.2, -0.5));
}

std::array<float, 4> GLLighting::lightPosition() const
{
    const QMatrix4x4 rotation = rotationMatrix(getOrientation());
    const float* r = rotation.constData();
    // Qt stores the matrix column by column, so 8 to 10 is the third column. The 0 as w makes the
    // light directional; an identity orientation gives (0, 0, 1, 0).
    return {r[8], r[9], r[10], 0.0f};
}

void GLLighting::apply()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    const std::array<float, 4> position = lightPosition();
    const float modelAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    const float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const float specular[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // OpenGL transforms the position by the model-view matrix current at this call, so a camera
    // transform still in place would turn the light too.
    gl->glLightfv(GL_LIGHT0, GL_POSITION, position.data());
    gl->glLightModelfv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    gl->glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    gl->glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    gl->glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    gl->glEnable(GL_LIGHT0);
    gl->glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    gl->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    gl->glEnable(GL_LIGHTING);
}

void GLLighting::drawGizmo(const Quaternion& cameraOrientation)
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    gl->glPushMatrix();
    // The transpose of a rotation is its inverse. Vertices pass through turn first, then
    // undoCamera, which cancels the camera rotation already on the stack.
    const QMatrix4x4 undoCamera = rotationMatrix(cameraOrientation).transposed();
    const QMatrix4x4 turn = rotationMatrix(getOrientation());
    gl->glMultMatrixf(undoCamera.constData());
    gl->glMultMatrixf(turn.constData());
    gl->glDisable(GL_LIGHTING);
    gl->glColor3f(0.5f, 0.5f, 0.5f);
    gl->glBegin(GL_LINES);
    for (const auto& p : m_ring) {
        gl->glVertex3f(0.0f, 0.0f, 2.0f);
        gl->glVertex3f(p[0], p[1], p[2]);
    }
    gl->glEnd();
    gl->glBegin(GL_LINE_LOOP);
    for (const auto& p : m_ring)
        gl->glVertex3f(p[0], p[1], p[2]);
    gl->glEnd();
    gl->glEnable(GL_LINE_STIPPLE);
    gl->glLineStipple(4, 0x5555);
    gl->glBegin(GL_LINES);
    gl->glVertex3f(0.0f, 0.0f, 0.0f);
    gl->glVertex3f(0.0f, 0.0f, 2.0f);
    gl->glEnd();
    gl->glDisable(GL_LINE_STIPPLE);
    // Lighting ends up on, whatever its state was before the call.
    gl->glEnable(GL_LIGHTING);
    gl->glPopMatrix();
}

}  // namespace tessaro
