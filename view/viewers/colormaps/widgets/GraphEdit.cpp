/*
 * Edits a curve of values between 0 and 1 over a discrete position axis, drawn in front of a
 * histogram. GraphEdit_I owns the points in position order, paints them and turns mouse input into
 * selections and moves; GraphEdit places it above two spin boxes and a button. A change in the
 * graph goes out as a signal and reaches the boxes through showSelection, while an edit in a box
 * comes back through SetVal to SetValue. m_updating breaks that circle. Selection and drag are
 * indices, so code that reorders or removes points adjusts them as well.
 */
#include "view/viewers/colormaps/widgets/GraphEdit.h"

#include <QCursor>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace tessaro {

namespace {

std::unique_ptr<TransparencyPoint> makeTransparencyPoint(std::int32_t position, double value)
{
    auto p = std::make_unique<TransparencyPoint>();
    p->position = position;
    p->value = value;
    return p;
}

QString graphLabel(double value)
{
    return QString::number(value, 'g', 3);
}

}  // namespace

int& GraphEdit_I::margin()
{
    // One value serves all GraphEdit_I instances. paintEvent replaces the 20 with the font's
    // ascent; rowOf and moveTo both read it, which keeps them inverse to one another.
    static int value = 20;
    return value;
}

GraphEdit_I::GraphEdit_I(int steps, QWidget* parent) : QWidget(parent), m_histogramSize(steps), m_max(steps)
{
    // std::max keeps a negative count from turning into a huge unsigned size. Until
    // SetDiscreteSize brings data, the histogram is a plain ramp of i / steps.
    m_histogram.resize(std::size_t(std::max(steps, 0)));
    for (int i = 0; i < steps; ++i)
        m_histogram[std::size_t(i)] = static_cast<float>(i) / static_cast<float>(steps);
    // With 32 steps the points sit at 0, 8, 24 and 32.
    m_points.push_back(makeTransparencyPoint(0, 0.1));
    m_points.push_back(makeTransparencyPoint(static_cast<std::int32_t>(steps * 0.25), 0.9));
    m_points.push_back(makeTransparencyPoint(static_cast<std::int32_t>(steps * 3 * 0.25), 0.1));
    m_points.push_back(makeTransparencyPoint(steps, 0.6));
    link();
    setMinimumSize(480, 100);
    setAttribute(Qt::WA_StaticContents);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

GraphEdit_I::~GraphEdit_I() = default;

// paintEvent follows next to draw the curve, so the links are renewed after a change in the order
// or number of points.
void GraphEdit_I::link()
{
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        m_points[i]->previous = i > 0 ? m_points[i - 1].get() : nullptr;
        m_points[i]->next = i + 1 < m_points.size() ? m_points[i + 1].get() : nullptr;
    }
}

std::vector<TransparencyPoint> GraphEdit_I::points() const
{
    std::vector<TransparencyPoint> out;
    for (const auto& p : m_points)
        out.push_back({p->position, p->value, nullptr, nullptr});
    // The links wait until the vector is complete, since a push_back may move its elements. They
    // point into this vector's storage and survive the return, but a later copy of the vector
    // would still link into the original.
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].previous = i > 0 ? &out[i - 1] : nullptr;
        out[i].next = i + 1 < out.size() ? &out[i + 1] : nullptr;
    }
    return out;
}

void GraphEdit_I::setPoints(const std::vector<TransparencyPoint>& points)
{
    m_points.clear();
    for (const TransparencyPoint& p : points)
        m_points.push_back(makeTransparencyPoint(p.position, p.value));
    link();
    // Indices into the old points mean nothing for the new ones.
    m_selected = m_dragged = -1;
    m_gapSelected = false;
    update();
}

void GraphEdit_I::resetToDefaults()
{
    m_points.clear();
    m_points.push_back(makeTransparencyPoint(0, 0.8));
    m_points.push_back(makeTransparencyPoint(32, 0.8));
    link();
    // The old indices may point past the two points left.
    m_selected = m_dragged = -1;
    m_gapSelected = false;
    update();
}

float GraphEdit_I::columnOf(std::int32_t position) const
{
    // Position 8 of 32 at a width of 480 lies at column 120. The column is computed on demand and
    // not cached in the point, so a resize takes effect at once.
    return static_cast<float>(position) * (static_cast<float>(width()) / static_cast<float>(m_max));
}

float GraphEdit_I::rowOf(double value) const
{
    const int m = margin();
    // Value 1 lies margin() rows below the top edge and value 0 as far above the bottom one: at
    // height 100 and margin 20, 0.9 gives row 26.
    return static_cast<float>(m + (1.0 - value) * (height() - 2 * m));
}

// A zone covers a quarter of the distance to either neighbour, and an end's zone reaches inwards
// alone. With columns 0, 120, 360 and 480, point 1 gets 90 to 180 and gapZone gives the 180 to 300
// that follow, so the zones meet without overlapping.
void GraphEdit_I::pointZone(std::size_t i, float& left, float& right) const
{
    const float x = columnOf(m_points[i]->position);
    left = i > 0 ? x - 0.25f * (x - columnOf(m_points[i - 1]->position)) : x;
    right = i + 1 < m_points.size() ? x + 0.25f * (columnOf(m_points[i + 1]->position) - x) : x;
}

void GraphEdit_I::gapZone(std::size_t i, float& left, float& right) const
{
    const float x = columnOf(m_points[i]->position);
    const float d = columnOf(m_points[i + 1]->position) - x;
    left = x + 0.25f * d;
    right = x + 0.75f * d;
}

bool GraphEdit_I::inPointZone(std::size_t i, float x) const
{
    float left = 0, right = 0;
    pointZone(i, left, right);
    return x > left && x < right;
}

bool GraphEdit_I::inGapZone(std::size_t i, float x) const
{
    // Tested before gapZone, which reads point i + 1. Positions such as 8 and 9 leave no room for
    // a new point, so their gap cannot be selected.
    if (i + 1 >= m_points.size() || m_points[i + 1]->position - m_points[i]->position <= 1)
        return false;
    float left = 0, right = 0;
    gapZone(i, left, right);
    return x > left && x < right;
}

// Takes the signal as a member pointer so that one place holds the guard. During the emit
// GraphEdit fills its boxes one after the other, and a box that changes reports back through
// SetVal to SetValue. Without m_updating the position box would write the new position together
// with the transparency still shown for the previous point.
void GraphEdit_I::emitUpdating(void (GraphEdit_I::*signal)())
{
    m_updating = true;
    (this->*signal)();
    m_updating = false;
}

void GraphEdit_I::removePoint(std::size_t i)
{
    m_points.erase(m_points.begin() + std::ptrdiff_t(i));
    link();
    // Cleared before the signal: the connected slot sets the boxes to 0, and SetValue must not
    // apply those zeros to a point.
    m_selected = m_dragged = -1;
    m_gapSelected = false;
    emit NothingSelected();
}

// Moves the dragged point to a pixel. The row becomes a value clamped to 0..1. The column is
// rounded to the nearest position by adding half a cell: at 15 pixels per position, 100 gives
// floor(107.5 / 15) = 7. If another point holds that position, nothing changes, the value
// included.
void GraphEdit_I::moveTo(float x, double y, bool emitChange)
{
    if (m_dragged < 0 || std::size_t(m_dragged) >= m_points.size())
        return;
    const int m = margin();
    const double v = std::clamp(1.0 - (y - m) / double(height() - 2 * m), 0.0, 1.0);
    const float b = static_cast<float>(width()) / static_cast<float>(m_max);
    const std::int32_t c = std::clamp(static_cast<std::int32_t>(std::floor((x + b / 2.0f) / b)), 0, m_max);
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (int(i) != m_dragged && m_points[i]->position == c)
            return;
    std::size_t k = std::size_t(m_dragged);
    // An end skips this block: it keeps its position and takes the new value alone.
    if (k != 0 && k + 1 != m_points.size()) {
        m_points[k]->position = c;
        // The ends hold 0 and Max, so an inner point never passes them.
        while (k > 1 && m_points[k]->position < m_points[k - 1]->position) {
            std::swap(m_points[k], m_points[k - 1]);
            --k;
            if (m_selected != -1)
                --m_selected;
        }
        while (k + 2 < m_points.size() && m_points[k]->position > m_points[k + 1]->position) {
            std::swap(m_points[k], m_points[k + 1]);
            ++k;
            if (m_selected != -1)
                ++m_selected;
        }
        // One link() after both loops is enough, as they work by index. m_selected has moved along
        // with k, so showSelection, run by the signal below, reads the right point.
        link();
        m_dragged = int(k);
    }
    m_points[k]->value = v;
    if (emitChange)
        emitUpdating(&GraphEdit_I::valueChanged);
}

void GraphEdit_I::SetValue(int position, double value)
{
    // SetVal also arrives here while GraphEdit fills the boxes itself; m_updating or the missing
    // point selection turns those calls away.
    if (m_updating || m_selected < 0 || m_gapSelected || std::size_t(m_selected) >= m_points.size())
        return;
    const std::size_t k = std::size_t(m_selected);
    TransparencyPoint& p = *m_points[k];
    if ((k == 0 && position != 0) || (k + 1 == m_points.size() && position != m_max)) {
        // An end refuses another position but takes the value. The signal makes GraphEdit put the
        // end's own position back into its box.
        p.value = value;
        emitUpdating(&GraphEdit_I::valueChanged);
        return;
    }
    // Stored before the position is tested, so a taken position costs the move but not the typed
    // value.
    p.value = value;
    const std::int32_t target = std::clamp(position, 0, m_max);
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (i != k && m_points[i]->position == target) {
            update();
            return;
        }
    // The position is set directly and moveTo then sorts the point into place. Its rounding
    // returns the same position, because columnOf yields the middle of the columns that round to
    // it. No signal is sent, as the numbers came from the caller.
    p.position = target;
    m_dragged = m_selected;
    // The row in double: a float row would round the typed value.
    const int m = margin();
    moveTo(columnOf(p.position), m + (1.0 - p.value) * (height() - 2 * m), false);
    m_dragged = -1;
    update();
}

void GraphEdit_I::SetDiscreteSize(int max, std::vector<float>& histogram, int size)
{
    // max is the length of the position axis and size the number of histogram bars; the two may
    // differ.
    m_max = max;
    m_histogramSize = size;
    // i stays put after an erase, which brings the next point to the same index. A point at the
    // new maximum is removed as well, because the last point moves there.
    for (std::size_t i = 1; i + 1 < m_points.size();) {
        if (m_points[i]->position >= m_max)
            removePoint(i);
        else
            ++i;
    }
    m_points.back()->position = m_max;
    m_histogram = histogram;
    update();
}

void GraphEdit_I::AddDelete()
{
    if (m_selected < 0 || std::size_t(m_selected) >= m_points.size())
        return;
    const std::size_t i = std::size_t(m_selected);
    if (m_gapSelected) {
        if (i + 1 >= m_points.size())
            return;
        // The new point lies halfway in both directions, on the line drawn between its neighbours:
        // 8 and 24 with values 0.9 and 0.1 give position 16 and value 0.5.
        const TransparencyPoint& a = *m_points[i];
        const TransparencyPoint& b = *m_points[i + 1];
        m_points.insert(m_points.begin() + std::ptrdiff_t(i + 1),
                        makeTransparencyPoint(a.position + (b.position - a.position) / 2,
                                              a.value + 0.5 * (b.value - a.value)));
        link();
        m_selected = int(i + 1);
        m_gapSelected = false;
        emitUpdating(&GraphEdit_I::dotSelected);
    } else {
        if (i == 0 || i + 1 == m_points.size())
            return;
        removePoint(i);
    }
    update();
}

void GraphEdit_I::mousePressEvent(QMouseEvent* event)
{
    const float x = static_cast<float>(event->position().x()), y = static_cast<float>(event->position().y());
    // Handles are tried for all points before any zone, so a handle wins even where it covers a
    // neighbouring zone. The ends are included, unlike in the colour strip, since their value can
    // be dragged. Of the three loops this one alone sets m_dragged; the others select without
    // starting a drag.
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const float px = columnOf(m_points[i]->position), py = rowOf(m_points[i]->value);
        if (px - 12 < x && x < px + 12 && py - 12 < y && y < py + 12) {
            m_selected = m_dragged = int(i);
            m_gapSelected = false;
            emitUpdating(&GraphEdit_I::dotSelected);
            update();
            return;
        }
    }
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (inPointZone(i, x)) {
            m_selected = int(i);
            m_gapSelected = false;
            emitUpdating(&GraphEdit_I::dotSelected);
            update();
            return;
        }
    // Gaps come last. If nothing is hit, the selection stays as it was.
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (inGapZone(i, x)) {
            m_selected = int(i);
            m_gapSelected = true;
            update();
            emitUpdating(&GraphEdit_I::gapSelected);
            return;
        }
}

void GraphEdit_I::mouseReleaseEvent(QMouseEvent*)
{
    m_dragged = -1;
}

void GraphEdit_I::mouseMoveEvent(QMouseEvent* event)
{
    // The change is signalled here, so the boxes follow the pointer during a drag.
    if (m_dragged >= 0)
        moveTo(static_cast<float>(event->position().x()), static_cast<float>(event->position().y()), true);
    update();
}

void GraphEdit_I::leaveEvent(QEvent*)
{
    m_dragged = -1;
    update();
}

void GraphEdit_I::paintEvent(QPaintEvent*)
{
    const int W = width(), H = height();
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(QColor(240, 240, 240));
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    {
        // The picture is built back to front in an image. The block ends this painter before the
        // image is drawn on the widget.
        QPainter painter(&image);
        painter.setFont(font());
        const int m = margin();
        const float b = static_cast<float>(W) / static_cast<float>(m_max);
        // Stripe i is centred on the column of position i, where its point is drawn. The extra
        // pixel covers what truncation to whole pixels would leave open.
        for (int i = 0; i < m_max; ++i)
            painter.fillRect(static_cast<int>(i * b - b / 2 - 1), m, static_cast<int>(b + 1), H - 2 * m,
                             i % 2 == 0 ? QColor(220, 220, 220) : QColor(210, 210, 210));
        if (m_histogramSize > 0) {
            const float hb = static_cast<float>(W) / static_cast<float>(m_histogramSize);
            // Heights are expected in 0..1: at height 100 and margin 20, 0.25 fills the 15 rows
            // from 65 down to the line of value 0 at row 80. The second test stops at the vector's
            // end if the stated size is larger.
            for (int j = 0; j < m_histogramSize && std::size_t(j) < m_histogram.size(); ++j) {
                const int top = m + static_cast<int>((1.0f - m_histogram[std::size_t(j)]) * float(H - 2 * m));
                painter.fillRect(static_cast<int>(j * hb - 1), top, static_cast<int>(hb + 1), H - m - top,
                                 QColor(180, 180, 180));
            }
        }
        painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const auto& p : m_points) {
            const float px = columnOf(p->position), py = rowOf(p->value);
            painter.fillRect(static_cast<int>(px - 6), static_cast<int>(py - 6), 12, 12, Qt::black);
            // The last point has no next, which ends the curve.
            if (p->next)
                painter.drawLine(QPointF(px, py), QPointF(columnOf(p->next->position), rowOf(p->next->value)));
        }
        const auto zoneBand = [&](float left, float right, int alpha) {
            painter.fillRect(QRectF(left, 0, right - left, H), QColor(255, 255, 255, alpha));
        };
        const auto marker = [&](std::size_t i, int alpha) {
            painter.fillRect(static_cast<int>(columnOf(m_points[i]->position) - 3),
                             static_cast<int>(rowOf(m_points[i]->value) - 3), 6, 6, QColor(255, 255, 255, alpha));
        };
        // Rows 0 to H - 1: a pointer just below the last row is off the widget.
        if (cursor.y() >= 0 && cursor.y() < H) {
            // The pointer's x needs no test of its own, as the zones lie within the width. found
            // carries over to the second loop, so gaps are tried when no point zone matched.
            bool found = false;
            for (std::size_t i = 0; i < m_points.size() && !found; ++i)
                if (inPointZone(i, float(cursor.x()))) {
                    float l = 0, r = 0;
                    pointZone(i, l, r);
                    zoneBand(l, r, 50);
                    marker(i, 125);
                    found = true;
                }
            for (std::size_t i = 0; i < m_points.size() && !found; ++i)
                if (inGapZone(i, float(cursor.x()))) {
                    float l = 0, r = 0;
                    gapZone(i, l, r);
                    zoneBand(l, r, 50);
                    found = true;
                }
        }
        // A stale index is skipped here, not reset. A gap after the last point gets no band, since
        // gapZone would read past the list.
        const bool validSelection = m_selected >= 0 && std::size_t(m_selected) < m_points.size();
        if (validSelection) {
            float l = 0, r = 0;
            if (m_gapSelected && std::size_t(m_selected) + 1 < m_points.size()) {
                gapZone(std::size_t(m_selected), l, r);
                zoneBand(l, r, 100);
            } else if (!m_gapSelected) {
                pointZone(std::size_t(m_selected), l, r);
                zoneBand(l, r, 100);
                marker(std::size_t(m_selected), 200);
            }
        }
        // Kept for later calls of rowOf and moveTo and used for the label rows below; the graph
        // above was drawn with the value held before.
        margin() = painter.fontMetrics().ascent();
        const int mm = margin();
        const int w = painter.fontMetrics().horizontalAdvance(QStringLiteral("-0.000999"));
        const bool inside = cursor.x() > 0 && cursor.x() < W && cursor.y() > 0 && cursor.y() < H;
        const auto at = [&](double fraction) { return from + fraction * (to - from); };
        painter.setPen(Qt::black);
        const int rowTop = H - 2 - mm, rowHeight = H - rowTop;
        const int bottom = Qt::AlignBottom;
        if (validSelection && !m_gapSelected) {
            const std::size_t i = std::size_t(m_selected);
            // Position 8 of 32 on a range from 0 to 100 reads 25.
            const double value =
                double(static_cast<float>(m_points[i]->position) / static_cast<float>(m_max)) * (to - from) + from;
            int left = static_cast<int>(columnOf(m_points[i]->position) - w / 2.0f);
            int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::AlignVCenter;
            // The ends align their label with the widget's edge, because centring it on their
            // column would cut off half the text.
            if (i == 0) {
                left = 0;
                flags = Qt::AlignLeft | Qt::AlignTop;
            } else if (i + 1 == m_points.size()) {
                left = W - w;
                flags = Qt::AlignRight | Qt::AlignTop;
            }
            painter.drawText(QRect(left, 0, w, mm + 2), flags, graphLabel(value));
        }
        const auto fixed = [&](int left, int flags, double fraction, double centre) {
            if (inside && std::abs(double(cursor.x()) - centre) < w)
                return;
            painter.drawText(QRect(left, rowTop, w, rowHeight), flags, graphLabel(at(fraction)));
        };
        fixed(0, Qt::AlignLeft | bottom, 0.0, 0.0);
        fixed(W - w, Qt::AlignRight | bottom, 1.0, W + w / 2.0);
        fixed((W - w) / 2, Qt::AlignHCenter | bottom | Qt::AlignVCenter, 0.5, W / 2);
        fixed(W / 4 - w / 2, Qt::AlignHCenter | bottom | Qt::AlignVCenter, 0.25, W / 4);
        fixed(3 * W / 4 - w / 2, Qt::AlignHCenter | bottom | Qt::AlignVCenter, 0.75, 3 * W / 4);
        if (inside) {
            // Rounds as moveTo does, so the label names the position a drag would reach: column
            // 100 at 15 pixels per position gives 7 of 32 and reads 21.9 on a range from 0 to 100.
            const int n = static_cast<int>(std::lround(double(cursor.x()) / double(b)));
            // std::max keeps the clamp bounds in order when the widget is narrower than a label.
            const int left = std::clamp(cursor.x() - w / 2, 0, std::max(0, W - w));
            painter.drawText(QRect(left, rowTop, w, rowHeight),
                             Qt::AlignHCenter | bottom | Qt::AlignVCenter | Qt::TextSingleLine,
                             graphLabel(at(double(n) / double(m_max))));
        }
    }
    QPainter(this).drawImage(0, 0, image);
}

GraphEdit::GraphEdit(QWidget* parent) : QWidget(parent)
{
    m_graph = new GraphEdit_I(m_count, this);
    m_add = new QPushButton(QStringLiteral("Add Point"), this);
    m_add->setToolTip(QStringLiteral("Adds / deletes a point to / from the transparency transfer function.\n"
                                     "Use the left mouse button to make a selection in the transparency transfer "
                                     "function."));
    m_position = new QSpinBox(this);
    m_position->setRange(0, m_count);
    m_transparency = new QDoubleSpinBox(this);
    m_transparency->setRange(0.0, 1.0);
    m_transparency->setSingleStep(0.05);
    auto* positionLabel = new QLabel(QStringLiteral("Position:"), this);
    positionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* transparencyLabel = new QLabel(QStringLiteral("Transparency:"), this);
    transparencyLabel->setAlignment(Qt::AlignCenter);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_graph, 0, 0, 1, 20);
    layout->addWidget(positionLabel, 1, 3, 1, 4);
    layout->addWidget(m_position, 1, 7, 1, 4);
    layout->addWidget(transparencyLabel, 1, 11, 1, 1);
    layout->addWidget(m_transparency, 1, 12, 1, 4);
    layout->addWidget(m_add, 1, 16, 1, 4);
    // Nothing is selected at the start, so the controls wait for DotSelected or GapSelected to
    // enable them.
    m_position->setEnabled(false);
    m_transparency->setEnabled(false);
    m_add->setEnabled(false);

    connect(m_add, &QPushButton::clicked, m_graph, &GraphEdit_I::AddDelete);
    connect(m_graph, &GraphEdit_I::dotSelected, this, &GraphEdit::DotSelected);
    connect(m_graph, &GraphEdit_I::gapSelected, this, &GraphEdit::GapSelected);
    connect(m_graph, &GraphEdit_I::valueChanged, this, &GraphEdit::valueChanged);
    connect(m_graph, &GraphEdit_I::NothingSelected, this, &GraphEdit::NothingSelected);
    // These two connections close the circle from the boxes back to the graph. Being made last,
    // they do not fire while the ranges are set above.
    connect(m_position, qOverload<int>(&QSpinBox::valueChanged), this, qOverload<int>(&GraphEdit::SetVal));
    connect(m_transparency, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            qOverload<double>(&GraphEdit::SetVal));
}

void GraphEdit::showSelection()
{
    const int i = m_graph->selectedIndex();
    const bool point = i >= 0 && !m_graph->isGapSelected() && std::size_t(i) < m_graph->pointCount();
    // Setting a box emits its valueChanged, so this has to run from a signal sent through
    // emitUpdating. Otherwise the first box would overwrite the point before the second is filled,
    // and the transparency box would store its value rounded to two decimals.
    m_position->setValue(point ? m_graph->point(std::size_t(i)).position : 0);
    m_transparency->setValue(point ? m_graph->point(std::size_t(i)).value : 0.0);
}

void GraphEdit::DotSelected()
{
    m_position->setEnabled(true);
    m_transparency->setEnabled(true);
    m_add->setEnabled(true);
    // The text alone changes. A click runs the same AddDelete in both cases, which chooses by the
    // kind of selection and ignores the two ends.
    m_add->setText(QStringLiteral("Delete Point"));
    showSelection();
}

void GraphEdit::GapSelected()
{
    m_position->setEnabled(false);
    m_transparency->setEnabled(false);
    // These zeros can reach SetValue, which drops them because a gap, or nothing, is selected by
    // now.
    m_position->setValue(0);
    m_transparency->setValue(0.0);
    m_add->setEnabled(true);
    m_add->setText(QStringLiteral("Add Point"));
}

void GraphEdit::NothingSelected()
{
    GapSelected();
    // Has to follow GapSelected, which enables the button.
    m_add->setEnabled(false);
}

void GraphEdit::valueChanged()
{
    showSelection();
}

void GraphEdit::SetVal(int)
{
    // The signal's own argument is not needed: SetValue takes both numbers, so both boxes are read
    // whichever of them changed.
    m_graph->SetValue(m_position->value(), m_transparency->value());
}

void GraphEdit::SetVal(double)
{
    m_graph->SetValue(m_position->value(), m_transparency->value());
}

void GraphEdit::SetDiscreteSize(int count)
{
    m_count = count;
    // The graph is told before the box. Lowering the box's maximum below its value makes it emit
    // valueChanged at once, and SetVal then passes the reduced position to the graph.
    m_graph->setMaximum(count);
    m_position->setMaximum(count);
    emit ForceSelectionUpdate();
    m_graph->update();
}

void GraphEdit::RequestPositions()
{
    // The list runs in point order with both ends included, the form
    // ColorInterpolationPicker::setPositions takes to match its number of points.
    std::vector<int> positions;
    for (std::size_t i = 0; i < m_graph->pointCount(); ++i)
        positions.push_back(m_graph->point(i).position);
    emit SendPositions(positions);
}

void GraphEdit::ResetToDefaults()
{
    m_graph->resetToDefaults();
}

void GraphEdit::SetHistogram(std::vector<float>& data, int size, double from, double to)
{
    // The range affects the labels alone. SetDiscreteSize is handed the graph's present maximum,
    // so the axis stays as it is while the histogram is replaced.
    m_graph->from = from;
    m_graph->to = to;
    m_graph->SetDiscreteSize(m_graph->maximum(), data, size);
}

}  // namespace tessaro
