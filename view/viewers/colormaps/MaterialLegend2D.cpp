#include "view/viewers/colormaps/MaterialLegend2D.h"

#include "view/viewers/colormaps/ColorBarState.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tessaro {

namespace {

QColor fromVector(const std::vector<int>& rgb)
{
    return QColor(std::clamp(rgb[0], 0, 255), std::clamp(rgb[1], 0, 255), std::clamp(rgb[2], 0, 255));
}

}  // namespace

MaterialLegend2D::MaterialLegend2D(Vars* parent) : MaterialLegendState(2, parent) {}

void MaterialLegend2D::updateColorBarSize(int width, int height, int extraHeight)
{
    m_width = width;
    m_height = height;
    m_extra = extraHeight;
}

QImage MaterialLegend2D::image(const std::vector<LegendRow>& rows, const ColorBarState& bar, int textSize) const
{
    const QFont font(QStringLiteral("Verdana"), textSize);
    const QFontMetrics metrics(font);
    const int g = metrics.lineSpacing();
    int widest = 0;
    for (const LegendRow& row : rows)
        widest = std::max(widest, metrics.horizontalAdvance(row.text) + (row.color ? g : 0));
    QImage picture(widest + 6, g * static_cast<int>(rows.size()) + 6, QImage::Format_RGB32);
    const QColor fill = bar.background.value().size() == 3 ? fromVector(bar.background.value()) : QColor(128, 128, 128);
    const QColor pen = bar.color.value().size() == 3 ? fromVector(bar.color.value()) : QColor(Qt::black);
    picture.fill(fill);
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(pen);
    p.drawRect(0, 0, picture.width() - 2, picture.height() - 2);
    const int c = metrics.boundingRect(QLatin1Char('I')).height();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const int baseline = metrics.ascent() + 2 + static_cast<int>(r) * g;
        if (rows[r].color) {
            p.fillRect(3, baseline - c - 1, c, c, *rows[r].color);
            p.drawRect(3, baseline - c - 1, c, c);
            p.drawText(g + 3, baseline, rows[r].text);
        } else {
            p.drawText(3, baseline, rows[r].text);
        }
    }
    return picture;
}

void MaterialLegend2D::drawOnSlice(QImage& target, const QImage& picture, const ColorBarState& bar) const
{
    if (bar.background.value().size() != 3)
        return;
    QPainter p(&target);
    p.fillRect(position.x(), position.y(), m_width, m_height, fromVector(bar.background.value()));
    p.drawImage(position.x() + 2, position.y() + 2, picture);
}

VarBase* MaterialLegend2D::clone() const
{
    auto* copy = new MaterialLegendState(2);
    copy->assign(*this);
    return copy;
}

}  // namespace tessaro
