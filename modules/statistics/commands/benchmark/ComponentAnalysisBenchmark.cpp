// Times the component analysis of "Substrel:ComponentAnalysis" (one slice
// labelling per slice of each axis, the volume labelling, the label grid,
// "components.txt", "components.tst", the .leS and .t32 files) against one
// whole-volume labelling of the same structure by ComponentGraph, in one run
// on all cores, and reports the memory the analysis takes beyond the
// structure (its peak resident size less the size before it).
// Usage: component_analysis_benchmark [EDGE] [SOLID_PERCENT] [REPEATS]
//   (default 512, 12, 2). Exits 1 when the analysis takes more than three
//   labellings.

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "modules/statistics/commands/ComponentAnalysisCmd.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a run does not distort the result.
double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident and peak resident size in MiB, from /proc/self/status.
double statusMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // Takes the first line that begins with the key. atof skips the blanks and stops at the unit,
    // so "VmRSS:   204800 kB" gives 200. A key that is not found gives -1.
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::string(key).size()) / 1024.0;
    return -1;
}

// On Linux, writing 5 to this file sets the peak resident size back to the current one. Without it
// VmHWM would still show the peak of building the structure or of an earlier repeat. The temporary
// stream is flushed and closed at the end of the statement.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Straight fibres of radius 3 voxels and length 120 in random directions,
// stamped as balls along their axes, until the solid share is reached.
std::unique_ptr<tessaro::VG> fibres(int n, double percent)
{
    auto vg = std::make_unique<tessaro::VG>();
    vg->resize(n, n, n);
    // The fixed seed repeats the same fibres for the same edge and percentage, which keeps timings
    // comparable between runs.
    std::mt19937_64 rng(2017);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double r = 3.0, length = 120.0;
    // For an edge of 512 and 12 percent this is 16106127 voxels. It is tested only between fibres,
    // so the last fibre may overshoot it.
    const auto target = static_cast<std::uint64_t>(percent / 100.0 * double(n) * n * n);
    std::uint64_t solid = 0;
    while (solid < target) {
        const double c[3] = {unit(rng) * n, unit(rng) * n, unit(rng) * n};
        // A uniform height cz together with a uniform angle spreads the directions evenly over the
        // sphere; two uniform angles would crowd them at the poles.
        const double cz = 2 * unit(rng) - 1, phi = 2 * M_PI * unit(rng), s = std::sqrt(1 - cz * cz);
        const double d[3] = {s * std::cos(phi), s * std::sin(phi), cz};
        // 121 balls spaced one voxel apart, which at radius 3 overlap into a closed fibre.
        for (double t = -length / 2; t <= length / 2; t += 1.0) {
            const double p[3] = {c[0] + t * d[0], c[1] + t * d[1], c[2] + t * d[2]};
            for (int z = int(std::floor(p[2] - r)); z <= int(std::ceil(p[2] + r)); ++z)
                for (int y = int(std::floor(p[1] - r)); y <= int(std::ceil(p[1] + r)); ++y)
                    for (int x = int(std::floor(p[0] - r)); x <= int(std::ceil(p[0] + r)); ++x) {
                        // Fibres are cut off at the faces and do not re-enter on the opposite
                        // side.
                        if (x < 0 || y < 0 || z < 0 || x >= n || y >= n || z >= n)
                            continue;
                        const double dx = x + 0.5 - p[0], dy = y + 0.5 - p[1], dz = z + 0.5 - p[2];
                        // Only voxels that are still empty are counted, so overlapping balls and
                        // crossing fibres do not inflate the solid share.
                        if (dx * dx + dy * dy + dz * dz <= r * r && vg->get(x, y, z) == 0) {
                            vg->set(x, y, z, 1);
                            ++solid;
                        }
                    }
        }
    }
    vg->gatherStatistics();
    return vg;
}

// Times construction, build and the component query together. The elapsed time is taken before the
// graph is destroyed, so freeing it is not included.
double labelOnce(tessaro::VG& vg, std::size_t& components)
{
    const Clock::time_point start = Clock::now();
    tessaro::ComponentGraph graph(vg, std::vector<int>{0}, true, false, false, false, 0);
    graph.build(false);
    components = graph.getComponents().size();
    return since(start);
}

}  // namespace

// Builds one structure, then in each repeat times a labelling and the full analysis of it. Returns
// 2 when the analysis itself fails, to tell that apart from the 1 for being too slow.
int main(int argc, char** argv)
{
    using namespace tessaro;
    QCoreApplication app(argc, argv);
    const int edge = argc > 1 ? std::atoi(argv[1]) : 512;
    const double percent = argc > 2 ? std::atof(argv[2]) : 12.0;
    const int repeats = argc > 3 ? std::atoi(argv[3]) : 2;
    // Settings, project and results live in this directory, which is deleted with the object at
    // the end of main.
    QTemporaryDir root;
    // Set before the first use of Config in this program.
    qputenv("TESSARO_SETTINGS_DIR", (root.path() + "/settings").toUtf8());
    Config::instance().setMode(false, false);
    QDir().mkpath(root.path() + "/project");
    setProjectFolder(root.path() + "/project");

    Clock::time_point start = Clock::now();
    TS::instance().setVG(fibres(edge, percent), 1e-6);
    ConstituentMaterial pore, solid;
    pore.setPore();
    solid.makeSolid(QStringLiteral("Fibre"));
    // IDs 0 and 1 are the two values that fibres() leaves in the grid.
    TS::instance().setConstituentMaterial(0, pore);
    TS::instance().setConstituentMaterial(1, solid);
    VG& vg = *TS::instance().getVG();
    std::printf("%d^3 fibres, solid %.3f, made in %.1f s; %d threads\n", edge,
                double(vg.voxelCount(1)) / double(vg.size()), since(start), omp_get_max_threads());

    SettingsMap parameters;
    parameters.readString(QStringLiteral("ComponentMode 0\nHistogram:NumberOfBins 10\nNeighborhoodMode 0\n"
                                         "PeriodicX false\nPeriodicY false\nPeriodicZ false\n"
                                         "ResultFileName Bench.tsr\nWriteVG32 true\n"));
    // Start values larger than any real time, so the first repeat replaces them.
    double best = 1e300, bestLabelling = 1e300;
    for (int r = 0; r < repeats; ++r) {
        std::size_t components = 0;
        const double labelling = labelOnce(vg, components);
        bestLabelling = std::min(bestLabelling, labelling);

        ComponentAnalysisCmd cmd;
        cmd.readParameters(parameters);
        const QString folder = cmd.getResultFolder();
        // Read after labelOnce has returned and its graph is gone, then followed by the peak
        // reset, so that the difference covers the analysis alone.
        const double before = statusMiB("VmRSS:");
        resetPeak();
        start = Clock::now();
        if (!cmd.analyze(folder)) {
            std::fprintf(stderr, "analysis failed: %s\n", cmd.getErrorMessage().toUtf8().constData());
            return 2;
        }
        const double analysis = since(start);
        const double peak = statusMiB("VmHWM:");
        best = std::min(best, analysis);
        // The slice counts alone, for the share they take of the analysis.
        start = Clock::now();
        // Counted again separately, after the analysis time and peak have been read, so neither
        // figure includes this extra work.
        std::vector<std::int32_t> counts;
        for (int d = 0; d < 3; ++d)
            cmd.countSliceComponents(d, edge, vg, counts);
        const double slices = since(start);
        std::printf("run %d: labelling %.3f s (%zu components), analysis %.3f s (%.2f labellings, of which "
                    "slice counts %.3f s), memory beyond the structure %.0f MiB\n",
                    r + 1, labelling, components, analysis, analysis / labelling, slices, peak - before);
    }
    // Four bytes per label plus half a byte per component voxel: an edge of 512 gives 512 + 64 =
    // 576 MiB, to compare with the measured memory.
    const double voxels = double(vg.size());
    std::printf("label grid %.0f MiB + 4-bit components grid %.0f MiB = %.0f MiB\n", voxels * 4 / 1048576.0,
                voxels / 2 / 1048576.0, voxels * 4.5 / 1048576.0);
    std::printf("best: analysis %.3f s, labelling %.3f s, ratio %.2f\n", best, bestLabelling, best / bestLabelling);
    // Compares the fastest analysis with the fastest labelling, which may come from different
    // repeats; this dampens disturbances by other processes.
    return best <= 3 * bestLabelling ? 0 : 1;
}
