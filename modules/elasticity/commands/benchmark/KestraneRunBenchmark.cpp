// Times the elasticity command's own work around a VOX run on an EDGE^3
// two-material laminate: checks, through-path tests, material file, deck and
// structure file, the dispatcher and the reading back, with a stand-in solver
// that only answers with an effective-matrix file.
// Usage: kestrane_run_benchmark [EDGE] [REPEATS]   (default 256, 3)

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "modules/elasticity/commands/KestraneCmd.h"
#include "structure/grid/VG.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

// Prepares a private folder, a grid and a stored parameter set once, then times prepare and
// execute for each repeat. The exit code is 0 even if a run fails; the printed line tells the
// outcome.
int main(int argc, char** argv)
{
    using namespace tessaro;
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, so a mistyped repeat count prints no runs at
    // all.
    const int edge = argc > 1 ? std::atoi(argv[1]) : 256;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir root;
    // Set before the first use of Config and SettingsStore in this program, so that settings go to
    // the temporary folder.
    qputenv("TESSARO_SETTINGS_DIR", (root.path() + "/settings").toUtf8());
    Config::instance().setMode(false, false);
    QDir().mkpath(root.path() + "/bin");
    QDir().mkpath(root.path() + "/project");
    QFile fake(root.path() + "/bin/Dovuvazo2017-ROD64");
    fake.open(QIODevice::WriteOnly);
    fake.write("#!/usr/bin/env bash\nfor i in 1 2 3 4 5 6; do echo \"Matrix:Stiffness:Strain:$i 1,0,0,0,0,0\"; "
               "done > effectiveMatrix.krf\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", (root.path() + "/bin:").toUtf8() + qgetenv("PATH"));
    setProjectFolder(root.path() + "/project");

    auto grid = std::make_unique<VG>();
    grid->resize(edge, edge, edge);
    // The integer division fixes the layer boundary: an edge of 256 gives 85 planes of material 1
    // and 171 of material 2.
    for (int z = 0; z < edge; ++z)
        for (int y = 0; y < edge; ++y)
            for (int x = 0; x < edge; ++x)
                grid->set(x, y, z, x < edge / 3 ? 1 : 2);
    // Has to follow the last set call, so that the statistics describe the finished laminate. The
    // next line moves the grid away, and the local pointer is null from then on.
    grid->gatherStatistics();
    TS::instance().setVG(std::move(grid), 1e-6);

    SettingsMap given;
    given.readString(QStringLiteral(
        "SolverData:ResultFileName Bench.tsr\nSolverData:Parallelization:Mode SEQUENTIAL\nSolverData:Tolerance 1e-4\n"
        "SolverData:MaxNumberOfIterations 10\nSolverData:MaximalSolverRunTime 2\nSolverData:IterativeMethod CG\n"
        "SolverData:LoadType Strain\nSolverData:LoadCaseEnabledXX true\nSolverData:LoadCaseEnabledYY true\n"
        "SolverData:LoadCaseEnabledZZ true\nSolverData:LoadCaseEnabledYZ true\nSolverData:LoadCaseEnabledXZ true\n"
        "SolverData:LoadCaseEnabledXY true\nPostProcessing:AngleResolution 10\n"));
    KestraneCmd parameters(KestraneCmd::VOX);
    given.resetPrefix();
    parameters.readParameters(given);
    for (int id : {1, 2}) {
        MaterialLaw law;
        law.reset();
        law.setYoungsModuli({id == 1 ? 1.0 : 10.0, 0, 0});
        law.setPoissonRatios({0.3, 0, 0});
        parameters.materials()[std::size_t(id)].setManualSolid();
        parameters.mechanicalProperties()[id].setCurrent(law);
    }
    SettingsMap& current = SettingsStore::instance().current;
    // The parameters are stored under the command's name in the current settings. The fresh
    // commands in the loop are given no parameters directly, so prepare depends on this block.
    current.setPrefix(parameters.name());
    parameters.writeParameters(current);
    current.resetPrefix();

    for (int r = 0; r < repeats; ++r) {
        KestraneCmd run(KestraneCmd::VOX);
        const auto start = std::chrono::steady_clock::now();
        // A failed prepare skips execute, so the time printed for a failed run may cover the
        // preparation alone.
        const bool ok = run.prepare(false) && run.execute();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("edge %d run %d: %s in %.3f s%s%s\n", edge, r + 1, ok ? "done" : "failed", seconds,
                    ok ? "" : ": ", ok ? "" : run.getErrorMessage().toUtf8().constData());
    }
    return 0;
}
