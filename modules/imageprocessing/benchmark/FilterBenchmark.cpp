// Times the separable Gauss (radius 3, sigma 1) and the ball median
// (radius 2) on a 512^3 8-bit image, in one run on all cores, against
// scipy.ndimage's gaussian_filter (truncate 3) and median_filter (the ball as
// footprint) on the same image (goal: each at least 3x faster), and reports
// each filter's memory beyond the input image (goal: the previous image and
// one 16-bit temporary at most).
// Results are compared with numpy references: the Gauss with three
// correlate1d passes rounded per pass (taps outside dropped), the median with
// scipy's median_filter in the interior (the faces take in-image voxels).
// Usage: filter_benchmark [EDGE] (default 512). Exits 1 when a result
// differs, 2 when a goal is missed.

#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/imageprocessing/SmoothingFilters.h"
#include "structure/grid/VG8.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

// Seconds since `start`, from a steady clock, so that changes of the system time do not distort a
// measurement.
double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Finds the first line of the Linux process status that starts with `key` and converts its kB
// figure to MiB; atof skips the blanks and stops at the unit. "VmRSS:  2048 kB" gives 2. Returns
// -1 when no line matches.
double statusMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::string(key).size()) / 1024.0;
    return -1;
}

// Writing 5 makes Linux set the peak resident size (VmHWM) back to the present one. Without it,
// the peak of an earlier phase, such as loading, would be charged to the next filter.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes the image: smooth blobs with noise, every grey value in use.
const char* const kImageScript = R"(
import sys, numpy as np
from scipy import ndimage
n = int(sys.argv[1])
rng = np.random.default_rng(2017)
coarse = rng.random((n // 8 + 1,) * 3, dtype=np.float32)
img = ndimage.zoom(coarse, 8, order=1)[:n, :n, :n] * 200
img += rng.normal(0, 20, size=img.shape).astype(np.float32)
np.clip(img, 0, 255, out=img)
img.astype(np.uint8).tofile('image.raw')
)";

// Times the peers, then compares the kernel's results with the references;
// prints: gauss seconds, median seconds, gauss equal share, gauss largest
// difference, median interior differences.
const char* const kPeerScript = R"(
import sys, time, numpy as np
from scipy import ndimage
n = int(sys.argv[1])
img = np.fromfile('image.raw', dtype=np.uint8).reshape(n, n, n)
t = time.perf_counter()
ndimage.gaussian_filter(img, 1.0, truncate=3.0, mode='constant')
gauss = time.perf_counter() - t
k = np.arange(-3, 4)
w = np.exp(-k * k / 2.0)
w /= w.sum()
r = np.arange(-2, 3)
ball = r[:, None, None] ** 2 + r[None, :, None] ** 2 + r[None, None, :] ** 2 <= 4
t = time.perf_counter()
med = ndimage.median_filter(img, footprint=ball)
median = time.perf_counter() - t
# Reference of the separable Gauss: x and y passes slice by slice into 16
# bits, then z, each rounded half up (values are non-negative).
def rounded(a):
    return np.floor(a + 0.5)
xy = np.empty(img.shape, dtype=np.uint16)
for z in range(n):
    s = ndimage.correlate1d(img[z].astype(np.float64), w, axis=1, mode='constant')
    xy[z] = rounded(ndimage.correlate1d(rounded(s), w, axis=0, mode='constant'))
mine = np.fromfile('gauss.raw', dtype=np.uint8).reshape(n, n, n)
equal = 0
largest = 0
for z0 in range(0, n, 64):
    lo, hi = max(z0 - 3, 0), min(z0 + 67, n)
    ref = ndimage.correlate1d(xy[lo:hi].astype(np.float64), w, axis=0, mode='constant')
    ref = np.clip(rounded(ref[z0 - lo:z0 - lo + min(64, n - z0)]), 0, 255)
    d = np.abs(ref - mine[z0:z0 + 64])
    equal += int((d == 0).sum())
    largest = max(largest, int(d.max()))
mineMed = np.fromfile('median.raw', dtype=np.uint8).reshape(n, n, n)
inner = (slice(2, n - 2),) * 3
medDiff = int((mineMed[inner] != med[inner]).sum())
print('%.6f %.6f %.6f %d %d' % (gauss, median, equal / img.size, largest, medDiff))
)";

// Runs a script in `dir`, where the scripts find and leave their raw files under fixed names, and
// passes n as sys.argv[1]. Only standard output lands in `out`; error output goes straight to the
// console, so Python tracebacks stay visible and cannot mix with the figures.
bool runPython(const QString& dir, const char* script, int n, QString& out)
{
    QProcess python;
    python.setWorkingDirectory(dir);
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(script), QString::number(n)});
    // -1 switches off the default time limit of 30 seconds, which the peers can exceed on a large
    // image. A process that never started also ends up here as a failure.
    if (!python.waitForFinished(-1) || python.exitCode() != 0)
        return false;
    out = QString::fromLatin1(python.readAllStandardOutput()).trimmed();
    return true;
}

// Reads n^3 headerless bytes into a new grid and hands its ownership to the image store. A file
// that is too short counts as a failure.
bool loadImage(const QString& path, int n)
{
    auto grid = std::make_unique<VG8>(n, n, n);
    QFile file(path);
    // The product is formed in 64 bits, because n^3 no longer fits an int from n = 1291 on.
    const qint64 bytes = qint64(n) * n * n;
    if (!file.open(QIODevice::ReadOnly) || file.read(reinterpret_cast<char*>(grid->data()), bytes) != bytes)
        return false;
    GrayValueImage::loadFromVG8(std::move(grid), 1e-6, path);
    return true;
}

// Dumps the 8-bit current image without a header, as np.fromfile expects it. The image must be 8
// bits wide and of edge n, since the byte count comes from n and not from the store.
bool saveCurrent(const QString& path, int n)
{
    QFile file(path);
    const qint64 bytes = qint64(n) * n * n;
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(GrayValueImage::current8()->data()), bytes) == bytes;
}

}  // namespace

// Makes the image, runs and saves each filter on a fresh copy, and only then starts the peers,
// whose script also reads the saved results. The exit code puts correctness before speed and
// memory: a difference gives 1 even when a goal is missed too.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 512;
    // Holds all raw files and deletes them when main returns, on the early exits as well.
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    qputenv("TESSARO_SETTINGS_DIR", root.path().toUtf8());
    QString out;
    if (!runPython(root.path(), kImageScript, n, out) || !loadImage(root.path() + "/image.raw", n)) {
        std::fprintf(stderr, "the image could not be made\n");
        return 1;
    }
    const double imageMiB = double(n) * n * n / (1024.0 * 1024.0);
    std::printf("filter_benchmark %d: threads available %d, image %.0f MiB\n", n, QThread::idealThreadCount(),
                imageMiB);

    QString error;
    // Taken with the input already loaded, so the later difference holds only what the filter
    // adds. The peak is reset after this reading and before the clock starts, which keeps both out
    // of the measured time.
    double before = statusMiB("VmRSS:");
    resetPeak();
    auto start = Clock::now();
    if (!gaussFilterSeparable({3, 1.0}, error)) {
        std::fprintf(stderr, "Gauss failed: %s\n", qPrintable(error));
        return 1;
    }
    const double gaussSeconds = since(start);
    // Peak minus resident size at the start. This also catches a temporary that the filter has
    // freed again by now.
    const double gaussExtra = statusMiB("VmHWM:") - before;
    if (!saveCurrent(root.path() + "/gauss.raw", n))
        return 1;
    // The store now holds the Gauss result and the previous image. Clearing and loading again
    // gives the median the same input as scipy and a memory baseline of one image.
    GrayValueImage::clear();
    if (!loadImage(root.path() + "/image.raw", n))
        return 1;
    before = statusMiB("VmRSS:");
    resetPeak();
    start = Clock::now();
    if (!medianFilter(2, error)) {
        std::fprintf(stderr, "median failed: %s\n", qPrintable(error));
        return 1;
    }
    const double medianSeconds = since(start);
    const double medianExtra = statusMiB("VmHWM:") - before;
    if (!saveCurrent(root.path() + "/median.raw", n))
        return 1;
    GrayValueImage::clear();

    // Runs after the last clear, so the peers do not compete with the store's images for memory.
    if (!runPython(root.path(), kPeerScript, n, out)) {
        std::fprintf(stderr, "the scipy peer failed\n");
        return 1;
    }
    // The script prints five fields separated by single blanks, and runPython has trimmed the line
    // end; any other count means the output cannot be trusted.
    const QStringList peer = out.split(QLatin1Char(' '));
    if (peer.size() != 5)
        return 1;
    const double scipyGauss = peer[0].toDouble(), scipyMedian = peer[1].toDouble();
    const double equalShare = peer[2].toDouble();
    const int largest = peer[3].toInt(), medianDiffs = peer[4].toInt();
    std::printf("Gauss r 3 sigma 1: %.3f s, scipy gaussian_filter %.3f s, speed-up %.2f (goal 3); equal to the "
                "per-pass reference on %.4f %% of voxels, largest difference %d; memory beyond the image %.0f MiB\n",
                gaussSeconds, scipyGauss, scipyGauss / gaussSeconds, 100.0 * equalShare, largest, gaussExtra);
    std::printf("median ball r 2: %.3f s, scipy median_filter %.3f s, speed-up %.2f (goal 3); interior voxels "
                "differing from scipy %d; memory beyond the image %.0f MiB\n",
                medianSeconds, scipyMedian, scipyMedian / medianSeconds, medianDiffs, medianExtra);
    // One byte per voxel for the previous image and two for the temporary make three times the
    // 8-bit input: 384 MiB for the 128 MiB of edge 512.
    std::printf("memory goal: previous image + 16-bit temporary = %.0f MiB\n", 3 * imageMiB);
    // The Gauss may be off by one grey value on at most 0.1 % of the voxels, which leaves room for
    // sums that fall next to a rounding limit. The median only picks existing values, so no
    // difference is accepted.
    if (equalShare < 0.999 || largest > 1 || medianDiffs != 0)
        return 1;
    const bool fast = scipyGauss >= 3 * gaussSeconds && scipyMedian >= 3 * medianSeconds;
    // 64 MiB of slack cover memory that does not grow with the image, such as thread stacks. At
    // edge 512 the limit is 384 + 64 = 448 MiB.
    const bool lean = gaussExtra <= 3 * imageMiB + 64 && medianExtra <= 3 * imageMiB + 64;
    return fast && lean ? 0 : 2;
}
