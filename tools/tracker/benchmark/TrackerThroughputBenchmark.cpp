// Tracker throughput: Brownian particles of 1 um diameter through an N^3
// fibre structure (default 128, 1 um voxels) and its Stokes flow, with the
// single-process program at 1 and 8 threads and the MPI program on 2
// processes x 4 threads. Reports particles per second per thread and the two
// ratios the tracker should reach: 8 threads at least 0.7 of the one-thread
// rate per thread, 2 x 4 at least 0.8 of the 8-thread rate.
// The flow is solved once into the work folder and reused by later calls.
// The time is the tracker's own "Simulating particles" step (SolveTotal in
// its run report), the slowest process's for the MPI run.
// Usage: tracker_benchmark [N] [PARTICLES] [FOLDER]

#include "core/settings/SettingsMap.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace tessaro::tracker {
namespace {

namespace fs = std::filesystem;

constexpr double h = 1e-6;  // m

// Straight fibres of radius 3 voxels alternately along x and y, periodic,
// until about 10 % of the voxels are solid; the first and last 8 layers
// along the flow stay open for the release and the outlet.
void writeStructure(const fs::path& path, int n)
{
    VG grid;
    grid.resize(n, n, n);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> at(0.0, n);
    std::uniform_real_distribution<double> depth(8.0 + 3.0, n - 8.0 - 3.0);
    const double r = 3.0;
    const int count = static_cast<int>(0.10 * double(n) * n * n / (3.14159265358979 * r * r * n));
    for (int f = 0; f < count; ++f) {
        const bool alongX = f % 2 == 0;
        const double a0 = at(random);
        const double z0 = depth(random);
        for (int dz = -3; dz <= 3; ++dz)
            for (int da = -3; da <= 3; ++da) {
                const int z = static_cast<int>(std::floor(z0)) + dz;
                const int a = static_cast<int>(std::floor(a0)) + da;
                const double ez = z + 0.5 - z0;
                const double ea = a + 0.5 - a0;
                if (ez * ez + ea * ea > r * r)
                    continue;
                const int aw = (a % n + n) % n;
                for (int t = 0; t < n; ++t)
                    alongX ? grid.set(t, aw, z, 1) : grid.set(aw, t, z, 1);
            }
    }
    VolumeFileTST file(QString::fromStdString(path.string()));
    if (!file.writeStructure(grid, h))
        throw std::runtime_error("cannot write " + path.string());
}

int runProgram(const QString& program, const QStringList& arguments, const fs::path& folder,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "%s did not finish\n", qPrintable(program));
        return -1;
    }
    if (process.exitCode() != 0)
        std::fprintf(stderr, "%s", process.readAll().constData());
    return process.exitCode();
}

void solveFlow(const fs::path& folder)
{
    SettingsMap deck;
    deck.put("Equation", "STOKES");
    deck.put("GeometryDescriptionFile", "structure.tst");
    deck.put("SolutionOutputFile", "flow.vap");
    deck.put("ResultsFileName", "FlowResults.txt");
    deck.put("FlowDirection", "z");
    deck.put("VelocityInterpolation", "CENTER");
    deck.put("VoxelLength", h);
    deck.put("PhysicalViscosity", 1.8e-5);
    deck.put("PhysicalDensity", 1.2);
    deck.put("PressureDifference", "1");
    deck.put("MeanVelocity", 0.05);
    deck.put("MaxIterationNumber", "2000");
    deck.put("StoppingTolerance", "1e-3");
    deck.put("StoppingToleranceType", "ExplicitJump");
    deck.put("NumberOfThreads", "8");
    deck.put("OutputPrecisionFloat", "1");
    deck.writeFile(QString::fromStdString((folder / "Flow.pde").string()), false, true);
    if (runProgram(QStringLiteral(TESSARO_PDESOLVER_PROGRAM), {QStringLiteral("Flow.pde")}, folder) != 0)
        throw std::runtime_error("the flow solve failed");
}

void writeParticles(const fs::path& path, int n, long count)
{
    std::mt19937 random(54321);
    std::uniform_real_distribution<double> at(0.0, n * h);
    ParticleFile file(QString::fromStdString(path.string()));
    file.open(ParticleFile::writeMode, true);
    for (long i = 0; i < count; ++i) {
        ParticleRecord record{};
        record.id = i + 1;
        record.type = 0;
        record.position[0] = at(random);
        record.position[1] = at(random);
        record.position[2] = 2.0 * h;
        record.status = -1;
        record.multiplicity = 1;
        file.writeParticle(record);
    }
    file.close();
}

void writeDeck(const fs::path& folder, int processes, int threads)
{
    ParticleSimulationInput in;
    in.voxelLength = h;
    in.flowDirection = 2;
    in.fluidDensity = 1.2;
    in.kinematicViscosity = 1.5e-5;
    in.temperature = 293.15;
    in.brownianMotion = true;
    in.materials[1].makeSolid(QStringLiteral("Fibre"));
    in.storeCollisions = true;
    in.maximalNumberOfTimeSteps = 1000000;
    in.geometryFileName = QStringLiteral("structure.tst");
    in.momentsFileName = QStringLiteral("flow.vap");
    in.initialParticlesFileName = QStringLiteral("initial.tpp");
    in.particlesFileName = QStringLiteral("TrackerFinalParticles.tpp");
    in.trajectoriesFileName = QStringLiteral("Trajectories.tpt");
    in.collisionsFileName = QStringLiteral("CollisionCount.dci");
    in.projectDirectory = QString::fromStdString(folder.string());
    in.numberOfProcesses = processes;
    in.numberOfThreads = threads;
    in.randomSeed = 7;
    in.distribution.radiusMode = ParticleVarMode::PerType;
    in.distribution.diffusivityMode = ParticleVarMode::Calculated;
    ParticleType type;
    type.probability = 1.0;
    type.radius = 0.5e-6;
    type.collisionRadius = 0.5e-6;
    type.depositionRadius = 0.5e-6;
    type.density = 1000.0;
    in.distribution.types = {type};
    in.distribution.materialIDs = {1};
    in.distribution.collisionModel[1] = CollisionModel::Caught;
    SettingsMap map;
    in.write(map);
    map.writeFile(QString::fromStdString((folder / "tracker.pde").string()), true, false);
}

// The largest value on the run report's SolveTotal line (one per process).
double solveSeconds(const fs::path& log)
{
    std::ifstream in(log);
    std::string line;
    double seconds = -1.0;
    while (std::getline(in, line)) {
        const std::size_t at = line.find("Runtime:");
        if (at == std::string::npos || line.find("SolveTotal ", at) == std::string::npos)
            continue;
        std::string values = line.substr(line.find("SolveTotal ", at) + 11);
        std::replace(values.begin(), values.end(), ',', ' ');
        std::istringstream numbers(values);
        double v = 0.0;
        while (numbers >> v)
            seconds = std::max(seconds, v);
    }
    return seconds;
}

double track(const fs::path& folder, int processes, int threads)
{
    writeDeck(folder, processes, threads);
    fs::remove(folder / "Tracker.log");
    int code = 0;
    if (processes == 1) {
        code = runProgram(QStringLiteral(TESSARO_TRACKER_PROGRAM), {QStringLiteral("tracker.pde")}, folder);
    } else {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A root login (containers) needs Open MPI's consent.
        environment.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT"), QStringLiteral("1"));
        environment.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"), QStringLiteral("1"));
        environment.insert(QStringLiteral("OMPI_MCA_rmaps_base_oversubscribe"), QStringLiteral("1"));
        environment.insert(QStringLiteral("OMP_NUM_THREADS"), QString::number(threads));
        code = runProgram(QStringLiteral(TESSARO_MPIEXEC),
                          {QStringLiteral("-np"), QString::number(processes), QStringLiteral("--bind-to"),
                           QStringLiteral("none"), QStringLiteral(TESSARO_MPI_TRACKER_PROGRAM),
                           QStringLiteral("tracker.pde")},
                          folder, environment);
    }
    if (code != 0)
        throw std::runtime_error("the tracker run failed");
    return solveSeconds(folder / "Tracker.log");
}

int benchmarkMain(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 128;
    const long particles = argc > 2 ? std::atol(argv[2]) : 100000;
    const fs::path folder = fs::absolute(argc > 3 ? argv[3] : "tracker_benchmark");
    fs::create_directories(folder);
    if (!fs::exists(folder / "flow.vap") || !fs::exists(folder / "structure.tst")) {
        writeStructure(folder / "structure.tst", n);
        solveFlow(folder);
    }
    writeParticles(folder / "initial.tpp", n, particles);

    const double one = track(folder, 1, 1);
    const double eight = track(folder, 1, 8);
    const double rateOne = particles / one;
    const double rateEight = particles / eight / 8.0;
    std::printf("grid %d^3, %ld particles\n", n, particles);
    std::printf("1 thread:      %8.2f s, %10.1f particles/s per thread\n", one, rateOne);
    std::printf("8 threads:     %8.2f s, %10.1f particles/s per thread (%.2f of one thread; goal 0.7)\n", eight,
                rateEight, rateEight / rateOne);
#ifdef TESSARO_MPI_TRACKER_PROGRAM
    const double mpi = track(folder, 2, 4);
    const double rateMpi = particles / mpi / 8.0;
    std::printf("2 x 4 threads: %8.2f s, %10.1f particles/s per thread (%.2f of 8 threads; goal 0.8)\n", mpi, rateMpi,
                rateMpi / rateEight);
#endif
    return 0;
}

}  // namespace
}  // namespace tessaro::tracker

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return tessaro::tracker::benchmarkMain(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
