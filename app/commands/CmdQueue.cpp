/*
 * Turns macro text into a list of commands, each with its settings block at the same index, and
 * runs or records them in order. To run one, its block is merged into the current settings under
 * the command's name, where Cmd::prepare() and Cmd::execute() pick it up. m_current is the index
 * of the next command and moves on only after success, so a failed command stays current until it
 * is repeated or skipped. Failures of a command reach the caller as CmdError with its error text.
 */
#include "app/commands/CmdQueue.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CurrentSettings.h"
#include "app/commands/RenderingSwitch.h"
#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"

namespace tessaro {

namespace {

const QString missingBrackets = QStringLiteral("Cmd Queue: Syntax error in macro (check for missing brackets).");

struct Entry
{
    QString name;
    QString block;
};

// Name, "{", block, "}" repeated; blocks cannot hold braces (they nest with
// the map text's own tags), and an empty block is a command without
// parameters. Names and blocks are paired here, not split apart at every
// brace, so that "{}" cannot turn the next command's name into the block of
// the one before; the two lists therefore never differ in length.
std::vector<Entry> splitCommandList(const QString& text)
{
    std::vector<Entry> entries;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), pos);
        // Without a further brace, the length -1 takes the whole rest of the text. Blank space
        // there ends the list, while anything else is a name without a block.
        const QString name = text.mid(pos, open < 0 ? -1 : open - pos).trimmed();
        if (open < 0) {
            if (!name.isEmpty())
                throw CmdError(missingBrackets);
            break;
        }
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        const qsizetype nested = text.indexOf(QLatin1Char('{'), open + 1);
        // A stray closing brace ends up in the following name: "A {} } B {}" yields "} B" and is
        // refused. In "A { B {} }" the second opening brace comes before the first closing one,
        // which is refused as nesting.
        if (name.isEmpty() || name.contains(QLatin1Char('}')) || close < 0 || (nested >= 0 && nested < close))
            throw CmdError(missingBrackets);
        // In "A{xy}" the braces are at 1 and 4, so two characters are taken from position 2.
        entries.push_back({name, text.mid(open + 1, close - open - 1)});
        pos = close + 1;
    }
    return entries;
}

void setWaitModeFromPreference()
{
    messageBoxWaitMode = useWaitingTime;
}

}  // namespace

CmdQueue::CmdQueue() = default;

// The wait mode is shared by all message boxes, and executeAll() and recordAll() set it from the
// preference. Clearing it here keeps it from outliving the queue.
CmdQueue::~CmdQueue()
{
    messageBoxWaitMode = false;
}

void CmdQueue::parse(const QString& text, int release, int checkLevel)
{
    // A bracket error throws here, before anything has been added to the queue. Later problems are
    // collected instead, so that one error lists them all.
    const std::vector<Entry> entries = splitCommandList(text);
    QStringList problems;
    int number = 0;
    for (const Entry& entry : entries) {
        ++number;
        // Leaves the quote open, as in "2 'A:B"; each message adds the closing one.
        const QString label = QString::number(number) + QStringLiteral(" '") + entry.name;
        auto map = std::make_unique<SettingsMap>();
        // Stays valid after the move, because only the ownership changes hands and the map itself
        // keeps its address.
        SettingsMap* block = map.get();
        m_maps.push_back(std::move(map));
        if (!block->readString(entry.block, true)) {
            problems << QStringLiteral("Cmd Queue: error in reading map of command no ") + label + QStringLiteral("' :\n")
                            + block->errorText();
            continue;
        }
        block->resetPrefix();
        std::unique_ptr<Cmd> cmd = createCmd(entry.name);
        if (!cmd) {
            problems << QStringLiteral("Cmd Queue:: failure to make command no ") + label
                            + QStringLiteral("' check syntax (wrong command name?)\n");
            continue;
        }
        // Has to come before preCheck(), which looks for superfluous keys only in Release2017
        // blocks.
        cmd->setRelease(release);
        Cmd* command = cmd.get();
        m_commands.push_back(std::move(cmd));
        try {
            command->setQueuedParameters(*block);
        } catch (const CmdError& error) {
            problems << error.getMessage();
            continue;
        } catch (const std::exception& error) {
            // The macro and script commands refuse their blocks with plain
            // runtime errors, which end the parse at once; callers handle
            // command errors only, so it leaves as one.
            throw CmdError(QString::fromUtf8(error.what()));
        }
        // At level 0 the command is queued unchecked, although setQueuedParameters() has already
        // seen its block.
        if (checkLevel == 0)
            continue;
        if (!command->preCheck(*block, checkLevel))
            problems << QStringLiteral("Cmd Queue: pre-checking of command no ") + label + QStringLiteral("' failed:\n")
                            + command->getErrorMessage();
    }
    if (!problems.isEmpty())
        throw CmdError(problems.join(QStringLiteral("\n\n")));
}

// Works on a copy, so the caller's map may change afterwards. With a single command there is
// nothing to collect, and the first problem throws.
void CmdQueue::addCommand(const QString& name, const SettingsMap& map, int release, int checkLevel)
{
    auto copy = std::make_unique<SettingsMap>(map);
    SettingsMap* block = copy.get();
    m_maps.push_back(std::move(copy));
    std::unique_ptr<Cmd> cmd = createCmd(name);
    if (!cmd)
        throw CmdError(QStringLiteral("Cmd Queue: failure to add command '") + name
                       + QStringLiteral("' check syntax (wrong command name?)\n"));
    cmd->setRelease(release);
    Cmd* command = cmd.get();
    m_commands.push_back(std::move(cmd));
    if (checkLevel > 0 && !command->preCheck(*block, checkLevel))
        throw CmdError(QStringLiteral("Cmd Queue: pre-checking of command '") + name + QStringLiteral("' failed:\n")
                       + command->getErrorMessage());
}

void CmdQueue::addCommand(const QString& name, const SettingsMap& map, int checkLevel)
{
    addCommand(name, map, Release2017, checkLevel);
}

void CmdQueue::setDescription(const QString& text, const SettingsMap* expertMap)
{
    m_description = text;
    // Null keeps the expert map set earlier.
    if (expertMap)
        m_expertMap = *expertMap;
}

// The target stands at the command's name and the source at its root, so a key K of the block
// arrives below that name. The description and the expert map of the queue are handed to each
// command on the same way.
void CmdQueue::mergeBlockIntoSettings(Cmd& cmd, SettingsMap& map)
{
    SettingsMap& current = detail::currentSettings();
    current.setPrefix(cmd.getName());
    map.resetPrefix();
    current.merge(&map);
    current.resetPrefix();
    cmd.setResultDescription(m_description);
    cmd.setExpertMap(m_expertMap);
}

// The caller has to make sure that m_current is below size(); the index is not tested here.
void CmdQueue::executeNext()
{
    Cmd& cmd = *m_commands[static_cast<std::size_t>(m_current)];
    const QString name = cmd.getName();
    mergeBlockIntoSettings(cmd, *m_maps[static_cast<std::size_t>(m_current)]);
    // Messages count commands from 1, the index from 0.
    if (!cmd.prepare(true))
        throw CmdError(QStringLiteral("Parser: checking of command ") + QString::number(m_current + 1)
                       + QStringLiteral(": ") + name + QStringLiteral(" failed:\n") + cmd.getErrorMessage());
    bool executed = false;
    // Rendering is suspended only if it is on at this moment. When someone else has already
    // switched it off, it is left alone and not resumed here on their behalf.
    if (Config::instance().gui && isRenderingEnabled() && cmd.usesView()) {
        // The view would redraw after every step of the command otherwise.
        suspendRendering();
        try {
            executed = cmd.execute();
        } catch (...) {
            // Without this, an exception would leave the view frozen.
            resumeRendering();
            throw;
        }
        resumeRendering();
    } else {
        executed = cmd.execute();
    }
    if (!executed)
        throw CmdError(QStringLiteral("Failure while executing ") + name + QStringLiteral(":\n") + cmd.getErrorMessage());
    logMessage("\nSuccessfully executed %s.\n", name.toUtf8().constData());
    ++m_current;
}

void CmdQueue::executeAll(const QString& progressTitle)
{
    if (m_commands.empty() || m_current >= size())
        return;
    ProgressData& progress = ProgressData::instance();
    // Counted before the push, so the cleanup after a failure removes this queue's level along
    // with any left above it.
    const int levels = progress.levelCount();
    // The total covers the whole queue, also when some commands are already done: resumed after
    // two of five, the first value set is 3.
    progress.push(progressTitle, static_cast<std::int64_t>(m_commands.size()));
    // A command may switch the project folder. A command error puts the old one back, while a
    // successful run keeps the new one.
    const QString projectFolder = getProjectFolder();
    try {
        while (m_current < size()) {
            // Read anew for each command, so a changed preference applies from the next command
            // on.
            setWaitModeFromPreference();
            executeNext();
            progress.setValue(m_current);
            // Tested after the command has finished and been counted, so a later call continues
            // with the one after it.
            if (progress.isCancelled())
                throw CmdCancelled(QStringLiteral("Cancelled."));
        }
    } catch (const CmdError&) {
        setProjectFolder(projectFolder);
        while (progress.levelCount() > levels)
            progress.pop();
        throw;
    }
    progress.finish();
    progress.pop();
}

// Runs one command with the same folder rule as executeAll(), but opens no progress level and
// leaves the wait mode as it is.
void CmdQueue::executeStep()
{
    if (m_current >= size())
        return;
    const QString projectFolder = getProjectFolder();
    try {
        executeNext();
    } catch (const CmdError&) {
        setProjectFolder(projectFolder);
        throw;
    }
}

// Takes the same way through the current settings as a run, but calls neither prepare() nor
// execute(): extractParameters() checks the values and writes them back, then readSettings()
// passes the command to the recorder.
void CmdQueue::recordAll()
{
    while (m_current < size()) {
        setWaitModeFromPreference();
        Cmd& cmd = *m_commands[static_cast<std::size_t>(m_current)];
        const QString name = cmd.getName();
        mergeBlockIntoSettings(cmd, *m_maps[static_cast<std::size_t>(m_current)]);
        if (!cmd.extractParameters())
            throw CmdError(QStringLiteral("Parser: extracting data of command ") + QString::number(m_current + 1)
                           + QStringLiteral(": ") + name + QStringLiteral(" failed:\n") + cmd.getErrorMessage());
        if (!cmd.readSettings(true))
            throw CmdError(QStringLiteral("Failure while recording ") + name + QStringLiteral(":\n")
                           + cmd.getErrorMessage());
        logMessage("\nSuccessfully recorded %s.\n", name.toUtf8().constData());
        ++m_current;
    }
}

void CmdQueue::extractToSettings()
{
    if (m_current >= size())
        return;
    Cmd& cmd = *m_commands[static_cast<std::size_t>(m_current)];
    // The user may decline one part below; removing it from a copy keeps the queued block
    // complete.
    SettingsMap copy = *m_maps[static_cast<std::size_t>(m_current)];
    copy.resetPrefix();
    if (copy.contains(QStringLiteral("ConstituentMaterials"))
        && messageBoxQuestion(nullptr, QStringLiteral("Tessaro"),
                              QStringLiteral("Do you want to update the 'ConstituentMaterials'?"), MsgYes | MsgNo,
                              MsgYes) == MsgNo)
        copy.remove(QStringLiteral("ConstituentMaterials"));
    SettingsMap& current = detail::currentSettings();
    current.setPrefix(cmd.getName());
    current.merge(&copy);
    current.resetPrefix();
    // extractParameters() sets the release to Release2017, but the queued block is still in its
    // own form. The old value is put back before the outcome is tested, so a failure restores it
    // too.
    const int release = cmd.getRelease();
    const bool ok = cmd.extractParameters();
    cmd.setRelease(release);
    if (!ok)
        throw CmdError(cmd.getErrorMessage());
}

void CmdQueue::skipCurrent()
{
    if (m_current < size())
        ++m_current;
}

void CmdQueue::clear()
{
    m_maps.clear();
    m_commands.clear();
    m_current = 0;
    m_expertMap.clear();
}

// Lists the whole queue, including commands that have already run.
QStringList CmdQueue::commandNames() const
{
    QStringList names;
    for (const auto& cmd : m_commands)
        names << cmd->getName();
    return names;
}

QString CmdQueue::currentCommandName() const
{
    return m_current < size() ? m_commands[static_cast<std::size_t>(m_current)]->getName() : QString();
}

// Null once the queue is done. The map still belongs to the queue, so the pointer must not be used
// after clear().
SettingsMap* CmdQueue::currentMap() const
{
    return m_current < size() ? m_maps[static_cast<std::size_t>(m_current)].get() : nullptr;
}

}  // namespace tessaro
