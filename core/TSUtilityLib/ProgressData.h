#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>
#include <utility>
#include <vector>

namespace tessaro {

// One level of the progress stack, copied whole when read.
struct ProgressLevel
{
    QString title;
    std::int64_t total = 1;
    std::int64_t current = 0;
    // Whole seconds as of the last value update.
    std::int64_t elapsedSeconds = 0;
    std::int64_t estimatedSeconds = 0;
    bool showChart = false;
    QString xCaption = QStringLiteral("x");
    QString yCaption = QStringLiteral("y");
    std::vector<std::pair<double, double>> chartPoints;
};

// The process-wide record of how far the running work has come: a stack of
// levels, an information text and a cancel flag. Observers follow changed();
// value updates are throttled to one emission per interval, finishing and
// closing a level always emit. Takes no lock: one thread updates it at a time.
class ProgressData : public QObject
{
    Q_OBJECT

public:
    static ProgressData& instance();

    ProgressData();
    ~ProgressData() override;

    // Opening a level on an empty stack starts a new task: it clears the
    // cancel flag and the info text. A total below 1 is stored as 1.
    void push(const QString& title, std::int64_t total, bool showChart = false);
    void setValue(std::int64_t value);
    void setValue(std::int64_t value, const QString& xCaption, double x, const QString& yCaption, double y);
    void clearChart();
    void finish();
    void pop();

    int levelCount() const;
    // Copy of the level at index (0 = outermost); an empty level when out of range.
    ProgressLevel level(int index) const;

    bool isCancelled() const;
    void requestCancel();

    // A console solver's description page: set when a solver with a module
    // name starts, cleared with the cancel flag by the next outermost push.
    void setModulePage(const QString& moduleName);
    bool hasModulePage() const { return m_modulePage; }
    QString getModuleName() const { return m_moduleName; }

    void setInfoText(const QString& text);
    QString infoText() const;
    bool hasInfoText() const;

    // Process-wide: while on, changed() is never emitted.
    static void setSignalsSuppressed(bool suppressed);
    static bool signalsSuppressed();

signals:
    void changed();

private:
    void updateTimes();
    void emitThrottled();
    void emitNow();

    bool m_cancelled = false;
    bool m_modulePage = false;
    QString m_moduleName;
    QVector<ProgressLevel> m_levels;
    QVector<QElapsedTimer> m_levelTimers;
    QElapsedTimer m_lastEmission;
    bool m_hasInfoText = false;
    QString m_infoText;
    int m_emissionIntervalMs = 100;
};

} // namespace tessaro
