#include "gui/util/GuiUtilities.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/VG.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace tessaro {

void solve2x2(const double m[4], const double r[2], double out[2])
{
    const double det = m[0] * m[3] - m[1] * m[2];
    out[0] = (m[3] * r[0] - m[1] * r[1]) / det;
    out[1] = (-m[2] * r[0] + m[0] * r[1]) / det;
}

int smallestFactor(int n)
{
    const int limit = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (int d = 2; d <= limit; ++d) {
        if (n % d == 0)
            return d;
    }
    return n;
}

QList<int> primeFactors(int n)
{
    if (n <= 1)
        return {1};
    QList<int> factors;
    while (n > 1) {
        const int d = smallestFactor(n);
        factors << d;
        n /= d;
    }
    return factors;
}

int structureFingerprint(const VG* structure, double voxelLength)
{
    if (!structure)
        return 0;
    const std::int64_t cx = static_cast<std::int64_t>(structure->sliceCount('X', structure->nx() / 2, 0));
    const std::int64_t cy = static_cast<std::int64_t>(structure->sliceCount('Y', structure->ny() / 2, 1));
    const std::int64_t cz = static_cast<std::int64_t>(structure->sliceCount('Z', structure->nz() / 2, -1));
    const std::int64_t sum = 769 * cy + 673 * cz + 379 * cx + static_cast<std::int64_t>(voxelLength * 1e9);
    return static_cast<int>(sum % 81397);
}

Point3f interpolateEdgeVertex(double iso, Point3f p1, Point3f p2, double value1, double value2)
{
    if (std::fabs(iso - value1) < 1e-5)
        return p1;
    if (std::fabs(iso - value2) < 1e-5)
        return p2;
    if (std::fabs(value1 - value2) < 1e-5)
        return {0.5f * p1.x + 0.5f * p2.x, 0.5f * p1.y + 0.5f * p2.y, 0.5f * p1.z + 0.5f * p2.z};
    const float f = static_cast<float>((iso - value1) / (value2 - value1));
    return {p1.x + f * (p2.x - p1.x), p1.y + f * (p2.y - p1.y), p1.z + f * (p2.z - p1.z)};
}

}  // namespace tessaro
