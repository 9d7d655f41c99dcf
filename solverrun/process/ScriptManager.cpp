/*
 * Runs an external program as a child process and follows it to its end. run() checks folders and
 * arguments and starts the child; superviseChild then polls it in slices of half a second, during
 * which the readers take its output line by line. applyConsoleLine turns marked lines into
 * m_state, and the polling loop hands that state to the shared ProgressData. On a cancel,
 * stopChild first asks through a file and then signals the process group. When run() returns
 * false, m_errorMessage holds the reason.
 */
#include "solverrun/process/ScriptManager.h"

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <algorithm>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tessaro {

namespace {

// Looked for anywhere in the program path. A program that matches is started in the log folder and
// gets the working folder as an extra last argument.
const QString dispatcherName = QStringLiteral("TS2017_externals.sh");
const QString progressKey = QStringLiteral("###PROGRESS###");
const QString subProgressKey = QStringLiteral("###SUBPROGRESS###");
const QString memoryKey = QStringLiteral("###EstimatedMemoryRequirement###");
const QString postMemoryKey = QStringLiteral("###EstimatedPostProcessingMemoryRequirement###");
const QString diskKey = QStringLiteral("###EstimatedDiskSpace###");
constexpr int killGraceMs = 3000;

// Text that is not a whole number counts as 0: " 42 " gives 42, but "4x" gives 0.
int intField(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

double realField(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

QString withoutControlCharacters(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char('?');
    return text;
}

bool isSevenBitAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 127; });
}

// run() removes this file before the start, readStdErr appends to it, and errorFilesText reads and
// removes it, so all three must use the same path.
QString errorLogPath()
{
    return Config::instance().getLogFile() + QStringLiteral(".err");
}

QString supportAddress()
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString key = QStringLiteral("Tessaro:Preferences:SupportEMail");
    return current.contains(key) ? current.getString(key) : QStringLiteral("your support contact");
}

// A line's text ends at its first NUL byte and excludes the line end.
QString lineText(QByteArray bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromLocal8Bit(bytes);
}

}  // namespace

ConsoleLine applyConsoleLine(const QString& line, ConsoleProtocolState& state)
{
    ConsoleLine result;
    result.text = line;
    // The tag has to go before the keys are compared, so that a debug line can carry a marker as
    // well.
    if (line.startsWith(QLatin1String("[DEBUG]"))) {
        result.debug = true;
        result.text.remove(QStringLiteral("[DEBUG] "));
    }
    const QString& text = result.text;
    // Empty parts are kept so that joining the fields again restores a caption with its double
    // blanks.
    const QStringList fields = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);

    if (text.startsWith(progressKey)) {
        result.echo = false;
        if (fields.size() < 2)
            return result;
        const QString& key = fields[1];
        if (key == QLatin1String("yCaption")) {
            state.yCaption = fields.mid(2).join(QLatin1Char(' '));
        } else if (key == QLatin1String("xCaption")) {
            state.xCaption = fields.mid(2).join(QLatin1Char(' '));
        } else if (key.trimmed() == QLatin1String("ResetGraph")) {
            state.graphReset = true;
            state.chartX = 0.0;
            state.chartY = 0.0;
        } else {
            // The reported number is passed on as it came, while the state gets the limited one:
            // 120 is stored as 100.
            result.reportsPercent = true;
            result.reportedPercent = intField(key);
            state.percent = std::clamp(result.reportedPercent, 0, 100);
            if (fields.size() >= 4) {
                state.chartX = realField(fields[2]);
                state.chartY = realField(fields[3]);
            }
        }
        // Any progress line with a field ends the sub-progress, captions and resets included.
        // superviseChild closes the matching level in its next slice.
        state.subProgressActive = false;
        state.subProgress = 0;
    } else if (text.startsWith(subProgressKey)) {
        result.echo = false;
        if (fields.size() >= 2) {
            state.subProgressActive = true;
            state.subProgress = std::clamp(intField(fields[1]), 0, 100);
        }
    } else if (text.startsWith(postMemoryKey) || text.startsWith(memoryKey) || text.startsWith(diskKey)) {
        // An estimate needs both a value and a unit. A shorter line is swallowed and leaves the
        // earlier estimate alone.
        if (fields.size() < 3) {
            result.echo = false;
            return result;
        }
        const double value = realField(fields[1]);
        if (text.startsWith(memoryKey)) {
            state.memoryEstimate = value;
            state.memoryEstimateUnit = fields[2];
        } else if (text.startsWith(postMemoryKey)) {
            state.postProcessingMemoryEstimate = value;
            state.postProcessingMemoryEstimateUnit = fields[2];
        } else {
            state.diskEstimate = value;
            state.diskEstimateUnit = fields[2];
        }
    }
    return result;
}

// Allows twice the length of the last step, but at least 2 and at most 20 minutes: a step of 10 s
// gives 120 s, one of 90 s gives 180 s, and one of 15 minutes gives 20 minutes.
int stopWaitForStep(qint64 stepMs)
{
    return static_cast<int>(std::clamp<qint64>(2 * stepMs, 120000, 1200000));
}

ScriptManager::ScriptManager(const QStringList& arguments)
    : ScriptManager(Config::instance().getDispatcherScript(), arguments)
{
}

ScriptManager::ScriptManager(const QStringList& arguments, const QString& title, int coreCount)
    : ScriptManager(Config::instance().getDispatcherScript(), arguments)
{
    m_title = title;
    m_coreCount = coreCount;
}

ScriptManager::ScriptManager(const QString& program, const QStringList& arguments)
    : m_program(program), m_arguments(arguments)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ScriptManager::readStdOut);
    connect(&m_process, &QProcess::readyReadStandardError, this, &ScriptManager::readStdErr);
    connect(&m_process, &QProcess::finished, this, &ScriptManager::setFinished);

    // The child leads its own process group, so that a cancel or our end
    // reaches everything it starts, and it dies with us.
    const pid_t parent = getpid();
    // Runs in the child between fork and exec, so it should stay with plain system calls.
    // setpgid(0, 0) makes the child's process id its group id as well.
    m_process.setChildProcessModifier([parent] {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent ended before prctl took effect, no signal would ever come, so the child
        // leaves by itself.
        if (getppid() != parent)
            _exit(127);
    });
}

ScriptManager::~ScriptManager()
{
    if (m_process.state() != QProcess::NotRunning) {
        endProcessGroup();
        m_process.waitForFinished(killGraceMs);
    }
}

bool ScriptManager::isDispatcher() const
{
    return m_program.contains(dispatcherName);
}

QString ScriptManager::callText() const
{
    return m_program + QLatin1Char(' ') + m_arguments.join(QLatin1Char(' '));
}

// Only adds an argument for the program. run() still waits until the process it started has ended.
bool ScriptManager::runDetached()
{
    m_arguments << QStringLiteral("Detached");
    return run();
}

// Blocks until the child has ended or was cancelled. True means a normal exit with code 0; every
// other way out sets m_errorMessage first.
bool ScriptManager::run()
{
    m_finished = false;
    m_stopWaitMs = 120000;
    m_stepClock.start();

    ProgressData& progress = ProgressData::instance();
    const QString description = QStringLiteral("Executing ") + callText();
    progress.push(description, 100, m_progressGraph);
    if (!m_moduleName.isEmpty())
        progress.setModulePage(m_moduleName);
    // Shared by reference with the guard and superviseChild, so the guard knows whether a sub
    // level is still open and closes it before the outer one.
    int subLevels = 0;
    // Every way out closes the levels this run opened.
    struct LevelGuard
    {
        ProgressData& progress;
        int& subLevels;
        ~LevelGuard()
        {
            for (; subLevels > 0; --subLevels) {
                progress.finish();
                progress.pop();
            }
            progress.finish();
            progress.pop();
        }
    } guard{progress, subLevels};

    // Captions, estimates and percentages of an earlier run must not show up in this one.
    m_state = ConsoleProtocolState();
    QElapsedTimer runClock;
    runClock.start();
    logDebug("%s\n", description.toLocal8Bit().constData());

    const QString workingFolder = QDir::currentPath();
    if (!isSevenBitAscii(workingFolder)) {
        m_errorMessage = QStringLiteral("Your results folder '") + workingFolder
                         + QStringLiteral("' contains special characters. This is currently not supported by our "
                                          "solvers, please change your project folder or your *.tsr file-name.");
        return false;
    }
    const QString installation = getInstallationFolder();
    if (installation.contains(QLatin1Char('='))) {
        m_errorMessage = QStringLiteral("Your installation folder '") + installation
                         + QStringLiteral("' contains the character '='. In such a folder Tessaro solvers cannot be "
                                          "started in the Windows version!\n\nChange your installation folder!");
        return false;
    }
    if (workingFolder.contains(QLatin1Char('='))) {
        m_errorMessage = QStringLiteral("Your result folder '") + workingFolder
                         + QStringLiteral("' contains the character '='. In such a folder Tessaro solvers cannot be "
                                          "started in the Windows version!\n\nChange your project folder or result "
                                          "name!");
        return false;
    }
    const bool dispatcher = isDispatcher();
    // Works on a copy, so a refused run leaves m_arguments without the folder. It is taken over
    // just before the start, and callText then shows the full call.
    QStringList arguments = m_arguments;
    if (dispatcher)
        arguments << workingFolder;
    // The working folder added above is covered too; the ASCII test lets control characters other
    // than NUL pass.
    if (hasControlCharacter(m_program)
        || std::any_of(arguments.begin(), arguments.end(), [](const QString& a) { return hasControlCharacter(a); })) {
        m_errorMessage = QStringLiteral("Script\n\n") + withoutControlCharacters(m_program) + QLatin1Char(' ')
                         + withoutControlCharacters(arguments.join(QLatin1Char(' ')))
                         + QStringLiteral("\n\nwas not started: its name or an argument contains a control "
                                          "character.");
        return false;
    }

    // Must happen before the start, because readStdErr only appends and old errors would otherwise
    // be reported for this run.
    QFile::remove(errorLogPath());
    m_arguments = arguments;
    // The child inherits the current folder at its start. The old one is restored before the
    // result is looked at, so a failed start does not leave us in the log folder.
    if (dispatcher)
        QDir::setCurrent(Config::instance().getLogFolder());
    m_process.start(m_program, m_arguments, QIODevice::ReadWrite);
    const bool started = m_process.waitForStarted();
    QDir::setCurrent(workingFolder);
    if (!started) {
        m_errorMessage = QStringLiteral("Script\n\n") + callText() + QStringLiteral("\n\nfailed to start.\n\n")
                         + m_program + QStringLiteral(" executable probably not executable/reachable.");
        return false;
    }
    // Kept now because QProcess reports 0 once the child has ended, while its group may still have
    // to be signalled.
    m_childGroup = m_process.processId();
    logDebug("Script started successfully\n");

    if (!superviseChild(workingFolder, subLevels))
        return false;

    m_runTime = runClock.elapsed() / 1000.0;
    // Counts subLevels down to 0, so the guard does not close the same level again.
    for (; subLevels > 0; --subLevels) {
        progress.finish();
        progress.pop();
    }
    // Fetches lines that were still buffered at the end. This has to come before errorFilesText,
    // which reads the log that readStdErr fills.
    readStdOut();
    readStdErr();

    // Looked at first, since the exit code means nothing after a crash.
    const bool crashed = m_process.exitStatus() == QProcess::CrashExit;
    const int code = m_process.exitCode();
    if (!crashed && code == 0)
        return true;
    if (crashed)
        m_errorMessage = QStringLiteral("Script was ended by a signal (crashed or killed)");
    else
        m_errorMessage = QStringLiteral("Script returned with error code ") + QString::number(code);
    m_errorMessage += QStringLiteral("\n\nScript call:\n") + callText() + QStringLiteral("\n\nError description:\n")
                      + errorFilesText(workingFolder);
    return false;
}

bool ScriptManager::superviseChild(const QString& workingFolder, int& subLevels)
{
    ProgressData& progress = ProgressData::instance();
    while (!m_finished) {
        // The wait also handles the child's output and so calls the reader slots without an event
        // loop. It returns false for a child that has already ended, hence the second test.
        if (m_process.waitForFinished(500) || m_process.state() == QProcess::NotRunning)
            m_finished = true;

        if (m_state.subProgressActive) {
            if (subLevels == 0) {
                progress.push(QStringLiteral("Computation Step"), 100, false);
                subLevels = 1;
            }
            progress.setValue(m_state.subProgress);
        } else if (subLevels > 0) {
            progress.finish();
            progress.pop();
            subLevels = 0;
        }

        // A reset takes the place of the value update in this slice, and clearing the flag makes
        // it happen once.
        if (m_state.graphReset) {
            progress.clearChart();
            m_state.graphReset = false;
        } else {
            progress.setValue(m_state.percent, m_state.xCaption, m_state.chartX, m_state.yCaption, m_state.chartY);
        }

        // A cancel that arrives in the slice in which the child ends still
        // counts: the user asked for it.
        if (progress.isCancelled()) {
            // stopChild creates its file by a relative name, so the current folder must be the
            // working folder.
            QDir::setCurrent(workingFolder);
            stopChild();
            return false;
        }
    }
    return true;
}

// Returns true if the solver ended within the waiting time. superviseChild reports a cancelled run
// in both cases, and only the message differs.
bool ScriptManager::stopChild()
{
    QFile stopFile(QStringLiteral("stop"));
    if (stopFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        stopFile.close();
        logMessage("Trying to stop solver. Waiting at max %d s for solver to stop.\n", m_stopWaitMs / 1000);
        QElapsedTimer waited;
        waited.start();
        // Short slices keep output coming in, and a percent line read meanwhile can still change
        // m_stopWaitMs.
        while (m_process.state() != QProcess::NotRunning && waited.elapsed() < m_stopWaitMs)
            m_process.waitForFinished(static_cast<int>(std::min<qint64>(500, m_stopWaitMs - waited.elapsed())));
        if (m_process.state() == QProcess::NotRunning) {
            m_errorMessage = QStringLiteral("Cancelled. Solver stopped.");
            return true;
        }
    }
    // Reached when the file could not be created or the waiting time ran out.
    endProcessGroup();
    m_errorMessage = QStringLiteral("Cancelled. Solver could not be stopped.\nTried to kill process but maybe still "
                                    "running.");
    return false;
}

void ScriptManager::endProcessGroup()
{
    // Without a started child the id would be 0, and kill with 0 signals our own process group.
    if (m_childGroup <= 0)
        return;
    ::kill(-static_cast<pid_t>(m_childGroup), SIGTERM);
    if (!m_process.waitForFinished(killGraceMs))
        ::kill(-static_cast<pid_t>(m_childGroup), SIGKILL);
    else
        // The leader ended; whatever it left behind in its group goes too.
        ::kill(-static_cast<pid_t>(m_childGroup), SIGKILL);
    m_process.waitForFinished(killGraceMs);
}

// Joins error.txt and the collected error output, in this order, and clears both away so that a
// later run does not report them again.
QString ScriptManager::errorFilesText(const QString& workingFolder)
{
    QString collected;
    const QDir folder(workingFolder);
    QFile errorFile(folder.filePath(QStringLiteral("error.txt")));
    if (errorFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        collected = QString::fromUtf8(errorFile.readAll());
        errorFile.close();
        // QFile::rename does not overwrite, so an older copy has to go first.
        QFile::remove(folder.filePath(QStringLiteral("error.old")));
        QFile::rename(errorFile.fileName(), folder.filePath(QStringLiteral("error.old")));
        // Matters only if the rename failed; otherwise no file of this name is left.
        QFile::remove(errorFile.fileName());
    }
    QFile errorLog(errorLogPath());
    if (errorLog.open(QIODevice::ReadOnly | QIODevice::Text)) {
        collected += QString::fromUtf8(errorLog.readAll());
        errorLog.close();
        errorLog.remove();
    }
    if (!collected.isEmpty())
        return collected;
    const QString logFile = Config::instance().getLogFile();
    return QStringLiteral("Unkown error. Check console window or log file (") + logFile
           + QStringLiteral(") for further details If you need assistance, send a bug description and the file\n")
           + logFile + QStringLiteral("\nto ") + supportAddress() + QLatin1Char('.');
}

void ScriptManager::readStdOut()
{
    // Both readers share one process object, so each has to select its channel before reading.
    m_process.setReadChannel(QProcess::StandardOutput);
    // Takes whole lines only; an incomplete one stays in the buffer until its end arrives.
    while (m_process.canReadLine()) {
        const ConsoleLine line = applyConsoleLine(lineText(m_process.readLine()), m_state);
        if (line.reportsPercent)
            updateProgress(line.reportedPercent);
        if (line.echo) {
            const QByteArray bytes = line.text.toLocal8Bit();
            if (line.debug)
                logDebug("%s\n", bytes.constData());
            else
                logMessage("%s\n", bytes.constData());
        }
        // Sent for marker lines as well, even though they are not echoed.
        emit readLine(line.text);
    }
}

void ScriptManager::readStdErr()
{
    m_process.setReadChannel(QProcess::StandardError);
    QFile errorLog(errorLogPath());
    // If the file cannot be opened, the lines still reach the log and the signal.
    const bool logOpen = errorLog.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    while (m_process.canReadLine()) {
        const QString line = lineText(m_process.readLine());
        logMessage("[Error] %s\n", line.toLocal8Bit().constData());
        if (logOpen)
            errorLog.write((line + QLatin1Char('\n')).toUtf8());
        emit readLine(line);
    }
}

void ScriptManager::updateProgress(int percent)
{
    m_state.percent = std::clamp(percent, 0, 100);
    // restart() gives the time since the previous percent line and begins the next step, so the
    // allowed stop time follows the solver's pace.
    m_stopWaitMs = stopWaitForStep(m_stepClock.restart());
}

void ScriptManager::setFinished()
{
    m_finished = true;
}

// Waits for the started program. With the dispatcher the arguments end up as local, editor, the
// file, false, Detached and the working folder.
bool openTextEditor(const QString& file)
{
    ScriptManager manager(QStringList{QStringLiteral("local"), QStringLiteral("editor"), file, QStringLiteral("false")});
    if (manager.runDetached())
        return true;
    const QString text = QStringLiteral("ERROR opening text editor:\n") + manager.getErrorMessage();
    logDebug("%s\n", text.toLocal8Bit().constData());
    messageBoxCritical(nullptr, QStringLiteral("Text Editor"), text, MsgOk, MsgOk);
    return false;
}

QString textEditorHelpText()
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString key = QStringLiteral("Tessaro:Preferences:EditorDownloadAddress");
    const QString address =
        current.contains(key) ? current.getString(key) : QStringLiteral("https://notepad-plus-plus.org");
    return QStringLiteral("\nYou can change the editor to your own favourite one.\n\n")
           + QStringLiteral("On windows, we recommend notepad++, which you can download from here:\n\n")
           + QStringLiteral("       ") + address + QStringLiteral("\n\n")
           + QStringLiteral("Install notepad++ and check that the path in the script file \n\n") + QLatin1Char('\'')
           + Config::instance().getDispatcherScript() + QStringLiteral("'\n\n")
           + QStringLiteral("is correct. Our built-in default is\n\n")
           + QStringLiteral("set editorpath=\"c:\\Program Files (x86)\\Notepad++\\notepad++.exe\"\n\n")
           + QStringLiteral("To modify and save the script,\n") + QStringLiteral("you probably need to run\n")
           + QStringLiteral("notepad++ as administrator.");
}

}  // namespace tessaro
