#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace pybind11 {
class dict;
}

namespace tessaro {

class Cmd;
class SettingsMap;

// The embedded interpreter and the scripting object that scripts see as
// "__ts__". One per process, used from the main thread only. Every script
// call goes through the same preparation (search path, argument list,
// namespace, prologue) and then calls a function of the installation's
// module "varParser", which reads the script named in sys.argv.
class PyAPI
{
public:
    // Starts the interpreter with the scripting module on first use; never
    // shut down.
    static PyAPI& instance();

    PyAPI(const PyAPI&) = delete;
    PyAPI& operator=(const PyAPI&) = delete;

    // Folder of the script of the current or last run; empty before the first.
    QString scriptFolder() const { return m_scriptFolder; }
    // The folder "Python" beside the program, canonical; empty when missing.
    QByteArray homeFolder() const { return m_homeFolder; }
    // homeFolder() + "/tsmodules/".
    QString modulesFolder() const;

    // Resolves and checks the script, sets the search path and
    // scriptFolder(); returns the canonical script folder. Throws
    // std::runtime_error.
    QString prepareScriptPath(const QString& file);
    // sys.argv: the path, the parameters as dictionary literal or "None",
    // then the extra arguments. Without parameters the current settings'
    // block named after the script's identifier is taken. Throws
    // std::runtime_error.
    void setScriptArguments(const QString& path, const QStringList& extraArguments, const SettingsMap* parameters);
    // "__ts__", sys.stdout and sys.stderr, "__scriptDir" and, when asked, the
    // prologue. Throws pybind11::error_already_set or std::runtime_error.
    void prepareNamespace(bool prologue, const QString& folder);

    // Runs a script through varParser.main. A script error restores the
    // project folder and throws std::runtime_error with the error report.
    void runScript(const QString& file, const QStringList& arguments, const SettingsMap* parameters);
    void runScript(const QString& file, const SettingsMap* parameters);

    // Ask a function of varParser about a script. Each throws
    // std::runtime_error; a script error is also shown in a message box.
    int queryScriptInt(const QString& file, const QString& function);
    QByteArray queryScriptText(const QString& file, const QString& function);
    pybind11::dict queryScriptDict(const QString& file, const QString& function);
    // 0 and an empty text when the query fails (logged).
    int scriptVariableCount(const QString& file);
    QString scriptDescription(const QString& file);

    // Lets the script edit its variables in its own dialog and merges the
    // answers into the current settings under the script's identifier. A
    // failing dialog is logged and changes nothing; an answer that cannot be
    // written into a settings map raises pybind11::error_already_set.
    void editScriptVariables(const QString& file);

    // A new command of that name; throws std::runtime_error
    // "Unkown command: <name>" (a RuntimeError in a script).
    static std::unique_ptr<Cmd> commandByName(const QString& name);

private:
    PyAPI();
    ~PyAPI() = default;

    QString m_scriptFolder;
    QByteArray m_homeFolder;
    // The installed interpreter's own library entries, kept on every path.
    QStringList m_libraryPath;
};

// The name the start-up and the commands use for the interpreter.
using PythonInterpreter = PyAPI;

}  // namespace tessaro
