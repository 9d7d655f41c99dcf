/*
 * Carries a command from its stored parameters to a logged result. Parameters travel through the
 * process-wide current settings, in a block whose prefix is the command's name: prepare() reads
 * and checks them and writes the accepted values back, and execute() reads that block again before
 * it runs. Failures come back as false with the reason in m_errorMessage. The post-processing flag
 * selects the reader, the writer and the checks, and it changes the name and with it the block.
 * Code that sets the prefix has to reset it, because every other reader shares the same map.
 */
#include "app/commands/Cmd.h"

#include "app/commands/CmdRecording.h"
#include "app/commands/CurrentSettings.h"
#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "core/results/ResultInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <new>
#include <stdexcept>

namespace tessaro {

namespace {

const QString postProcessingSuffix = QStringLiteral(":PostProcessing");

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

void changeToProjectFolder()
{
    const QString folder = getProjectFolder();
    // An empty project folder leaves the working directory where it is.
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
}

QString supportLine()
{
    // A failed run may leave the current settings at its own block.
    SettingsMap& current = detail::currentSettings();
    // The key below is written from the root of the settings, so the prefix is dropped for the
    // lookup and put back afterwards.
    const QString prefix = current.currentPrefix();
    current.resetPrefix();
    const QString key = QStringLiteral("Tessaro:Preferences:SupportEMail");
    const QString address = current.contains(key) ? current.getString(key) : QStringLiteral("your support contact");
    if (!prefix.isEmpty())
        current.setPrefix(prefix);
    return getLogFileName() + QStringLiteral("\nto ") + address + QLatin1Char('.');
}

// The texts of a failed run for the exception in flight; called only inside
// a catch block.
QString textOfCurrentException()
{
    // Rethrowing lets one function sort the exception by type for all its callers. Without an
    // exception in flight, the bare throw would end the program through std::terminate.
    try {
        throw;
    } catch (const CmdError& error) {
        // A command error already carries a text for the user and passes through unchanged,
        // without the support lines. The bad_alloc handler has to stay above the std::exception
        // one, which would otherwise catch it as its base class.
        return error.getMessage();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Could not allocate enough memory to execute this command.\n")
               + QStringLiteral("Attention: possibly some memory could not be freed. It is advisable to restart Tessaro.");
    } catch (const std::exception& error) {
        return QStringLiteral("An exception occured during execution:\n") + QString::fromUtf8(error.what())
               + QStringLiteral("\n\n If you need assistance, send a bug description and the file\n") + supportLine();
    } catch (...) {
        return QStringLiteral("An unknown exception occured during execution.\n\nPossibly an error message can be "
                              "found in the console window. If you need assistance, send a bug description and the "
                              "file\n")
               + supportLine();
    }
}

// Closes the progress levels a run left open, whichever way it ends, so that
// a cancelled or failed command does not leave its levels to the next one.
class ProgressLevelGuard
{
public:
    ProgressLevelGuard()
        : m_levels(ProgressData::instance().levelCount())
    {
    }
    ~ProgressLevelGuard()
    {
        ProgressData& progress = ProgressData::instance();
        // Levels that were open before the run stay. If a queue has opened one level and the
        // command leaves three open, two are popped and the queue's own remains.
        while (progress.levelCount() > m_levels)
            progress.pop();
    }
    ProgressLevelGuard(const ProgressLevelGuard&) = delete;
    ProgressLevelGuard& operator=(const ProgressLevelGuard&) = delete;

private:
    int m_levels;
};

// Returns a reference to the pointer itself, so the setter and the getter share one slot. The
// pointer is borrowed: nothing here deletes it, so the recorder has to live as long as it is
// registered.
MacroRecorderHooks*& macroRecorderSlot()
{
    static MacroRecorderHooks* recorder = nullptr;
    return recorder;
}

SessionRecorderHooks*& sessionRecorderSlot()
{
    static SessionRecorderHooks* recorder = nullptr;
    return recorder;
}

}  // namespace

// Null switches macro recording off; readSettings() and execute() test the pointer before they use
// it.
void setMacroRecorder(MacroRecorderHooks* recorder)
{
    macroRecorderSlot() = recorder;
}

MacroRecorderHooks* macroRecorder()
{
    return macroRecorderSlot();
}

// Null is allowed here too: execute() then takes no undo backup and adds nothing to a session.
void setSessionRecorder(SessionRecorderHooks* recorder)
{
    sessionRecorderSlot() = recorder;
}

SessionRecorderHooks* sessionRecorder()
{
    return sessionRecorderSlot();
}

Cmd::Cmd() = default;
Cmd::~Cmd() = default;

// The defaults for post-processing succeed without touching the map, so a command overrides them
// only when it has such parameters.
bool Cmd::readPostProcessingParameters(SettingsMap& map)
{
    (void)map;
    return true;
}

bool Cmd::writePostProcessingParameters(SettingsMap& map)
{
    (void)map;
    return true;
}

// By default the results are accepted unchanged, and runPostProcessing() goes on to write them
// back.
bool Cmd::postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage)
{
    (void)resultMap;
    (void)postProcessingMap;
    (void)infoPage;
    return true;
}

// The one switch between the two parameter sets for writing. It has to agree with
// readAnyParameters() and getName(), or values would end up in the block of the other mode.
bool Cmd::writeAnyParameters(SettingsMap& map)
{
    return m_postProcessing ? writePostProcessingParameters(map) : writeParameters(map);
}

bool Cmd::readAnyParameters(SettingsMap& map)
{
    return m_postProcessing ? readPostProcessingParameters(map) : readParameters(map);
}

void Cmd::setQueuedParameters(SettingsMap& map)
{
    (void)map;
}

void Cmd::readExpertSettings(SettingsMap& map)
{
    (void)map;
}

// The name doubles as the settings prefix, so the suffix gives post-processing values a block of
// their own, apart from the computation's.
QString Cmd::getName()
{
    return m_postProcessing ? name() + postProcessingSuffix : name();
}

// For "A:B:PostProcessing" this gives "A", the same as without post-processing.
QString Cmd::getModuleName()
{
    return getName().section(QLatin1Char(':'), 0, 0);
}

// An exception can strike while the prefix stands at this command's block, so the prefix is reset
// before the error text is built and the next reader starts at the root.
bool Cmd::prepare(bool askBackup)
{
    try {
        return prepareGuarded(askBackup);
    } catch (...) {
        detail::currentSettings().resetPrefix();
        m_errorMessage = textOfCurrentException();
        return false;
    }
}

// The result file is settled only after all checks have passed, because that step may ask about
// old results, back them up or erase them. A command refused for its parameters leaves them alone.
bool Cmd::prepareGuarded(bool askBackup)
{
    changeToProjectFolder();
    SettingsMap& current = detail::currentSettings();
    if (!readFromCurrentSettings())
        return false;

    // Comes before the checks, so that they can already rely on the expert values.
    loadExpertSettings();

    // Each chain stops at its first failure, so preconditions are not looked at when the
    // parameters are refused.
    if (!m_postProcessing) {
        if (!checkParameters() || !checkPreconditions())
            return false;
    } else if (!checkPostProcessingParameters() || !checkPostProcessingFile() || !checkPostProcessingPreconditions()) {
        return false;
    }

    if (!checkResultFile(askBackup))
        return false;

    // False is no failure here: a parameter was adapted, m_errorMessage says which, and after
    // telling the user the preparation goes on.
    if (!m_postProcessing && !adjustParameters())
        messageBoxInformation(nullptr, QStringLiteral("Adjusted Parameter"), m_errorMessage, MsgOk, MsgOk);

    // The adapted values have to go back into the settings, since execute() reads its parameters
    // from there and would otherwise pick up the old ones. From here on the command counts as
    // Release2017, which also makes preCheck() look for superfluous keys.
    m_release = Release2017;
    current.setPrefix(getName());
    writeAnyParameters(current);
    current.resetPrefix();
    return true;
}

bool Cmd::readFromCurrentSettings()
{
    SettingsMap& current = detail::currentSettings();
    // The current settings collect the misses of every reader, the window's
    // views and dialogs among them; only this command's own read may fail it.
    current.clearError();
    current.setPrefix(getName());
    // The outcome is kept until the prefix is reset, so a failed read does not leave the settings
    // at this block either.
    const bool read = readAnyParameters(current);
    current.resetPrefix();
    // A reader that fails without saying why would leave the user an empty
    // error box: say what the map missed, or at least whose read failed.
    if (!read && m_errorMessage.isEmpty())
        m_errorMessage = current.hasError()
                             ? current.errorText()
                             : QStringLiteral("The parameters of '%1' could not be read.").arg(getName());
    return read;
}

bool Cmd::readSettings(bool record)
{
    if (!readFromCurrentSettings())
        return false;
    // The recorder is called whether or not record is set and receives the flag as an argument. A
    // standard exception it throws becomes an ordinary failure, and execute() then stops before
    // the run.
    if (MacroRecorderHooks* recorder = macroRecorder()) {
        try {
            recorder->recordCommand(*this, record);
        } catch (const std::exception& error) {
            m_errorMessage = QString::fromUtf8(error.what());
            return false;
        }
    }
    return true;
}

bool Cmd::execute()
{
    changeToProjectFolder();
    MacroRecorderHooks* recorder = macroRecorder();
    // Recording happens before the run and before the running flag is raised, so the recorder
    // still sees the state the caller left.
    if (!readSettings(recorder && recorder->isRecording()))
        return false;

    // Commands run inside this one are neither recorded nor added to the
    // session macro; the saved flags make nesting work to any depth.
    const bool wasRunning = recorder && recorder->commandRunning();
    if (recorder)
        recorder->setCommandRunning(true);
    SessionRecorderHooks* session = sessionRecorder();
    const bool wasSuspended = session && session->suspended();
    if (session)
        session->setSuspended(true);

    m_runTimer.start();
    clearSectionTimes();
    // Taken before the run, so the backup holds the structure as it was. Commands that leave the
    // structure alone and post-processing need none.
    if (session && modifiesStructure() != 0 && !m_postProcessing)
        session->takeUndoBackup();

    bool result = false;
    // Kept in a variable because the log calls below use a pointer into its bytes.
    const QByteArray commandName = utf8(getName());
    {
        // Stands outside the try block, so the extra levels are closed after a normal end and
        // after a caught exception alike.
        ProgressLevelGuard progressGuard;
        try {
            logDebug("\n--- Start %s ---\n\n", commandName.constData());
            // A separate map that serves only the log; the current settings are not touched by it.
            SettingsMap parameters;
            writeAnyParameters(parameters);
            logDebug("--- Parameters for %s ---\n\n", commandName.constData());
            logDebug("%s\n", utf8(parameters.toText(true, false)).constData());
            // Loaded here as well, so that a run without a preceding prepare() has its expert
            // values too.
            loadExpertSettings();
            logDebug("--- End of Parameters for %s ---\n\n", commandName.constData());
            result = m_postProcessing ? runPostProcessing() : run();
        } catch (...) {
            result = false;
            m_errorMessage = textOfCurrentException();
        }
    }
    // A run that ended in an exception may have left its own prefix set.
    detail::currentSettings().resetPrefix();
    // Puts the saved value back instead of clearing the flag. A nested command found it true and
    // leaves it true; the outermost one returns it to false.
    if (recorder)
        recorder->setCommandRunning(wasRunning);

    logDebug(" result: %s\n error message: '%s'\n\n", result ? "true" : "false", utf8(m_errorMessage).constData());
    logSectionTimes();
    // The timer counts milliseconds, so 2500 is printed as 2.5 s.
    logDebug("--- Finished %s, time needed: %g s ---\n\n", commandName.constData(),
             static_cast<double>(m_runTimer.elapsed()) / 1000.0);
    // The run, or a command nested in it, may have changed the working directory.
    changeToProjectFolder();
    // Restored before addCommand() is called, so the session sees an outermost command unsuspended
    // and a nested one still suspended.
    if (session)
        session->setSuspended(wasSuspended);

    // Written after the run, so the session receives the values as the run left them. Failed
    // commands are not added.
    SettingsMap parameters;
    writeAnyParameters(parameters);
    if (session && result)
        session->addCommand(*this, parameters);
    return result;
}

void Cmd::loadExpertSettings()
{
    // A missing file is no error: the map then stays empty, and readExpertSettings() is called all
    // the same. Errors from reading the file are cleared too, so they do not fail the command.
    SettingsMap fresh;
    const QString file = getExpertSettingsFileName();
    if (QFileInfo::exists(file) && fresh.readFile(file, false))
        logDebug("Found expert settings file %s\n", utf8(file).constData());
    fresh.clearError();
    fresh.resetPrefix();
    fresh.setPrefix(getName());
    readExpertSettings(fresh);
    // Puts the values under "ExpertSettings" and steps back up one level, so that m_expertMap is
    // left at the level where it was found.
    m_expertMap.push(QStringLiteral("ExpertSettings"));
    m_expertMap.merge(&fresh);
    m_expertMap.pop(1);
}

bool Cmd::checkPostProcessingFile()
{
    const QString& file = m_postProcessingFile;
    if (file.isEmpty()) {
        m_errorMessage = QStringLiteral("No file given for post-processing.");
        return false;
    }
    if (!QFileInfo::exists(file)) {
        m_errorMessage = QStringLiteral("The file '") + file + QStringLiteral("' for post-processing does not exist.");
        return false;
    }
    {
        // Opened for writing as well, because runPostProcessing() later updates this same file.
        // The inner scope closes the probe before ResultInfo reads the file.
        QFile probe(file);
        if (!probe.open(QIODevice::ReadWrite | QIODevice::Text)) {
            m_errorMessage = QStringLiteral("Can not open '") + file + QStringLiteral("' for post-processing.");
            return false;
        }
    }
    const ResultInfo info(file);
    // Compared without the ":PostProcessing" suffix, since the file belongs to the computation
    // that produced it.
    const QString plainName = name();
    if (info.getCommandName() != plainName) {
        m_errorMessage = QStringLiteral("The file '") + file + QStringLiteral("' is no result of '") + plainName
                         + QStringLiteral("'.\nIt is a result of '") + info.getCommandName() + QStringLiteral("'.");
        return false;
    }
    return true;
}

bool Cmd::runPostProcessing()
{
    const QString file = m_postProcessingFile;
    const ResultInfo info(file);
    if (!info.isValid()) {
        m_errorMessage = QStringLiteral("Could not read the result file '") + file + QStringLiteral("'.");
        return false;
    }
    // The steps below work on these local maps, and the file is written only when both have
    // succeeded.
    SettingsMap resultMap = info.getResultMap();
    SettingsMap inputMap = info.getInputMap();
    SettingsMap postProcessingMap;
    QString infoPage;
    // The computation parameters stored with the result, not the
    // post-processing ones; a failing step leaves the file as it was.
    if (!readParameters(inputMap) || !postProcess(resultMap, postProcessingMap, infoPage))
        return false;
    ResultInfo update;
    if (!update.updateResults(file, resultMap, postProcessingMap, infoPage)) {
        m_errorMessage = QStringLiteral("Error while writing file '") + file + QStringLiteral("'.");
        return false;
    }
    // Reached only after the file has been written, so the reload shows the new contents.
    reloadResultFile(file);
    return true;
}

// Checks a block without running the command. Below level 2 it stops after the reading and the
// comparison of keys; from level 2 on the parameter check follows. Preconditions and the result
// file are left to prepare().
bool Cmd::preCheck(SettingsMap& map, int level)
{
    m_errorMessage.clear();
    map.clearError();
    logDebug("Pre-Check for %s.\n", utf8(getName()).constData());
    if (!readAnyParameters(map))
        return false;
    bool failed = false;
    // A reader may return true although the map noted errors, so these are collected separately.
    if (map.hasError()) {
        m_errorMessage += map.errorText();
        map.clearError();
        failed = true;
    }
    if (m_release == Release2017) {
        // What the command itself writes serves as the list of known keys. If the input holds A
        // and B and the writer produces only A, then B is reported. All such keys are gathered
        // before the check fails.
        SettingsMap fresh;
        if (!writeAnyParameters(fresh))
            return false;
        for (const QString& key : map.keys(false)) {
            if (!fresh.contains(key)) {
                m_errorMessage += QStringLiteral("Key '") + key + QStringLiteral("' in input map is not needed.\n");
                failed = true;
            }
        }
    }
    if (failed)
        return false;
    if (level < 2)
        return true;
    return m_postProcessing ? checkPostProcessingParameters() : checkParameters();
}

// Does the part of prepare() that concerns parameters alone: no preconditions, expert settings or
// result file. Recording a command therefore leaves existing results untouched.
bool Cmd::extractParameters()
{
    changeToProjectFolder();
    logDebug("Extracting data for %s.\n", utf8(getName()).constData());
    SettingsMap& current = detail::currentSettings();
    if (!readFromCurrentSettings())
        return false;
    if (m_postProcessing ? !checkPostProcessingParameters() : !checkParameters())
        return false;
    if (!m_postProcessing && !adjustParameters())
        messageBoxInformation(nullptr, QStringLiteral("Adjusted Parameter"), m_errorMessage, MsgOk, MsgOk);
    // Set after the reading and before the writing, as in prepareGuarded(). A caller that still
    // needs the old release has to save it first, as CmdQueue::extractToSettings() does.
    m_release = Release2017;
    current.setPrefix(getName());
    writeAnyParameters(current);
    current.resetPrefix();
    return true;
}

void printCommandLineError(const CmdError& error, const QString& code, const QString& title)
{
    const QByteArray codeText = utf8(code);
    logMessage("%s: %s\n", codeText.constData(), utf8(title).constData());
    // The split keeps empty parts, so a blank line in the message still prints a line with the
    // code.
    for (const QString& line : error.getMessage().split(QLatin1Char('\n')))
        logMessage("%s:   %s\n", codeText.constData(), utf8(line).constData());
}

// The section timers of the algorithms fill the process-wide timer table;
// each command's run empties and prints it, so a printout covers one run.
void clearSectionTimes()
{
    clearTimerTable();
}

void logSectionTimes()
{
    printTimerTable();
}

QString getLogFileName()
{
    return Config::instance().getLogFile();
}

QString getExpertSettingsFileName()
{
    return Config::instance().getExpertSettingsFile();
}

}  // namespace tessaro
