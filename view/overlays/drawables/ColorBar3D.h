#pragma once

#include "view/view3d/GLDrawable.h"

#include <QRgb>
#include <QString>

#include <array>
#include <vector>

namespace tessaro {

class ColorBar;

// The colour bar of the field shown in the 3D view: a strip of the map's
// colours with tick values, the range and the field's name, drawn in the
// overlay pass. The bar (its saved settings, its colour map and field
// selection, dirty flag and title) belongs to the 3D view state. Without a
// map or a complete selection nothing is drawn.
class ColorBar3D : public GLDrawable
{
    Q_OBJECT

public:
    explicit ColorBar3D(ColorBar& bar);
    ~ColorBar3D() override;

    void draw() override {}
    void drawOverlay() override;

    ColorBar& bar() const { return m_bar; }

    // Nice numbers for a scale (1, 2, 5 or 10 times a power of ten).
    static double niceNumber(double x, bool round);
    // The candidates within lower..upper of the scale with about count ticks.
    static std::vector<double> tickValues(double lower, double upper, int count);
    // Smallest power of two not below size * stretch, 2 for views above
    // 4096 pixels. The product is taken in the stretch's own float: in
    // double, 640 * 0.4f lies just above 256 and would double the length.
    static int gradientLength(int viewSize, float stretch);
    // Opaque pixel i takes entry floor(i * entries / length) of the table.
    static std::vector<QRgb> gradient(const std::vector<std::array<float, 3>>& table, int length);

    // The layout box (x1..x2, y1..y2) and the strip (sx0..sx1, sy0..sy1) of
    // a bar at align 0 to 3, in fractions of the view with y from the top;
    // h is the text height, stretch the bar length.
    struct Layout
    {
        float x1, x2, y1, y2;
        float sx0, sx1, sy0, sy1;
    };
    static Layout layout(int align, float h, float stretch);

private:
    bool ready() const;
    void rebuild(int viewWidth, int viewHeight);

    ColorBar& m_bar;
    std::vector<QRgb> m_picture;
    unsigned m_texture = 0;
    bool m_textureStale = true;
};

}  // namespace tessaro
