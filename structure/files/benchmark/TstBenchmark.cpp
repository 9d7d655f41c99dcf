// Times writing and reading a structure file (.tst) of a grid of random
// straight fibres against numpy's run-length encode and decode of the same
// grid, and checks that one and N OpenMP threads give identical files and grids.
//
// usage: tst_benchmark [edge length, default 512] [threads, default all]

#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never jumps, so a change of the system time cannot distort a measurement.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Straight cylinders of radius 2.5 to 4.5 voxels lying mostly in the x-y
// plane, wrapped periodically, until about a tenth of the voxels is solid.
// Values one byte per voxel, x fastest.
std::vector<unsigned char> randomFibres(int n, std::uint32_t seed)
{
    // 64 bits wide, because the voxel count of an edge length such as 2048 no longer fits in an
    // int.
    const std::int64_t nn = n;
    std::vector<unsigned char> voxels(static_cast<std::size_t>(nn * nn * nn), 0);
    // The fixed seed makes repeated runs of the same build work on the same grid.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double pi = std::acos(-1.0);
    // The last fibre may overshoot the target. For n of 1 or 2 the division gives 0, so the grid
    // stays empty.
    const std::int64_t target = nn * nn * nn / 10;
    std::int64_t solid = 0;
    while (solid < target) {
        const double phi = 2 * pi * unit(rng);
        // Between -0.1 and 0.1 against a unit vector in the plane, so a fibre rises by less than 6
        // degrees.
        const double tilt = 0.2 * (unit(rng) - 0.5);
        double d[3] = {std::cos(phi), std::sin(phi), tilt};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double& c : d)
            c /= len;
        const double p[3] = {n * unit(rng), n * unit(rng), n * unit(rng)};
        const double r = 2.5 + 2.0 * unit(rng);
        // Material 1, 2 or 3; 0 remains the empty space.
        const unsigned char id = static_cast<unsigned char>(1 + rng() % 3);
        // Step along the dominant axis; test the square cross-section around the line.
        const int a = std::fabs(d[0]) >= std::fabs(d[1]) ? 0 : 1;
        // The larger of the two in-plane components is at least about 0.7 after normalising, so
        // the division by d[a] below never comes near zero.
        const int b = 1 - a;
        const int ir = int(std::ceil(r)) + 1;
        for (int s = 0; s < n; ++s) {
            // The parameter at which the axis crosses the middle of slice s. With p[a] = 10.5,
            // d[a] = 0.8 and s = 20 it is 10 / 0.8 = 12.5; cb and cz are the other two coordinates
            // at that point.
            const double t = (s + 0.5 - p[a]) / d[a];
            const double cb = p[b] + t * d[b];
            const double cz = p[2] + t * d[2];
            for (int ib = int(cb) - ir; ib <= int(cb) + ir; ++ib)
                for (int iz = int(cz) - ir; iz <= int(cz) + ir; ++iz) {
                    double q[3];
                    q[a] = s + 0.5;
                    q[b] = ib + 0.5;
                    q[2] = iz + 0.5;
                    const double v[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
                    const double along = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
                    // Pythagoras: the squared length of v less the squared part along the axis.
                    // This holds only because d was scaled to unit length.
                    const double dist2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2] - along * along;
                    if (dist2 > r * r)
                        continue;
                    int c[3];
                    c[a] = s;
                    // % keeps the sign of its left side, so n is added before the second %. With n
                    // = 512, -3 becomes 509. c[a] needs no wrapping, as s already runs from 0 to n
                    // - 1.
                    c[b] = ((ib % n) + n) % n;
                    c[2] = ((iz % n) + n) % n;
                    unsigned char& voxel = voxels[static_cast<std::size_t>((c[2] * nn + c[1]) * nn + c[0])];
                    // Counted only when first filled, so crossing fibres do not count a voxel
                    // twice; the later fibre's material replaces the earlier one.
                    if (voxel == 0)
                        ++solid;
                    voxel = id;
                }
        }
    }
    return voxels;
}

// A file that cannot be opened gives an empty string.
std::string readAll(const QString& name)
{
    std::ifstream in(name.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keeps the shortest time, the one least disturbed by other load; the huge start value gives way
// to the first measurement.
struct Timing {
    double seconds = 1e300;
    void take(double s) { seconds = std::min(seconds, s); }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 512;
    const int threads = argc > 2 ? std::atoi(argv[2]) : omp_get_max_threads();
    // atoi returns 0 for text that is not a number, so such arguments end here too.
    if (n < 1 || threads < 1) {
        std::fprintf(stderr, "usage: tst_benchmark [edge length] [threads]\n");
        return 1;
    }
    // The folder and the files in it are removed when dir goes out of scope at the end of main.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString tst1 = dir.filePath(QStringLiteral("fibres_1.tst"));
    const QString tstN = dir.filePath(QStringLiteral("fibres_n.tst"));
    const QString raw = dir.filePath(QStringLiteral("fibres.raw"));

    std::printf("grid %d^3 of random fibres, %d threads\n", n, threads);
    auto start = Clock::now();
    const std::vector<unsigned char> voxels = randomFibres(n, 2017);
    tessaro::VG grid;
    grid.resize(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                grid.set(x, y, z, voxels[(std::size_t(z) * n + y) * n + x]);
    grid.gatherStatistics();
    std::printf("generated in %.2f s, solid fraction %.3f\n", secondsSince(start), grid.volumeFraction(-1));
    {
        // Input for the numpy script. The block closes the stream, so the bytes are on file before
        // the script starts.
        std::ofstream out(raw.toStdString(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(voxels.data()), std::streamsize(voxels.size()));
    }

    const int repeats = 3;
    Timing write1, writeN, read1, readN;
    // Gathers every check below, so a failed write or read also turns the result to "NO" and the
    // exit code to 1.
    bool identical = true;
    // One and N threads take turns within each repeat, so a slow drift in machine load falls on
    // both.
    for (int r = 0; r < repeats; ++r) {
        omp_set_num_threads(1);
        start = Clock::now();
        identical &= tessaro::VolumeFileTST(tst1).writeStructure(grid, 1e-6);
        write1.take(secondsSince(start));
        omp_set_num_threads(threads);
        start = Clock::now();
        identical &= tessaro::VolumeFileTST(tstN).writeStructure(grid, 1e-6);
        writeN.take(secondsSince(start));
    }
    identical &= readAll(tst1) == readAll(tstN);

    for (int r = 0; r < repeats; ++r) {
        for (const int t : {1, threads}) {
            omp_set_num_threads(t);
            tessaro::VolumeFileTST file(tstN);
            // The clock starts after the object is built, so only readVG() is timed.
            start = Clock::now();
            const auto back = file.readVG();
            (t == 1 ? read1 : readN).take(secondsSince(start));
            // The order matters: a null result stops the chain, and equal byte counts are needed
            // before memcmp may run over both buffers.
            identical &= back && back->byteCount() == grid.byteCount() &&
                         std::memcmp(back->data(), grid.data(), std::size_t(grid.byteCount())) == 0;
        }
    }
    // readVG ends by counting the voxels per material and slice; shown apart
    // because it belongs to the grid, not to the file format.
    Timing stats1, statsN;
    for (int r = 0; r < repeats; ++r)
        for (const int t : {1, threads}) {
            omp_set_num_threads(t);
            start = Clock::now();
            grid.gatherStatistics();
            (t == 1 ? stats1 : statsN).take(secondsSince(start));
        }
    const double fileMB = double(readAll(tstN).size()) / 1e6;
    std::printf("file %.1f MB; 1 and %d threads give identical files and grids: %s\n", fileMB, threads,
                identical ? "yes" : "NO");

    // numpy's run-length encode and decode of the same grid, best of three.
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON),
                 {QStringLiteral(TESSARO_SOURCE_DIR "/structure/files/benchmark/rle_numpy.py"), raw, tstN,
                  QString::number(n)});
    // -1 stands for no result: the table shows it as it is, and the speed-up lines are left out.
    double npEncode = -1, npDecode = -1;
    // Waits up to ten minutes. A script that cannot start or runs out of time counts as failed,
    // like one with a non-zero exit code.
    if (python.waitForFinished(600000) && python.exitCode() == 0) {
        const QStringList fields = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char(' '));
        // The script's output has to begin with the encode seconds, a space and the decode
        // seconds.
        if (fields.size() >= 2) {
            npEncode = fields[0].toDouble();
            npDecode = fields[1].toDouble();
        }
    } else {
        std::printf("numpy comparison failed: %s\n", python.readAllStandardError().constData());
    }

    std::printf("\n%-22s %12s %12s %12s\n", "", "1 thread", "N threads", "numpy");
    std::printf("%-22s %10.3f s %10.3f s %10.3f s\n", "write / encode", write1.seconds, writeN.seconds, npEncode);
    std::printf("%-22s %10.3f s %10.3f s %10.3f s\n", "read / decode", read1.seconds, readN.seconds, npDecode);
    std::printf("%-22s %10.3f s %10.3f s\n", "  of which statistics", stats1.seconds, statsN.seconds);
    if (npDecode > 0) {
        std::printf("read speed-up over numpy decode: %.1fx (1 thread), %.1fx (%d threads)\n",
                    npDecode / read1.seconds, npDecode / readN.seconds, threads);
        // Takes the statistics time off the read time. With numpy at 2.0 s, a read of 0.5 s and
        // statistics of 0.1 s, the speed-up rises from 4x to 5x.
        std::printf("without the statistics:          %.1fx (1 thread), %.1fx (%d threads)\n",
                    npDecode / (read1.seconds - stats1.seconds), npDecode / (readN.seconds - statsN.seconds),
                    threads);
    }
    // Only the identity checks decide the exit code; a failed numpy comparison does not change it.
    return identical ? 0 : 1;
}
