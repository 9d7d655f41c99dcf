/*
 * Averages a tensor field over blocks of voxels, makes one glyph per block and draws all glyphs
 * through an OpenGL display list. A state change only marks the list as stale and deletes it where
 * it can; the next draw() then has buildGlyphs() compile a new one from the result of
 * computeGlyphs(). The per-voxel decompositions are therefore not repeated for each frame once a
 * list is built. computeGlyphs() makes no OpenGL calls and can run without a context, while the
 * other methods test glFunctions() for null before using it.
 */
#include "view/viewers/tensors/drawable/TensorRenderer.h"

#include "app/core/TS.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG.h"
#include "structure/mesh/MeshFactory.h"
#include "view/gl/GLFunctions.h"
#include "view/viewers/tensors/TensorFrame.h"
#include "view/viewers/tensors/TensorRendererState.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

TensorRenderer::TensorRenderer(TensorRendererState& state_)
    : state(state_)
{
    // Positions, colours and shape are compiled into the same list, so changing the glyph shape
    // alone also needs a full rebuild.
    connect(&state, qOverload<>(&VarBase::changed), this, &TensorRenderer::clear);
    connect(&state.shown(), qOverload<bool>(&VarBase::changed), this, &GLDrawable::setVisible);
    // Hidden until "Shown" next switches it on.
    hide();
}

TensorRenderer::~TensorRenderer()
{
    // The list belongs to the view's context; without one it is gone already.
    if (displayList != 0)
        if (QOpenGLFunctions_2_1* gl = glFunctions())
            gl->glDeleteLists(displayList, 1);
}

void TensorRenderer::clear()
{
    needsRebuild = true;
    if (displayList == 0)
        return;
    // Without a context the list number is kept. The flag set above still makes the next build
    // compile into that number, and glNewList replaces the old content.
    if (QOpenGLFunctions_2_1* gl = glFunctions(); gl && gl->glIsList(displayList)) {
        gl->glDeleteLists(displayList, 1);
        displayList = 0;
    }
}

// Each voxel is decomposed on its own and the singular values are averaged, so tensors of opposite
// sign in one block do not cancel. Only whole blocks count: 10 voxels at spacing 3 give 3 blocks,
// and the last voxel is left out.
std::vector<TensorGlyph> TensorRenderer::computeGlyphs(TensorRendererState& state, const VG& vg)
{
    std::vector<TensorGlyph> glyphs;
    state.direction.refresh();
    if (vg.size() == 0 || !state.direction.isValid())
        return glyphs;
    // Components by their codes 5..10: XX, YY, ZZ, YZ, XZ, XY.
    std::array<const VolumeField*, 6> component{};
    // Code minus 5 gives the index 0..5 that symmetricTensor() expects. Fields with other codes
    // are ignored, and of two fields with the same code the later one is used.
    for (const VolumeField* f : state.direction.components())
        if (f && f->component >= 5 && f->component <= 10)
            component[static_cast<std::size_t>(f->component - 5)] = f;
    // All six pointers are dereferenced for every voxel below, so one missing component means no
    // glyphs at all.
    for (const VolumeField* f : component)
        if (!f)
            return glyphs;

    const int n[3] = {vg.nx(), vg.ny(), vg.nz()};
    const std::vector<int>& spacing = state.spacing.value();
    int s[3];
    int lo[3];
    int hi[3];
    for (int a = 0; a < 3; ++a) {
        // A missing, zero or negative entry counts as 1, which keeps the divisions in the loop
        // bounds defined.
        s[a] = std::max(1, static_cast<std::size_t>(a) < spacing.size() ? spacing[static_cast<std::size_t>(a)] : 1);
        const VarCondRange<int>& range = state.clipping[a];
        lo[a] = range.isUsed() ? range.lo() : 0;
        hi[a] = range.isUsed() ? range.hi() : n[a];
    }
    // The block's middle is rounded down by the integer division: spacing 3 tests 1, 4, 7. Both
    // bounds are exclusive, so a lower bound of 1 drops the first of these blocks.
    const auto inside = [&](int a, int i) {
        const auto c = static_cast<float>(s[a] * i + s[a] / 2);
        return static_cast<float>(lo[a]) < c && c < static_cast<float>(hi[a]);
    };
    for (int k = 0; k < n[2] / s[2]; ++k)
        for (int j = 0; j < n[1] / s[1]; ++j)
            for (int i = 0; i < n[0] / s[0]; ++i) {
                if (!inside(0, i) || !inside(1, j) || !inside(2, k))
                    continue;
                double sum[3] = {0.0, 0.0, 0.0};
                TensorFrame last;
                int count = 0;
                for (int x = s[0] * i; x < s[0] * (i + 1); ++x)
                    for (int y = s[1] * j; y < s[1] * (j + 1); ++y)
                        for (int z = s[2] * k; z < s[2] * (k + 1); ++z) {
                            std::array<double, 6> c{};
                            for (std::size_t q = 0; q < 6; ++q)
                                c[q] = fieldValueAt(*component[q], x, y, z);
                            // Overwritten for each voxel, so the frame comes from the one with the
                            // highest x, y and z. Singular vectors are fixed only up to their
                            // sign; adding them up could cancel them.
                            last = computeTensorFrame(symmetricTensor(c));
                            for (int q = 0; q < 3; ++q)
                                sum[q] += last.sigma[static_cast<std::size_t>(q)];
                            ++count;
                        }
                // Each spacing is at least 1, so count is never 0.
                const double m[3] = {sum[0] / count, sum[1] / count, sum[2] / count};
                const auto norm = static_cast<float>(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]));
                TensorGlyph glyph;
                glyph.frame = last.u;
                const int index[3] = {i, j, k};
                for (int a = 0; a < 3; ++a) {
                    const float c = static_cast<float>(s[a] * index[a]) + static_cast<float>(s[a]) * 0.5f;
                    // The block has passed inside(), so lo is below hi here, as std::clamp
                    // requires.
                    glyph.centre[static_cast<std::size_t>(a)] =
                        std::clamp(c, static_cast<float>(lo[a]), static_cast<float>(hi[a]));
                    // A zero tensor has no shape: it gets no extent.
                    glyph.halfAxes[static_cast<std::size_t>(a)] = norm > 0.0f ? m[a] / norm * 0.5 : 0.0;
                }
                const double total = m[0] + m[1] + m[2];
                // The linear share runs from 0, when the two largest means are equal, to 1, when
                // only the first is non-zero. Means of 2, 1, 1 give (2 - 1) / 4 = 0.25. Flat
                // blocks with two equal large means get 0 as well and are white like isotropic
                // ones.
                const double cl = total > 0.0 ? (m[0] - m[1]) / total : 0.0;
                // fabs removes the arbitrary sign of the direction. With a share of 0.25 along x
                // the colour is 0.25 + 0.75 = 1 for red and 0.75 for green and blue.
                for (std::size_t a = 0; a < 3; ++a)
                    glyph.colour[a] = std::fabs(last.u[a][0] * cl) + 1.0 - cl;
                glyphs.push_back(glyph);
            }
    return glyphs;
}

void TensorRenderer::buildGlyphs()
{
    const VG* vg = TS::instance().getVG();
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!vg || !gl)
        return;
    const std::vector<TensorGlyph> glyphs = computeGlyphs(state, *vg);
    const int shape = state.glyph.value();
    // A valid field with no glyph, for instance when the clip range excludes every block, goes on
    // and compiles an empty list. That clears the flag, so the work is not repeated in every
    // frame.
    if (glyphs.empty() && !state.direction.isValid())
        return;
    // The list is made on the first build: the view has no context before.
    if (displayList == 0)
        displayList = gl->glGenLists(1);
    // glGenLists returns 0 on failure; the flag stays set and the next draw() tries again.
    if (displayList == 0)
        return;
    const auto sphere = createEllipsoidMesh<float>(0, 0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 2);
    gl->glNewList(displayList, GL_COMPILE);
    for (const TensorGlyph& glyph : glyphs) {
        gl->glColor3dv(glyph.colour.data());
        gl->glPushMatrix();
        gl->glTranslatef(glyph.centre[0], glyph.centre[1], glyph.centre[2]);
        // Column j of the GL matrix is column j of the frame.
        GLfloat turn[16] = {};
        // OpenGL stores matrices by column, hence 4 * c + r; swapping the indices would turn the
        // glyph the opposite way. The frame may also mirror, which does not show on a box or an
        // ellipsoid because both are symmetric about their axes.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                turn[4 * c + r] = static_cast<GLfloat>(glyph.frame[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        turn[15] = 1.0f;
        gl->glMultMatrixf(turn);
        const auto a = static_cast<float>(glyph.halfAxes[0]);
        const auto b = static_cast<float>(glyph.halfAxes[1]);
        const auto c = static_cast<float>(glyph.halfAxes[2]);
        if (shape == 0) {
            struct Face
            {
                float normal[3];
                float corner[4][3];
            };
            // The corners are in the glyph's own axes, before the turn. Each face has one normal
            // for its four corners, so the edges stay sharp under smooth shading.
            const Face faces[6] = {
                {{0, 0, 1}, {{a, b, c}, {-a, b, c}, {-a, -b, c}, {a, -b, c}}},
                {{1, 0, 0}, {{a, b, c}, {a, -b, c}, {a, -b, -c}, {a, b, -c}}},
                {{0, 1, 0}, {{a, b, c}, {a, b, -c}, {-a, b, -c}, {-a, b, c}}},
                {{0, 0, -1}, {{a, b, -c}, {a, -b, -c}, {-a, -b, -c}, {-a, b, -c}}},
                {{-1, 0, 0}, {{-a, b, c}, {-a, b, -c}, {-a, -b, -c}, {-a, -b, c}}},
                {{0, -1, 0}, {{-a, -b, c}, {-a, -b, -c}, {a, -b, -c}, {a, -b, c}}},
            };
            gl->glBegin(GL_QUADS);
            for (const Face& f : faces) {
                gl->glNormal3fv(f.normal);
                for (const auto& p : f.corner)
                    gl->glVertex3fv(p);
            }
            gl->glEnd();
        } else if (shape == 1 && sphere) {
            // The sphere has radius 0.5: scaling by m/norm gives the half-axes.
            gl->glScaled(2.0 * glyph.halfAxes[0], 2.0 * glyph.halfAxes[1], 2.0 * glyph.halfAxes[2]);
            gl->glBegin(GL_TRIANGLES);
            // The order 3, 1, 2 is a rotation of 1, 2, 3 and keeps the winding of the triangle.
            for (const ST_Face<float>& face : sphere->faces)
                for (std::int64_t p : {face.point3(), face.point1(), face.point2()}) {
                    // The sign is tested before the cast, since a negative index would become a
                    // huge unsigned one.
                    const ST_Point<float>* point = p < 0 ? nullptr : sphere->point(static_cast<std::uint64_t>(p));
                    if (!point)
                        continue;
                    const GLfloat v[3] = {point->pos.x, point->pos.y, point->pos.z};
                    // On a sphere around the origin the position is also the normal direction. Its
                    // length of 0.5 and the scaling above are evened out by GL_NORMALIZE, which
                    // draw() switches on.
                    gl->glNormal3fv(v);
                    gl->glVertex3f(v[0], v[1], v[2]);
                }
            gl->glEnd();
        }
        gl->glPopMatrix();
    }
    gl->glEndList();
    // Reached only after a complete build; every earlier return leaves the rebuild pending.
    needsRebuild = false;
}

void TensorRenderer::draw()
{
    if (!isVisible())
        return;
    QOpenGLFunctions_2_1* gl = glFunctions();
    if (!gl)
        return;
    gl->glEnable(GL_NORMALIZE);
    gl->glShadeModel(GL_SMOOTH);
    // Building is put off until here, so several state changes between two frames cost one
    // rebuild.
    if (needsRebuild)
        buildGlyphs();
    if (displayList != 0)
        gl->glCallList(displayList);
    // Switched off whatever it was before, so code drawing later must enable it for itself if it
    // relies on it.
    gl->glDisable(GL_NORMALIZE);
}

}  // namespace tessaro
