#include "modules/export/cad/VoxelSurfaces.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "modules/export/cad/VoxelLabels.h"
#include "structure/fields/VolumeField.h"
#include "structure/grid/VG32.h"
#include "structure/mesh/CellTriangulationCache.h"
#include "structure/mesh/PolygoniseCube.h"
#include "structure/mesh/RoundSurfaceSweep.h"

#include <omp.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace tessaro {

namespace {

// Sets the outer step's progress value and reads the cancel flag.
bool stepCancelled(std::int64_t value)
{
    ProgressData& progress = ProgressData::instance();
    progress.setValue(value);
    return progress.isCancelled();
}

// Point k of the triangle, single precision, times h.
Vec3<double> cubeTrianglePoint(const CubeTriangle& triangle, int k, double h)
{
    const float* p = triangle.p[k];
    return Vec3<double>(static_cast<double>(p[0]) * h, static_cast<double>(p[1]) * h,
                        static_cast<double>(p[2]) * h);
}

Facet cubeTriangleFacet(const CubeTriangle& triangle, double h)
{
    return makeFacet(cubeTrianglePoint(triangle, 0, h), cubeTrianglePoint(triangle, 1, h),
                     cubeTrianglePoint(triangle, 2, h));
}

void appendCubeTriangles(const CubeTriangle* triangles, int count, double h, FacetList& facets)
{
    for (int i = 0; i < count; ++i)
        facets.push_back(cubeTriangleFacet(triangles[i], h));
}

// Corners X0/X1, Y0/Y1, Z0/Z1 of face code q: bit 2 x, bit 1 y, bit 0 z.
void appendQuad(FacetList& facets, const Vec3<double> box[8], int a, int b, int c, int d, int e, int f)
{
    facets.push_back(makeFacet(box[a], box[b], box[c]));
    facets.push_back(makeFacet(box[d], box[e], box[f]));
}

bool triangulatePlainSquare(const VG32& grid, unsigned material, double h, FacetList& facets)
{
    const int nx = grid.nx();
    const int ny = grid.ny();
    const int nz = grid.nz();
    ProgressScope scope(QStringLiteral("Create Square-Triangulation"), nz);
    for (int z = 0; z < nz; ++z) {
        if (stepCancelled(z + 1))
            return false;
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                if (grid.get(x, y, z) != material)
                    continue;
                const auto other = [&](int i, int j, int k) { return grid.get(i, j, k) != material; };
                // box[4 ix + 2 iy + iz] is the corner (X_ix, Y_iy, Z_iz).
                Vec3<double> box[8];
                for (int k = 0; k < 8; ++k)
                    box[k] = Vec3<double>(double(x + (k >> 2 & 1)) * h, double(y + (k >> 1 & 1)) * h,
                                          double(z + (k & 1)) * h);
                if (x == 0 || other(x - 1, y, z))
                    appendQuad(facets, box, 0, 1, 2, 3, 2, 1);
                if (x == nx - 1 || other(x + 1, y, z))
                    appendQuad(facets, box, 4, 6, 5, 7, 5, 6);
                if (y == 0 || other(x, y - 1, z))
                    appendQuad(facets, box, 0, 4, 1, 5, 1, 4);
                if (y == ny - 1 || other(x, y + 1, z))
                    appendQuad(facets, box, 2, 3, 6, 7, 6, 3);
                if (z == 0 || other(x, y, z - 1))
                    appendQuad(facets, box, 0, 2, 4, 6, 4, 2);
                if (z == nz - 1 || other(x, y, z + 1))
                    appendQuad(facets, box, 1, 5, 3, 7, 3, 5);
            }
    }
    return true;
}

bool triangulateShrunkSquare(const VG32& grid, unsigned material, const VoxelSurfaceOptions& o, FacetList& facets)
{
    const int na = 2 * grid.nx() - 1;
    const int nb = 2 * grid.ny() - 1;
    const int nc = 2 * grid.nz() - 1;
    static const int kDirections[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    static const int kCornerCodes[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                           {3, 7, 6, 2}, {0, 1, 3, 2}, {5, 4, 6, 7}};
    const auto solid = [&](int a, int b, int c) {
        return isUniformBlock(grid, material, static_cast<unsigned>(a), static_cast<unsigned>(b),
                              static_cast<unsigned>(c));
    };
    ProgressScope scope(QStringLiteral("Create Square-Triangulation"), grid.nz());
    for (int c = 0; c < nc; ++c) {
        if (stepCancelled(c + 1))
            return false;
        for (int b = 0; b < nb; ++b)
            for (int a = 0; a < na; ++a) {
                if (!solid(a, b, c))
                    continue;
                for (int d = 0; d < 6; ++d) {
                    if (solid(a + kDirections[d][0], b + kDirections[d][1], c + kDirections[d][2]))
                        continue;
                    Vec3<double> q[4];
                    for (int k = 0; k < 4; ++k) {
                        const int code = kCornerCodes[d][k];
                        q[k] = shrunkCellCorner(a + (code >> 2 & 1), b + (code >> 1 & 1), c + (code & 1),
                                                o.voxelLength, o.shrinkOffset);
                    }
                    facets.push_back(makeFacet(q[0], q[1], q[2]));
                    facets.push_back(makeFacet(q[0], q[2], q[3]));
                }
            }
    }
    return true;
}

}  // namespace

Vec3<double> shrunkCellCorner(int a, int b, int c, double voxelLength, double offset)
{
    const auto coordinate = [&](int k) {
        // k >> 1 rounds down for negative k too.
        const double s = (k & 1) ? offset : -offset;
        return (double(k >> 1) + 0.5 + s) * voxelLength;
    };
    return Vec3<double>(coordinate(a), coordinate(b), coordinate(c));
}

bool triangulateSquare(const VG32& grid, unsigned material, const VoxelSurfaceOptions& options, FacetList& facets)
{
    if (options.avoidRepeatingEdges)
        return triangulateShrunkSquare(grid, material, options, facets);
    return triangulatePlainSquare(grid, material, options.voxelLength, facets);
}

bool triangulateRound(const VG32& grid, unsigned material, const VoxelSurfaceOptions& options, FacetList& facets)
{
    const int layers = grid.nz() + 1;
    const double h = options.voxelLength;
    ProgressScope scope(QStringLiteral("Create Round-Triangulation"), grid.nz());
    // The threads sweep the cube layers, a few consecutive ones at a time,
    // and keep each layer's mixed cubes and its triangle count. This thread
    // then takes the steps in layer order (progress value, cancel flag) and
    // gives each layer the slots after those of the layers before it, up to
    // a cancel. The threads then build each layer's facets from its cubes
    // straight into its slots, so that they come in the order of one
    // sequential sweep for any thread count. Keeping the triangles themselves
    // until the slots exist would write, fault in and read back hundreds of
    // megabytes, and making the slots on this thread alone first held all
    // the others up.
    using MixedCube = RoundSurfaceSweep::MixedCube;
    constexpr int kBand = 4;
    const int bands = (layers + kBand - 1) / kBand;
    // Each thread keeps the cubes of its bands in one list of its own (few
    // allocations); band b's cubes start at bandStart[b] in the list of
    // thread bandThread[b], layer z's end at cubeEnd[z].
    std::vector<std::vector<MixedCube>> threadCubes(static_cast<std::size_t>(omp_get_max_threads()));
    std::vector<int> bandThread(static_cast<std::size_t>(bands));
    std::vector<std::size_t> bandStart(static_cast<std::size_t>(bands));
    std::vector<std::size_t> cubeEnd(static_cast<std::size_t>(layers));
    std::vector<std::int64_t> counts(static_cast<std::size_t>(layers));
    std::exception_ptr failure;
    const auto keepFirstFailure = [&failure] {
#pragma omp critical
        if (!failure)
            failure = std::current_exception();
    };
#pragma omp parallel
    {
        std::optional<RoundSurfaceSweep> sweep;
        const int thread = omp_get_thread_num();
#pragma omp for schedule(dynamic)
        for (int band = 0; band < bands; ++band) {
            try {
                if (!sweep)
                    sweep.emplace(grid, material);
                std::vector<MixedCube>& cubes = threadCubes[static_cast<std::size_t>(thread)];
                bandThread[static_cast<std::size_t>(band)] = thread;
                bandStart[static_cast<std::size_t>(band)] = cubes.size();
                for (int z = band * kBand; z < std::min(layers, (band + 1) * kBand); ++z) {
                    counts[static_cast<std::size_t>(z)] = sweep->appendMixedCubes(z, cubes);
                    cubeEnd[static_cast<std::size_t>(z)] = cubes.size();
                }
                // After a thread's first band, room for its share of the
                // bands at that rate: the list then seldom moves (each move
                // copies it into freshly faulted pages).
                if (bandStart[static_cast<std::size_t>(band)] == 0)
                    cubes.reserve(cubes.size() * std::size_t(bands / omp_get_num_threads() + 2));
            } catch (...) {
                keepFirstFailure();
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);

    const std::size_t first = facets.size();
    std::vector<std::size_t> offsets(static_cast<std::size_t>(layers) + 1);
    offsets[0] = first;
    int taken = 0;
    bool cancelled = false;
    for (; taken < layers; ++taken) {
        cancelled = stepCancelled(taken + 1);
        if (cancelled)
            break;
        const std::size_t z = static_cast<std::size_t>(taken);
        offsets[z + 1] = offsets[z] + static_cast<std::size_t>(counts[z]);
    }
    const std::size_t end = offsets[static_cast<std::size_t>(taken)];
    if (end == first)
        return !cancelled;
    const int takenBands = (taken + kBand - 1) / kBand;
    // Calls take(z, triangle) for each triangle of band's layers before the
    // cancel, in the order of one sequential sweep.
    const auto forEachTriangle = [&](int band, auto&& take) {
        const std::size_t b = static_cast<std::size_t>(band);
        const MixedCube* cubes = threadCubes[static_cast<std::size_t>(bandThread[b])].data();
        const MixedCube* cube = cubes + bandStart[b];
        for (int z = band * kBand; z < std::min(taken, (band + 1) * kBand); ++z)
            for (const MixedCube* last = cubes + cubeEnd[static_cast<std::size_t>(z)]; cube != last; ++cube) {
                CubeTriangle triangles[5];
                const int n = RoundSurfaceSweep::cubeTriangles(z, *cube, triangles);
                for (int k = 0; k < n; ++k)
                    take(z, triangles[k]);
            }
    };
    const auto corners = [h](const CubeTriangle& t) {
        return CornerList{cubeTrianglePoint(t, 0, h), cubeTrianglePoint(t, 1, h), cubeTrianglePoint(t, 2, h)};
    };
    facets.reserve(end);
    // Hundreds of megabytes written once: 2 MiB pages fault 512 times less.
    adviseHugePages(facets.data() + first, (end - first) * sizeof(Facet));
    if (omp_get_max_threads() == 1) {
        // Each facet made where it stays, in one pass over the list's memory.
        for (int band = 0; band < takenBands; ++band)
            forEachTriangle(band, [&](int, const CubeTriangle& t) { facets.emplace_back().corners = corners(t); });
        return !cancelled;
    }
    {
        UnbuiltPolygons unbuilt;
        facets.resize(end);
    }
    // Every new slot is built here, and nothing in it throws: three corners
    // take no allocation.
#pragma omp parallel for schedule(dynamic)
    for (int band = 0; band < takenBands; ++band) {
        int layer = -1;
        Facet* out = nullptr;
        forEachTriangle(band, [&](int z, const CubeTriangle& t) {
            if (z != layer) {
                layer = z;
                out = facets.data() + offsets[static_cast<std::size_t>(z)];
            }
            ::new (static_cast<void*>(out++)) Facet{corners(t), Vec3<double>()};
        });
    }
    return !cancelled;
}

bool triangulateSmooth(const VG32* grid, unsigned material, const VoxelSurfaceOptions& options, FacetList& facets)
{
    const std::unique_ptr<VolumeField> field = smoothLabelField(grid, material, smoothingKernel(options.kernel));
    if (!field || !field->values)
        return false;
    const int nx = grid->nx();
    const int ny = grid->ny();
    const int nz = grid->nz();
    const float* values = field->values.get();
    static const int kCorner[8][3] = {{-1, -1, -1}, {0, -1, -1}, {0, 0, -1}, {-1, 0, -1},
                                      {-1, -1, 0}, {0, -1, 0}, {0, 0, 0}, {-1, 0, 0}};
    ProgressScope scope(QStringLiteral("Create Smooth-Triangulation"), nz);
    CubeTriangle triangles[5];
    for (int z = 0; z <= nz; ++z) {
        if (stepCancelled(z + 1))
            return false;
        for (int y = 0; y <= ny; ++y)
            for (int x = 0; x <= nx; ++x) {
                double v[8];
                float corners[8][3];
                for (int k = 0; k < 8; ++k) {
                    const int i = x + kCorner[k][0];
                    const int j = y + kCorner[k][1];
                    const int l = z + kCorner[k][2];
                    v[k] = grid->contains(i, j, l)
                               ? double(values[std::int64_t(i) + std::int64_t(nx) * (j + std::int64_t(ny) * l)])
                               : 0.0;
                    corners[k][0] = float(i) + 0.5f;
                    corners[k][1] = float(j) + 0.5f;
                    corners[k][2] = float(l) + 0.5f;
                }
                const int n = polygoniseCube(true, v, corners, double(options.isovalue), triangles);
                appendCubeTriangles(triangles, n, options.voxelLength, facets);
            }
    }
    return true;
}

bool triangulateMultiMaterial(const VG32& grid, int material, const VoxelSurfaceOptions& options, FacetList& facets)
{
    const int nx = grid.nx();
    const int ny = grid.ny();
    const int nz = grid.nz();
    const double h = options.voxelLength;
    ProgressScope scope(QStringLiteral("Create Multi-Material-Triangulation"), std::int64_t(nx) * ny);
    ProgressData& progress = ProgressData::instance();
    progress.setValue(0);
    // A grid shows few label patterns: each is triangulated once.
    CellTriangulationCache cache;
    std::vector<Vec3<double>> points;
    for (int x = -1; x < nx; ++x)
        for (int y = -1; y < ny; ++y) {
            if (progress.isCancelled())
                return false;
            progress.setValue(std::int64_t(x) * ny + y);
            for (int z = -1; z < nz; ++z) {
                // Empty cubes are skipped before any bounds code is read.
                bool touches = false;
                for (int k = 0; k < 8 && !touches; ++k)
                    touches = static_cast<int>(grid.get(clampIndex(x + (k >> 2 & 1), nx),
                                                        clampIndex(y + (k >> 1 & 1), ny),
                                                        clampIndex(z + (k & 1), nz))) == material;
                if (!touches)
                    continue;
                std::array<int, 8> labels;
                for (int k = 0; k < 8; ++k)
                    labels[static_cast<std::size_t>(k)] =
                        labelAt(grid, x + (k >> 2 & 1), y + (k >> 1 & 1), z + (k & 1));
                points.clear();
                cache.appendTriangles(Vec3<double>(x + 1.0, y + 1.0, z + 1.0), material, labels, points);
                for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
                    const auto scaled = [h](const Vec3<double>& p) { return Vec3<double>(p.x * h, p.y * h, p.z * h); };
                    facets.push_back(makeFacet(scaled(points[i]), scaled(points[i + 1]), scaled(points[i + 2])));
                }
            }
        }
    return true;
}

}  // namespace tessaro
