/*
 * Gives the tufts of a pattern random height, width and length variations and moves points to
 * match. drawShapeVariations fills three tables indexed by tuft; applyShapeVariation finds a
 * point's tuft through tuftIndex and reads the same entries, so both must agree on the doubled x
 * range of the Staggered pattern. maskBaseHeight measures how high the mask's wall stands along
 * the tuft's border. The two remaining functions test a triangle against the domain and format
 * trial results as a table.
 */
#include "generators/paper/commands/PatternMaskCmd2.h"

#include "core/text/TextFormat.h"
#include "core/TSUtilityLib/Logger.h"
#include "generators/distributions/ValueDistribution.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaro {

std::array<int, 2> PatternMaskCmd2::tuftIndex(const Domain& domain, const Vec3<double>& point) const
{
    if (!(m_length > 0.0) || !(m_width > 0.0) || m_cellsX < 1 || m_cellsY < 1)
        return {-1, -1};
    // The fibre placement's element index: the corner tufts, which
    // neighbouring cells share, are indexed by their corner, and a point on
    // the diamond's border belongs to the centre tuft.
    Vec3<double> wrapped = point;
    std::array<int, 2> index{};
    // elementIndex wraps the point it is given, hence the copy, and puts corner tufts at m_cellsX
    // and above.
    elementIndex(wrapped, domain, index[0], index[1]);
    return index;
}

TuftShapeVariations PatternMaskCmd2::drawShapeVariations() const
{
    // The Staggered pattern has a centre and a corner tuft per cell, so 3 cells need 6 columns.
    const int nx = std::max(0, m_cellsX) * (m_pattern == QLatin1String("Staggered") ? 2 : 1);
    const int ny = std::max(0, m_cellsY);
    ValueDistribution height, width, length;
    height.setGaussian(0.0, m_heightVariation, 0.5);
    width.setGaussian(0.0, m_widthVariation, 0.5);
    length.setGaussian(0.0, m_lengthVariation, 0.5);
    TuftShapeVariations v;
    v.heightFactors.assign(std::size_t(nx), std::vector<double>(std::size_t(ny), 1.0));
    v.widthVariations.assign(std::size_t(nx), std::vector<double>(std::size_t(ny), 0.0));
    v.lengthVariations.assign(std::size_t(nx), std::vector<double>(std::size_t(ny), 0.0));
    for (std::size_t ix = 0; ix < std::size_t(nx); ++ix)
        for (std::size_t iy = 0; iy < std::size_t(ny); ++iy) {
            const double h = 1.0 + height.draw();
            const double w = width.draw();
            const double l = length.draw();
            v.heightFactors[ix][iy] = h;
            v.widthVariations[ix][iy] = w;
            v.lengthVariations[ix][iy] = l;
            logDebug("   - tuft shape variation (h,w,l) = (%lf,%lf,%lf).\n", h, w, l);
        }
    return v;
}

// Returns one point per input point in the same order. A point without an entry in all three
// tables is passed through unchanged.
std::vector<Vec3<double>> PatternMaskCmd2::applyShapeVariation(const std::vector<Vec3<double>>& points,
                                                               const Domain& domain, double baseHeight,
                                                               const std::vector<std::vector<double>>& heightFactors,
                                                               const std::vector<std::vector<double>>& widthVariations,
                                                               const std::vector<std::vector<double>>& lengthVariations) const
{
    const double L = m_length, W = m_width;
    const bool ridge = m_pattern == QLatin1String("Ridge"), staggered = m_pattern == QLatin1String("Staggered");
    std::vector<Vec3<double>> out;
    out.reserve(points.size());
    for (const Vec3<double>& p : points) {
        const std::array<int, 2> tuft = tuftIndex(domain, p);
        const std::size_t ix = std::size_t(tuft[0]), iy = std::size_t(tuft[1]);
        const auto covers = [ix, iy](const std::vector<std::vector<double>>& table) {
            return ix < table.size() && iy < table[ix].size();
        };
        if (tuft[0] < 0 || tuft[1] < 0 || !covers(heightFactors) || !covers(widthVariations) ||
            !covers(lengthVariations)) {
            out.push_back(p);
            continue;
        }
        const double qx = p.x - domain.origin.x - std::floor((p.x - domain.origin.x) / L) * L;
        const double qy = p.y - domain.origin.y - std::floor((p.y - domain.origin.y) / W) * W;
        double cx = L / 2.0, cy = W / 2.0;
        if (staggered && tuft[0] >= m_cellsX) {
            // A corner tuft's centre is the cell corner nearest to the point: with L = 1, qx = 0.9
            // gives cx = 1 and t = -0.1.
            cx = qx > L / 2.0 ? L : 0.0;
            cy = qy > W / 2.0 ? W : 0.0;
        }
        const double t = qx - cx, w = qy - cy;
        double u = L / 4.0, v = W / 4.0;
        if (staggered) {
            // Here the border is the diamond's edge, so the half extent shrinks with the distance
            // along the other axis. With L = W = 4 and t = 1 it is 2 - 1 = 1, and v is 0.5.
            v = (W / 2.0 - std::fabs(t) * W / L) / 2.0;
            u = (L / 2.0 - std::fabs(w) * L / W) / 2.0;
        }
        // The moves are written as (factor - 1) x offset: a factor of 1 then
        // leaves a point exactly where it was.
        double dx = 0.0, dy = 0.0;
        if (u > 0.0 && v > 0.0) {
            const double at = std::fabs(t), aw = std::fabs(w);
            if (!ridge) {
                // The stretch rises from 1 at the centre to its full value at u and falls back to
                // 1 at 2 u, so the border stays put and neighbouring tufts still meet. With u = 1
                // and a variation of 0.2, at = 0.5 gives E = 1.1 and a move of 0.05.
                double E = (at <= u ? at : 2.0 * u - at) * lengthVariations[ix][iy] / u + 1.0;
                // Beyond v the stretch also fades along the other axis, reaching none at the
                // border 2 v.
                if (v < aw)
                    E = (2.0 * v - aw) * (E - 1.0) / v + 1.0;
                dx = (E - 1.0) * t;
            }
            double F = (aw <= v ? aw : 2.0 * v - aw) * widthVariations[ix][iy] / v + 1.0;
            if (!ridge && u < at)
                F = (2.0 * u - at) * (F - 1.0) / u + 1.0;
            dy = (F - 1.0) * w;
        }
        double z = p.z;
        // With a base of 1 and a factor of 1.1, z = 3 becomes 3.2.
        if (z > baseHeight)
            z += (heightFactors[ix][iy] - 1.0) * (z - baseHeight);
        // The moves go onto the original point, not the folded one, so it stays in its own cell.
        out.emplace_back(p.x + dx, p.y + dy, z);
    }
    return out;
}

// Returns the top face of the highest wall voxel, material 0 in the mask, along half of the tuft's
// border. If no column there has a wall, the result is minus one voxel length.
double PatternMaskCmd2::maskBaseHeight(const VG& mask) const
{
    const int nx = mask.nx(), ny = mask.ny(), nz = mask.nz();
    const auto wallTop = [&mask, nz](int x, int y) {
        for (int z = nz - 1; z >= 0; --z)
            if (mask.get(x, y, z) == 0)
                return z + 1;
        return -1;
    };
    int top = -1;
    if (nx < 1 || ny < 1)
        return top * m_voxelLength;
    if (m_pattern == QLatin1String("Staggered")) {
        for (int x = 0; x <= nx / 2 && x < nx; ++x) {
            // Follows the diamond's edge from (0, W/2) down to (L/2, 0); the clamp catches rows
            // that rounding puts outside the grid.
            const double y = m_width / 2.0 - x * m_voxelLength * m_width / m_length;
            const int iy = std::clamp(int(std::floor(y / m_voxelLength)), 0, ny - 1);
            top = std::max(top, wallTop(x, iy));
        }
    } else {
        for (int x = 0; x <= nx / 2 && x < nx; ++x)
            top = std::max(top, wallTop(x, 0));
        if (m_pattern == QLatin1String("Regular"))
            for (int y = 0; y <= ny / 2 && y < ny; ++y)
                top = std::max(top, wallTop(0, y));
    }
    return top * m_voxelLength;
}

bool PatternMaskCmd2::triangleTouchesDomain(const Vec3<double>& a, const Vec3<double>& b, const Vec3<double>& c,
                                            const Domain& domain)
{
    MaskTriangle t;
    t.v = {a, b, c};
    return ::tessaro::triangleTouchesDomain(t, domain);
}

QString PatternMaskCmd2::trialsTable(const std::vector<std::array<double, 6>>& rows)
{
    QStringList cells{QStringLiteral("Rel. Redistribution"), QStringLiteral("Total Tuft SVF [1]"),
                      QStringLiteral("SVF Reg. 1 [1]"),      QStringLiteral("SVF Reg. 2 [1]"),
                      QStringLiteral("SVF Reg. 3 [1]"),      QStringLiteral("Error")};
    for (const auto& row : rows)
        for (const double value : row)
            cells << QString::number(value, 'g', 6);
    return makeHtmlTable(int(rows.size()) + 1, 6, cells, false, 1, 5);
}

}  // namespace tessaro
