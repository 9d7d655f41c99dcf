#pragma once

#include "core/testsupport/TestDir.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace tessaro::importtest {

// Whether Debian's interpreter imports every module of the list.
inline bool pythonHas(const char* modules)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    return !python.isEmpty() &&
           QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import ") + QLatin1String(modules)}) == 0;
}

// Runs code in the test folder; its standard output. A failure names the
// interpreter's standard error.
inline std::string runPython(const std::string& code, bool& ok)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(testing::testDir().string()));
    process.start(QStringLiteral(TESSARO_PYTHON), QStringList{QStringLiteral("-c"), QString::fromStdString(code)});
    ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok)
        ADD_FAILURE() << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

inline QString testPath(const char* name)
{
    return QString::fromStdString((testing::testDir() / name).string());
}

}  // namespace tessaro::importtest
