#include "view/viewers/colormaps/ColorBar2D.h"

#include "structure/fields/FieldValues.h"
#include "view/vars/TVFColorSettings.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessaro {

std::vector<double> niceTicks(double lower, double upper, int wanted)
{
    std::vector<double> ticks;
    if (!(upper > lower) || wanted < 2)
        return ticks;
    const double d = niceNumber(niceNumber(upper - lower, false) / (wanted - 1), true);
    const double first = std::floor(lower / d) * d;
    const double last = std::ceil(upper / d) * d;
    // Half a step of slack absorbs the rounding of the repeated sums.
    for (double v = first; v <= last + 0.5 * d; v += d)
        ticks.push_back(v);
    return ticks;
}

namespace {

QString label(double value)
{
    return QLatin1Char(' ') + QString::number(value, 'e', 2);
}

QColor fromVector(const std::vector<int>& rgb, const QColor& fallback)
{
    if (rgb.size() != 3)
        return fallback;
    return QColor(std::clamp(rgb[0], 0, 255), std::clamp(rgb[1], 0, 255), std::clamp(rgb[2], 0, 255));
}

}  // namespace

ColorBar2D::ColorBar2D(TVFColorSettings* settings, VarBase* rangeSource, int steps, Vars* parent)
    : ColorBarState(2, parent), m_settings(settings), m_steps(steps)
{
    if (settings)
        connect(settings, &TVFColorSettings::changed, this, &ColorBar2D::slotColorBarChanged);
    if (rangeSource)
        connect(rangeSource, qOverload<>(&VarBase::changed), this, &ColorBar2D::slotColorBarChanged);
    connect(this, qOverload<>(&VarBase::changed), this, &ColorBar2D::slotUpdate);
    connect(&stretch, qOverload<>(&VarBase::changed), this, qOverload<>(&ColorBar2D::updateColorBarSize));
    // The bar's length follows the side it is attached to.
    connect(&align, qOverload<>(&VarBase::changed), this, qOverload<>(&ColorBar2D::updateColorBarSize));
}

VarBase* ColorBar2D::clone() const
{
    auto* copy = new ColorBarState(2);
    copy->copyFrom(*this);
    copy->background.copyFrom(background);
    return copy;
}

void ColorBar2D::updateColorBarSize(int width, int height, int extraHeight)
{
    m_viewWidth = width;
    m_viewHeight = height;
    m_viewExtra = extraHeight;
    updateColorBarSize();
}

void ColorBar2D::updateColorBarSize()
{
    const int side = align.value() >= 2 ? m_viewWidth : m_viewHeight + m_viewExtra;
    const int length = std::max(32, static_cast<int>(side * stretch.value()) / 32 * 32);
    if (length == m_length)
        return;
    m_length = length;
    m_dirty = true;
    emit changed();
}

const QImage& ColorBar2D::image()
{
    if (m_dirty)
        rebuild();
    return m_image;
}

void ColorBar2D::rebuild()
{
    m_dirty = false;
    const bool horizontal = align.value() >= 2;
    const int size = textSize.value();
    const QColor pen = fromVector(color.value(), Qt::black);
    const QColor fill = fromVector(background.value(), QColor(128, 128, 128));
    const QFont font(QStringLiteral("Verdana"), size);
    const QFontMetrics metrics(font);

    double lower = m_settings ? m_settings->lowerThreshold() : 0.0;
    double upper = m_settings ? m_settings->upperThreshold() : 1.0;
    if (lower == upper) {
        upper += 0.001 * std::fabs(upper);
        lower -= 0.001 * std::fabs(lower);
        if (lower == upper)
            upper = lower + 1.0;
    }

    // Colour strip: m_steps blocks, left to right or bottom up.
    const int blocks = std::max(1, m_steps);
    QImage strip = horizontal ? QImage(m_length, m_thickness, QImage::Format_RGB32)
                              : QImage(m_thickness, m_length, QImage::Format_RGB32);
    strip.fill(Qt::white);
    {
        QPainter p(&strip);
        const int block = m_length / blocks;
        for (int i = 0; i < blocks; ++i) {
            QColor c(Qt::white);
            if (m_settings && !m_settings->colors().empty()) {
                const auto& table = m_settings->colors();
                const auto& e = table[std::min<std::size_t>(i * table.size() / blocks, table.size() - 1)];
                c = QColor(std::clamp(int(e[0] * 255), 0, 255), std::clamp(int(e[1] * 255), 0, 255),
                           std::clamp(int(e[2] * 255), 0, 255));
            }
            if (horizontal)
                p.fillRect(i * block, 0, block, m_thickness, c);
            else
                p.fillRect(0, m_length - (i + 1) * block, m_thickness, block, c);
        }
    }

    // Scale: nice ticks placed linearly, the ends a margin inside.
    QImage scale;
    if (m_length >= 32) {
        const int perLabel = horizontal ? std::max(1, metrics.horizontalAdvance(label(lower))) : 2 * size;
        const int wanted = std::max(3, std::max(3, m_length / perLabel) / 2);
        const std::vector<double> ticks = niceTicks(lower, upper, wanted);
        const int endWidth = std::max(metrics.horizontalAdvance(label(lower)), metrics.horizontalAdvance(label(upper)));
        const int margin = horizontal ? endWidth / 2 + 1 : size + 1;
        int widest = 0;
        for (double v : ticks)
            widest = std::max(widest, metrics.horizontalAdvance(label(v)));
        const int along = static_cast<int>(m_length + 2.2 * margin);
        scale = horizontal ? QImage(along, size + 6, QImage::Format_RGB32)
                           : QImage(widest + 6, along, QImage::Format_RGB32);
        scale.fill(fill);
        QPainter p(&scale);
        p.setPen(pen);
        p.setFont(font);
        for (double v : ticks) {
            const int at = static_cast<int>(m_length * (v - lower) / (upper - lower)) + margin;
            const QString text = label(v);
            const int w = metrics.horizontalAdvance(text);
            switch (align.value()) {
            case 0:
                p.drawLine(1, along - at, 4, along - at);
                p.drawText(6, along - at + size / 2, text);
                break;
            case 1:
                p.drawLine(widest + 5, along - at, widest + 2, along - at);
                p.drawText(0, along - at + size / 2, text);
                break;
            case 2:
                p.drawLine(at, 1, at, 4);
                p.drawText(at - w / 2, size + 6, text);
                break;
            default:
                p.drawLine(at, size + 2, at, size + 5);
                p.drawText(at - w / 2, size + 1, text);
                break;
            }
        }
    }

    // Range: "min: " and "max: " lines.
    const QString minText = QStringLiteral("min: ") + QString::number(lower, 'e', 2);
    const QString maxText = QStringLiteral("max: ") + QString::number(upper, 'e', 2);
    QImage range(std::max(metrics.horizontalAdvance(minText), metrics.horizontalAdvance(maxText)),
                 2 * metrics.lineSpacing(), QImage::Format_RGB32);
    range.fill(fill);
    {
        QPainter p(&range);
        p.setPen(pen);
        p.setFont(font);
        p.drawText(0, metrics.ascent(), minText);
        p.drawText(0, metrics.lineSpacing() + metrics.ascent(), maxText);
    }

    const int scaleAlong = horizontal ? scale.width() : scale.height();
    const int stripAlong = horizontal ? strip.width() : strip.height();
    const int o = (scaleAlong - stripAlong) / 2;
    if (horizontal) {
        m_image = QImage(static_cast<int>(scale.width() + 1.1 * range.width()),
                         strip.height() + scale.height(), QImage::Format_RGB32);
        m_image.fill(fill);
        QPainter p(&m_image);
        if (align.value() == 2) {
            p.drawImage(o, 0, strip);
            p.drawImage(0, strip.height(), scale);
        } else {
            p.drawImage(0, 0, scale);
            p.drawImage(o, scale.height(), strip);
        }
        p.drawImage(static_cast<int>(o + 1.1 * strip.width()), 0, range);
    } else {
        const int width = std::max(range.width(), strip.width() + scale.width());
        m_image = QImage(width, scale.height() + range.height(), QImage::Format_RGB32);
        m_image.fill(fill);
        QPainter p(&m_image);
        if (align.value() == 0) {
            p.drawImage(0, o, strip);
            p.drawImage(strip.width(), 0, scale);
            p.drawImage(0, scale.height(), range);
        } else {
            p.drawImage(width - strip.width(), o, strip);
            p.drawImage(width - strip.width() - scale.width(), 0, scale);
            p.drawImage(width - range.width(), scale.height(), range);
        }
    }
}

void ColorBar2D::drawOnSlice(QImage& target)
{
    if (background.value().size() != 3)
        return;
    const QImage& picture = image();
    const QColor fill = fromVector(background.value(), QColor(128, 128, 128));
    QPainter p(&target);
    if (align.value() >= 2) {
        p.fillRect(position.x(), position.y(), m_viewWidth, picture.height(), fill);
        p.drawImage(position.x() + (m_viewWidth - picture.width()) / 2, position.y(), picture);
    } else {
        p.fillRect(position.x(), position.y(), picture.width(), m_viewHeight, fill);
        p.drawImage(position.x(), position.y() + (m_viewHeight - picture.height()) / 2, picture);
    }
}

}  // namespace tessaro
