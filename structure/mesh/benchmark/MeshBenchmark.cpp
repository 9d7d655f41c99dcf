// Times the two triangle-mesh roads that carry the most data:
//  1. the cell triangulation swept over every mixed cell of a fibre
//     structure through one CellTriangulationCache per thread, against VTK's
//     discrete flying edges on the same volume (goal: at most 1.5x), checking
//     that the surface is closed and consistently oriented and, untimed apart,
//     equal to one MultiMaterialCell per block as the geometry export makes;
//  2. STMesh::build of a binary STL cut from that surface against meshio's
//     reading plus numpy's unique-row merge of the corners (goal: at most 3x).
// Usage: mesh_benchmark [extent] [triangles] (defaults 512 and 2000000).

#include "structure/mesh/CellTriangulationCache.h"
#include "structure/mesh/MultiMaterialCell.h"
#include "structure/mesh/STLmesh.h"
#include "structure/mesh/STMesh.h"
#include "structure/mesh/Triangle.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <omp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tessaro;

// A label volume with a one-voxel border of pore around n^3 voxels, so that
// every solid region is enclosed by mixed cells. x fastest.
struct LabelVolume
{
    explicit LabelVolume(int n_) : n(n_ + 2), labels(std::size_t(n) * n * n, 0) {}
    std::size_t index(int x, int y, int z) const { return (std::size_t(z) * n + y) * n + x; }
    int n;
    std::vector<std::uint8_t> labels;
};

// Straight cylinders of radius 2 to 4 voxels through random points in random
// directions, label 1, until the given fraction of the inner cube is solid.
void fillFibres(LabelVolume& v, double fraction, unsigned seed)
{
    const int inner = v.n - 2;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double target = fraction * double(inner) * inner * inner;
    double solid = 0;
    while (solid < target) {
        const double px = 1 + unit(rng) * inner, py = 1 + unit(rng) * inner, pz = 1 + unit(rng) * inner;
        const double cz = 2 * unit(rng) - 1, phi = 2 * M_PI * unit(rng);
        const double sz = std::sqrt(1 - cz * cz);
        const double dx = sz * std::cos(phi), dy = sz * std::sin(phi), dz = cz;
        const double r = 2 + 2 * unit(rng);
        const int reach = int(std::ceil(r)) + 1;
        // Balls of radius r + 1 around centres one voxel apart cover the
        // cylinder; each voxel in them is tested against the axis itself.
        for (double t = -1.8 * inner; t <= 1.8 * inner; t += 1.0) {
            const double cx = px + t * dx, cy = py + t * dy, cc = pz + t * dz;
            const int x0 = std::max(1, int(cx) - reach), x1 = std::min(inner, int(cx) + reach);
            const int y0 = std::max(1, int(cy) - reach), y1 = std::min(inner, int(cy) + reach);
            const int z0 = std::max(1, int(cc) - reach), z1 = std::min(inner, int(cc) + reach);
            for (int z = z0; z <= z1; ++z)
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x) {
                        const double ex = x - px, ey = y - py, ez = z - pz;
                        const double along = ex * dx + ey * dy + ez * dz;
                        const double d2 = ex * ex + ey * ey + ez * ez - along * along;
                        std::uint8_t& l = v.labels[v.index(x, y, z)];
                        if (d2 <= r * r && l == 0) {
                            l = 1;
                            solid += 1;
                        }
                    }
        }
    }
}

// Corner k of the cell whose lowest voxel is (x, y, z) is voxel
// (x + (k&4 ? 1 : 0), y + (k&2 ? 1 : 0), z + (k&1 ? 1 : 0)).
std::array<int, 8> cellLabels(const LabelVolume& v, int x, int y, int z)
{
    std::array<int, 8> c{};
    for (int k = 0; k < 8; ++k)
        c[std::size_t(k)] = v.labels[v.index(x + (k >> 2 & 1), y + (k >> 1 & 1), z + (k & 1))];
    return c;
}

// The four voxel rows that hold the corners of the cells of row (y, z).
struct CellRows
{
    CellRows(const LabelVolume& v, int y, int z)
        : r00(&v.labels[v.index(0, y, z)]), r10(&v.labels[v.index(0, y + 1, z)]),
          r01(&v.labels[v.index(0, y, z + 1)]), r11(&v.labels[v.index(0, y + 1, z + 1)]), n(v.n)
    {
    }

    // The labels of the cell whose lowest voxel is (x, y, z), as cellLabels.
    std::array<int, 8> labels(int x) const
    {
        return {r00[x], r01[x], r10[x], r11[x], r00[x + 1], r01[x + 1], r10[x + 1], r11[x + 1]};
    }

    // differs[x] != 0 for the mixed cells, x < n - 1: every corner compared
    // with the lowest one, eight cells per step in 64-bit words (the loads
    // for x + 1 reach one byte further, so the last step stays in the row).
    void markMixed(std::uint8_t* differs) const
    {
        const auto word = [](const std::uint8_t* p) {
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            return w;
        };
        int x = 0;
        for (; x + 9 <= n; x += 8) {
            const std::uint64_t a = word(r00 + x);
            const std::uint64_t d = (a ^ word(r00 + x + 1)) | (a ^ word(r10 + x)) | (a ^ word(r10 + x + 1)) |
                                    (a ^ word(r01 + x)) | (a ^ word(r01 + x + 1)) | (a ^ word(r11 + x)) |
                                    (a ^ word(r11 + x + 1));
            std::memcpy(differs + x, &d, sizeof d);
        }
        for (; x + 1 < n; ++x) {
            const std::uint8_t a = r00[x];
            differs[x] = std::uint8_t((a ^ r00[x + 1]) | (a ^ r10[x]) | (a ^ r10[x + 1]) | (a ^ r01[x]) |
                                      (a ^ r01[x + 1]) | (a ^ r11[x]) | (a ^ r11[x + 1]));
        }
    }

    const std::uint8_t *r00, *r10, *r01, *r11;
    int n;
};

bool mixed(const std::array<int, 8>& c)
{
    return std::any_of(c.begin() + 1, c.end(), [&](int l) { return l != c[0]; });
}

// Node coordinates are multiples of 1/2 voxel: twice them are exact integers.
std::uint64_t pointKey(const Vec3<double>& p)
{
    const auto q = [](double c) { return std::uint64_t(std::llround(2 * c)) & 0x1fffff; };
    return q(p.x) | q(p.y) << 21 | q(p.z) << 42;
}

std::uint64_t mix(std::uint64_t h)
{
    h += 0x9e3779b97f4a7c15ull;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    return h ^ (h >> 31);
}

std::uint64_t edgeHash(std::uint64_t a, std::uint64_t b)
{
    return mix(a ^ mix(b));
}

// What one sweep found. The edge balance adds a hash for every directed
// triangle side and subtracts it for the reversed side: it is zero when every
// side is matched by a side running the other way, that is when the surface
// is closed and consistently oriented (a wrong zero has odds of 2^-64).
struct SweepResult
{
    std::int64_t cells = 0;
    std::int64_t triangles = 0;
    std::int64_t degenerate = 0;
    std::uint64_t edgeBalance = 0;
    // A sum over cells of a hash of their coordinate bits in emission order:
    // equal digests before and after a speed change show unchanged results.
    std::uint64_t digest = 0;
    double signedVolume = 0;
};

// How a sweep gets each cell's triangles, and whether it checks them.
enum class SweepMode
{
    Timed,    // through one cache per thread, counting only
    Checked,  // the same, with the checks and the digest
    Direct,   // one MultiMaterialCell per mixed block, digest only
};

// The export's road: every mixed block's triangles, in z slabs over the
// threads.
SweepResult sweep(const LabelVolume& v, int label, SweepMode mode)
{
    const bool check = mode != SweepMode::Timed;
    const int cellsPerAxis = v.n - 1;
    std::vector<SweepResult> partial(static_cast<std::size_t>(omp_get_max_threads()));
    std::exception_ptr failure;
#pragma omp parallel
    {
        SweepResult& mine = partial[std::size_t(omp_get_thread_num())];
        CellTriangulationCache cache;
        std::vector<Vec3<double>> t;
        t.reserve(256);
        std::vector<std::uint8_t> differs(std::size_t(cellsPerAxis) + 8, 0);
#pragma omp for schedule(dynamic, 1)
        for (int z = 0; z < cellsPerAxis; ++z) {
            try {
                for (int y = 0; y < cellsPerAxis; ++y) {
                    const CellRows rows(v, y, z);
                    rows.markMixed(differs.data());
                    for (int x = 0; x < cellsPerAxis; ++x) {
                        // Most of a row is pore or solid: skip it 8 cells at a time.
                        if ((x & 7) == 0) {
                            std::uint64_t word;
                            std::memcpy(&word, differs.data() + x, sizeof word);
                            if (word == 0) {
                                x += 7;
                                continue;
                            }
                        }
                        if (!differs[std::size_t(x)])
                            continue;
                        const std::array<int, 8> c = rows.labels(x);
                        ++mine.cells;
                        const Vec3<double> centre(x + .5, y + .5, z + .5);
                        t.clear();
                        if (mode == SweepMode::Direct) {
                            MultiMaterialCell cell(centre, label, c);
                            t = cell.triangles();
                        } else {
                            cache.appendTriangles(centre, label, c, t);
                        }
                        mine.triangles += std::int64_t(t.size() / 3);
                        if (!check)
                            continue;
                        std::uint64_t cellDigest = 0;
                        for (const Vec3<double>& p : t)
                            for (double c : {p.x, p.y, p.z}) {
                                std::uint64_t bits;
                                std::memcpy(&bits, &c, sizeof bits);
                                cellDigest = mix(cellDigest ^ bits);
                            }
                        mine.digest += cellDigest;
                        if (mode == SweepMode::Direct)
                            continue;
                        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
                            const std::uint64_t a = pointKey(t[i]), b = pointKey(t[i + 1]), d = pointKey(t[i + 2]);
                            if (a == b || b == d || a == d)
                                ++mine.degenerate;
                            mine.edgeBalance += edgeHash(a, b) + edgeHash(b, d) + edgeHash(d, a);
                            mine.edgeBalance -= edgeHash(b, a) + edgeHash(d, b) + edgeHash(a, d);
                            const Vec3<double>& p = t[i];
                            const Vec3<double>& q = t[i + 1];
                            const Vec3<double>& s = t[i + 2];
                            mine.signedVolume += (p.x * (q.y * s.z - q.z * s.y) - p.y * (q.x * s.z - q.z * s.x) +
                                                  p.z * (q.x * s.y - q.y * s.x)) /
                                                 6.0;
                        }
                    }
                }
            } catch (...) {
#pragma omp critical
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    SweepResult total;
    for (const SweepResult& p : partial) {
        total.cells += p.cells;
        total.triangles += p.triangles;
        total.degenerate += p.degenerate;
        total.edgeBalance += p.edgeBalance;
        total.digest += p.digest;
        total.signedVolume += p.signedVolume;
    }
    return total;
}

// The triangles of the lowest z layers of cells until count are gathered.
STLmesh<double> surfacePart(const LabelVolume& v, int label, std::int64_t count)
{
    STLmesh<double> soup;
    for (int z = 0; z + 1 < v.n; ++z)
        for (int y = 0; y + 1 < v.n; ++y)
            for (int x = 0; x + 1 < v.n; ++x) {
                const std::array<int, 8> c = cellLabels(v, x, y, z);
                if (!mixed(c))
                    continue;
                MultiMaterialCell cell(Vec3<double>(x + .5, y + .5, z + .5), label, c);
                const std::vector<Vec3<double>> t = cell.triangles();
                for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
                    soup.addTriangle(Triangle<double>(t[i], t[i + 1], t[i + 2]), -1);
                    if (std::int64_t(soup.triangles.size()) == count)
                        return soup;
                }
            }
    throw std::runtime_error("the surface has fewer triangles than asked for");
}

template <typename F>
double seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a reference script with /usr/bin/python3 and returns its key=value lines.
std::map<std::string, double> runPython(const char* script, const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QString::fromUtf8(script)} + args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(std::string(script) + " failed: " + process.readAllStandardError().toStdString());
    std::map<std::string, double> values;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values[line.left(eq).trimmed().toStdString()] = line.mid(eq + 1).toDouble();
    }
    return values;
}

double valueOf(const std::map<std::string, double>& values, const std::string& key)
{
    const auto it = values.find(key);
    if (it == values.end())
        throw std::runtime_error("the reference script printed no " + key);
    return it->second;
}

bool extraction(const LabelVolume& v, const QTemporaryDir& dir)
{
    // The best of three, as for flying edges: the machine is shared.
    double ours = seconds([&] { sweep(v, 1, SweepMode::Timed); });
    for (int run = 1; run < 3; ++run)
        ours = std::min(ours, seconds([&] { sweep(v, 1, SweepMode::Timed); }));
    const SweepResult checked = sweep(v, 1, SweepMode::Checked);
    const double direct = seconds([&] {
        const SweepResult d = sweep(v, 1, SweepMode::Direct);
        if (d.digest != checked.digest || d.triangles != checked.triangles)
            throw std::runtime_error("the cached triangles differ from the cells' own");
    });
    std::int64_t solid = 0;
    for (std::uint8_t l : v.labels)
        solid += l == 1;

    const QString raw = dir.filePath(QStringLiteral("labels.raw"));
    QFile file(raw);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(v.labels.data()), qint64(v.labels.size())) != qint64(v.labels.size()))
        throw std::runtime_error("cannot write " + raw.toStdString());
    file.close();
    const QString n = QString::number(v.n);
    const auto ref = runPython(TESSARO_SOURCE_DIR "/structure/mesh/benchmark/flying_edges.py", {raw, n, n, n});
    const double vtk = valueOf(ref, "seconds");

    const bool closed = checked.edgeBalance == 0 && checked.degenerate == 0;
    // The surface runs through voxel face centres: the enclosed volume is the
    // solid voxel count less what cut corners take off and plus what filled
    // concave corners add, so it stays close to that count.
    const bool volumeOk = checked.signedVolume > 0.75 * double(solid) && checked.signedVolume < 1.05 * double(solid);
    std::printf("\nExtraction: %lld mixed cells, %lld triangles (flying edges: %.0f)\n", (long long)checked.cells,
                (long long)checked.triangles, valueOf(ref, "triangles"));
    std::printf("  closed and consistently oriented: %s, degenerate triangles: %lld\n", closed ? "yes" : "NO",
                (long long)checked.degenerate);
    std::printf("  triangle digest %016llx\n", (unsigned long long)checked.digest);
    std::printf("  enclosed volume %.0f for %lld solid voxels: %s\n", checked.signedVolume, (long long)solid,
                volumeOk ? "plausible" : "WRONG");
    std::printf("  cached cell sweep           %9.3f s (equal to the cells' own)\n", ours);
    std::printf("  MultiMaterialCell sweep     %9.3f s (one cell per block)\n", direct);
    std::printf("  vtkDiscreteFlyingEdges3D    %9.3f s\n", vtk);
    std::printf("  ratio %.2fx (goal: at most 1.5x): %s\n", ours / vtk, ours <= 1.5 * vtk ? "met" : "MISSED");
    return closed && volumeOk;
}

bool building(const LabelVolume& v, std::int64_t count, const QTemporaryDir& dir)
{
    const QString stl = dir.filePath(QStringLiteral("part.stl"));
    {
        const STLmesh<double> part = surfacePart(v, 1, count);
        if (!part.writeSTL(stl, false, 1.0, QString()))
            throw std::runtime_error("cannot write " + stl.toStdString());
    }
    STLmesh<double> soup;
    const double read = seconds([&] {
        if (!soup.readSTL(stl))
            throw std::runtime_error("cannot read " + stl.toStdString());
    });
    STMesh<double> mesh;
    const double build = seconds([&] { mesh.build(soup, true, -1.0); });
    std::int64_t unpaired = 0;
    for (const auto& e : mesh.edges)
        unpaired += e.twin == -1;

    const auto ref = runPython(TESSARO_SOURCE_DIR "/structure/mesh/benchmark/stl_weld.py", {stl});
    const double meshio = valueOf(ref, "read"), numpy = valueOf(ref, "merge");
    const bool pointsAgree = double(mesh.pointCount()) == valueOf(ref, "points");
    const bool facesKept = std::int64_t(mesh.faceCount()) == count;

    std::printf("\nBuilding: %lld triangles, %zu points (numpy: %.0f): %s; %zu faces: %s; %lld border edges, "
                "%llu repeating\n",
                (long long)count, mesh.pointCount(), valueOf(ref, "points"), pointsAgree ? "agree" : "DIFFER",
                mesh.faceCount(), facesKept ? "all kept" : "SOME LOST", (long long)unpaired,
                (unsigned long long)mesh.repeatedEdgeCount);
    std::printf("  STLmesh::readSTL            %9.3f s\n", read);
    std::printf("  STMesh::build               %9.3f s\n", build);
    std::printf("  meshio.read                 %9.3f s\n", meshio);
    std::printf("  np.unique rows              %9.3f s\n", numpy);
    std::printf("  ratio build / (read + unique) %.2fx (goal: at most 3x): %s\n", build / (meshio + numpy),
                build <= 3 * (meshio + numpy) ? "met" : "MISSED");
    std::printf("  ratio (readSTL + build) / (read + unique) %.2fx\n", (read + build) / (meshio + numpy));
    return pointsAgree && facesKept;
}

int run(int extent, std::int64_t count)
{
    LabelVolume v(extent);
    const double fill = seconds([&] { fillFibres(v, 0.15, 2017); });
    std::int64_t solid = 0;
    for (std::uint8_t l : v.labels)
        solid += l == 1;
    std::printf("fibre structure %d^3 (one pore voxel of border), solid fraction %.3f, made in %.1f s, %d threads\n",
                extent, double(solid) / (double(extent) * extent * extent), fill, omp_get_max_threads());
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const bool ok1 = extraction(v, dir);
    const bool ok2 = building(v, count, dir);
    return ok1 && ok2 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const int extent = argc > 1 ? std::atoi(argv[1]) : 512;
        const long long count = argc > 2 ? std::atoll(argv[2]) : 2000000;
        if (extent < 4 || count < 1) {
            std::fprintf(stderr, "usage: mesh_benchmark [extent >= 4] [triangles >= 1]\n");
            return 1;
        }
        return run(extent, count);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
