#pragma once

#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <iostream>

namespace tessaro::testing {

struct AppProgramRun
{
    int exitCode;  // -1 when the program crashed or did not end
    QString output;  // standard output and standard error, merged
};

// Starts a program of this build in the folder, offscreen, with its settings
// in settingsFolder, its output channels merged; for a test that acts while
// it runs.
inline void startAppProgram(QProcess& process, const QString& program, const QString& folder,
                            const QStringList& arguments, const QString& settingsFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSARO_SETTINGS_DIR", settingsFolder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
}

// Runs a program as startAppProgram starts it and waits for it at most
// timeoutMs.
inline AppProgramRun runAppProgram(const QString& program, const QString& folder, const QStringList& arguments,
                                   const QString& settingsFolder, int timeoutMs)
{
    QProcess process;
    startAppProgram(process, program, folder, arguments, settingsFolder);
    EXPECT_TRUE(process.waitForFinished(timeoutMs));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

// Runs a check script of the source tree (path relative to it) with this
// build's Python on the arguments; its output is printed so a passing run
// still shows the figures it compared.
inline AppProgramRun runPythonCheck(const QString& python, const QString& script, const QStringList& arguments,
                                    int timeoutMs)
{
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(python, QStringList{QString::fromUtf8(testpaths::sourceDir()) + QLatin1Char('/') + script} + arguments);
    EXPECT_TRUE(check.waitForFinished(timeoutMs)) << script.toStdString();
    const AppProgramRun run{check.exitStatus() == QProcess::NormalExit ? check.exitCode() : -1,
                            QString::fromUtf8(check.readAll())};
    std::cout << run.output.toStdString();
    return run;
}

// Runs the program with "-s" on the macros in the project folder, then on a
// macro that writes the structure's hash, and gives that hash (0 after a
// reported failure). A generation that takes minutes under the sanitizers
// needs more than the default wait.
inline std::uint32_t replayedStructureHash(const QString& program, const QString& project, const QStringList& macros,
                                           int timeoutMs = 120000)
{
    QFile macro(project + "/hash.tmc");
    EXPECT_TRUE(macro.open(QIODevice::WriteOnly));
    macro.write("<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:Hash { FileName hash.tsr }\n</Macro>\n");
    macro.close();
    QFile::remove(project + "/hash.tsr");
    const AppProgramRun run = runAppProgram(program, project, QStringList{"-s"} + macros + QStringList{"hash.tmc"},
                                            project + "/settings", timeoutMs);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    QFile result(project + "/hash.tsr");
    if (!result.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no hash written:\n" << run.output.toStdString();
        return 0;
    }
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("<ResultMap>\\s+Hash\\s+(\\d+)")).match(QString::fromUtf8(result.readAll()));
    EXPECT_TRUE(match.hasMatch());
    return match.captured(1).toUInt();
}

}  // namespace tessaro::testing
