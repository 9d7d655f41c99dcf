/*
 * Keeps a stack of progress levels, each paired by position with its own timer, and tells
 * observers when to look at it. A new value goes to the innermost level, whose times are
 * recomputed before the throttled signal is considered; finishing and popping bypass the throttle.
 * The signal carries no data: observers pull copies through level(). A cancel is only a flag,
 * which the running work has to poll.
 */
#include "core/TSUtilityLib/ProgressData.h"

namespace tessaro {

namespace {
bool g_signalsSuppressed = false;
}

ProgressData& ProgressData::instance()
{
    // Lives until the process ends, like the observers that connect to it.
    static ProgressData* progress = new ProgressData;
    return *progress;
}

ProgressData::ProgressData()
{
    // An elapsed time is defined only for a started timer, and push() reads this one before any
    // emission has restarted it.
    m_lastEmission.start();
}

ProgressData::~ProgressData() = default;

void ProgressData::push(const QString& title, std::int64_t total, bool showChart)
{
    // Nested pushes skip this reset, so a cancel requested inside an inner level survives until
    // the whole stack has emptied and new work begins.
    if (m_levels.isEmpty()) {
        m_cancelled = false;
        m_modulePage = false;
        m_moduleName.clear();
        m_hasInfoText = false;
        m_infoText = QString("");
    }
    ProgressLevel level;
    level.title = title;
    level.total = total > 0 ? total : 1;
    level.showChart = showChart;
    m_levels.append(level);
    QElapsedTimer timer;
    timer.start();
    // The two vectors must grow and shrink together, because updateTimes() takes the last entry of
    // each as belonging to the same level.
    m_levelTimers.append(timer);

    if (m_lastEmission.elapsed() > m_emissionIntervalMs && !g_signalsSuppressed) {
        emit changed();
        m_lastEmission.restart();
    }
}

void ProgressData::setValue(std::int64_t value)
{
    if (m_levels.isEmpty())
        return;
    m_levels.last().current = value;
    updateTimes();
    emitThrottled();
}

void ProgressData::setValue(std::int64_t value, const QString& xCaption, double x, const QString& yCaption,
                            double y)
{
    if (m_levels.isEmpty())
        return;
    ProgressLevel& level = m_levels.last();
    level.current = value;
    level.xCaption = xCaption;
    level.yCaption = yCaption;
    // The point is stored even when the throttle withholds the signal, so the next emission shows
    // the chart without gaps.
    level.chartPoints.emplace_back(x, y);
    updateTimes();
    emitThrottled();
}

void ProgressData::clearChart()
{
    if (!m_levels.isEmpty())
        m_levels.last().chartPoints.clear();
}

void ProgressData::finish()
{
    if (m_levels.isEmpty())
        return;
    // Sets the value to the total; the throttle may swallow this update, hence the unconditional
    // emission that follows.
    setValue(m_levels.last().total);
    emitNow();
}

void ProgressData::pop()
{
    if (m_levels.isEmpty())
        return;
    m_levels.removeLast();
    m_levelTimers.removeLast();
    emitNow();
}

int ProgressData::levelCount() const
{
    return static_cast<int>(m_levels.size());
}

void ProgressData::setModulePage(const QString& moduleName)
{
    m_modulePage = true;
    m_moduleName = moduleName;
}

ProgressLevel ProgressData::level(int index) const
{
    if (index < 0 || index >= m_levels.size())
        return ProgressLevel();
    return m_levels.at(index);
}

bool ProgressData::isCancelled() const
{
    return m_cancelled;
}

void ProgressData::requestCancel()
{
    m_cancelled = true;
}

void ProgressData::setInfoText(const QString& text)
{
    m_infoText = text;
    m_hasInfoText = true;
}

QString ProgressData::infoText() const
{
    return m_infoText;
}

bool ProgressData::hasInfoText() const
{
    return m_hasInfoText;
}

void ProgressData::setSignalsSuppressed(bool suppressed)
{
    g_signalsSuppressed = suppressed;
}

bool ProgressData::signalsSuppressed()
{
    return g_signalsSuppressed;
}

void ProgressData::updateTimes()
{
    // Callers have already returned on an empty stack; last() needs at least one level.
    ProgressLevel& level = m_levels.last();
    // Kept in 64 bits: a 32-bit millisecond count turns negative after 24 days.
    const std::int64_t t = m_levelTimers.last().elapsed();
    level.elapsedSeconds = t / 1000;
    // Linear extrapolation of the level's total duration; with nothing done
    // yet the estimate is -1 ms, which truncates to 0 s.
    const double estimatedMs =
        level.current > 0
            ? static_cast<double>(level.total) * static_cast<double>(t) / static_cast<double>(level.current)
            : -1.0;
    // This is the whole duration, not the time left: total 200, current 50 and t = 3000 give 200 *
    // 3000 / 50 = 12000 ms, so 12 s.
    level.estimatedSeconds = static_cast<std::int64_t>(estimatedMs / 1000.0);
}

void ProgressData::emitThrottled()
{
    if (m_lastEmission.elapsed() > m_emissionIntervalMs) {
        if (!g_signalsSuppressed)
            emit changed();
        m_lastEmission.restart();
    }
}

void ProgressData::emitNow()
{
    if (!g_signalsSuppressed)
        emit changed();
    m_lastEmission.restart();
}

} // namespace tessaro
