#include "structure/mesh/PolygonTriangulation.h"

#include <array>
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

namespace {

// The polygon scratch[begin, begin + n), finite and of three or more points,
// split as triangulateByDiagonals does it, with the triangles appended to
// out. Sub-polygons go to the end of scratch and are addressed by index, as
// scratch grows. The arithmetic is that of splitScore, in the same order; a
// vertex's straightness depends only on its two neighbours, which are the
// same in every part that holds it as an inner point, so it is found once.
void splitByDiagonals(std::vector<Vec3<double>>& scratch, std::size_t begin, std::size_t n,
                      std::vector<Vec3<double>>& out)
{
    const auto at = [&](std::size_t k) -> const Vec3<double>& { return scratch[begin + k]; };
    // k < 2n: the cyclic index without a division.
    const auto wrap = [n](std::size_t k) { return k >= n ? k - n : k; };
    if (n == 3) {
        for (std::size_t k = 0; k < 3; ++k)
            out.push_back(at(k));
        return;
    }

    Vec3<double> centre;
    for (std::size_t k = 0; k < n; ++k)
        centre += at(k);
    // The count passes through single precision, as it always has; exact below 2^24.
    centre = centre * (1.0 / double(static_cast<long>(static_cast<float>(n))));
    Vec3<double> N;
    for (std::size_t k = 0; k < n; ++k) {
        const Vec3<double>& a = at(k);
        const Vec3<double>& b = at(wrap(k + 1));
        N += cross(b - a, centre - a).normalized() * triangleArea(a, b, centre);
    }
    const double nl = length(N);
    if (!(nl > 0) || !std::isfinite(nl))
        throw PolygonTriangulationError("a degenerate polygon has no normal");
    N = N * (1.0 / nl);

    // Cell loops are short: their flags stay off the heap.
    std::array<char, 64> shortFlags{};
    std::vector<char> longFlags;
    char* straight = shortFlags.data();
    if (n > shortFlags.size()) {
        longFlags.resize(n);
        straight = longFlags.data();
    }
    for (std::size_t j = 0; j < n; ++j)
        straight[j] = isStraightThrough(at(wrap(j + n - 1)), at(j), at(wrap(j + 1)));
    // splitScore of the part from vertex first over m vertices, cyclically.
    const auto score = [&](const Vec3<double>& M, std::size_t first, std::size_t m, double len) {
        double d = 9999.0;
        if (m >= 3) {
            d = std::abs(dot(at(wrap(first + 1)) - centre, M));
            for (std::size_t j = 2; j + 1 < m; ++j)
                d = std::min(d, std::abs(dot(at(wrap(first + j)) - centre, M)));
        }
        double s = d / len;
        for (std::size_t j = 1; j + 1 < m; ++j)
            if (straight[wrap(first + j)])
                s -= 50;
        return s;
    };

    double best = -99999.0;
    std::size_t bi = 0, bk = 0;
    bool found = false;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t k = i; k < n; ++k) {
            if (k - i < 2 || (i == 0 && k == n - 1))
                continue;
            if (!diagonalCrossesPlane(centre, N, at(i), at(k)))
                continue;
            // Part A runs from i to k, part B from k round to i.
            const std::size_t sizeA = k - i + 1, sizeB = n - k + i + 1;
            if (sizeA < 3 || sizeB < 3)
                continue;
            const double len = length(at(k) - at(i));
            const Vec3<double> M = cross(N, at(i) - at(k));
            const double s = score(M, i, sizeA, len) + score(M, k, sizeB, len);
            if (s > best) {
                best = s;
                bi = i;
                bk = k;
                found = true;
            }
        }
    if (!found)
        throw PolygonTriangulationError("no diagonal of the polygon passes the plane test");
    const std::size_t sizeA = bk - bi + 1, sizeB = n - bk + bi + 1;
    const std::size_t beginA = scratch.size();
    for (std::size_t j = 0; j < sizeA; ++j) {
        const Vec3<double> p = at(bi + j);
        scratch.push_back(p);
    }
    const std::size_t beginB = scratch.size();
    for (std::size_t j = 0; j < sizeB; ++j) {
        const Vec3<double> p = at(wrap(bk + j));
        scratch.push_back(p);
    }
    splitByDiagonals(scratch, beginA, sizeA, out);
    splitByDiagonals(scratch, beginB, sizeB, out);
}

}  // namespace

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
    std::vector<Vec3<double>> out;
    out.reserve(3 * (n - 2));
    polygon.reserve(n * (n + 3) / 2 + 8);
    splitByDiagonals(polygon, 0, n, out);
    return out;
}

}  // namespace tessaro
