#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tessaro {

// What the standard-output lines of a console program have reported so far.
struct ConsoleProtocolState
{
    int percent = 0;
    double chartX = 0.0;
    double chartY = 0.0;
    QString xCaption = QStringLiteral("x");
    QString yCaption = QStringLiteral("y");
    bool graphReset = false;
    bool subProgressActive = false;
    int subProgress = 0;
    double memoryEstimate = 0.0;
    double postProcessingMemoryEstimate = 0.0;
    double diskEstimate = 0.0;
    QString memoryEstimateUnit;
    QString postProcessingMemoryEstimateUnit;
    QString diskEstimateUnit;
};

// One standard-output line after the protocol has seen it.
struct ConsoleLine
{
    // The line without its "[DEBUG] " prefixes.
    QString text;
    bool debug = false;
    bool echo = true;
    bool reportsPercent = false;
    // Unclamped, as the child wrote it.
    int reportedPercent = 0;
};

// Applies the protocol rules of one line to state. A reported percent is only
// returned: the caller feeds it to its stop-wait bookkeeping.
ConsoleLine applyConsoleLine(const QString& line, ConsoleProtocolState& state);

// How long a stop request waits, in ms, when the child reported its last
// percent stepMs after the one before: twice that, within 120 s and 1200 s.
int stopWaitForStep(qint64 stepMs);

// Runs one child process (as a rule the dispatcher script) to its end,
// keeping the progress state in step with its console protocol lines. The
// child gets its own process group and dies with this process; a cancel
// writes "stop" into the working folder and, when the child does not end in
// time, ends the whole group. Run once, on the main thread.
class ScriptManager : public QObject
{
    Q_OBJECT

public:
    // The dispatcher script of the installation with the given arguments.
    explicit ScriptManager(const QStringList& arguments);
    // A solver run: the dispatcher as above, with the solver's name and the
    // number of cores its parallelisation occupies.
    ScriptManager(const QStringList& arguments, const QString& title, int coreCount);
    ScriptManager(const QString& program, const QStringList& arguments);
    ~ScriptManager() override;

    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    bool run();
    bool runDetached();

    void setModuleName(const QString& name) { m_moduleName = name; }
    void setProgressGraph(bool on) { m_progressGraph = on; }

    QString getErrorMessage() const { return m_errorMessage; }
    double memoryEstimate() const { return m_state.memoryEstimate; }
    double postProcessingMemoryEstimate() const { return m_state.postProcessingMemoryEstimate; }
    double diskEstimate() const { return m_state.diskEstimate; }
    QString memoryEstimateUnit() const { return m_state.memoryEstimateUnit; }
    QString diskEstimateUnit() const { return m_state.diskEstimateUnit; }
    double runTime() const { return m_runTime; }
    QString title() const { return m_title; }
    int coreCount() const { return m_coreCount; }

signals:
    void readLine(const QString& line);

public slots:
    void readStdOut();
    void readStdErr();
    void updateProgress(int percent);
    void setFinished();

private:
    bool isDispatcher() const;
    QString callText() const;
    bool superviseChild(const QString& workingFolder, int& subLevels);
    bool stopChild();
    void endProcessGroup();
    QString errorFilesText(const QString& workingFolder);

    QString m_program;
    QStringList m_arguments;
    QString m_title;
    int m_coreCount = 0;
    QString m_moduleName;
    bool m_progressGraph = false;
    QProcess m_process;
    bool m_finished = false;
    int m_stopWaitMs = 120000;
    QElapsedTimer m_stepClock;
    ConsoleProtocolState m_state;
    QString m_errorMessage;
    double m_runTime = 0.0;
    qint64 m_childGroup = 0;
};

// Opens a file in the text editor that the dispatcher script chooses.
bool openTextEditor(const QString& file);
QString textEditorHelpText();

}  // namespace tessaro
