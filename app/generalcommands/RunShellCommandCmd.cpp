/*
 * Starts an external program, lets it write to this process's own output and blocks until it ends;
 * an exit code of 0 is success. checkPreconditions refuses the command while the remote-macro flag
 * is set, so that flag has to be set before the check and cleared after the macro. Only the Linux
 * name is started; the Windows name is just carried from the map and back.
 */
#include "app/generalcommands/RunShellCommandCmd.h"

#include "app/generalcommands/MapValues.h"
#include "core/settings/vocabulary/KeyVocabulary.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tessaro {

namespace {

bool remoteMacro = false;

// Finds characters of the Unicode control category, which includes tab and newline, so arguments
// can be separated by spaces but not by tabs.
bool hasControlCharacters(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

}  // namespace

void RunShellCommandCmd::setRemoteMacroActive(bool active)
{
    remoteMacro = active;
}

bool RunShellCommandCmd::remoteMacroActive()
{
    return remoteMacro;
}

bool RunShellCommandCmd::readParameters(SettingsMap& map)
{
    windowsCommandName = mapvalues::text(map, QStringLiteral("WindowsCommandName"));
    linuxCommandName = mapvalues::text(map, QStringLiteral("LinuxCommandName"));
    arguments = mapvalues::text(map, keys::Arguments);
    return true;
}

bool RunShellCommandCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("WindowsCommandName"), windowsCommandName);
    map.put(QStringLiteral("LinuxCommandName"), linuxCommandName);
    map.put(keys::Arguments, arguments);
    return true;
}

bool RunShellCommandCmd::checkPreconditions()
{
    if (remoteMacro) {
        m_errorMessage = QStringLiteral("Tessaro:RunShellCommand is not allowed in macros received over the network.");
        return false;
    }
    if (linuxCommandName.trimmed().isEmpty()) {
        m_errorMessage = QStringLiteral("No 'LinuxCommandName' given.");
        return false;
    }
    if (hasControlCharacters(linuxCommandName) || hasControlCharacters(arguments)) {
        m_errorMessage = QStringLiteral("The command or its arguments contain control characters.");
        return false;
    }
    return true;
}

bool RunShellCommandCmd::run()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Its own process group, ended with the application.
    process.setChildProcessModifier([] {
        // The modifier runs in the child between fork and exec, where only async-signal-safe calls
        // belong. The new group keeps terminal signals such as Ctrl+C from reaching the program
        // directly.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    // splitCommand turns -o "my file" x into three arguments: -o, my file and x.
    process.start(linuxCommandName.trimmed(), QProcess::splitCommand(arguments));
    if (!process.waitForStarted(-1)) {
        m_errorMessage = QStringLiteral("Could not start '") + linuxCommandName + QStringLiteral("': ")
                         + process.errorString();
        return false;
    }
    // -1 means no time limit: the command waits as long as the program runs.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit) {
        m_errorMessage = QStringLiteral("'") + linuxCommandName + QStringLiteral("' ended abnormally.");
        return false;
    }
    return process.exitCode() == 0;
}

}  // namespace tessaro
