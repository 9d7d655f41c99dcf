/*
 * Lists the materials present in the structure in a panel over the 3D view, each with a small cube
 * in its display colour. In each overlay pass drawOverlay collects the rows, lets layout measure
 * and place them, draws the panel and then the rows on top of it. Nothing is kept between passes,
 * so changed materials, colours or text sizes show at the next one. Text size and pen come from
 * the colour bar's state even while that bar is hidden.
 */
#include "view/overlays/drawables/MaterialLegend3D.h"

#include "app/core/TS.h"
#include "core/text/TextFormat.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "view/gl/GLFunctions.h"
#include "view/overlays/drawables/OverlayPanel.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLWidget.h"
#include "view/viewers/colormaps/ColorBarState.h"
#include "view/viewers/colormaps/MaterialLegendState.h"

#include <QOpenGLFunctions_2_1>

#include <algorithm>

namespace tessaro {

MaterialLegend3D::MaterialLegend3D(MaterialLegendState& state, ColorBarState& bar) : m_state(state), m_bar(bar)
{
    connect(&state.shown(), qOverload<bool>(&VarBase::changed), this, &GLDrawable::setVisible);
    setVisible(state.isShown());
}

std::vector<MaterialLegend3D::Row> MaterialLegend3D::rows()
{
    std::vector<Row> list{{QStringLiteral("Material Information:"), std::nullopt}};
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return list;
    const TSColors& colors = ColorOptions::instance().colors;
    const TSVisibility& visibility = ColorOptions::instance().visibility;
    for (int id = 0; id < 16; ++id) {
        // IDs without voxels are left out. The counts must be up to date: the test calls
        // gatherStatistics before it asks for rows.
        if (vg->voxelCount(id) == 0)
            continue;
        QString text = QStringLiteral("ID ") + twoDigitNumber(id) + QStringLiteral(": ")
                       + TS::instance().getConstituentMaterial(id).name();
        if (!visibility.isVisible(id))
            text += QStringLiteral(" [invis.]");
        list.push_back({text, QColor(colors.getMaterialColor(id, 0), colors.getMaterialColor(id, 1),
                                     colors.getMaterialColor(id, 2))});
    }
    return list;
}

MaterialLegend3D::Layout MaterialLegend3D::layout(const std::vector<Row>& rows, const ColorBarState& bar,
                                                  const std::function<float(const QString&)>& textWidth)
{
    Layout l;
    l.h = float(bar.textSize.value()) * 0.003f;
    // A row with a colour is one row height wider, since its mark is a square of side h in front
    // of the text.
    for (const Row& row : rows)
        l.width = std::max(l.width, textWidth(row.text) + (row.color ? l.h : 0.0f));
    // Out of the way of a bar on the left or at the top.
    if (bar.isShown() && bar.align.value() == 0)
        l.x = 1.0f - l.width - 0.02f;
    // With text size 10, h is 0.03 and the legend starts at 0.18, below a top bar whose box ends
    // at 0.1.
    if (bar.isShown() && bar.align.value() == 2)
        l.y = 6.0f * l.h;
    return l;
}

void MaterialLegend3D::drawOverlay()
{
    QOpenGLFunctions_2_1* gl = glFunctions();
    GLWidget* view = GLWidget::existingInstance();
    if (!gl || !view)
        return;
    GLCamera& camera = view->getCamera();
    const std::vector<Row> list = rows();
    // Has to equal the height layout computes, or the measured widths would not fit the text drawn
    // below.
    const float rowHeight = float(m_bar.textSize.value()) * 0.003f;
    const Layout scaled = layout(list, m_bar, [&camera, rowHeight](const QString& text) {
        return camera.textWidth(text, 0.0f, rowHeight);
    });
    const QColor pen = barColor(m_bar);
    gl->glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl->glDisable(GL_DEPTH_TEST);
    gl->glDisable(GL_LIGHTING);
    gl->glDisable(GL_CULL_FACE);
    drawPanel(*gl, scaled.x - 0.005f, scaled.y - 0.005f, scaled.x + scaled.width + 0.005f,
              scaled.y + float(list.size()) * scaled.h + 0.005f, pen, camera.isOffscreen());
    float t = scaled.y;
    const float h = scaled.h;
    for (const Row& row : list) {
        if (row.color) {
            // Corners come with y from the top, while GL counts it from the bottom, hence 1 - py.
            const auto face = [&](const QColor& c, std::initializer_list<std::pair<float, float>> corners) {
                gl->glColor3f(float(c.redF()), float(c.greenF()), float(c.blueF()));
                gl->glBegin(GL_QUADS);
                for (const auto& [px, py] : corners)
                    gl->glVertex2f(px, 1.0f - py);
                gl->glEnd();
            };
            const float x = scaled.x;
            // Three quads make a cube in the h x h square: a lighter top, a darker left side and
            // the plain colour on the right.
            face(row.color->lighter(150), {{x + h / 2, t}, {x, t + h / 4}, {x + h / 2, t + h / 2}, {x + h, t + h / 4}});
            face(row.color->darker(200),
                 {{x, t + h / 4}, {x, t + 3 * h / 4}, {x + h / 2, t + h}, {x + h / 2, t + h / 2}});
            face(*row.color,
                 {{x + h / 2, t + h / 2}, {x + h / 2, t + h}, {x + h, t + 3 * h / 4}, {x + h, t + h / 4}});
        }
        camera.drawText(row.text, scaled.x + (row.color ? h : 0.0f), t, 1.0f, t + h, false, pen);
        t += h;
    }
    gl->glPopAttrib();
}

}  // namespace tessaro
