#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tessaro::testing {

struct AppProgramRun
{
    int exitCode;  // -1 when the program crashed or did not end
    QString output;  // standard output and standard error, merged
};

// Runs a program of this build in the folder, offscreen, with its settings in
// settingsFolder, and waits for it at most timeoutMs.
inline AppProgramRun runAppProgram(const QString& program, const QString& folder, const QStringList& arguments,
                                   const QString& settingsFolder, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSARO_SETTINGS_DIR", settingsFolder);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(timeoutMs));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

}  // namespace tessaro::testing
