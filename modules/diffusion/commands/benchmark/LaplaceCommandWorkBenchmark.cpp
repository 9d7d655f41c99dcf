// The Laplace diffusion command's own work for one direction against one
// explicit-jump diffusion solve, on an N^3 structure of overlapping random
// spheres (default 256). The command's own work is what it does around the
// solver: the structure copy and periodic path test, the deck and structure
// files, reading the solver's results and writing the result file with its
// report. It is timed with a stand-in solver that only writes a results file;
// the solve is the same command with the real solver, less that.
// Usage: laplacecommand_benchmark [N] [THREADS] [REPEATS]

#include "app/commands/benchmark/CommandWorkBenchmark.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "modules/diffusion/commands/LaplaceDiffCmd.h"
#include "structure/grid/VG.h"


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
using benchmark::Clock;
using benchmark::seconds;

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

int run(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 256;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 6;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    benchmark::CommandWorkBenchmark bench(argc, argv,
                                          "EffectiveCoefficient0 0\\nEffectiveCoefficient1 0\\n"
                                          "EffectiveCoefficient2 0.5\\nIterations 1\\nStoppingCriteriaFlag 1\\n");

    const auto built = Clock::now();
    TS::instance().setVG(spheres(n), 1e-6);
    const VG& vg = *TS::instance().getVG();
    std::printf("structure %d^3, solid fraction %.3f, built in %.2f s\n", n,
                double(vg.voxelCount(1)) / (double(n) * n * n), seconds(built));

    const auto once = [threads](const QString& file) { return runCommand(threads, file); };
    const benchmark::CommandWorkTimes t = bench.measure(repeats, QByteArray(TESSARO_PDESOLVER_DIR), once, once);
    const double own = t.own, solve = t.solve, total = t.total;
    std::printf("command's own work, one direction: %.3f s (stand-in start %.3f s taken off)\n", own, t.spawn);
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
