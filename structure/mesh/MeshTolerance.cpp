/*
 * Compares mesh coordinates with a slack scaled by the shared range, so a change of range can
 * change which values agree.
 */
#include "structure/mesh/MeshTolerance.h"

#include <cfloat>
#include <cmath>

namespace tessaro {

double meshCoordLow = 0.0;
double meshCoordHigh = 1.0;

double meshTolerance()
{
    // The initial range 0 to 1 gives about 1.43e-6.
    return 12.0 * double(FLT_EPSILON) * (std::abs(meshCoordHigh) + std::abs(meshCoordLow));
}

bool isZeroWithinTolerance(double x)
{
    const double a = std::abs(x);
    return a <= meshTolerance() || a < double(FLT_MIN);
}

bool isEqual(double a, double b)
{
    return isZeroWithinTolerance(a - b);
}

bool isEqual(float a, float b)
{
    const float d = std::abs(a - b);
    // With meshCoordLow at -100, differences up to about 2.9e-4 agree, whatever meshCoordHigh is.
    return double(d) <= 24.0 * double(FLT_EPSILON) * std::abs(meshCoordLow) || d < FLT_MIN;
}

}  // namespace tessaro
