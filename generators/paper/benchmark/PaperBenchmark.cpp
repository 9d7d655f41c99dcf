// The paper generator's two costs that grow with the work: the seam search
// of a tuft surface (a Ridge gives up to 20,000 plates), by the vertex index
// against comparing all pairs, and the lay-down of N against 2N fibres,
// which should grow about linearly since shares and grammage come from
// running counts. Prints times, the ratio and whether the seams agree.
//
// Usage: paper_benchmark [fibres N, default 40]

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "generators/paper/TuftGeometry.h"
#include "generators/paper/commands/ChartaneCmd.h"
#include "generators/paper/commands/PatternMaskCmd2.h"
#include "core/settings/SettingsMap.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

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

void seams()
{
    const BezierCurve width = makeTuftCurve(0.006, {0.004, 0.004, 0.004}, {0.0, 0.001, 0.002}, 30);
    Domain domain;
    // A box reaching over the curve's last cell, so every plate is kept but
    // the first four rows' (they lie before the cell): 19,200 of 20,000.
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 400, 700, 300, 2e-5, {true, true, false});
    SettingsMap parameters;
    parameters.put(QStringLiteral("Pattern"), QStringLiteral("Ridge"));
    parameters.put(QStringLiteral("Length"), 0.008);
    parameters.put(QStringLiteral("Width"), 0.006);
    parameters.put(QStringLiteral("VoxelLength"), 2e-5);
    PatternMaskCmd2 mask;
    mask.readParameters(parameters);
    const std::vector<MaskTriangle> plates = mask.createMaskTriangles(width, width, domain);
    auto start = Clock::now();
    const auto objects = createTriangleObjects(mask, plates);
    const double indexed = secondsSince(start);
    start = Clock::now();
    // The seams by comparing all pairs, in pair order: the first and second
    // vertex of k that some vertex of l equals.
    std::vector<Vec3<double>> centres;
    for (std::size_t k = 0; k < plates.size(); ++k)
        for (std::size_t l = k + 1; l < plates.size(); ++l) {
            std::vector<Vec3<double>> shared;
            for (const auto& v : plates[k].v)
                if (v == plates[l].v[0] || v == plates[l].v[1] || v == plates[l].v[2])
                    shared.push_back(v);
            if (shared.size() == 2)
                centres.push_back(Vec3<double>((shared[0].x + shared[1].x) * 0.5, (shared[0].y + shared[1].y) * 0.5,
                                               (shared[0].z + shared[1].z) * 0.5));
        }
    const double allPairs = secondsSince(start);
    bool same = objects.size() == plates.size() + centres.size();
    for (std::size_t i = 0; same && i < centres.size(); ++i) {
        const Vec3<double> p = objects[plates.size() + i]->position();
        same = std::abs(p.x - centres[i].x) + std::abs(p.y - centres[i].y) + std::abs(p.z - centres[i].z) < 1e-12;
    }
    std::printf("seams: %zu plates, %zu seams (all pairs %zu, %s), index %.3f s (under 0.5 wanted), all pairs %.3f s\n",
                plates.size(), objects.size() - plates.size(), centres.size(), same ? "same objects" : "DIFFERENT",
                indexed, allPairs);
}

double layDown(int fibres)
{
    SettingsStore& store = SettingsStore::instance();
    store.current = store.builtinDefaults;
    store.current.put("Chartane:LayDown:StoppingCriterion", "NumberOfObjects");
    store.current.put("Chartane:LayDown:NumberOfObjects", fibres);
    store.current.put("Chartane:LayDown:SaveStructure", false);
    store.current.put("Chartane:LayDown:RecordIntermediateResult", false);
    ChartaneCmd cmd;
    const auto start = Clock::now();
    if (!cmd.prepare(true) || !cmd.execute()) {
        std::printf("lay-down failed: %s\n", qPrintable(cmd.getErrorMessage()));
        std::exit(1);
    }
    return secondsSince(start);
}

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 40;
    QTemporaryDir project;
    tessaro::setProjectFolder(project.path());
    QDir::setCurrent(project.path());
    tessaro::Config::instance().setMode(false, false);
    if (!tessaro::SettingsStore::instance().loadBuiltinDefaults())
        return 1;
    std::printf("load before: %s\n", tessaro::loadAverage().c_str());
    tessaro::seams();
    const double t1 = tessaro::layDown(n);
    const double t2 = tessaro::layDown(2 * n);
    std::printf("lay-down: %d fibres %.2f s, %d fibres %.2f s, ratio %.2f (at most 2.3 wanted)\n", n, t1, 2 * n, t2,
                t1 > 0.0 ? t2 / t1 : 0.0);
    std::printf("load after: %s\n", tessaro::loadAverage().c_str());
    return 0;
}
