#include "modules/import/widgets/PreviewWidget.h"

#include "structure/grid/VG16.h"
#include "structure/grid/VG8.h"
#include "view/view3d/Renderer3D.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

// a * b / c in 64 bits, 0 when c is 0.
int scaledIndex(std::int64_t a, std::int64_t b, std::int64_t c)
{
    return c == 0 ? 0 : static_cast<int>(a * b / c);
}

QColor backgroundOf(char axis)
{
    switch (axis) {
    case 'X': return Qt::red;
    case 'Y': return Qt::green;
    case 'Z': return Qt::blue;
    default: return Qt::white;
    }
}

}  // namespace

PreviewWidget::PreviewWidget(int width, int height, char axis, QWidget* parent)
    : QWidget(parent),
      m_axis(axis),
      m_background(backgroundOf(axis)),
      m_angle2(std::numbers::pi / 2.0)
{
    setFixedSize(width + 20, height + 20);
    // The margin around the slice shows the axis colour.
    QPalette p = palette();
    p.setColor(backgroundRole(), m_background);
    setPalette(p);
    setAutoFillBackground(true);
}

void PreviewWidget::setImage(const VG8* image8, const VG16* image16, bool redraw, int slice, int offsetX,
                             int offsetY, int offsetZ, int sizeX, int sizeY, int sizeZ)
{
    m_slice = slice;
    m_extent[0] = sizeX;
    m_extent[1] = sizeY;
    m_extent[2] = sizeZ;
    int n[3] = {0, 0, 0};
    if (image8) {
        n[0] = image8->nx();
        n[1] = image8->ny();
        n[2] = image8->nz();
    } else if (image16) {
        n[0] = image16->nx();
        n[1] = image16->ny();
        n[2] = image16->nz();
    }
    const int offset[3] = {offsetX, offsetY, offsetZ};
    const int size[3] = {sizeX, sizeY, sizeZ};
    // Normal axis and the two in-plane axes (columns, rows).
    const int normal = m_axis == 'X' ? 0 : m_axis == 'Y' ? 1 : 2;
    const int a1 = normal == 0 ? 1 : 0;
    const int a2 = normal == 2 ? 1 : 2;
    // Only coordinates inside the image are copied, so that the slice holds
    // exactly W times H values whatever range a caller passes.
    const int lo1 = std::max(0, offset[a1]);
    const int hi1 = std::min(n[a1], offset[a1] + size[a1]);
    const int lo2 = std::max(0, offset[a2]);
    const int hi2 = std::min(n[a2], offset[a2] + size[a2]);
    m_w = std::max(0, hi1 - lo1);
    m_h = std::max(0, hi2 - lo2);
    m_data.assign(static_cast<std::size_t>(std::max(1, m_w * m_h)), 0);
    // A plane outside the image shows black rather than reading past the grid.
    if (slice >= 0 && slice < n[normal] && m_w > 0 && m_h > 0) {
        int c[3];
        c[normal] = slice;
        std::size_t i = 0;
        for (int r = lo2; r < hi2; ++r) {
            c[a2] = r;
            for (int k = lo1; k < hi1; ++k) {
                c[a1] = k;
                m_data[i++] = image8 ? image8->get(c[0], c[1], c[2]) : image16->get(c[0], c[1], c[2]);
            }
        }
    }
    m_grayValid = false;
    m_overlayValid = false;
    applySize();
    if (redraw)
        update();
}

void PreviewWidget::setZoom(float factor)
{
    m_zoom = factor;
    m_grayValid = false;
    m_overlayValid = false;
    applySize();
}

void PreviewWidget::setGrayWindow(std::uint16_t low, std::uint16_t high, bool repaint)
{
    m_low = low;
    m_high = high;
    m_grayValid = false;
    if (repaint)
        update();
}

void PreviewWidget::setThresholds(const std::vector<std::uint32_t>& thresholds,
                                  const std::vector<std::int32_t>& materialIds, bool repaint)
{
    m_thresholds = thresholds;
    m_ids = materialIds;
    m_overlayValid = false;
    if (repaint)
        update();
}

void PreviewWidget::setMaterialColors(const MaterialColors& colors)
{
    m_colors = colors;
}

void PreviewWidget::setOverlayOpacity(int opacity)
{
    m_opacity = std::clamp(opacity, 0, 255);
    update();
}

void PreviewWidget::setOutlineMode(bool on)
{
    m_outline = on;
    update();
}

void PreviewWidget::setCursorPosition(int x, int y, int z)
{
    m_cursor[0] = x;
    m_cursor[1] = y;
    m_cursor[2] = z;
    update();
}

void PreviewWidget::setAxesMode(int mode)
{
    m_axesMode = mode;
    update();
}

void PreviewWidget::setAxesAngles(double angle1, double angle2)
{
    m_angle1 = angle1 * std::numbers::pi / 180.0;
    m_angle2 = angle2 * std::numbers::pi / 180.0;
    m_grayValid = false;
    m_overlayValid = false;
}

void PreviewWidget::setCropRectangle(int low1, int high1, int low2, int high2)
{
    m_crop[0] = low1;
    m_crop[1] = high1;
    m_crop[2] = low2;
    m_crop[3] = high2;
    update();
}

void PreviewWidget::setShowAxes(bool on)
{
    m_showAxes = on;
    update();
}

void PreviewWidget::setShowCropRectangle(bool on)
{
    m_showCrop = on;
    update();
}

void PreviewWidget::setShowCoordinates(bool on)
{
    m_showCoordinates = on;
    update();
}

std::uint16_t PreviewWidget::sliceValue(int column, int row) const
{
    if (m_w <= 0 || m_h <= 0)
        return m_data[0];
    column = std::clamp(column, 0, m_w - 1);
    row = std::clamp(row, 0, m_h - 1);
    return m_data[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_w) + static_cast<std::size_t>(column)];
}

void PreviewWidget::applySize()
{
    const int w = static_cast<int>(static_cast<float>(m_w) * m_zoom) + 20;
    const int h = static_cast<int>(static_cast<float>(m_h) * m_zoom) + 20;
    if (m_axis == 'Z')
        setFixedSize(h, w);
    else
        setFixedSize(w, h);
}

int PreviewWidget::displayCols() const
{
    return (m_axis == 'Z' ? height() : width()) - 20;
}

int PreviewWidget::displayRows() const
{
    return (m_axis == 'Z' ? width() : height()) - 20;
}

// Row 0 of the display is the top, so it shows the slice's last row.
std::uint16_t PreviewWidget::nearestValue(int k, int r, int cols, int rows) const
{
    const int column = scaledIndex(k, m_w, cols);
    const int row = scaledIndex(rows - 1 - r, m_h, rows);
    return m_data[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_w) + static_cast<std::size_t>(column)];
}

void PreviewWidget::buildGrayCache(int cols, int rows)
{
    m_grayCache.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), 0);
    const int low = m_low;
    const int high = m_high;
    const int divisor = high > low ? high - low : 1;
#pragma omp parallel for schedule(static)
    for (int r = 0; r < rows; ++r) {
        std::uint8_t* line = m_grayCache.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
        for (int k = 0; k < cols; ++k) {
            int v = nearestValue(k, r, cols, rows);
            v = v < low ? low : (v > high ? high : v);
            // A window with high below low would go negative.
            line[k] = static_cast<std::uint8_t>(std::clamp((v - low) * 255 / divisor, 0, 255));
        }
    }
}

void PreviewWidget::buildOverlayCache(int cols, int rows)
{
    m_overlayCache.assign(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows), 0xff000000u);
    // One colour per grey range, resolved once. An ID list without an entry
    // for a range falls back to its last entry, an ID outside the colour
    // table to material 0, instead of reading past either.
    const std::size_t n = m_thresholds.size();
    std::vector<std::uint32_t> rangeColor(n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
        std::int32_t id = 0;
        if (!m_ids.empty())
            id = k < n && k < m_ids.size() ? m_ids[k] : m_ids.back();
        const auto& c = m_colors[static_cast<std::size_t>(id >= 0 && id < 16 ? id : 0)];
        rangeColor[k] = 0xff000000u | (std::uint32_t(c[0]) << 16) | (std::uint32_t(c[1]) << 8) | c[2];
    }
#pragma omp parallel for schedule(static)
    for (int r = 0; r < rows; ++r) {
        std::uint32_t* line = m_overlayCache.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
        for (int k = 0; k < cols; ++k) {
            const std::uint32_t e = nearestValue(k, r, cols, rows);
            std::size_t range = n;
            for (std::size_t t = 0; t < n; ++t)
                if (e <= m_thresholds[t]) {
                    range = t;
                    break;
                }
            line[k] = rangeColor[range];
        }
    }
}

QImage PreviewWidget::displayImage()
{
    const int cols = displayCols();
    const int rows = displayRows();
    if (cols <= 0 || rows <= 0)
        return QImage();
    if (cols != m_cacheCols || rows != m_cacheRows) {
        m_grayValid = false;
        m_overlayValid = false;
        m_cacheCols = cols;
        m_cacheRows = rows;
    }
    if (!m_grayValid) {
        buildGrayCache(cols, rows);
        m_grayValid = true;
    }
    if (!m_overlayValid) {
        buildOverlayCache(cols, rows);
        m_overlayValid = true;
    }
    QImage image(cols, rows, QImage::Format_RGB32);
    const int opacity = m_opacity;
    const bool outline = m_outline;
    const bool reversed = m_axis == 'Z';
    const auto* gray = m_grayCache.data();
    const auto* over = m_overlayCache.data();
    const auto at = [cols](int r, int k) { return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + k; };
#pragma omp parallel for schedule(static)
    for (int r = 0; r < rows; ++r) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(reversed ? rows - 1 - r : r));
        for (int k = 0; k < cols; ++k) {
            const std::size_t i = at(r, k);
            int weight = opacity;
            if (outline) {
                const bool inner = r >= 1 && k >= 1 && r < rows - 1 && k < cols - 1;
                weight = inner && (over[i] != over[i - 1] || over[i] != over[i + 1] || over[i] != over[at(r - 1, k)] ||
                                   over[i] != over[at(r + 1, k)])
                             ? opacity
                             : 0;
            }
            const int g = gray[i];
            const auto mix = [&](int c) { return (g * (255 - weight) + c * weight) / 256; };
            out[k] = qRgb(mix(qRed(over[i])), mix(qGreen(over[i])), mix(qBlue(over[i])));
        }
    }
    return image;
}

void PreviewWidget::paintEvent(QPaintEvent*)
{
    const QImage image = displayImage();
    const int cols = displayCols();
    const int rows = displayRows();
    QPainter painter(this);
    if (m_axis == 'Z') {
        painter.save();
        painter.translate(0, static_cast<int>(static_cast<float>(m_w) * m_zoom) + 20);
        painter.rotate(-90);
    }
    if (!image.isNull())
        painter.drawImage(10, 10, image);
    if (m_showAxes)
        drawAxes(painter, cols, rows);
    if (m_showCrop)
        drawCropRectangle(painter, cols, rows);
    // The legend stands upright in every view; the X and Y views draw it
    // from the widget's corner, the turned Z view from the slice's.
    if (m_showCoordinates) {
        if (m_axis == 'Z') {
            painter.restore();
            painter.translate(10, 10);
        }
        drawLegend(painter);
    } else if (m_axis == 'Z') {
        painter.restore();
    }
}

void PreviewWidget::drawAxes(QPainter& painter, int cols, int rows)
{
    const bool z = m_axis == 'Z';
    const int wd = z ? height() : width();
    const int ht = z ? width() : height();
    const auto line = [&](QColor colour, Qt::PenStyle style, int x0, int y0, int x1, int y1) {
        QPen pen(colour);
        pen.setWidth(1);
        pen.setStyle(style);
        painter.setPen(pen);
        painter.drawLine(x0, y0, x1, y1);
    };
    if (m_axesMode == 1) {
        const QColor dash1 = m_axis == 'Y' ? Qt::red : Qt::green;
        const QColor dash2 = z ? Qt::red : Qt::blue;
        const QColor solid1 = m_axis == 'X' ? Qt::green : Qt::red;
        const QColor solid2 = z ? Qt::green : Qt::blue;
        const int g = (wd + ht) / 4;
        const int cx = wd / 2, cy = ht / 2;
        for (int i = 0; i < 2; ++i) {
            const double a = i == 0 ? m_angle1 : m_angle2;
            const double dx = g * std::cos(a), dy = g * std::sin(a);
            line(i == 0 ? dash1 : dash2, Qt::DashDotLine, static_cast<int>(cx + dx), static_cast<int>(cy + dy),
                 static_cast<int>(cx - dx), static_cast<int>(cy - dy));
        }
        line(solid1, Qt::SolidLine, 10, cy, wd - 10, cy);
        line(solid2, Qt::SolidLine, cx, 10, cx, ht - 10);
    } else if (m_axesMode == 2) {
        // Cursor coordinates along the in-plane column and row axes.
        const int c = m_axis == 'X' ? m_cursor[1] : m_cursor[0];
        const int cRow = m_axis == 'Z' ? m_cursor[1] : m_cursor[2];
        const QColor vertical = m_axis == 'X' ? Qt::green : Qt::red;
        const QColor horizontal = z ? Qt::green : Qt::blue;
        const int xLine = 10 + scaledIndex(cols, c, m_w);
        const int offset = scaledIndex(rows, cRow, m_h);
        const int yLine = z ? 10 + offset : ht - 10 - offset;
        line(vertical, Qt::SolidLine, xLine, 10, xLine, ht - 10);
        line(horizontal, Qt::SolidLine, 10, yLine, wd - 10, yLine);
    }
}

void PreviewWidget::drawCropRectangle(QPainter& painter, int cols, int rows)
{
    const int c0 = scaledIndex(m_crop[0] - 1, cols, m_w);
    const int c1 = scaledIndex(m_crop[1] - 1, cols, m_w);
    int r0, r1;
    if (m_axis == 'Z') {
        r0 = scaledIndex(m_crop[2] - 1, rows, m_h);
        r1 = scaledIndex(m_crop[3] - 1, rows, m_h);
    } else {
        // Row 0 of the slice is at the bottom.
        r0 = scaledIndex(m_h - m_crop[2] + 1, rows, m_h);
        r1 = scaledIndex(m_h - m_crop[3] + 1, rows, m_h);
    }
    painter.save();
    painter.translate(10, 10);
    QPen pen(Qt::yellow);
    pen.setWidth(1);
    painter.setPen(pen);
    painter.drawLine(c0, r0, c1, r0);
    painter.drawLine(c1, r0, c1, r1);
    painter.drawLine(c1, r1, c0, r1);
    painter.drawLine(c0, r1, c0, r0);
    painter.restore();
}

void PreviewWidget::drawLegend(QPainter& painter)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPointSize(std::max(1, Renderer3D::instance().colorBar.textSize.value()));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    QString horizontal, vertical;
    int shown = 0;
    if (m_axis == 'X') {
        horizontal = QStringLiteral("Y");
        vertical = QStringLiteral("Z");
    } else if (m_axis == 'Y') {
        horizontal = QStringLiteral("X");
        vertical = QStringLiteral("Z");
        shown = 1;
    } else {
        horizontal = QStringLiteral("Y");
        vertical = QStringLiteral("X");
        shown = 2;
    }
    const QString sliceText = QStringLiteral("%1: %2 / %3")
                                  .arg(QChar(char('X' + shown)))
                                  .arg(m_cursor[shown] + 1)
                                  .arg(m_extent[shown]);
    const int c = metrics.horizontalAdvance(QStringLiteral("X"));
    const int w = metrics.horizontalAdvance(sliceText);
    const int h = metrics.height();
    QPen pen(Qt::black);
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setBrush(Qt::gray);
    painter.drawRect(0, 0, std::max(c + 25, w - 5) + 19, c + h + 44);
    const int s = std::max(0, (w - c - 25) / 2);
    const int ay = c + 35;
    painter.drawLine(s + 10, ay, s + 35, ay);
    painter.drawLine(s + 35, ay, s + 30, ay - 5);
    painter.drawLine(s + 35, ay, s + 30, ay + 5);
    painter.drawText(s + 38, ay + metrics.ascent() / 2, horizontal);
    const int top = h / 2 + 10;
    painter.drawLine(s + 10, h / 2 + 36, s + 10, top);
    painter.drawLine(s + 10, top, s + 5, top + 5);
    painter.drawLine(s + 10, top, s + 15, top + 5);
    painter.drawText(s + 10 - c / 2, top - 2, vertical);
    painter.drawText(5, ay + 8 + metrics.ascent(), sliceText);
}

QString PreviewWidget::readoutAt(QPoint position) const
{
    const bool z = m_axis == 'Z';
    const int px = z ? position.y() : position.x();
    const int py = z ? position.x() : position.y();
    const int wd = z ? height() : width();
    const int ht = z ? width() : height();
    if (!(px > 10 && px < wd - 10 && py > 10 && py < ht - 10))
        return QString();
    const int f = scaledIndex(px - 11, m_w, displayCols());
    const int h = scaledIndex(py - 11, m_h, displayRows());
    int a, b, c;
    std::uint16_t value;
    if (m_axis == 'X') {
        a = m_cursor[0] + 1;
        b = f + 1;
        c = m_h - h;
        value = sliceValue(f, m_h - 1 - h);
    } else if (m_axis == 'Y') {
        a = f + 1;
        b = m_cursor[1] + 1;
        c = m_h - h;
        value = sliceValue(f, m_h - 1 - h);
    } else {
        a = m_w - f;
        b = h + 1;
        c = m_cursor[2] + 1;
        value = sliceValue(m_w - 1 - f, h);
    }
    return QStringLiteral("(X: %1, Y: %2, Z: %3)\ngray value: %4").arg(a).arg(b).arg(c).arg(value);
}

void PreviewWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QString text = readoutAt(event->position().toPoint());
    if (!text.isEmpty())
        QToolTip::showText(event->globalPosition().toPoint(), text, this);
}

void PreviewWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    int u, v;
    if (m_axis == 'Z') {
        u = scaledIndex(height() - 10 - p.y(), m_w, height() - 20);
        v = scaledIndex(m_h, p.x() - 10, width() - 20);
    } else {
        u = scaledIndex(p.x() - 10, m_w, width() - 20);
        // Counted from the bottom, where row 0 is drawn.
        v = scaledIndex(height() - 10 - p.y(), m_h, height() - 20);
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        if (event->button() == Qt::LeftButton) {
            emit changeSlice1(u);
            emit changeSlice2(v);
        }
    } else if (event->modifiers() == Qt::NoModifier) {
        if (event->button() == Qt::LeftButton)
            emit zoomIn();
        else if (event->button() == Qt::RightButton)
            emit zoomOut();
    }
}

void PreviewWidget::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0)
        emit sliceChanged(delta);
}

}  // namespace tessaro
