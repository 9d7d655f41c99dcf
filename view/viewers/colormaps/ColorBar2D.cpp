/*
 * Composes a colour bar's picture from four parts, title, colour strip, scale and range texts,
 * each painted into an image of its own so that its size is known before the parts are placed.
 * Setters and slots only store values and raise m_dirty; image() does the painting through
 * rebuild() when the flag is up. The label and part rectangles are filled in on the same pass, so
 * they describe the picture only after image() has run. drawOnSlice() goes through image() too and
 * then centres the result in the view's panel.
 */
#include "view/viewers/colormaps/ColorBar2D.h"

#include "structure/fields/FieldValues.h"
#include "view/vars/TVFColorSettings.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessaro {

// The step is the wanted interval rounded to a nice number, and both ends are pushed outwards to
// multiples of it. With d = 0.2, a range of 0.13 to 0.95 gives first = 0, last = 1 and count = 5,
// hence six ticks.
std::vector<double> niceTicks(double lower, double upper, int wanted)
{
    std::vector<double> ticks;
    // Written as a negation so that a NaN bound is turned away too; wanted = 1 would divide by
    // zero below.
    if (!(upper > lower) || wanted < 2)
        return ticks;
    const double d = niceNumber(niceNumber(upper - lower, false) / (wanted - 1), true);
    const double first = std::floor(lower / d) * d;
    const double last = std::ceil(upper / d) * d;
    // Counted from the first, so that no sum of repeated steps drifts.
    const auto count = static_cast<long long>(std::floor((last - first) / d + 0.5));
    for (long long i = 0; i <= count; ++i)
        ticks.push_back(first + static_cast<double>(i) * d);
    return ticks;
}

namespace {

QString label(double value)
{
    // The leading space counts in the measured widths and keeps neighbouring labels apart: 0.25
    // becomes " 2.50e-01".
    return QLatin1Char(' ') + QString::number(value, 'e', 2);
}

QColor fromVector(const std::vector<int>& rgb, const QColor& fallback)
{
    if (rgb.size() != 3)
        return fallback;
    return QColor(std::clamp(rgb[0], 0, 255), std::clamp(rgb[1], 0, 255), std::clamp(rgb[2], 0, 255));
}

// The widest label of the last of the trial sets of evenly spaced labels
// (2, 3, ... from lower to upper) that fit the vertical scale: the set whose
// extent, TextSize per label with the two end labels counting half, first
// exceeds a quarter of the length.
int widestTrialLabel(double lower, double upper, const QFontMetrics& metrics, int size, int length)
{
    for (int n = 2;; ++n) {
        int widest = 0;
        for (int j = 0; j < n; ++j)
            widest = std::max(widest, metrics.horizontalAdvance(label(lower + (upper - lower) * j / (n - 1))));
        // Reached for any length, since a label counts as at least one pixel and n grows. At size
        // 12 and length 160 the limit is 40: four labels take 36, five take 48, so the widest of
        // the five is returned.
        if (static_cast<double>(std::max(1, size)) * (n - 1) > length / 4.0)
            return widest;
    }
}

}  // namespace

ColorBar2D::ColorBar2D(TVFColorSettings* settings, VarField* field, int steps, Vars* parent)
    : ColorBar(2, settings, field, steps, parent)
{
    connect(&stretch, qOverload<>(&VarBase::changed), this, qOverload<>(&ColorBar2D::updateColorBarSize));
    // The bar's length follows the side it is attached to.
    connect(&align, qOverload<>(&VarBase::changed), this, qOverload<>(&ColorBar2D::updateColorBarSize));
}

VarBase* ColorBar2D::clone() const
{
    // The copy holds only the saved settings, without colour map, field or picture.
    auto* copy = new ColorBarState(2);
    copy->assign(*this);
    copy->background.assign(background);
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
    // Rounded down to a multiple of 32, never below 32: a side of 600 at stretch 0.4 gives 240 and
    // then 224. A small change of the view often leaves the length, and with it the picture, as it
    // was.
    const int length = std::max(32, static_cast<int>(side * stretch.value()) / 32 * 32);
    if (length == m_length)
        return;
    m_length = length;
    m_dirty = true;
    emit changed();
}

void ColorBar2D::setLabelTextSize(int points)
{
    if (points == m_labelPoints)
        return;
    m_labelPoints = points;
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
    // Does the work of markRebuilt() itself: the flag falls here and the title is taken further
    // down.
    m_dirty = false;
    const int alignment = std::clamp(align.value(), 0, 3);
    const bool horizontal = alignment >= 2;
    const int size = textSize.value();
    const QColor pen = fromVector(color.value(), Qt::black);
    const QColor fill = fromVector(background.value(), QColor(128, 128, 128));
    // The range texts and the tick count use the bar's own size, the title
    // and the tick labels the 3D bar's.
    const QFont font(QStringLiteral("Verdana"), size);
    const QFontMetrics metrics(font);
    const auto advance = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    const QFont labelFont(QStringLiteral("Verdana"), labelTextSize());
    const QFontMetrics labelMetrics(labelFont);
    const auto labelAdvance = [&labelMetrics](const QString& text) { return labelMetrics.horizontalAdvance(text); };

    double lower = m_colors ? m_colors->lowerThreshold() : 0.0;
    double upper = m_colors ? m_colors->upperThreshold() : 1.0;
    // Equal thresholds would divide by zero when the ticks are placed. Each bound moves outwards
    // by a thousandth of its size, so 5 becomes 4.995 to 5.005; fabs keeps the direction right for
    // negative values.
    if (lower == upper) {
        upper += 0.001 * std::fabs(upper);
        lower -= 0.001 * std::fabs(lower);
        // Both zero: widen to a unit range, so that the scale has a step.
        if (lower == upper)
            upper = lower + 1.0;
    }

    // Title: the field's name and unit.
    m_title = fieldTitle();
    QImage title;
    if (!m_title.isEmpty()) {
        title = QImage(std::max(1, labelAdvance(m_title)), labelMetrics.height() + 4, QImage::Format_RGB32);
        title.fill(fill);
        QPainter p(&title);
        p.setPen(pen);
        p.setFont(labelFont);
        p.drawText(0, labelMetrics.ascent(), m_title);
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
            if (m_colors && !m_colors->colors().empty()) {
                const auto& table = m_colors->colors();
                // Each block shows the table entry at the start of its share: with 256 entries and
                // 16 blocks, block 3 takes entry 48.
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

    // Scale: nice ticks placed linearly, the ends a margin inside; the
    // candidates beyond the range are kept and fall outside the strip.
    m_labels.clear();
    QImage scale;
    if (m_length >= 32) {
        const QString lowerLabel = label(lower);
        // Room per label along the bar: its width when horizontal, twice the text size when
        // vertical. Half of the labels that fit are asked for, but at least three: length 224 at
        // size 12 gives 224 / 24 = 9 and wanted = 4.
        const int perLabel = horizontal ? std::max(1, advance(lowerLabel)) : std::max(1, 2 * size);
        const int wanted = std::max(3, std::max(3, m_length / perLabel) / 2);
        const int endWidth = std::max(labelAdvance(lowerLabel), labelAdvance(label(upper)));
        // Labels are centred on their ticks, so half of an end label hangs over the strip's end
        // and needs this margin. Upright at size 12 the margin is 13, and a strip of 160 gets a
        // scale of 188 pixels.
        const int margin = horizontal ? endWidth / 2 + 1 : size + 1;
        const int along = static_cast<int>(m_length + 2.2 * margin);
        const int widest = horizontal ? 0 : widestTrialLabel(lower, upper, labelMetrics, size, m_length);
        scale = horizontal ? QImage(along, size + 6, QImage::Format_RGB32)
                           : QImage(widest + 6, along, QImage::Format_RGB32);
        scale.fill(fill);
        QPainter p(&scale);
        p.setPen(pen);
        p.setFont(labelFont);
        for (double v : niceTicks(lower, upper, wanted)) {
            // Truncated with the margin: a candidate below the range
            // would otherwise move one pixel towards the strip.
            const int at = static_cast<int>(m_length * (v - lower) / (upper - lower) + margin);
            const QString text = label(v);
            const int w = labelAdvance(text);
            QPoint origin;  // of the text's baseline
            // Ticks sit on the edge of the scale that touches the strip. In the two upright cases
            // the position is counted from the bottom, since y runs downwards while values rise
            // upwards, and size / 2 lowers the baseline so that the text is roughly centred on its
            // tick.
            switch (alignment) {
            case 0:
                p.drawLine(1, along - at, 4, along - at);
                origin = QPoint(6, along - at + size / 2);
                break;
            case 1:
                p.drawLine(widest + 5, along - at, widest + 2, along - at);
                origin = QPoint(0, along - at + size / 2);
                break;
            case 2:
                p.drawLine(at, 1, at, 4);
                origin = QPoint(at - w / 2, size + 6);
                break;
            default:
                p.drawLine(at, size + 2, at, size + 5);
                origin = QPoint(at - w / 2, size + 1);
                break;
            }
            p.drawText(origin, text);
            // Still relative to the scale picture; the offset is added once scaleAt is known.
            m_labels.push_back(
                {v, text, QRect(origin.x(), origin.y() - labelMetrics.ascent(), w, labelMetrics.height())});
        }
    }

    // Range: "min: " and "max: " lines, in the bar's own text size.
    m_minText = QStringLiteral("min: ") + QString::number(lower, 'e', 2);
    m_maxText = QStringLiteral("max: ") + QString::number(upper, 'e', 2);
    QImage range(std::max(advance(m_minText), advance(m_maxText)), 2 * metrics.lineSpacing(), QImage::Format_RGB32);
    range.fill(fill);
    {
        QPainter p(&range);
        p.setPen(pen);
        p.setFont(font);
        p.drawText(0, metrics.ascent(), m_minText);
        p.drawText(0, metrics.lineSpacing() + metrics.ascent(), m_maxText);
    }

    // Placement of the four pictures; a null picture has no extent.
    const int scaleAlong = horizontal ? scale.width() : scale.height();
    const int stripAlong = horizontal ? strip.width() : strip.height();
    // The scale is longer than the strip by its margins; shifting the strip by half the difference
    // lines its ends up with the lower and upper values. 188 against 160 gives 14.
    const int o = scale.isNull() ? 0 : (scaleAlong - stripAlong) / 2;
    QPoint titleAt, stripAt, scaleAt, rangeAt;
    QSize composed;
    if (horizontal) {
        if (alignment == 2) {
            titleAt = QPoint(o, 0);
            stripAt = QPoint(o, title.height());
            scaleAt = QPoint(0, title.height() + strip.height());
        } else {
            scaleAt = QPoint(0, 0);
            stripAt = QPoint(o, scale.height());
            titleAt = QPoint(o, scale.height() + strip.height());
        }
        rangeAt = QPoint(static_cast<int>(o + 1.1 * strip.width()), 0);
        composed = QSize(static_cast<int>(scale.width() + 1.1 * range.width()),
                         title.height() + strip.height() + scale.height());
    } else {
        const int top = static_cast<int>(1.5 * title.height());
        const int width = std::max({range.width(), title.width(), strip.width() + scale.width()});
        if (alignment == 0) {
            titleAt = QPoint(0, 0);
            stripAt = QPoint(0, top + o);
            scaleAt = QPoint(strip.width(), top);
            rangeAt = QPoint(0, top + scale.height());
        } else {
            // Mirrors the left layout: the parts are flush with the right edge, except the scale,
            // which lies to the left of the strip.
            titleAt = QPoint(width - title.width(), 0);
            stripAt = QPoint(width - strip.width(), top + o);
            scaleAt = QPoint(width - strip.width() - scale.width(), top);
            rangeAt = QPoint(width - range.width(), top + scale.height());
        }
        composed = QSize(width, top + scale.height() + range.height());
    }
    for (Label& l : m_labels)
        l.rect.translate(scaleAt);
    m_titleRect = title.isNull() ? QRect() : QRect(titleAt, title.size());
    m_rangeRect = QRect(rangeAt, range.size());
    m_stripRect = QRect(stripAt, strip.size());
    if (horizontal) {
        // The range texts share their rows with the scale (below the bar) or
        // the title: on a short bar the end label or a long title would run
        // into them, so they move right until they are clear.
        const int gap = advance(QStringLiteral(" "));
        // Another pass follows any move, because clearing one rectangle may run into another. The
        // loop ends because the range texts only move right, past a finite set of rectangles: with
        // a label ending at pixel 210 and a gap of 4, their left edge goes to 215.
        for (bool moved = true; moved;) {
            moved = false;
            for (const QRect& r : labelAndTitleRects())
                if (r.intersects(m_rangeRect)) {
                    m_rangeRect.moveLeft(r.right() + 1 + gap);
                    moved = true;
                }
        }
        // The moved range texts may now stick out on the right; without this they would be cut
        // off.
        composed.setWidth(std::max(composed.width(), m_rangeRect.right() + 1));
    }

    m_image = QImage(composed, QImage::Format_RGB32);
    m_image.fill(fill);
    QPainter p(&m_image);
    if (!title.isNull())
        p.drawImage(titleAt, title);
    p.drawImage(stripAt, strip);
    if (!scale.isNull())
        p.drawImage(scaleAt, scale);
    p.drawImage(m_rangeRect.topLeft(), range);
}

std::vector<QRect> ColorBar2D::labelAndTitleRects() const
{
    std::vector<QRect> rects;
    for (const Label& l : m_labels)
        rects.push_back(l.rect);
    if (!m_titleRect.isNull())
        rects.push_back(m_titleRect);
    return rects;
}

void ColorBar2D::drawOnSlice(QImage& target)
{
    if (background.value().size() != 3)
        return;
    // Fetched first, as a rebuild may change the picture's size, which the panel and the centring
    // use.
    const QImage& picture = image();
    const QColor fill = fromVector(background.value(), QColor(128, 128, 128));
    QPainter p(&target);
    if (align.value() >= 2) {
        // The panel crosses the whole view and the picture sits in its middle: a view of 500 and a
        // picture of 300 leave 100 on either side.
        p.fillRect(position.x(), position.y(), m_viewWidth, picture.height(), fill);
        p.drawImage(position.x() + (m_viewWidth - picture.width()) / 2, position.y(), picture);
    } else {
        p.fillRect(position.x(), position.y(), picture.width(), m_viewHeight, fill);
        p.drawImage(position.x(), position.y() + (m_viewHeight - picture.height()) / 2, picture);
    }
}

}  // namespace tessaro
