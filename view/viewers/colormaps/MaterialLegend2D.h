#pragma once

#include "view/viewers/colormaps/MaterialLegendState.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

namespace tessaro {

class ColorBarState;

// One line of a material legend: the heading has no colour mark.
struct LegendRow
{
    QString text;
    std::optional<QColor> color;
};

// The material legend of the 2D view as a picture in the colours of the 2D
// colour bar (Color the pen, Background the fill).
class MaterialLegend2D : public MaterialLegendState
{
    Q_OBJECT

public:
    explicit MaterialLegend2D(Vars* parent = nullptr);

    // Built on every call; textSize is the point size of its Verdana font.
    QImage image(const std::vector<LegendRow>& rows, const ColorBarState& bar, int textSize) const;
    // Fills the legend rectangle last given and draws picture 2 pixels in;
    // nothing unless the bar's Background holds three values.
    void drawOnSlice(QImage& target, const QImage& picture, const ColorBarState& bar) const;

    QPoint position;
    int width() const { return m_width; }
    int height() const { return m_height; }

    VarBase* clone() const override;

public slots:
    void updateColorBarSize(int width, int height, int extraHeight);
    void updateColorBarSize() {}

private:
    int m_width = 0;
    int m_height = 0;
    int m_extra = 0;
};

}  // namespace tessaro
