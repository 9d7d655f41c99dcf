#include "structure/mesh/STLmesh.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/files/open/OpenFile.h"
#include "structure/mesh/MeshFileHeaders.h"

#include <cstdio>
#include <array>
#include <cstring>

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

namespace {

void putFloat(unsigned char*& out, double value)
{
    const float f = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof(bits));
    for (int i = 0; i < 4; ++i)
        *out++ = static_cast<unsigned char>((bits >> (8 * i)) & 0xFFu);
}

}  // namespace

template <typename T>
bool STLmesh<T>::writeSTL(const QString& path, bool ascii, T scale, const QString& comment) const
{
    std::FILE* file = openFile(path, QStringLiteral("wb"));
    if (!file)
        return false;
    const auto corners = [&](std::size_t i) {
        using namespace meshvec;
        const Triangle<T>& t = triangles[i];
        return std::array<Vec3<T>, 3>{t.p0 * scale, t.p1 * scale, t.p2 * scale};
    };
    if (ascii) {
        std::fprintf(file, "solid 0\n");
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            const Vec3<T>& n = normals[i];
            std::fprintf(file, "  facet normal %le %le %le\n", double(n.x), double(n.y), double(n.z));
            std::fprintf(file, "    outer loop\n");
            for (const Vec3<T>& v : corners(i))
                std::fprintf(file, "      vertex %le %le %le\n", double(v.x), double(v.y), double(v.z));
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
            const Vec3<T>& n = normals[i];
            putFloat(out, double(n.x));
            putFloat(out, double(n.y));
            putFloat(out, double(n.z));
            for (const Vec3<T>& v : corners(i)) {
                putFloat(out, double(v.x));
                putFloat(out, double(v.y));
                putFloat(out, double(v.z));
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
