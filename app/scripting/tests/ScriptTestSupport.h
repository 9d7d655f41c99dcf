#pragma once

#include "app/commands/CmdError.h"
#include "app/commands/CmdQueue.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/scripting/ScriptingCommandTable.h"
#include "core/startup/SettingsStore.h"
#include "view/host/AppViewHost.h"

namespace tessaro::testing {

// A project folder of its own with the built-in defaults as current
// settings, no structure, and scripts run as "Tessaro:ExecutePython"
// commands of a macro, the way the queue runs them. Scripts write what they
// found into "out.txt" of the project.
class ScriptTest : public DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        static AppViewHost views;
        ViewHost::install(&views);
        addGeneralCommands();
        addScriptingCommands();
        TS::instance().deleteVG();
    }

    QString script(const QString& name, const QString& text)
    {
        const QString path = project + QLatin1Char('/') + name;
        put(path, text.toUtf8());
        return path;
    }

    // The macro's error text, empty when it ran.
    static QString runMacro(const QString& text)
    {
        CmdQueue queue;
        try {
            queue.parse(text, 5, 2);
            queue.executeAll(QStringLiteral("Executing Macro ..."));
        } catch (const CmdError& error) {
            return error.getMessage();
        }
        return QString();
    }

    static QString runFile(const QString& file)
    {
        return runMacro(QStringLiteral("Tessaro:ExecutePython { FileName \"%1\" }").arg(file));
    }

    // Writes the script, runs it and gives what it wrote into "out.txt", or
    // the failure with its report.
    QString runScriptText(const QString& text)
    {
        QFile::remove(project + "/out.txt");
        script("check.py", text);
        const QString failure = runFile("check.py");
        if (!failure.isEmpty())
            return QStringLiteral("script failed: ") + failure;
        return output();
    }

    QString output() const { return QString::fromUtf8(bytes(project + "/out.txt")); }
};

}  // namespace tessaro::testing
