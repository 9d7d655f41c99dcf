/*
 * Checks the lattice geometry, the list of sphere sites and the cutting of overlapping spheres,
 * first by numbers and then by voxelizing whole cells. The geometry comes first, as both the sites
 * and the voxel domain are built from it. Lattice modes 1 to 4 are SC, BCC, FCC and HCP. The
 * helper voxelize() joins these steps for the last two tests, which compare voxel counts with
 * exact packing fractions and with the distances to the nearest sites.
 */
#include "generators/grids/SphereLattice.h"

#include "core/startup/tests/LogCapture.h"

#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

constexpr double pi = std::numbers::pi;

TEST(SphereLattice, DefaultFccCell)
{
    // The arguments are mode, spacing, voxels per cell edge, cells in x, y and z, and the empty
    // space below and above the lattice.
    const SphereLattice l = sphereLatticeGeometry(3, 8.66025e-05, 49, 1, 1, 1, 0, 0);
    EXPECT_NEAR(l.deltaX, 0.000122474, 1e-9);
    EXPECT_DOUBLE_EQ(l.voxelLength, 2.4994781639880813e-06);
    EXPECT_EQ(l.nx, 49);
    EXPECT_EQ(l.ny, 49);
    EXPECT_EQ(l.nz, 49);
    const auto sites = sphereLatticeSites(l, 1, 1, 1, 0, 0, {}, 8.66025e-05, 8.66025e-05);
    ASSERT_EQ(sites.size(), 6u);
    EXPECT_EQ(sites[0].kind, 4);
    EXPECT_EQ(sites[3].kind, 1);
    // The last site lies on the top face, one edge above the bottom layer; it is listed because z
    // has no periodic image to supply it.
    EXPECT_DOUBLE_EQ(sites[5].centre.z, l.deltaX);
    // Touching spheres stay plain spheres.
    EXPECT_EQ(latticeSphere(sites[0].centre, 8.66025e-05, 8.66025e-05, l.voxelLength, 3)->typeName(),
              QStringLiteral("Sphere"));
}

TEST(SphereLattice, RoundedCountsSaturateToTheRangeOfAnInt)
{
    // Halves round away from zero. Converting a double outside the range of int, or a NaN, is
    // undefined in C++, so such values need a defined result: the nearest limit, or 0 for NaN.
    const struct
    {
        double x;
        int count;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {2.4999, 2}, {1e300, INT_MAX}, {-1e300, INT_MIN}, {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(roundedCount(c.x), c.count) << c.x;
}

TEST(SphereLattice, LogsTheLatticeBeforeTheSpheres)
{
    const SphereLattice l = sphereLatticeGeometry(3, 8.66025e-05, 49, 1, 1, 1, 0, 0);
    // The capture must be alive before the sites are computed. The sites themselves are not used
    // here, and the search needs the three lines next to each other in this order.
    testing::LogCapture log;
    sphereLatticeSites(l, 1, 1, 1, 0, 0, {}, 7.5e-05, 8.66025e-05);
    EXPECT_NE(log.text().find("[DEBUG] Object diameter        = 7.500000e-05 m\n"
                              "[DEBUG] Grid Spacing           = 8.660250e-05 m\n"
                              "[DEBUG] Distance btw spheres X = 1.224744e-04 m\n"),
              std::string::npos)
        << log.text();
}

TEST(SphereLattice, CountsAndLayers)
{
    const SphereLattice sc = sphereLatticeGeometry(1, 1.0, 10, 2, 2, 2, 0.5, 0.3);
    // With voxels of 0.1 the margins 0.5 and 0.3 take 5 and 3 voxels, and two cells of 10 add 20.
    EXPECT_EQ(sc.nz, 8 + 20);
    const auto sites = sphereLatticeSites(sc, 2, 2, 2, 0.5, 0.3, {}, 1.0, 1.0);
    // Two by two columns with three layers make 12 sites. The z index runs fastest, so the first
    // three sites climb a single column from the lower margin at 0.5.
    ASSERT_EQ(sites.size(), 12u);
    EXPECT_DOUBLE_EQ(sites[0].centre.z, 0.5);
    EXPECT_DOUBLE_EQ(sites[1].centre.z, 1.5);
    EXPECT_DOUBLE_EQ(sites[2].centre.z, 2.5);
    // A BCC cell has a corner and a centre layer, and the top face closes the stack: 2 * 3 + 1 = 7
    // layers over two columns.
    EXPECT_EQ(sphereLatticeSites(sphereLatticeGeometry(2, 1.0, 10, 2, 1, 3, 0, 0), 2, 1, 3, 0, 0, {}, 1, 1).size(),
              2u * (2 * 3 + 1));
    const SphereLattice hcp = sphereLatticeGeometry(4, 1.0, 20, 1, 1, 1, 0, 0);
    // The HCP edges are not whole multiples of the voxel length 0.05 and are rounded: sqrt(3) /
    // 0.05 = 34.6 gives 35, and sqrt(8/3) / 0.05 = 32.7 gives 33.
    EXPECT_EQ(hcp.ny, 35);
    EXPECT_EQ(hcp.nz, 33);
    EXPECT_EQ(sphereLatticeSites(hcp, 1, 1, 1, 0, 0, {}, 1, 1).size(), 6u);
    // Overlapping neighbours are cut in the cubic lattices only.
    EXPECT_EQ(latticeSphere({0, 0, 0}, 1.2, 1.0, 0.1, 2)->typeName(), QStringLiteral("IntersectedObject"));
    EXPECT_EQ(latticeSphere({0, 0, 0}, 1.2, 1.0, 0.1, 4)->typeName(), QStringLiteral("Sphere"));
}

// Voxelizes the lattice of touching (or overlapping) spheres with kind IDs
// 1..4; overlaps of cut cells get material 5.
VG voxelize(int mode, double diameter, int q, int cells, bool givenOverlap, bool cut = true)
{
    const double d = 1.0;
    const SphereLattice l = sphereLatticeGeometry(mode, d, q, cells, cells, cells, 0, 0);
    Domain domain;
    // Periodic in x and y but not in z, to match the site list, which repeats the bottom layer at
    // the top and leaves out the side images.
    domain.setByVoxelNumber({0, 0, 0}, l.nx, l.ny, l.nz, l.voxelLength, {true, true, false});
    VG vg;
    vg.resize(l.nx, l.ny, l.nz);
    Voxelizer v(&vg, nullptr, &domain, 4);
    v.setOverlapCheck(0);
    v.setOverlapMode(givenOverlap ? 3 : 0);
    v.setGivenMaterial(5);
    int index = 0;
    for (const LatticeSite& s : sphereLatticeSites(l, cells, cells, cells, 0, 0, {}, diameter, d)) {
        // Passing mode 4 yields plain spheres for any lattice, which is how the uncut variant is
        // made.
        auto object = latticeSphere(s.centre, diameter, d, l.voxelLength, cut ? mode : 4);
        // Without a given overlap, all spheres share ID 1, so voxelCount(1) is the whole solid.
        EXPECT_TRUE(v.addToVG(object.get(), givenOverlap ? static_cast<unsigned char>(s.kind) : 1, index++));
    }
    vg.gatherStatistics();
    return vg;
}

TEST(SphereLattice, TouchingSpheresFillTheirPackingFraction)
{
    const struct
    {
        int mode;
        double fraction;
    } cases[] = {{1, pi / 6}, {2, pi * std::sqrt(3.0) / 8}, {3, pi / (3 * std::sqrt(2.0))}, {4, pi / (3 * std::sqrt(2.0))}};
    for (const auto& c : cases) {
        const VG coarse = voxelize(c.mode, 1.0, 49, 1, false);
        const double f49 = double(coarse.voxelCount(1)) / double(coarse.size());
        EXPECT_NEAR(f49, c.fraction, 0.015 * c.fraction) << c.mode;
        const VG fine = voxelize(c.mode, 1.0, 98, 1, false);
        const double f98 = double(fine.voxelCount(1)) / double(fine.size());
        // Doubling the resolution must bring the fraction closer. The floor of 0.4 % is needed
        // because the coarse result may be nearly exact by chance, and then no finer grid could
        // beat it.
        EXPECT_LT(std::abs(f98 - c.fraction), std::max(std::abs(f49 - c.fraction), 0.004 * c.fraction)) << c.mode;
    }
}

// Spheres larger than their spacing are cut to their cells: the solid stays
// the union of the spheres, and the overlap material is left only in the thin
// margin of h/99 about the cell faces, where a voxel centre is (almost) as
// near to a second lattice site as to its nearest one. When no face runs
// through voxel centres (SC with an even, BCC with an odd number of voxels per
// cell) that leaves almost nothing.
TEST(SphereLattice, CutCellsMeetWithoutOverlap)
{
    for (int mode : {1, 2, 3}) {
        // In SC a cell face lies halfway between two layers, at 0.5. With 49 voxels the centre of
        // layer 24 is 24.5 / 49 = 0.5, right on the face; with 50 the face falls between two
        // layers.
        const int q = mode == 1 ? 50 : 49;
        const VG cut = voxelize(mode, 1.15, q, 1, true);
        const VG whole = voxelize(mode, 1.15, q, 1, true, false);
        std::uint64_t solidCut = 0;
        std::uint64_t solidWhole = 0;
        for (int m = 1; m <= 5; ++m) {
            solidCut += cut.voxelCount(m);
            solidWhole += whole.voxelCount(m);
        }
        // Guards the test itself: unless the uncut spheres overlap clearly, the small overlap of
        // the cut ones would prove nothing.
        ASSERT_GT(whole.voxelCount(5), 1000u) << mode;
        EXPECT_NEAR(double(solidCut), double(solidWhole), 0.002 * double(solidWhole)) << mode;
        if (mode != 3) {
            EXPECT_LT(double(cut.voxelCount(5)), 0.001 * double(solidCut)) << mode;
        }

        const SphereLattice l = sphereLatticeGeometry(mode, 1.0, q, 1, 1, 1, 0, 0);
        const auto sites = sphereLatticeSites(l, 1, 1, 1, 0, 0, {}, 1.15, 1.0);
        const double h = l.voxelLength;
        const double Lx = l.nx * h, Ly = l.ny * h;
        int outside = 0;
        for (int z = 0; z < cut.nz(); ++z)
            for (int y = 0; y < cut.ny(); ++y)
                for (int x = 0; x < cut.nx(); ++x) {
                    if (cut.get(x, y, z) != 5)
                        continue;
                    const double px = (x + 0.5) * h, py = (y + 0.5) * h, pz = (z + 0.5) * h;
                    // The nearest and second nearest site distances. For sites 1 apart, (d2 * d2 -
                    // d1 * d1) / 2 is the distance to their bisector: a point 0.4 along the line
                    // gives (0.36 - 0.16) / 2 = 0.1.
                    double d1 = 1e9, d2 = 1e9;
                    for (const LatticeSite& site : sites)
                        for (int i = -1; i <= 1; ++i)
                            for (int j = -1; j <= 1; ++j) {
                                // The images at -1, 0 and 1 periods cover neighbours across the x
                                // and y borders; z needs none, as its top layer is in the list.
                                const double dx = px - site.centre.x - i * Lx;
                                const double dy = py - site.centre.y - j * Ly;
                                const double dz = pz - site.centre.z;
                                const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                                // A distance equal to d1 within 1e-12 goes to the second branch
                                // and becomes d2, so a point midway between two sites gets a
                                // bisector distance of about 0.
                                if (r < d1 - 1e-12) {
                                    d2 = d1;
                                    d1 = r;
                                } else if (r < d2 - 1e-12) {
                                    d2 = r;
                                }
                            }
                    // Distance to the bisector of the two nearest sites, a
                    // nearest-neighbour spacing (1) apart.
                    outside += (d2 * d2 - d1 * d1) / 2.0 > h / 99.0 + 1e-12;
                }
        EXPECT_EQ(outside, 0) << mode;
    }
}

}  // namespace
}  // namespace tessaro
