/*
 * Works out the drawing order of triangles for blending. The model-view matrix is inverted to find
 * the eye in model coordinates, and the triangles are then sorted by the distance of their centres
 * from that point. Measuring in model space means that only the eye is transformed and not every
 * centre. The functions share no state, so the caller passes the result of eyePosition() on to the
 * sort.
 */
#include "view/gl/DepthSort.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(_OPENMP)
#include <parallel/algorithm>
#endif

namespace tessaro {

bool invertMatrix4(const double m[16], double out[16])
{
    // The cofactors go to a local array first, so the caller may pass the same array as input and
    // output, and a failure leaves the output as it was.
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14]
             + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14]
             - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13]
             + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13]
              - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14]
             - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14]
             + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13]
             - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13]
              + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14]
             + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14]
             - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13]
              + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13]
              - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10]
             - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10]
             + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9]
              - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9]
              + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // This is the first row of the cofactor result times the first column of m, which equals the
    // determinant. For a scale by 2 with the diagonal 2, 2, 2, 1, inv[0] is 4 and det is 8, so
    // out[0] becomes 0.5.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero counts as singular: a uniform scale of 0.001 has a determinant of 1e-9
    // and is still inverted. A NaN is not equal to zero, so isfinite() is needed to catch it along
    // with overflow.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
    return true;
}

std::array<double, 3> eyePosition(const float modelView[16])
{
    double m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = modelView[i];
    double inverse[16];
    if (!invertMatrix4(m, inverse))
        return {0.0, 0.0, 0.0};
    // The translation column is where the inverse sends the eye-space origin. A view that only
    // moves the model by (0, 0, -5) gives the eye (0, 0, 5). There is no division by element 15,
    // which is 1 for an affine matrix.
    return {inverse[12], inverse[13], inverse[14]};
}

void sortTrianglesBackToFront(const float* centres, std::size_t triangleCount, const std::array<double, 3>& eye,
                              std::vector<std::pair<float, std::uint32_t>>& order)
{
    // Sized before the loop, because the threads write by index and must not make the vector grow.
    order.resize(triangleCount);
    const auto n = static_cast<std::int64_t>(triangleCount);
    const float ex = static_cast<float>(eye[0]), ey = static_cast<float>(eye[1]), ez = static_cast<float>(eye[2]);
    // Each iteration writes its own pair only.
#pragma omp parallel for schedule(static)
    for (std::int64_t t = 0; t < n; ++t) {
        const float* c = centres + 3 * t;
        const float dx = c[0] - ex, dy = c[1] - ey, dz = c[2] - ez;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A NaN would break the ordering the sort relies on.
        order[t] = {std::isnan(d) ? 0.0f : d, static_cast<std::uint32_t>(t)};
    }
    // Centres at distances 2, 5 and 2 come out as triangles 1, 0, 2. A NaN distance was replaced
    // by 0, so its triangle goes to the end with the nearest ones.
    const auto farthestFirst = [](const std::pair<float, std::uint32_t>& a, const std::pair<float, std::uint32_t>& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    };
    // The comparison is a total order, so the parallel sort gives the same
    // result as the serial one.
#if defined(_OPENMP)
    __gnu_parallel::sort(order.begin(), order.end(), farthestFirst);
#else
    std::sort(order.begin(), order.end(), farthestFirst);
#endif
}

}  // namespace tessaro
