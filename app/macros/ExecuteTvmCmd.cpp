/*
 * Runs a macro with one value per variable by expanding its text and executing the result as a
 * nested queue. Reading loads the macro file and fills the keys and values, so it has to come
 * before checking, asking for the structure effect or running. Those three each parse a new queue
 * from the same values while holding a MacroNesting mark, so none leaves state behind for another.
 */
#include "app/macros/ExecuteTvmCmd.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/macros/MacroCmdKeys.h"
#include "app/macros/MacroNesting.h"

#include <QFileInfo>

#include <stdexcept>

namespace tessaro {

QString macroRunDescription(const QString& path, const MacroFile& macro, const QStringList& values)
{
    QString text = QStringLiteral("Created by macro '") + path + QStringLiteral("'.\n");
    if (values.isEmpty())
        return text;
    text += QStringLiteral("Parameter values:\n");
    // A name longer than 20 characters is not cut; it only pushes its value to the right. There
    // must not be more values than the macro has variables, since each index also fetches a name.
    for (int i = 0; i < values.size(); ++i)
        text += QStringLiteral("  ") + macro.name(i).rightJustified(20, QLatin1Char(' ')) + QStringLiteral(" = ")
                + values[i] + QLatin1Char('\n');
    return text;
}

QString& currentMacroFolder()
{
    static QString folder;
    return folder;
}

int firstCommandStructureEffect(const CmdQueue& queue)
{
    SettingsMap* map = queue.currentMap();
    if (!map)
        return 0;
    // The command reads its parameters before it is asked, as its effect may depend on them; the
    // prefix is reset first so that the keys are found from the top of the map. An unknown command
    // counts as 0.
    std::unique_ptr<Cmd> first = createCmd(queue.currentCommandName());
    if (!first)
        return 0;
    map->resetPrefix();
    first->readParameters(*map);
    return first->modifiesStructure();
}

ExecuteTvmCmd::ExecuteTvmCmd() = default;
ExecuteTvmCmd::~ExecuteTvmCmd() = default;

bool ExecuteTvmCmd::readImpl(SettingsMap& map, Form form)
{
    m_keys.clear();
    m_values.clear();
    if (!map.contains(detail::macroFileNameKey)) {
        m_errorMessage = QStringLiteral("ExecuteMacro: Missing key 'FileName'");
        return false;
    }
    m_macroPath = QFileInfo(map.getString(detail::macroFileNameKey)).absoluteFilePath();
    try {
        m_macro.load(m_macroPath);
    } catch (const CmdError& error) {
        m_errorMessage = error.getMessage();
        return false;
    }
    // The file name stays outside the identifier block; only the variables are read inside it. The
    // pop below must match this push, so nothing may return in between.
    if (form == Form::Global)
        map.push(makeIdentifierFromFileName(m_macroPath));
    for (int i = 0; i < m_macro.numberOfVariables(); ++i) {
        const QString key = m_macro.key(i);
        m_keys << key;
        // A missing variable gets an empty value and no error, which keeps keys and values equally
        // long.
        m_values << (map.contains(key) ? map.getString(key) : QString());
    }
    if (form == Form::Global)
        map.pop(1);
    return true;
}

bool ExecuteTvmCmd::writeImpl(SettingsMap& map, Form form)
{
    map.put(detail::macroFileNameKey, m_macroPath, QString());
    if (form == Form::Global)
        map.push(makeIdentifierFromFileName(m_macroPath));
    for (int i = 0; i < m_keys.size(); ++i)
        map.put(m_keys[i], m_values.value(i), QString());
    if (form == Form::Global)
        map.pop(1);
    return true;
}

void ExecuteTvmCmd::setQueuedParameters(SettingsMap& map)
{
    // Reading in macro form comes first because it also sets the macro path, from which the
    // identifier is built.
    bool read = readImpl(map, Form::Macro);
    // A block written from a queue or recorded from the current settings
    // carries the identifier form; take it rather than lose the values.
    if (read && map.childNames(false).contains(makeIdentifierFromFileName(m_macroPath)))
        read = readImpl(map, Form::Global);
    if (!read)
        throw std::runtime_error(
            (QStringLiteral("Cmd Queue: error in reading map of ExecuteMacro command:\n") + getErrorMessage())
                .toUtf8()
                .toStdString());
    if (map.hasError())
        throw std::runtime_error(map.errorText().toUtf8().toStdString());
    // Cleared only after every error check, so a throw leaves the entries in place. A direct key
    // such as Length = 5 then comes back inside the identifier block.
    map.clear();
    writeParameters(map);
}

std::unique_ptr<CmdQueue> ExecuteTvmCmd::parsedQueue() const
{
    auto queue = std::make_unique<CmdQueue>();
    queue->parse(m_macro.expand(m_values), m_macro.release(), 2);
    return queue;
}

bool ExecuteTvmCmd::checkParameters()
{
    try {
        // Made inside the try block, so that a CmdError from the mark or from the parse becomes
        // the error message. The parsed queue is dropped.
        const MacroNesting mark(m_macroPath);
        parsedQueue();
    } catch (const CmdError& error) {
        m_errorMessage = error.getMessage();
        return false;
    }
    return true;
}

int ExecuteTvmCmd::modifiesStructure()
{
    const MacroNesting mark(m_macroPath);
    return firstCommandStructureEffect(*parsedQueue());
}

bool ExecuteTvmCmd::run()
{
    // Declared before the queue and thus destroyed after it, so the pointer passed on stays valid
    // for the queue's whole life.
    SettingsMap variables;
    for (int i = 0; i < m_keys.size(); ++i)
        variables.put(m_keys[i], m_values.value(i), QString());
    const MacroNesting mark(m_macroPath);
    std::unique_ptr<CmdQueue> queue = parsedQueue();
    queue->setDescription(macroRunDescription(m_macroPath, m_macro, m_values), &variables);
    queue->executeAll(QStringLiteral("Executing Macro ..."));
    return true;
}

}  // namespace tessaro
