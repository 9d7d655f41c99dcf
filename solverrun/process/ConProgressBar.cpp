/*
 * Draws the nested levels of the shared ProgressData as one console line. showProgress computes a
 * percentage per level, stops if they equal those in m_printed, and otherwise logs the text from
 * progressLine and remembers them.
 */
#include "solverrun/process/ConProgressBar.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <algorithm>

namespace tessaro {

ConProgressBar::ConProgressBar(QObject* parent)
    : QObject(parent)
{
}

// The fixed title width keeps the bar in place. For 40 and 57 the title is followed by "[ 40%]"
// and a bar of 57 / 5 = 11 signs and 9 blanks.
QString ConProgressBar::progressLine(const QString& innermostTitle, const QVector<int>& percentages)
{
    QString line = innermostTitle.left(30).leftJustified(30, QLatin1Char(' '));
    for (qsizetype i = 0; i + 1 < percentages.size(); ++i)
        line += QLatin1Char('[') + QString::number(percentages[i]).rightJustified(3, QLatin1Char(' '))
                + QStringLiteral("%]");
    const int inner = percentages.isEmpty() ? 0 : percentages.last();
    const int bars = std::clamp(inner / 5, 0, 20);
    line += QLatin1Char('[') + QString(bars, QLatin1Char('=')) + QString(20 - bars, QLatin1Char(' ')) + QStringLiteral("] ")
            + QString::number(inner).rightJustified(3, QLatin1Char(' ')) + QLatin1Char('%');
    return line;
}

void ConProgressBar::showProgress()
{
    const ProgressData& progress = ProgressData::instance();
    const int count = progress.levelCount();
    if (count == 0)
        return;
    QVector<int> percentages;
    for (int i = 0; i < count; ++i) {
        const ProgressLevel level = progress.level(i);
        percentages << static_cast<int>(static_cast<double>(level.current) * 100.0 / static_cast<double>(level.total));
    }
    if (percentages == m_printed)
        return;
    const QString line = progressLine(progress.level(count - 1).title, percentages);
    // The carriage return without a line end lets the next call overwrite this line.
    logMessage("\r%s", line.toLocal8Bit().constData());
    if (percentages.last() == 100)
        logMessage("\n");
    m_printed = percentages;
}

}  // namespace tessaro
