/*
 * Computes where the spheres of a regular packing sit and builds the solid for each of them.
 * sphereLatticeGeometry turns the nearest-neighbour distance and the cell counts into row
 * distances, a voxel length and voxel counts; sphereLatticeSites reads that result and lists the
 * centres with their kinds; latticeSphere makes the object for one centre. The first two need the
 * same cell counts, inlet and outlet, because the hexagonal sites recover the cell height from nz.
 * Nothing is kept between calls.
 */
#include "generators/grids/SphereLattice.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/IntersectedObjectTAD.h"
#include "structure/objects/SphereTAD.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace tessaro {

int roundedCount(double x)
{
    // Saturated, so that a ratio past the range of an int reaches the callers'
    // range checks as a count too large rather than as a wrapped one.
    const double r = std::round(x);
    // NaN has to be caught first: it fails both comparisons below, and converting it to an int is
    // undefined.
    if (std::isnan(r))
        return 0;
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

namespace {

int saturated(std::int64_t n)
{
    return static_cast<int>(std::clamp<std::int64_t>(n, INT_MIN, INT_MAX));
}

}  // namespace

// Scales a unit cell so that nearest centres are d apart. q is the number of voxels along the cell
// edge in x and must be positive, as it divides deltaX.
SphereLattice sphereLatticeGeometry(int mode, double d, int q, int cellsX, int cellsY, int cellsZ, double inlet,
                                    double outlet)
{
    SphereLattice l;
    l.mode = mode;
    int cellY = q;
    int cellZ = q;
    switch (mode) {
    case 1:
        l.deltaX = l.deltaY = l.deltaZ = d;
        break;
    case 2:
        // The cube edge is a = sqrt(4/3) * d, about 1.155 d, so that half the space diagonal,
        // sqrt(3)/2 * a, gives d again. Layers lie a/2 apart.
        l.deltaX = l.deltaY = std::sqrt(4.0 / 3.0) * d;
        l.deltaZ = std::sqrt(1.0 / 3.0) * d;
        l.shiftY = l.deltaX / 2.0;
        l.shiftZ = l.deltaY / 2.0;
        break;
    case 3:
        // The cube edge is sqrt(2) * d, which makes half a face diagonal equal to d.
        l.deltaX = std::sqrt(2.0) * d;
        l.deltaY = l.deltaZ = std::sqrt(0.5) * d;
        l.shiftX = l.shiftY = std::sqrt(0.5) * d;
        break;
    default:  // 4, HCP
        // Rows in a layer are sqrt(0.75) * d apart and layers about 0.816 d, the height of a
        // regular tetrahedron with edge d.
        l.deltaX = d;
        l.deltaY = std::sqrt(0.75) * d;
        l.deltaZ = d / 2.0 * std::sqrt(8.0 / 3.0);
        l.shiftX = l.shiftY = d / 2.0;
        l.shiftZ = l.deltaY / 3.0;
        break;
    }
    l.voxelLength = l.deltaX / q;
    if (mode == 4) {
        // The hexagonal cell is no cube: it spans two rows in y and two layers in z, both rounded
        // to whole voxels. With q = 100 it takes 100 x 173 x 163 voxels, where the exact values
        // are 173.2 and 163.3.
        cellY = roundedCount(2.0 * std::sqrt(0.75) * l.deltaX / l.voxelLength);
        cellZ = roundedCount(std::sqrt(8.0 / 3.0) * l.deltaX / l.voxelLength);
    }
    // Products of two ints: a wrapped count could fall back into the accepted range.
    l.nx = saturated(std::int64_t(q) * cellsX);
    l.ny = saturated(std::int64_t(cellY) * cellsY);
    // Inlet and outlet are rounded as one sum: 0.4 voxels each give 0.8 and so one voxel, where
    // separate rounding would give none. The hexagonal branch of sphereLatticeSites repeats this
    // rounding and must stay in step with it.
    l.nz = saturated(std::int64_t(roundedCount((inlet + outlet) / l.voxelLength)) + std::int64_t(cellZ) * cellsZ);
    return l;
}

std::vector<LatticeSite> sphereLatticeSites(const SphereLattice& l, int Nx, int Ny, int Nz, double inlet,
                                            double outlet, const Vec3<double>& lengths, double diameter,
                                            double gridSpacing)
{
    logDebug("\n\n");
    logDebug("nx                     = %d  \n", l.nx);
    logDebug("ny                     = %d  \n", l.ny);
    logDebug("nz                     = %d  \n", l.nz);
    logDebug("voxelLength            = %e m\n", l.voxelLength);
    logDebug("Object diameter        = %e m\n", diameter);
    logDebug("Grid Spacing           = %e m\n", gridSpacing);
    logDebug("Distance btw spheres X = %e m\n", l.deltaX);
    logDebug("Distance btw spheres Y = %e m\n", l.deltaY);
    logDebug("Distance btw spheres Z = %e m\n", l.deltaZ);
    logDebug("Offset between rows X  = %e m\n", l.shiftX);
    logDebug("Offset between rows Y  = %e m\n", l.shiftY);
    logDebug("Offset between rows Z  = %e m\n\n", l.shiftZ);
    std::vector<LatticeSite> sites;
    const double a = l.deltaX;
    const double c = a / 2.0;
    const double z0 = inlet;
    using V = Vec3<double>;
    switch (l.mode) {
    case 0: {
        const double h = 2.0 * lengths.z * l.shiftY / l.deltaZ / l.deltaX;
        // The column and row indices are centred below, so only half of them lie on the positive
        // side; hence the doubled lengths. The shift terms add columns for the drift of rows and
        // layers along x.
        const int cx = static_cast<int>(2.0 * lengths.y * l.shiftX / l.deltaY / l.deltaX + 2.0 * lengths.x / l.deltaX + h) + 2;
        const int cy = static_cast<int>(2.0 * lengths.y / l.deltaY + h) + 2;
        const int cz = static_cast<int>(lengths.z / l.deltaZ) + 2;
        logDebug("Number of spheres %d, %d, %d\n", cx, cy, cz);
        const double D = diameter;
        const double hx = l.nx * l.voxelLength, hy = l.ny * l.voxelLength, hz = l.nz * l.voxelLength;
        for (int k = 0; k < cz; ++k)
            for (int j = 0; j < cy; ++j)
                for (int i = 0; i < cx; ++i) {
                    // shiftX moves successive rows along x, while shiftY and shiftZ move
                    // successive layers along x and y.
                    const double x = (i - cx / 2) * l.deltaX + (j - cy / 2) * l.shiftX + k * l.shiftY;
                    const double y = k * l.shiftZ + (j - cy / 2) * l.deltaY;
                    const double z = k * l.deltaZ;
                    // A centre less than one diameter outside the voxel box is kept, since its
                    // sphere may still reach in.
                    if (-D < x && x < hx + D && -D < y && y < hy + D && -D < z && z < hz + D)
                        sites.push_back({V(x, y, z), 1});
                }
        break;
    }
    case 1:
        // k runs to Nz inclusive, so a layer closes the packing at both ends in z, while x and y
        // stop before the start of the next cell. 2 x 2 x 3 cells give 2 * 2 * 4 = 16 spheres.
        for (int i = 0; i < Nx; ++i)
            for (int j = 0; j < Ny; ++j)
                for (int k = 0; k <= Nz; ++k)
                    sites.push_back({V(i * a, j * a, k * a + z0), 1});
        break;
    case 2:
        for (int i = 0; i < Nx; ++i)
            for (int j = 0; j < Ny; ++j) {
                for (int k = 0; k < Nz; ++k) {
                    sites.push_back({V(i * a, j * a, k * a + z0), 2});
                    sites.push_back({V(i * a + c, j * a + c, k * a + c + z0), 1});
                }
                // Closes the column with a last corner sphere; the centre spheres need none. Each
                // column holds 2 * Nz + 1 sites.
                sites.push_back({V(i * a, j * a, Nz * a + z0), 2});
            }
        break;
    case 3:
        for (int i = 0; i < Nx; ++i)
            for (int j = 0; j < Ny; ++j) {
                for (int k = 0; k < Nz; ++k) {
                    sites.push_back({V(i * a, j * a, k * a + z0), 4});
                    sites.push_back({V(i * a + c, j * a + c, k * a + z0), 3});
                    sites.push_back({V(i * a + c, j * a, k * a + c + z0), 2});
                    sites.push_back({V(i * a, j * a + c, k * a + c + z0), 1});
                }
                // Only the kinds lying in the plane of the cell base, 4 and 3, recur on the top
                // plane, giving 4 * Nz + 2 sites per column.
                sites.push_back({V(i * a, j * a, Nz * a + z0), 4});
                sites.push_back({V(i * a + c, j * a + c, Nz * a + z0), 3});
            }
        break;
    default: {
        // Removes the empty space from nz again, so that gz is the height of one cell in its
        // rounded voxel size.
        const int m = roundedCount((outlet + inlet) / l.voxelLength);
        const double gx = double(l.nx) / Nx * l.voxelLength;
        const double gy = double(l.ny) / Ny * l.voxelLength;
        const double gz = double(l.nz - m) / Nz * l.voxelLength;
        logDebug("GridLength = (%le, %le)\n", l.deltaX, gx);
        const double s = std::sqrt(0.75);
        for (int i = 0; i < Nx; ++i)
            for (int j = 0; j < Ny; ++j) {
                const double x0 = i * gx, x1 = (i + 0.5) * gx, y0 = j * gy, y1 = (j + 0.5) * gy;
                sites.push_back({V(x0, y0, z0), 1});
                sites.push_back({V(x1, y1, z0), 2});
                for (int k = 0; k < Nz; ++k) {
                    const double zB = (k + 0.5) * gz + z0;
                    // For j = 0 this sphere sits at (0.5, 0.289) * gx, the centroid of a triangle
                    // of base spheres and 0.577 gx from each. With the half cell height of about
                    // 0.816 gx the distance is gx again.
                    sites.push_back({V(x1, (2 * j * s + s / 3) * gx, zB), 3});
                    sites.push_back({V(x0, ((2 * j + 1) * s + s / 3) * gx, zB), 4});
                    const double zA = (k + 1) * gz + z0;
                    sites.push_back({V(x0, y0, zA), 1});
                    sites.push_back({V(x1, y1, zA), 2});
                }
            }
        break;
    }
    }
    return sites;
}

namespace {

// A fibre tapering from a point at from to a c x c square at to.
std::unique_ptr<BaseTAD> pyramid(const Vec3<double>& from, const Vec3<double>& to, double c, const Vec3<double>& orientation)
{
    return std::make_unique<FiniteFiberTAD>(
        from, to, 0, 0, std::make_unique<RectangularFiberProfile>(0.0, 0.0, c, c, orientation, orientation));
}

}  // namespace

std::unique_ptr<BaseTAD> latticeSphere(const Vec3<double>& p, double diameter, double d, double h, int mode)
{
    const double eps = h / 99.0;
    auto sphere = std::make_unique<SphereTAD>(p, diameter / 2.0 + eps);
    // Without overlap there is nothing to cut. Modes 0 and 4 return the whole sphere even when
    // neighbours overlap.
    if (d >= diameter || mode == 0 || mode == 4)
        return sphere;
    auto cut = std::make_unique<IntersectedObjectTAD>();
    cut->addObject(std::move(sphere));
    using V = Vec3<double>;
    if (mode == 1) {
        cut->addObject(std::make_unique<BoxTAD>(p, V(1, 0, 0), V(0, 1, 0), d + eps, d + eps, d + eps, 0.0, 0));
    } else {
        const bool bcc = mode == 2;
        // Two opposed pyramids with apexes A above and below the centre intersect in a body whose
        // eight sloping faces lie d/2 from the centre, midway to eight neighbours. For FCC with d
        // = 1, the half width at mid-height is C/4 = 0.707 and the slope is 1, so the face
        // distance is 0.707 / sqrt(2) = 0.5. The box added for FCC cuts towards the four
        // neighbours in the same layer; its length of 2 * d along z reaches past the apexes and
        // cuts nothing there.
        const double A = bcc ? d * std::sqrt(1.5) / std::sqrt(2.0) : d / std::sqrt(2.0);
        const double C = (bcc ? 2.0 * std::sqrt(1.5) * d : 2.0 * std::sqrt(2.0) * d) + eps;
        const V orientation = bcc ? V(1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0) : V(1, 0, 0);
        const V up(p.x, p.y, p.z + A);
        const V down(p.x, p.y, p.z - A);
        cut->addObject(pyramid(up, down, C, orientation));
        cut->addObject(pyramid(down, up, C, orientation));
        if (!bcc)
            cut->addObject(std::make_unique<BoxTAD>(p, V(0, 0, 1), V(1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0),
                                                    2.0 * d + eps, d + eps, d + eps, 0.0, 0));
    }
    return cut;
}

}  // namespace tessaro
