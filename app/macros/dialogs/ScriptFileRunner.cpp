#include "app/macros/dialogs/ScriptFileRunner.h"

#include "app/scripting/PyAPI.h"
#include "core/startup/MessageBox.h"

#include <exception>
#include <utility>

namespace tessaro {

namespace {

ScriptFileRunner& installedRunner()
{
    static ScriptFileRunner runner;
    return runner;
}

}  // namespace

void setScriptFileRunner(ScriptFileRunner runner)
{
    installedRunner() = std::move(runner);
}

void runScriptFile(const QString& path)
{
    if (installedRunner())
        installedRunner()(path);
    else
        runScriptShowingErrors(path);
}

bool runScriptShowingErrors(const QString& path)
{
    try {
        PyAPI::instance().runScript(path, nullptr);
        return true;
    } catch (const std::exception& error) {
        messageBoxCritical(nullptr, QStringLiteral("Error in python execution"), QString::fromUtf8(error.what()),
                           MsgOk, MsgOk);
    }
    return false;
}

}  // namespace tessaro
