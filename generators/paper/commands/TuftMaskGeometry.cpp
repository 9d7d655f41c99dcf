// The tuft mask geometry of one cell: the outer tuft height, the inner and
// outer surfaces as triangles, their outline points, the plates that
// voxelize them, the mask grid and the element a point belongs to.
#include "generators/paper/commands/PatternMaskCmd2.h"

#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "modules/poreanalysis/PercolationPathFinder.h"
#include "modules/statistics/components/ComponentGraph.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

namespace {

using V3 = Vec3<double>;
constexpr double kPi = std::numbers::pi;

// The angle folded into the first quadrant, with the signs that unfold it.
double foldAngle(double theta, double& sx, double& sy)
{
    // The angle must lie between 0 and 2 pi, since nothing here wraps it. An angle of 3/4 pi gives
    // pi - 3/4 pi = pi/4 with sx = -1, sy = 1.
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

}  // namespace

// Samples both curves at 10001 parameters from t = 0.3 to t = 1 and returns the larger maximum. As
// the maxima start from 0, curves lying below 0 give 0.
double PatternMaskCmd2::tuftHeight(BezierCurve outerWidth, BezierCurve outerLength) const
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

// Returns where the ray at theta from the centre leaves a rectangle with half sides a along x and
// b along y. It works in the first quadrant and mirrors the result with foldAngle's signs. With a
// = 2, b = 1 and theta = 0 the point is (2, 0).
V3 PatternMaskCmd2::rectanglePoint(double a, double b, double theta) const
{
    const double r = m_cornerRadius;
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
        // The radius is a share of the shorter half side: r = 1 with a = b puts the arc's centre
        // at (0, 0) and yields a circle of radius a. Points past the centre in both directions are
        // pulled towards it onto the arc.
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

// Returns where the ray at theta leaves the diamond x/a + y/b = 1. Putting y = g x into that edge
// gives y = a / (a/b + 1/g): for a = 2, b = 1, g = 1 both x and y are 2/3. On the x axis, where
// 1/g has no value, the start values (a, 0) stand.
V3 PatternMaskCmd2::diamondPoint(double a, double b, double theta) const
{
    const double r = m_cornerRadius;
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
        // a sin(phi) is the distance from the centre to the edge, so r = 1 gives the inscribed
        // circle. The arc centres below lie at (1 - r) a and (1 - r) b.
        const double rho = r * a * std::sin(phi);
        // Corner on the x axis.
        const double cx = a - rho / std::sin(phi);
        double ux = x - cx, uy = y;
        double l = std::hypot(ux, uy);
        if (l > 0.0) {
            ux /= l, uy /= l;
            // The edge's normal stands at pi/2 - phi to the x axis, so points seen under a smaller
            // angle lie between the corner and the tangent point.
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

// Builds one cell's surface in coordinates that start at 0, shifts it to the domain's origin and
// keeps the triangles that touch the domain. The curves' x is the position across the cell, their
// y the height. An unknown pattern gives an empty list, which createMaskGrid treats as a failure.
std::vector<MaskTriangle> PatternMaskCmd2::createMaskTriangles(BezierCurve widthCurve, BezierCurve lengthCurve,
                                                               const Domain& domain) const
{
    logDebug("Create mask triangles ...");
    std::vector<MaskTriangle> triangles;
    const V3 o = domain.origin;
    const double L = m_length, W = m_width;
    const auto keep = [&](MaskTriangle t) {
        for (V3& v : t.v)
            v = V3(v.x + o.x, v.y + o.y, v.z + o.z);
        if (::tessaro::triangleTouchesDomain(t, domain))
            triangles.push_back(t);
    };
    if (m_pattern == QLatin1String("Ridge")) {
        for (int a = 0; a < 100; ++a) {
            const Point2 P = widthCurve.point(0.3 + 0.7 * a / 100.0);
            // The end of strip a uses the same expression as the start of strip a + 1, so
            // neighbouring strips share their vertices exactly.
            const Point2 Q = widthCurve.point(0.3 + 0.7 * (a + 1) / 100.0);
            for (int d = 0; d < 100; ++d) {
                const double x0 = d * L / 100.0, x1 = (d + 1) * L / 100.0;
                keep({{V3(x0, P.x, P.y), V3(x1, P.x, P.y), V3(x0, Q.x, Q.y)}});
                keep({{V3(x1, P.x, P.y), V3(x1, Q.x, Q.y), V3(x0, Q.x, Q.y)}});
            }
        }
    } else if (m_pattern == QLatin1String("Regular") || m_pattern == QLatin1String("Staggered")) {
        const double third = 1.0 / 3.0;
        const double hA0 = widthCurve.point(third).y, hB0 = lengthCurve.point(third).y;
        const bool ellipse = m_elementShape == QLatin1String("Ellipse");
        const bool rectangle = m_elementShape == QLatin1String("Rectangle");
        for (int c = 0; c < 50; ++c) {
            // The 50 rings step s by 0.01. Ring 33 runs from 0.33 to 0.34 and so straddles 1/3:
            // its outer edge keeps the rim height while its inner edge already follows the curve.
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
                    const V3 q = rectangle ? rectanglePoint(hx, hy, angle) : diamondPoint(hx, hy, angle);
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
                // The last ring ends at s1 = 50 * 0.5 / 50 = 0.5 and gets one triangle per sector;
                // a second one would have no area once the inner edge has shrunk to a point.
                if (s1 < 0.5)
                    ring.push_back({{P1, P3, P2}});
                for (MaskTriangle& t : ring) {
                    if (s < third) {
                        if (t.normal().z < 0.0)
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

std::vector<std::unique_ptr<BaseTAD>> createTriangleObjects(const PatternMaskCmd2& command,
                                                            const std::vector<MaskTriangle>& surface)
{
    return createTriangleObjects(surface, std::vector<double>(surface.size(), 2.0 * command.m_voxelLength));
}

// Moves the caller's point into the first cell and finds its tuft, so pass a copy when the
// original is still needed. Indices repeat after nx and ny cells. In the Staggered pattern centre
// tufts have ix below nx and corner tufts ix from nx to 2 nx - 1.
void PatternMaskCmd2::elementIndex(V3& p, const Domain& domain, int& ix, int& iy) const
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
    ix = wrap(p.x, o.x, m_length);
    iy = wrap(p.y, o.y, m_width);
    const int nx = std::max(m_cellsX, 1), ny = std::max(m_cellsY, 1);
    // The remainder of a negative number is negative or 0 in C++, so indices are lifted first:
    // with nx = 3, cell -1 becomes 2.
    while (ix < 0)
        ix += nx;
    while (iy < 0)
        iy += ny;
    ix %= nx;
    iy %= ny;
    if (m_pattern != QLatin1String("Staggered"))
        return;
    const double L = m_length, W = m_width;
    const double px = p.x - o.x, py = p.y - o.y;
    const auto leftOf = [px, py](double ax, double ay, double bx, double by) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax) > 0.0;
    };
    const auto next = [](int i, int n) { return (i + 1) % n; };
    // The four lines run round the diamond with one cell corner on the left of each. A corner is
    // named after the cell whose lower left corner it is: with nx = 2 and ny = 1, the upper right
    // corner of cell (1, 0) gives ix = 0 + 2 and iy = 0.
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


namespace {

constexpr std::array<bool, 3> kCellPeriodicity = {true, true, false};

int maskThreads()
{
    return std::clamp(getNumberOfThreads(), 1, Voxelizer::maxThreads);
}

void clearGrid(VG& grid, const Domain& domain)
{
    grid.resize(domain.getNX(), domain.getNY(), domain.getNZ());
    grid.gatherStatistics();
}

void voxelizeAll(VG& grid, const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects)
{
    Voxelizer voxelizer(&grid, nullptr, &domain, maskThreads());
    for (const auto& object : objects)
        voxelizer.addToVG(object.get(), 1, 0);
}

// Closing of material 1 by the squared radius k, with j pore layers above and
// below so that the plate does not grow into the domain's z faces.
void closePlate(VG& grid, double k, int j)
{
    VGOperations ops(false);
    ops.embed(&grid, 0, 0, 0, 0, j, j, 0);
    ops.dilate(kCellPeriodicity, &grid, 1, k, -1, false, 0);
    // Growing the pores by the same radius takes the plate's growth back, while gaps that the
    // first step filled completely stay closed. The crop must remove the same j layers as were
    // added, or the height would change.
    ops.dilate(kCellPeriodicity, &grid, 0, k, -1, false, 0);
    ops.crop(&grid, 0, 0, 0, 0, j, j);
    grid.gatherStatistics();
}

// Radius (voxels) of the largest sphere that passes the materials along z.
double passingRadius(const VG& grid, std::vector<int> materials)
{
    PercolationPathFinder finder(grid, 2, kCellPeriodicity, std::move(materials), false);
    return finder.maxParticleRadius();
}

// One surface's grid: 2 above it (the pore reaching the top face, grown by
// one voxel), 0 elsewhere. k and j carry the closing radius over surfaces.
bool surfaceGrid(VG& grid, const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects,
                 bool staggered, double& k, int& j, bool marginForGrowth)
{
    // Squared diagonal of the cell in voxels, the unit of k: 100 x 100 voxels allow k up to 20000.
    // Forming it in double keeps large grids from overflowing int.
    const double limit = double(domain.getNX()) * domain.getNX() + double(domain.getNY()) * domain.getNY();
    for (;;) {
        clearGrid(grid, domain);
        voxelizeAll(grid, domain, objects);
        closePlate(grid, k, j);
        const double radius = passingRadius(grid, {0});
        if (radius == 0.0)
            break;
        k += 2.0;
        // Keeps the padding ahead of the growth: k = 8 reaches sqrt(8) = 2.8 voxels and gets j = 2
        // + 16 = 18 layers.
        j = 2 + 2 * int(k);
        logDebug("   - the maximal path radius is: %lf.\n", radius);
        logDebug("   - mask not OK, increase distSq to %lf.\n", k);
        // A plate that stays open however far it is closed never will close.
        if (k > limit)
            return false;
    }
    clearGrid(grid, domain);
    voxelizeAll(grid, domain, objects);
    if (staggered) {
        const Vec3<double> l = domain.lengths();
        // This moves the caller's objects themselves by half a cell and leaves them there. Both
        // sets are in the grid before the closing, which then also works across their seams.
        for (const auto& object : objects)
            object->translate(Vec3<double>(l.x / 2.0, l.y / 2.0, 0.0));
        voxelizeAll(grid, domain, objects);
    }
    closePlate(grid, k, j);

    VG labelled(grid);
    {
        ComponentGraph graph(grid, true, true, false, 0);
        graph.build(false);
        for (const ComponentGraph::Component& c : graph.getComponents()) {
            if (c.colour != 0)
                graph.assignComponent(c, 3, &labelled);
            else if (graph.touchesBoundary(c, false, false, false, false, false, true))
                graph.assignComponent(c, 2, &labelled);
        }
    }
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                grid.set(x, y, z, labelled.get(x, y, z));
    VGOperations ops(false);
    ops.changeColor(&grid, 3, 0);
    if (marginForGrowth) {
        // The added layers of material 2 grow inwards from both z faces as well. The squared
        // radius 2 reaches neighbours across faces and edges but not across corners, whose squared
        // distance is 3.
        ops.embed(&grid, 0, 0, 0, 0, 1, 1, 2);
        ops.dilate(kCellPeriodicity, &grid, 2, 2.0, -1, false, 0);
        ops.crop(&grid, 0, 0, 0, 0, 1, 1);
    } else {
        ops.dilate(kCellPeriodicity, &grid, 2, 2.0, -1, false, 0);
    }
    grid.gatherStatistics();
    return true;
}

}  // namespace

// The result holds 1 up to the inner surface, 2 above the outer one and 0 in the wall between
// them. It is null when a surface has no triangles in the domain, cannot be closed, or when the
// finished wall still has a hole.
std::unique_ptr<VG> PatternMaskCmd2::createMaskGrid(Domain maskDomain, BezierCurve innerWidth, BezierCurve innerLength,
                                                    BezierCurve outerWidth, BezierCurve outerLength) const
{
    std::vector<std::unique_ptr<BaseTAD>> inner =
        createTriangleObjects(*this, createMaskTriangles(innerWidth, innerLength, maskDomain));
    std::vector<std::unique_ptr<BaseTAD>> outer =
        createTriangleObjects(*this, createMaskTriangles(outerWidth, outerLength, maskDomain));
    const bool staggered = m_pattern == QLatin1String("Staggered");
    if (inner.empty() || outer.empty())
        return nullptr;
    // These start values follow surfaceGrid's rule j = 2 + 2 k. The outer surface hands its final
    // k on, so the inner one is closed at least as far.
    double k = 6.0;
    int j = 14;
    VG outerGrid;
    if (!surfaceGrid(outerGrid, maskDomain, outer, staggered, k, j, true))
        return nullptr;
    auto innerGrid = std::make_unique<VG>();
    if (!surfaceGrid(*innerGrid, maskDomain, inner, staggered, k, j, false))
        return nullptr;
    for (int z = 0; z < innerGrid->nz(); ++z)
        for (int y = 0; y < innerGrid->ny(); ++y)
            for (int x = 0; x < innerGrid->nx(); ++x) {
                const int o = outerGrid.get(x, y, z), i = innerGrid->get(x, y, z);
                // The inner grid decides first: a voxel it leaves at 0 becomes 1 even where the
                // outer grid holds 2, as it does in the bottom slice grown from the margin.
                innerGrid->set(x, y, z, i == 0 ? 1 : (o != 0 ? 2 : 0));
            }
    innerGrid->gatherStatistics();
    if (passingRadius(*innerGrid, {1, 2}) > 0.0)
        return nullptr;
    return innerGrid;
}

}  // namespace tessaro
