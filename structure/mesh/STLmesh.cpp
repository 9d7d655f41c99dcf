#include "structure/mesh/STLmesh.h"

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

template class STLmesh<float>;
template class STLmesh<double>;

}  // namespace tessaro
