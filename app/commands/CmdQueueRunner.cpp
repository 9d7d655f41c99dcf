#include "app/commands/CmdQueueRunner.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdQueue.h"
#include "core/startup/MessageBox.h"

#include <QCoreApplication>

namespace tessaro {

CmdQueueRunner::CmdQueueRunner(std::unique_ptr<CmdQueue> queue, bool autoDelete)
    : m_autoDelete(autoDelete)
    , m_queue(std::move(queue))
{
}

CmdQueueRunner::~CmdQueueRunner() = default;

void CmdQueueRunner::run()
{
    try {
        m_queue->executeAll(QStringLiteral("Executing Macro ..."));
    } catch (const CmdCancelled&) {
    } catch (const CmdError& error) {
        printCommandLineError(error, QStringLiteral("ERR_CMD"), QStringLiteral("Command-line macro execution error:"));
        messageBoxWaitMode = useWaitingTime;
        messageBoxCritical(nullptr, QStringLiteral("Command-line macro execution error"), error.getMessage(), MsgOk,
                           MsgOk);
        messageBoxWaitMode = false;
        m_exitCode = 1;
        // The process ends through the event loop, so the exit handlers run.
        QCoreApplication::exit(1);
    }
    if (m_autoDelete)
        deleteLater();
}

}  // namespace tessaro
