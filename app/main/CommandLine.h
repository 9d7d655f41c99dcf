#pragma once

#include "app/main/StartupOptions.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaro {

// The help text with release, revision and build date filled in.
QString usageText();

// "-h", "--help", "--version" and "--revision" as the first argument: the
// text to print and exit code 0; nothing for any other argument.
struct InfoOutput
{
    QString text;
    int exitCode = 0;
};
std::optional<InfoOutput> handleInfoOptions(const QString& firstArgument);

// Fills options from the arguments after the program name. On an error the
// text to print and exit code 1 are returned and the program ends.
std::optional<InfoOutput> parseCommandLine(const QStringList& arguments, StartupOptions& options);

}  // namespace tessaro
