/*
 * Shows three axis-parallel slices of a grey value image as textured quads inside a wire box, with
 * a small axis triad in the corner. updateSlices samples the image into CPU buffers and uploads
 * them if the textures exist; otherwise the first paintGL creates the textures from those buffers,
 * so slices set before the first paint are not lost. Sampling and drawing both read the extents
 * nx, ny, nz and the slice indices, which must be set before updateSlices is called. The image
 * itself is read only during that call, so painting does not depend on its lifetime.
 */
#include "modules/imageprocessing/widgets/ImageProcessing3dWidget.h"

#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"
#include "view/gl/GLFunctions.h"
#include "view/gl/Texture.h"

#include <QMatrix4x4>
#include <QSurfaceFormat>
#include <QVector3D>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

// Four bytes, RGBA, for each texel of one square slice texture. The cast comes first so that the
// product is formed in size_t.
constexpr std::size_t kBufferBytes =
    std::size_t(ImageProcessing3dWidget::kTexels) * ImageProcessing3dWidget::kTexels * 4;

// One slice (0 x, 1 y, 2 z) of the grid into an RGBA buffer. Coordinates are
// kept inside the grid, so extents or indices that do not match the image
// repeat its last plane instead of reading past it.
template <class Grid>
void sampleSlice(const Grid& grid, int slice, const int index[3], const int extent[3], int low, int high,
                 std::vector<std::uint8_t>& buffer)
{
    const int gn[3] = {grid.nx(), grid.ny(), grid.nz()};
    // An empty grid leaves the buffer as it was. The return also protects the clamp below, which
    // needs gn - 1 to be at least 0.
    if (gn[0] <= 0 || gn[1] <= 0 || gn[2] <= 0)
        return;
    const auto inside = [&](int axis, std::int64_t c) {
        return static_cast<int>(std::clamp<std::int64_t>(c, 0, gn[axis] - 1));
    };
    // The first sampled axis runs along the texel columns, the second along the rows.
    const int first = slice == 0 ? 1 : 0;
    // Gives the pairs (y, z) for an x slice, (x, z) for a y slice and (x, y) for a z slice; the
    // corner order in drawScene relies on them.
    const int second = slice == 2 ? 1 : 2;
    // With high equal to or below low the divisor is 1: values up to low become black and integer
    // values above it white, and nothing is divided by zero.
    const float divisor = high > low ? static_cast<float>(high - low) : 1.0f;
    const int n = ImageProcessing3dWidget::kTexels;
    std::uint8_t* out = buffer.data();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            int c[3];
            c[slice] = inside(slice, index[slice]);
            // Nearest sampling: j runs below n, so the result stays below a positive extent, and
            // half way along an extent of 100 it is 50. The product is formed in 64 bits so that
            // it cannot overflow an int.
            c[first] = inside(first, std::int64_t(j) * extent[first] / n);
            c[second] = inside(second, std::int64_t(i) * extent[second] / n);
            const float v = static_cast<float>(grid.get(c[0], c[1], c[2]));
            const float level = (v - static_cast<float>(low)) / divisor * 255.0f;
            // The level is cut to whole numbers, then clamped before it is narrowed. For a window
            // of 100 to 300, a value of 200 gives 127.5 and so 127; 350 gives 318, which becomes
            // 255, where narrowing alone would wrap to 62.
            const auto g = static_cast<std::uint8_t>(std::clamp(static_cast<int>(level), 0, 255));
            out[0] = out[1] = out[2] = g;
            out[3] = 255;
            out += 4;
        }
}

}  // namespace

ImageProcessing3dWidget::ImageProcessing3dWidget(QWidget* parent)
    : QOpenGLWidget(parent)
{
    // Fixed-function drawing needs a compatibility context of 2.1 at least.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    // Takes effect only if set before the widget creates its context, hence the call in the
    // constructor.
    setFormat(format);
}

// paintGL creates the three textures together, so the first one stands for all; without it there
// is nothing to free and the context is not touched.
ImageProcessing3dWidget::~ImageProcessing3dWidget()
{
    // The texture names belong to this widget's context.
    if (m_textures[0]) {
        makeCurrent();
        // Left to the member destructors, the textures would go after this body, when the context
        // is no longer current.
        for (auto& texture : m_textures)
            texture.reset();
        doneCurrent();
    }
}

// Can be called repeatedly: only empty buffers are filled, so slices already sampled survive. The
// zeros draw as black until an image is sampled.
void ImageProcessing3dWidget::allocateBuffers()
{
    for (auto& buffer : m_buffers)
        if (buffer.empty())
            buffer.assign(kBufferBytes, 0);
}

// Either pointer may be null. With both null the buffers keep their last content, and with both
// set the 16 bit image wins because it is sampled last.
void ImageProcessing3dWidget::updateSlices(const VG8* image8, const VG16* image16, int low, int high)
{
    allocateBuffers();
    const int index[3] = {sliceX, sliceY, sliceZ};
    const int extent[3] = {nx, ny, nz};
    for (int s = 0; s < 3; ++s) {
        auto& buffer = m_buffers[static_cast<std::size_t>(s)];
        if (image8)
            sampleSlice(*image8, s, index, extent, low, high, buffer);
        if (image16)
            sampleSlice(*image16, s, index, extent, low, high, buffer);
    }
    if (m_textures[0]) {
        // This runs outside paintGL, where Qt has not made the context current, so the upload must
        // do so itself.
        makeCurrent();
        for (int s = 0; s < 3; ++s) {
            m_textures[static_cast<std::size_t>(s)]->bind();
            m_textures[static_cast<std::size_t>(s)]->upload(m_buffers[static_cast<std::size_t>(s)].data());
            m_textures[static_cast<std::size_t>(s)]->release();
        }
        doneCurrent();
    }
    update();
}

void ImageProcessing3dWidget::initializeGL()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    gl->glShadeModel(GL_SMOOTH);
    gl->glClearColor(1, 1, 1, 1);
    gl->glClearDepth(1);
    gl->glEnable(GL_DEPTH_TEST);
    // LEQUAL lets a later fragment of equal depth pass, so an outline can be drawn over the edge
    // of its own slice.
    gl->glDepthFunc(GL_LEQUAL);
    gl->glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl->glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl->glEnable(GL_COLOR_MATERIAL);
    gl->glDisable(GL_BLEND);
    gl->glDisable(GL_LIGHTING);
}

// Sets the projection, which paintGL does not set again; whatever changes it while painting has to
// restore it.
void ImageProcessing3dWidget::resizeGL(int w, int h)
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    // A side of 0 is raised to 1 because both the aspect and the frustum divide by it or need it
    // to differ from 0.
    const int height = h == 0 ? 1 : h;
    const int width = w == 0 ? 1 : w;
    gl->glViewport(0, 0, w, height);
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    // A horizontal field of view of 20 degrees.
    const double s = 0.01 * std::tan(10.0 * std::numbers::pi / 180.0);
    // Height over width, so the horizontal angle is fixed and the vertical one follows: a 400 x
    // 200 widget has an aspect of 0.5 and shows half as much vertically.
    const double aspect = static_cast<double>(height) / width;
    gl->glFrustum(-s, s, -s * aspect, s * aspect, 0.01, 25);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
}

void ImageProcessing3dWidget::paintGL()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    // Created at the first paint, when the context is current, and filled from the buffers at
    // once. The check of the first texture covers all three here as well.
    if (!m_textures[0]) {
        allocateBuffers();
        for (int s = 0; s < 3; ++s) {
            m_textures[static_cast<std::size_t>(s)] = std::make_unique<Texture>(kTexels, kTexels);
            m_textures[static_cast<std::size_t>(s)]->upload(m_buffers[static_cast<std::size_t>(s)].data());
        }
    }
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl->glMatrixMode(GL_MODELVIEW);
    // The longest edge scales to 1, and the extra 1 in the list avoids a division by zero without
    // an image. Extents of 200, 100 and 50 put the centre, which the view looks at, at (0.5, 0.25,
    // 0.125).
    const float d = static_cast<float>(std::max({nx, ny, nz, 1}));
    QMatrix4x4 view;
    view.lookAt(QVector3D(2.5f, 2.0f, 5.0f), QVector3D(nx / d / 2, ny / d / 2, nz / d / 2), QVector3D(0, 1, 0));
    gl->glLoadMatrixf(view.constData());
    drawScene();

    // The triad turns with the view but stays in the lower left corner:
    // the view's rotation alone, without translation and scale.
    QMatrix4x4 rotation = view;
    rotation.setColumn(3, QVector4D(0, 0, 0, 1));
    for (int c = 0; c < 3; ++c) {
        const QVector4D column = rotation.column(c);
        const float length = column.toVector3D().length();
        if (length > 0)
            rotation.setColumn(c, column / length);
    }
    gl->glMatrixMode(GL_PROJECTION);
    // The perspective projection comes only from resizeGL, so it is saved here and popped after
    // the triad.
    gl->glPushMatrix();
    gl->glLoadIdentity();
    gl->glOrtho(0, 1, 0, 1, -1, 1);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glPushMatrix();
    gl->glLoadIdentity();
    // The calls act on the vertices in reverse order: rotate, move by 0.65, then scale by 1/6. The
    // origin lands at 0.108 of width and height, and arrows of length 0.6 stay between 0.008 and
    // 0.208, inside the window at any rotation.
    gl->glScalef(1.0f / 6, 1.0f / 6, 1);
    gl->glTranslatef(0.65f, 0.65f, 0);
    gl->glMultMatrixf(rotation.constData());
    drawTriad();
    gl->glPopMatrix();
    gl->glMatrixMode(GL_PROJECTION);
    gl->glPopMatrix();
    gl->glMatrixMode(GL_MODELVIEW);
}

// Needs the view in the modelview matrix and the textures in place, both provided by paintGL. The
// scale to the unit box stays in the matrix afterwards, since glPushAttrib does not save matrix
// contents; paintGL loads the view anew at each paint.
void ImageProcessing3dWidget::drawScene()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    const float fx = static_cast<float>(nx), fy = static_cast<float>(ny), fz = static_cast<float>(nz);
    const float d = static_cast<float>(std::max({nx, ny, nz, 1}));
    const float x = static_cast<float>(sliceX), y = static_cast<float>(sliceY), z = static_cast<float>(sliceZ);
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl->glLineWidth(2);
    gl->glScalef(1 / d, 1 / d, 1 / d);

    const auto loop = [gl](const float (&p)[4][3]) {
        gl->glBegin(GL_LINE_LOOP);
        for (const auto& v : p)
            gl->glVertex3f(v[0], v[1], v[2]);
        gl->glEnd();
    };
    gl->glColor3f(0.75f, 0.75f, 0.75f);
    for (const float side : {0.0f, fx})
        loop({{side, 0, 0}, {side, fy, 0}, {side, fy, fz}, {side, 0, fz}});
    for (const float side : {0.0f, fy})
        loop({{0, side, 0}, {fx, side, 0}, {fx, side, fz}, {0, side, fz}});
    for (const float side : {0.0f, fz})
        loop({{0, 0, side}, {fx, 0, side}, {fx, fy, side}, {0, fy, side}});

    // Corners in the order of the texture coordinates (0, 0), (0, 1), (1, 1), (1, 0).
    const float slices[3][4][3] = {
        {{x, 0, 0}, {x, 0, fz}, {x, fy, fz}, {x, fy, 0}},
        {{0, y, 0}, {0, y, fz}, {fx, y, fz}, {fx, y, 0}},
        {{0, 0, z}, {0, fy, z}, {fx, fy, z}, {fx, 0, z}},
    };
    const float texcoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    gl->glEnable(GL_TEXTURE_2D);
    for (int s = 0; s < 3; ++s) {
        Texture& texture = *m_textures[static_cast<std::size_t>(s)];
        texture.bind();
        gl->glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) {
            gl->glTexCoord2f(texcoords[k][0], texcoords[k][1]);
            gl->glVertex3f(slices[s][k][0], slices[s][k][1], slices[s][k][2]);
        }
        gl->glEnd();
        texture.release();
    }
    // Texturing goes off before the outlines, which would otherwise take their colour from a
    // texture as well.
    gl->glDisable(GL_TEXTURE_2D);
    const float outline[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int s = 0; s < 3; ++s) {
        gl->glColor3f(outline[s][0], outline[s][1], outline[s][2]);
        loop(slices[s]);
    }

    gl->glColor3f(0, 0, 0);
    gl->glBegin(GL_LINES);
    gl->glVertex3f(1, y + 1, z + 1);
    gl->glVertex3f(fx + 1, y + 1, z + 1);
    gl->glVertex3f(x + 1, 1, z + 1);
    gl->glVertex3f(x + 1, fy + 1, z + 1);
    gl->glVertex3f(x + 1, y + 1, 1);
    gl->glVertex3f(x + 1, y + 1, fz + 1);
    gl->glEnd();
    gl->glPopAttrib();
}

// Draws around the origin in units of the triad; position, size and rotation come from the matrix
// that paintGL has set.
void ImageProcessing3dWidget::drawTriad()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The disc fan runs counterclockwise seen from the tip but is seen from the shaft side, so
    // culling would drop it.
    gl->glDisable(GL_CULL_FACE);
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_BLEND);
    constexpr int segments = 32;
    const auto circle = [](int k, float radius, float& cx, float& cy) {
        const double a = 2.0 * std::numbers::pi * k / segments;
        cx = static_cast<float>(radius * std::cos(a));
        cy = static_cast<float>(radius * std::sin(a));
    };
    // One arrow along +z: shaft, disc at 0.4 and cone to the tip at 0.6.
    const auto arrow = [&] {
        float cx, cy;
        gl->glBegin(GL_QUAD_STRIP);
        // k includes segments, which repeats the first point at 2 pi and closes the shaft; the
        // fans below do the same.
        for (int k = 0; k <= segments; ++k) {
            circle(k, 0.02f, cx, cy);
            gl->glVertex3f(cx, cy, 0);
            gl->glVertex3f(cx, cy, 0.4f);
        }
        gl->glEnd();
        gl->glBegin(GL_TRIANGLE_FAN);
        gl->glVertex3f(0, 0, 0.4f);
        for (int k = 0; k <= segments; ++k) {
            circle(k, 0.05f, cx, cy);
            gl->glVertex3f(cx, cy, 0.4f);
        }
        gl->glEnd();
        gl->glBegin(GL_TRIANGLE_FAN);
        gl->glVertex3f(0, 0, 0.6f);
        for (int k = 0; k <= segments; ++k) {
            circle(k, 0.05f, cx, cy);
            gl->glVertex3f(cx, cy, 0.4f);
        }
        gl->glEnd();
    };
    gl->glColor4f(1, 0, 0, 1);
    gl->glPushMatrix();
    gl->glRotatef(90, 0, 1, 0);  // +z onto +x
    arrow();
    gl->glPopMatrix();
    gl->glColor4f(0, 1, 0, 1);
    gl->glPushMatrix();
    gl->glRotatef(-90, 1, 0, 0);  // +z onto +y
    arrow();
    gl->glPopMatrix();
    // The arrow is modelled along +z, so the blue one needs no rotation.
    gl->glColor4f(0, 0, 1, 1);
    arrow();

    const auto segment = [gl](float x0, float y0, float z0, float x1, float y1, float z1) {
        gl->glVertex3f(x0, y0, z0);
        gl->glVertex3f(x1, y1, z1);
    };
    // Line strokes for the letters: two crossing ones for X, a long one met at its middle (-0.25,
    // 0.25) by a short one for Y, and three for Z in the plane y = 0. They are part of the triad's
    // geometry and turn with it.
    gl->glBegin(GL_LINES);
    gl->glColor4f(1, 0, 0, 1);
    segment(0.15f, -0.15f, 0, 0.35f, -0.35f, 0);
    segment(0.35f, -0.15f, 0, 0.15f, -0.35f, 0);
    gl->glColor4f(0, 1, 0, 1);
    segment(-0.35f, 0.3f, 0, -0.15f, 0.2f, 0);
    segment(-0.35f, 0.2f, 0, -0.25f, 0.25f, 0);
    gl->glColor4f(0, 0, 1, 1);
    segment(-0.35f, 0, 0.33f, -0.35f, 0, 0.17f);
    segment(-0.35f, 0, 0.17f, -0.15f, 0, 0.33f);
    segment(-0.15f, 0, 0.17f, -0.15f, 0, 0.33f);
    gl->glEnd();
    gl->glPopAttrib();
}

}  // namespace tessaro
