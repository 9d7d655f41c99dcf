#pragma once

#include <QString>

namespace tessaro {

// Runs a statement in Matlab through the dispatcher's "quantrel" script with
// the arguments "local", "quantrel", the installation folder, the current
// folder, the statement and the options. Not interactive, " exit;" ends the
// statement and the call waits for Matlab; interactive, the dispatcher is told
// "Detached". False with "Error opening Matlab:\n" and the reason in error.
// An empty dispatcher is the installation's.
bool runMatlab(const QString& statement, const QString& options, bool interactive, QString& error,
               const QString& dispatcher = QString());

// Opens the result file in an interactive Matlab desktop through the
// toolbox function Tsr; a failure is shown. Quotes in the path are doubled,
// so the path stays one Matlab text.
bool openResultInMatlab(const QString& resultFile, const QString& dispatcher = QString());

// Logs the text and shows it in a critical box titled "Matlab".
void showMatlabError(const QString& text);

// The path as the inside of a single-quoted Matlab text.
QString matlabQuoted(const QString& text);

}  // namespace tessaro
