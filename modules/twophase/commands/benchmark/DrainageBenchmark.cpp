// Drainage I on an N^3 packing of overlapping spheres (default 512, radius
// 12 voxels, porosity 0.4, radius steps of one voxel) against the
// scipy.ndimage reference of the same rules (morphology_reference.py, run on
// the same cores), which also compares every voxel of the state file. Prints
// both times, the saturations' largest difference and the peak resident
// memory of this process and of the reference.
// Usage: drainage_benchmark [N] [REFERENCE: 1 runs it, 0 skips it]

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "structure/grid/VG.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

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

using namespace tessaro;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Solid spheres of radius 12 at random centres, wrapping periodically, until
// at most 40 % of the voxels are pore. Also the bytes (x fastest) for the
// reference.
std::unique_ptr<VG> packing(int n, std::string& bytes)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    // The fixed seed repeats the same packing from run to run with the same standard library, so
    // times can be compared.
    std::mt19937 random(59);
    std::uniform_int_distribution<int> at(0, n - 1);
    const int r = 12;
    const double voxels = double(n) * n * n;
    double pore = voxels;
    // The test runs between whole spheres, so the porosity can end below 0.4 by up to the voxels
    // of the last sphere.
    while (pore > 0.4 * voxels) {
        const int cx = at(random), cy = at(random), cz = at(random);
        for (int dz = -r; dz <= r; ++dz)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    if (dx * dx + dy * dy + dz * dz > r * r)
                        continue;
                    // A negative operand would give a negative remainder, hence the added n: with
                    // n = 512, cx = 3 and dx = -12 give 503. n must be at least 12 for the sum to
                    // stay non-negative.
                    const int x = (cx + dx + n) % n, y = (cy + dy + n) % n, z = (cz + dz + n) % n;
                    // Voxels already solid from an overlapping sphere are not subtracted again, so
                    // pore stays the exact number of pore voxels.
                    if (vg->get(x, y, z) == 0) {
                        vg->set(x, y, z, 1);
                        pore -= 1.0;
                    }
                }
    }
    vg->gatherStatistics();
    bytes.resize(std::size_t(voxels));
    std::size_t i = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                bytes[i++] = char(vg->get(x, y, z));
    std::printf("packing %d^3, porosity %.4f\n", n, pore / voxels);
    return vg;
}

double peakMiB(int who)
{
    // Linux reports ru_maxrss in KiB, hence the division by 1024. For RUSAGE_CHILDREN it covers
    // children that have ended and been waited for, so that call belongs after waitForFinished.
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 512;
    const bool reference = argc > 2 ? std::atoi(argv[2]) != 0 : true;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    Config::instance().setMode(false, false);
    setProjectFolder(folder.path());
    QDir::setCurrent(folder.path());

    std::string bytes;
    // packing also fills bytes, so this has to come before the raw file is written.
    TS::instance().setVG(packing(n, bytes), 1e-6);
    const QString grid = folder.filePath(QStringLiteral("packing.raw"));
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the reference opens it.
    std::ofstream(grid.toStdString(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    // clear keeps the capacity, so shrink_to_fit follows to request its release; at N = 512 that
    // is 128 MiB.
    bytes.clear();
    bytes.shrink_to_fit();

    CapillaryPressureCmd cmd;
    SettingsMap map;
    // The surface tension, the contact angle and the voxel length given to setVG appear again in
    // the reference's arguments. A change must be made in both places, or the two compute
    // different cases.
    map.readString(QStringLiteral(
        "Mode 3\nCurvatureMethod Classic\nFileName CP.tsr\nNeighborhoodMode 26\n"
        "NonWettingPhaseReservoir 0,0,0,0,1,0\nWettingPhaseReservoir 0,0,0,0,0,1\n"
        "SaturationRadiusEnabled 0\nSaturationRadiusMin 1\nSaturationRadiusMax 10\n"
        "ExtendDomain false\nMinimalPressure 150\nStepSize 1\nWriteAllTstFiles false\n"
        "<ConstituentMaterials>\n<Material00>\nType Fluid\nName Water\n</Material00>\n"
        "<Material01>\nType Solid\nName Manual\n</Material01>\n"
        "ContactAngleMode CONSTANT_CA\nContactAngle 40\nSurfaceTension 0.07275\n"
        "<InvadingFluid>\nFluid Air\nWettability NonWetting\n</InvadingFluid>\n"
        "<ReplacedFluid>\nFluid Water\n</ReplacedFluid>\n</ConstituentMaterials>\n"));
    cmd.setRelease(Release2017);
    if (!cmd.readParameters(map))
        return 1;
    // Building the packing, writing the raw file and reading the parameters stay outside the
    // measured time.
    const Clock::time_point start = Clock::now();
    if (!cmd.run()) {
        std::printf("drainage failed: %s\n", qPrintable(cmd.getErrorMessage()));
        return 1;
    }
    const double own = seconds(start);
    const std::vector<double> saturations =
        ResultInfo(folder.filePath(QStringLiteral("CP.tsr"))).getResultMap().getDoubleVector("Saturation");
    // The peak counts from the start of the process, so it includes building the packing.
    std::printf("command: %.2f s, %zu steps, peak resident %.0f MiB\n", own, saturations.size(),
                peakMiB(RUSAGE_SELF));
    if (!reference)
        return 0;

    QProcess python;
    // Error output joins standard output, so out holds the text printed when the reference fails.
    python.setProcessChannelMode(QProcess::MergedChannels);
    const QString size = QString::number(n);
    // The reference's time includes starting its process.
    const Clock::time_point peer = Clock::now();
    python.start(QStringLiteral(TESSARO_BENCH_PYTHON),
                 {QStringLiteral(TESSARO_MORPHOLOGY_REFERENCE),
                  QStringLiteral("drainage"), grid, size, size, size, folder.filePath(QStringLiteral("CP/CP.pas")),
                  QStringLiteral("0.07275"), QStringLiteral("40"), QStringLiteral("1e-06")});
    // -1 lifts the default limit of 30 seconds. A program that cannot be started also returns
    // false.
    if (!python.waitForFinished(-1))
        return 1;
    const double theirs = seconds(peer);
    const QString out = QString::fromUtf8(python.readAll());
    std::vector<double> expected;
    // "saturations=" has 12 characters, which mid(12) skips to reach the comma-separated values.
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("saturations=")))
            for (const QString& v : line.mid(12).split(QLatin1Char(',')))
                expected.push_back(v.toDouble());
    // Different step counts start worst at 1, far above the limit of 1e-9, so agreement over the
    // common steps alone does not pass.
    double worst = expected.size() == saturations.size() ? 0.0 : 1.0;
    for (std::size_t k = 0; k < std::min(expected.size(), saturations.size()); ++k)
        worst = std::max(worst, std::abs(expected[k] - saturations[k]));
    std::printf("reference: %.2f s (exit %d, %s), peak resident %.0f MiB\n", theirs, python.exitCode(),
                python.exitCode() == 0 ? "every voxel equal" : qPrintable(out.trimmed()), peakMiB(RUSAGE_CHILDREN));
    std::printf("speed-up %.1fx, largest saturation difference %.3g over %zu steps\n", theirs / own, worst,
                expected.size());
    // Success needs both exit code 0 from the reference and saturations that agree within 1e-9.
    return python.exitCode() == 0 && worst < 1e-9 ? 0 : 1;
}
