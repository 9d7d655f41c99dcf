/*
 * Exercises the distributed solver's single steps without running an iteration: derived setup
 * values, memory estimate, start and outlet fields, end layers, pressure handling and the control
 * file. Structures and fields are described as functions of global cell coordinates, so the
 * expected values do not depend on how the x planes are split among the processes. makeStructure
 * and fillAll turn such functions into slab data, and firstMismatch compares a rank's own planes
 * with them. Flow fields must be allocated before a test touches u, v, w or p, and the coefficient
 * fields before it touches cellFlags or pCorrection. Ranks run the tests in step, because the
 * reductions and many of the solver calls are collective.
 */
#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/tests/LogCapture.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tessaro::pdesolver::mpi {
namespace {

using Coordinates = std::array<std::uint64_t, 3>;
using ByteField = std::function<std::uint8_t(const Coordinates&)>;
using Field = std::function<double(const Coordinates&)>;

// Collective: every rank has to reach this call, also one with nothing to add, which passes 0. All
// ranks get the same sum and so reach the same verdict in the assertion that uses it.
double globalSum(double local)
{
    double sum = 0.0;
    MPI_Allreduce(&local, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return sum;
}

// The structure with the solver's overlaps (2/1, none on one process),
// exchanged.
std::shared_ptr<OverlapVolumeB> makeStructure(const Coordinates& n, const ByteField& solid)
{
    const bool several = worldSize() > 1;
    auto grid = std::make_shared<OverlapVolumeB>(n[0], n[1], n[2], several ? 2 : 0, several ? 1 : 0);
    // Own planes only, looked up by their global plane number; the overlaps are left to the
    // exchange.
    for (std::uint64_t i = 0; i < grid->ownPlanes(); ++i)
        for (std::uint64_t j = 0; j < n[1]; ++j)
            for (std::uint64_t k = 0; k < n[2]; ++k)
                *grid->at(grid->lowerOverlap() + i, j, k) = solid({grid->firstPlane() + i, j, k});
    // Has to follow the loop, since the overlaps take their content from the neighbours' finished
    // own planes.
    grid->exchangeOverlap();
    return grid;
}

std::uint8_t allPore(const Coordinates&)
{
    return 0;
}

// Base setup that the tests adjust: a unit force on one axis and none on the others. The axis
// indexes force directly, so it must be 0, 1 or 2.
pdesolver::EFVsimpleSetup flowAlong(int axis)
{
    pdesolver::EFVsimpleSetup s;
    s.solverName = "SFTStokes";
    s.force = {0.0, 0.0, 0.0};
    s.force[static_cast<std::size_t>(axis)] = 1.0;
    return s;
}

// Every local plane (own and overlap) of f from its global cell.
void fillAll(OverlapVolumeD& f, const Field& value)
{
    for (std::uint64_t l = 0; l < f.localPlanes(); ++l) {
        // Global plane of local plane l, wrapped periodically. nx is added before the subtraction
        // because the numbers are unsigned. With nx = 10 and one overlap plane, l = 0 of the slab
        // starting at 0 gives (0 + 10 + 0 - 1) % 10 = 9, and l = 6 of a slab with planes 5 to 9
        // gives 20 % 10 = 0.
        const std::uint64_t x = (f.firstPlane() + f.nx() + l - f.lowerOverlap()) % f.nx();
        for (std::uint64_t j = 0; j < f.ny(); ++j)
            for (std::uint64_t k = 0; k < f.nz(); ++k)
                *f.at(l, j, k) = value({x, j, k});
    }
}

// The first own cell (global coordinates) where f differs from expected, or "".
std::string firstMismatch(const OverlapVolumeD& f, const Field& expected, const char* name)
{
    // Looks at this rank's own planes and does not communicate, so each rank reports its own
    // mismatch. Wrong overlap values go unnoticed here; tests that care about them read the
    // overlap planes themselves.
    for (std::uint64_t i = 0; i < f.ownPlanes(); ++i)
        for (std::uint64_t j = 0; j < f.ny(); ++j)
            for (std::uint64_t k = 0; k < f.nz(); ++k) {
                const Coordinates c{f.firstPlane() + i, j, k};
                const double value = *f.at(f.lowerOverlap() + i, j, k);
                // The 1 keeps an absolute tolerance of 1e-12 where 0 is expected, and the second
                // term makes it relative for large values: about 1e-9 at an expected 1000.
                if (std::fabs(value - expected(c)) > 1e-12 * (1.0 + std::fabs(expected(c))))
                    return std::string(name) + " at (" + std::to_string(c[0]) + ", " + std::to_string(j) + ", " +
                           std::to_string(k) + ") is " + std::to_string(value) + ", expected " +
                           std::to_string(expected(c)) + " on rank " + std::to_string(worldRank());
            }
    return "";
}

// Calls check(global cell, local index) for every own cell.
template <typename F>
void forOwnCellsOf(const OverlapVolumeD& f, F&& check)
{
    // The index is computed from f. It may address another volume only if that one has the same
    // size and overlap widths, as when the pressure test uses p's index on cellFlags.
    for (std::uint64_t i = 0; i < f.ownPlanes(); ++i)
        for (std::uint64_t j = 0; j < f.ny(); ++j)
            for (std::uint64_t k = 0; k < f.nz(); ++k)
                check(Coordinates{f.firstPlane() + i, j, k}, f.index(f.lowerOverlap() + i, j, k));
}

// The text of the CollectiveError a call raises, "none" when it returns.
template <typename F>
std::string collectiveErrorOf(F&& f)
{
    // Only a CollectiveError is turned into text; another exception leaves the helper and fails
    // the test. Callers that compare the wording do so on rank 0 alone.
    try {
        f();
    } catch (const CollectiveError& error) {
        return error.what();
    }
    return "none";
}

TEST(EFVsimpleTest, ConstructorDerivesFlowDirectionFlatAxesAndSlip)
{
    // nz = 1 with flow along x: z is flat, its symmetric flag is dropped.
    pdesolver::EFVsimpleSetup s = flowAlong(0);
    s.slipLength = 0.1;
    s.boxel = {1.0, 2.0, 1.0};
    s.symmetric = {false, true, true};
    s.noSlip = {true, true, false};
    s.variant = 1;
    EFVsimple a(s, makeStructure({10, 7, 1}, allPore));
    EXPECT_EQ(a.flowDirection, 0);
    EXPECT_EQ(a.flatZ, 1);
    EXPECT_EQ(a.flatX + a.flatY, 0);
    EXPECT_EQ(a.flatFactorZ, 2.0);
    EXPECT_TRUE(a.symmetricY);
    EXPECT_FALSE(a.symmetricZ);
    // Both values fit (h/2 - slip) / (h/2 + slip): on x with h = 1 that is (0.5 - 0.1) / (0.5 +
    // 0.1), on y with h = 2 it is (1 - 0.1) / (1 + 0.1).
    EXPECT_DOUBLE_EQ(a.slipFactorX, 0.4 / 0.6);
    EXPECT_DOUBLE_EQ(a.slipFactorY, 0.9 / 1.1);
    EXPECT_EQ(a.hy2, 4.0);
    // Each no-slip axis counts one layer less: 10 - 1 on x and 7 - 1 on y, while z keeps its
    // single layer, which gives 54 of the 70 cells.
    EXPECT_EQ(a.meanVelocityCells, 9u * 6u * 1u);
    EXPECT_EQ(a.cellCount, 70u);
    EXPECT_EQ(a.planeSize, 7u);
    EXPECT_EQ(a.isSimplec, 1);
    EXPECT_FALSE(a.meanVelocityGiven);
    // The fields carry one overlap plane on each side, unlike the structure with its two below and
    // one above.
    const std::uint64_t width = worldSize() > 1 ? 1 : 0;
    EXPECT_EQ(a.lowerOverlapWidth, width);
    EXPECT_EQ(a.upperOverlapWidth, width);
    // The bounds hold one entry more than there are processes: a slab runs from bounds[rank] up
    // to, but not including, bounds[rank + 1].
    const auto bounds = partitionBounds(10, worldSize());
    EXPECT_EQ(a.slabFirst, bounds[worldRank()]);
    EXPECT_EQ(a.slabEnd, bounds[worldRank() + 1]);

    // The last direction whose force exceeds 1e-13 wins; ny = 1 is then flat.
    pdesolver::EFVsimpleSetup t = flowAlong(1);
    // A velocity inlet counts as a given mean velocity.
    t.force = {1e-14, 2.0, -3.0};
    // The inlet lies on the axis that the force rule picks as well, so both agree on direction 2.
    t.vinPout = {false, false, true};
    EFVsimple b(t, makeStructure({8, 1, 4}, allPore));
    EXPECT_TRUE(b.meanVelocityGiven);
    EXPECT_EQ(b.flowDirection, 2);
    EXPECT_EQ(b.flatY, 1);
    EXPECT_EQ(b.flatX + b.flatZ, 0);
}

// Hand-computed from the estimate's rule for 10 x 7 x 6 cells: SIMPLE Stokes
// without restart, and SIMPLEC Navier-Stokes with one.
TEST(EFVsimpleTest, MemoryEstimateFollowsTheSlabSizes)
{
    const int size = worldSize();
    // The size is the same on every rank, so all of them skip together and none is left waiting in
    // a collective call.
    if (size != 1 && size != 2 && size != 4)
        GTEST_SKIP() << "values for 1, 2 and 4 processes";
    const double plain = size == 1 ? 35622.7 : size == 2 ? 48512.32 : 57763.92;
    const double full = size == 1 ? 67522.54 : size == 2 ? 93986.56 : 112061.52;
    pdesolver::EFVsimpleSetup s = flowAlong(0);
    EFVsimple a(s, makeStructure({10, 7, 6}, allPore));
    EXPECT_NEAR(a.estimateMemory(""), plain, 1e-6);
    s.variant = 1;
    s.navierStokes = 1;
    EFVsimple b(s, makeStructure({10, 7, 6}, allPore));
    EXPECT_NEAR(b.estimateMemory("restart.vap"), full, 1e-6);
}

TEST(EFVsimpleTest, MeanVelocityOverOwnPlanesAndInteriorCells)
{
    pdesolver::EFVsimpleSetup s = flowAlong(0);
    // No-slip on x alone makes the divisor differ from the number of cells, so a mean taken over
    // all 60 cells would show.
    s.noSlip = {true, false, false};
    EFVsimple a(s, makeStructure({10, 3, 2}, allPore));
    a.allocateFlowFields();
    fillAll(*a.u, [](const Coordinates& c) { return double(c[0] + 1); });
    fillAll(*a.v, [](const Coordinates&) { return 2.0; });
    fillAll(*a.w, [](const Coordinates& c) { return double(c[1]); });
    // The overlaps hold neighbours' planes, which must not count twice.
    const auto mean = a.meanVelocity();
    // The sums run over all 60 cells, the divisor is (10 - 1) * 3 * 2 = 54. For u each plane has 6
    // cells and x + 1 adds up to 55, giving 330 / 54; v gives 120 / 54; for w the rows add up to 0
    // + 1 + 2 = 3 in 20 columns, giving 60 / 54.
    const double cells = 9.0 * 3.0 * 2.0;
    EXPECT_DOUBLE_EQ(mean[0], 6.0 * 55.0 / cells);
    EXPECT_DOUBLE_EQ(mean[1], 2.0 * 60.0 / cells);
    EXPECT_DOUBLE_EQ(mean[2], 20.0 * 3.0 / cells);
}

// Solid voxels at slab boundaries (planes 2, 5 and 7 end slabs on 2 and 4
// processes) and at the domain's last plane, row and column.
TEST(EFVsimpleTest, ZeroSolidCellsClearsTheFacesOfSolidVoxelsAcrossSlabs)
{
    const Coordinates n{10, 4, 3};
    // A voxel in a last layer has its upper face at index 0 of the same axis: (9, 2, 1) reaches u
    // at (0, 2, 1), and (5, 3, 0) reaches v at (5, 0, 0).
    const Coordinates solids[] = {{2, 1, 1}, {5, 3, 0}, {7, 0, 2}, {9, 2, 1}, {0, 3, 2}};
    auto isSolid = [&](const Coordinates& c) {
        for (const Coordinates& s : solids)
            if (s == c)
                return true;
        return false;
    };
    for (bool symmetric : {false, true}) {
        pdesolver::EFVsimpleSetup s = flowAlong(0);
        s.symmetric = {symmetric, symmetric, symmetric};
        auto grid = makeStructure(n, [&](const Coordinates& c) { return std::uint8_t(isSolid(c) ? 1 : 0); });
        EFVsimple a(s, grid);
        a.allocateFlowFields();
        auto one = [](const Coordinates&) { return 1.0; };
        for (OverlapVolumeD* f : {a.u.get(), a.v.get(), a.w.get(), a.p.get()})
            fillAll(*f, one);
        a.zeroSolidCells(*grid);
        // The face at c is cleared by a solid voxel at c or just below it.
        auto faceValue = [&](int axis) {
            // axis is captured by value because it is a parameter of the outer lambda and gone by
            // the time the returned one runs. The objects captured by reference outlive both.
            return [&, axis](const Coordinates& c) {
                if (isSolid(c))
                    return 0.0;
                // A symmetric axis has no neighbour across its first face, so the wrap below must
                // not apply. Solid (9, 2, 1) clears u at (0, 2, 1) in the periodic pass, but that
                // face keeps its 1 in the symmetric one.
                if (c[axis] == 0 && symmetric)
                    return 1.0;
                Coordinates below = c;
                // n is added first because the coordinates are unsigned: index 0 of 10 layers
                // becomes 9 instead of wrapping to a huge number.
                below[axis] = (c[axis] + n[axis] - 1) % n[axis];
                return isSolid(below) ? 0.0 : 1.0;
            };
        };
        EXPECT_EQ(firstMismatch(*a.u, faceValue(0), "u"), "") << "symmetric " << symmetric;
        EXPECT_EQ(firstMismatch(*a.v, faceValue(1), "v"), "") << "symmetric " << symmetric;
        EXPECT_EQ(firstMismatch(*a.w, faceValue(2), "w"), "") << "symmetric " << symmetric;
        // Pressure belongs to the cell and not to a face, so only the solid voxel itself is
        // cleared, whatever the symmetry.
        EXPECT_EQ(firstMismatch(*a.p, [&](const Coordinates& c) { return isSolid(c) ? 0.0 : 1.0; }, "p"), "");
    }
}

// Inlet 4 and outlet 3 layers along each axis: the source layers lie on
// other processes than most of the layers they fill when the flow runs along x.
TEST(EFVsimpleTest, InletAndOutletLayersCopyTheirNeighbouringLayer)
{
    const Coordinates n{10, 9, 8};
    // Each cell gets its own number, as y and z stay below 10, and the offset of 1000 per field
    // keeps the four fields apart. A copy from a wrong layer, row or field therefore cannot match
    // by chance.
    auto original = [](const Coordinates& c) { return 100.0 * c[0] + 10.0 * c[1] + c[2]; };
    for (int axis = 0; axis < 3; ++axis) {
        pdesolver::EFVsimpleSetup s = flowAlong(axis);
        s.addInletOut = true;
        s.inletLength = 4;
        s.outletLength = 3;
        EFVsimple a(s, makeStructure(n, allPore));
        a.allocateFlowFields();
        OverlapVolumeD* fields[4] = {a.p.get(), a.u.get(), a.v.get(), a.w.get()};
        for (int f = 0; f < 4; ++f)
            fillAll(*fields[f], [&, f](const Coordinates& c) { return original(c) + 1000.0 * f; });
        a.fillInletLayers();
        a.fillOutletLayers();
        // The layers next to the filled ones are the sources. On x (10 layers) 0 to 3 copy layer 4
        // and 7 to 9 copy layer 6. On z (8 layers) both ends copy layer 4, the only one left
        // between them: 4 + 1 + 3 = 8.
        const std::uint64_t last = n[axis];
        for (int f = 0; f < 4; ++f) {
            const Field expected = [&, f](const Coordinates& c) {
                Coordinates source = c;
                if (c[axis] < 4)
                    source[axis] = 4;
                if (c[axis] >= last - 3)
                    source[axis] = last - 4;
                return original(source) + 1000.0 * f;
            };
            EXPECT_EQ(firstMismatch(*fields[f], expected, "field"), "") << "axis " << axis << ", field " << f;
        }
    }
}

TEST(EFVsimpleTest, LayersThatDoNotFitAreFatalOnEveryProcess)
{
    pdesolver::EFVsimpleSetup s = flowAlong(0);
    // Ten inlet layers cover the whole axis and leave no layer to copy from.
    s.inletLength = 10;
    EFVsimple a(s, makeStructure({10, 2, 2}, allPore));
    a.allocateFlowFields();
    // Runs on all ranks, and the check below demands the error on each of them, not just on the
    // one that holds the inlet.
    const std::string text = collectiveErrorOf([&] { a.fillInletLayers(); });
    EXPECT_NE(text, "none");
    if (worldRank() == 0) {
        EXPECT_EQ(text, "The inlet and outlet layers (10 and 0) do not fit the 10 layers of the x axis!\n");
    }
}

// Solid fibres along the flow direction: every open cell has an open
// upstream neighbour, so the plug flow carries the whole inlet flux (the
// number of inlet faces times the driver's inlet velocity 1) through every
// layer.
TEST(EFVsimpleTest, VinPoutStartCarriesTheInletFluxThroughEveryLayer)
{
    const Coordinates n{10, 6, 5};
    for (int axis = 0; axis < 3; ++axis) {
        const int b = axis == 0 ? 1 : 0;
        const int c = axis == 2 ? 1 : 2;
        // The rule depends on the two cross coordinates only, so a solid cell is solid in every
        // layer along the flow and an open one is never blocked.
        auto fibre = [&](const Coordinates& x) { return std::uint8_t((x[b] + 2 * x[c]) % 3 == 0 ? 1 : 0); };
        pdesolver::EFVsimpleSetup s = flowAlong(axis);
        s.vinPout[static_cast<std::size_t>(axis)] = true;
        s.inletVelocity = 1.0;
        s.outletPressure = 0.5;
        auto grid = makeStructure(n, fibre);
        EFVsimple a(s, grid);
        a.allocateFlowFields();
        // Needs the allocated flow fields. It returns the number of open inlet cells over all
        // processes and replaces inletVelocity by the speed scaled to those cells.
        const std::uint64_t inlet = a.applyVinPoutStart(*grid);

        // Each rank counts the complete cross section from the formula, so no reduction is needed
        // and the count is independent of the solver's own.
        std::uint64_t open = 0;
        for (std::uint64_t jb = 0; jb < n[b]; ++jb)
            for (std::uint64_t jc = 0; jc < n[c]; ++jc)
                open += (jb + 2 * jc) % 3 == 0 ? 0 : 1;
        // The inlet speed of 1 refers to all faces of the plane, solid ones included. Along x
        // there are 6 * 5 = 30 faces, of which 20 are open, so the speed becomes 30 / 20 = 1.5 and
        // 20 * 1.5 carries the flux of 30.
        const double across = double(n[b] * n[c]);
        EXPECT_EQ(inlet, open) << "axis " << axis;
        EXPECT_DOUBLE_EQ(a.inletVelocity, across / double(open));

        OverlapVolumeD* phi[3] = {a.u.get(), a.v.get(), a.w.get()};
        const Field velocity = [&](const Coordinates& x) { return fibre(x) ? 0.0 : across / double(open); };
        EXPECT_EQ(firstMismatch(*phi[axis], velocity, "flow component"), "") << "axis " << axis;
        const Field pressure = [&](const Coordinates& x) { return x[axis] + 1 == n[axis] ? 0.5 : 0.0; };
        EXPECT_EQ(firstMismatch(*a.p, pressure, "p"), "") << "axis " << axis;
        for (int other = 0; other < 3; ++other) {
            if (other != axis) {
                EXPECT_EQ(firstMismatch(*phi[other], [](const Coordinates&) { return 0.0; }, "cross component"), "");
            }
        }
        // Flux through the middle layer.
        double flux = 0.0;
        // Adds own planes only, since overlap planes would count a neighbour's cells twice. For
        // flow along x just one rank holds the middle layer and the others contribute 0.
        OverlapVolumeD& f = *phi[axis];
        for (std::uint64_t i = 0; i < f.ownPlanes(); ++i)
            for (std::uint64_t j = 0; j < n[1]; ++j)
                for (std::uint64_t k = 0; k < n[2]; ++k) {
                    const Coordinates x{f.firstPlane() + i, j, k};
                    if (x[axis] == n[axis] / 2)
                        flux += *f.at(f.lowerOverlap() + i, j, k);
                }
        EXPECT_NEAR(globalSum(flux), across, 1e-12) << "axis " << axis;
    }
}

// Odd layers lose the cells of the first cross row: their plug speed rises
// to carry the inlet flux through fewer cells, and the cells behind those
// solid ones start at rest.
TEST(EFVsimpleTest, VinPoutStartScalesEachLayerByItsOwnOpenCount)
{
    const Coordinates n{10, 6, 5};
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t t = static_cast<std::size_t>(axis);
        const std::size_t b = axis == 0 ? 1 : 0;
        const std::size_t c = axis == 2 ? 1 : 2;
        // Row 0 of the first cross axis is solid in odd layers and open in even ones, so the inlet
        // layer 0 is completely open and its speed stays at 1.
        auto solid = [&](const Coordinates& x) { return std::uint8_t(x[t] % 2 == 1 && x[b] == 0 ? 1 : 0); };
        pdesolver::EFVsimpleSetup s = flowAlong(axis);
        s.vinPout[t] = true;
        s.inletVelocity = 1.0;
        auto grid = makeStructure(n, solid);
        EFVsimple a(s, grid);
        a.allocateFlowFields();
        const double across = double(n[b] * n[c]);
        EXPECT_EQ(a.applyVinPoutStart(*grid), n[b] * n[c]) << "axis " << axis;
        EXPECT_DOUBLE_EQ(a.inletVelocity, 1.0);
        const Field expected = [&](const Coordinates& x) {
            if (solid(x))
                return 0.0;
            // The inlet is tested before the blocked row: layer 0 has its full speed in row 0 too,
            // although the last layer, its periodic neighbour, is solid there.
            if (x[t] == 0)
                return 1.0;
            if (x[b] == 0)
                return 0.0;
            // Along x an odd layer has 30 - 5 = 25 open cells and gets 30 / 25 = 1.2. An even
            // layer has all 30 open and gets 1: the cells at rest behind a solid one still count
            // as open.
            return x[t] % 2 == 1 ? across / (across - double(n[c])) : 1.0;
        };
        OverlapVolumeD* phi[3] = {a.u.get(), a.v.get(), a.w.get()};
        EXPECT_EQ(firstMismatch(*phi[axis], expected, "flow component"), "") << "axis " << axis;
    }
}

// A flow axis of one layer: that layer is inlet and outlet at once, so every
// cell takes the outlet pressure and every open cell the scaled inlet
// velocity.
TEST(EFVsimpleTest, VinPoutOfOneLayerIsInletAndOutlet)
{
    for (int axis = 1; axis < 3; ++axis) {
        Coordinates n{8, 3, 4};
        n[static_cast<std::size_t>(axis)] = 1;
        auto solid = [](const Coordinates& x) { return std::uint8_t(x[0] == 0 ? 1 : 0); };
        pdesolver::EFVsimpleSetup s = flowAlong(axis);
        s.vinPout[static_cast<std::size_t>(axis)] = true;
        s.inletVelocity = 1.0;
        s.outletPressure = 0.5;
        auto grid = makeStructure(n, solid);
        EFVsimple a(s, grid);
        a.allocateFlowFields();
        // The one layer holds every cell; an eighth of them (x = 0) is solid.
        EXPECT_EQ(a.applyVinPoutStart(*grid), n[0] * n[1] * n[2] / 8 * 7) << "axis " << axis;
        OverlapVolumeD* phi[3] = {a.u.get(), a.v.get(), a.w.get()};
        // Solid x = 0 takes one of eight planes. For axis y that leaves 28 of 32 cells, so the
        // speed is 32 / 28 = 8 / 7; for axis z it is 24 / 21, the same ratio.
        const double V = 8.0 / 7.0;
        EXPECT_EQ(firstMismatch(*phi[axis], [&](const Coordinates& x) { return solid(x) ? 0.0 : V; }, "flow"), "")
            << "axis " << axis;
        EXPECT_EQ(firstMismatch(*a.p, [](const Coordinates&) { return 0.5; }, "p"), "") << "axis " << axis;
    }
}

TEST(EFVsimpleTest, VinPoutWithoutOpenInletOrLayerIsFatalBeforeAnyDivision)
{
    const Coordinates n{10, 3, 3};
    for (int axis = 0; axis < 3; ++axis) {
        // Layer 0 closes the inlet itself, layer 2 a cross section inside the domain. The two
        // cases have different messages.
        for (std::uint64_t closedLayer : {std::uint64_t(0), std::uint64_t(2)}) {
            pdesolver::EFVsimpleSetup s = flowAlong(axis);
            s.vinPout[static_cast<std::size_t>(axis)] = true;
            s.inletVelocity = 1.0;
            auto grid = makeStructure(n, [&](const Coordinates& x) { return std::uint8_t(x[axis] == closedLayer); });
            EFVsimple a(s, grid);
            a.allocateFlowFields();
            // Either closed layer would put an open count of 0 under the flux. The error has to
            // reach every rank, even where the closed layer lies on another slab.
            const std::string text = collectiveErrorOf([&] { a.applyVinPoutStart(*grid); });
            ASSERT_NE(text, "none") << "axis " << axis << ", closed layer " << closedLayer;
            if (worldRank() == 0) {
                const std::string axisName(1, "xyz"[axis]);
                if (closedLayer == 0)
                    EXPECT_EQ(text, "The velocity inlet plane (index 0 of the " + axisName +
                                        " axis) has no fluid voxel, so no flow can enter the domain.\n");
                else
                    EXPECT_NE(text.find("Layer 2 of the " + axisName + " axis has no fluid voxel"), std::string::npos)
                        << text;
            }
        }
    }
}

// An outlet with backflow: the profile is shifted to be non-negative and
// scaled to carry the inlet flux.
TEST(EFVsimpleTest, OutletProfileCarriesTheInletFluxWithoutBackflow)
{
    const Coordinates n{10, 4, 3};
    for (int axis = 0; axis < 3; ++axis) {
        pdesolver::EFVsimpleSetup s = flowAlong(axis);
        s.vinPout[static_cast<std::size_t>(axis)] = true;
        EFVsimple a(s, makeStructure(n, allPore));
        a.allocateFlowFields();
        // Set by hand, as applyVinPoutStart is not called here; it is the total that the profile
        // has to carry.
        a.inletFlux = 7.5;
        OverlapVolumeD* phi[3] = {a.u.get(), a.v.get(), a.w.get()};
        // Outlet values from -1 to 2 over the layer.
        auto outlet = [&](const Coordinates& x) { return -1.0 + 0.5 * double((x[0] + x[1] + x[2]) % 7); };
        fillAll(*phi[axis], outlet);
        // Starts at 0, so only a negative value leads to a shift; an outlet without backflow would
        // stay unshifted.
        double least = 0.0;
        double sum = 0.0;
        for (std::uint64_t i = 0; i < n[0]; ++i)
            for (std::uint64_t j = 0; j < n[1]; ++j)
                for (std::uint64_t k = 0; k < n[2]; ++k) {
                    const Coordinates x{i, j, k};
                    if (x[axis] + 1 == n[axis]) {
                        least = std::min(least, outlet(x));
                        sum += outlet(x);
                    }
                }
        const double across = double(n[0] * n[1] * n[2] / n[axis]);
        Vector profile;
        const double shifted = a.computeOutletProfile(profile);
        // Across x the outlet is one plane in the last slab, so a single process has the profile.
        // Across y and z every slab holds a piece of it.
        const bool holder = axis != 0 || worldRank() == ownerOf(partitionBounds(n[0], worldSize()), n[0] - 1);
        double carried = 0.0;
        // Larger than any profile value, so a rank without a profile does not affect the global
        // minimum.
        double smallest = 1e300;
        if (holder) {
            // The sum of the profile after the shift, before scaling. Along x the 12 outlet values
            // add up to 11.5 with a least value of -1, so the result is 11.5 + 12 = 23.5, and the
            // scale to the inlet flux is 7.5 / 23.5.
            EXPECT_DOUBLE_EQ(shifted, sum - across * least) << "axis " << axis;
            if (axis == 0) {
                for (std::uint64_t e = 0; e < profile.count(); ++e) {
                    carried += *profile.at(e);
                    smallest = std::min(smallest, *profile.at(e));
                }
            } else {
                // Own planes only; the overlap entries repeat neighbours'.
                const std::uint64_t rows = axis == 1 ? n[2] : n[1];
                for (std::uint64_t l = a.lowerOverlapWidth; l < a.lowerOverlapWidth + a.u->ownPlanes(); ++l)
                    for (std::uint64_t r = 0; r < rows; ++r) {
                        carried += *profile.at(r + rows * l);
                        smallest = std::min(smallest, *profile.at(r + rows * l));
                    }
            }
        } else {
            EXPECT_EQ(shifted, 0.0);
            EXPECT_EQ(profile.count(), 0u);
        }
        // Outside the holder branch because the reduction is collective; ranks without a profile
        // add 0.
        EXPECT_NEAR(globalSum(carried), 7.5, 1e-12) << "axis " << axis;
        double globalSmallest = 0.0;
        MPI_Allreduce(&smallest, &globalSmallest, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
        // Exactly 0: the cell with the least value is lifted to 0, and scaling leaves it there.
        EXPECT_EQ(globalSmallest, 0.0) << "axis " << axis;
    }
}

TEST(EFVsimpleTest, OutletWithoutFlowIsFatal)
{
    const Coordinates n{10, 4, 3};
    for (int axis = 1; axis < 3; ++axis) {
        pdesolver::EFVsimpleSetup s = flowAlong(axis);
        s.vinPout[static_cast<std::size_t>(axis)] = true;
        EFVsimple a(s, makeStructure(n, allPore));
        a.allocateFlowFields();
        Vector profile;
        // The flow component has not been filled since allocation, so there is no outlet flux that
        // could be scaled. Across y and z each rank sees part of the outlet and has to report the
        // error.
        const std::string text = collectiveErrorOf([&] { a.computeOutletProfile(profile); });
        EXPECT_NE(text, "none") << "axis " << axis;
    }
    // Along x only the outlet's process knows: a lone fatal error there.
    pdesolver::EFVsimpleSetup s = flowAlong(0);
    s.vinPout[0] = true;
    EFVsimple a(s, makeStructure(n, allPore));
    a.allocateFlowFields();
    Vector profile;
    if (worldRank() == ownerOf(partitionBounds(n[0], worldSize()), n[0] - 1))
        EXPECT_THROW(a.computeOutletProfile(profile), FatalError);
    else
        EXPECT_EQ(a.computeOutletProfile(profile), 0.0);
}

// p falls by 0.5 per layer in the pore cells; solid cells hold 100 and
// must not count.
TEST(EFVsimpleTest, PressureDropBetweenTheEndLayersOfPoreCells)
{
    const Coordinates n{10, 5, 4};
    auto solid = [](const Coordinates& x) { return std::uint8_t((x[0] + x[1] + x[2]) % 4 == 0 ? 1 : 0); };
    for (int axis = 0; axis < 3; ++axis) {
        pdesolver::EFVsimpleSetup s = flowAlong(axis);
        EFVsimple a(s, makeStructure(n, solid));
        a.allocateFlowFields();
        fillAll(*a.p, [&](const Coordinates& x) { return solid(x) ? 100.0 : 3.0 - 0.5 * double(x[axis]); });
        // Positive when p falls along the axis. The drop spans the distance between the end
        // layers, one step less than there are layers: 9 * 0.5 = 4.5 on x, 2 on y and 1.5 on z.
        EXPECT_NEAR(a.pressureDrop(axis), 0.5 * double(n[axis] - 1), 1e-12) << "axis " << axis;
    }
}

// Channel with a solid row y = 0: its cells get 0, the pore cells p minus the
// mean over the fluid cells, times nu; the overlaps follow.
TEST(EFVsimpleTest, NormalizePressureRemovesTheFluidMeanAndScales)
{
    const Coordinates n{10, 4, 3};
    auto solid = [](const Coordinates& x) { return x[1] == 0; };
    pdesolver::EFVsimpleSetup s = flowAlong(0);
    EFVsimple a(s, makeStructure(n, [&](const Coordinates& x) { return std::uint8_t(solid(x) ? 1 : 0); }));
    a.allocateFlowFields();
    a.allocateCoefficientFields();
    a.numericalViscosity = 2.0;
    // The divisor of the mean, set by hand to the pore cells of the channel: 10 planes of 3 * 3
    // cells. The marked cell below is still included.
    a.fluidCellCount = 10 * 3 * 3;
    fillAll(*a.p, [&](const Coordinates& x) { return solid(x) ? 0.0 : double(x[0] + 1); });
    // A flag of 64 or more marks no fluid cell either: cell (3, 2, 1).
    const Coordinates marked{3, 2, 1};
    forOwnCellsOf(*a.p, [&](const Coordinates& x, std::uint64_t e) {
        (*a.cellFlags)[e] = solid(x) ? 0 : x == marked ? 64 : 63;
    });
    const double mean = a.normalizePressure();
    // The pore cells add up to 55 * 9 = 495, and 495 / 90 = 5.5. The marked cell's 4 is part of
    // that sum; without it the mean would be 491 / 90. Its flag only decides that it ends up as 0.
    EXPECT_DOUBLE_EQ(mean, 5.5);
    const Field expected = [&](const Coordinates& x) {
        // For example, plane 0 gets (1 - 5.5) * 2 = -9 and plane 9 gets (10 - 5.5) * 2 = 9.
        return solid(x) || x == marked ? 0.0 : (double(x[0] + 1) - 5.5) * 2.0;
    };
    EXPECT_EQ(firstMismatch(*a.p, expected, "p"), "");
    if (worldSize() > 1) {
        // The topmost local plane is the overlap holding the plane after the slab, which for the
        // last slab is plane 0. Row 1 is read because row 0 is solid and would be 0 anyway.
        const std::uint64_t above = (a.slabEnd) % n[0];
        EXPECT_DOUBLE_EQ(*a.p->at(a.p->localPlanes() - 1, 1, 0), expected({above, 1, 0}));
    }
}

TEST(EFVsimpleTest, ReferencePressureAtZeroShiftsEveryValue)
{
    const Coordinates n{10, 3, 2};
    EFVsimple a(flowAlong(0), makeStructure(n, allPore));
    a.allocateFlowFields();
    // pCorrection is one of the coefficient fields, so allocating the flow fields alone is not
    // enough.
    a.allocateCoefficientFields();
    auto f = [](const Coordinates& x) { return 5.0 + x[0] + 0.5 * x[1] - 0.25 * x[2]; };
    fillAll(*a.pCorrection, f);
    a.shiftPressureCorrection();
    // Includes the overlap planes, and on every rank the value taken off must be the 5 of cell (0,
    // 0, 0), which only the first slab owns.
    for (std::uint64_t l = 0; l < a.pCorrection->localPlanes(); ++l) {
        const std::uint64_t x = (a.slabFirst + n[0] + l - a.lowerOverlapWidth) % n[0];
        for (std::uint64_t j = 0; j < n[1]; ++j)
            for (std::uint64_t k = 0; k < n[2]; ++k)
                ASSERT_DOUBLE_EQ(*a.pCorrection->at(l, j, k), f({x, j, k}) - 5.0) << "local plane " << l;
    }
}

// Only rank 0's folder holds the file: every process gets its values.
TEST(EFVsimpleTest, ControlFileChangesTheRelaxationsOnEveryProcess)
{
    // The grid grows with the number of processes, so each slab has four planes however many there
    // are.
    EFVsimple a(flowAlong(0), makeStructure({4 * std::uint64_t(worldSize()), 2, 2}, allPore));
    struct Case
    {
        const char* text; // nullptr: no file
        double velocity, pressure;
    };
    const Case cases[] = {
        {nullptr, 0.5, 0.8},
        {"RelaxationPressure 0.3\n", 0.5, 0.3},
        {"RelaxationVelocity 0.7\nRelaxationPressure 0.9\n", 0.7, 0.9},
        {"RelaxationVelocity 5\n", 0.5, 0.8}, // outside (0, 2]: ignored
    };
    for (const Case& c : cases) {
        // Removes the file of the previous case before rank 0 writes the next one; without this
        // the case without a file would depend on what an earlier run left behind.
        std::filesystem::remove("run.ctl");
        if (worldRank() == 0 && c.text)
            tessaro::testing::writeFile("run.ctl", c.text);
        // The values in force before the call: whatever the file does not validly set has to keep
        // them.
        double velocity = 0.5, pressure = 0.8;
        pdesolver::testing::LogCapture log;
        a.readControlFile("run.ctl", velocity, pressure);
        EXPECT_EQ(velocity, c.velocity) << (c.text ? c.text : "no file");
        EXPECT_EQ(pressure, c.pressure) << (c.text ? c.text : "no file");
        // Every process says why nothing changed.
        const bool refused = log.take().find("Couldn't open control file: run.ctl\n[DEBUG] "
                                             "RelaxationVelocity and RelaxationPressure are not changed.\n[DEBUG] "
                                             "Please try again.\n")
                             != std::string::npos;
        // Only a missing file gives this message. The value of 5 is ignored too, but its file
        // could be opened, so that case must not log it.
        EXPECT_EQ(refused, c.text == nullptr) << (c.text ? c.text : "no file");
    }
    std::filesystem::remove("run.ctl");
}

} // namespace
} // namespace tessaro::pdesolver::mpi
