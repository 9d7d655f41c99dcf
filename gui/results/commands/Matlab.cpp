/*
 * Starts Matlab by handing a statement, with fixed leading arguments, to a ScriptManager that runs
 * the dispatcher script. openResultInMatlab quotes the file name, calls runMatlab and shows a
 * failure; runMatlab itself just returns the error text, so a caller can report it in its own way.
 */
#include "gui/results/commands/Matlab.h"

#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "solverrun/process/ScriptManager.h"

#include <QDir>

namespace tessaro {

QString matlabQuoted(const QString& text)
{
    QString quoted = text;
    // it's becomes it''s, which Matlab reads as one quote inside the text.
    return quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
}

bool runMatlab(const QString& statement, const QString& options, bool interactive, QString& error,
               const QString& dispatcher)
{
    QString command = statement;
    // run() waits for the script, so a Matlab left open would keep the call from returning.
    if (!interactive)
        command += QStringLiteral(" exit;");
    const QStringList arguments{QStringLiteral("local"), QStringLiteral("quantrel"), getInstallationFolder(),
                                QDir::currentPath(), command, options};
    ScriptManager script(dispatcher.isEmpty() ? Config::instance().getDispatcherScript() : dispatcher, arguments);
    const bool ok = interactive ? script.runDetached() : script.run();
    if (ok)
        return true;
    error = QStringLiteral("Error opening Matlab:\n") + script.getErrorMessage();
    return false;
}

bool openResultInMatlab(const QString& resultFile, const QString& dispatcher)
{
    QString error;
    if (runMatlab(QStringLiteral("Tsr('") + matlabQuoted(resultFile) + QStringLiteral("')"),
                  QStringLiteral("-desktop"), true, error, dispatcher))
        return true;
    showMatlabError(error);
    return false;
}

void showMatlabError(const QString& text)
{
    logDebug("%s\n", text.toUtf8().constData());
    messageBoxCritical(nullptr, QStringLiteral("Matlab"), text, MsgOk, MsgOk);
}

}  // namespace tessaro
