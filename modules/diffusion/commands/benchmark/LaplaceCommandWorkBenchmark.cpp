// The Laplace diffusion command's own work for one direction against one
// explicit-jump diffusion solve, on an N^3 structure of overlapping random
// spheres (default 256). The command's own work is what it does around the
// solver: the structure copy and periodic path test, the deck and structure
// files, reading the solver's results and writing the result file with its
// report. It is timed with a stand-in solver that only writes a results file;
// the solve is the same command with the real solver, less that.
// Usage: laplacecommand_benchmark [N] [THREADS] [REPEATS]

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "modules/diffusion/commands/LaplaceDiffCmd.h"
#include "structure/grid/VG.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Solid spheres of radius N/32 at random centres, wrapping periodically,
// until about 30 % of the voxels are solid (overlaps make it a little less).
std::unique_ptr<VG> spheres(int n)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    std::mt19937 random(59);
    std::uniform_int_distribution<int> at(0, n - 1);
    const int r = std::max(2, n / 32);
    const int count = static_cast<int>(0.3 * double(n) * n * n / (4.0 / 3.0 * M_PI * r * r * r));
    for (int s = 0; s < count; ++s) {
        const int cx = at(random), cy = at(random), cz = at(random);
        for (int dz = -r; dz <= r; ++dz)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    if (dx * dx + dy * dy + dz * dz <= r * r)
                        vg->set((cx + dx + n) % n, (cy + dy + n) % n, (cz + dz + n) % n, 1);
    }
    vg->gatherStatistics();
    return vg;
}

const char* const command = "Osmivar:LaplaceDiffusion";

void settings(int threads, const QString& file)
{
    SettingsMap& current = SettingsStore::instance().current;
    current = SettingsStore::instance().builtinDefaults;
    current.setPrefix(QString::fromLatin1(command));
    const QString block =
        QStringLiteral("DirectionEnabledX 0\nDirectionEnabledY 0\nDirectionEnabledZ 1\nFileName %1\n"
                       "<Parallelization>\nMode LOCAL_THREADS\nNumberOfThreads %2\n</Parallelization>\n"
                       "<ConstituentMaterials>\n<Material00>\nType Fluid\nName Manual\n</Material00>\n"
                       "<Material01>\nType Solid\nName Manual\n</Material01>\n<ChosenFluid>\nFluid Manual\n"
                       "</ChosenFluid>\n</ConstituentMaterials>\n")
            .arg(file)
            .arg(threads);
    SettingsMap parameters;
    if (!parameters.readString(block))
        throw std::runtime_error(parameters.errorText().toStdString());
    current.merge(&parameters);
    current.resetPrefix();
}

double runCommand(int threads, const QString& file)
{
    settings(threads, file);
    LaplaceDiffCmd cmd;
    const auto start = Clock::now();
    if (!cmd.prepare(false) || !cmd.execute())
        throw std::runtime_error(cmd.getErrorMessage().toStdString());
    return seconds(start);
}

void writeStandIn(const QString& folder)
{
    QFile file(folder + QStringLiteral("/TS2017PdeSolver64"));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the stand-in solver");
    file.write("#!/usr/bin/env bash\nbase=\"${1%.pde}\"\n"
               "printf 'EffectiveCoefficient0 0\\nEffectiveCoefficient1 0\\nEffectiveCoefficient2 0.5\\n"
               "Iterations 1\\nStoppingCriteriaFlag 1\\n' > \"$base.txt\"\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

int run(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 256;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 6;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("no temporary folder");
    qputenv("TESSARO_SETTINGS_DIR", work.path().toUtf8());
    QCoreApplication app(argc, argv);
    Config::instance().setMode(false, false);
    if (!SettingsStore::instance().loadBuiltinDefaults())
        throw std::runtime_error("the built-in defaults did not load");
    const QString project = work.path() + QStringLiteral("/project");
    const QString fakes = work.path() + QStringLiteral("/fakes");
    QDir().mkpath(project);
    QDir().mkpath(fakes);
    setProjectFolder(project);
    QDir::setCurrent(project);
    writeStandIn(fakes);

    const auto built = Clock::now();
    TS::instance().setVG(spheres(n), 1e-6);
    const VG& vg = *TS::instance().getVG();
    std::printf("structure %d^3, solid fraction %.3f, built in %.2f s\n", n,
                double(vg.voxelCount(1)) / (double(n) * n * n), seconds(built));

    // A bash start of the stand-in alone: the part of the stand-in run that
    // is not the command's.
    const auto spawn = Clock::now();
    QProcess standIn;
    standIn.setWorkingDirectory(work.path());
    standIn.start(fakes + QStringLiteral("/TS2017PdeSolver64"), {QStringLiteral("probe.pde")});
    standIn.waitForFinished();
    const double spawnTime = seconds(spawn);

    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", fakes.toUtf8() + ':' + path);
    double own = 1e30;
    for (int i = 0; i < repeats; ++i)
        own = std::min(own, runCommand(threads, QStringLiteral("Own.tsr")));
    own -= spawnTime;
    std::printf("command's own work, one direction: %.3f s (stand-in start %.3f s taken off)\n", own, spawnTime);

    qputenv("PATH", QByteArray(TESSARO_PDESOLVER_DIR) + ':' + path);
    const double total = runCommand(threads, QStringLiteral("Solve.tsr"));
    const double solve = total - own;
    std::printf("explicit-jump diffusion solve (%d threads): %.2f s; command with solve %.2f s\n", threads, solve,
                total);
    std::printf("own work / solve: %.2f %% (target < 5 %%)\n", 100.0 * own / solve);
    TS::instance().deleteVG();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "laplacecommand_benchmark: %s\n", error.what());
        return 1;
    }
}
