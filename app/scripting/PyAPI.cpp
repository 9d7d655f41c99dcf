#include "app/scripting/PyAPI.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "app/macros/MacroFile.h"
#include "app/scripting/PythonEmbed.h"
#include "app/scripting/PythonValues.h"
#include "app/scripting/ScriptingModule.h"
#include "app/scripting/SettingsMapToPythonDictVisitor.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace py = pybind11;

namespace tessaro {

namespace {

std::runtime_error scriptError(const QString& text)
{
    return std::runtime_error(text.toUtf8().toStdString());
}

QString applicationFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace

PyAPI& PyAPI::instance()
{
    static PyAPI api;
    return api;
}

PyAPI::PyAPI()
{
    const QString home = QFileInfo(applicationFolder() + QStringLiteral("/Python")).canonicalFilePath();
    m_homeFolder = home.toLocal8Bit();
    // The standard library stays that of the installed interpreter: the
    // interpreter home is not moved to the folder beside the program, whose
    // "ts" and "tsmodules" folders only hold the installation's scripts.
    PyImport_AppendInittab("__pyts__", &init__pyts__);
    py::initialize_interpreter(false, 0, nullptr, false);
    for (const py::handle entry : py::module_::import("sys").attr("path")) {
        const QString text = QString::fromStdString(py::str(entry).cast<std::string>());
        if (!text.isEmpty())
            m_libraryPath << text;
    }
}

QString PyAPI::modulesFolder() const
{
    return QString::fromLatin1(m_homeFolder) + QStringLiteral("/tsmodules/");
}

QString PyAPI::prepareScriptPath(const QString& file)
{
    QString chosen = file;
    if (!QFileInfo::exists(file) && QFileInfo::exists(modulesFolder() + file))
        chosen = modulesFolder() + file;
    const QFileInfo info(chosen);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        throw scriptError(QStringLiteral("Python script file '") + file
                          + QStringLiteral("' does not exist or is not readable!"));

    const QString folder = info.canonicalPath();
    const QString home = QString::fromLocal8Bit(m_homeFolder);
    QStringList path;
    path << folder << home + QStringLiteral("/ts") << m_libraryPath << home + QStringLiteral("/tsmodules");
    // The designed path text ends with a separator, so the list ends with an
    // empty entry.
    path << QString();
    py::list entries;
    for (const QString& entry : path)
        entries.append(toPythonText(entry));
    py::module_::import("sys").attr("path") = entries;

    m_scriptFolder = info.absolutePath();
    return folder;
}

void PyAPI::setScriptArguments(const QString& path, const QStringList& extraArguments, const SettingsMap* parameters)
{
    std::unique_ptr<SettingsMap> fromSettings;
    if (!parameters) {
        SettingsMap& current = SettingsStore::instance().current;
        current.push(makeIdentifierFromFileName(path));
        fromSettings = current.makeSubMap();
        current.pop(1);
        parameters = fromSettings.get();
    }
    try {
        py::list argv;
        argv.append(toPythonText(path));
        if (parameters->keys(false).isEmpty()) {
            argv.append(py::str("None"));
        } else {
            SettingsMapToPythonDictVisitor visitor;
            parameters->accept(visitor);
            argv.append(toPythonText(visitor.toText(0)));
        }
        for (const QString& argument : extraArguments)
            argv.append(toPythonText(argument));
        py::module_::import("sys").attr("argv") = argv;
    } catch (py::error_already_set& error) {
        throw scriptError(pythonErrorText(error));
    }
}

void PyAPI::prepareNamespace(bool prologue, const QString& folder)
{
    py::module_::import("__pyts__");
    py::module_::import("builtins").attr("__dict__")["__ts__"] = py::cast(this, py::return_value_policy::reference);
    const py::object output = makeScriptOutput();
    py::module_ sys = py::module_::import("sys");
    sys.attr("stdout") = output;
    sys.attr("stderr") = output;
    py::object globals = py::module_::import("__main__").attr("__dict__");
    globals["__scriptDir"] = toPythonText(folder);
    if (!prologue)
        return;
    const QString file = QString::fromLocal8Bit(m_homeFolder) + QStringLiteral("/ts/prologue.py");
    if (!QFileInfo(file).isFile())
        throw scriptError(file + QStringLiteral(" : no such file"));
    py::eval_file(file.toLocal8Bit().toStdString(), globals, globals);
}

void PyAPI::runScript(const QString& file, const QStringList& arguments, const SettingsMap* parameters)
{
    const QString projectFolder = getProjectFolder();
    const QString folder = prepareScriptPath(file);
    const QString scriptPath = folder + QLatin1Char('/') + QFileInfo(file).fileName();
    setScriptArguments(scriptPath, arguments, parameters);
    QString report;
    try {
        prepareNamespace(true, folder);
        py::module_::import("varParser").attr("main")();
        return;
    } catch (py::error_already_set& error) {
        report = pythonErrorText(error);
    } catch (const std::exception& error) {
        report = QString::fromUtf8(error.what());
    }
    TS::instance().setProjectFolder(projectFolder);
    logDebug("%s\n", report.toUtf8().constData());
    throw scriptError(report);
}

void PyAPI::runScript(const QString& file, const SettingsMap* parameters)
{
    runScript(file, QStringList(), parameters);
}

namespace {

// The common part of the three queries: the function's answer, or the
// report of a script error shown, logged and thrown.
py::object queryScript(PyAPI& api, const QString& file, const QString& function)
{
    const QString folder = api.prepareScriptPath(file);
    api.setScriptArguments(file, QStringList(), nullptr);
    QString report;
    try {
        api.prepareNamespace(true, folder);
        return py::module_::import("varParser").attr(function.toUtf8().constData())();
    } catch (py::error_already_set& error) {
        report = pythonErrorText(error);
    } catch (const std::exception& error) {
        report = QString::fromUtf8(error.what());
    }
    messageBoxCritical(nullptr, QStringLiteral("Python Error"), report, MsgOk, MsgOk);
    logDebug("%s\n", report.toUtf8().constData());
    throw scriptError(report);
}

const QString wrongType = QStringLiteral("Python did not return correct type");

}  // namespace

int PyAPI::queryScriptInt(const QString& file, const QString& function)
{
    const py::object result = queryScript(*this, file, function);
    if (!py::isinstance<py::int_>(result))
        throw scriptError(wrongType);
    try {
        return result.cast<int>();
    } catch (const py::cast_error&) {
        throw scriptError(wrongType);
    }
}

QByteArray PyAPI::queryScriptText(const QString& file, const QString& function)
{
    const py::object result = queryScript(*this, file, function);
    if (py::isinstance<py::bytes>(result))
        return QByteArray::fromStdString(result.cast<std::string>());
    if (!py::isinstance<py::str>(result))
        throw scriptError(wrongType);
    // A text answer becomes the Latin-1 bytes a byte-string answer carries.
    return QByteArray::fromStdString(
        result.attr("encode")("latin-1", "replace").cast<py::bytes>().cast<std::string>());
}

py::dict PyAPI::queryScriptDict(const QString& file, const QString& function)
{
    const py::object result = queryScript(*this, file, function);
    if (!py::isinstance<py::dict>(result))
        throw scriptError(wrongType);
    return result.cast<py::dict>();
}

int PyAPI::scriptVariableCount(const QString& file)
{
    try {
        return queryScriptInt(file, QStringLiteral("getNumofVariables"));
    } catch (const std::exception& error) {
        logDebug("%s\n", error.what());
        return 0;
    }
}

QString PyAPI::scriptDescription(const QString& file)
{
    try {
        return QString::fromLatin1(queryScriptText(file, QStringLiteral("getDescription")));
    } catch (const std::exception& error) {
        logDebug("%s\n", error.what());
        return QString();
    }
}

void PyAPI::editScriptVariables(const QString& file)
{
    py::dict answers;
    try {
        answers = queryScriptDict(file, QStringLiteral("showVarDlg"));
    } catch (const std::runtime_error& error) {
        // The query has shown the interpreter's report already.
        logDebug("%s\n", error.what());
        return;
    }
    SettingsMap values;
    dictToSettingsMap(values, answers);
    SettingsMap& current = SettingsStore::instance().current;
    current.push(makeIdentifierFromFileName(file));
    current.merge(&values);
    current.pop(1);
}

std::unique_ptr<Cmd> PyAPI::commandByName(const QString& name)
{
    std::unique_ptr<Cmd> cmd = createCmd(name);
    if (!cmd)
        throw scriptError(QStringLiteral("Unkown command: %1").arg(name));
    return cmd;
}

}  // namespace tessaro

#if defined(__SANITIZE_ADDRESS__)
// The interpreter is never shut down and keeps its objects in memory arenas
// that the leak checker does not scan, so what it holds at exit shows up as
// leaks of the interpreter library; they are not leaks of this program. The
// same holds for the extension modules scripts import (numpy, and the crypto
// library that its random module loads).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpython3\nleak:/dist-packages/numpy/\nleak:libcrypto.so\n";
}
#endif
