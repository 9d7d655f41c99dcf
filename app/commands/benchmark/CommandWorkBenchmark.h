#pragma once

// What the solver commands' own-work benchmarks share: a settings folder
// with the built-in defaults, a project folder as the current folder, and
// a stand-in for the PDE solver that only writes a results file. A
// command's own work (structure copy and path test, deck and structure
// files, reading the results, the result file and report) is the command
// run with the stand-in, less the stand-in's own start; the solve is one
// run with the real solver, less that work.

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace tessaro::benchmark {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct CommandWorkTimes
{
    double own = 0.0;    // the best of the stand-in runs, less the stand-in's start
    double spawn = 0.0;  // the stand-in's start alone
    double solve = 0.0;  // the real solver's run less the own work
    double total = 0.0;  // the command with the real solver
};

class CommandWorkBenchmark
{
public:
    // `standInResults` is the results file the stand-in writes beside its
    // deck ("Key value" lines the command reads back).
    CommandWorkBenchmark(int& argc, char** argv, const char* standInResults)
    {
        if (!m_work.isValid())
            throw std::runtime_error("no temporary folder");
        qputenv("TESSARO_SETTINGS_DIR", m_work.path().toUtf8());
        m_app.emplace(argc, argv);
        Config::instance().setMode(false, false);
        if (!SettingsStore::instance().loadBuiltinDefaults())
            throw std::runtime_error("the built-in defaults did not load");
        m_project = m_work.path() + QStringLiteral("/project");
        m_fakes = m_work.path() + QStringLiteral("/fakes");
        QDir().mkpath(m_project);
        QDir().mkpath(m_fakes);
        setProjectFolder(m_project);
        QDir::setCurrent(m_project);
        writeStandIn(standInResults);
    }

    // `run(resultFile)` runs the command once and returns its seconds.
    CommandWorkTimes measure(int repeats, const QByteArray& solverFolder,
                             const std::function<double(const QString&)>& runOwn,
                             const std::function<double(const QString&)>& runSolve) const
    {
        CommandWorkTimes times;
        const auto spawn = Clock::now();
        QProcess standIn;
        standIn.setWorkingDirectory(m_work.path());
        standIn.start(m_fakes + QStringLiteral("/TS2017PdeSolver64"), {QStringLiteral("probe.pde")});
        standIn.waitForFinished();
        times.spawn = seconds(spawn);

        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", m_fakes.toUtf8() + ':' + path);
        times.own = 1e30;
        for (int i = 0; i < std::max(1, repeats); ++i)
            times.own = std::min(times.own, runOwn(QStringLiteral("Own.tsr")));
        times.own -= times.spawn;

        qputenv("PATH", solverFolder + ':' + path);
        times.total = runSolve(QStringLiteral("Solve.tsr"));
        times.solve = times.total - times.own;
        qputenv("PATH", path);
        return times;
    }

private:
    void writeStandIn(const char* results) const
    {
        QFile file(m_fakes + QStringLiteral("/TS2017PdeSolver64"));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the stand-in solver");
        file.write(QByteArray("#!/usr/bin/env bash\nbase=\"${1%.pde}\"\nprintf '") + results + "' > \"$base.txt\"\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QTemporaryDir m_work;
    std::optional<QCoreApplication> m_app;
    QString m_project;
    QString m_fakes;
};

}  // namespace tessaro::benchmark
