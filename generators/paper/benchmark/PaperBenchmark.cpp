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
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void seams()
{
    const BezierCurve width = makeTuftCurve(0.006, {0.004, 0.004, 0.004}, {0.0, 0.001, 0.002}, 30);
    Domain domain;
    domain.setByVoxelNumber(Vec3<double>(0, 0, 0), 400, 300, 126, 2e-5, {true, true, false});
    TuftShape shape;
    shape.pattern = QStringLiteral("Ridge");
    shape.length = 0.008;
    shape.width = 0.006;
    const std::vector<MaskTriangle> plates = createMaskTriangles(width, width, domain, shape);
    auto start = Clock::now();
    const auto objects = createTriangleObjects(plates, 2e-5);
    const double indexed = secondsSince(start);
    start = Clock::now();
    std::size_t pairs = 0;
    for (std::size_t k = 0; k < plates.size(); ++k)
        for (std::size_t l = k + 1; l < plates.size(); ++l) {
            int shared = 0;
            for (const auto& v : plates[k].v)
                shared += v == plates[l].v[0] || v == plates[l].v[1] || v == plates[l].v[2];
            pairs += shared == 2;
        }
    const double allPairs = secondsSince(start);
    std::printf("seams: %zu plates, %zu seams (all pairs %zu, %s), index %.3f s, all pairs %.3f s\n", plates.size(),
                objects.size() - plates.size(), pairs, objects.size() - plates.size() == pairs ? "same" : "DIFFERENT",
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
    tessaro::seams();
    const double t1 = tessaro::layDown(n);
    const double t2 = tessaro::layDown(2 * n);
    std::printf("lay-down: %d fibres %.2f s, %d fibres %.2f s, ratio %.2f (at most 2.3 wanted)\n", n, t1, 2 * n, t2,
                t1 > 0.0 ? t2 / t1 : 0.0);
    return 0;
}
