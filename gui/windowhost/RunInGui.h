#pragma once

#include <QString>

namespace tessaro {

class Cmd;

// The dialog executor of window mode: prepares the command, then records it
// (run false) or executes it (run true), shows pageText in the main window
// while it runs, opens a written result file and reports every failure in a
// critical box titled with the command's module. True on success.
bool runInGui(Cmd& cmd, bool run, const QString& pageText);

// The same for a record-only or run request of a module panel without page.
inline bool runInGui(Cmd& cmd, bool run)
{
    return runInGui(cmd, run, QString());
}

}  // namespace tessaro
