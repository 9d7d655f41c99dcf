// Times Skeletonizer::thin on a generated 512^3 fibre structure, in one run
// on all cores, against scikit-image's skeletonize_3d on the same voxels
// (goal: at least 3x faster), and compares the two skeletons' numbers of end
// points (one 26-neighbour) and of junction clusters (26-connected groups of
// voxels with three or more neighbours).
// Usage: skeletonizer_benchmark [EDGE] [SOLID_PERCENT] (default 512, 10).
// Exits 1 when the counts differ, 2 when the goal is missed.

#include "app/core/TS.h"
#include "modules/skeletons/Skeletonizer.h"
#include "structure/grid/VG8.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

using namespace tessaro;

// Straight fibres of radius 3 and length 120 in random directions, stamped
// as balls along their axes, until the solid share is reached.
void fibres(VG8& vg, double percent)
{
    const int n = vg.nx();
    std::mt19937_64 rng(2017);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double r = 3.0, length = 120.0;
    const auto target = static_cast<std::uint64_t>(percent / 100.0 * double(n) * n * n);
    std::uint64_t solid = 0;
    while (solid < target) {
        const double c[3] = {unit(rng) * n, unit(rng) * n, unit(rng) * n};
        const double cz = 2 * unit(rng) - 1, phi = 2 * M_PI * unit(rng), s = std::sqrt(1 - cz * cz);
        const double d[3] = {s * std::cos(phi), s * std::sin(phi), cz};
        for (double t = -length / 2; t <= length / 2; t += 1.0) {
            const double p[3] = {c[0] + t * d[0], c[1] + t * d[1], c[2] + t * d[2]};
            for (int z = int(std::floor(p[2] - r)); z <= int(std::ceil(p[2] + r)); ++z)
                for (int y = int(std::floor(p[1] - r)); y <= int(std::ceil(p[1] + r)); ++y)
                    for (int x = int(std::floor(p[0] - r)); x <= int(std::ceil(p[0] + r)); ++x) {
                        if (x < 0 || y < 0 || z < 0 || x >= n || y >= n || z >= n)
                            continue;
                        const double dx = x - p[0], dy = y - p[1], dz = z - p[2];
                        if (dx * dx + dy * dy + dz * dz <= r * r && vg.get(x, y, z) == 0) {
                            vg.set(x, y, z, 1);
                            ++solid;
                        }
                    }
        }
    }
}

// Times the peer on the fibres, then counts both skeletons; prints: seconds,
// then end points and junction clusters of the peer and of ours.
const char* const kPeerScript = R"(
import sys, time, numpy as np
from scipy import ndimage
from skimage.morphology import skeletonize_3d
n = int(sys.argv[1])
fibres = np.fromfile('fibres.raw', dtype=np.uint8).reshape(n, n, n)
t = time.perf_counter()
peer = skeletonize_3d(fibres)
seconds = time.perf_counter() - t
del fibres
def counts(skel):
    skel = skel > 0
    neighbours = ndimage.convolve(skel.astype(np.uint8), np.ones((3, 3, 3), np.uint8), mode='constant') - skel
    ends = int((skel & (neighbours == 1)).sum())
    clusters = ndimage.label(skel & (neighbours >= 3), structure=np.ones((3, 3, 3)))[1]
    return ends, clusters, int(skel.sum())
mine = np.fromfile('skeleton.raw', dtype=np.uint8).reshape(n, n, n)
print('%.6f %d %d %d %d %d %d' % ((seconds,) + counts(peer) + counts(mine)))
)";

using Clock = std::chrono::steady_clock;

bool writeRaw(const QString& path, const VG8& vg)
{
    QFile file(path);
    const qint64 bytes = qint64(vg.nx()) * vg.ny() * vg.nz();
    return file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(vg.data()), bytes) == bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 512;
    const double percent = argc > 2 ? std::atof(argv[2]) : 10.0;
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    qputenv("TESSARO_SETTINGS_DIR", root.path().toUtf8());
    VG8 vg(n, n, n);
    fibres(vg, percent);
    if (!writeRaw(root.path() + "/fibres.raw", vg))
        return 1;
    std::printf("skeletonizer_benchmark %d, %.1f %% solid: threads available %d\n", n, percent,
                QThread::idealThreadCount());
    const auto start = Clock::now();
    Skeletonizer(vg).thin();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!writeRaw(root.path() + "/skeleton.raw", vg))
        return 1;
    const QByteArray bytes(reinterpret_cast<const char*>(vg.data()), qsizetype(vg.size()));
    std::printf("skeleton digest %s\n", QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().constData());
    std::printf("Skeletonizer %.3f s\n", seconds);
    std::fflush(stdout);

    QProcess python;
    python.setWorkingDirectory(root.path());
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kPeerScript),
                                                  QString::number(n)});
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        std::fprintf(stderr, "the scikit-image peer failed\n");
        return 1;
    }
    const QStringList peer = QString::fromLatin1(python.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (peer.size() != 7)
        return 1;
    const double peerSeconds = peer[0].toDouble();
    std::printf("skeletonize_3d %.3f s, speed-up %.2f (goal 3)\n", peerSeconds, peerSeconds / seconds);
    std::printf("end points: %s (skeletonize_3d) against %s; junction clusters: %s against %s; skeleton voxels: %s "
                "against %s\n",
                qPrintable(peer[1]), qPrintable(peer[4]), qPrintable(peer[2]), qPrintable(peer[5]),
                qPrintable(peer[3]), qPrintable(peer[6]));
    if (peer[1] != peer[4] || peer[2] != peer[5])
        return 1;
    return peerSeconds >= 3 * seconds ? 0 : 2;
}
