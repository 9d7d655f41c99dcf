#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>

class QTimer;

namespace tessaro {

// Two amounts in KB (or in MB with the unit "MB", taken to KB first) brought
// to GB or MB when the first one is large enough; the unit text follows.
void scaleMemoryUnit(double& first, double& second, QString& unit);

// The memory bar of the status panel: used against free physical memory,
// the load in percent over it and the amounts in its tooltip. Repaints every
// 2000 ms and queries the system afresh on each paint.
class MemoryState : public QWidget
{
    Q_OBJECT

public:
    MemoryState();

    // The tooltip for the amounts in KB, in the unit chosen by the used one.
    static QString tooltipText(std::uint64_t usedKB, std::uint64_t totalKB);
    // Right end of the used part for a bar of width w.
    static int splitPosition(int load, int width);

public slots:
    void memoryTimer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    QTimer* m_timer = nullptr;
};

}  // namespace tessaro
