/*
 * Draws a histogram whose two draggable handles bound a run of bins, and emits the selected bins
 * together with the value range they cover. A press picks a handle, moves shift its boundary and
 * emit the new selection, and a release or leaving the widget ends the drag. Painting works from
 * the same boundaries plus the current cursor position. Each paint also stores the font's ascent
 * in the margin of ColorInterpolationPicker, which the press handler reads to find the handles'
 * rows. A second class couples two slider boxes, where a change to one may push the other, and
 * reports both values in one signal.
 */
#include "view/viewers/colormaps/widgets/HistogramEditor.h"

#include "gui/widgets/LineDoubleSliderBox.h"
#include "view/viewers/colormaps/widgets/ColorInterpolationPicker.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessaro {

namespace {

QString histogramLabel(double value)
{
    // Three significant digits, with an exponent for large or tiny values: 21.875 becomes 21.9 and
    // 1234 becomes 1.23e+03.
    return QString::number(value, 'g', 3);
}

}  // namespace

HistogramEditor::HistogramEditor(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(480, 100);
    setAttribute(Qt::WA_StaticContents);
    // Moves must arrive without a pressed button too, because the value under the cursor is
    // redrawn on each one.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

int HistogramEditor::handleColumn(int boundary) const
{
    // Boundaries run from 0 to m_bins, one more than there are bins. With 480 pixels and 32 bins,
    // boundary 8 is at column 120 and boundary 32 at 480.
    return static_cast<int>(double(width()) * double(boundary) / double(m_bins));
}

void HistogramEditor::ForceSelectionUpdate()
{
    // The data may hold fewer entries than m_bins, so both ends are clamped to it. With 10 entries
    // and the selection 8 to 16, the vector carries 2 values while the emitted size is still 8.
    const auto first = m_histogram.begin() + std::min<std::ptrdiff_t>(m_lower, std::ptrdiff_t(m_histogram.size()));
    const auto last = m_histogram.begin() + std::min<std::ptrdiff_t>(m_upper, std::ptrdiff_t(m_histogram.size()));
    const double from = double(m_from), to = double(m_to);
    // Boundaries map linearly to values: with 32 bins over 0 to 100, the selection 8 to 16 is sent
    // as 25 to 50.
    emit SelectionChanged(std::vector<float>(first, last), m_upper - m_lower,
                          from + double(m_lower) / double(m_bins) * (to - from),
                          from + double(m_upper) / double(m_bins) * (to - from));
}

void HistogramEditor::setRange(double from, double to)
{
    const bool changed = from != double(m_from) || to != double(m_to);
    m_from = static_cast<float>(from);
    m_to = static_cast<float>(to);
    if (changed)
        ForceSelectionUpdate();
}

void HistogramEditor::setData(const std::vector<float>& data, int bins)
{
    m_histogram = data;
    m_bins = bins;
    // The old boundaries may not fit the new bin count, so the selection goes back to the full
    // range before anything is emitted.
    m_lower = 0;
    m_upper = bins;
    ForceSelectionUpdate();
}

void HistogramEditor::mousePressEvent(QMouseEvent* event)
{
    const int x = int(event->position().x()), y = int(event->position().y());
    const int L = ColorInterpolationPicker::margin();
    // Rounded down, not toward zero: near the left end the square starts left of the widget.
    const int lx = static_cast<int>(std::floor(double(width()) * m_lower / m_bins - 12));
    const int ux = static_cast<int>(std::floor(double(width()) * m_upper / m_bins - 12));
    // The area that accepts a press is 24 pixels square and centred on the handle's column, larger
    // than the 8 pixel square that is painted.
    const bool rows = L < y && y < L + 24;
    if (rows && lx < x && x < lx + 24)
        m_drag = 1;
    // Tested second, so the upper handle wins where the two areas overlap.
    if (rows && ux < x && x < ux + 24)
        m_drag = 2;
}

void HistogramEditor::mouseMoveEvent(QMouseEvent* event)
{
    // Rounding down makes a position left of the widget negative, so it is refused below: with 480
    // pixels and 32 bins, x = -5 gives -1, where a plain cast would give 0.
    const int k = static_cast<int>(std::floor(event->position().x() / double(width()) * double(m_bins)));
    if (m_drag == 1) {
        // The lower boundary stays in 0 to m_upper - 1 and the upper one in m_lower + 1 to m_bins,
        // so a drag leaves at least one bin selected. A refused move keeps the last boundary and
        // the drag goes on.
        if (k < 0 || k >= m_upper)
            return;
        m_lower = k;
        ForceSelectionUpdate();
    } else if (m_drag == 2) {
        if (k <= m_lower || k > m_bins)
            return;
        m_upper = k;
        ForceSelectionUpdate();
    }
    update();
}

void HistogramEditor::mouseReleaseEvent(QMouseEvent*)
{
    m_drag = -1;
    update();
}

void HistogramEditor::leaveEvent(QEvent*)
{
    m_drag = -1;
    update();
}

void HistogramEditor::paintEvent(QPaintEvent*)
{
    const int W = width(), H = height();
    QPixmap pixmap(QWidget::size());
    pixmap.fill(QColor(240, 240, 240));
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    {
        // Set up as a painter on the widget itself would be: its font and text colour.
        QPainter painter(&pixmap);
        painter.setFont(font());
        painter.setPen(palette().color(foregroundRole()));
        int& L = ColorInterpolationPicker::margin();
        // L is a reference, so this assignment changes the shared margin itself.
        L = painter.fontMetrics().ascent();
        const double b = double(W) / double(m_bins);
        painter.fillRect(0, 2 * L, W, H - 2 * L, QColor(240, 240, 240));
        for (int j = 0; j < m_bins && std::size_t(j) < m_histogram.size(); ++j) {
            // A value of 1 reaches up to 2 * L and 0 gives no height. With H = 100 and L = 12,
            // 0.25 starts at row 63 and is 13 pixels high.
            const int top = 2 * L + static_cast<int>(std::floor((H - 4 * L) * (1.0 - double(m_histogram[std::size_t(j)]))));
            // The extra pixel of width closes the gaps that truncating fractional columns would
            // leave between bars.
            painter.fillRect(static_cast<int>(j * b), top, static_cast<int>(b + 1), H - 2 * L - top, Qt::black);
        }
        const int hl = handleColumn(m_lower), hu = handleColumn(m_upper);
        painter.fillRect(0, L, hl, H - 2 * L, QColor(0, 255, 0, 50));
        painter.fillRect(hu, 2 * L, W - hu, H - 2 * L, QColor(255, 125, 125, 50));

        const int w = painter.fontMetrics().horizontalAdvance(QStringLiteral("-0.000999"));
        const bool inside = cursor.x() > 0 && cursor.x() < W && cursor.y() > 0 && cursor.y() < H;
        const double from = double(m_from), to = double(m_to);
        const int rowTop = H - 2 * L - 2, rowHeight = H - rowTop;
        // Draws one axis label, unless the cursor is within w of the given centre, where its own
        // readout would collide with the label.
        const auto fixed = [&](int left, int flags, double fraction, double centre) {
            if (inside && std::abs(double(cursor.x()) - centre) < w)
                return;
            painter.drawText(QRect(left, rowTop, w, rowHeight), flags | Qt::AlignBottom,
                             histogramLabel(from + fraction * (to - from)));
        };
        fixed(0, Qt::AlignLeft, 0.0, 0.0);
        fixed(W - w, Qt::AlignRight, 1.0, W + w / 2.0);
        fixed((W - w) / 2, Qt::AlignHCenter, 0.5, W / 2);
        fixed(W / 4 - w / 2, Qt::AlignHCenter, 0.25, W / 4);
        fixed(3 * W / 4 - w / 2, Qt::AlignHCenter, 0.75, 3 * W / 4);
        // The inner max keeps the upper limit from falling below 0 in a widget narrower than a
        // label, which std::clamp does not allow.
        const auto clampLeft = [&](int left) { return std::clamp(left, 0, std::max(0, W - w)); };
        if (inside) {
            // Rounds to the nearest boundary, unlike a drag, which rounds down: at x = 100 with 15
            // pixel bins this gives 7, a drag 6.
            const int n = static_cast<int>(double(cursor.x()) / b + 0.5);
            const QPen pen = painter.pen();
            painter.setPen(Qt::black);
            painter.drawText(QRect(clampLeft(cursor.x() - w / 2), rowTop, w, rowHeight),
                             Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                             histogramLabel(from + n * (to - from) / m_bins));
            painter.setPen(pen);
        }
        painter.drawText(QRect(clampLeft(hl - w / 2), 0, w, 2 * L), Qt::AlignHCenter | Qt::AlignTop,
                         histogramLabel(from + (to - from) * m_lower / m_bins));
        painter.drawText(QRect(clampLeft(hu - w / 2), 0, w, 2 * L), Qt::AlignHCenter | Qt::AlignTop,
                         histogramLabel(from + (to - from) * m_upper / m_bins));
        for (int handle = 1; handle <= 2; ++handle) {
            const int k = handle == 1 ? m_lower : m_upper;
            const int left = static_cast<int>(std::floor(double(W) * k / m_bins - 4));
            painter.fillRect(left, L, 8, 8, Qt::black);
            const bool hovered = cursor.x() > left && cursor.x() < left + 7 && cursor.y() > L && cursor.y() < L + 7;
            if (hovered || m_drag == handle)
                painter.fillRect(left + 2, L + 2, 4, 4, Qt::white);
        }
    }
    // The inner scope has ended its painter by now, so the finished pixmap is copied to the widget
    // in one step.
    QPainter(this).drawPixmap(0, 0, pixmap);
}

LinkedLineDoubleSliderBox::LinkedLineDoubleSliderBox(const QString& lowerLabel, const QString& upperLabel,
                                                     QGridLayout* layout, int row, int column, double gap,
                                                     bool withSlider, QWidget* parent, bool order,
                                                     Var<double>* lowerVariable, Var<double>* upperVariable)
    : QObject(parent), m_gap(gap)
{
    m_lower = new LineDoubleSliderBox(lowerLabel, layout, order ? row : row + 1, column, true, withSlider, parent, 1,
                                      lowerVariable);
    m_upper = new LineDoubleSliderBox(upperLabel, layout, order ? row + 1 : row, column, true, withSlider, parent, 1,
                                      upperVariable);
    connect(m_lower, &LineDoubleSliderBox::signalValueChanged, this, &LinkedLineDoubleSliderBox::slotValueChanged1);
    connect(m_upper, &LineDoubleSliderBox::signalValueChanged, this, &LinkedLineDoubleSliderBox::slotValueChanged2);
}

LinkedLineDoubleSliderBox::~LinkedLineDoubleSliderBox()
{
    // The boxes were given parent, not this object, so they are deleted explicitly.
    delete m_lower;
    delete m_upper;
}

void LinkedLineDoubleSliderBox::setRange(double minimum, double maximum)
{
    // Each range leaves room for the other box: 0 to 100 with a gap of 5 gives 0 to 95 for the
    // lower and 5 to 100 for the upper.
    m_lower->setRange(minimum, maximum - m_gap);
    m_upper->setRange(minimum + m_gap, maximum);
}

void LinkedLineDoubleSliderBox::slotValueChanged1(double value)
{
    if (value - m_gap > m_upper->value()) {
        // Setting the other box runs its slot as well; the flag silences that nested call, so
        // listeners get one signal, sent below once both values are in place.
        m_emit = false;
        m_upper->setValue(value + m_gap);
        m_emit = true;
    }
    if (m_emit)
        emit signalValueChanged(m_lower->value(), m_upper->value());
}

void LinkedLineDoubleSliderBox::slotValueChanged2(double value)
{
    // With a gap of 5 and the lower box at 50, an upper value of 52 is below 55, so the lower box
    // moves to 47.
    if (value < m_lower->value() + m_gap) {
        m_emit = false;
        m_lower->setValue(value - m_gap);
        m_emit = true;
    }
    if (m_emit)
        emit signalValueChanged(m_lower->value(), m_upper->value());
}

void LinkedLineDoubleSliderBox::setValues(double lower, double upper)
{
    // An unchanged pair emits nothing, which ends the loop when a listener writes the same values
    // back.
    if (m_lower->value() == lower && m_upper->value() == upper)
        return;
    {
        // With the box's signals blocked neither slot runs, so the pair is set as given, without
        // pushing, and is announced once at the end.
        const QSignalBlocker blockLower(m_lower);
        m_lower->setValue(lower);
    }
    {
        const QSignalBlocker blockUpper(m_upper);
        m_upper->setValue(upper);
    }
    emit signalValueChanged(lower, upper);
}

void LinkedLineDoubleSliderBox::setEnabled(bool enabled)
{
    m_lower->setEnabled(enabled);
    m_upper->setEnabled(enabled);
}

}  // namespace tessaro
