// Reading a cell-centred float flow field of n^3 voxels (default 512) with
// the conversion to corner values, against numpy.fromfile of the same file,
// both on a warm page cache in one run; and the memory the deposit field
// takes while it writes its volume-fraction and resistivity files.
//
// Usage: tessaro_filtration_benchmark [n] [folder]
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSTufLib/TufStructArray.h"
#include "core/settings/SettingsMap.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/particles/VelocityGrid.h"
#include "structure/grid/VG.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace tessaro;

// The process's resident memory now and at its peak (VmRSS, VmHWM), bytes.
std::pair<long long, long long> memory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    long long rss = 0;
    long long peak = 0;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::stoll(line.substr(6)) * 1024;
        else if (line.rfind("VmHWM:", 0) == 0)
            peak = std::stoll(line.substr(6)) * 1024;
    }
    return {rss, peak};
}

// Lets the peak start again from the present resident size.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double mib(long long bytes)
{
    return double(bytes) / double(1 << 20);
}

// FNV-1a over the bytes.
std::uint64_t fnv1a(const void* data, std::size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Velocity and pressure at cell centres, written slice by slice.
bool writeField(const QString& path, int n)
{
    TufFile f(path);
    f.setHeaderLength(4096);
    if (f.openTyped(TufFile::writeMode, "VAP1") == nullptr)
        return false;
    for (const char* key : {"Nx", "Ny", "Nz"})
        f.put(key, std::to_string(n).c_str());
    const std::size_t slice = std::size_t(n) * std::size_t(n);
    TufStructArray v(3 * sizeof(float));
    v.addField<float>("VelocityX", "m/s");
    v.addField<float>("VelocityY", "m/s");
    v.addField<float>("VelocityZ", "m/s");
    std::vector<float> values(3 * slice);
    auto w = f.makeImageWriter("Velocity", {v}, n, n, n, {"center"}, true);
    for (int z = 0; z < n; ++z) {
        for (std::size_t i = 0; i < slice; ++i) {
            values[3 * i] = 0.001f * float(i % 97);
            values[3 * i + 1] = -0.002f * float(z % 13);
            values[3 * i + 2] = 0.1f + 0.0001f * float((i + std::size_t(z)) % 101);
        }
        w->write(slice, {values.data()});
    }
    w->updateFileHeader();
    TufStructArray p(sizeof(float));
    p.addField<float>("Pressure", "Pa");
    auto wp = f.makeImageWriter("Pressure", {p}, n, n, n, {"center"}, true);
    for (int z = 0; z < n; ++z) {
        std::fill(values.begin(), values.begin() + std::ptrdiff_t(slice), float(n - z));
        wp->write(slice, {values.data()});
    }
    wp->updateFileHeader();
    return f.close();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Large buffers come straight from the system and go back to it, so the
    // resident size shows what each step holds.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const int n = argc > 1 ? std::max(8, std::atoi(argv[1])) : 512;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    const QString path = folder + "/Field.vap";
    if (!writeField(path, n)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const long long voxels = (long long)n * n * n;
    std::printf("field %d^3, file %.1f MiB\n", n, mib(QFile(path).size()));

    // One read to warm the page cache, then the best of three.
    {
        QFile warm(path);
        warm.open(QIODevice::ReadOnly);
        while (!warm.read(1 << 24).isEmpty()) {
        }
    }
    double best = 1e300;
    long long peakGrowth = 0;
    long long held = 0;
    std::uint64_t hash = 0;
    for (int round = 0; round < 3; ++round) {
        VelocityGrid grid;
        const long long before = memory().first;
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        QString message;
        if (!grid.readVAP(path, message) || grid.mode != 1) {
            std::fprintf(stderr, "read failed: %s\n", qPrintable(message));
            return 1;
        }
        best = std::min(best, double(timer.nsecsElapsed()) * 1e-9);
        peakGrowth = memory().second - before;
        held = (long long)(grid.values.capacity() * sizeof(VelocityGrid::Value));
        if (round == 2)
            hash = fnv1a(grid.values.data(), grid.values.size() * sizeof(VelocityGrid::Value));
    }

    // numpy reads the velocity image's floats from the same file.
    const QString script = QStringLiteral(
                               "import time, numpy as np\n"
                               "best = 1e300\n"
                               "for _ in range(3):\n"
                               "    t = time.perf_counter()\n"
                               "    a = np.fromfile('%1', dtype='<f4', count=%2, offset=4096)\n"
                               "    best = min(best, time.perf_counter() - t)\n"
                               "print(best)\n")
                               .arg(path)
                               .arg(3 * voxels);
    QProcess python;
    python.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), script});
    python.waitForFinished(-1);
    const double numpy = QString::fromUtf8(python.readAllStandardOutput()).trimmed().toDouble();
    if (python.exitCode() != 0)
        std::fprintf(stderr, "%s\n", python.readAllStandardError().constData());
    std::printf("VelocityGrid::readVAP (corner values): %.3f s\n", best);
    std::printf("numpy.fromfile (velocity floats):      %.3f s\n", numpy);
    std::printf("ratio %.2f (limit 2)\n", numpy > 0.0 ? best / numpy : 0.0);
    // Equal hashes before and after a change to the read show the same bits.
    std::printf("corner values hash %016llx\n", (unsigned long long)hash);
    std::printf("grid holds %.1f MiB (%.1f bytes per voxel); peak growth while reading %.1f MiB\n", mib(held),
                double(held) / double(voxels), mib(peakGrowth));
    QFile::remove(path);

    // The deposit field: one float per voxel, and writing its files takes
    // no second field-sized buffer.
    {
        VG structure;
        structure.resize(n, n, n);
        structure.clear();
        Domain domain;
        domain.setByVoxelNumber(Vec3<double>(0.0, 0.0, 0.0), n, n, n, 1e-6, {true, true, true});
        SettingsMap map;
        map.push("ResistivityModel");
        map.put("Type", "Linear");
        map.put("RhoMin", 0.1);
        map.put("RhoMax", 0.5);
        map.put("SigmaMax", 1e9);
        map.resetPrefix();
        const auto model = ResistivityModel::fromMap(map, 5);
        const long long before = memory().first;
        VolumeFractionField field(structure, domain, *model, VolumeFractionField::MaterialList{});
        for (long long i = 0; i < voxels; i += 7)
            field.fractions[std::size_t(i)] = 0.3f;
        const long long fieldBytes = memory().first - before;
        if (fieldBytes < (long long)(field.fractions.size() * sizeof(float)) / 2)
            std::fprintf(stderr, "field memory not resident: %lld bytes\n", fieldBytes);
        resetPeak();
        const long long start = memory().first;
        QElapsedTimer timer;
        timer.start();
        field.writeVolumeFractionFile(folder + "/Deposit.tvf");
        const double tvf = double(timer.nsecsElapsed()) * 1e-9;
        const long long tvfGrowth = memory().second - start;
        timer.restart();
        field.writeResistivityFile(folder + "/Deposit.tfr", 1.8e-5);
        const double tfr = double(timer.nsecsElapsed()) * 1e-9;
        const long long growth = memory().second - start;
        std::printf("deposit field %.1f MiB (%.2f bytes per voxel); TVF1 write %.3f s, TFR1 write %.3f s; "
                    "peak growth while writing %.1f MiB after TVF1, %.1f MiB after both (%.1f %% of the field)\n",
                    mib(fieldBytes), double(fieldBytes) / double(voxels), tvf, tfr, mib(tvfGrowth), mib(growth),
                    100.0 * double(growth) / double(fieldBytes));
        QFile::remove(folder + "/Deposit.tvf");
        QFile::remove(folder + "/Deposit.tfr");
    }
    return 0;
}
