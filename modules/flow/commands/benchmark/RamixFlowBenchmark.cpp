// The adaptive-tree flow solver against the explicit-jump Stokes solver on
// one random fibre structure, both run through their desktop commands with
// the real programs:
// - compare: an N^3 periodic cube (default 128, voxels of 1 um) of short
//   straight fibres from the structure generator, 10 % solid, fixed seed;
//   "Hydrelo:SolveRamixStokes" with refinement and "Hydrelo:SolveDORizize"
//   (explicit jump), the same thread count, flow along z, periodic sides.
//   Each solver runs once with its ordinary stopping rule and once much
//   longer: the adaptive tree for three times the ordinary run's iterations
//   with its error estimate switched off (so the reference does not rest on
//   the estimate that stopped the ordinary run), the explicit jump with a
//   tolerance ten times tighter. The long run's permeability stands for the
//   converged value, and the ordinary run must lie within 1 % of it. Prints
//   permeability, wall time, cell count against the N^3 voxels, and the
//   ratio of the two permeabilities (meant to be within 2 %);
// - scaling: the ordinary adaptive-tree run at 1, 2, 4, 8 and 15 threads (or
//   the list given), wall times and speed-ups against one thread.
// Wall time is the solver program's run as the command clocks it; the
// command with its own work (structure files, flow-path test, results) is
// printed beside it.
//
// Usage: ramixflow_benchmark [N] [THREADS] [MODE] [TIGHT] [THREAD LIST] [REFINEMENT]
//   MODE: compare, scaling or both (default compare)
//   TIGHT: 1 runs the long reference runs (default), 0 skips them
//   THREAD LIST: comma-separated thread counts of the scaling mode
//   REFINEMENT: ENABLED (the desktop's preset, default) or
//     MANUAL:<threshold>:<count>, the dialog's manual refinement
// Cells: the solver's "NumberOfCells" (cells of the finest level) and the
// tree's node count after the last refinement (every level), both against
// the N^3 voxels the explicit-jump solver works on.
// RAMIXFLOW_BENCHMARK_FOLDER=<folder> works there and keeps every deck and
// result file (the adaptive-tree decks are <name>_z.pde in
// <folder>/project/<name>/).
// The solver programs are looked up on PATH after the build folders named
// at compile time; the dispatcher sits beside this program.

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "modules/flow/commands/DORizizeCmd.h"
#include "modules/flow/commands/RamixStokesCmd.h"
#include "modules/flow/commands/tests/FibreGeneration.h"
#include "structure/grid/VG.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readLine()).section(QLatin1Char(' '), 0, 2);
}

std::string load() { return loadAverage().toStdString(); }

// Short straight fibres, 4 um thick and 40 um long, isotropic, overlapping,
// to 10 % of the volume of an n^3 periodic cube of 1 um voxels.
void generateFibres(int n)
{
    testing::FibreDeck deck;
    deck.edge = n;
    deck.diameter = 4e-6;
    deck.length = 40e-6;
    deck.seed = 2026;
    deck.maximalTime = 2.0;
    deck.specificWeight = 1.37;
    QString error;
    if (!testing::generateFibreStructure(deck, error))
        throw std::runtime_error("fibre generation failed: " + error.toStdString());
}

// "SolverData" keys of the refinement argument.
QString refinementKeys(const std::string& text)
{
    if (text == "ENABLED")
        return QStringLiteral("Refinement ENABLED\n");
    const QStringList parts = QString::fromStdString(text).split(QLatin1Char(':'));
    bool thresholdOk = false;
    bool countOk = false;
    const double threshold = parts.size() == 3 ? parts[1].toDouble(&thresholdOk) : 0.0;
    const int count = parts.size() == 3 ? parts[2].toInt(&countOk) : 0;
    if (parts.size() != 3 || parts[0] != QLatin1String("MANUAL") || !thresholdOk || !countOk || threshold <= 0.0
        || count < 0)
        throw std::runtime_error("refinement: '" + text + "' is neither ENABLED nor MANUAL:<threshold>:<count>");
    return QStringLiteral("Refinement MANUAL\nThreshold %1\nNumberOfRefinements %2\n").arg(threshold).arg(count);
}

QString refinement = QStringLiteral("Refinement ENABLED\n");

// The tree's node count of the last "Ramix rf" line of the solver log.
long long treeNodes(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read the solver log " + log.toStdString());
    long long nodes = -1;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).simplified();
        if (!line.startsWith(QLatin1String("Ramix rf ")))
            continue;
        const QStringList words = line.split(QLatin1Char(' '));
        const qsizetype at = words.indexOf(QStringLiteral("cells"));
        bool ok = false;
        if (at >= 0 && at + 1 < words.size()) {
            const long long value = words[at + 1].toLongLong(&ok);
            if (ok)
                nodes = value;
        }
    }
    if (nodes < 0)
        throw std::runtime_error("no refinement line in the solver log " + log.toStdString());
    return nodes;
}

const QString materials = QStringLiteral(
    "<ConstituentMaterials>\nTemperature 293.15\n<Material00>\nType Fluid\nName Manual\n<FluidProperties>\n"
    "Density 1.2\nViscosity 1.8e-5\n</FluidProperties>\n</Material00>\n<Material01>\nType Solid\nName Manual\n"
    "</Material01>\n<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 1.8e-5\n</ChosenFluid>\n"
    "</ConstituentMaterials>\n");

// The command's built-in block with the given "SolverData" keys over it:
// flow along z only, every side periodic, no added inlet or outlet. The
// solver files stay (the node count is read from the log); they go with the
// run's folder.
void settings(const char* command, const QString& solverKeys, int threads)
{
    SettingsMap& current = SettingsStore::instance().current;
    current = SettingsStore::instance().builtinDefaults;
    current.setPrefix(QString::fromLatin1(command));
    const QString block =
        QStringLiteral("<SolverData>\nDirectionEnabledX 0\nDirectionEnabledY 0\nDirectionEnabledZ 1\n"
                       "AddInletOutlet 0\nNormalBcType Periodic\nDiscardTemporaryFiles 0\n%1"
                       "<Parallelization>\nMode LOCAL_THREADS\nNumberOfThreads %2\n</Parallelization>\n"
                       "</SolverData>\n")
            .arg(solverKeys)
            .arg(threads)
        + materials;
    SettingsMap parameters;
    if (!parameters.readString(block))
        throw std::runtime_error(parameters.errorText().toStdString());
    current.merge(&parameters);
    current.resetPrefix();
}

struct Run
{
    double permeability = 0.0;  // k_zz, m^2
    double solve = 0.0;         // the solver program's wall time, s
    double command = 0.0;       // the whole command, s
    long long cells = 0;
    long long nodes = 0;  // every level; the finest level only in `cells`
    int iterations = 0;
    QString stop;
    QString load;
};

// Ordinary rule: the error bound of 1 % the desktop sets; with iterations
// > 0 that many iterations and no error bound.
Run runRamix(int threads, int iterations, const QString& file)
{
    const QString stopping =
        iterations > 0
            ? QStringLiteral("UseErrorBound false\nUseMaxIterations true\nMaxNumberOfIterations %1\n").arg(iterations)
            : QStringLiteral("UseErrorBound true\nErrorBound 0.01\nUseMaxIterations false\n");
    settings("Hydrelo:SolveRamixStokes",
             QStringLiteral("FileName %1\nUseTolerance false\n").arg(file) + stopping + refinement, threads);
    RamixStokesCmd cmd(QStringLiteral("Hydrelo"), false, false);
    const auto start = Clock::now();
    if (!cmd.prepare(false) || !cmd.execute())
        throw std::runtime_error("adaptive-tree run: " + cmd.getErrorMessage().toStdString());
    Run run;
    run.command = seconds(start);
    const RamixFlowResults& r = cmd.results();
    if (!r.evaluated[2] || !r.flowPossible[2])
        throw std::runtime_error("adaptive-tree run: no flow along z");
    run.permeability = r.permeability[2][2];
    run.solve = r.runtime[2];
    run.cells = r.numberOfCells[2];
    run.iterations = r.iterations[2];
    run.stop = r.stoppingCriterion[2];
    run.load = loadAverage();
    const QString stem = QFileInfo(file).completeBaseName();
    run.nodes = treeNodes(QDir(getProjectFolder()).filePath(stem + QLatin1Char('/') + stem + QStringLiteral("_z.log")));
    return run;
}

// Ordinary rule: the built-in tolerance 1e-3; tight: 1e-4.
Run runExplicitJump(int threads, bool tight, const QString& file, long long voxels)
{
    settings("Hydrelo:SolveDORizize",
             QStringLiteral("FileName %1\nUseTolerance true\nTolerance %2\nUseResidual false\n")
                 .arg(file)
                 .arg(tight ? 1e-4 : 1e-3),
             threads);
    DORizizeCmd cmd(QStringLiteral("Hydrelo"), DORizizeCmd::EJ, DORizizeCmd::Stokes);
    const auto start = Clock::now();
    if (!cmd.prepare(false) || !cmd.execute())
        throw std::runtime_error("explicit-jump run: " + cmd.getErrorMessage().toStdString());
    Run run;
    run.command = seconds(start);
    const ResultInfo info(QDir(getProjectFolder()).absoluteFilePath(file));
    if (!info.isValid())
        throw std::runtime_error("explicit-jump run: the result file " + file.toStdString() + " does not read");
    SettingsMap results = info.getResultMap();
    run.permeability = results.getDouble(keys::Permeability[8], 0.0);
    run.solve = results.getDouble(keys::RuntimeXYZ[2], 0.0);
    run.iterations = results.getInt(keys::IterationsXYZ[2], 0);
    run.stop = results.getString(keys::StoppingCriteria[2], QString());
    run.cells = run.nodes = voxels;
    run.load = loadAverage();
    if (!(run.permeability > 0.0))
        throw std::runtime_error("explicit-jump run: no permeability in the result map");
    return run;
}

void print(const char* label, const Run& run, long long voxels)
{
    std::printf("%-26s k = %.6e m^2  solve %9.2f s  command %9.2f s  cells %10lld (%.3f), nodes %10lld (%.3f) of "
                "%lld voxels  iterations %d  stopped: %s  load %s\n",
                label, run.permeability, run.solve, run.command, run.cells, double(run.cells) / double(voxels),
                run.nodes, double(run.nodes) / double(voxels), voxels, run.iterations, qPrintable(run.stop),
                qPrintable(run.load));
    std::fflush(stdout);
}

double deviation(const Run& run, const Run& reference) { return run.permeability / reference.permeability - 1.0; }

void compare(int threads, bool tight, long long voxels)
{
    std::printf("\n== compare, %d threads ==\n", threads);
    const Run ramix = runRamix(threads, 0, QStringLiteral("RamixStokes.tsr"));
    print("adaptive tree", ramix, voxels);
    const Run jump = runExplicitJump(threads, false, QStringLiteral("ExplicitJump.tsr"), voxels);
    print("explicit jump", jump, voxels);
    if (tight) {
        const Run ramixTight = runRamix(threads, 3 * ramix.iterations, QStringLiteral("RamixStokesLong.tsr"));
        print("adaptive tree (long)", ramixTight, voxels);
        const Run jumpTight = runExplicitJump(threads, true, QStringLiteral("ExplicitJumpTight.tsr"), voxels);
        print("explicit jump (tight)", jumpTight, voxels);
        std::printf("adaptive tree against its long run: %+.3f %% (meant within 1 %%)\n",
                    100.0 * deviation(ramix, ramixTight));
        std::printf("explicit jump against its tight run: %+.3f %% (meant within 1 %%)\n",
                    100.0 * deviation(jump, jumpTight));
        std::printf("reference runs: k(adaptive tree) / k(explicit jump) = %.4f\n",
                    ramixTight.permeability / jumpTight.permeability);
    }
    std::printf("k(adaptive tree) / k(explicit jump) = %.4f (meant within 2 %% of 1)\n",
                ramix.permeability / jump.permeability);
    std::printf("cells: adaptive tree finest / voxels = %.3f, nodes / voxels = %.3f (meant below 1); solve time "
                "adaptive tree / explicit jump = %.3f (meant below 1)\n",
                double(ramix.cells) / double(voxels), double(ramix.nodes) / double(voxels), ramix.solve / jump.solve);
}

void scaling(const std::vector<int>& counts, long long voxels)
{
    std::printf("\n== scaling of the adaptive-tree run ==\n");
    std::vector<Run> runs;
    for (int threads : counts) {
        runs.push_back(runRamix(threads, 0, QStringLiteral("RamixScaling%1.tsr").arg(threads)));
        print(qPrintable(QStringLiteral("adaptive tree, %1 threads").arg(threads)), runs.back(), voxels);
    }
    std::printf("%8s %12s %12s %10s %14s %s\n", "threads", "solve [s]", "command [s]", "speed-up", "k [m^2]",
                "load");
    for (std::size_t i = 0; i < runs.size(); ++i)
        std::printf("%8d %12.2f %12.2f %10.2f %14.6e %s\n", counts[i], runs[i].solve, runs[i].command,
                    runs.front().solve / runs[i].solve, runs[i].permeability, qPrintable(runs[i].load));
    std::printf("speed-ups are against the first row (%d threads)\n", counts.front());
}

std::vector<int> threadList(const char* text)
{
    std::vector<int> counts;
    for (const QString& part : QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int value = part.trimmed().toInt(&ok);
        if (!ok || value < 1)
            throw std::runtime_error("thread list: '" + part.toStdString() + "' is not a positive count");
        counts.push_back(value);
    }
    if (counts.empty())
        throw std::runtime_error("thread list is empty");
    return counts;
}

int run(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 128;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 15;
    const std::string mode = argc > 3 ? argv[3] : "compare";
    const bool tight = argc > 4 ? std::atoi(argv[4]) != 0 : true;
    const std::vector<int> counts = threadList(argc > 5 ? argv[5] : "1,2,4,8,15");
    const std::string refinementText = argc > 6 ? argv[6] : "ENABLED";
    refinement = refinementKeys(refinementText);
    if (n < 8 || threads < 1 || (mode != "compare" && mode != "scaling" && mode != "both"))
        throw std::runtime_error("usage: ramixflow_benchmark [N >= 8] [THREADS >= 1] [compare|scaling|both] "
                                 "[TIGHT 0|1] [THREAD LIST] [ENABLED|MANUAL:<threshold>:<count>]");

    // Settings, project and result files in a folder of the run's own; a
    // folder named in RAMIXFLOW_BENCHMARK_FOLDER keeps them, decks included.
    QTemporaryDir temporary;
    const QString kept = QString::fromLocal8Bit(qgetenv("RAMIXFLOW_BENCHMARK_FOLDER"));
    if (!kept.isEmpty() && !QDir().mkpath(kept))
        throw std::runtime_error("cannot create " + kept.toStdString());
    if (kept.isEmpty() && !temporary.isValid())
        throw std::runtime_error("no temporary folder");
    const QString workPath = kept.isEmpty() ? temporary.path() : QDir(kept).absolutePath();
    qputenv("TESSARO_SETTINGS_DIR", workPath.toUtf8());
    QCoreApplication app(argc, argv);
    Config::instance().setMode(false, false);
    if (!SettingsStore::instance().loadBuiltinDefaults())
        throw std::runtime_error("the built-in defaults did not load");
    const QString project = workPath + QStringLiteral("/project");
    QDir().mkpath(project);
    setProjectFolder(project);
    QDir::setCurrent(project);
    qputenv("PATH", QByteArray(TESSARO_RAMIX_DIR) + ':' + QByteArray(TESSARO_PDESOLVER_DIR) + ':' + qgetenv("PATH"));

    const long long voxels = (long long)n * n * n;
    std::printf("ramixflow_benchmark: %d^3 fibres, %d threads, mode %s, refinement %s, load %s\n", n, threads,
                mode.c_str(), refinementText.c_str(), load().c_str());
    const auto built = Clock::now();
    generateFibres(n);
    const VG& vg = *TS::instance().getVG();
    std::printf("structure %dx%dx%d, solid fraction %.4f, generated in %.2f s\n", vg.nx(), vg.ny(), vg.nz(),
                1.0 - double(vg.voxelCount(0)) / double(voxels), seconds(built));
    std::fflush(stdout);

    if (mode == "compare" || mode == "both")
        compare(threads, tight, voxels);
    if (mode == "scaling" || mode == "both")
        scaling(counts, voxels);
    std::printf("load at the end %s\n", load().c_str());
    TS::instance().deleteVG();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ramixflow_benchmark: %s\n", error.what());
        return 1;
    }
}
