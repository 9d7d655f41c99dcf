#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tessaro {

class PyGraph;

// One value of a script dialog's answer, typed as the script receives it.
using ScriptDialogValue = std::variant<QString, int, double, bool>;

struct ScriptDialogEntry
{
    QByteArray key;
    ScriptDialogValue value;
};

// The script class "Dialog": a command dialog that a script builds input by
// input. Failures of the calls are std::runtime_error, which the script sees
// as RuntimeError.
class ScriptDialog
{
public:
    virtual ~ScriptDialog() = default;

    virtual void beginGroup(const QString& title) = 0;
    virtual void endGroup() = 0;
    virtual void addText(const QString& text, int size, bool bold) = 0;
    virtual void addTextInput(const QByteArray& key, const QString& description, const QString& init,
                              const QString& toolTip) = 0;
    virtual void addIntegerInput(const QByteArray& key, const QString& description, int min, int max, int init,
                                 const QString& toolTip, const QString& varChecks) = 0;
    virtual void addFloatInput(const QByteArray& key, const QString& description, double min, double max, double init,
                               const QString& toolTip, const QString& varChecks) = 0;
    virtual void addBoolInput(const QByteArray& key, const QString& description, bool init,
                              const QString& toolTip) = 0;
    virtual void addFileInput(const QByteArray& key, const QString& description, const QString& fileTypes,
                              const QString& init, const QString& toolTip) = 0;
    virtual void addFolderInput(const QByteArray& key, const QString& description, const QString& init,
                                const QString& toolTip) = 0;
    // The caller has checked that init indexes one of the choices.
    virtual void addComboInput(const QByteArray& key, const QString& description, const QStringList& choices,
                               int init, const QString& toolTip) = 0;
    // Shows the dialog modally: the entries in the order the inputs were
    // added when accepted, nothing when cancelled.
    virtual std::optional<std::vector<ScriptDialogEntry>> run() = 0;
};

// The window of a script's graph dialog.
class ScriptGraphWindow
{
public:
    virtual ~ScriptGraphWindow() = default;
    // Appends a caption and a chart per graph to what earlier runs showed,
    // then waits until the user closes the window.
    virtual void run(const std::vector<std::shared_ptr<PyGraph>>& graphs) = 0;
};

// What the scripting module needs of the dialog layer above it. Start-up
// installs one host in window mode; without it scripts get no dialogs.
class ScriptDialogHost
{
public:
    virtual ~ScriptDialogHost() = default;

    static ScriptDialogHost* instance();
    // The caller keeps ownership; none uninstalls.
    static void install(ScriptDialogHost* host);

    // The key has been checked. Throws std::runtime_error.
    virtual std::shared_ptr<ScriptDialog> makeDialog(const QString& key, const QString& title) = 0;
    virtual std::unique_ptr<ScriptGraphWindow> makeGraphWindow() = 0;
};

}  // namespace tessaro
