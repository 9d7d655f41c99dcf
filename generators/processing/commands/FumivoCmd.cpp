/*
 * Builds the voxel grid of a filter block with square or triangular channels and makes it the
 * current structure. checkParameters has to pass before run, because run divides by the voxel
 * length and the cell counts without testing them again. run fills the grid with wall, carves
 * channels and plugs into it cell by cell, hands the grid to TS and then sets the three materials.
 * Last, it puts the inflow and outflow layers into the stored settings of the embedding command
 * and executes that command on the new structure.
 */
#include "generators/processing/commands/FumivoCmd.h"

#include "app/commands/CurrentSettings.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "generators/processing/commands/EmbedLayerCmd.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tessaro {

namespace {

constexpr unsigned char kChannel = 0;
// No voxel is set to this ID one by one: run fills the grid through fillMaterial1 and leaves the
// walls standing, so the value has to stay 1 for the wall material to reach them.
constexpr unsigned char kWall = 1;
constexpr unsigned char kPlug = 2;

// Halves away from zero.
std::int64_t roundedCount(double value)
{
    return std::llround(value);
}

// A centre exactly on a bound counts as inside; the tolerance keeps that
// true when the bound is a sum of rounded lengths.
constexpr double kOnBound = 1e-9;

// The voxel indices whose centres i*v + v/2 lie in [lo, hi], clipped to [0, n).
struct IndexRange
{
    std::int64_t first = 0;
    std::int64_t last = -1;
};

// Solves i*v + v/2 >= lo and <= hi for i. With v = 2, lo = 3, hi = 7 and n = 10 this gives first =
// 1 and last = 3, the centres 3, 5 and 7. If no centre fits, last is below first, and loops over
// the range do nothing.
IndexRange centresWithin(double lo, double hi, double v, std::int64_t n)
{
    const double g = 0.5 * v;
    IndexRange r;
    r.first = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil((lo - g) / v - kOnBound)));
    r.last = std::min<std::int64_t>(n - 1, static_cast<std::int64_t>(std::floor((hi - g) / v + kOnBound)));
    return r;
}

// Both ends of each range are included. An empty range on one axis leaves the grid untouched, as
// happens when the walls take up a whole cell.
void fillBox(VG& vg, const IndexRange& x, const IndexRange& y, const IndexRange& z, unsigned char id)
{
    for (std::int64_t k = z.first; k <= z.last; ++k)
        for (std::int64_t j = y.first; j <= y.last; ++j)
            for (std::int64_t i = x.first; i <= x.last; ++i)
                vg.set(int(i), int(j), int(k), id);
}

}  // namespace

QString FumivoCmd::name()
{
    // The mode has to be 0 or 1: this test compares with 0, while the parameter methods and the
    // layout choice in run also compare with 1.
    return m_mode == 0 ? QStringLiteral("Fumivo:CreateTriangles") : QStringLiteral("Fumivo:CreateSquares");
}

bool FumivoCmd::readParameters(SettingsMap& map)
{
    voxelLength = map.getDouble(QStringLiteral("VoxelLength"));
    filterLength = map.getDouble(QStringLiteral("FilterLength"));
    numberOfColumns = map.getInt(QStringLiteral("NumberOfColumns"));
    numberOfRows = map.getInt(QStringLiteral("NumberOfRows"));
    wallThickness = map.getDouble(QStringLiteral("WallThickness"));
    plugThickness = map.getDouble(QStringLiteral("PlugThickness"));
    inFlowLength = map.getDouble(QStringLiteral("InFlowLength"));
    outFlowLength = map.getDouble(QStringLiteral("OutFlowLength"));
    xPeriod = map.getDouble(QStringLiteral("XPeriod"));
    if (m_mode == 1)
        yPeriod = map.getDouble(QStringLiteral("YPeriod"));
    return true;
}

bool FumivoCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    map.put(QStringLiteral("FilterLength"), filterLength);
    map.put(QStringLiteral("NumberOfColumns"), numberOfColumns);
    map.put(QStringLiteral("NumberOfRows"), numberOfRows);
    map.put(QStringLiteral("WallThickness"), wallThickness);
    map.put(QStringLiteral("PlugThickness"), plugThickness);
    map.put(QStringLiteral("InFlowLength"), inFlowLength);
    map.put(QStringLiteral("OutFlowLength"), outFlowLength);
    map.put(QStringLiteral("XPeriod"), xPeriod);
    if (m_mode == 1)
        map.put(QStringLiteral("YPeriod"), yPeriod);
    return true;
}

// Stops at the first violation, so the message names one problem at a time. The voxel length comes
// first because the voxel counts further down divide by it.
bool FumivoCmd::checkParameters()
{
    // The run itself would divide by the voxel length, loop over no cells or
    // plug beyond the filter's ends.
    const double b = m_mode == 0 ? std::sqrt(3.0) * xPeriod : yPeriod;
    // Written as a negated comparison so that NaN is refused too; voxelLength <= 0.0 would let it
    // pass.
    if (!(voxelLength > 0.0)) {
        m_errorMessage = QStringLiteral("The 'VoxelLength' must be positive.");
        return false;
    }
    if (!(xPeriod > 0.0) || !(b > 0.0)) {
        m_errorMessage = m_mode == 0 ? QStringLiteral("The 'XPeriod' must be positive.")
                                     : QStringLiteral("The 'XPeriod' and the 'YPeriod' must be positive.");
        return false;
    }
    if (numberOfColumns < 1 || numberOfRows < 1) {
        m_errorMessage = QStringLiteral("The 'NumberOfColumns' and the 'NumberOfRows' must be positive.");
        return false;
    }
    if (!(filterLength > 0.0)) {
        m_errorMessage = QStringLiteral("The 'FilterLength' must be positive.");
        return false;
    }
    if (plugThickness > filterLength) {
        m_errorMessage = QStringLiteral("The 'PlugThickness' must not be larger than the 'FilterLength'.");
        return false;
    }
    const double nx = xPeriod * numberOfColumns / voxelLength;
    const double ny = b * numberOfRows / voxelLength;
    const double nz = filterLength / voxelLength;
    // Uses the same rounding as run, so a grid accepted here has at least one voxel per axis
    // there. An extent of 0.5 voxels rounds to 1 and passes, 0.4 rounds to 0 and is refused.
    if (roundedCount(nx) < 1 || roundedCount(ny) < 1 || roundedCount(nz) < 1) {
        m_errorMessage = QStringLiteral("The filter must be at least one voxel long along each axis.");
        return false;
    }
    return true;
}

bool FumivoCmd::run()
{
    const double v = voxelLength;
    const double g = 0.5 * v;
    const double a = xPeriod;
    if (m_mode == 0)
        yPeriod = std::sqrt(3.0) * a;
    const double b = yPeriod;
    const double w = wallThickness;
    const double p = plugThickness;
    const int NC = numberOfColumns;
    const int NR = numberOfRows;
    const std::int64_t nx = roundedCount(a * NC / v);
    const std::int64_t ny = roundedCount(b * NR / v);
    const std::int64_t nz = roundedCount(filterLength / v);

    auto vg = std::make_unique<VG>();
    vg->resize(nx, ny, nz);
    vg->fillMaterial1();
    // The upper end follows the rounded voxel count, not filterLength, so the plugs at that end
    // are measured from the last voxel layer that exists.
    const double top = double(nz) * v;

    if (m_mode == 1) {
        // The pitch is taken from the rounded grid instead of the periods, so NC by NR cells fill
        // it exactly and no rest is left over at the far sides.
        const double cx = double(nx) * v / NC;
        const double cy = double(ny) * v / NR;
        for (int c = 1; c <= NC; ++c) {
            // Each cell gives up w/2 on both sides. Two neighbours thus share a wall of thickness
            // w, while the outer sides of the block keep a wall of w/2.
            const IndexRange xs = centresWithin((c - 1) * cx + w / 2, c * cx - w / 2, v, nx);
            for (int r = 1; r <= NR; ++r) {
                const IndexRange ys = centresWithin((r - 1) * cy + w / 2, r * cy - w / 2, v, ny);
                // The plug goes in after the open part, so a centre on the
                // boundary ends as plug.
                if ((c + r) % 2 == 1) {
                    // The bound one voxel outside the grid makes the channel reach the open end
                    // for certain; centresWithin clips it. A plug thickness of 0 gives an empty
                    // plug range, since no centre lies on the end face.
                    fillBox(*vg, xs, ys, centresWithin(-v, top - p, v, nz), kChannel);
                    fillBox(*vg, xs, ys, centresWithin(top - p, top, v, nz), kPlug);
                } else {
                    fillBox(*vg, xs, ys, centresWithin(p, top + v, v, nz), kChannel);
                    fillBox(*vg, xs, ys, centresWithin(0.0, p, v, nz), kPlug);
                }
            }
        }
    } else {
        // Triangles of base 2a and height b alternate apex up (even s) and
        // apex down (odd s); the edge lines have slope h in x per unit y.
        const double h = 1.0 / std::tan(M_PI / 3.0);
        // w * t is the shift in x that moves a 60 degree edge by w/2 at right angles to itself. As
        // t equals 1/sqrt(3), b * t is the period a.
        const double t = 0.5 * std::sqrt(h * h + 1.0);
        // All voxels of a triangle with the same z get the same ID, so the z profile is worked out
        // once per triangle and reused for every row of voxels.
        std::vector<unsigned char> column(static_cast<std::size_t>(nz));
        for (int r = 1; r <= NR; ++r) {
            const IndexRange rows = centresWithin((r - 1) * b + w / 2, r * b - w / 2, v, ny);
            // One triangle more than there are columns, as the row starts and ends with one cut by
            // the grid side. With NC = 2, row 1 has s = 1, 2, 3: a half with its apex at x = 0, a
            // whole one with its base from 0 to 2a, and a half with its apex at x = 2a.
            for (int s = r; s <= r + NC; ++s) {
                const bool apexUp = s % 2 == 0;
                // Q and S are the x positions of the left and right edge lines extended down to y
                // = 0, not at the foot of the row, which is why r enters. Without walls, r = 2 and
                // s = 2 give -2a and 2a; at y = b the base then runs from -a to a.
                double Q, S;
                if (apexUp) {
                    Q = ((s - 2 * r) * b + w) * t;
                    S = (s * b - w) * t;
                } else {
                    Q = ((s - 1) * b + w) * t;
                    S = ((s + 1 - 2 * r) * b - w) * t;
                }
                for (std::int64_t k = 0; k < nz; ++k) {
                    const double zc = double(k) * v + g;
                    // Triangles sharing an edge point opposite ways, so choosing the plugged end
                    // by orientation closes neighbours at opposite ends. A centre exactly on the
                    // plug boundary stays channel here, unlike in the square layout.
                    column[std::size_t(k)] = apexUp ? (p > zc ? kPlug : kChannel) : (zc <= top - p ? kChannel : kPlug);
                }
                for (std::int64_t j = rows.first; j <= rows.last; ++j) {
                    const double slope = double(j) * h;
                    const double lo = apexUp ? (Q - g) / v + slope : (Q - g) / v - slope;
                    const double hi = apexUp ? (S - g) / v - slope : (S - g) / v + slope;
                    // Cuts off what lies beyond the grid sides. Near an apex the walls leave no
                    // room, i0 exceeds i1 and nothing is written.
                    const std::int64_t i0 = std::max<std::int64_t>(0, std::int64_t(std::ceil(lo - kOnBound)));
                    const std::int64_t i1 = std::min<std::int64_t>(nx - 1, std::int64_t(std::floor(hi + kOnBound)));
                    for (std::int64_t k = 0; k < nz; ++k)
                        for (std::int64_t i = i0; i <= i1; ++i)
                            vg->set(int(i), int(j), int(k), column[std::size_t(k)]);
                }
            }
        }
    }

    // Has to come before the move below, after which vg no longer holds the grid.
    vg->gatherStatistics();
    TS& core = TS::instance();
    core.setVG(std::move(vg), v);

    ConstituentMaterial air;
    air.makeFluid(QStringLiteral("Air"));
    ConstituentMaterial wall;
    wall.setManualPorous();
    wall.fluidName = QStringLiteral("Air");
    wall.hasFluid = 1;
    ConstituentMaterial plug;
    plug.setManualSolid();
    core.setConstituentMaterial(kChannel, air);
    core.setConstituentMaterial(kWall, wall);
    core.setConstituentMaterial(kPlug, plug);

    const int zi = int(roundedCount(inFlowLength / v));
    const int zo = int(roundedCount(outFlowLength / v));
    // Lengths below half a voxel round to 0 layers; if both do, the stored embedding settings stay
    // as they are.
    if (zi == 0 && zo == 0)
        return true;
    SettingsMap& current = detail::currentSettings();
    current.setPrefix(QStringLiteral("Morvane:Embed"));
    // The side margins are put as 0 explicitly, or values left from an earlier embedding would
    // widen the block in x and y.
    current.put(QStringLiteral("XMinus"), 0);
    current.put(QStringLiteral("XPlus"), 0);
    current.put(QStringLiteral("YMinus"), 0);
    current.put(QStringLiteral("YPlus"), 0);
    current.put(QStringLiteral("ZMinus"), zi);
    current.put(QStringLiteral("ZPlus"), zo);
    current.resetPrefix();
    // The embedding reports its own failures; the channels stand either way.
    EmbedLayerCmd embed;
    if (embed.prepare(false))
        embed.execute();
    return true;
}

}  // namespace tessaro
