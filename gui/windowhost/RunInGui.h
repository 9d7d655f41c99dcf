#pragma once

#include <QString>

namespace tessaro {

class Cmd;

// The dialog executor of window mode: prepares the command, then records it
// (run false) or executes it (run true), opens a written result file and
// reports every failure in a critical box titled with the command's module.
// A non-empty module word (the panel's, "Hydrelo" for the flow panel) shows
// that module's start page in the main window while the command runs; the
// window's load and save entries pass an empty one. A record-only request
// ends after its information box. True when recorded or run successfully.
bool runInGui(Cmd& cmd, bool run, const QString& module);

// The same without a module word.
inline bool runInGui(Cmd& cmd, bool run)
{
    return runInGui(cmd, run, QString());
}

}  // namespace tessaro
