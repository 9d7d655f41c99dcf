#pragma once

#include "structure/mesh/MeshVector.h"

namespace tessaro {

// Coordinate range of the meshes being processed; the soup merge and the mesh
// engine set them from the boxes involved. They are process-wide and read
// without a lock: a merge must not run while another thread compares
// coordinates.
extern double meshCoordLow;
extern double meshCoordHigh;

// 12 * FLT_EPSILON * (|meshCoordHigh| + |meshCoordLow|).
double meshTolerance();

// |x| <= meshTolerance() or |x| < FLT_MIN.
bool isZeroWithinTolerance(double x);

// The double form: |a - b| within meshTolerance() or below FLT_MIN.
bool isEqual(double a, double b);
// The float form: the difference taken in float, accepted up to
// 24 * FLT_EPSILON * |meshCoordLow| or below FLT_MIN; with meshCoordLow at 0
// only differences below FLT_MIN agree.
bool isEqual(float a, float b);

// Each coordinate agrees by isEqual of the instance's type. The vector's own
// == stays exact; the mesh code compares corners through this one.
template <typename T>
inline bool isEqual(const Vec3<T>& a, const Vec3<T>& b)
{
    return isEqual(a.x, b.x) && isEqual(a.y, b.y) && isEqual(a.z, b.z);
}

}  // namespace tessaro
