/*
 * Draws a strip of colour cells along a discrete position axis and lets the pointer and the slots
 * select, move, add and delete the colour points on it. m_points owns the points, and link()
 * repeats their order in raw neighbour pointers. A paint turns positions into pixel columns and
 * the mouse handlers test against those, so hit testing follows what was last drawn. m_selected
 * and m_dragged are indices, so they have to follow any reordering. Changes go out as signals,
 * with m_updating keeping SetValue from acting on their echo.
 */
#include "view/viewers/colormaps/widgets/ColorInterpolationPicker.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tessaro {

namespace {

std::unique_ptr<ColorPoint> makePoint(const QColor& color, std::int32_t position, std::int32_t mode)
{
    auto p = std::make_unique<ColorPoint>();
    p->color = color;
    p->position = position;
    p->interpolationMode = mode;
    return p;
}

QString labelText(double value)
{
    // Three significant digits: 21.875 shows as 21.9 and 1234567 as 1.23e+06.
    return QString::number(value, 'g', 3);
}

}  // namespace

int& ColorInterpolationPicker::margin()
{
    // A function-local static gives all strips one value. The reference lets outside code
    // overwrite it, and the next paint places the strip, handles and labels by it.
    static int value = 20;
    return value;
}

ColorInterpolationPicker::ColorInterpolationPicker(QWidget* parent) : QWidget(parent)
{
    // With the initial size of 32 the positions come to 0, 10, 21 and 32, as integer division
    // drops the fractions of 10.67 and 21.33.
    m_points.push_back(makePoint(QColor(255, 0, 0), 0, HsvInterpolation));
    m_points.push_back(makePoint(QColor(0, 255, 0), m_size / 3, HsvInterpolation));
    m_points.push_back(makePoint(QColor(255, 0, 255), 2 * m_size / 3, RgbInterpolation));
    m_points.push_back(makePoint(QColor(0, 0, 255), m_size, HsvInterpolation));
    link();
    setMinimumSize(480, 100);
    setAttribute(Qt::WA_StaticContents);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

ColorInterpolationPicker::~ColorInterpolationPicker() = default;

// Has to run after an insert, erase or swap, before anything reads previous or next; otherwise a
// link could name a destroyed point or the wrong neighbour. The points stay put when the vector
// grows, since it holds unique_ptrs.
void ColorInterpolationPicker::link()
{
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        m_points[i]->previous = i > 0 ? m_points[i - 1].get() : nullptr;
        m_points[i]->next = i + 1 < m_points.size() ? m_points[i + 1].get() : nullptr;
    }
}

std::vector<ColorPoint> ColorInterpolationPicker::points() const
{
    std::vector<ColorPoint> out;
    out.reserve(m_points.size());
    for (const auto& p : m_points) {
        // The copy brings along links into the picker's own points, so they are cleared here and
        // set to the copied neighbours below.
        out.push_back(*p);
        out.back().previous = out.back().next = nullptr;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].previous = i > 0 ? &out[i - 1] : nullptr;
        out[i].next = i + 1 < out.size() ? &out[i + 1] : nullptr;
    }
    return out;
}

void ColorInterpolationPicker::setPoints(const std::vector<ColorPoint>& points)
{
    // Fresh points are built and the input's links ignored, as those belong to the caller's
    // storage. The order is taken as given, not sorted.
    m_points.clear();
    for (const ColorPoint& p : points) {
        m_points.push_back(makePoint(p.color, p.position, p.interpolationMode));
        m_points.back()->x = p.x;
    }
    link();
    update();
}

std::int32_t ColorInterpolationPicker::selectedPosition() const
{
    if (m_selected < 0 || m_gapSelected || std::size_t(m_selected) >= m_points.size())
        return 0;
    return m_points[std::size_t(m_selected)]->position;
}

float ColorInterpolationPicker::cellWidth() const
{
    // 15 pixels for a width of 480 and a size of 32. Other methods divide by this or step by it,
    // so m_size must be positive.
    return static_cast<float>(width()) / static_cast<float>(m_size);
}

void ColorInterpolationPicker::updateColumns()
{
    // x is derived: position 10 of 32 at width 480 gives column 150. After a move or resize it is
    // stale until the next paint, so code that orders the points compares positions instead.
    for (auto& p : m_points)
        p->x = static_cast<std::int32_t>(static_cast<double>(width()) *
                                         (static_cast<double>(p->position) / static_cast<double>(m_size)));
}

void ColorInterpolationPicker::emitDotSelected()
{
    // Directly connected listeners run inside the emit. A control that is filled there and reports
    // back through SetValue finds m_updating set and is ignored, so showing a selection cannot
    // itself move the point.
    m_updating = true;
    emit dotSelected();
    m_updating = false;
}

void ColorInterpolationPicker::emitValue()
{
    m_updating = true;
    emit valueChanged(selectedPosition());
    m_updating = false;
}

void ColorInterpolationPicker::setInterpolationMode(std::int32_t mode)
{
    for (auto& p : m_points)
        p->interpolationMode = mode;
    update();
}

bool ColorInterpolationPicker::gapExists(std::size_t i) const
{
    // Needs a free position in between: 10 and 12 leave 11, while 10 and 11 leave no room for an
    // insertion.
    return i + 1 < m_points.size() && m_points[i + 1]->position - m_points[i]->position > 1;
}

// Both results are pixel columns. A gap's zone is what stays after taking a quarter of the
// distance from either side: columns 150 and 315 give a quarter of 41 and the zone 191 to 274.
// With gap true, point i + 1 must exist, which the callers check through gapExists.
void ColorInterpolationPicker::zoneBounds(std::size_t i, bool gap, int& left, int& right) const
{
    const ColorPoint& p = *m_points[i];
    if (!gap) {
        left = p.x - p.reachTowards(p.previous);
        right = p.x + p.reachTowards(p.next);
        return;
    }
    const int quarter = (m_points[i + 1]->x - p.x) / 4;
    left = p.x + quarter;
    right = m_points[i + 1]->x - quarter;
}

bool ColorInterpolationPicker::inGapZone(std::size_t i, int column) const
{
    if (!gapExists(i))
        return false;
    int left = 0, right = 0;
    zoneBounds(i, true, left, right);
    // The strict tests matter when the points are fewer than four columns apart: the quarter is
    // then 0 and the zone would include the points' own columns.
    return column >= left && column <= right && column > m_points[i]->x && column < m_points[i + 1]->x;
}

void ColorInterpolationPicker::removePoint(std::size_t i)
{
    m_points.erase(m_points.begin() + std::ptrdiff_t(i));
    link();
    // The selection is dropped even if it named another point, because the erase shifts the
    // indices behind i. This comes before the signal, so a listener that calls SetValue changes
    // nothing.
    m_selected = -1;
    m_gapSelected = false;
    m_dragged = -1;
    emit nothingSelected();
}

void ColorInterpolationPicker::SetDiscreteSize(int size)
{
    m_size = size;
    // i moves on only when the point stays, since an erase brings the next one to the same index.
    // An inner point at the new size itself has to go too, because the last point takes that
    // position below.
    for (std::size_t i = 1; i + 1 < m_points.size();) {
        if (m_points[i]->position >= m_size)
            removePoint(i);
        else
            ++i;
    }
    m_points.front()->position = 0;
    m_points.back()->position = m_size;
    update();
}

void ColorInterpolationPicker::SetColor(const QColor& color)
{
    if (m_selected < 0 || m_gapSelected || std::size_t(m_selected) >= m_points.size())
        return;
    m_points[std::size_t(m_selected)]->color = color;
    update();
}

void ColorInterpolationPicker::Align()
{
    const std::size_t n = m_points.size();
    if (n >= 2) {
        const float step = static_cast<float>(m_size) / static_cast<float>(n - 1);
        float s = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            m_points[i]->position = static_cast<std::int32_t>(s);
            s += step;
        }
        // Four points on 32 positions have a step of 10.67 and land on 0, 10, 21 and 32. The last
        // is set outright because the summed float may fall just short and truncate to 31.
        m_points.back()->position = m_size;
    }
    if (m_selected != 0 && !m_gapSelected)
        emitValue();
    update();
}

void ColorInterpolationPicker::AddDelete()
{
    if (m_selected < 0 || std::size_t(m_selected) >= m_points.size())
        return;
    const std::size_t i = std::size_t(m_selected);
    if (m_gapSelected) {
        if (i + 1 >= m_points.size())
            return;
        const ColorPoint& left = *m_points[i];
        const ColorPoint& right = *m_points[i + 1];
        // The new point takes the colour at the middle column and the position halfway, rounded
        // down: between 10 and 21 it gets 10 + 11 / 2 = 15. It becomes the selection, so a second
        // call would delete it again.
        auto inserted = makePoint(left.colorAt(left.x + (right.x - left.x) / 2),
                                  left.position + (right.position - left.position) / 2, left.interpolationMode);
        m_points.insert(m_points.begin() + std::ptrdiff_t(i + 1), std::move(inserted));
        link();
        m_selected = int(i + 1);
        m_gapSelected = false;
        emitDotSelected();
    } else {
        // The two ends hold the bounds of the axis and cannot be deleted.
        if (i == 0 || i + 1 == m_points.size())
            return;
        removePoint(i);
    }
    update();
}

// Works on m_dragged, which the mouse path and SetValue set beforehand. A pixel column is divided
// by the cell width and truncated, so at 15 pixels per cell column 100 becomes 6. Columns left of
// the strip give 1 and those past its right edge m_size - 1, the outermost positions left to an
// inner point.
void ColorInterpolationPicker::moveDraggedPoint(int value, bool inColumns)
{
    if (m_dragged < 0 || std::size_t(m_dragged) >= m_points.size())
        return;
    std::int32_t position = value;
    if (inColumns) {
        if (value < 0) {
            position = 1;
        } else {
            const float p = static_cast<float>(value) / cellWidth();
            position = p > static_cast<float>(m_size) ? m_size - 1 : static_cast<std::int32_t>(p);
        }
    }
    // Two points may not share a position. The moved point takes part in the scan, so a drag
    // within its own cell also ends here, without a signal.
    for (const auto& p : m_points)
        if (p->position == position)
            return;
    m_points[std::size_t(m_dragged)]->position = position;
    emitValue();
    // Keep the order by position; the ends never move, so an inner point
    // stops short of them.
    auto swapWith = [this](std::size_t a, std::size_t b) {
        std::swap(m_points[a], m_points[b]);
        link();
    };
    // The loop bounds keep the first and last index out of the swaps. m_selected shifts with
    // m_dragged so that it still names the same point: with points at 0, 10, 21 and 32, moving 10
    // to 25 turns index 1 into 2.
    while (m_dragged > 1 && m_points[std::size_t(m_dragged)]->position < m_points[std::size_t(m_dragged) - 1]->position) {
        swapWith(std::size_t(m_dragged), std::size_t(m_dragged) - 1);
        --m_dragged;
        if (m_selected != -1)
            --m_selected;
    }
    while (std::size_t(m_dragged) + 2 < m_points.size() &&
           m_points[std::size_t(m_dragged)]->position > m_points[std::size_t(m_dragged) + 1]->position) {
        swapWith(std::size_t(m_dragged), std::size_t(m_dragged) + 1);
        ++m_dragged;
        if (m_selected != -1)
            ++m_selected;
    }
}

void ColorInterpolationPicker::SetValue(int value)
{
    if (m_updating || m_selected < 0 || m_gapSelected || std::size_t(m_selected) >= m_points.size())
        return;
    if (m_selected == 0 || std::size_t(m_selected) + 1 == m_points.size()) {
        // An end does not move; its unchanged position is sent so that a listener can replace the
        // typed value.
        emit valueChanged(m_points[std::size_t(m_selected)]->position);
        return;
    }
    // A position an end holds is refused like any taken one; only a position
    // beyond the ends is brought back inside them, so the order holds.
    const std::int32_t first = m_points.front()->position, last = m_points.back()->position;
    // With ends at 0 and 32, 40 becomes 31 and -5 becomes 1. std::max keeps the clamp bounds in
    // order when the ends are less than two positions apart.
    const std::int32_t position =
        value < first || value > last ? std::clamp<std::int32_t>(value, first + 1, std::max(first + 1, last - 1))
                                      : value;
    // m_dragged is borrowed for the call and released after it, or the next mouse move would go on
    // dragging the point.
    m_dragged = m_selected;
    moveDraggedPoint(position, false);
    m_dragged = -1;
    update();
}

void ColorInterpolationPicker::resetColors()
{
    m_points.clear();
    m_points.push_back(makePoint(QColor(0, 0, 255), 0, HsvInterpolation));
    // The reset state lies on the 32-step axis, as the transparency reset's
    // does, whatever the current position count.
    m_points.push_back(makePoint(QColor(255, 0, 0), 32, HsvInterpolation));
    link();
    update();
}

void ColorInterpolationPicker::setPositions(const std::vector<int>& positions)
{
    while (m_points.size() < positions.size()) {
        const int r1 = std::rand(), r2 = std::rand(), r3 = std::rand();
        const std::int32_t mode = m_points.empty() ? HsvInterpolation : m_points.back()->interpolationMode;
        m_points.push_back(makePoint(QColor(r3 % 255, r2 % 255, r1 % 255), 0, mode));
    }
    while (m_points.size() > positions.size())
        m_points.pop_back();
    // pop_back may have destroyed the point that the last remaining next refers to, so the links
    // are renewed after the resizing.
    link();
    for (std::size_t i = 0; i < positions.size(); ++i)
        m_points[i]->position = positions[i];
    update();
}

void ColorInterpolationPicker::mousePressEvent(QMouseEvent* event)
{
    const int x = int(event->position().x()), y = int(event->position().y());
    const int yc = height() / 2 - margin();
    // Handles win over zones. The ends are left out because they do not move; a hit less than 12
    // pixels from the centre selects the point and starts a drag.
    for (std::size_t i = 1; i + 1 < m_points.size(); ++i) {
        const int xi = m_points[i]->x;
        if (xi - 12 < x && x < xi + 12 && yc - 12 < y && y < yc + 12) {
            m_selected = m_dragged = int(i);
            m_gapSelected = false;
            emitDotSelected();
            return;
        }
    }
    // Away from the handles a press selects without dragging. A press that hits no zone leaves the
    // selection alone.
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        if (m_points[i]->inZone(x)) {
            m_selected = int(i);
            m_gapSelected = false;
            emitDotSelected();
            break;
        }
        if (inGapZone(i, x)) {
            m_selected = int(i);
            m_gapSelected = true;
            // m_updating is not needed here, since SetValue returns while a gap is selected.
            emit gapSelected();
            break;
        }
    }
    update();
}

void ColorInterpolationPicker::mouseReleaseEvent(QMouseEvent*)
{
    m_dragged = -1;
}

void ColorInterpolationPicker::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragged >= 0)
        moveDraggedPoint(int(event->position().x()), true);
    // Mouse tracking reports moves without a pressed button, and the hover bands and cursor label
    // follow the pointer, so a repaint is due even without a drag.
    update();
}

void ColorInterpolationPicker::leaveEvent(QEvent*)
{
    m_dragged = -1;
    update();
}

// Fills one cell per position, centred on its column, with the colour of the segment it lies in.
// Distinct positions are a cell apart or more, so advancing segment by one per cell is enough. The
// list must not be empty, and paintEvent calls updateColumns first so that x is current.
void ColorInterpolationPicker::drawColorBar(QPainter& painter) const
{
    const float c = cellWidth();
    const int top = 2, bottom = height() - 2 * margin() - 3;
    std::size_t segment = 0;
    float s = 0.0f;
    for (int k = 0; s < static_cast<float>(width()) + c; ++k) {
        const int xk = static_cast<int>(s);
        if (segment + 1 < m_points.size() && s > static_cast<float>(m_points[segment + 1]->x))
            ++segment;
        const QColor color = m_points[segment]->colorAt(xk);
        const int left = static_cast<int>(static_cast<float>(xk) - c / 2.0f);
        painter.fillRect(left, top, static_cast<int>(s + c) - xk, bottom - top + 1, color);
        s += c;
    }
}

void ColorInterpolationPicker::drawLabels(QPainter& painter, bool inside, int cursorX) const
{
    const int W = width(), H = height(), L = margin();
    const int w = painter.fontMetrics().horizontalAdvance(QStringLiteral("-0.000999"));
    const int rowTop = H - 2 * L - 2, rowHeight = H - rowTop;
    const auto at = [&](double fraction) { return double(from) + fraction * (double(to) - double(from)); };
    painter.setPen(Qt::black);
    const int bottomFlags = Qt::AlignBottom | Qt::TextSingleLine;
    if (inside) {
        // Adding 0.5 rounds to the nearest position: column 100 at 15 pixels per cell gives 7 of
        // 32, which reads 21.9 on a range from 0 to 100.
        const int n = static_cast<int>(static_cast<float>(cursorX) / cellWidth() + 0.5f);
        const int left = std::clamp(cursorX - w / 2, 0, std::max(0, W - w));
        painter.drawText(QRect(left, rowTop, w, rowHeight), Qt::AlignHCenter | bottomFlags,
                         labelText(at(double(n) / double(m_size))));
    }
    const auto fixed = [&](int left, int flags, double fraction, int centre) {
        if (inside && std::abs(cursorX - centre) < w)
            return;
        painter.drawText(QRect(left, rowTop, w, rowHeight), flags | bottomFlags, labelText(at(fraction)));
    };
    fixed(0, Qt::AlignLeft, 0.0, 0);
    fixed(W - w, Qt::AlignRight, 1.0, W + w / 2);
    fixed((W - w) / 2, Qt::AlignHCenter, 0.5, W / 2);
    fixed(W / 4 - w / 2, Qt::AlignHCenter, 0.25, W / 4);
    fixed(3 * W / 4 - w / 2, Qt::AlignHCenter, 0.75, 3 * W / 4);
    if (m_selected >= 0 && !m_gapSelected) {
        const std::size_t i = std::size_t(m_selected);
        // The index is in range because paintEvent resets a stale selection before it draws.
        const ColorPoint& p = *m_points[i];
        int left = p.x - w / 2, flags = Qt::AlignHCenter;
        if (i == 0) {
            left = 0;
            flags = Qt::AlignLeft;
        } else if (i + 1 == m_points.size()) {
            left = W - w;
            flags = Qt::AlignRight;
        }
        const float value = from + (static_cast<float>(p.position) / static_cast<float>(m_size)) * (to - from);
        painter.drawText(QRect(left, 0, w, static_cast<int>(1.2 * L + 2)), flags | Qt::AlignTop,
                         labelText(double(value)));
    }
}

void ColorInterpolationPicker::paintEvent(QPaintEvent*)
{
    if (m_selected < 0 || std::size_t(m_selected) >= m_points.size()) {
        m_selected = m_dragged = -1;
        m_gapSelected = false;
    }
    updateColumns();
    const int W = width(), H = height(), L = margin();
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    const bool inside = cursor.x() > 0 && cursor.x() < W && cursor.y() > 0 && cursor.y() < H;
    QPixmap pixmap(QWidget::size());
    pixmap.fill(QColor(240, 240, 240));
    {
        // The block ends this painter before the pixmap is copied to the widget. The bands are
        // translucent, so the colour bar goes first.
        QPainter painter(&pixmap);
        painter.setFont(font());
        drawColorBar(painter);
        // At height 100 and margin 20 the band covers rows 14 to 46, centred on the handles at row
        // 30, the row mousePressEvent tests.
        const int bandTop = H / 2 - H / 6 - L, bandHeight = H / 3;
        const auto band = [&](std::size_t i, bool gap, int alpha) {
            int left = 0, right = 0;
            zoneBounds(i, gap, left, right);
            painter.fillRect(left, bandTop, right - 1 - left + 1, bandHeight, QColor(255, 255, 255, alpha));
        };
        int hovered = -1;
        if (inside) {
            for (std::size_t i = 0; i < m_points.size() && hovered < 0; ++i)
                if (m_points[i]->inZone(cursor.x())) {
                    hovered = int(i);
                    band(i, false, 125);
                }
            if (hovered < 0)
                for (std::size_t i = 0; i < m_points.size(); ++i)
                    if (inGapZone(i, cursor.x())) {
                        band(i, true, 125);
                        break;
                    }
        }
        // If the selected gap has closed, the zone of the point before it is shown, which also
        // keeps zoneBounds from reading past the last point.
        if (m_selected >= 0)
            band(std::size_t(m_selected), m_gapSelected && gapExists(std::size_t(m_selected)), 200);
        const int yc = H / 2 - L;
        for (const auto& p : m_points) {
            painter.setPen(Qt::black);
            painter.drawLine(p->x, L + 2, p->x, H - 3 * L - 3);
            painter.setPen(Qt::white);
            painter.drawLine(p->x - 1, L + 2, p->x - 1, H - 3 * L - 3);
            painter.fillRect(p->x - 6, yc - 6, 12, 12, Qt::black);
        }
        if (hovered >= 0)
            painter.fillRect(m_points[std::size_t(hovered)]->x - 3, yc - 3, 6, 6, QColor(255, 255, 255, 125));
        if (m_selected >= 0 && !m_gapSelected)
            painter.fillRect(m_points[std::size_t(m_selected)]->x - 3, yc - 3, 6, 6, Qt::white);
        drawLabels(painter, inside, cursor.x());
    }
    QPainter(this).drawPixmap(0, 0, pixmap);
}

}  // namespace tessaro
