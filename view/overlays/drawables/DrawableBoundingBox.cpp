/*
 * Draws the outline of the structure's domain as 12 separate lines. The edges are computed from
 * the current VG at each draw, so a new structure needs no signal here, and without one nothing is
 * drawn. The settings are read at draw time too; just the shown flag is connected.
 */
#include "view/overlays/drawables/DrawableBoundingBox.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"
#include "view/gl/GLFunctions.h"

#include <algorithm>

namespace tessaro {

DrawableBoundingBox::DrawableBoundingBox(DrawableBoundingBoxState& state)
    : m_state(state)
{
    // The view has no context before it is first shown: nothing GL is made
    // here.
    connect(&m_state.shown(), qOverload<bool>(&VarBase::changed), this, &GLDrawable::setVisible);
    setVisible(m_state.isShown());
}

std::vector<std::array<float, 3>> DrawableBoundingBox::edges(int nx, int ny, int nz)
{
    const float n[3] = {static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz)};
    std::vector<std::array<float, 3>> out;
    for (int axis = 0; axis < 3; ++axis) {
        // The two other axes; the corner's bits choose 0 or the full size on each. For a 2 x 3 x 4
        // box, axis 0 and corner 3 give the edge (0, 3, 4) to (2, 3, 4).
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            std::array<float, 3> p{};
            p[static_cast<std::size_t>(a)] = (corner & 1) ? n[a] : 0.0f;
            p[static_cast<std::size_t>(b)] = (corner & 2) ? n[b] : 0.0f;
            out.push_back(p);
            p[static_cast<std::size_t>(axis)] = n[axis];
            out.push_back(p);
        }
    }
    return out;
}

void DrawableBoundingBox::draw()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    const VG* vg = TS::instance().getVG();
    if (!gl || !vg)
        return;
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl->glDisable(GL_LIGHTING);
    gl->glLineWidth(static_cast<float>(m_state.thickness.value()));
    const std::vector<int>& c = m_state.color.value();
    // Entries missing from the colour count as 0; 255 gives about 0.996.
    const auto channel = [&](std::size_t i) { return i < c.size() ? static_cast<float>(c[i]) / 256.0f : 0.0f; };
    gl->glColor3f(channel(0), channel(1), channel(2));
    gl->glEnable(GL_MULTISAMPLE);
    gl->glBegin(GL_LINES);
    for (const std::array<float, 3>& p : edges(vg->nx(), vg->ny(), vg->nz()))
        gl->glVertex3f(p[0], p[1], p[2]);
    gl->glEnd();
    gl->glDisable(GL_MULTISAMPLE);
    gl->glPopAttrib();
}

}  // namespace tessaro
