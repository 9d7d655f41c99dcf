/*
 * Draws a small set of coloured axis arrows with letters on top of the 3D picture, in immediate
 * mode and without keeping any OpenGL objects. drawOverlay() sets up a matrix of its own that
 * places the figure in the corner and turns it like the scene, then draws the lit solids and after
 * them the unlit letters. onAxis() builds the geometry of all three arrows from one description,
 * and letterStrokes() supplies the line ends. The only link to the settings is the shown flag,
 * which drives the visibility.
 */
#include "view/overlays/drawables/Axes.h"

#include "view/gl/GLFunctions.h"
#include "view/view3d/GLWidget.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tessaro {

namespace {

constexpr int kSegments = 32;
constexpr double kPi = 3.14159265358979323846;

// Point along the axis at distance t, at radius r and angle phi around it.
std::array<float, 3> onAxis(int axis, double t, double r, double phi)
{
    // The other two coordinates follow in cyclic order, which keeps the orientation the same for
    // each axis: for axis 1, t goes to y, the cosine to z and the sine to x.
    std::array<float, 3> p{};
    p[static_cast<std::size_t>(axis)] = static_cast<float>(t);
    p[static_cast<std::size_t>((axis + 1) % 3)] = static_cast<float>(r * std::cos(phi));
    p[static_cast<std::size_t>((axis + 2) % 3)] = static_cast<float>(r * std::sin(phi));
    return p;
}

std::array<float, 3> cross(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::array<float, 3> minus(const std::array<float, 3>& a, const std::array<float, 3>& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

Axes::Axes(RenderVars& state)
    : m_state(state)
{
    connect(&m_state.shown(), qOverload<bool>(&VarBase::changed), this, &GLDrawable::setVisible);
    setVisible(m_state.isShown());
}

std::vector<std::array<float, 3>> Axes::letterStrokes(int axis)
{
    // x: "MD" and y: "CMD" in the plane z = 0; z: "TD" in the plane y = 0,
    // given as (x, z).
    static const float x[][4] = {{0.1f, -0.35f, 0.1f, -0.15f},   {0.1f, -0.15f, 0.15f, -0.25f},
                                 {0.15f, -0.25f, 0.2f, -0.15f},  {0.2f, -0.15f, 0.2f, -0.35f},
                                 {0.25f, -0.35f, 0.25f, -0.15f}, {0.25f, -0.15f, 0.32f, -0.18f},
                                 {0.32f, -0.18f, 0.35f, -0.25f}, {0.35f, -0.25f, 0.32f, -0.32f},
                                 {0.32f, -0.32f, 0.25f, -0.35f}};
    static const float y[][4] = {{-0.25f, 0.05f, -0.32f, 0.08f},  {-0.32f, 0.08f, -0.35f, 0.15f},
                                 {-0.25f, 0.05f, -0.18f, 0.08f},  {-0.18f, 0.08f, -0.15f, 0.15f},
                                 {-0.15f, 0.2f, -0.35f, 0.2f},    {-0.35f, 0.2f, -0.25f, 0.25f},
                                 {-0.25f, 0.25f, -0.35f, 0.3f},   {-0.35f, 0.3f, -0.15f, 0.3f},
                                 {-0.15f, 0.35f, -0.35f, 0.35f},  {-0.35f, 0.35f, -0.32f, 0.42f},
                                 {-0.32f, 0.42f, -0.25f, 0.45f},  {-0.25f, 0.45f, -0.18f, 0.42f},
                                 {-0.18f, 0.42f, -0.15f, 0.35f}};
    static const float z[][4] = {{-0.35f, 0.3f, -0.35f, 0.45f},   {-0.35f, 0.375f, -0.15f, 0.375f},
                                 {-0.15f, 0.25f, -0.35f, 0.25f},  {-0.35f, 0.25f, -0.32f, 0.18f},
                                 {-0.32f, 0.18f, -0.25f, 0.15f},  {-0.25f, 0.15f, -0.18f, 0.18f},
                                 {-0.18f, 0.18f, -0.15f, 0.25f}};
    std::vector<std::array<float, 3>> out;
    // Each table row is one stroke and gives two points, ready for GL_LINES: the 9 rows of x
    // become 18 points.
    const auto add = [&](const float (*table)[4], std::size_t count, bool inXZ) {
        for (std::size_t i = 0; i < count; ++i)
            for (int e = 0; e < 2; ++e) {
                const float a = table[i][2 * e], b = table[i][2 * e + 1];
                out.push_back(inXZ ? std::array<float, 3>{a, 0.0f, b} : std::array<float, 3>{a, b, 0.0f});
            }
    };
    if (axis == 0)
        add(x, std::size(x), false);
    else if (axis == 1)
        add(y, std::size(y), false);
    else
        add(z, std::size(z), true);
    return out;
}

void Axes::draw()
{
    // Nothing in the scene pass: the gizmo is an overlay.
}

void Axes::drawOverlay()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    GLWidget* view = GLWidget::existingInstance();
    if (!gl || !view)
        return;
    // The camera's full picture, also while tiles are rendered.
    const int w = std::max(1, view->getCamera().imageWidth());
    const int h = std::max(1, view->getCamera().imageHeight());

    // Transforms apply in reverse order: rotate, shift by 0.65, scale. One unit becomes a sixth of
    // the picture's height in both directions, as h / w evens out the width: at 1200 x 600 it is
    // 100 pixels each way, with the centre 65 pixels from the left and bottom edges. The longest
    // reach is 0.6, so turning does not push the figure over these edges. The calls act on the
    // current matrix mode, which is not set here.
    gl->glPushMatrix();
    gl->glLoadIdentity();
    gl->glScalef(static_cast<float>(h) / static_cast<float>(w) / 6.0f, 1.0f / 6.0f, 1.0f);
    gl->glTranslatef(0.65f, 0.65f, 0.0f);
    gl->glMultMatrixf(view->viewRotation().data());

    gl->glDisable(GL_CULL_FACE);
    gl->glEnable(GL_LIGHTING);
    gl->glShadeModel(GL_FLAT);
    gl->glDisable(GL_BLEND);

    static const float colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        gl->glColor4fv(colours[axis]);
        const auto angle = [](int i) { return i * 2.0 * kPi / kSegments; };
        // Cone, apex at 0.6, base radius 0.05 at 0.4.
        gl->glBegin(GL_TRIANGLE_FAN);
        const std::array<float, 3> apex = onAxis(axis, 0.6, 0.0, 0.0);
        gl->glVertex3fv(apex.data());
        // Running to kSegments inclusive repeats the first rim point and closes the fan: 33 points
        // for 32 triangles.
        for (int i = 0; i <= kSegments; ++i) {
            const std::array<float, 3> p = onAxis(axis, 0.4, 0.05, angle(i));
            const std::array<float, 3> next = onAxis(axis, 0.4, 0.05, angle(i + 1));
            // Edge along the rim times edge to the apex gives a normal that points outward and
            // slightly forward.
            const std::array<float, 3> n = cross(minus(next, p), minus(apex, p));
            gl->glNormal3fv(n.data());
            gl->glVertex3fv(p.data());
        }
        gl->glEnd();
        // Disk closing the cone, facing back along the axis.
        gl->glBegin(GL_TRIANGLE_FAN);
        const std::array<float, 3> back = onAxis(axis, -1.0, 0.0, 0.0);
        gl->glNormal3fv(back.data());
        const std::array<float, 3> centre = onAxis(axis, 0.4, 0.0, 0.0);
        gl->glVertex3fv(centre.data());
        // The rim is walked backwards, so the disk's winding faces away from the apex and agrees
        // with its normal. One normal serves the whole disk.
        for (int i = kSegments; i >= 0; --i) {
            const std::array<float, 3> p = onAxis(axis, 0.4, 0.05, angle(i));
            gl->glVertex3fv(p.data());
        }
        gl->glEnd();
        // Shaft, radius 0.02 from 0 to 0.4.
        gl->glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= kSegments; ++i) {
            // At distance 0 and radius 1, onAxis() yields the unit vector straight out from the
            // axis, which is the shaft's normal.
            const std::array<float, 3> n = onAxis(axis, 0.0, 1.0, angle(i));
            gl->glNormal3fv(n.data());
            const std::array<float, 3> a = onAxis(axis, 0.0, 0.02, angle(i));
            const std::array<float, 3> b = onAxis(axis, 0.4, 0.02, angle(i));
            gl->glVertex3fv(a.data());
            gl->glVertex3fv(b.data());
        }
        gl->glEnd();
    }

    gl->glShadeModel(GL_SMOOTH);
    // The strokes have no normals, so lighting must be off for them to show their plain colours.
    gl->glDisable(GL_LIGHTING);
    gl->glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        gl->glColor4fv(colours[axis]);
        for (const std::array<float, 3>& p : letterStrokes(axis))
            gl->glVertex3fv(p.data());
    }
    gl->glEnd();

    // These are fixed values, not the ones found on entry; only the matrix is truly restored. Code
    // that runs afterwards gets depth test, culling and lighting switched on and blending off.
    gl->glDisable(GL_BLEND);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glEnable(GL_CULL_FACE);
    gl->glEnable(GL_LIGHTING);
    gl->glPopMatrix();
}

}  // namespace tessaro
