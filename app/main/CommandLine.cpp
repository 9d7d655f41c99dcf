#include "app/main/CommandLine.h"

#include "core/results/BuildInfo.h"

namespace tessaro {

namespace {

// The text between the first "=" and the next one (or the end).
QString valueOfOption(const QString& argument)
{
    return argument.section(QLatin1Char('='), 1, 1);
}

}  // namespace

QString usageText()
{
    const QStringList lines = {
        QString(),
        QStringLiteral(" Tessaro %1 Revision %2 (%3)")
            .arg(QString::fromLatin1(BuildInfo::releaseText()), QString::fromLatin1(BuildInfo::revision()),
                 QString::fromLatin1(BuildInfo::buildDate())),
        QString(),
        QStringLiteral(" Syntax:  tessaro [options] [.tst/.tad file] [.tmc file]..."),
        QString(),
        QStringLiteral("  * If a .tst or .tad file is given, Tessaro opens this file first."),
        QStringLiteral("  * If macros (.tmc files) are given, Tessaro executes them in the order specified and exits."),
        QStringLiteral("    In that case, Tessaro runs in command line mode (no GUI)."),
        QString(),
        QStringLiteral("  Command line options:"),
        QStringLiteral("    -h, --help : print this help"),
        QStringLiteral("    --version : print Tessaro version"),
        QStringLiteral("    --revision : print Tessaro revision number"),
        QStringLiteral("    -s : run without command line progress bars"),
        QStringLiteral("    -v \"Key\" \"Value\" : assigns variables for a macro that should be executed"),
        QStringLiteral("    --create-tst=FILENAME : store final structure in .tst file"),
        QStringLiteral("    --log-file=FILENAME : write debug output to FILENAME instead of default log file"),
        QStringLiteral("    --check : checks macros for syntax errors but does not execute them"),
        QStringLiteral("    --enable-rendering: Allow saving images when macros are given on command-line"),
        QString(),
        QStringLiteral("    -mono (default), -stereo1, -stereo2 : stereo (3D) view enabled"),
        QString(),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

std::optional<InfoOutput> handleInfoOptions(const QString& firstArgument)
{
    const QString argument = firstArgument.trimmed();
    if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
        return InfoOutput{usageText(), 0};
    if (argument == QLatin1String("--version"))
        return InfoOutput{QString::fromLatin1(BuildInfo::releaseText()) + QLatin1Char('\n'), 0};
    if (argument == QLatin1String("--revision"))
        return InfoOutput{QString::fromLatin1(BuildInfo::revision()) + QLatin1Char('\n'), 0};
    return std::nullopt;
}

std::optional<InfoOutput> parseCommandLine(const QStringList& arguments, StartupOptions& options)
{
    QStringList collected;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString argument = arguments[i].trimmed();
        if (!argument.startsWith(QLatin1Char('-'))) {
            collected << argument;
            continue;
        }
        if (argument.startsWith(QLatin1String("--create-tst=")) && argument.endsWith(QLatin1String(".tst"))
            && argument.size() > 17) {
            options.createStructureFile = valueOfOption(argument);
        } else if (argument.startsWith(QLatin1String("--log-file="))) {
            options.logFile = valueOfOption(argument);
        } else if (argument == QLatin1String("-s")) {
            options.progressBars = false;
        } else if (argument == QLatin1String("-mono")) {
            options.stereoMode = 0;
        } else if (argument == QLatin1String("-stereo1")) {
            options.stereoMode = 1;
        } else if (argument == QLatin1String("-stereo2")) {
            options.stereoMode = 2;
        } else if (argument == QLatin1String("--check")) {
            options.checkOnly = true;
        } else if (argument == QLatin1String("--enable-rendering")) {
            options.enableRendering = true;
        } else if (argument == QLatin1String("-v")) {
            if (i + 2 >= arguments.size())
                return InfoOutput{QStringLiteral("invalid number of arguments"), 1};
            options.variables.put(arguments[i + 1].trimmed(), arguments[i + 2].trimmed());
            i += 2;
        } else {
            return InfoOutput{QStringLiteral("\nunknown option: %1\n\n").arg(argument), 1};
        }
    }

    for (const QString& argument : collected) {
        if (argument.endsWith(QLatin1String(".tst"))) {
            options.structureFile = argument;
        } else if (argument.endsWith(QLatin1String(".tad"))) {
            options.objectFile = argument;
        } else if (argument.endsWith(QLatin1String(".tsr"))) {
            options.resultFilePath = argument;
        } else if (argument.endsWith(QLatin1String(".tmc")) || argument.endsWith(QLatin1String(".py"))
                   || (options.checkOnly && argument.endsWith(QLatin1String(".inc")))) {
            options.macroFiles << argument;
            options.gui = false;
            options.interactive = false;
        } else {
            return InfoOutput{QStringLiteral("\nunknown argument: %1 - only .tst, .tad, .tsr, .tmc or .py files are "
                                             "valid. With --check, .inc files are valid too.\n\n")
                                  .arg(argument),
                              1};
        }
    }
    if (options.enableRendering)
        options.gui = true;
    return std::nullopt;
}

}  // namespace tessaro
