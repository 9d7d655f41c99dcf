#include "structure/mesh/STLmesh.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/files/open/OpenFile.h"
#include "structure/mesh/MeshFileHeaders.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace tessaro {

template <typename T>
STLmesh<T>::STLmesh() : unit(QStringLiteral("micron"))
{
}

template <typename T>
void STLmesh<T>::addTriangle(const Triangle<T>& t, int label)
{
    triangles.push_back(t);
    const Vec3<T> lo = t.minCorner();
    const Vec3<T> hi = t.maxCorner();
    for (int k = 0; k < 3; ++k) {
        if (lo[k] < bbMin[k])
            bbMin[k] = lo[k];
        if (hi[k] > bbMax[k])
            bbMax[k] = hi[k];
    }
    normals.push_back(t.normal());
    if (label != -1) {
        labels.resize(triangles.size(), 0);
        labels.back() = static_cast<std::uint16_t>(label & 0xFFFF);
        hasLabels = true;
    } else if (hasLabels) {
        labels.resize(triangles.size(), 0);
    }
}

template <typename T>
void STLmesh<T>::addTriangle(const Triangle<T>& t, const Vec3<T>& normal, int label)
{
    addTriangle(t, label);
    normals.back() = normal;
}

namespace {

template <typename T>
void growBox(Vec3<T>& lo, Vec3<T>& hi, const Vec3<T>& cornerLo, const Vec3<T>& cornerHi)
{
    for (int k = 0; k < 3; ++k) {
        if (cornerLo[k] < lo[k])
            lo[k] = cornerLo[k];
        if (cornerHi[k] > hi[k])
            hi[k] = cornerHi[k];
    }
}

}  // namespace

template <typename T>
void STLmesh<T>::computeBoundingBox()
{
    const T M = std::numeric_limits<T>::max();
    bbMin = Vec3<T>(M, M, M);
    bbMax = Vec3<T>(-M, -M, -M);
    for (const Triangle<T>& t : triangles)
        growBox(bbMin, bbMax, t.minCorner(), t.maxCorner());
}

template <typename T>
void STLmesh<T>::scale(const Vec3<T>& f)
{
    const auto mul = [&f](Vec3<T>& v) {
        v.x *= f.x;
        v.y *= f.y;
        v.z *= f.z;
    };
    mul(bbMin);
    mul(bbMax);
    for (Triangle<T>& t : triangles) {
        mul(t.p0);
        mul(t.p1);
        mul(t.p2);
    }
}

template <typename T>
void STLmesh<T>::append(STLmesh other, bool renumber)
{
    const bool wasEmpty = triangles.empty();
    triangles.insert(triangles.end(), other.triangles.begin(), other.triangles.end());
    growBox(bbMin, bbMax, other.bbMin, other.bbMax);
    for (const Triangle<T>& t : other.triangles)
        normals.push_back(t.normal());
    if (other.hasLabels && (hasLabels || wasEmpty)) {
        // With no label here yet there is nothing to shift above.
        std::uint32_t offset = 0;
        if (renumber && !labels.empty())
            offset = 1u + *std::max_element(labels.begin(), labels.end());
        hasLabels = true;
        for (std::uint16_t l : other.labels)
            labels.push_back(static_cast<std::uint16_t>((l + offset) & 0xFFFFu));
    } else {
        labels.clear();
        hasLabels = false;
    }
}

template <typename T>
void STLmesh<T>::clear()
{
    triangles.clear();
    normals.clear();
    if (hasLabels)
        labels.clear();
}

template <typename T>
void STLmesh<T>::removeTriangle(std::size_t i)
{
    triangles.erase(triangles.begin() + static_cast<std::ptrdiff_t>(i));
    normals.erase(normals.begin() + static_cast<std::ptrdiff_t>(i));
    if (hasLabels)
        labels.erase(labels.begin() + static_cast<std::ptrdiff_t>(i));
}

template <typename T>
void STLmesh<T>::flip()
{
    for (Triangle<T>& t : triangles)
        t = t.flipped();
}

template <typename T>
STLmesh<T> STLmesh<T>::removeDuplicateTriangles() const
{
    const std::size_t n = triangles.size();
    std::vector<bool> repeated(n, false);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (triangles[i].sameAs(triangles[j])) {
                repeated[i] = true;
                repeated[j] = true;
            }
    STLmesh result;
    for (std::size_t i = 0; i < n; ++i)
        if (!repeated[i])
            result.addTriangle(triangles[i], -1);
    return result;
}

namespace {

// Removes every triangle with both a and b as corners and moves, in each other
// triangle, the first corner that agrees with a or b (p0 a, p0 b, p1 a, ...)
// to m.
template <typename T>
void collapseSweep(STLmesh<T>& soup, const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& m)
{
    std::size_t j = 0;
    while (j < soup.triangles.size()) {
        Triangle<T>& t = soup.triangles[j];
        if (t.hasPoints(a, b)) {
            soup.removeTriangle(j);
            continue;
        }
        for (Vec3<T>* c : {&t.p0, &t.p1, &t.p2}) {
            if (isEqual(*c, a) || isEqual(*c, b)) {
                *c = m;
                break;
            }
        }
        ++j;
    }
}

template <typename T>
Vec3<T> midpoint(const Vec3<T>& a, const Vec3<T>& b)
{
    using namespace meshvec;
    return b * T(0.5) + a * T(0.5);
}

}  // namespace

template <typename T>
typename STLmesh<T>::EdgeList STLmesh<T>::collapseShortEdges(T ratio)
{
    EdgeList list;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        Vec3<T> a;
        Vec3<T> b;
        if (!triangles[i].shortEdge(ratio, a, b))
            continue;
        list.emplace_back(a, b);
        // Triangle i has both ends and goes; the one moving into its place
        // waits for the next pass.
        collapseSweep(*this, a, b, midpoint(a, b));
    }
    return list;
}

template <typename T>
void STLmesh<T>::collapseEdges(EdgeList list)
{
    for (const auto& [a, b] : list)
        collapseSweep(*this, a, b, midpoint(a, b));
}

namespace {

void putFloat(unsigned char*& out, double value)
{
    const float f = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    for (int i = 0; i < 4; ++i)
        *out++ = static_cast<unsigned char>((bits >> (8 * i)) & 0xFFu);
}

// Three numbers in exponent form with an exponent of at least three digits
// ("1.000000e+000"): the soup's text files keep that width, where the C
// library here writes two.
void writeTriple(std::FILE* file, const char* prefix, double a, double b, double c)
{
    std::fputs(prefix, file);
    for (const double v : {a, b, c}) {
        char text[40];
        std::snprintf(text, sizeof text, "%.6e", v);
        char* e = std::strchr(text, 'e');
        std::fputc(' ', file);
        if (e && std::strlen(e + 2) < 3) {
            e[2 + 3] = '\0';
            e[2 + 2] = e[2 + 1];
            e[2 + 1] = e[2];
            e[2] = '0';
        }
        std::fputs(text, file);
    }
    std::fputc('\n', file);
}

}  // namespace

template <typename T>
bool STLmesh<T>::writeSTL(const QString& path, bool ascii, double scale, const QString& comment) const
{
    std::FILE* file = openFile(path, QStringLiteral("wb"));
    if (!file)
        return false;
    // Scaled in double and rounded once, also for single-precision soups.
    const auto corners = [&](std::size_t i) {
        const Triangle<T>& t = triangles[i];
        const auto scaled = [scale](const Vec3<T>& p) {
            return Vec3<double>(double(p.x) * scale, double(p.y) * scale, double(p.z) * scale);
        };
        return std::array<Vec3<double>, 3>{scaled(t.p0), scaled(t.p1), scaled(t.p2)};
    };
    if (ascii) {
        std::fprintf(file, "solid 0\n");
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            // The stored normal as a unit vector, in single precision as the file holds it.
            const Vec3<T> u = normals[i].normalized();
            const Vec3<float> n(float(u.x), float(u.y), float(u.z));
            writeTriple(file, "  facet normal", double(n.x), double(n.y), double(n.z));
            std::fprintf(file, "    outer loop\n");
            for (const Vec3<double>& v : corners(i))
                writeTriple(file, "      vertex", v.x, v.y, v.z);
            std::fprintf(file, "    endloop\n");
            std::fprintf(file, "  endfacet\n");
        }
        std::fprintf(file, "endsolid 0 %s", comment.toUtf8().constData());
    } else {
        writeSTLHeader(file, static_cast<std::uint32_t>(triangles.size()), unit);
        logDebug("writing %d triangles\n", static_cast<int>(triangles.size()));
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            unsigned char record[50];
            unsigned char* out = record;
            const Vec3<T> n = normals[i].normalized();
            putFloat(out, double(n.x));
            putFloat(out, double(n.y));
            putFloat(out, double(n.z));
            for (const Vec3<double>& v : corners(i)) {
                putFloat(out, v.x);
                putFloat(out, v.y);
                putFloat(out, v.z);
            }
            const std::uint16_t attribute = hasLabels && i < labels.size() ? labels[i] : 0;
            out[0] = static_cast<unsigned char>(attribute & 0xFFu);
            out[1] = static_cast<unsigned char>(attribute >> 8);
            std::fwrite(record, 1, sizeof(record), file);
        }
    }
    const bool streamOk = !std::ferror(file);
    return std::fclose(file) == 0 && streamOk;
}

template class STLmesh<float>;
template class STLmesh<double>;

}  // namespace tessaro
