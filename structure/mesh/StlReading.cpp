#include "structure/mesh/STLmesh.h"
#include "structure/mesh/STMesh.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/mesh/MeshVector.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace tessaro {

using namespace meshvec;

namespace {

// Binary STL: an 80-byte header, the triangle count, 50 bytes per triangle.
bool isBinary(const QByteArray& data)
{
    if (data.size() < 84)
        return false;
    std::uint32_t count = 0;
    std::memcpy(&count, data.constData() + 80, 4);
    return std::uint64_t(data.size()) == 84 + 50 * std::uint64_t(count);
}

}  // namespace

template <typename T>
bool STLmesh<T>::readSTL(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logDebug("Couldn't open the input Stl file: %s\n", path.toLocal8Bit().constData());
        return false;
    }
    const QByteArray data = file.readAll();
    if (isBinary(data)) {
        std::uint32_t count = 0;
        std::memcpy(&count, data.constData() + 80, 4);
        const char* at = data.constData() + 84;
        for (std::uint32_t i = 0; i < count; ++i, at += 50) {
            float v[12];
            std::memcpy(v, at, sizeof v);
            addTriangle(Triangle<T>(Vec3<T>(v[3], v[4], v[5]), Vec3<T>(v[6], v[7], v[8]), Vec3<T>(v[9], v[10], v[11])),
                        -1);
        }
        return true;
    }
    QTextStream in(data);
    QString word;
    in >> word;
    if (word != QLatin1String("solid")) {
        logDebug("Couldn't open the input Stl file: %s\n", path.toLocal8Bit().constData());
        return false;
    }
    std::vector<Vec3<T>> corners;
    while (!in.atEnd()) {
        in >> word;
        if (word == QLatin1String("vertex")) {
            double x = 0, y = 0, z = 0;
            in >> x >> y >> z;
            corners.push_back(Vec3<T>(T(x), T(y), T(z)));
        } else if (word == QLatin1String("endfacet")) {
            if (corners.size() == 3)
                addTriangle(Triangle<T>(corners[0], corners[1], corners[2]), -1);
            corners.clear();
        }
    }
    return true;
}

bool isCounterClockwise(const std::vector<Vec3<float>>& polygon)
{
    double twiceArea = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec3<float>& a = polygon[i];
        const Vec3<float>& b = polygon[(i + 1) % polygon.size()];
        twiceArea += double(a[0]) * b[1] - double(b[0]) * a[1];
    }
    return 0.5 * twiceArea > 0.0;
}

template <typename T>
bool STMesh<T>::readSTL(const QString& path, bool buildMesh, bool merge, double tolerance)
{
    STLmesh<T> soup;
    if (!soup.readSTL(path))
        return false;
    if (buildMesh)
        return build(soup, merge, merge ? tolerance : -1.0);
    return true;
}

template <typename T>
STLmesh<T> STMesh<T>::toSTLmesh() const
{
    STLmesh<T> soup;
    for (const ST_Face<T>& f : faces) {
        Vec3<T> a, b, c;
        f.corners(a, b, c);
        soup.addTriangle(Triangle<T>(a, b, c), hasLabels && !labels.empty() ? int(labels[std::size_t(&f - faces.data())]) : -1);
    }
    return soup;
}

template <typename T>
bool STMesh<T>::check() const
{
    std::int64_t twinErrors = 0, faceErrors = 0, nextErrors = 0, prevErrors = 0;
    const std::int64_t n = std::int64_t(edges.size());
    for (std::int64_t i = 0; i < n; ++i) {
        const ST_Edge<T>& e = edges[std::size_t(i)];
        if (e.twin >= 0) {
            const bool inRange = e.twin < n;
            const ST_Edge<T>* t = inRange ? &edges[std::size_t(e.twin)] : nullptr;
            if (!t || t->twin != i || t->start != e.endPoint())
                ++twinErrors;
        }
        if (e.face < 0 || e.face >= std::int64_t(faces.size())) {
            ++faceErrors;
        } else {
            const ST_Face<T>& f = faces[std::size_t(e.face)];
            if (f.edge1 != i && f.edge2 != i && f.edge3 != i)
                ++faceErrors;
        }
        std::int64_t k = i;
        bool loops = true;
        for (int step = 0; step < 3 && loops; ++step) {
            k = k >= 0 && k < n ? edges[std::size_t(k)].next : -1;
            loops = k >= 0;
        }
        if (!loops || k != i)
            ++nextErrors;
        const std::int64_t p = e.prev();
        if (p < 0 || p >= n || edges[std::size_t(p)].next != i)
            ++prevErrors;
    }
    // Points closer than a millionth of the box diagonal that are not merged.
    std::int64_t nearPoints = 0;
    if (points.size() > 1) {
        const Vec3<T> d = bbMax - bbMin;
        const double diagonal = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
        const double eps = diagonal > 0.0 ? diagonal * 1e-6 : 1e-12;
        std::map<std::tuple<long long, long long, long long>, std::vector<std::size_t>> cells;
        auto cellOf = [&](const Vec3<T>& p) {
            return std::make_tuple((long long)std::floor(p[0] / eps), (long long)std::floor(p[1] / eps),
                                   (long long)std::floor(p[2] / eps));
        };
        for (std::size_t i = 0; i < points.size(); ++i)
            cells[cellOf(points[i].pos)].push_back(i);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto [cx, cy, cz] = cellOf(points[i].pos);
            bool found = false;
            for (long long dx = -1; dx <= 1 && !found; ++dx)
                for (long long dy = -1; dy <= 1 && !found; ++dy)
                    for (long long dz = -1; dz <= 1 && !found; ++dz) {
                        const auto it = cells.find({cx + dx, cy + dy, cz + dz});
                        if (it == cells.end())
                            continue;
                        for (std::size_t j : it->second) {
                            if (j == i)
                                continue;
                            const Vec3<T> v = points[j].pos - points[i].pos;
                            if (std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]) < eps) {
                                found = true;
                                break;
                            }
                        }
                    }
            if (found)
                ++nearPoints;
        }
    }
    logDebug("TwinErrors: %d\nLFaceErrors: %d\nNextErrors: %d\nPrefErrors: %d\n", int(twinErrors), int(faceErrors),
             int(nextErrors), int(prevErrors));
    if (nearPoints)
        logDebug("Nearly coinciding points: %d\n", int(nearPoints));
    return twinErrors == 0 && faceErrors == 0 && nextErrors == 0 && prevErrors == 0 && nearPoints == 0;
}

template bool STLmesh<float>::readSTL(const QString&);
template bool STLmesh<double>::readSTL(const QString&);
template bool STMesh<float>::readSTL(const QString&, bool, bool, double);
template bool STMesh<double>::readSTL(const QString&, bool, bool, double);
template STLmesh<float> STMesh<float>::toSTLmesh() const;
template STLmesh<double> STMesh<double>::toSTLmesh() const;
template bool STMesh<float>::check() const;
template bool STMesh<double>::check() const;

}  // namespace tessaro
