#pragma once

#include <QString>
#include <QStringList>

namespace tessaro {

// The dispatcher's arguments that open a result file in the numerical-
// computing environment: the call Tsr('<path>') travels as one argument,
// with the path's single quotes doubled so the path cannot end the string.
QStringList quantrelArguments(const QString& resultFile);

// Starts the environment on the result without waiting; a start failure is
// shown as "Error opening Matlab:\n" and the reason. True on success.
bool openResultInQuantrel(const QString& resultFile);

}  // namespace tessaro
