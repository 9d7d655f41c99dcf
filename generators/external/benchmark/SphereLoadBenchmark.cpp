// Loading a packer's object file of N equal spheres (1,000,000 by default)
// through "Psammel:RozoDezovaz" in re-discretising mode, against the
// voxelizer alone on the same spheres held in memory: at most 1.5 times the
// time wanted, and a peak memory at most 64 MB above the grid and the objects.
// Prints the figures with the load average before and after.
//
// Usage: sphere_load_benchmark [spheres, default 1000000] [threads, default: all]

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/NumberOfThreads.h"
#include "core/startup/SettingsStore.h"
#include "generators/external/commands/StipavoBinsCmd.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/voxelizer/Voxelizer.h"

#include <QCoreApplication>

#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int n = 400;          // grid edge in voxels
constexpr double h = 1e-6;      // voxel length
// Two voxels, so a sphere covers about 33.5 voxels; a million of them add up to roughly half of
// the 64 million voxels in the grid.
constexpr double radius = 2e-6;

// The first three fields are the averages over 1, 5 and 15 minutes. If the file cannot be read,
// the strings stay empty and only the two blanks come back.
std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak resident memory since the last reset, in MB.
double peakMB()
{
    // The kernel gives VmHWM in kB: atof skips the blanks after the six-character label and stops
    // at the unit, so 204800 kB yields 200. Without such a line the result is 0.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

// The fixed seed makes runs comparable. Keeping the centres one radius away from the faces leaves
// each sphere wholly inside the box, but nothing stops spheres from overlapping one another.
std::vector<Vec3<double>> centres(int count)
{
    std::mt19937_64 random(2017);
    std::uniform_real_distribution<double> along(radius, n * h - radius);
    std::vector<Vec3<double>> c(static_cast<std::size_t>(count));
    for (auto& p : c)
        p = Vec3<double>(along(random), along(random), along(random));
    return c;
}

// The object file as the packer leaves it, written line by line.
void writePacking(const QString& path, const std::vector<Vec3<double>>& c)
{
    std::FILE* f = std::fopen(path.toLocal8Bit().constData(), "w");
    if (!f)
        std::exit(1);
    // The grid size and voxel length here have to agree with those in rediscretising() and with
    // the domain of the voxelizer-only phase, or the two timings would cover different work.
    std::fprintf(f, "NumberOfObjects %zu\nWorld:NX %d\nWorld:NY %d\nWorld:NZ %d\nWorld:OriginX 0\nWorld:OriginY 0\n"
                    "World:OriginZ 0\nWorld:VoxelLength %.17g\nWorld:WorldMode 0\n\n",
                 c.size(), n, n, n, h);
    // Seventeen significant digits bring back the exact double, so the loaded spheres equal those
    // in memory. Object numbers start at 1, as do the IDs given to the voxelizer in the other
    // phase.
    for (std::size_t i = 0; i < c.size(); ++i)
        std::fprintf(f, "<Object%zu>\n  Type Sphere\n  Position %.17g, %.17g, %.17g\n  Radius %.17g\n  MaterialID 1\n"
                        "</Object%zu>\n",
                     i + 1, c[i].x, c[i].y, c[i].z, radius, i + 1);
    std::fclose(f);
}

// Describes one sphere type, hence the single entry in each distribution list. The restart name
// shares its base "Big" with the folder and object file that main() writes, so a rename has to
// touch both places.
SettingsMap rediscretising(int count)
{
    SettingsMap map;
    map.put("ResultFileName", "Again.tsr");
    map.put("NumberOfBalls", count);
    map.put("NumberOfMaxSteps", 100000);
    map.put("MaximalTime", 0.01);
    map.put("PackingDensity", 0.3);
    map.put("RandomSeed", 3);
    map.put("SphereDrawType", 1);
    map.put("MaterialMode", "MaterialID");
    map.put("MaterialIDMode", "MaterialIDPerObjectType");
    map.put("NX", n);
    map.put("NY", n);
    map.put("NZ", n);
    map.put("VoxelLength", h);
    map.put("SizeDistribution:Probability", std::vector<double>{1.0});
    map.put("SizeDistribution:Diameter", std::vector<double>{2 * radius});
    map.put("SizeDistribution:MaterialIDs", std::vector<std::int32_t>{1});
    map.put("PackFromFile", 1);
    map.put("RestartFileName", "Big.tsr");
    map.put("SaveStructure", false);
    return map;
}

}  // namespace
}  // namespace tessaro

// Writes the packing once, runs the two phases one after the other in child processes and compares
// their figures. The wanted limits are only printed: missing them, or a failed phase, still ends
// with exit code 0.
int main(int argc, char** argv)
{
    using namespace tessaro;
    QCoreApplication app(argc, argv);
    // Line buffering has to be set before the first output. It leaves no finished line in the
    // buffer for fork() to duplicate, and it gets a child's message out although _exit() does not
    // flush stdio.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // hardware_concurrency() may return 0 when the number is unknown, hence the lower bound of 1.
    const int threads = argc > 2 ? std::atoi(argv[2]) : int(std::max(1u, std::thread::hardware_concurrency()));
    setNumberOfThreads(threads);
    QTemporaryDir project;
    setProjectFolder(project.path());
    QDir::setCurrent(project.path());
    Config::instance().setMode(false, false);
    if (!SettingsStore::instance().loadBuiltinDefaults())
        return 1;
    ConstituentMaterialsHost::install(&TS::instance());
    std::printf("load before: %s\n", loadAverage().c_str());

    // Made before the forks, so both children work on the same centres and their cost falls into
    // neither timing.
    const std::vector<Vec3<double>> c = centres(count);
    QDir().mkpath(project.path() + "/Big");
    auto start = Clock::now();
    writePacking(project.path() + "/Big/Big.tad", c);
    std::printf("%d spheres written in %.2f s\n", count, secondsSince(start));

    // Each phase in a process of its own, so that neither inherits the
    // other's heap: times and peaks come back through a pipe.
    struct Phase
    {
        double seconds = 0.0;
        double peak = 0.0;  // MB above the process's memory at the start
        double objects = 0.0;
    };
    const auto inChild = [](auto body) {
        int fds[2];
        if (pipe(fds) != 0)
            std::exit(1);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const Phase result = body();
            // Phase is just three doubles, so its raw bytes can cross the pipe between two copies
            // of the same program, and they fit into a single write.
            if (write(fds[1], &result, sizeof result) != sizeof result)
                _exit(1);
            // _exit() skips destructors and exit handlers; the temporary project folder and the
            // application object belong to the parent, which still needs them.
            _exit(0);
        }
        // The parent must give up its write end before reading, otherwise read() would wait
        // forever for a child that died without writing. With no writer left it returns 0, and
        // seconds becomes -1 as the mark of failure.
        close(fds[1]);
        Phase result;
        if (read(fds[0], &result, sizeof result) != sizeof result)
            result.seconds = -1.0;
        close(fds[0]);
        int status = 0;
        // Waiting here also keeps the next phase from starting while this one still uses processor
        // time and memory.
        waitpid(pid, &status, 0);
        return result;
    };

    const Phase loading = inChild([&] {
        // Taken first, so that memory inherited from the parent is subtracted from the peak.
        const double base = peakMB();
        SettingsMap map = rediscretising(count);
        StipavoBinsCmd cmd(0);
        const auto t0 = Clock::now();
        Phase p;
        // The steps run in this order and stop at the first that fails. The zero-filled Phase
        // still goes through the pipe then, so a failed load shows up as 0 spheres in 0.00 s.
        if (!(cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run())) {
            std::printf("loading failed: %s\n", qPrintable(cmd.getErrorMessage()));
            return p;
        }
        p.seconds = secondsSince(t0);
        p.peak = peakMB() - base;
        p.objects = double(TS::instance().getTADObjects().size());
        return p;
    });
    const Phase alone = inChild([&] {
        const double base = peakMB();
        // The voxelizer is handed plain pointers into this vector, which therefore is declared
        // outside the voxelizer's scope and outlives it.
        std::vector<std::unique_ptr<SphereTAD>> spheres;
        spheres.reserve(c.size());
        for (const auto& p : c)
            spheres.push_back(std::make_unique<SphereTAD>(p, radius));
        VG grid;
        grid.resize(n, n, n);
        Domain domain;
        domain.setByVoxelNumber(Vec3<double>(0, 0, 0), n, n, n, h, {false, false, false});
        // Spheres, grid and domain are ready by now, so the time covers the voxelizer alone, while
        // the peak still includes them.
        const auto t0 = Clock::now();
        {
            // The inner scope destroys the voxelizer before the clock is read, so work done in its
            // destructor counts as well.
            Voxelizer voxelizer(&grid, nullptr, &domain, std::clamp(threads, 1, Voxelizer::maxThreads));
            for (std::size_t i = 0; i < spheres.size(); ++i)
                voxelizer.addToVG(spheres[i].get(), 1, std::int32_t(i + 1));
        }
        Phase p;
        p.seconds = secondsSince(t0);
        p.peak = peakMB() - base;
        p.objects = double(spheres.size());
        return p;
    });
    // Loading in 12 s against 10 s gives a ratio of 1.20. The ratio is printed as 0 when the
    // second phase has no positive time, which avoids dividing by zero.
    std::printf("%.0f spheres into %d^3 voxels: loading %.2f s, voxelizer alone %.2f s, ratio %.2f (at most 1.5 "
                "wanted); peak memory loading %.0f MB, grid and objects alone %.0f MB, %.0f MB more (under 64 "
                "wanted); %d threads\n",
                loading.objects, n, loading.seconds, alone.seconds, alone.seconds > 0 ? loading.seconds / alone.seconds : 0.0,
                loading.peak, alone.peak, loading.peak - alone.peak, threads);
    std::printf("load after: %s\n", loadAverage().c_str());
    ConstituentMaterialsHost::install(nullptr);
    return 0;
}
