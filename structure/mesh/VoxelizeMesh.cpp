/*
 * Turns a triangle mesh into a voxel grid holding 1 inside and 0 outside. Each face writes signed
 * distances into a narrow band of voxels around it, where the nearest face wins; afterwards the
 * sign is carried from the band along the axes into the remaining voxels. Distances and kinds live
 * in two arrays shared by the faces, so the filling has to wait until the last face is done. With
 * components, each group of faces goes through the same steps in a grid of its own and the results
 * are united. Progress and the cancel request go through the shared ProgressData.
 */
#include "structure/mesh/VoxelizeMesh.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tessaro {

using namespace meshvec;

namespace {

// Where the foot of a voxel falls on a side's line: ahead of its start, on the side, or past its
// end.
enum class Along { Before, Within, Beyond };

// Both ends, 0 and 1, count as Within. So does NaN, which a side of zero length produces, because
// both comparisons are then false.
template <typename T>
Along classify(T t)
{
    if (t < T(0))
        return Along::Before;
    return t > T(1) ? Along::Beyond : Along::Within;
}

// The voxel index range [lo, hi] of one axis covering [low - b, high + b].
template <typename T>
void axisRange(T low, T high, T origin, T h, T b, int n, int& lo, int& hi)
{
    // Clamp in T first so that a far-away face cannot overflow the int.
    const T l = std::clamp(std::ceil((low - origin - b) / h), T(-1), T(n));
    const T u = std::clamp(std::floor((high - origin + b) / h), T(-1), T(n));
    // With origin 0, h 1, b 2 and n 10, a face from 2 to 3 gives [0, 5]. A face from 20 to 21
    // gives lo 10 and hi 9: the clamp limits -1 and n lie just outside the grid, so that a face
    // out of reach ends up with an empty range.
    lo = std::max(0, static_cast<int>(l));
    hi = std::min(n - 1, static_cast<int>(u));
}

}  // namespace

// Updates the voxels within two voxel widths of face f. A negative distance is inside; kind
// becomes 0, 1 or 2 when the nearest feature is the face, an edge or a corner. Both arrays need
// one entry per voxel, x running fastest, and have to start with a huge distance and kind -1. The
// normals of faces, sides and points must be set beforehand, as the signs depend on them. The grid
// serves just for its dimensions.
template <typename T>
void STMesh<T>::faceDistanceBand(std::int64_t f, const VGBase<unsigned char>& grid, T* distance,
                                 std::int8_t* kind, T h, const Vec3<T>& o) const
{
    const ST_Face<T>* fc = face(static_cast<std::uint64_t>(f));
    if (!fc)
        return;
    const std::int64_t corner[3] = {fc->point1(), fc->point2(), fc->point3()};
    const std::int64_t side[3] = {fc->edge1, fc->edge2, fc->edge3};
    Vec3<T> P[3];
    Vec3<T> s[3];
    // A missing point or edge ends the call before anything is written, so such a face leaves the
    // arrays as they were.
    for (int k = 0; k < 3; ++k) {
        const ST_Point<T>* p = point(static_cast<std::uint64_t>(corner[k]));
        const ST_Edge<T>* e = edge(static_cast<std::uint64_t>(side[k]));
        if (!p || !e)
            return;
        P[k] = p->pos;
        s[k] = e->sideNormal;
    }
    const Vec3<T>& n = fc->normal;
    const T b = T(2) * h;
    const int nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    const Vec3<T> lowCorner(std::min({P[0].x, P[1].x, P[2].x}), std::min({P[0].y, P[1].y, P[2].y}),
                            std::min({P[0].z, P[1].z, P[2].z}));
    const Vec3<T> highCorner(std::max({P[0].x, P[1].x, P[2].x}), std::max({P[0].y, P[1].y, P[2].y}),
                             std::max({P[0].z, P[1].z, P[2].z}));
    int lo[3], hi[3];
    const int extent[3] = {nx, ny, nz};
    for (int a = 0; a < 3; ++a) {
        axisRange(lowCorner[a], highCorner[a], o[a], h, b, extent[a], lo[a], hi[a]);
        if (hi[a] < lo[a])
            return;
    }

    // Sides k run from P[k] to P[(k + 1) % 3].
    Vec3<T> dir[3];
    // Squared lengths are enough: dividing the dot product with dir by them gives the position
    // along the side as a fraction from 0 to 1.
    T lengthSq[3];
    for (int k = 0; k < 3; ++k) {
        dir[k] = P[(k + 1) % 3] - P[k];
        lengthSq[k] = dot(dir[k], dir[k]);
    }
    const T far = std::numeric_limits<T>::max();

    for (int i = lo[0]; i <= hi[0]; ++i)
        for (int j = lo[1]; j <= hi[1]; ++j)
            for (int k = lo[2]; k <= hi[2]; ++k) {
                const Vec3<T> X(o.x + h * T(i), o.y + h * T(j), o.z + h * T(k));
                // With a unit normal, w is the signed distance to the plane of the face. The
                // triangle cannot be nearer than its plane, so voxels with a larger |w| than b are
                // skipped early.
                const T w = dot(X - P[0], n);
                if (std::abs(w) > b)
                    continue;
                const Vec3<T> Y = X - n * w;
                T d[3];
                Vec3<T> foot[3];
                Along at[3];
                // Y is the voxel projected onto the plane. The side normals point into the
                // triangle, so a negative d[e] means that Y lies outside side e; foot[e] is the
                // nearest point on that side's line.
                for (int e = 0; e < 3; ++e) {
                    d[e] = dot(Y - P[e], s[e]);
                    foot[e] = Y - s[e] * d[e];
                    at[e] = classify(dot(foot[e] - P[e], dir[e]) / lengthSq[e]);
                }

                T dist = far;
                std::int8_t what = -1;
                // The distance is taken from X, not from Y, so it includes the height above the
                // plane. The sign comes from the point's normal, because beside a sharp corner the
                // plane of a single face can put a voxel on the wrong side.
                const auto toCorner = [&](int c) {
                    const ST_Point<T>& p = points[static_cast<std::size_t>(corner[c])];
                    const Vec3<T> v = X - P[c];
                    dist = length(v);
                    if (dot(v, p.normal) < T(0))
                        dist = -dist;
                    what = 2;
                };
                // The sign comes from the summed normals of the faces at this edge, so both
                // neighbours agree on it. At an open border twinFace() is -1 and the face's own
                // normal decides alone.
                const auto toEdge = [&](int e) {
                    const ST_Edge<T>& sideEdge = edges[static_cast<std::size_t>(side[e])];
                    Vec3<T> pseudo;
                    for (std::int64_t fi : {sideEdge.face, sideEdge.twinFace()})
                        if (fi != -1)
                            pseudo += faces[static_cast<std::size_t>(fi)].normal;
                    pseudo.normalize();
                    const Vec3<T> v = X - foot[e];
                    dist = length(v);
                    if (dot(v, pseudo) < T(0))
                        dist = -dist;
                    what = 1;
                };
                // Corner c is nearest when the foot lies past it on both sides that meet there.
                // For corners (0,0,0), (4,0,0), (0,4,0) and a voxel at (-1,-1,0), side 0 gives
                // -0.25, Before, and side 2 gives 1.25, Beyond, so corner 0 is chosen at a
                // distance of about 1.41.
                if (at[0] == Along::Before && at[2] == Along::Beyond)
                    toCorner(0);
                else if (at[0] == Along::Beyond && at[1] == Along::Before)
                    toCorner(1);
                else if (at[1] == Along::Beyond && at[2] == Along::Before)
                    toCorner(2);
                else if (d[2] < T(0) && at[2] == Along::Within)
                    toEdge(2);
                else if (d[1] < T(0) && at[1] == Along::Within)
                    toEdge(1);
                else if (d[0] < T(0) && at[0] == Along::Within)
                    toEdge(0);
                else if (d[0] >= T(0) && d[1] >= T(0) && d[2] >= T(0)) {
                    dist = w;
                    what = 0;
                } else {
                    // dist still holds the largest value here, so the test against b below fails
                    // and the voxel keeps what earlier faces stored.
                    logDebug("CAUTION: Triangulation is not Proper\n");
                }

                const std::size_t v = static_cast<std::size_t>(i) +
                                      static_cast<std::size_t>(nx) *
                                          (static_cast<std::size_t>(j) + static_cast<std::size_t>(ny) * k);
                // Magnitudes are compared, since inside distances are negative. On a tie the face
                // handled first keeps the voxel.
                if (std::abs(dist) <= b && std::abs(dist) < std::abs(distance[v])) {
                    distance[v] = dist;
                    kind[v] = what;
                }
            }
}

// Spreads the classes of the band in three stages: along the x line at y = 0, z = 0, from there
// over the plane z = 0, and then up each z column. This works because the band reaches two voxels
// to either side of the surface: a step of one voxel across it has both ends in the band, so
// undecided voxels can take the class of their neighbour.
template <typename T>
void STMesh<T>::fillInsideOutside(int nx, int ny, int nz, const T* distance, const std::int8_t* kind,
                                  VGBase<unsigned char>& grid)
{
    const auto index = [nx, ny](int x, int y, int z) {
        return static_cast<std::size_t>(x) +
               static_cast<std::size_t>(nx) * (static_cast<std::size_t>(y) + static_cast<std::size_t>(ny) * z);
    };
    // 1 inside, 0 outside, -1 not decided yet; a distance of 0 is outside.
    const auto classOf = [&](std::size_t v) -> int { return distance[v] < T(0) ? 1 : 0; };

    std::vector<int> line(static_cast<std::size_t>(nx), -1);
    bool lineHasBand = false;
    for (int x = 0; x < nx; ++x) {
        const std::size_t v = index(x, 0, 0);
        if (kind[v] != -1) {
            line[static_cast<std::size_t>(x)] = classOf(v);
            lineHasBand = true;
        }
    }
    // No surface passes near the line, so it has one class throughout. The first band voxel in the
    // order z, then x, then y can be reached from the line over undecided voxels, and therefore
    // has the class of the line. If there is no band voxel at all, the grid is left unchanged.
    if (!lineHasBand) {
        int first = -1;
        for (int z = 0; z < nz && first == -1; ++z)
            for (int x = 0; x < nx && first == -1; ++x)
                for (int y = 0; y < ny; ++y) {
                    const std::size_t v = index(x, y, z);
                    if (kind[v] != -1) {
                        first = classOf(v);
                        break;
                    }
                }
        if (first == -1)
            return;
        std::fill(line.begin(), line.end(), first);
    } else {
        // The first pass fills to the right, the second fills what lies ahead of the first band
        // voxel. Thus -1, 1, -1, 0, -1 becomes -1, 1, 1, 0, 0 and then 1, 1, 1, 0, 0.
        for (int x = 1; x < nx; ++x)
            if (line[static_cast<std::size_t>(x)] == -1)
                line[static_cast<std::size_t>(x)] = line[static_cast<std::size_t>(x) - 1];
        for (int x = nx - 2; x >= 0; --x)
            if (line[static_cast<std::size_t>(x)] == -1)
                line[static_cast<std::size_t>(x)] = line[static_cast<std::size_t>(x) + 1];
    }

    // Holds the class of each voxel at z = 0, which is the starting value of its column below.
    std::vector<int> plane(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
    for (int x = 0; x < nx; ++x) {
        int current = line[static_cast<std::size_t>(x)];
        plane[static_cast<std::size_t>(x)] = current;
        for (int y = 1; y < ny; ++y) {
            const std::size_t v = index(x, y, 0);
            if (kind[v] != -1)
                current = classOf(v);
            plane[static_cast<std::size_t>(x) + static_cast<std::size_t>(nx) * y] = current;
        }
    }

    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y) {
            int current = plane[static_cast<std::size_t>(x) + static_cast<std::size_t>(nx) * y];
            for (int z = 0; z < nz; ++z) {
                const std::size_t v = index(x, y, z);
                if (kind[v] != -1)
                    current = classOf(v);
                // Every voxel is written, zeros included, so earlier content of the grid is
                // replaced.
                grid.set(x, y, z, current == 1 ? 1 : 0);
            }
        }
}

namespace {

// Sets the progress value to the items started so far and reads the cancel
// request; true when the item is to be processed.
bool nextItem(std::int64_t& started, bool& cancelled)
{
    ProgressData& progress = ProgressData::instance();
    progress.setValue(started);
    if (progress.isCancelled())
        cancelled = true;
    ++started;
    return !cancelled;
}

// Voxelizes each group by itself and unites the results, so a voxel inside one part stays inside
// even where another part's surface runs through it. The grid is not cleared first, and after a
// cancel it keeps the groups finished so far. Grouping rewrites mesh.faceGroups, which is why the
// mesh is not const.
template <typename T>
bool voxelizeComponents(STMesh<T>& mesh, VG& grid, T h, const Vec3<T>& o)
{
    if (mesh.hasLabels) {
        logDebug("Mesh has object information, using object numbers for component tests\n");
        mesh.groupFacesByLabel();
    } else {
        logDebug("Mesh has NO object information, using triangle connections for component tests\n");
        mesh.groupFacesByComponent();
    }
    const std::int64_t groups = static_cast<std::int64_t>(mesh.faceGroups.size());
    logDebug("%d components\n", static_cast<int>(groups));
    ProgressScope scope(QStringLiteral("Processing triangulation (connected components)"), groups);

    VG part;
    part.resize(grid.nx(), grid.ny(), grid.nz());
    unsigned char* target = grid.data();
    const std::int64_t rowStride = grid.rowStride();
    const std::int64_t planeStride = grid.planeStride();
    std::int64_t started = 0;
    bool cancelled = false;
    for (const std::vector<std::int32_t>& group : mesh.faceGroups) {
        // Once cancelled, the remaining groups are stepped over without any work.
        if (!nextItem(started, cancelled))
            continue;
        STLmesh<T> soup;
        for (std::int32_t f : group) {
            const ST_Face<T>& face = mesh.faces[static_cast<std::size_t>(f)];
            // point3, point1, point2 keeps the face's cyclic order.
            soup.addTriangle(Triangle<T>(mesh.points[static_cast<std::size_t>(face.point3())].pos,
                                         mesh.points[static_cast<std::size_t>(face.point1())].pos,
                                         mesh.points[static_cast<std::size_t>(face.point2())].pos),
                             face.normal, -1);
        }
        STMesh<T> partMesh;
        partMesh.build(soup, true, -1.0);
        // The grid is reused, and voxelizeMesh may return without writing to it, for example when
        // no voxel lies in the band. Without this call the previous group would then be added
        // again.
        part.clear();
        voxelizeMesh(partMesh, part, h, o, false);
        for (int z = 0; z < grid.nz(); ++z)
            for (int y = 0; y < grid.ny(); ++y)
                for (int x = 0; x < grid.nx(); ++x) {
                    const unsigned char value = part.get(x, y, z);
                    if (value == 0)
                        continue;
                    const std::int64_t v = x + y * rowStride + z * planeStride;
                    // Two voxels share a byte, and an odd x takes the upper half. For x = 5, y =
                    // 0, z = 0 the byte is 2 and a value of 1 is stored as 16. The OR keeps voxels
                    // set by other groups as well as the other half of the byte.
                    target[v >> 1] |= (x & 1) ? static_cast<unsigned char>(value << 4) : value;
                }
    }
    return !cancelled;
}

template <typename T>
bool voxelizeFaces(STMesh<T>& mesh, VG& grid, T h, const Vec3<T>& o)
{
    const std::size_t voxels = static_cast<std::size_t>(grid.size());
    // The largest value lets the first face in reach win the comparison, and kind -1 marks a voxel
    // as undecided until then.
    std::vector<T> distance(voxels, std::numeric_limits<T>::max());
    std::vector<std::int8_t> kind(voxels, -1);
    const std::int64_t faces = static_cast<std::int64_t>(mesh.faceCount());
    ProgressScope scope(QStringLiteral("Processing triangulation (faces)"), faces);
    std::int64_t started = 0;
    bool cancelled = false;
    for (std::int64_t i = 0; i < faces; ++i)
        if (nextItem(started, cancelled))
            mesh.faceDistanceBand(i, grid, distance.data(), kind.data(), h, o);
    // The grid has not been touched up to here, so a cancelled run leaves its content as it was.
    if (cancelled)
        return false;
    STMesh<T>::fillInsideOutside(grid.nx(), grid.ny(), grid.nz(), distance.data(), kind.data(), grid);
    return true;
}

}  // namespace

// The origin o is the position of voxel (0, 0, 0) and h the spacing, which must be positive
// because coordinates are divided by it. A mesh without faces gives false and leaves the grid
// alone. voxelizeComponents calls back into this function with useComponents false, so the
// recursion is one level deep.
template <typename T>
bool voxelizeMesh(STMesh<T>& mesh, VG& grid, T h, const Vec3<T>& o, bool useComponents)
{
    if (mesh.faceCount() == 0) {
        logDebug("Voxelization without faces\n");
        logDebug("Something is wrong with your file/datasets.. check up!! \n");
        return false;
    }
    logDebug("Number of points : %d\n", static_cast<int>(mesh.pointCount()));
    logDebug("Number of faces  : %d\n", static_cast<int>(mesh.faceCount()));
    return useComponents ? voxelizeComponents(mesh, grid, h, o) : voxelizeFaces(mesh, grid, h, o);
}

template void STMesh<float>::faceDistanceBand(std::int64_t, const VGBase<unsigned char>&, float*, std::int8_t*,
                                              float, const Vec3<float>&) const;
template void STMesh<double>::faceDistanceBand(std::int64_t, const VGBase<unsigned char>&, double*,
                                               std::int8_t*, double, const Vec3<double>&) const;
template void STMesh<float>::fillInsideOutside(int, int, int, const float*, const std::int8_t*,
                                               VGBase<unsigned char>&);
template void STMesh<double>::fillInsideOutside(int, int, int, const double*, const std::int8_t*,
                                                VGBase<unsigned char>&);
template bool voxelizeMesh<float>(STMesh<float>&, VG&, float, const Vec3<float>&, bool);
template bool voxelizeMesh<double>(STMesh<double>&, VG&, double, const Vec3<double>&, bool);

}  // namespace tessaro
