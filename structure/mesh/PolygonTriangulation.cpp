#include "structure/mesh/PolygonTriangulation.h"

#include <cmath>

namespace tessaro {

using namespace meshvec;

namespace {

bool finite(const Vec3<double>& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

double planeOffset(const Vec3<double>& a, const Vec3<double>& n, const Vec3<double>& b)
{
    return std::abs(dot(n, b) - dot(n, a));
}

double linePlaneParameter(const Vec3<double>& a, const Vec3<double>& n, const Vec3<double>& b,
                          const Vec3<double>& d)
{
    return -(dot(n, b) - dot(n, a)) / dot(n, d);
}

bool isStraightThrough(const Vec3<double>& q, const Vec3<double>& p, const Vec3<double>& r)
{
    const Vec3<double> u = p - q, w = p - r;
    const double lu = length(u), lw = length(w);
    const Vec3<double> d(std::abs(u.x) * lu - std::abs(w.x) * lw, std::abs(u.y) * lu - std::abs(w.y) * lw,
                         std::abs(u.z) * lu - std::abs(w.z) * lw);
    return length(d) < 0.01;
}

double triangleArea(const Vec3<double>& a, const Vec3<double>& b, const Vec3<double>& c)
{
    const double ab = length(a - b), bc = length(b - c), ca = length(c - a);
    const double s = (ab + bc + ca) / 2;
    return std::sqrt(s * (s - ab) * (s - bc) * (s - ca));
}

bool diagonalCrossesPlane(const Vec3<double>& centre, const Vec3<double>& normal, const Vec3<double>& a,
                          const Vec3<double>& b)
{
    const double t = -dot(a - centre, normal) / dot(normal, b - a);
    if (t >= 0 && t <= length(b - a))
        return true;
    return dot(a - centre, normal) < 1e-11 || dot(b - centre, normal) < 1e-11;
}

double splitScore(const Vec3<double>& centre, const Vec3<double>& cutNormal, std::vector<Vec3<double>> part,
                  double diagonalLength)
{
    const std::size_t m = part.size();
    double d = 9999.0;
    if (m >= 3) {
        d = std::abs(dot(part[1] - centre, cutNormal));
        for (std::size_t j = 2; j + 1 < m; ++j)
            d = std::min(d, std::abs(dot(part[j] - centre, cutNormal)));
    }
    double score = d / diagonalLength;
    for (std::size_t j = 1; j + 1 < m; ++j)
        if (isStraightThrough(part[j - 1], part[j], part[j + 1]))
            score -= 50;
    return score;
}

std::vector<Vec3<double>> triangulateByDiagonals(std::vector<Vec3<double>> polygon)
{
    const std::size_t n = polygon.size();
    if (n < 3)
        throw PolygonTriangulationError("a polygon of fewer than three points has no triangle");
    for (const Vec3<double>& p : polygon)
        if (!finite(p))
            throw PolygonTriangulationError("a polygon point is not finite");
    if (n == 3)
        return polygon;

    Vec3<double> centre;
    for (const Vec3<double>& p : polygon)
        centre += p;
    // The count goes through single precision as the design has it; exact below 2^24.
    centre = centre * (1.0 / double(static_cast<long>(static_cast<float>(n))));
    Vec3<double> N;
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3<double>& a = polygon[k];
        const Vec3<double>& b = polygon[(k + 1) % n];
        N += normalized(cross(b - a, centre - a)) * triangleArea(a, b, centre);
    }
    const double nl = length(N);
    if (!(nl > 0) || !std::isfinite(nl))
        throw PolygonTriangulationError("a degenerate polygon has no normal");
    N = N * (1.0 / nl);

    double best = -99999.0;
    std::size_t bi = 0, bk = 0;
    bool found = false;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = i; k < n; ++k) {
            if (k - i < 2 || (i == 0 && k == n - 1))
                continue;
            if (!diagonalCrossesPlane(centre, N, polygon[i], polygon[k]))
                continue;
            std::vector<Vec3<double>> A(polygon.begin() + long(i), polygon.begin() + long(k) + 1);
            std::vector<Vec3<double>> B(polygon.begin() + long(k), polygon.end());
            B.insert(B.end(), polygon.begin(), polygon.begin() + long(i) + 1);
            if (A.size() < 3 || B.size() < 3)
                continue;
            const double len = length(polygon[k] - polygon[i]);
            const Vec3<double> M = cross(N, polygon[i] - polygon[k]);
            const double score = splitScore(centre, M, std::move(A), len) + splitScore(centre, M, std::move(B), len);
            if (score > best) {
                best = score;
                bi = i;
                bk = k;
                found = true;
            }
        }
    if (!found)
        throw PolygonTriangulationError("no diagonal of the polygon passes the plane test");
    std::vector<Vec3<double>> A(polygon.begin() + long(bi), polygon.begin() + long(bk) + 1);
    std::vector<Vec3<double>> B(polygon.begin() + long(bk), polygon.end());
    B.insert(B.end(), polygon.begin(), polygon.begin() + long(bi) + 1);
    std::vector<Vec3<double>> result = triangulateByDiagonals(std::move(A));
    const std::vector<Vec3<double>> rest = triangulateByDiagonals(std::move(B));
    result.insert(result.end(), rest.begin(), rest.end());
    return result;
}

}  // namespace tessaro
