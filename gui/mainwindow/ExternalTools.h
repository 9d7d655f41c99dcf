#pragma once

#include <QString>

namespace tessaro {

// The component graph's external programs. Each command is a setting
// (program path or name) started with an argument list, never through a
// shell, so no file name can change what runs:
//   "Tessaro:Preferences:ExternalPrograms:GraphLayout"      default "dot"
//   "Tessaro:Preferences:ExternalPrograms:PostScriptViewer" default "gv"
// Both return an empty text on success, else the reason.

// dot -Tps <dotFile> -o <psFile>, waited for at most timeoutMs.
QString runGraphLayout(const QString& dotFile, const QString& psFile, int timeoutMs = 60000);
// The viewer on psFile, started detached: it lives as long as the user wants.
QString openPostScriptViewer(const QString& psFile);

}  // namespace tessaro
