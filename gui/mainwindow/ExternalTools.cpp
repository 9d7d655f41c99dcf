/*
 * Starts two external programs named in the current settings: one that turns a graph file into
 * PostScript and is waited for, and a viewer that is left running. Both take their program from
 * program() and report a failure as text, so a caller can chain them and show the first text that
 * is not empty.
 */
#include "gui/mainwindow/ExternalTools.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"

#include <QProcess>

namespace tessaro {

namespace {

// A missing key and a blank setting both give the fallback, so clearing the setting brings the
// default back.
QString program(const char* key, const char* fallback)
{
    SettingsMap& current = SettingsStore::instance().current;
    const QString name = QStringLiteral("Tessaro:Preferences:ExternalPrograms:") + QLatin1String(key);
    const QString value = current.contains(name) ? current.getString(name).trimmed() : QString();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

}  // namespace

QString runGraphLayout(const QString& dotFile, const QString& psFile, int timeoutMs)
{
    const QString tool = program("GraphLayout", "dot");
    QProcess process;
    process.start(tool, {QStringLiteral("-Tps"), dotFile, QStringLiteral("-o"), psFile});
    if (!process.waitForStarted())
        return QStringLiteral("The graph-layout program '") + tool + QStringLiteral("' could not be started: ")
               + process.errorString();
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait gives the killed program time to end before process is destroyed on
        // return.
        process.kill();
        process.waitForFinished();
        return QStringLiteral("The graph-layout program '") + tool + QStringLiteral("' did not finish within ")
               + QString::number(timeoutMs / 1000.0) + QStringLiteral(" s.");
    }
    // Both tests are needed, since an exit code means something only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("The graph-layout program '") + tool + QStringLiteral("' failed with exit code ")
               + QString::number(process.exitCode()) + QStringLiteral(": ")
               + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return QString();
}

QString openPostScriptViewer(const QString& psFile)
{
    const QString viewer = program("PostScriptViewer", "gv");
    if (!QProcess::startDetached(viewer, {psFile}))
        return QStringLiteral("The PostScript viewer '") + viewer + QStringLiteral("' could not be started.");
    return QString();
}

}  // namespace tessaro
