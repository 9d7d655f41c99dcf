// The CAD export of the multi-material voxel surface (STL mode 3, binary)
// of an N^3 two-material structure (default 512): balls of material 1 on a
// K^3 lattice (default 4) in material 0.
//  1. The whole "Emitrex:CAD" run, timed, with its peak resident memory
//     against the goal: at most the structure, the 4-byte label grid and
//     three times the final mesh (the half-edge parts the run writes).
//  2. MeshList::writeSTL of that mesh list as one binary file against
//     meshio writing the same points and triangles into the same folder
//     (goal: at most 2x); best of R repeats each.
// The figures depend on the machine's load, printed before and after.
// Usage: cadexport_benchmark [N] [K] [R] [FOLDER] (FOLDER: where the files go;
// default a temporary folder).

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "modules/export/cad/FacetMesh.h"
#include "modules/export/cad/VoxelLabels.h"
#include "modules/export/cad/VoxelSurfaces.h"
#include "modules/export/cad/commands/ExportToCADCmd.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/mesh/MeshList.h"
#include "structure/mesh/STMesh.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tessaro;
using Clock = std::chrono::steady_clock;

constexpr double kVoxelLength = 1e-6;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
std::uint64_t statusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key + ":") {
            std::uint64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    }
    throw std::runtime_error("no " + key + " in /proc/self/status");
}

// Sets the peak resident size back to the current one.
void resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    if (!clear)
        throw std::runtime_error("cannot reset the peak resident size");
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

double mib(std::uint64_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

std::unique_ptr<VG> balls(int n, int k)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    const double spacing = double(n) / k;
    const double r = 0.4 * spacing;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Offset from the centre of the lattice cell the voxel lies in.
                const auto offset = [&](int c) {
                    const double cell = (c + 0.5) / spacing;
                    return (cell - (int(cell) + 0.5)) * spacing;
                };
                const double dx = offset(x), dy = offset(y), dz = offset(z);
                if (dx * dx + dy * dy + dz * dz <= r * r)
                    vg->set(x, y, z, 1);
            }
    vg->gatherStatistics();
    return vg;
}

template <typename V>
std::uint64_t capacityBytes(const V& v)
{
    return std::uint64_t(v.capacity()) * sizeof(typename V::value_type);
}

// What the parts hold: points, half-edges, faces and face labels.
std::uint64_t meshBytes(const MeshList<double>& list)
{
    std::uint64_t bytes = 0;
    for (const auto& part : list.meshes)
        bytes += sizeof(STMesh<double>) + capacityBytes(part->points) + capacityBytes(part->edges) +
                 capacityBytes(part->faces) + capacityBytes(part->labels);
    return bytes;
}

void put(const char* key, const QString& value)
{
    SettingsStore::instance().current.put(QStringLiteral("Emitrex:CAD:") + QLatin1String(key), value);
}

std::uint64_t stlTriangles(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 84)
        return 0;
    file.seek(80);
    const QByteArray count = file.read(4);
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
        n = n << 8 | std::uint8_t(count[i]);
    return n;
}

// The same surfaces as the run, through the same kernels, with the time of
// each step.
MeshList<double> voxelMeshes(const VG& structure)
{
    auto t = Clock::now();
    std::unique_ptr<VG32> labels = createLabelGrid(structure);
    std::printf("  label grid %.3f s\n", seconds(t));
    VoxelSurfaceOptions options;
    options.voxelLength = kVoxelLength;
    MeshList<double> list;
    list.unit = QStringLiteral("m");
    for (int m : {0, 1}) {
        FacetList facets;
        t = Clock::now();
        if (!triangulateMultiMaterial(*labels, m, options, facets))
            throw std::runtime_error("the triangulation was cancelled");
        const double cut = seconds(t);
        const std::size_t count = facets.size();
        t = Clock::now();
        std::unique_ptr<STMesh<double>> mesh = fromFacets(std::move(facets));
        std::printf("  material %d: %zu facets in %.3f s, half-edge mesh in %.3f s\n", m, count, cut, seconds(t));
        mesh->material = static_cast<std::uint16_t>(m);
        list.addMesh(std::move(mesh));
    }
    return list;
}

// Points and triangles of all parts as little-endian rows for the reference.
void dump(const MeshList<double>& list, const QString& pointsPath, const QString& trianglesPath)
{
    std::ofstream points(pointsPath.toStdString(), std::ios::binary);
    std::ofstream triangles(trianglesPath.toStdString(), std::ios::binary);
    std::int64_t offset = 0;
    for (const auto& part : list.meshes) {
        for (const auto& p : part->points) {
            const double xyz[3] = {p.pos.x, p.pos.y, p.pos.z};
            points.write(reinterpret_cast<const char*>(xyz), sizeof xyz);
        }
        for (const auto& f : part->faces) {
            const std::int64_t abc[3] = {offset + f.point1(), offset + f.point2(), offset + f.point3()};
            triangles.write(reinterpret_cast<const char*>(abc), sizeof abc);
        }
        offset += static_cast<std::int64_t>(part->points.size());
    }
    if (!points || !triangles)
        throw std::runtime_error("cannot write the reference's input");
}

int run(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 512;
    const int k = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    QTemporaryDir scratch(argc > 4 ? QString::fromLocal8Bit(argv[4]) + QStringLiteral("/cadbench-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/cadbench-XXXXXX"));
    if (!scratch.isValid())
        throw std::runtime_error("no scratch folder");
    const QString folder = scratch.path();
    qputenv("TESSARO_SETTINGS_DIR", folder.toUtf8());
    QCoreApplication app(argc, argv);
    Config::instance().setMode(false, false);
    SettingsStore& store = SettingsStore::instance();
    if (!store.loadBuiltinDefaults())
        throw std::runtime_error("the built-in defaults did not load");
    store.current = store.builtinDefaults;
    const QString project = folder + QStringLiteral("/project");
    QDir().mkpath(project);
    setProjectFolder(project);
    QDir::setCurrent(project);

    std::printf("load before: %s\n", loadAverage().c_str());
    std::printf("structure %d^3, %d^3 balls of material 1 in material 0, STL mode 3, binary\n", n, k);
    const std::uint64_t base = statusBytes("VmRSS");
    TS::instance().setVG(balls(n, k), kVoxelLength);
    const VG& structure = *TS::instance().getVG();
    const std::uint64_t voxels = std::uint64_t(n) * n * n;
    const auto structureBytes = static_cast<std::uint64_t>(structure.byteCount());
    const std::uint64_t labelBytes = voxels * 4;

    put("ExportAnalytic", QStringLiteral("false"));
    put("ExportVoxels", QStringLiteral("true"));
    put("FileFormat", QStringLiteral("stl"));
    put("WriteASCII", QStringLiteral("false"));
    put("Unit", QStringLiteral("m"));
    put("Voxels:STLMode", QStringLiteral("3"));
    put("Voxels:ExportMode", QStringLiteral("ALL"));
    resetPeak();
    const auto start = Clock::now();
    ExportToCADCmd cmd;
    if (!cmd.prepare(false) || !cmd.execute())
        throw std::runtime_error(cmd.getErrorMessage().toStdString());
    const double runTime = seconds(start);
    const std::uint64_t peak = statusBytes("VmHWM") - base;
    const QString resultFolder = project + QStringLiteral("/ExportCAD/");
    const std::uint64_t written =
        stlTriangles(resultFolder + QStringLiteral("ExportCAD_0.stl")) +
        stlTriangles(resultFolder + QStringLiteral("ExportCAD_1.stl"));
    QDir(resultFolder).removeRecursively();

    MeshList<double> meshes = voxelMeshes(structure);
    const std::uint64_t faces = meshes.getNumberOfFaces();
    if (faces != written)
        throw std::runtime_error("the run wrote " + std::to_string(written) + " triangles, the kernels give " +
                                 std::to_string(faces));
    const std::uint64_t finalMesh = meshBytes(meshes);
    const std::uint64_t bound = structureBytes + labelBytes + 3 * finalMesh;
    std::printf("run: %.3f s, %llu triangles\n", runTime, static_cast<unsigned long long>(written));
    std::printf("peak above start: %.1f MiB; goal %.1f MiB = structure %.1f + labels %.1f + 3 x mesh %.1f -> %s\n",
                mib(peak), mib(bound), mib(structureBytes), mib(labelBytes), mib(finalMesh),
                peak <= bound ? "met" : "MISSED");

    const QString ours = folder + QStringLiteral("/ours.stl");
    double ourTime = 1e300;
    for (int r = 0; r < repeats; ++r) {
        const auto t = Clock::now();
        if (!meshes.writeSTL(ours, false, 1.0, false))
            throw std::runtime_error("MeshList::writeSTL failed");
        ourTime = std::min(ourTime, seconds(t));
    }
    const qint64 ourSize = QFileInfo(ours).size();
    QFile::remove(ours);

    const QString pointsPath = folder + QStringLiteral("/points.f8");
    const QString trianglesPath = folder + QStringLiteral("/triangles.i8");
    dump(meshes, pointsPath, trianglesPath);
    meshes = MeshList<double>();
    QProcess reference;
    reference.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reference.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(TESSARO_BENCHMARK_DIR "/cad_stl_write.py"), pointsPath, trianglesPath,
                     folder + QStringLiteral("/meshio.stl"), QString::number(repeats)});
    if (!reference.waitForFinished(-1) || reference.exitStatus() != QProcess::NormalExit || reference.exitCode() != 0)
        throw std::runtime_error("the meshio reference failed");
    double theirTime = 0.0;
    std::uint64_t theirTriangles = 0;
    for (const QByteArray& line : reference.readAllStandardOutput().split('\n')) {
        if (line.startsWith("write="))
            theirTime = line.mid(6).toDouble();
        else if (line.startsWith("triangles="))
            theirTriangles = line.mid(10).toULongLong();
    }
    const qint64 theirSize = QFileInfo(folder + QStringLiteral("/meshio.stl")).size();
    if (theirTriangles != faces || theirSize != ourSize)
        throw std::runtime_error("meshio wrote another mesh");
    const double ratio = ourTime / theirTime;
    std::printf("binary STL of %.1f MiB: MeshList::writeSTL %.3f s, meshio %.3f s, ratio %.2f (goal <= 2) -> %s\n",
                mib(std::uint64_t(ourSize)), ourTime, theirTime, ratio, ratio <= 2.0 ? "met" : "MISSED");
    std::printf("load after: %s\n", loadAverage().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cadexport_benchmark: %s\n", e.what());
        return 1;
    }
}
