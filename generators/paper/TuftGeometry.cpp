#include "generators/paper/TuftGeometry.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/TriangleTAD.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace tessaro {

namespace {

using V3 = Vec3<double>;
constexpr double kPi = std::numbers::pi;

V3 minus(const V3& a, const V3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 cross(const V3& a, const V3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double norm(const V3& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// The angle folded into the first quadrant, with the signs that unfold it.
double foldAngle(double theta, double& sx, double& sy)
{
    if (theta <= kPi / 2) {
        sx = 1, sy = 1;
        return theta;
    }
    if (theta <= kPi) {
        sx = -1, sy = 1;
        return kPi - theta;
    }
    if (theta <= 3 * kPi / 2) {
        sx = -1, sy = -1;
        return theta - kPi;
    }
    sx = 1, sy = -1;
    return 2 * kPi - theta;
}

using VertexKey = std::tuple<double, double, double>;

VertexKey keyOf(const V3& v)
{
    return {v.x, v.y, v.z};
}

}  // namespace

V3 MaskTriangle::normal() const
{
    const V3 n = cross(minus(v[2], v[1]), minus(v[0], v[1]));
    const double l = norm(n);
    return l > 0.0 ? V3(n.x / l, n.y / l, n.z / l) : V3(0.0, 0.0, 0.0);
}

std::vector<Point2> tuftControlPoints(double size, const std::vector<double>& widths,
                                      const std::vector<double>& heights, int repetitions)
{
    const std::size_t n = std::min(widths.size(), heights.size());
    std::vector<Point2> points;
    points.push_back({-size, 0.0});
    for (const double offset : {-size, 0.0, size}) {
        const double c = offset + size / 2.0;
        for (std::size_t j = 0; j < n; ++j)
            for (int k = 0; k < repetitions; ++k)
                points.push_back({c - widths[j] / 2.0, heights[j]});
        for (std::size_t j = n; j-- > 0;)
            for (int k = 0; k < repetitions; ++k)
                points.push_back({c + widths[j] / 2.0, heights[j]});
    }
    points.push_back({2.0 * size, 0.0});
    return points;
}

BezierCurve makeTuftCurve(double size, const std::vector<double>& widths, const std::vector<double>& heights,
                          int repetitions)
{
    return BezierCurve(tuftControlPoints(size, widths, heights, repetitions));
}

double tuftHeight(const BezierCurve& outerWidth, const BezierCurve& outerLength)
{
    double hw = 0.0, hl = 0.0;
    for (int i = 0; i <= 10000; ++i) {
        const double t = 0.3 + 0.7 * i / 10000.0;
        hw = std::max(hw, outerWidth.point(t).y);
        hl = std::max(hl, outerLength.point(t).y);
    }
    logDebug("The tuft height is: %lf / %lf.\n", hl, hw);
    return std::max(hw, hl);
}

V3 rectanglePoint(double a, double b, double theta, double r)
{
    double sx = 1, sy = 1;
    const double d = foldAngle(theta, sx, sy);
    const double phi = a > 0.0 ? std::atan(b / a) : 0.0;
    double x = 0.0, y = 0.0;
    if (phi >= d) {
        x = a;
        y = a * std::tan(d);
    } else {
        x = b * std::tan(kPi / 2 - d);
        y = b;
    }
    if (r > 0.0) {
        const double rho = r * std::min(a, b);
        const double cx = a - rho, cy = b - rho;
        if (x > cx && y > cy) {
            const double dx = x - cx, dy = y - cy;
            const double l = std::hypot(dx, dy);
            if (l > 0.0) {
                x = cx + rho * dx / l;
                y = cy + rho * dy / l;
            }
        }
    }
    return {sx * x, sy * y, 0.0};
}

V3 diamondPoint(double a, double b, double theta, double r)
{
    double sx = 1, sy = 1;
    const double d = foldAngle(theta, sx, sy);
    const double g = std::tan(d);
    double x = a, y = 0.0;
    if (g > 0.0 && a > 0.0) {
        y = a / (a / b + 1.0 / g);
        x = y / g;
    }
    if (r > 0.0 && a > 0.0) {
        const double phi = std::atan(b / a);
        const double rho = r * a * std::sin(phi);
        // Corner on the x axis.
        const double cx = a - rho / std::sin(phi);
        double ux = x - cx, uy = y;
        double l = std::hypot(ux, uy);
        if (l > 0.0) {
            ux /= l, uy /= l;
            if (std::acos(ux) <= kPi / 2 - phi) {
                x = cx + rho * ux;
                y = rho * uy;
            }
        }
        // Corner on the y axis.
        const double cy = b - rho / std::cos(phi);
        ux = x, uy = y - cy;
        l = std::hypot(ux, uy);
        if (l > 0.0) {
            ux /= l, uy /= l;
            if (std::acos(std::clamp(uy, -1.0, 1.0)) <= phi) {
                x = rho * ux;
                y = cy + rho * uy;
            }
        }
    }
    return {sx * x, sy * y, 0.0};
}

bool triangleTouchesDomain(const MaskTriangle& t, const Domain& domain)
{
    const V3 o = domain.origin;
    const V3 l = domain.lengths();
    for (int a = 0; a < 3; ++a) {
        const double lo = o[a], hi = o[a] + l[a];
        if (t.v[0][a] < lo && t.v[1][a] < lo && t.v[2][a] < lo)
            return false;
        if (t.v[0][a] > hi && t.v[1][a] > hi && t.v[2][a] > hi)
            return false;
    }
    return true;
}

std::vector<MaskTriangle> createMaskTriangles(const BezierCurve& widthCurve, const BezierCurve& lengthCurve,
                                              const Domain& domain, const TuftShape& shape)
{
    logDebug("Create mask triangles ...");
    std::vector<MaskTriangle> triangles;
    const V3 o = domain.origin;
    const double L = shape.length, W = shape.width;
    const auto keep = [&](MaskTriangle t) {
        for (V3& v : t.v)
            v = V3(v.x + o.x, v.y + o.y, v.z + o.z);
        if (triangleTouchesDomain(t, domain))
            triangles.push_back(t);
    };
    if (shape.pattern == QLatin1String("Ridge")) {
        for (int a = 0; a < 100; ++a) {
            const Point2 P = widthCurve.point(0.3 + 0.7 * a / 100.0);
            const Point2 Q = widthCurve.point(0.3 + 0.7 * (a + 1) / 100.0);
            for (int d = 0; d < 100; ++d) {
                const double x0 = d * L / 100.0, x1 = (d + 1) * L / 100.0;
                keep({{V3(x0, P.x, P.y), V3(x1, P.x, P.y), V3(x0, Q.x, Q.y)}});
                keep({{V3(x1, P.x, P.y), V3(x1, Q.x, Q.y), V3(x0, Q.x, Q.y)}});
            }
        }
    } else if (shape.pattern == QLatin1String("Regular") || shape.pattern == QLatin1String("Staggered")) {
        const double third = 1.0 / 3.0;
        const double hA0 = widthCurve.point(third).y, hB0 = lengthCurve.point(third).y;
        const bool ellipse = shape.elementShape == QLatin1String("Ellipse");
        const bool rectangle = shape.elementShape == QLatin1String("Rectangle");
        for (int c = 0; c < 50; ++c) {
            const double s = c * 0.5 / 50.0, s1 = (c + 1) * 0.5 / 50.0;
            const Point2 As = widthCurve.point(s), As1 = widthCurve.point(s1);
            const Point2 Bs = lengthCurve.point(s), Bs1 = lengthCurve.point(s1);
            // The outer rim is flat at the height of the cell border.
            const double hA = s < third ? hA0 : As.y, hA1 = s1 < third ? hA0 : As1.y;
            const double hB = s < third ? hB0 : Bs.y, hB1 = s1 < third ? hB0 : Bs1.y;
            const double e = L / 2 - Bs.x, e1 = L / 2 - Bs1.x;
            const double f = W / 2 - As.x, f1 = W / 2 - As1.x;
            const auto corner = [&](double angle, double hx, double hy, double ha, double hb) {
                V3 p;
                if (ellipse) {
                    p = V3(L / 2 + std::sin(angle) * hx, W / 2 + std::cos(angle) * hy, 0.0);
                } else {
                    const V3 q = rectangle ? rectanglePoint(hx, hy, angle, shape.cornerRadius)
                                           : diamondPoint(hx, hy, angle, shape.cornerRadius);
                    p = V3(q.x + L / 2, q.y + W / 2, 0.0);
                }
                p.z = std::sqrt(std::pow(ha * std::cos(angle), 2) + std::pow(hb * std::sin(angle), 2));
                return p;
            };
            for (int i = 0; i < 90; ++i) {
                const double t0 = i * kPi / 45.0, t1 = (i + 1) * kPi / 45.0;
                const V3 P0 = corner(t0, e, f, hA, hB), P1 = corner(t0, e1, f1, hA1, hB1);
                const V3 P2 = corner(t1, e, f, hA, hB), P3 = corner(t1, e1, f1, hA1, hB1);
                std::vector<MaskTriangle> ring{{{P0, P1, P2}}};
                if (s1 < 0.5)
                    ring.push_back({{P1, P3, P2}});
                for (MaskTriangle& t : ring) {
                    if (s < third) {
                        const V3 n = cross(minus(t.v[0], t.v[1]), minus(t.v[2], t.v[1]));
                        const double l = norm(n);
                        if (l > 0.0 && n.z / l > 0.0)
                            std::swap(t.v[0], t.v[1]);
                    }
                    keep(t);
                }
            }
        }
    }
    logDebug("...done.\n");
    return triangles;
}

std::vector<std::unique_ptr<BaseTAD>> createTriangleObjects(const std::vector<MaskTriangle>& triangles,
                                                            double voxelLength)
{
    return createTriangleObjects(triangles, std::vector<double>(triangles.size(), 2.0 * voxelLength));
}

std::vector<std::unique_ptr<BaseTAD>> createTriangleObjects(const std::vector<MaskTriangle>& triangles,
                                                            const std::vector<double>& thicknesses)
{
    std::vector<std::unique_ptr<BaseTAD>> objects;
    const auto thickness = [&thicknesses](std::size_t k) { return k < thicknesses.size() ? thicknesses[k] : 0.0; };
    for (std::size_t k = 0; k < triangles.size(); ++k) {
        const MaskTriangle& t = triangles[k];
        const V3 m((t.v[0].x + t.v[1].x + t.v[2].x) / 3.0, (t.v[0].y + t.v[1].y + t.v[2].y) / 3.0,
                   (t.v[0].z + t.v[1].z + t.v[2].z) / 3.0);
        objects.push_back(std::make_unique<TriangleTAD>(m, minus(t.v[0], m), minus(t.v[1], m), minus(t.v[2], m),
                                                        thickness(k), t.normal()));
    }
    // Triangles by each of their vertices; exact equality, as the seams need.
    std::map<VertexKey, std::vector<std::size_t>> byVertex;
    for (std::size_t k = 0; k < triangles.size(); ++k)
        for (const V3& v : triangles[k].v) {
            std::vector<std::size_t>& list = byVertex[keyOf(v)];
            if (list.empty() || list.back() != k)
                list.push_back(k);
        }
    std::vector<std::size_t> partners;
    for (std::size_t k = 0; k < triangles.size(); ++k) {
        partners.clear();
        for (const V3& v : triangles[k].v)
            for (std::size_t l : byVertex[keyOf(v)])
                if (l > k)
                    partners.push_back(l);
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        for (std::size_t l : partners) {
            std::vector<V3> shared;
            for (const V3& v : triangles[k].v)
                if (v == triangles[l].v[0] || v == triangles[l].v[1] || v == triangles[l].v[2])
                    shared.push_back(v);
            if (shared.size() == 2) {
                const double radius = std::max(thickness(k), thickness(l)) / 2.0;
                objects.push_back(std::make_unique<FiniteFiberTAD>(shared[0], shared[1], 0, 0,
                                                                   std::make_unique<CircularFiberProfile>(radius)));
            }
        }
    }
    return objects;
}

void elementIndex(V3& p, const Domain& domain, const TuftShape& shape, int& ix, int& iy)
{
    const V3 o = domain.origin;
    const auto wrap = [](double& c, double origin, double size) {
        int count = 0;
        if (!(size > 0.0))
            return 0;
        while (c >= origin + size) {
            c -= size;
            ++count;
        }
        while (c < origin) {
            c += size;
            --count;
        }
        return count;
    };
    ix = wrap(p.x, o.x, shape.length);
    iy = wrap(p.y, o.y, shape.width);
    const int nx = std::max(shape.cellsX, 1), ny = std::max(shape.cellsY, 1);
    while (ix < 0)
        ix += nx;
    while (iy < 0)
        iy += ny;
    ix %= nx;
    iy %= ny;
    if (shape.pattern != QLatin1String("Staggered"))
        return;
    const double L = shape.length, W = shape.width;
    const double px = p.x - o.x, py = p.y - o.y;
    const auto leftOf = [px, py](double ax, double ay, double bx, double by) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax) > 0.0;
    };
    const auto next = [](int i, int n) { return (i + 1) % n; };
    if (leftOf(L / 2, 0, 0, W / 2)) {
        ix += nx;
    } else if (leftOf(0, W / 2, L / 2, W)) {
        iy = next(iy, ny);
        ix += nx;
    } else if (leftOf(L / 2, W, L, W / 2)) {
        ix = next(ix, nx) + nx;
        iy = next(iy, ny);
    } else if (leftOf(L, W / 2, L / 2, 0)) {
        ix = next(ix, nx) + nx;
    }
}

}  // namespace tessaro
