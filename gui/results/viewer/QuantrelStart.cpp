/*
 * Builds the command line that opens a result file in Matlab and starts it as a detached process;
 * a failed start is logged and shown in a message box.
 */
#include "gui/results/viewer/QuantrelStart.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/MessageBox.h"
#include "solverrun/process/ScriptManager.h"

namespace tessaro {

QStringList quantrelArguments(const QString& resultFile)
{
    QString quoted = resultFile;
    // Two single quotes inside a single-quoted string stand for one, so the file it's.tsr gives
    // the call Tsr('it''s.tsr').
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString call = QStringLiteral("Tsr('") + quoted + QStringLiteral("')");
    // The environment's desktop stays open after the call has run.
    return {QStringLiteral("local"), QStringLiteral("quantrel"), QStringLiteral("--gui"), QStringLiteral("--persist"),
            QStringLiteral("--eval"), call};
}

bool openResultInQuantrel(const QString& resultFile)
{
    ScriptManager script(quantrelArguments(resultFile));
    if (script.runDetached())
        return true;
    const QString text = QStringLiteral("Error opening Matlab:\n") + script.getErrorMessage();
    logDebug("%s\n", text.toLocal8Bit().constData());
    messageBoxCritical(nullptr, QStringLiteral("Matlab"), text, MsgOk, MsgOk);
    return false;
}

}  // namespace tessaro
