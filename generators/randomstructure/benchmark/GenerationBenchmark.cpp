// Random structure generation at production size: short fibres to a solid
// volume percentage with "AllowOverlap" and "ProhibitOverlap", and spheres
// likewise, each on one thread and on all threads. Prints objects per second
// of the whole run and, for the same final objects, the time the voxelizer
// alone needs (object by object as the loop places them, and all at once as
// the final structure is written), the ratios the generation is judged by,
// and whether the seeded structure is the same on every thread count.
//
// Usage: generation_benchmark [edge voxels, default 400] [fibre svp %, 10]
//        [sphere svp %, 30] [threads, default all cores]
// Fibres: 4 um diameter, 40 um long, isotropic; spheres: 10 um diameter;
// voxels of 1 um in a periodic cube.

#include "app/core/TS.h"
#include "core/startup/NumberOfThreads.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/randomstructure/commands/TadCreateCmd.h"
#include "generators/randomstructure/TadCreateRules.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double loadAverage()
{
    double load = -1.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(f);
    }
    return load;
}

enum class Shape { Fibres, Spheres };

SettingsMap parameters(int n, Shape shape, double svp, const char* overlap)
{
    SettingsMap map;
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, n, n, n, 1e-6, {true, true, true});
    domain.write(map, Release2017, QStringLiteral("Domain"));
    map.put(QStringLiteral("MaximalTime"), 2.0);
    map.put(QStringLiteral("OverlapMode"), QString::fromLatin1(overlap));
    map.put(QStringLiteral("StoppingCriterion"), QStringLiteral("SolidVolumePercentage"));
    map.put(QStringLiteral("SolidVolumePercentage"), svp);
    map.put(QStringLiteral("RandomSeed"), 2026);
    map.put(QStringLiteral("SaveStructure"), false);
    map.put(QStringLiteral("ResultFileName"), QStringLiteral("Generation.tsr"));
    // Material IDs need no material data-base.
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("MaterialID"));
    map.put(QStringLiteral("NumberOfGenerators"), 1);
    map.push(QStringLiteral("Generator1"));
    map.put(QStringLiteral("MaterialID"), 1);
    map.put(QStringLiteral("Probability"), 1.0);
    map.put(QStringLiteral("SpecificWeight"), 1.37);
    if (shape == Shape::Fibres) {
        map.put(QStringLiteral("Type"), QStringLiteral("ShortCircularFiberGenerator"));
        map.put(QStringLiteral("UseDTex"), false);
        map.put(QStringLiteral("DiameterLengthCoupling"), false);
        map.put(QStringLiteral("IsRounded"), false);
        map.put(QStringLiteral("CenterDistribution:Type"), 0);
        map.put(QStringLiteral("DiameterDistribution:Type"), 0);
        map.put(QStringLiteral("DiameterDistribution:Value"), 4e-6);
        map.put(QStringLiteral("LengthDistribution:Type"), 0);
        map.put(QStringLiteral("LengthDistribution:Value"), 40e-6);
        map.put(QStringLiteral("OrientationDistribution:Type"), QStringLiteral("Isotropic"));
    } else {
        map.put(QStringLiteral("Type"), QStringLiteral("SphereGenerator"));
        map.put(QStringLiteral("DiameterDistribution:Type"), 0);
        map.put(QStringLiteral("DiameterDistribution:Value"), 10e-6);
    }
    map.pop(QStringLiteral("Generator1"));
    return map;
}

struct Run
{
    double seconds = 0.0;
    double perObject = 0.0;  // voxelizer alone, object by object
    double atOnce = 0.0;     // voxelizer alone, all objects in one batch
    std::size_t objects = 0;
    double svp = 0.0;
    std::uint32_t hash = 0;
};

// The framework's order: read, check, preconditions, adjust, run.
bool generate(SettingsMap map, Run& out)
{
    TS::instance().deleteVG();
    TS::instance().clearTAD();
    TadCreateCmd cmd(int(TadCreateVariant::Nemavo));
    const auto start = Clock::now();
    if (!cmd.readParameters(map) || !cmd.checkParameters() || !cmd.checkPreconditions() || !cmd.adjustParameters()
        || !cmd.run()) {
        std::fprintf(stderr, "generation failed: %s\n", cmd.getErrorMessage().toLocal8Bit().constData());
        return false;
    }
    out.seconds = secondsSince(start);
    out.objects = TS::instance().getTADObjects().size();
    out.svp = cmd.getResultMap().getDouble(QStringLiteral("SolidVolumePercentage"));
    out.hash = TS::instance().getVG()->dataHash();
    return true;
}

// The final objects again through a fresh voxelizer of the run's kind, on
// the same thread count: once as the loop adds them and once as a batch.
void voxelizeAlone(const Domain& domain, int threads, Run& run)
{
    const std::vector<BaseTAD*> objects = TS::instance().getTADObjects();
    {
        VG grid;
        grid.resize(domain.getNX(), domain.getNY(), domain.getNZ());
        Voxelizer voxelizer(&grid, nullptr, &domain, threads);
        const auto start = Clock::now();
        for (std::size_t i = 0; i < objects.size(); ++i)
            voxelizer.addToVG(objects[i], 1, std::int32_t(i + 1));
        run.perObject = secondsSince(start);
    }
    VG grid;
    grid.resize(domain.getNX(), domain.getNY(), domain.getNZ());
    Voxelizer voxelizer(&grid, nullptr, &domain, threads);
    std::vector<VoxelizeItem> items;
    for (std::size_t i = 0; i < objects.size(); ++i)
        items.push_back({objects[i], 1, std::int32_t(i + 1)});
    const auto start = Clock::now();
    voxelizer.addObjectsToVG(items);
    run.atOnce = secondsSince(start);
}

struct Case
{
    const char* label;
    Shape shape;
    const char* overlap;
};

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    using namespace tessaro;
    const int n = argc > 1 ? std::atoi(argv[1]) : 400;
    const double fibreSvp = argc > 2 ? std::atof(argv[2]) : 10.0;
    const double sphereSvp = argc > 3 ? std::atof(argv[3]) : 30.0;
    const int cores = int(std::thread::hardware_concurrency());
    const int all = argc > 4 ? std::atoi(argv[4]) : std::max(1, cores);

    // Result files and settings stay in a folder of the run's own.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    qputenv("TESSARO_SETTINGS_DIR", (folder.path() + QStringLiteral("/settings")).toLocal8Bit());
    QCoreApplication app(argc, argv);

    std::printf("%d^3 periodic voxels of 1 um, %d cores, threads 1 and %d (the voxelizer uses at most %d), "
                "load average %.1f\n",
                n, cores, all, Voxelizer::maxThreads, loadAverage());
    const Case cases[] = {{"short fibres", Shape::Fibres, "AllowOverlap"},
                          {"short fibres", Shape::Fibres, "ProhibitOverlap"},
                          {"spheres", Shape::Spheres, "AllowOverlap"},
                          {"spheres", Shape::Spheres, "ProhibitOverlap"}};
    bool same = true;
    double allowSeconds[2][2] = {};
    int threadCounts[2] = {1, all};
    for (int c = 0; c < 4; ++c) {
        const Case& k = cases[c];
        const double svp = k.shape == Shape::Fibres ? fibreSvp : sphereSvp;
        const SettingsMap map = parameters(n, k.shape, svp, k.overlap);
        Domain domain;
        domain.setByVoxelNumber({0, 0, 0}, n, n, n, 1e-6, {true, true, true});
        Run runs[2];
        for (int t = 0; t < 2; ++t) {
            setNumberOfThreads(threadCounts[t]);
            if (!generate(map, runs[t]))
                return 1;
            voxelizeAlone(domain, threadCounts[t], runs[t]);
            const Run& r = runs[t];
            std::printf("%-12s %-15s %2d threads: %zu objects, %.2f %% solid in %.2f s = %.0f objects/s; "
                        "voxelizer alone %.2f s by object, %.2f s at once; run / voxelizer %.2f, %.2f "
                        "(load %.1f)\n",
                        k.label, k.overlap, threadCounts[t], r.objects, r.svp, r.seconds,
                        double(r.objects) / r.seconds, r.perObject, r.atOnce, r.seconds / r.perObject,
                        r.seconds / r.atOnce, loadAverage());
            std::fflush(stdout);
        }
        std::printf("%-12s %-15s speed-up of %d threads %.2f, structures %s (hash %08x)\n", k.label, k.overlap,
                    all, runs[0].seconds / runs[1].seconds, runs[0].hash == runs[1].hash ? "identical" : "DIFFER",
                    unsigned(runs[0].hash));
        same = same && runs[0].hash == runs[1].hash;
        const int s = k.shape == Shape::Fibres ? 0 : 1;
        if (c % 2 == 0) {
            allowSeconds[s][0] = runs[0].seconds;
            allowSeconds[s][1] = runs[1].seconds;
        } else {
            std::printf("%-12s ProhibitOverlap / AllowOverlap: %.2f on 1 thread, %.2f on %d threads\n", k.label,
                        runs[0].seconds / allowSeconds[s][0], runs[1].seconds / allowSeconds[s][1], all);
        }
        std::fflush(stdout);
    }
    TS::instance().deleteVG();
    TS::instance().clearTAD();
    return same ? 0 : 1;
}
