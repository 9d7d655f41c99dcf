/*
 * Loads STL files, binary or ASCII, into a soup of separate triangles and, if asked, turns that
 * soup into a connected mesh; it also tests such a mesh for broken links. The bytes of the file
 * decide the format, and the product word in its text decides whether stored normals replace those
 * present after addTriangle. STMesh::readSTL goes through STLmesh::readSTL and hands the soup to
 * build(). toSTLmesh goes the other way, and checkConsistency uses it to write out a mesh that
 * fails. The two mesh tests leave the mesh unchanged but judge open borders differently.
 */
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

// A match in the binary header or in an ASCII line sets writtenBySystem, which makes the reader
// keep stored normals that have a direction.
constexpr char productWord[] = "Tessaro";

// Facet records are 50 bytes long, so many of their floats lie at addresses that are not a
// multiple of four; copying the bytes avoids a misaligned read.
float floatAt(const char* at)
{
    float f;
    std::memcpy(&f, at, sizeof f);
    return f;
}

bool finite3(float a, float b, float c)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

// A stored normal replaces the one computed from the winding only when it has
// a direction: many writers leave "0 0 0", which would give the voxelizer no
// inside, and a zero normal can tell nothing about the surface anyway.
bool hasDirection(float a, float b, float c)
{
    return finite3(a, b, c) && (a != 0.0f || b != 0.0f || c != 0.0f);
}

// Binary when one of the 128 bytes from offset 84 is above 127; a shorter
// file is judged by the bytes it has there.
bool looksBinary(const QByteArray& data)
{
    const qsizetype end = std::min<qsizetype>(data.size(), 84 + 128);
    // Offset 84 lies behind the 80 header bytes and the 4-byte count. A file of 84 bytes or less
    // leaves the loop empty and is taken as ASCII. The cast matters where char is signed, since no
    // signed char exceeds 127.
    for (qsizetype i = 84; i < end; ++i)
        if (static_cast<unsigned char>(data[i]) > 127)
            return true;
    return false;
}

// Parses one number of an ASCII facet; false at the end or for a non-number.
bool readFloat(QTextStream& in, float& value)
{
    QString word;
    in >> word;
    bool ok = false;
    value = word.toFloat(&ok);
    return ok;
}

}  // namespace

// Facets are appended to those the soup already holds. They are added while the file is still
// being checked, so after a false result the soup can be partly filled and should be discarded.
template <typename T>
bool STLmesh<T>::readSTL(const QString& path)
{
    const QByteArray name = path.toLocal8Bit();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logDebug("Couldn't open the input Stl file: %s\n", name.constData());
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();
    const qint64 size = data.size();

    if (looksBinary(data)) {
        logDebug("THE INPUT FILE TYPE IS STL-BINARY \n");
        // The count is checked against the file size before anything is read.
        if (size < 284 || (size - 84) % 50 != 0) {
            logDebug("The file has size %d.\n", static_cast<int>(size));
            logDebug("file without header %d  modulo %d = %d  (has to be zero)\n", static_cast<int>(size - 84), 50,
                     static_cast<int>(size < 84 ? size - 84 : (size - 84) % 50));
            return false;
        }
        const qint64 n = (size - 84) / 50;
        logDebug("The no. of Facets are ..%d \n", static_cast<int>(n));
        // The header text ends at its first zero byte and never runs past 80.
        const QByteArray header(data.constData(), static_cast<qsizetype>(strnlen(data.constData(), 80)));
        writtenBySystem = header.contains(productWord);
        logDebug(writtenBySystem ? "Original Tessaro file. Using normals stored in file.\n"
                                 : "Not an original Tessaro file. Recalculating normals.\n");
        const qsizetype at = header.indexOf("unit = ");
        if (at < 0) {
            logDebug("could not parse header for unit information\n");
            unit.clear();
        } else {
            // The seven characters of the key are skipped and the value runs to the next comma or
            // to the end of the header: "unit = mm, x" gives "mm".
            QByteArray rest = header.mid(at + 7);
            if (const qsizetype comma = rest.indexOf(','); comma >= 0)
                rest.truncate(comma);
            unit = QString::fromLocal8Bit(rest.trimmed());
            logDebug("BINARY STL: unit %s\n", unit.toLocal8Bit().constData());
        }
        // Bytes 80 to 83 hold the stored facet count. A count that differs from the one derived
        // from the file size refuses the file before a facet is added.
        std::int32_t stored = 0;
        std::memcpy(&stored, data.constData() + 80, 4);
        if (stored != n) {
            logDebug("Warning: File size doesn't match number of facets in the header \n");
            logDebug("%d %d\n", static_cast<int>(stored), static_cast<int>(n));
            return false;
        }
        int badVertices = 0, badNormals = 0;
        triangles.reserve(triangles.size() + static_cast<std::size_t>(n));
        for (qint64 i = 0; i < n; ++i) {
            const char* r = data.constData() + 84 + 50 * i;
            // A record holds twelve floats and two attribute bytes: v[0] to v[2] are the normal,
            // v[3] to v[11] the three corners.
            float v[12];
            for (int k = 0; k < 12; ++k)
                v[k] = floatAt(r + 4 * k);
            // The low byte comes first, so 0x34 followed by 0x12 gives 0x1234. Without the casts a
            // byte above 127 could be sign-extended and spoil the upper bits.
            const std::uint16_t attribute =
                static_cast<std::uint16_t>(static_cast<unsigned char>(r[48]) | (static_cast<unsigned char>(r[49]) << 8));
            // Bad values are counted here and judged after the loop, so that the message can give
            // totals for the whole file.
            badNormals += finite3(v[0], v[1], v[2]) ? 0 : 1;
            for (int c = 1; c <= 3; ++c)
                badVertices += finite3(v[3 * c], v[3 * c + 1], v[3 * c + 2]) ? 0 : 1;
            addTriangle(Triangle<T>(Vec3<T>(v[3], v[4], v[5]), Vec3<T>(v[6], v[7], v[8]), Vec3<T>(v[9], v[10], v[11])),
                        attribute);
            // This has to follow addTriangle, because normals.back() is then the entry of this
            // facet.
            if (writtenBySystem && hasDirection(v[0], v[1], v[2]))
                normals.back() = Vec3<T>(v[0], v[1], v[2]);
        }
        if (badVertices != 0 || badNormals != 0) {
            logMessage("File contains %d not finite vertex positions and %d not finite normals!\n", badVertices,
                       badNormals);
            return false;
        }
        return true;
    }

    logDebug("THE INPUT FILE TYPE IS STL-ASCII \n");
    writtenBySystem = false;
    // split() gives one piece more than there are line breaks and mid() drops it, so text after
    // the final line break is not searched. The loop goes on after a match; with several matching
    // lines the last one decides the unit.
    for (const QByteArray& line : data.split('\n').mid(0, data.count('\n'))) {
        if (line.size() < 7 || !line.contains(productWord))
            continue;
        writtenBySystem = true;
        const qsizetype at = line.indexOf("unit = ");
        if (at < 0) {
            logDebug("could not parse header for unit information\n");
            unit.clear();
        } else {
            unit = QString::fromLocal8Bit(line.mid(at + 7));
            logDebug("ASCII STL: unit %s\n", unit.toLocal8Bit().constData());
        }
    }
    logDebug(writtenBySystem ? "Original Tessaro file. Using normals stored in file.\n"
                             : "Not an original Tessaro file. Recalculating normals.\n");

    QTextStream in(data);
    QString word;
    in >> word;
    if (word != QLatin1String("solid")) {
        logDebug("Couldn't open the input Stl file: %s\n", name.constData());
        return false;
    }
    // Facets are read word by word, so that blank or extra lines do not
    // matter; a facet that ends early or holds a non-number fails the file.
    const auto bad = [&](const char* what) {
        logDebug("ASCII STL file %s: %s\n", name.constData(), what);
        return false;
    };
    std::size_t facets = 0;
    // Words outside a facet, such as endloop or endfacet, are passed over, as is the empty word
    // that trailing blanks yield. A file without facets succeeds and adds nothing.
    while (!in.atEnd()) {
        in >> word;
        if (word != QLatin1String("facet"))
            continue;
        in >> word;  // "normal"
        float n[3], p[9];
        for (float& v : n)
            if (!readFloat(in, v))
                return bad("a facet normal is not a number");
        int corners = 0;
        // Words such as outer and loop are skipped until three corners are complete. The test for
        // an empty word is what ends this loop when the text stops early, since reads at the end
        // keep giving empty words.
        while (corners < 3) {
            in >> word;
            if (word.isEmpty())
                return bad("the file ends inside a facet");
            if (word == QLatin1String("endfacet"))
                return bad("a facet has fewer than three vertices");
            if (word != QLatin1String("vertex"))
                continue;
            for (int k = 0; k < 3; ++k)
                if (!readFloat(in, p[3 * corners + k]))
                    return bad("a vertex coordinate is not a number");
            ++corners;
        }
        // An ASCII facet has no attribute bytes, so -1 is passed, a value that no 16-bit attribute
        // can have.
        addTriangle(Triangle<T>(Vec3<T>(p[0], p[1], p[2]), Vec3<T>(p[3], p[4], p[5]), Vec3<T>(p[6], p[7], p[8])), -1);
        if (writtenBySystem && hasDirection(n[0], n[1], n[2]))
            normals.back() = Vec3<T>(n[0], n[1], n[2]);
        ++facets;
    }
    logDebug("The number of Facets is ..%d \n", static_cast<int>(facets));
    return true;
}

// Sums the cross products of consecutive corners in x and y; the third coordinate is ignored, and
// the modulo joins the last corner to the first. For (0,0), (1,0), (1,1) the terms are 0, 1 and 0,
// so the area is 0.5 and the result true. An empty polygon or one of zero area gives false.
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

// Without buildMesh the soup is dropped and the mesh stays as it was; true then says just that the
// file could be read. The tolerance reaches build() only together with merge, otherwise -1.0 takes
// its place.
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
        // The face's index is recovered from its address, which works because faces are stored
        // contiguously. A face beyond the end of labels gets -1, like one in a mesh without
        // labels.
        const auto i = std::size_t(&f - faces.data());
        soup.addTriangle(Triangle<T>(a, b, c), hasLabels && i < labels.size() ? int(labels[i]) : -1);
    }
    return soup;
}

// Checks that the links between edges and faces agree in both directions, then looks for points
// that lie almost on top of each other. The whole mesh is gone through before the result is given,
// so the log shows full counts.
template <typename T>
bool STMesh<T>::check() const
{
    std::int64_t twinErrors = 0, faceErrors = 0, nextErrors = 0, prevErrors = 0;
    const std::int64_t n = std::int64_t(edges.size());
    for (std::int64_t i = 0; i < n; ++i) {
        const ST_Edge<T>& e = edges[std::size_t(i)];
        // A negative twin marks an open border and is accepted here. Otherwise the twin has to
        // point back to this edge and start where this edge ends.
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
        // Three steps along next have to lead back to the edge itself. An index out of range
        // becomes -1 and ends the walk, so edges is not read outside its bounds.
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
        // A diagonal of 100 gives an eps of 0.0001. The fixed value is used when the box has no
        // extent, because cellOf divides by eps.
        const double eps = diagonal > 0.0 ? diagonal * 1e-6 : 1e-12;
        std::map<std::tuple<long long, long long, long long>, std::vector<std::size_t>> cells;
        auto cellOf = [&](const Vec3<T>& p) {
            return std::make_tuple((long long)std::floor(p[0] / eps), (long long)std::floor(p[1] / eps),
                                   (long long)std::floor(p[2] / eps));
        };
        for (std::size_t i = 0; i < points.size(); ++i)
            cells[cellOf(points[i].pos)].push_back(i);
        // Cells are eps wide, so two points closer than eps differ by at most one cell per axis
        // and the 27 cells around a point are enough. Points are counted, not pairs: two points
        // lying together add 2.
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

// The template bodies are in a source file, so other sources can link just the types instantiated
// here and at the end.
template bool STLmesh<float>::readSTL(const QString&);
template bool STLmesh<double>::readSTL(const QString&);
template bool STMesh<float>::readSTL(const QString&, bool, bool, double);
template bool STMesh<double>::readSTL(const QString&, bool, bool, double);
// Stricter than check() about borders, as an edge without a twin is an error, but it looks just
// for unset links and does not test whether set ones agree. A failure logs close points and writes
// the mesh to a file.
template <typename T>
bool STMesh<T>::checkConsistency() const
{
    unsigned twinErrors = 0, faceErrors = 0, nextErrors = 0, prevErrors = 0;
    for (std::size_t j = 0; j < edges.size(); ++j) {
        const ST_Edge<T>& e = edges[j];
        twinErrors += (e.twin == -1 || e.twin == std::int64_t(j)) ? 1 : 0;
        faceErrors += e.face == -1 ? 1 : 0;
        nextErrors += e.next == -1 ? 1 : 0;
        prevErrors += e.prev() == -1 ? 1 : 0;
    }
    logDebug("TwinErrors: %d\nLFaceErrors: %d\nNextErrors: %d\nPrefErrors: %d\n", int(twinErrors), int(faceErrors),
             int(nextErrors), int(prevErrors));
    if (twinErrors == 0 && faceErrors == 0 && nextErrors == 0 && prevErrors == 0)
        return true;
    // Every ordered pair is compared, so a close pair is logged twice and the time grows with the
    // square of the point count. The two tests are independent and can both report the same pair.
    for (std::size_t k = 0; k < points.size(); ++k)
        for (std::size_t l = 0; l < points.size(); ++l) {
            if (k == l)
                continue;
            const Vec3<T> d = points[k].pos - points[l].pos;
            const auto line = [&d]() {
                logDebug("%2.30f  %2.30f  %2.30f ", double(d.x), double(d.y), double(d.z));
            };
            if (isEqual(points[k].pos, points[l].pos)) {
                line();
                logDebug("Points %d and %d nearly but not matched\n", int(k), int(l));
            }
            if (std::abs(double(d.x)) < 1e-6 && std::abs(double(d.y)) < 1e-6 && std::abs(double(d.z)) < 1e-6) {
                line();
                logDebug("Points %d and %d maybe equal but not matched\n", int(k), int(l));
            }
        }
    // The name is relative, so the file lands in the current working directory. The result of the
    // write does not affect the return value.
    toSTLmesh().writeSTL(QStringLiteral("NonClosed.stl"), true, T(1), QStringLiteral("written by Tessaro"));
    return false;
}

template bool STMesh<float>::checkConsistency() const;
template bool STMesh<double>::checkConsistency() const;
template STLmesh<float> STMesh<float>::toSTLmesh() const;
template STLmesh<double> STMesh<double>::toSTLmesh() const;
template bool STMesh<float>::check() const;
template bool STMesh<double>::check() const;

}  // namespace tessaro
