#pragma once

#include "view/view3d/GLDrawable.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessaro {

class ColorBarState;
class MaterialLegendState;

// The materials of the structure with their display colours, drawn in the
// overlay pass of the 3D view in the text size and colour of the 3D colour
// bar. Both states belong to the 3D view state.
class MaterialLegend3D : public GLDrawable
{
    Q_OBJECT

public:
    struct Row
    {
        QString text;
        std::optional<QColor> color;
    };
    // Places as fractions of the view, y from the top edge.
    struct Layout
    {
        float x = 0.02f;
        float y = 0.02f;
        // Row height and widest row (colour mark included).
        float h = 0.0f;
        float width = 0.0f;
    };

    MaterialLegend3D(MaterialLegendState& state, ColorBarState& bar);

    void draw() override {}
    void drawOverlay() override;

    // The heading, then one row per material present in the structure in
    // memory (none without one).
    static std::vector<Row> rows();
    // textWidth gives a text's width as a fraction of the view.
    static Layout layout(const std::vector<Row>& rows, const ColorBarState& bar,
                         const std::function<float(const QString&)>& textWidth);

private:
    MaterialLegendState& m_state;
    ColorBarState& m_bar;
};

}  // namespace tessaro
