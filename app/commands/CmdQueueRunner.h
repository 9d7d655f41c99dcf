#pragma once

#include <QObject>

#include <memory>

namespace tessaro {

class CmdQueue;

// Runs a queue from the event loop in command-line mode. A failed command
// prints the "ERR_CMD" lines and ends the event loop with exit code 1; a
// cancellation ends the run quietly.
class CmdQueueRunner : public QObject
{
    Q_OBJECT

public:
    CmdQueueRunner(std::unique_ptr<CmdQueue> queue, bool autoDelete);
    ~CmdQueueRunner() override;

    // 0 before the run and after a run without error, 1 after an error.
    int exitCode() const { return m_exitCode; }

public slots:
    void run();

private:
    bool m_autoDelete;
    std::unique_ptr<CmdQueue> m_queue;
    int m_exitCode = 0;
};

}  // namespace tessaro
