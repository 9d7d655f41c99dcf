/*
 * Derives one curvature and one area per face from a local quadratic fit, and smooths the mean
 * curvature stored at the points. Both methods rely on curvatureValid, so the point curvature has
 * to be computed first. The fit gathers the points around a face, expresses them in a frame lying
 * in the face and solves the normal equations with solve6. It reads positions and validity flags
 * but not meanCurvature, so smoothing does not change its result.
 */
#include "structure/mesh/STMesh.h"

#include "core/TSUtilityLib/Logger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <set>
#include <vector>

namespace tessaro {

using namespace meshvec;

namespace {

using Matrix6 = std::array<std::array<double, 6>, 6>;
using Vector6 = std::array<double, 6>;

// Gaussian elimination with partial pivoting on copies of A and b; false,
// with x left zero and the dense solvers' line on the standard output, when
// a pivot column is all zero.
bool solve6(Matrix6 A, Vector6 b, Vector6& x)
{
    x.fill(0.0);
    for (int c = 0; c < 6; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 6; ++r)
            if (std::abs(A[r][c]) > std::abs(A[pivot][c]))
                pivot = r;
        if (A[pivot][c] == 0.0) {
            std::cout << " LSE has no solution" << std::endl;
            return false;
        }
        // Row and right-hand side must be swapped together, or the equations would no longer match
        // their values. The largest pivot keeps the factors f at most 1 in size.
        std::swap(A[c], A[pivot]);
        std::swap(b[c], b[pivot]);
        for (int r = c + 1; r < 6; ++r) {
            const double f = A[r][c] / A[c][c];
            for (int k = c; k < 6; ++k)
                A[r][k] -= f * A[c][k];
            b[r] -= f * b[c];
        }
    }
    // Back substitution runs from the last row up, as x[r] needs every later x[k].
    for (int r = 5; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < 6; ++k)
            s -= A[r][k] * x[k];
        x[r] = s / A[r][r];
    }
    return true;
}

double frobenius(const Matrix6& A)
{
    double s = 0.0;
    for (const auto& row : A)
        for (double v : row)
            s += v * v;
    return std::sqrt(s);
}

template <typename T>
bool isFiniteValue(T v)
{
    // The largest finite value of T is rejected too, as if it were infinite.
    return std::isfinite(v) && std::abs(v) != std::numeric_limits<T>::max();
}

}  // namespace

template <typename T>
void STMesh<T>::computeFaceCurvature()
{
    const std::size_t n = faces.size();
    // Every face starts at zero and invalid, so each continue below leaves a defined result.
    faceCurvature.assign(n, T(0));
    faceArea.assign(n, T(0));
    faceCurvatureValid.assign(n, 0);
    logDebug("calculating curvature for %d faces\n", static_cast<int>(n));

    // The largest upper box coordinate picks the scale: 5e-8 gives W = 1e9, and a length of that
    // size becomes 50.
    const T m = std::max({bbMax.x, bbMax.y, bbMax.z});
    // Brings the fit's coordinates near 1 to 1000 whatever the length unit.
    const double W = m < T(1e-6) ? 1e9 : (m < T(1e-3) ? 1e6 : (m < T(1) ? 1e3 : 1.0));

    for (std::size_t i = 0; i < n; ++i) {
        const ST_Face<T>& f = faces[i];
        const std::int64_t corner[3] = {f.point3(), f.point1(), f.point2()};
        std::set<std::int64_t> around;
        bool valid = true;
        for (std::int64_t c : corner) {
            if (c == -1) {
                valid = false;
                continue;
            }
            const ST_Point<T>* p = point(static_cast<std::uint64_t>(c));
            if (!p) {
                valid = false;
                continue;
            }
            for (std::int64_t e : p->edgeStar(true)) {
                if (const ST_Edge<T>* edge = this->edge(static_cast<std::uint64_t>(e))) {
                    around.insert(edge->start);
                    around.insert(edge->endPoint());
                }
            }
            // A face is fitted only when all three of its corners have a valid point curvature.
            if (static_cast<std::size_t>(c) >= curvatureValid.size() || !curvatureValid[static_cast<std::size_t>(c)])
                valid = false;
        }
        around.erase(-1);
        // The fit has six unknowns and so needs six points, corners included. A lone tetrahedron
        // has four, and none of its faces gets a curvature.
        if (!valid || around.size() < 6)
            continue;

        const Vec3<T>& P1 = points[static_cast<std::size_t>(corner[1])].pos;
        const Vec3<T>& P2 = points[static_cast<std::size_t>(corner[2])].pos;
        const Vec3<T>& P3 = points[static_cast<std::size_t>(corner[0])].pos;
        const Vec3<T> centre = (P1 + P2 + P3) * (T(1) / T(3));
        // Builds the frame by Gram-Schmidt: e1 along the side from P3 to P1, e2 in the face at
        // right angles to it, e3 normal to both. L2 is the height over that side, so P3 = (0,0),
        // P1 = (4,0), P2 = (1,3) give L1 = 4, L2 = 3 and area 6.
        Vec3<T> e1 = P1 - P3;
        const T L1 = length(e1);
        e1 = L1 > T(0) ? e1 * (T(1) / L1) : Vec3<T>();
        const Vec3<T> d21 = P2 - P1;
        Vec3<T> e2 = d21 - e1 * dot(e1, d21);
        const T L2 = length(e2);
        e2 = L2 > T(0) ? e2 * (T(1) / L2) : Vec3<T>();
        const Vec3<T> e3 = cross(e1, e2);
        faceArea[i] = static_cast<T>(double(L2) * double(L1) * 0.5);

        // Normal equations of the weighted fit h = a0 + a1 u + a2 v + a3 u^2 + a4 u v + a5 v^2.
        Matrix6 N{};
        Vector6 rhs{};
        for (std::int64_t q : around) {
            const Vec3<T> d = (points[static_cast<std::size_t>(q)].pos - centre) * static_cast<T>(W);
            const T u = dot(e1, d), v = dot(e2, d), h = dot(e3, d);
            // Near points count more: u = 3 and v = 4 give about 1/25. The last term keeps the
            // weight finite for a point at the centre. Row and height both carry w, so a squared
            // residual counts with w squared.
            const double w = 1.0 / (double(u * u) + double(v * v) + 1.0 / (W * W));
            const double row[6] = {w, w * u, w * v, w * double(u) * u, w * double(u) * v, w * double(v) * v};
            for (int r = 0; r < 6; ++r) {
                for (int c = 0; c < 6; ++c)
                    N[r][c] += row[r] * row[c];
                rhs[r] += row[r] * w * double(h);
            }
        }
        Matrix6 inverse{};
        bool solvable = true;
        for (int col = 0; col < 6; ++col) {
            Vector6 unit{};
            unit[col] = 1.0;
            Vector6 x;
            // solve6 stands left of && so that it runs even after an earlier failure; otherwise x
            // would be read without having been set.
            solvable = solve6(N, unit, x) && solvable;
            for (int r = 0; r < 6; ++r)
                inverse[r][col] = x[r];
        }
        Vector6 a;
        // The inverse serves only the condition estimate below, the product of both norms; the
        // coefficients come from this direct solve.
        solvable = solve6(N, rhs, a) && solvable;
        // A singular fit has no curvature; it is not reported as a flat one.
        if (!solvable || frobenius(N) * frobenius(inverse) > 1e9)
            continue;
        // Multiplying by W undoes the scaling. A sphere of radius 2e-8 with W = 1e9 has scaled
        // radius 20; curving towards e3, it gives a[3] = a[5] = 1/40, and 0.05 * 1e9 = 5e7 is
        // 1/radius.
        const T curvature = static_cast<T>((a[3] + a[5]) * W);
        faceCurvature[i] = curvature;
        faceCurvatureValid[i] = isFiniteValue(curvature) ? 1 : 0;
    }
    logDebug("done\n");
}

template <typename T>
void STMesh<T>::smoothPointCurvature()
{
    const std::size_t n = std::min({points.size(), meanCurvature.size(), curvatureValid.size(), pointArea.size()});
    // Averages go into a copy, so each point reads its neighbours' unsmoothed values and the
    // visiting order does not matter. Skipped points keep their old value.
    std::vector<T> smoothed(meanCurvature);
    for (std::size_t i = 0; i < n; ++i) {
        if (!curvatureValid[i])
            continue;
        double s = double(pointArea[i]) * double(meanCurvature[i]);
        double area = double(pointArea[i]);
        for (std::int64_t e : points[i].edgeStar(true)) {
            const ST_Edge<T>* edge = this->edge(static_cast<std::uint64_t>(e));
            if (!edge)
                continue;
            const std::int64_t j = edge->otherPoint(static_cast<std::int64_t>(i));
            if (j < 0 || static_cast<std::size_t>(j) >= n || !curvatureValid[static_cast<std::size_t>(j)])
                continue;
            s += double(pointArea[static_cast<std::size_t>(j)]) * double(meanCurvature[static_cast<std::size_t>(j)]);
            area += double(pointArea[static_cast<std::size_t>(j)]);
        }
        // A point of area 2 and curvature 1 with one valid neighbour of area 1 and curvature 4
        // becomes (2 + 4) / 3 = 2.
        smoothed[i] = static_cast<T>(s / area);
    }
    meanCurvature = std::move(smoothed);
}

template void STMesh<float>::computeFaceCurvature();
template void STMesh<double>::computeFaceCurvature();
template void STMesh<float>::smoothPointCurvature();
template void STMesh<double>::smoothPointCurvature();

}  // namespace tessaro
