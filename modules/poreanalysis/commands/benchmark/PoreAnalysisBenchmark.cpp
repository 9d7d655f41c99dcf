// Geometric pore sizes, porosimetry and chord lengths of an N^3 packing of
// overlapping solid spheres (default 256, radius 12 voxels, porosity 0.4)
// against the scipy/numpy references of poreanalysis_reference.py, run on the
// same cores after the command. Prints both times, whether every bin or
// chord count is equal, and the peak resident memory of this process and of
// the references (which stay alive one after the other).
// Usage: poreanalysis_benchmark [N] [WHAT: all | geometric | porosimetry | chords] [REFERENCE: 1 or 0]
//        [THREADS: default the cores this process may run on]

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/Config.h"
#include "core/startup/NumberOfThreads.h"
#include "modules/poreanalysis/commands/ChordLengthCmd.h"
#include "modules/poreanalysis/commands/LacuvarMIPCmd.h"
#include "modules/poreanalysis/commands/LacuvarPSDCmd.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

// Voxel length in m. It is given to the structure and also converts the reference diameters, which
// come in voxels, so both sides stay comparable if it changes.
const double kVoxel = 1e-6;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double peakMiB(int who)
{
    // Linux reports ru_maxrss in KiB, hence the division by 1024. The value is a high-water mark
    // that never falls, so a later command's figure includes the peaks of earlier ones. For
    // RUSAGE_CHILDREN it is the largest single child that has been waited for, not a sum.
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Solid spheres of radius 12 (ID 1) at random centres, wrapping
// periodically, until at most 40 % of the voxels are pore (ID 0).
std::unique_ptr<VG> packing(int n, std::string& bytes)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    // The fixed seed makes repeated runs with the same N and the same standard library produce the
    // same packing, so their times can be compared.
    std::mt19937 random(58);
    std::uniform_int_distribution<int> at(0, n - 1);
    const int r = 12;
    const double voxels = double(n) * n * n;
    double pore = voxels;
    // Stops after the first sphere that brings the pore count to the limit, so the porosity ends
    // slightly below 0.4. One sphere has roughly 7200 voxels, about 0.04 % of 256^3.
    while (pore > 0.4 * voxels) {
        const int cx = at(random), cy = at(random), cz = at(random);
        for (int dz = -r; dz <= r; ++dz)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    if (dx * dx + dy * dy + dz * dz > r * r)
                        continue;
                    // Adding n keeps the left operand of % from being negative: for n = 256, cx =
                    // 2 and dx = -12 give x = 246. One n is enough because n exceeds r, which main
                    // ensures by refusing sizes below 16.
                    const int x = (cx + dx + n) % n, y = (cy + dy + n) % n, z = (cz + dz + n) % n;
                    // Only a voxel that is still pore lowers the count, so overlapping spheres, or
                    // one that wraps onto itself in a small grid, are not counted twice.
                    if (vg->get(x, y, z) == 0) {
                        vg->set(x, y, z, 1);
                        pore -= 1.0;
                    }
                }
    }
    vg->gatherStatistics();
    // One byte per voxel with x running fastest; main writes this buffer as the raw file the
    // references read.
    bytes.resize(std::size_t(voxels));
    std::size_t i = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                bytes[i++] = char(vg->get(x, y, z));
    std::printf("packing %d^3, porosity %.4f, %d threads\n", n, pore / voxels, getNumberOfThreads());
    return vg;
}

using Keys = std::vector<std::pair<QString, QString>>;

// Runs one command from the given keys; the result map, or an empty one.
template <class Command>
SettingsMap runCommand(const QString& name, const Keys& keys, const QString& file, double& wall)
{
    // The command takes its parameters from the shared current settings. They are cleared first so
    // that no key of an earlier run remains, and the prefix, which is the command's name, is in
    // force only while the keys are put.
    SettingsMap& current = SettingsStore::instance().current;
    current.clear();
    current.setPrefix(name);
    for (const auto& [key, value] : keys)
        current.put(key, value);
    current.resetPrefix();
    Command cmd;
    const Clock::time_point start = Clock::now();
    // execute is called only if prepare succeeds. The time covers both, but not reading the result
    // file back.
    const bool ok = cmd.prepare(false) && cmd.execute();
    wall = seconds(start);
    if (!ok) {
        std::printf("%s failed: %s\n", qPrintable(name), qPrintable(cmd.getErrorMessage()));
        return SettingsMap();
    }
    // The file is looked up in the current folder, which main sets to the temporary one. Callers
    // recognise a failed run by the missing keys of the empty map.
    return ResultInfo(QDir::current().filePath(file)).getResultMap();
}

struct Reference
{
    bool ok = false;
    double seconds = 0.0;
    std::vector<std::vector<double>> bins;           // diameter in voxels, fraction, saturation
    std::map<QString, std::map<int, double>> chords;  // axis, length, count
};

Reference reference(const QString& mode, const QString& raw, int n)
{
    Reference out;
    QProcess python;
    // Keeps error output apart, so that standard output holds only the lines parsed below and the
    // error text can be printed on failure.
    python.setProcessChannelMode(QProcess::SeparateChannels);
    const QString size = QString::number(n);
    python.start(QStringLiteral(TESSARO_BENCH_PYTHON),
                 {QStringLiteral(TESSARO_PORE_REFERENCE), mode, raw, size, size, size, QStringLiteral("2")});
    // -1 waits without a time limit, since a reference can run for long. The wait also fails if
    // the process could not be started.
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        std::printf("reference %s failed: %s\n", qPrintable(mode), python.readAllStandardError().constData());
        return out;
    }
    // The first word selects the format: "bin 24 0.31 0.31" holds diameter, fraction and
    // saturation, "chord X 7 120" axis, length and count. Lines of another form are skipped, among
    // them the empty piece after the last line break, which still has an f[0]. The time is the one
    // the script reports itself, and without that line the reference does not count as ok.
    for (const QByteArray& line : python.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f[0] == "bin" && f.size() == 4)
            out.bins.push_back({f[1].toDouble(), f[2].toDouble(), f[3].toDouble()});
        else if (f[0] == "chord" && f.size() == 4)
            out.chords[QString::fromLatin1(f[1])][f[2].toInt()] = f[3].toDouble();
        else if (f[0] == "seconds" && f.size() == 2) {
            out.seconds = f[1].toDouble();
            out.ok = true;
        }
    }
    return out;
}

// Equal bins: the same diameters, fractions and saturations within what the
// result file's 10 digits keep.
bool sameBins(SettingsMap& result, const Reference& want)
{
    const std::vector<double> minD = result.getDoubleVector("MinDiameter");
    const std::vector<double> fraction = result.getDoubleVector("VolumeFraction");
    const std::vector<double> saturation = result.getDoubleVector("Saturation");
    // The sizes are compared first, because the loop indexes all the lists with the same i.
    if (minD.size() != want.bins.size() || fraction.size() != minD.size() || saturation.size() != minD.size())
        return false;
    // The diameter tolerance of 1e-15 m is 1e-9 of a voxel length, as strict as the 1e-9 for the
    // two fractions.
    for (std::size_t i = 0; i < minD.size(); ++i)
        if (std::abs(minD[i] - want.bins[i][0] * kVoxel) > 1e-15 || std::abs(fraction[i] - want.bins[i][1]) > 1e-9
            || std::abs(saturation[i] - want.bins[i][2]) > 1e-9)
            return false;
    // Two empty lists are not a match, so a command that produced nothing cannot pass.
    return !minD.empty();
}

// Both pore size commands get these keys and so the same result name; this works because
// runCommand reads the result before the next run starts.
const Keys poreSizeKeys = {{"ResultFileName", "sizes.tsr"},
                           {"BinSize", "2"},
                           {"Fractions", "10, 50, 90"},
                           {"IntrusionDirectionZMinus", "1"}};

bool poreSizes(const QString& mode, const QString& raw, int n, bool withReference)
{
    double wall = 0.0;
    SettingsMap result = mode == QLatin1String("geometric")
                             ? runCommand<LacuvarPSDCmd>(QStringLiteral("Lacuvar:GeometricPSD"), poreSizeKeys,
                                                         QStringLiteral("sizes.tsr"), wall)
                             : runCommand<LacuvarMIPCmd>(QStringLiteral("Lacuvar:PorosimetryPSD"), poreSizeKeys,
                                                         QStringLiteral("sizes.tsr"), wall);
    const std::size_t bins = result.getDoubleVector("MinDiameter").size();
    std::printf("%s: command %.2f s, %zu bins, peak resident %.0f MiB\n", qPrintable(mode), wall, bins,
                peakMiB(RUSAGE_SELF));
    // Without a reference the only check is that the command produced at least one bin.
    if (!withReference)
        return bins > 0;
    const Reference want = reference(mode, raw, n);
    // If the reference failed, same is false and its time 0, so the line below reports a
    // difference and a speed-up of 0.0x.
    const bool same = want.ok && sameBins(result, want);
    std::printf("%s: reference %.2f s (%s), peak resident of the references so far %.0f MiB, speed-up %.1fx\n",
                qPrintable(mode), want.seconds, same ? "bins identical" : "BINS DIFFER", peakMiB(RUSAGE_CHILDREN),
                want.seconds / wall);
    return same;
}

std::map<int, double> histogram(SettingsMap& result, const QString& direction)
{
    std::map<int, double> h;
    const std::vector<double> counts = result.getDoubleVector(QStringLiteral("ChordLengthDistribution") + direction);
    // The index is the chord length. Zero counts are dropped, so the length of the array does not
    // affect the comparison: {0, 5, 0, 2} becomes {1: 5, 3: 2}.
    for (std::size_t i = 0; i < counts.size(); ++i)
        if (counts[i] != 0.0)
            h[int(i)] = counts[i];
    return h;
}

bool chordLengths(const QString& raw, int n, bool withReference)
{
    Keys keys = {{"ChordMaterialID", "0"},
                 {"FileName", "chords.tsr"},
                 {"Fractions", "10, 50, 90"},
                 {"PerVoxelChordLengthMode", "disabled"},
                 {"DirectionEnabledX", "1"},
                 {"DirectionEnabledY", "1"},
                 {"DirectionEnabledZ", "1"}};
    double axesWall = 0.0;
    SettingsMap axes =
        runCommand<ChordLengthCmd>(QStringLiteral("Lacuvar:ChordLengthDistribution"), keys, "chords.tsr", axesWall);
    // Added to the same keys, so the second run counts the three axes again along with 6 face and
    // 4 volume diagonals, 13 directions in all. The first result is already in memory when its
    // file name is used again.
    keys.push_back({"DirectionEnabledFaceDiagonals", "1"});
    keys.push_back({"DirectionEnabledVolumeDiagonals", "1"});
    double allWall = 0.0;
    SettingsMap all =
        runCommand<ChordLengthCmd>(QStringLiteral("Lacuvar:ChordLengthDistribution"), keys, "chords.tsr", allWall);
    std::printf("chords: three axes %.2f s, all 13 directions %.2f s, peak resident %.0f MiB\n", axesWall, allWall,
                peakMiB(RUSAGE_SELF));
    // Every run also recounts the structure's statistics before its check and
    // saves the structure beside its result; those shares are not the chord
    // count's.
    const Clock::time_point recount = Clock::now();
    // Repeats the recount on its own to time it; the structure file is then written and timed in
    // the same way.
    TS::instance().getVG()->gatherStatistics();
    const double recounted = seconds(recount);
    const Clock::time_point save = Clock::now();
    VolumeFileTST(QDir::current().filePath(QStringLiteral("saved.tst"))).writeStructure(*TS::instance().getVG(), kVoxel);
    std::printf("chords: of each run, the statistics recount takes %.2f s and the saved structure file %.2f s\n",
                recounted, seconds(save));
    if (!withReference)
        return axes.contains(QStringLiteral("ChordLengthDistributionX")) && all.contains(QStringLiteral("ChordLengthDistributionX"));
    const Reference want = reference(QStringLiteral("chords"), raw, n);
    bool same = want.ok;
    // same is tested first, so at() is not reached after a failed reference, whose map may lack
    // the axis. The run with all 13 directions must give the same axis histograms as the run with
    // three, so the diagonals may not influence them.
    for (const char* axis : {"X", "Y", "Z"}) {
        const QString name = QString::fromLatin1(axis);
        same = same && !want.chords.at(name).empty() && histogram(axes, name) == want.chords.at(name)
               && histogram(all, name) == want.chords.at(name);
    }
    std::printf("chords: numpy reference of the three axes %.2f s (%s), peak resident of the references so far "
                "%.0f MiB; axes %.1fx faster, all 13 directions %.1fx faster\n",
                want.seconds, same ? "histograms identical" : "HISTOGRAMS DIFFER", peakMiB(RUSAGE_CHILDREN),
                want.seconds / axesWall, want.seconds / allWall);
    return same;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 256;
    const QString what = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("all");
    const bool withReference = argc > 3 ? std::atoi(argv[3]) != 0 : true;
    cpu_set_t cores;
    CPU_ZERO(&cores);
    // Counts the cores in the affinity mask, so a run limited with taskset uses only the cores it
    // was given; if the mask cannot be read, one thread is used.
    const int allowed = sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
    setNumberOfThreads(argc > 4 ? std::atoi(argv[4]) : allowed);
    QTemporaryDir folder;
    // atoi returns 0 for text that is no number, so such an N is refused here as well.
    if (!folder.isValid() || n < 16)
        return 1;
    Config::instance().setMode(false, false);
    setProjectFolder(folder.path());
    QDir::setCurrent(folder.path());
    // Matches the packing: ID 0 is pore, and the other IDs are solid.
    for (int id = 0; id < 16; ++id) {
        ConstituentMaterial m = TS::instance().getConstituentMaterial(id);
        m.materialType = id == 0 ? 0 : 1;
        TS::instance().setConstituentMaterial(id, m);
    }

    std::string bytes;
    // packing fills bytes as a side effect, so the raw file can be written only after this call.
    TS::instance().setVG(packing(n, bytes), kVoxel);
    const QString raw = folder.filePath(QStringLiteral("packing.raw"));
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a reference opens it.
    std::ofstream(raw.toStdString(), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    // clear alone keeps the capacity, 16 MiB for N = 256; shrink_to_fit asks for it to be
    // released, so that it does not add to the memory the commands are measured with.
    bytes.clear();
    bytes.shrink_to_fit();

    bool ok = true;
    for (const char* mode : {"geometric", "porosimetry"})
        if (what == QLatin1String("all") || what == QLatin1String(mode))
            ok = poreSizes(QString::fromLatin1(mode), raw, n, withReference) && ok;
    if (what == QLatin1String("all") || what == QLatin1String("chords"))
        ok = chordLengths(raw, n, withReference) && ok;
    TS::instance().deleteVG();
    return ok ? 0 : 1;
}
