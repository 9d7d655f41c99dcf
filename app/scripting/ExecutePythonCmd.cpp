#include "app/scripting/ExecutePythonCmd.h"

#include "app/macros/MacroFile.h"
#include "app/scripting/PyAPI.h"

#include <QFileInfo>

#include <stdexcept>

namespace tessaro {

namespace {

const QString fileNameKey = QStringLiteral("FileName");
const QString variablesBlock = QStringLiteral("Variables");

}  // namespace

ExecutePythonCmd::ExecutePythonCmd() = default;
ExecutePythonCmd::~ExecutePythonCmd() = default;

QString ExecutePythonCmd::blockName(Form form) const
{
    return form == Form::Global ? makeIdentifierFromFileName(m_fileName) : variablesBlock;
}

bool ExecutePythonCmd::readImpl(SettingsMap& map, Form form)
{
    if (!map.contains(fileNameKey)) {
        m_errorMessage = QStringLiteral("ExecutePython: Missing key FileName");
        return false;
    }
    m_fileName = map.getString(fileNameKey);
    map.push(blockName(form));
    m_parameters = map.makeSubMap();
    map.pop(1);
    return true;
}

bool ExecutePythonCmd::writeImpl(SettingsMap& map, Form form)
{
    map.put(fileNameKey, m_fileName, QString());
    if (m_parameters) {
        map.push(blockName(form));
        map.merge(m_parameters.get());
        map.pop(1);
    }
    return true;
}

bool ExecutePythonCmd::checkParameters()
{
    if (QFileInfo::exists(m_fileName) || QFileInfo::exists(PyAPI::instance().modulesFolder() + m_fileName))
        return true;
    m_errorMessage = QStringLiteral("Python file ") + m_fileName + QStringLiteral(" not found!");
    return false;
}

void ExecutePythonCmd::setQueuedParameters(SettingsMap& map)
{
    bool read = readImpl(map, Form::Macro);
    // A block written from a queue or recorded from the current settings
    // carries the identifier form; take it rather than lose the values.
    if (read && m_parameters->keys(false).isEmpty()
        && map.childNames(false).contains(makeIdentifierFromFileName(m_fileName)))
        read = readImpl(map, Form::Global);
    if (!read)
        throw std::runtime_error(
            (QStringLiteral("Cmd Queue: error in reading map of ExecuteMacro command:\n") + getErrorMessage())
                .toUtf8()
                .toStdString());
    if (map.hasError())
        throw std::runtime_error(map.errorText().toUtf8().toStdString());
    map.clear();
    writeParameters(map);
}

bool ExecutePythonCmd::run()
{
    PyAPI& api = PyAPI::instance();
    try {
        api.runScript(m_fileName, QStringList(), m_parameters.get());
    } catch (const std::exception& error) {
        m_errorMessage = QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

}  // namespace tessaro
