// Times the two import roads that carry the most data, each in one run on
// all cores with a warm file cache, against Debian's numpy peers:
//  1. "Ingrevo:GetGrayValueImageSeries" on a stack of 512 TIFF slices of
//     512x512 at 16 bits, written by tifffile, against tifffile reading the
//     same stack into numpy (goal: at most 1.2x);
//  2. "Ingrevo:Import" of a 512^3 16-bit raw file with three thresholds
//     against numpy's fromfile plus digitize on the same file (goal: at
//     most 1x).
// Both results are compared with the peer's by a digest of every value.
// Usage: import_benchmark [EDGE] (default 512). Exits 1 when a result
// differs, 2 when a goal is missed.

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "modules/imageprocessing/GrayValueImage.h"
#include "modules/import/commands/GrayValuesSeriesCmd.h"
#include "modules/import/commands/IngrevoCmd.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

// Takes a steady clock, so a change of the system time during a run cannot distort the seconds.
double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Finds the line that begins with key, colon included, and reads the number behind it; atof skips
// the blanks and stops at the unit. The kernel gives kB, so 204800 becomes 200 MiB. Returns -1
// when the file or the key is absent.
double statusMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::string(key).size()) / 1024.0;
    return -1;
}

// Writes the files, reads each once (warm cache), then times the peers; the
// last line holds: stack seconds, stack digest, raw seconds, raw digest.
const char* const kPeerScript = R"(
import hashlib, os, sys, time
import numpy as np, tifffile
n = int(sys.argv[1]); workers = os.cpu_count()
if hasattr(os, 'sched_getaffinity'):
    workers = len(os.sched_getaffinity(0))
os.makedirs('stack', exist_ok=True)
rng = np.random.default_rng(2017)
files = ['stack/slice%04d.tif' % i for i in range(n)]
for i, f in enumerate(files):
    tifffile.imwrite(f, rng.integers(0, 65536, size=(n, n), dtype=np.uint16))
rng.integers(0, 65536, size=(n, n, n), dtype=np.uint16).tofile('volume.raw')
thresholds = [16000, 32000, 48000]
tifffile.imread(files, ioworkers=workers)
np.fromfile('volume.raw', dtype=np.uint16)
best = 1e30
for ioworkers in (1, workers):
    t = time.perf_counter()
    stack = tifffile.imread(files, ioworkers=ioworkers)
    best = min(best, time.perf_counter() - t)
    print('tifffile.imread ioworkers=%d: %.3f s' % (ioworkers, time.perf_counter() - t), file=sys.stderr)
assert stack.shape == (n, n, n) and stack.dtype == np.uint16
stackDigest = hashlib.sha1(stack.tobytes()).hexdigest()
del stack
t = time.perf_counter()
ids = np.digitize(np.fromfile('volume.raw', dtype=np.uint16), thresholds, right=True).astype(np.uint8)
raw = time.perf_counter() - t
print('%.6f %s %.6f %s' % (best, stackDigest, raw, hashlib.sha1(ids.tobytes()).hexdigest()))
)";

// Takes a command through its stages in order and stops at the first that fails. The release is
// set before the parameters are read, since commands may choose their keys by it. Reading the
// block and the checks fall inside the measured time; error is written only on failure.
bool runCommand(Cmd& cmd, const QString& block, QString& error)
{
    cmd.setRelease(Release2017);
    SettingsMap map;
    if (!map.readString(block) || !cmd.readParameters(map)) {
        error = QStringLiteral("bad block");
        return false;
    }
    const bool ok = cmd.checkPreconditions() && cmd.checkParameters() && cmd.run();
    if (!ok)
        error = cmd.getErrorMessage();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 512;
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    // Set before the first use of Config here, so that settings belong to the temporary directory,
    // which goes away with root.
    qputenv("TESSARO_SETTINGS_DIR", (root.path() + "/settings").toUtf8());
    QDir().mkpath(root.path() + "/settings");
    Config::instance().setMode(false, false);

    QProcess python;
    python.setWorkingDirectory(root.path());
    // The peer's progress lines on stderr go straight to the terminal, which keeps stdout free for
    // the one line of results parsed below.
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QString::fromLatin1(kPeerScript),
                                                  QString::number(n)});
    // No time limit: writing the files for a large edge can take far longer than the 30 seconds
    // waitForFinished allows by default.
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        std::fprintf(stderr, "the numpy peer failed\n");
        return 1;
    }
    // print ends the line with a newline; without trimmed it would stick to the last digest, which
    // could then never match.
    const QStringList peer = QString::fromLatin1(python.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (peer.size() != 4)
        return 1;
    // The TIFF time is the better of the peer's runs with one worker and with all of them, so the
    // command is held against the faster.
    const double tiffSeconds = peer[0].toDouble(), rawPeerSeconds = peer[2].toDouble();
    std::printf("import_benchmark %d: threads available %d\n", n, QThread::idealThreadCount());

    QString error;
    // The four # stand where the script writes a four-digit number counted from 0, so an edge of
    // 512 needs images 0 to 511.
    const QString stackBlock = QStringLiteral("FileName %1/stack/slice####.tif\nCutStartX 1\nCutStartY 1\n"
                                              "CutLengthX %2\nCutLengthY %2\nVoxelLength 1e-06\nFirstImage 0\n"
                                              "LastImage %3\nAllFilesInDirectory false\n")
                                   .arg(root.path())
                                   .arg(n)
                                   .arg(n - 1);
    {
        // Its own scope destroys this command before the timed one is made, and the clear below
        // lets the timed run start without an image in memory.
        GrayValuesSeriesCmd warm;  // the same warm cache the peer had
        if (!runCommand(warm, stackBlock, error)) {
            std::fprintf(stderr, "stack import failed: %s\n", qPrintable(error));
            return 1;
        }
        GrayValueImage::clear();
    }
    GrayValuesSeriesCmd stackCmd;
    const auto stackStart = Clock::now();
    if (!runCommand(stackCmd, stackBlock, error)) {
        std::fprintf(stderr, "stack import failed: %s\n", qPrintable(error));
        return 1;
    }
    const double stackSeconds = since(stackStart);
    // Bit depth and extents are tested first, because the digest reads n * n * n values straight
    // from the grid's memory.
    bool same = GrayValueImage::is16Bit() && GrayValueImage::nx() == n && GrayValueImage::nz() == n;
    if (same) {
        const VG16& grid = *GrayValueImage::current16();
        // Two bytes per voxel, 268435456 bytes for an edge of 512. The cast comes first so that
        // the product is not formed in int, which 2048 cubed would overflow. The digests can agree
        // only if the grid lies in memory as numpy's array does, x fastest and z slowest.
        const QByteArray bytes(reinterpret_cast<const char*>(grid.data()), qsizetype(std::size_t(n) * n * n * 2));
        same = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() == peer[1].toLatin1();
    }
    std::printf("stack of %d TIFF slices %dx%d, 16 bits: command %.3f s, tifffile %.3f s, ratio %.2f (goal 1.2), %s\n",
                n, n, n, stackSeconds, tiffSeconds, stackSeconds / tiffSeconds, same ? "same values" : "VALUES DIFFER");
    GrayValueImage::clear();

    // The peer's digitize with right=True puts a value equal to a threshold into the lower class:
    // 16000 gives 0, 16001 gives 1 and 48001 gives 3. The command has to cut the same way for the
    // digests to match.
    const QString rawBlock = QStringLiteral("FileName %1/volume.raw\nDimensionX %2\nDimensionY %2\nDimensionZ %2\n"
                                            "CutStartX 1\nCutStartY 1\nCutStartZ 1\nCutLengthX %2\nCutLengthY %2\n"
                                            "CutLengthZ %2\nHeaderSize 0\nThresholdValue 16000,32000,48000\n"
                                            "VoxelLength 1e-06\nIsRawFile 1\n")
                                 .arg(root.path())
                                 .arg(n);
    {
        IngrevoCmd warm;
        if (!runCommand(warm, rawBlock, error)) {
            std::fprintf(stderr, "raw import failed: %s\n", qPrintable(error));
            return 1;
        }
        // Drops the warm-up's structure, so the timed import does not find one in memory.
        TS::instance().deleteVG();
    }
    IngrevoCmd rawCmd;
    const auto rawStart = Clock::now();
    if (!runCommand(rawCmd, rawBlock, error)) {
        std::fprintf(stderr, "raw import failed: %s\n", qPrintable(error));
        return 1;
    }
    const double rawSeconds = since(rawStart);
    const VG* vg = TS::instance().getVG();
    bool rawSame = vg && vg->nx() == n && vg->ny() == n && vg->nz() == n;
    if (rawSame) {
        // Values are fetched by coordinate, so this digest does not depend on how VG stores them;
        // the loops follow numpy's order, x fastest, with one byte per ID.
        std::vector<char> ids(std::size_t(n) * n * n);
        std::size_t i = 0;
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    ids[i++] = char(vg->get(x, y, z));
        rawSame = QCryptographicHash::hash(QByteArray(ids.data(), qsizetype(ids.size())), QCryptographicHash::Sha1)
                      .toHex() == peer[3].toLatin1();
    }
    std::printf("raw %d^3 16 bits, 3 thresholds: command %.3f s, fromfile + digitize %.3f s, ratio %.2f (goal 1.0), %s\n",
                n, rawSeconds, rawPeerSeconds, rawSeconds / rawPeerSeconds, rawSame ? "same IDs" : "IDS DIFFER");
    // The peak covers the whole process up to here, including the warm-up runs and the buffers
    // made for the digests, but not the Python child.
    std::printf("peak resident %.0f MiB\n", statusMiB("VmHWM:"));
    TS::instance().deleteVG();
    // Wrong values outrank a missed goal: the times count only when both results agree. With a
    // peer at 2.0 s the stack may take up to 2.4 s, while the raw import may not be slower than
    // its peer at all.
    if (!same || !rawSame)
        return 1;
    return stackSeconds <= 1.2 * tiffSeconds && rawSeconds <= rawPeerSeconds ? 0 : 2;
}
