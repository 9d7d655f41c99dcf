/*
 * Checks that overlap counts for slightly turned copies of a fibre, read from voxels gathered once
 * around the unturned fibre, agree with a full voxelizer count. The first test gathers per fibre,
 * then turns twenty clones and compares both counts, unbounded and with a limit. The second runs
 * on an empty grid, so a real answer is 0 and a refusal is -1, and the two cannot be confused. In
 * both, gathering has to succeed on a fibre before its copies can be counted, and the grid stays
 * unchanged between gathering and counting.
 */
#include "generators/objectediting/TurnedFibreOverlap.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/VectorOps.h"
#include "structure/voxelizer/Voxelizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

using namespace tessaro;
using namespace tessaro::vecops;

namespace {

using V = Vec3<double>;

V scaled(const V& v, double f)
{
    return v * f;
}

} // namespace

// Copies turned as overlap removal turns them count, against the occupied
// voxels gathered once, exactly what the voxelizer counts on each copy: in
// periodic, open and mixed domains, for fibres over the faces and beyond an
// open one, long ones (whose ends move most), axis and tied directions, flat
// and rounded ends; the bound works as the voxelizer's.
TEST(TurnedFibreOverlap, TurnedCopiesCountAsTheVoxelizer)
{
    struct Case
    {
        const char* name;
        std::array<bool, 3> periodic;
        double h;
        V origin;
    };
    const Case cases[] = {{"periodic", {true, true, true}, 1.0, V(0, 0, 0)},
                          {"open", {false, false, false}, 1.0, V(0, 0, 0)},
                          {"mixed, micrometre voxels", {true, false, true}, 1.3e-6, V(2.1e-6, -5.7e-6, 0.4e-6)}};
    // Three unequal sides, so that swapped axes in an index or a wrap would show up as differing
    // counts.
    constexpr int nx = 40, ny = 36, nz = 44;
    seedRandom(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Domain domain;
        domain.setByVoxelNumber(c.origin, nx, ny, nz, c.h, c.periodic);
        VG grid;
        grid.resize(nx, ny, nz);
        // Restarted with the same seed for each case, so the cases share the same voxels and the
        // same fibres in voxel units; only origin, voxel length and periodicity differ.
        std::mt19937 random(17);
        // About a quarter of the voxels are occupied, with values 1 to 3, so the count must treat
        // any nonzero value as occupied.
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    grid.set(x, y, z, random() % 4 == 0 ? static_cast<unsigned char>(1 + random() % 3) : 0);
        Voxelizer voxelizer(&grid, nullptr, &domain, 4);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const auto at = [&](double x, double y, double z) {
            return V(c.origin.x + x * c.h, c.origin.y + y * c.h, c.origin.z + z * c.h);
        };
        std::int64_t counted = 0;
        std::int64_t changed = 0;
        for (int k = 0; k < 30; ++k) {
            SCOPED_TRACE(k);
            // Centres range from 4 voxels below the lower faces to 4 above the upper ones, for
            // example -4 to 44 along the 40 voxels of x.
            const V centre = at(unit(random) * 48 - 4, unit(random) * 44 - 4, unit(random) * 52 - 4);
            V d(unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5);
            if (k % 6 == 0)
                d = V(0, 1, 0);
            if (k % 6 == 1)
                d = V(1, 1, 1);
            d = scaled(d, 1 / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
            // Every third fibre is 45 voxels long, more than the longest side of 44, so along a
            // periodic axis it can meet its own images. The y-aligned fibres (k = 0, 6, 12 and so
            // on) are among these. The others are 4 to 34 voxels long.
            const double length = (k % 3 == 0 ? 45.0 : 4 + unit(random) * 30) * c.h;
            const double r = (0.7 + unit(random) * 1.8) * c.h;
            // The two conditions together run through the four end pairs: k = 0 gives flat and
            // flat, 1 rounded and flat, 2 flat and rounded, 3 rounded and rounded.
            const int end1 = k % 2 == 0 ? Flat : Rounded;
            const int end2 = k % 4 < 2 ? Flat : Rounded;
            const FiniteFiberTAD fibre(centre + scaled(d, -length / 2), centre + scaled(d, length / 2), end1, end2,
                                       std::make_unique<CircularFiberProfile>(r));
            TurnedFibreOverlap nearby;
            ASSERT_TRUE(nearby.gather(voxelizer, grid, domain, fibre));
            const std::int64_t unturned = voxelizer.countOverlap(&fibre);
            for (int t = 0; t < 20; ++t) {
                V a1, a2, a3;
                TadGeometry::randomRotation(a1, a2, a3);
                // Cloned from the unturned fibre on each pass, so turns do not add up and drift
                // out of the range that was gathered.
                std::unique_ptr<BaseTAD> copy = fibre.clone();
                copy->rotate(a1, a2, a3, true, copy->position());
                const std::int64_t exact = voxelizer.countOverlap(copy.get());
                // A limit of -1 asks for the full count; an assertion is used because a refusal,
                // also -1, would make the bounded checks below meaningless.
                ASSERT_EQ(nearby.overlap(voxelizer, *copy, -1), exact);
                // Half the count forces an early stop whenever there is overlap: exact = 7 gives
                // limit 3, and any result from 4 up is accepted. Only exact = 0 takes the equality
                // branch, as 0 <= 0.
                const std::int64_t limit = exact / 2;
                const std::int64_t bounded = nearby.overlap(voxelizer, *copy, limit);
                if (exact <= limit)
                    EXPECT_EQ(bounded, exact);
                else
                    EXPECT_GT(bounded, limit);
                counted += exact;
                // Counts the copies whose overlap differs from the unturned fibre's. Without this,
                // turns too small to matter would let the comparison pass while proving nothing;
                // more than 100 of the 600 copies must differ.
                changed += exact != unturned;
            }
        }
        // The turns change the counts, and there is much to count.
        EXPECT_GT(counted, 3000);
        EXPECT_GT(changed, 100);
    }
}

// What the gathered voxels cannot answer is left to the voxelizer: copies
// turned further or moved, cut ends, other profiles and objects.
TEST(TurnedFibreOverlap, OtherCopiesAndObjectsAreLeftToTheVoxelizer)
{
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), 30, 30, 30, 1.0, {true, true, true});
    VG grid;
    grid.resize(30, 30, 30);
    Voxelizer voxelizer(&grid, nullptr, &domain, 1);
    const V centre(15, 15, 15);
    // Already of unit length (0.36 + 0.64 = 1), so the fibre runs from (9, 7, 15) to (21, 23, 15)
    // and is 20 voxels long.
    const V d(0.6, 0.8, 0);
    const FiniteFiberTAD fibre(centre + scaled(d, -10), centre + scaled(d, 10), Flat, Rounded,
                               std::make_unique<CircularFiberProfile>(1.5));
    TurnedFibreOverlap nearby;
    ASSERT_TRUE(nearby.gather(voxelizer, grid, domain, fibre));
    EXPECT_EQ(nearby.overlap(voxelizer, fibre, -1), 0);

    // Three degrees about z.
    const double a = 3 * std::numbers::pi / 180;
    std::unique_ptr<BaseTAD> turned = fibre.clone();
    // The three vectors are the turned x, y and z axes. At 10 voxels from the centre, 3 degrees
    // shifts an end by about 0.52 voxels, more than the gathered voxels allow for.
    turned->rotate(V(std::cos(a), std::sin(a), 0), V(-std::sin(a), std::cos(a), 0), V(0, 0, 1), true,
                   turned->position());
    EXPECT_EQ(nearby.overlap(voxelizer, *turned, -1), -1);
    std::unique_ptr<BaseTAD> moved = fibre.clone();
    moved->translate(V(0.3, 0, 0));
    EXPECT_EQ(nearby.overlap(voxelizer, *moved, -1), -1);
    const FiniteFiberTAD thicker(centre + scaled(d, -10), centre + scaled(d, 10), Flat, Flat,
                                 std::make_unique<CircularFiberProfile>(1.6));
    EXPECT_EQ(nearby.overlap(voxelizer, thicker, -1), -1);
    const SphereTAD sphere(centre, 2.0);
    EXPECT_EQ(nearby.overlap(voxelizer, sphere, -1), -1);

    // Each of these must be refused at gathering. The second has the same flat ends as fibres
    // accepted above, so its elliptical profile is what rules it out.
    const FiniteFiberTAD cut(centre + scaled(d, -10), centre + scaled(d, 10), CuttingPlane, Flat,
                             std::make_unique<CircularFiberProfile>(1.5));
    const FiniteFiberTAD flat(centre + scaled(d, -10), centre + scaled(d, 10), Flat, Flat,
                              std::make_unique<EllipticalFiberProfile>(2.0, 1.0, V(0, 0, 1)));
    // The element type is spelled out because pointers to different classes would not deduce to a
    // common one.
    for (const BaseTAD* other : std::initializer_list<const BaseTAD*>{&cut, &flat, &sphere}) {
        // A fresh instance per object, so that nothing left from an earlier gathering can hide a
        // refusal that fails to leave the list empty.
        TurnedFibreOverlap refused;
        EXPECT_FALSE(refused.gather(voxelizer, grid, domain, *other));
        EXPECT_EQ(refused.overlap(voxelizer, *other, -1), -1);
        EXPECT_TRUE(refused.occupied().empty());
    }
}
