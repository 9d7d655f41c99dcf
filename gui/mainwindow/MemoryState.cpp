/*
 * Shows the system's memory load as a bar that keeps itself current. A timer only requests
 * repaints; the paint step queries the system, rewrites the tooltip and draws. No reading is
 * stored between paints, so a repaint from another cause also shows fresh figures. The static
 * helpers do the unit and pixel arithmetic apart from the widget.
 */
#include "gui/mainwindow/MemoryState.h"

#include "core/TSUtilityLib/SystemInfo.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace tessaro {

MemoryState::MemoryState()
    : m_font(font())
{
    // Leaves two pixels above and two below the text line for the bevel that paintEvent draws.
    setFixedHeight(QFontMetrics(m_font).lineSpacing() + 4);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &MemoryState::memoryTimer);
    m_timer->start(2000);
}

void MemoryState::memoryTimer()
{
    update();
}

void scaleMemoryUnit(double& first, double& second, QString& unit)
{
    if (unit == QLatin1String("MB")) {
        first *= 1024.0;
        second *= 1024.0;
        unit = QStringLiteral("KB");
    }
    // The first amount alone picks the unit and the second is divided alike, so both stay
    // comparable. The limits are strict: 1048576 KB becomes 1024 MB, not 1 GB.
    if (first > 1048576.0) {
        first /= 1048576.0;
        second /= 1048576.0;
        unit = QStringLiteral("GB");
    } else if (first > 1024.0) {
        first /= 1024.0;
        second /= 1024.0;
        unit = QStringLiteral("MB");
    }
}

QString MemoryState::tooltipText(std::uint64_t usedKB, std::uint64_t totalKB)
{
    double used = static_cast<double>(usedKB);
    double total = static_cast<double>(totalKB);
    QString unit;
    scaleMemoryUnit(used, total, unit);
    return QStringLiteral("Total memory: ") + QString::number(total, 'f', 2) + QLatin1Char(' ') + unit
           + QStringLiteral(".\nUsed memory: ") + QString::number(used, 'f', 2) + QLatin1Char(' ') + unit;
}

int MemoryState::splitPosition(int load, int width)
{
    // Load 0 gives 3 and load 100 gives width - 1. For load 50 and width 103 the integer division
    // yields 49, so the result is 52.
    return (load * (width - 1 - 3)) / 100 + 3;
}

void MemoryState::paintEvent(QPaintEvent*)
{
    std::uint64_t used = 0;
    std::uint64_t total = 0;
    const int load = static_cast<int>(memoryStatusKB(&used, &total));
    setToolTip(tooltipText(used, total));

    const int w = width();
    const int h = height();
    const int W = w - 1;
    const int H = h - 1;
    const int s = splitPosition(load, w);
    QPainter painter(this);
    painter.setPen(Qt::red);
    painter.setBrush(Qt::red);
    painter.drawRect(QRect(QPoint(2, 2), QPoint(s, H - 1)));
    const QColor free(0, 162, 137);
    painter.setPen(free);
    painter.setBrush(free);
    // Begins at the column where the red part ends, so it must follow it; the bevel lines come
    // last and cover the outer edges.
    painter.drawRect(QRect(QPoint(s, 2), QPoint(W, H - 1)));
    painter.setPen(Qt::darkGray);
    painter.drawLine(0, 0, W, 0);
    painter.drawLine(0, 0, 0, H);
    painter.drawLine(1, 1, W - 1, 1);
    painter.drawLine(1, 1, 1, H - 1);
    painter.setPen(Qt::white);
    painter.drawLine(1, H, W, H);
    painter.drawLine(W, 1, W, H);
    painter.drawLine(2, H - 1, W - 1, H - 1);
    painter.drawLine(W - 1, 2, W - 1, H - 1);
    const QString text = QString::number(load) + QLatin1Char('%');
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(m_font);
    painter.drawText((w - metrics.horizontalAdvance(text) - 4) / 2 + 2, metrics.ascent() + 2, text);
}

}  // namespace tessaro
