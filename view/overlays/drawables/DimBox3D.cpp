/*
 * Draws a scale bar as a textured rectangle lying on a face of the 3D domain. A change of
 * settings, voxel length or geometry just sets a flag; the next draw sees it and has
 * rebuildTexture call prepare, which places the corners and paints the picture for upload. Corners
 * and picture must come from the same prepare call, because the label is true for that edge length
 * alone. Corners are numbered 0-1 along the face's first edge and 0-2 along its second, and a
 * rotation row tells which of them starts the bar.
 */
#include "view/overlays/drawables/DimBox3D.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"
#include "view/gl/GLFunctions.h"
#include "view/overlays/ScaleBar.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"

#include <QOpenGLContext>

#include <cmath>
#include <cstdint>
#include <stdexcept>

#ifndef GL_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif

namespace tessaro {

namespace {

// Thrown by draw; OverlayDrawablesTest compares the text word for word, so both have to change
// together.
const char* const kNoContext = "DimBox3D::updateImage(): Current context does not exist or is not valid!";

double distance(const Corner3& a, const Corner3& b)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int inTable(int value, int size)
{
    return value >= 0 && value < size ? value : 0;
}

}  // namespace

const std::array<int, 4>& dimBox3DRotation(int orientation)
{
    // Each row names the corners that take the picture's lower left, lower right, upper left and
    // upper right. Row 1 runs the bar from corner 1 to corner 3, a quarter turn from row 0.
    static const std::array<int, 4> rows[4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}};
    return rows[inTable(orientation, 4)];
}

std::array<Corner3, 4> placeDimBox3D(const DimBox3DState& state, int nx, int ny, int nz, double f)
{
    // Corner number: 1 for x = nx, + 2 for y = ny, + 4 for z = nz.
    const auto corner = [&](int c) {
        return Corner3{(c & 1) ? float(nx) : 0.0f, (c & 2) ? float(ny) : 0.0f, (c & 4) ? float(nz) : 0.0f};
    };
    struct Face
    {
        int f[4];
        int outer, inner;  // offset = corner outer - corner inner
    };
    // Outer minus inner is the box's extent along the face's outward normal. For entry 4, corner 4
    // minus corner 0 is (0, 0, nz), so the bar is lifted upwards; entry 5 gives (0, 0, -nz).
    static const Face faces[6] = {{{5, 1, 7, 3}, 5, 4}, {{0, 4, 2, 6}, 0, 1}, {{6, 7, 2, 3}, 6, 4},
                                  {{0, 1, 4, 5}, 0, 2}, {{4, 5, 6, 7}, 4, 0}, {{1, 0, 3, 2}, 1, 5}};
    const Face& face = faces[inTable(state.axes.value(), 6)];
    Corner3 F[4];
    for (int i = 0; i < 4; ++i)
        F[i] = corner(face.f[i]);
    Corner3 offset;
    for (int k = 0; k < 3; ++k)
        offset[static_cast<std::size_t>(k)] = corner(face.outer)[static_cast<std::size_t>(k)]
                                              - corner(face.inner)[static_cast<std::size_t>(k)];

    const int r = inTable(state.orientation.value(), 4);
    const std::array<int, 4>& t = dimBox3DRotation(r);
    const double e1 = distance(F[t[0]], F[t[1]]);
    const double e2 = distance(F[t[0]], F[t[2]]);
    double u = f;
    // The rectangle is half as high as it is long, measured in voxels and not in face fractions.
    // With f = 0.5, e1 = 100 and e2 = 200, v is 0.125, which is 25 voxels against a length of 50.
    double v = e2 > 0.0 ? f * e1 / e2 * 0.5 : 0.0;
    // In odd rotations the bar runs along the face's second edge, so its length fraction belongs
    // to b and its height fraction to a.
    if (r % 2 == 1)
        std::swap(u, v);
    const int align = state.align.value();
    // Bit 1 of the alignment pushes the rectangle to the far end of the first edge, bit 2 to the
    // far end of the second; 3 does both.
    const double a0 = (align & 1) ? 1.0 - u : 0.0;
    const double b0 = (align & 2) ? 1.0 - v : 0.0;

    const auto at = [&](double a, double b) {
        Corner3 p;
        for (int k = 0; k < 3; ++k) {
            const auto i = static_cast<std::size_t>(k);
            p[i] = static_cast<float>(((1.0 - a) * F[0][i] + a * F[1][i]) * (1.0 - b)
                                      + ((1.0 - a) * F[2][i] + a * F[3][i]) * b + offset[i] / 1600.0);
        }
        return p;
    };
    return {at(a0, b0), at(a0 + u, b0), at(a0, b0 + v), at(a0 + u, b0 + v)};
}

DimBox3D::DimBox3D(DimBox3DState& state)
    : m_state(state)
{
    // No rebuild is pending after construction, so nothing is drawn until a change or a direct
    // updateImage call sets the flag.
    connect(&m_state.shown(), qOverload<bool>(&VarBase::changed), this, &GLDrawable::setVisible);
    connect(&m_state, qOverload<>(&VarBase::changed), this, &DimBox3D::updateImage);
    connect(&TS::instance(), &TS::VoxelLengthChanged, this, &DimBox3D::updateImage);
    connect(&TS::instance(), &TS::GeometryChanged, this, &DimBox3D::updateImage);
    setVisible(m_state.isShown());
    // The bar of the live 3D view is the one the main window refreshes.
    if (Renderer3D& renderer = Renderer3D::instance(); &state == &renderer.dimBox)
        renderer.setDimBox3D(this);
}

DimBox3D::~DimBox3D()
{
    Renderer3D& renderer = Renderer3D::instance();
    // A box on another state must not clear the registration of the live one.
    if (renderer.dimBox3D() == this)
        renderer.setDimBox3D(nullptr);
    if (m_texture == 0)
        return;
    // The texture can be deleted only with its context current; existingInstance is asked so that
    // cleaning up does not have to make a view.
    if (GLWidget* view = GLWidget::existingInstance(); view && view->context() && view->context()->isValid()) {
        view->makeCurrent();
        if (QOpenGLFunctions_2_1* gl = glFunctions())
            gl->glDeleteTextures(1, &m_texture);
    }
}

void DimBox3D::updateImage()
{
    m_pending = true;
}

bool DimBox3D::prepare(double s, int nx, int ny, int nz)
{
    m_image = QImage();
    if (s == 0.0)
        return false;
    const double resolution = m_state.resolution.value();
    const std::array<int, 4>& t = dimBox3DRotation(m_state.orientation.value());
    m_corners = placeDimBox3D(m_state, nx, ny, nz, resolution);
    double d = distance(m_corners[static_cast<std::size_t>(t[0])], m_corners[static_cast<std::size_t>(t[1])]);
    if (std::fabs(d) < 2.22507e-108)
        d = 0.0;
    if (d == 0.0)
        return false;
    // The bar is 50 of the picture's 60 units: L = s d 50/60, cut down to
    // 7 decimals (in 64 bits, so large lengths do not overflow).
    const double length = s * 3.125 * 0.26666666666666666 * d;
    const double rounded = static_cast<double>(static_cast<std::int64_t>(length * 1e7)) / 1e7;
    // The divisor is 50/60 of s as well, so f is the resolution times rounded / length. For s =
    // 1e-6 and d = 50 the length 41.666e-6 is cut to 41.6e-6, and a resolution of 0.5 becomes
    // 0.4992.
    const double f = rounded / (s * 0.0625 * 0.26666666666666666 * 50) / d * resolution;
    m_corners = placeDimBox3D(m_state, nx, ny, nz, f);
    d = distance(m_corners[static_cast<std::size_t>(t[0])], m_corners[static_cast<std::size_t>(t[1])]);

    QImage picture(256, 128, QImage::Format_RGB32);
    // The edge d spans 240 pixels, so s * d / 240 is the length of one pixel. The 240 x 120 part
    // is then enlarged to 256 x 128, which keeps the 2 to 1 shape.
    paintScaleBar(picture, s * d / 240.0, 4, m_state.simple.value());
    m_image = picture.copy(0, 0, 240, 120)
                  .scaledToHeight(128, Qt::SmoothTransformation)
                  .scaled(256, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return true;
}

void DimBox3D::rebuildTexture()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    // Cleared only once the GL functions are there, so a draw without them tries again later. A
    // voxel length of 0 clears it too and leaves no texture until the next change.
    m_pending = false;
    if (m_texture != 0) {
        gl->glDeleteTextures(1, &m_texture);
        m_texture = 0;
    }
    const double s = TS::instance().getVoxelLength();
    if (s == 0.0)
        return;
    const VG* vg = TS::instance().getVG();
    const bool placed = prepare(s, vg ? vg->nx() : 0, vg ? vg->ny() : 0, vg ? vg->nz() : 0);

    gl->glGenTextures(1, &m_texture);
    gl->glBindTexture(GL_TEXTURE_2D, m_texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    if (QOpenGLContext::currentContext()->hasExtension(QByteArrayLiteral("GL_EXT_texture_filter_anisotropic"))) {
        float most = 1.0f;
        gl->glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, most);
    }
    gl->glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, -0.5f);
    if (placed) {
        // Rows bottom-up and bytes in R, G, B, A order, as GL reads them.
        const QImage rgba = m_image.convertToFormat(QImage::Format_RGBA8888).mirrored();
        // Must be set before the upload, which is what fills the smaller levels; the minifying
        // filter needs them all.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba.width(), rgba.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba.constBits());
    }
}

void DimBox3D::draw()
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !context->isValid())
        throw std::logic_error(kNoContext);
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    if (m_pending)
        rebuildTexture();
    if (m_texture == 0)
        return;
    const std::array<int, 4>& t = dimBox3DRotation(m_state.orientation.value());
    gl->glEnable(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, m_texture);
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_CULL_FACE);
    gl->glMatrixMode(GL_TEXTURE);
    gl->glLoadIdentity();
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the quad slightly towards the viewer in depth, so that it wins against the face it
    // lies on.
    gl->glPolygonOffset(0.0f, -3.0f);
    gl->glColor3f(1.0f, 1.0f, 1.0f);
    const float tex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // GL_QUADS wants the corners around the outline, while the rotation row lists them line by
    // line, hence the swap of the last two.
    const int order[4] = {t[0], t[1], t[3], t[2]};
    gl->glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i) {
        gl->glTexCoord2fv(tex[i]);
        gl->glVertex3fv(m_corners[static_cast<std::size_t>(order[i])].data());
    }
    gl->glEnd();
    gl->glDisable(GL_POLYGON_OFFSET_FILL);
    gl->glEnable(GL_CULL_FACE);
    gl->glEnable(GL_LIGHTING);
    gl->glDisable(GL_TEXTURE_2D);
}

}  // namespace tessaro
