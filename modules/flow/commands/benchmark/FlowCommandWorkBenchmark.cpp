// The explicit-jump flow command's own work for one direction against one
// solve of the real solver, on an N^3 fibre structure (default 256).
// The command's own work is what it does around the solver: the structure
// copy and flow-path test, the deck and structure files, reading the solver's
// results and rewriting the result file with the report. It is timed with a
// stand-in solver that only writes a results file; the solve is the same
// command with the real solver, less that.
// A converged solve on 256^3 takes hours; ITERATIONS > 0 caps the solve, and
// since a converged solve runs at least as many iterations, the ratio to the
// capped solve bounds the ratio to a converged one from above.
// Usage: flowcommand_benchmark [N] [THREADS] [REPEATS] [ITERATIONS]

#include "app/commands/benchmark/CommandWorkBenchmark.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "modules/flow/commands/DORizizeCmd.h"
#include "modules/statistics/components/Connectivity.h"
#include "structure/grid/VG.h"


#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace tessaro;
using benchmark::Clock;
using benchmark::seconds;

// Straight fibres of radius 2.5 voxels, alternately along x and y at random
// positions, wrapping periodically, until about 15 % of the voxels are solid.
std::unique_ptr<VG> fibres(int n)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> at(0.0, n);
    const double r = 2.5;
    const double perFibre = 3.14159265358979 * r * r * n;
    const int count = static_cast<int>(0.15 * double(n) * n * n / perFibre);
    const int reach = static_cast<int>(std::ceil(r));
    for (int f = 0; f < count; ++f) {
        const bool alongX = f % 2 == 0;
        const double a0 = at(random);
        const double z0 = at(random);
        for (int dz = -reach; dz <= reach; ++dz)
            for (int da = -reach; da <= reach; ++da) {
                const int z = static_cast<int>(std::floor(z0)) + dz;
                const int a = static_cast<int>(std::floor(a0)) + da;
                const double ez = z + 0.5 - z0;
                const double ea = a + 0.5 - a0;
                if (ez * ez + ea * ea > r * r)
                    continue;
                const int zz = (z % n + n) % n;
                const int aa = (a % n + n) % n;
                for (int t = 0; t < n; ++t) {
                    if (alongX)
                        vg->set(t, aa, zz, 1);
                    else
                        vg->set(aa, t, zz, 1);
                }
            }
    }
    vg->gatherStatistics();
    return vg;
}

const char* const command = "Hydrelo:SolveDORizize";

void settings(int threads, const QString& file, int iterations)
{
    SettingsMap& current = SettingsStore::instance().current;
    current = SettingsStore::instance().builtinDefaults;
    current.setPrefix(QString::fromLatin1(command));
    const QString block = QStringLiteral(
        "<SolverData>\nDirectionEnabledX 0\nDirectionEnabledY 0\nDirectionEnabledZ 1\nFileName %1\n%3"
        "<Parallelization>\nMode LOCAL_THREADS\nNumberOfThreads %2\n</Parallelization>\n</SolverData>\n"
        "<ConstituentMaterials>\nTemperature 293.15\n<Material00>\nType Fluid\nName Manual\n<FluidProperties>\n"
        "Density 1.2\nViscosity 1.8e-5\n</FluidProperties>\n</Material00>\n<Material01>\nType Solid\nName Manual\n"
        "</Material01>\n<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 1.8e-5\n</ChosenFluid>\n"
        "</ConstituentMaterials>\n")
                              .arg(file)
                              .arg(threads)
                              .arg(iterations > 0 ? QStringLiteral("UseMaxIterations true\nMaxNumberOfIterations %1\n")
                                                        .arg(iterations)
                                                  : QString());
    SettingsMap parameters;
    if (!parameters.readString(block))
        throw std::runtime_error(parameters.errorText().toStdString());
    current.merge(&parameters);
    current.resetPrefix();
}

double runCommand(int threads, const QString& file, int iterations)
{
    settings(threads, file, iterations);
    DORizizeCmd cmd(QStringLiteral("Hydrelo"), DORizizeCmd::EJ, DORizizeCmd::Stokes);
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
    const int iterations = argc > 4 ? std::max(0, std::atoi(argv[4])) : 0;
    benchmark::CommandWorkBenchmark bench(argc, argv,
                                          "PhysicalFlowPermeabilitiesZ 1e-12\\nPhysicalMeanVelocityZ 1e-3\\n"
                                          "PhysicalPressureDifference 0.02\\nIterations 1\\nStoppingCriteriaFlag 1\\n");

    const auto built = Clock::now();
    TS::instance().setVG(fibres(n), 1e-6);
    VG& vg = *TS::instance().getVG();
    std::printf("structure %d^3, solid fraction %.3f, built in %.2f s\n", n,
                double(vg.voxelCount(1)) / (double(n) * n * n), seconds(built));

    // Two of the pieces on their own.
    double copyTime = 1e30;
    double pathTime = 1e30;
    for (int i = 0; i < repeats; ++i) {
        auto start = Clock::now();
        VG copy(vg);
        copyTime = std::min(copyTime, seconds(start));
        std::array<bool, 16> fluid{};
        fluid[0] = true;
        int closed = -1;
        start = Clock::now();
        checkConnectivityMarkClosed(copy, {0, 0, 0, 0, 2, 3}, fluid, 0, closed);
        pathTime = std::min(pathTime, seconds(start));
    }
    std::printf("structure copy %.3f s, flow-path test %.3f s\n", copyTime, pathTime);

    const benchmark::CommandWorkTimes t = bench.measure(
        repeats, QByteArray(TESSARO_PDESOLVER_DIR),
        [threads](const QString& file) { return runCommand(threads, file, 0); },
        [threads, iterations](const QString& file) { return runCommand(threads, file, iterations); });
    const double own = t.own, solve = t.solve, total = t.total;
    std::printf("command's own work, one direction: %.3f s (stand-in start %.3f s taken off)\n", own, t.spawn);

    const QString cap = iterations > 0 ? QStringLiteral(" capped at %1 iterations").arg(iterations) : QString();
    std::printf("explicit-jump Stokes solve%s (%d threads): %.2f s; command with solve %.2f s\n",
                cap.toUtf8().constData(), threads, solve, total);
    std::printf("own work / solve%s: %.2f %% (target < 10 %%)\n", iterations > 0 ? " (upper bound)" : "",
                100.0 * own / solve);
    TS::instance().deleteVG();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "flowcommand_benchmark: %s\n", error.what());
        return 1;
    }
}
