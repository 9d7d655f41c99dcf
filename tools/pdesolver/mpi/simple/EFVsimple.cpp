/*
 * Turns a set-up record into the constants of a flow solve, allocates the flow fields and supplies
 * the start-field and measuring steps around the iteration. The domain is cut into slabs along x:
 * own plane i has field index lowerOverlapWidth + i and global index slabFirst + i, while look-ups
 * in the structure add a shift for its wider lower overlap. The constructor fixes these numbers;
 * allocateFlowFields must run before a step that touches u, v, w or p. Steps that reduce or
 * broadcast must be reached by all processes in the same order, and the steps that write fields
 * here leave the overlaps unexchanged.
 */
#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro::pdesolver::mpi {

namespace {

const char* const axisNames = "xyz";

// There is one overload per type because the MPI datatype must match the C++ type of the buffer.
// Cell counts stay exact integers this way instead of passing through double.
std::uint64_t sumOverProcesses(std::uint64_t local)
{
    std::uint64_t total = 0;
    MPI_Allreduce(&local, &total, 1, MPI_UINT64_T, MPI_SUM, MPI_COMM_WORLD);
    return total;
}

double sumOverProcesses(double local)
{
    double total = 0.0;
    MPI_Allreduce(&local, &total, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return total;
}

// Mean of a layer; a layer without pore cell counts with mean 0, as in the
// serial solver.
double layerMean(double sum, std::uint64_t count)
{
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

} // namespace

EFVsimple::EFVsimple(const pdesolver::EFVsimpleSetup& s, std::shared_ptr<OverlapVolumeB> grid)
    : rank(worldRank())
    , processCount(worldSize())
    , solverName(s.solverName)
    , structure(std::move(grid))
    , addInletOutlet(s.addInletOut)
    , inletLength(s.inletLength)
    , outletLength(s.outletLength)
    , voxelLength(s.voxelLength)
    , hx(s.boxel[0])
    , hy(s.boxel[1])
    , hz(s.boxel[2])
    , isSimplec(s.variant == 1 ? 1 : 0)
    , useTDMA(s.useTDMA)
    , addDivergencePeriodic(s.addDivergencePeriodic)
    , referencePressureAtZero(s.referencePressureAtZero)
    , solveCorner(s.solveCorner)
    , estimateForFFTW(s.estimateForFFTW)
    , brinkman(s.brinkman)
    , navierStokes(s.navierStokes)
    , viscosity(s.viscosity)
    , density(s.density)
    , pressureDifference(s.pressureDifference)
    , bodyForce(s.force)
    , outputPrecisionFloat(s.outputPrecisionFloat)
    , velocityInterpolation(s.velocityInterpolation)
    , meanVelocityValue(s.meanVelocity)
    // A velocity inlet prescribes the mean velocity.
    , meanVelocityGiven(s.meanVelocityGiven || s.vinPout[0] || s.vinPout[1] || s.vinPout[2])
    , writeLayeredPressure(s.writeLayeredPressure)
    , mirrorDomain(s.mirrorDomain)
    , vinPoutX(s.vinPout[0])
    , vinPoutY(s.vinPout[1])
    , vinPoutZ(s.vinPout[2])
    , vinPoutNeumannP(s.vinPoutNeumannP)
    , inletVelocity(s.inletVelocity)
    , outletPressure(s.outletPressure)
    , noSlipX(s.noSlip[0])
    , noSlipY(s.noSlip[1])
    , noSlipZ(s.noSlip[2])
{
    // The sizes are read through structure because the grid argument was moved from in the
    // initializer list and is null here.
    nx = structure->nx();
    ny = structure->ny();
    nz = structure->nz();
    cellCount = nx * ny * nz;
    planeSize = ny * nz;
    hx2 = hx * hx;
    hy2 = hy * hy;
    hz2 = hz * hz;
    // The last direction with a body force is the flow direction.
    for (int d = 0; d < 3; ++d)
        if (std::fabs(bodyForce[static_cast<std::size_t>(d)]) > 1e-13)
            flowDirection = d;
    // An axis counts as flat when it is one cell thick and is not the flow direction. Without a
    // body force above the threshold flowDirection keeps its default 0, so a one-cell x axis is
    // then not flat. The factors below become 2 for a flat axis and 1 otherwise.
    flatX = nx == 1 && flowDirection != 0 ? 1 : 0;
    flatY = ny == 1 && flowDirection != 1 ? 1 : 0;
    flatZ = nz == 1 && flowDirection != 2 ? 1 : 0;
    flatFactorX = flatX + 1.0;
    flatFactorY = flatY + 1.0;
    flatFactorZ = flatZ + 1.0;
    // The slip factor is 1 for slip length 0, falls to 0 when the slip length is half a cell and
    // turns negative beyond that: hx = 1 with slip 1.5 gives (0.5 - 1.5) / (0.5 + 1.5) = -0.5.
    const double slip = s.slipLength;
    slipFactorX = (0.5 * hx - slip) / (0.5 * hx + slip);
    slipFactorY = (0.5 * hy - slip) / (0.5 * hy + slip);
    slipFactorZ = (0.5 * hz - slip) / (0.5 * hz + slip);
    // A flat axis drops its symmetric setting, so later code needs to test only these flags and
    // not the flatness as well.
    symmetricX = s.symmetric[0] && flatX == 0;
    symmetricY = s.symmetric[1] && flatY == 0;
    symmetricZ = s.symmetric[2] && flatZ == 0;
    // Each no-slip axis gives up one layer in the count that meanVelocity divides by: 10 x 10 x 10
    // cells with noSlipY give 10 * 9 * 10 = 900.
    meanVelocityCells = (nx - (noSlipX ? 1 : 0)) * (ny - (noSlipY ? 1 : 0)) * (nz - (noSlipZ ? 1 : 0));
    // A single process has no overlap planes, so code that steps past the last x plane must wrap
    // the index itself in that case.
    lowerOverlapWidth = upperOverlapWidth = processCount > 1 ? 1 : 0;
    slabFirst = structure->firstPlane();
    // slabEnd is exclusive: the own planes are slabFirst to slabEnd - 1.
    slabEnd = slabFirst + structure->ownPlanes();
}

EFVsimple::~EFVsimple() = default;

// All four fields get the same sizes and overlap widths. zeroSolidCells relies on this when it
// uses an index computed from u for the others too.
void EFVsimple::allocateFlowFields()
{
    u = std::make_unique<OverlapVolumeD>(nx, ny, nz, lowerOverlapWidth, upperOverlapWidth);
    v = std::make_unique<OverlapVolumeD>(nx, ny, nz, lowerOverlapWidth, upperOverlapWidth);
    w = std::make_unique<OverlapVolumeD>(nx, ny, nz, lowerOverlapWidth, upperOverlapWidth);
    p = std::make_unique<OverlapVolumeD>(nx, ny, nz, lowerOverlapWidth, upperOverlapWidth);
}

// Each process computes the bytes of one slab from the global sizes alone, so all contribute the
// same figure and the reduction multiplies it by the process count. No field has to be allocated
// yet.
double EFVsimple::estimateMemory(const std::string& restartFile) const
{
    const std::uint64_t P = static_cast<std::uint64_t>(processCount);
    const std::uint64_t L = P > 1 ? planeSize * (nx / P + 2) : planeSize * nx;
    // The y size is first rounded to an even number above ny, then raised to a multiple of the
    // process count: ny = 10 or 11 gives 12, and with 5 processes 15.
    std::uint64_t Y = 2 * (ny / 2) + 2;
    while (Y % P != 0)
        ++Y;
    const std::uint64_t fft = ((nx / P + 1 + (nx % P != 0 ? 1 : 0)) * Y + nx) * (2 * (nz / 2) + 2) * 8;
    std::uint64_t M = fft + 40 * L + L + 24 * L + 4 * L;
    if (isSimplec)
        M += 24 * L;
    if (!restartFile.empty())
        M += 32 * planeSize;
    if (navierStokes) {
        M += 24 * L;
        if (isSimplec)
            M += 24 * L;
    }
    M += 3 * nz;
    // The margin of one percent makes the argument a double, which selects the double overload of
    // the reduction.
    return sumOverProcesses(1.01 * static_cast<double>(M));
}

std::array<double, 3> EFVsimple::meanVelocity() const
{
    const double cells = static_cast<double>(meanVelocityCells);
    // Elements of a braced list are evaluated from left to right, so the three reductions pair up
    // in the same order on every process. As separate function arguments their order would not be
    // fixed.
    return {sumOverProcesses(u->localSum()) / cells, sumOverProcesses(v->localSum()) / cells,
            sumOverProcesses(w->localSum()) / cells};
}

void EFVsimple::zeroSolidCells(const OverlapVolumeB& grid)
{
    // Field-local planes visited: both overlaps with several processes.
    const std::uint64_t planes = u->ownPlanes() + lowerOverlapWidth + upperOverlapWidth;
    // Converts a field plane index to the structure's plane index; with overlaps 2 and 1 the shift
    // is 1. The values are unsigned, so the structure's lower overlap must not be narrower than
    // that of the fields.
    const std::uint64_t gridShift = grid.lowerOverlap() - lowerOverlapWidth;
    // Adding nx before subtracting keeps the unsigned value from wrapping below zero. For
    // slabFirst = 0, nx = 100 and overlap 1 the first visited plane is global plane 99, the
    // periodic neighbour.
    const std::uint64_t firstGlobal = slabFirst + nx - lowerOverlapWidth; // modulo nx
    for (std::uint64_t l = 0; l < planes; ++l) {
        const std::uint64_t g = (firstGlobal + l) % nx;
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                // A solid voxel closes both of its faces per axis. The low face is stored in the
                // cell itself, the high face as the low face of the next cell, hence the extra
                // writes to the neighbours below.
                if (*grid.at(l + gridShift, j, k) == 0)
                    continue;
                const std::uint64_t P = u->index(l, j, k);
                (*u)[P] = 0.0;
                (*v)[P] = 0.0;
                (*w)[P] = 0.0;
                (*p)[P] = 0.0;
                // Across a symmetric end the wrapped face belongs to the other
                // side of the domain and is left alone.
                if (!(symmetricX && g + 1 == nx)) {
                    // One process wraps to plane 0 by index. With several, the next plane is
                    // simply l + 1, and the last overlap plane has no successor in this slab, so
                    // its high face is skipped.
                    if (processCount == 1)
                        (*u)[u->index(g + 1 == nx ? 0 : l + 1, j, k)] = 0.0;
                    else if (l + 1 < planes)
                        (*u)[u->index(l + 1, j, k)] = 0.0;
                }
                // On y and z every process holds the full axis, so the periodic wrap from the last
                // cell to cell 0 is always a local write.
                if (!(symmetricY && j + 1 == ny))
                    (*v)[v->index(l, j + 1 == ny ? 0 : j + 1, k)] = 0.0;
                if (!(symmetricZ && k + 1 == nz))
                    (*w)[w->index(l, j, k + 1 == nz ? 0 : k + 1)] = 0.0;
            }
    }
}

// Copies layer source of the flow direction into the layers first to end - 1 of all four fields.
// Only own planes are written, so overlap planes keep their old values until the next exchange.
void EFVsimple::fillLayers(std::uint64_t source, std::uint64_t first, std::uint64_t end)
{
    const std::array<std::uint64_t, 3> sizes{nx, ny, nz};
    const std::uint64_t n = sizes[static_cast<std::size_t>(flowDirection)];
    // An empty range returns before the fit check and before any communication. All processes see
    // the same global numbers and therefore leave together.
    if (first >= end)
        return;
    if (source >= n || end > n)
        failOnEveryRank(rank, "The inlet and outlet layers (%lu and %lu) do not fit the %lu layers of the %c axis!\n",
                        static_cast<unsigned long>(inletLength), static_cast<unsigned long>(outletLength),
                        static_cast<unsigned long>(n), axisNames[flowDirection]);
    OverlapVolumeD* fields[4] = {p.get(), u.get(), v.get(), w.get()};
    const std::uint64_t own = u->ownPlanes();
    if (flowDirection == 0) {
        std::vector<double> slice(planeSize);
        for (OverlapVolumeD* f : fields) {
            // The broadcast stands outside the plane test because every process has to take part,
            // even one whose slab holds none of the layers to be filled.
            f->broadcastSlice(source, slice.data());
            for (std::uint64_t i = 0; i < own; ++i) {
                const std::uint64_t g = slabFirst + i;
                if (g < first || g >= end)
                    continue;
                for (std::uint64_t j = 0; j < ny; ++j)
                    for (std::uint64_t k = 0; k < nz; ++k)
                        *f->at(lowerOverlapWidth + i, j, k) = slice[k * ny + j];
            }
        }
        return;
    }
    for (OverlapVolumeD* f : fields)
        for (std::uint64_t i = 0; i < own; ++i) {
            const std::uint64_t l = lowerOverlapWidth + i;
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k) {
                    // The source layer lies outside the filled range for both callers, so it is
                    // never overwritten while it is being copied.
                    const std::uint64_t c = flowDirection == 1 ? j : k;
                    if (c >= first && c < end)
                        *f->at(l, j, k) = flowDirection == 1 ? *f->at(l, source, k) : *f->at(l, j, source);
                }
        }
}

// With inletLength = 2, layer 2 is copied into layers 0 and 1; with length 0 the range is empty
// and nothing happens.
void EFVsimple::fillInletLayers()
{
    fillLayers(inletLength, 0, inletLength);
}

// With n = 10 and outletLength = 3, layer 6 is copied into layers 7 to 9. The length is compared
// with n before the subtractions, since these are unsigned and would wrap for an outlet as long as
// the axis or longer.
void EFVsimple::fillOutletLayers()
{
    const std::array<std::uint64_t, 3> sizes{nx, ny, nz};
    const std::uint64_t n = sizes[static_cast<std::size_t>(flowDirection)];
    if (outletLength == 0)
        return;
    // An outlet of all n layers leaves no source layer: n is reported.
    fillLayers(outletLength < n ? n - outletLength - 1 : n, outletLength < n ? n - outletLength : 0, n);
}

// Multiplies the member inletVelocity in place, so a second call on the same object would scale it
// again. The structure's lower overlap must be current, because the x path looks at the cell
// upstream of each own plane.
std::uint64_t EFVsimple::applyVinPoutStart(const OverlapVolumeB& grid)
{
    const int a = vinPoutX ? 0 : vinPoutY ? 1 : 2;
    const std::uint64_t own = u->ownPlanes();
    const std::uint64_t gridShift = grid.lowerOverlap() - lowerOverlapWidth;
    auto open = [&](std::uint64_t l, std::uint64_t j, std::uint64_t k) { return *grid.at(l + gridShift, j, k) == 0; };
    const char* inletText = "The velocity inlet plane (index 0 of the %c axis) has no fluid voxel, so no flow can "
                            "enter the domain.\n";
    const char* layerText = "Layer %lu of the %c axis has no fluid voxel, so no flow can pass the velocity "
                            "inlet/pressure outlet domain.\n";

    if (a == 0) {
        std::uint64_t inlet = 0;
        if (rank == 0)
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    inlet += open(lowerOverlapWidth, j, k) ? 1 : 0;
        // Rank 0 holds global plane 0 and counts for all. Every process needs the count, both to
        // fail together and to scale its own copy of inletVelocity equally.
        MPI_Bcast(&inlet, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD);
        if (inlet == 0)
            failOnEveryRank(rank, inletText, 'x');
        // Keeps the flux when part of the inlet is solid: 100 faces with 40 open and velocity 0.2
        // give 0.5, and 40 * 0.5 equals 100 * 0.2. A later plane with 50 open cells then gets the
        // plug velocity 40 * 0.5 / 50 = 0.4.
        inletVelocity = static_cast<double>(ny * nz) / static_cast<double>(inlet) * inletVelocity;
        std::vector<std::uint64_t> counts(own, 0);
        // The value nx, which is no valid plane, means that no empty plane was found in this slab.
        std::uint64_t emptyPlane = nx;
        for (std::uint64_t i = 0; i < own; ++i) {
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k)
                    counts[i] += open(lowerOverlapWidth + i, j, k) ? 1 : 0;
            if (counts[i] == 0 && emptyPlane == nx)
                emptyPlane = slabFirst + i;
        }
        // Has to come before the next loop, which divides by the counts of the planes.
        mpiCheckError(rank, emptyPlane != nx ? 1 : 0, layerText, static_cast<unsigned long>(emptyPlane), 'x');
        for (std::uint64_t i = 0; i < own; ++i) {
            const std::uint64_t l = lowerOverlapWidth + i;
            const std::uint64_t g = slabFirst + i;
            const double plug = static_cast<double>(inlet) * inletVelocity / static_cast<double>(counts[i]);
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k) {
                    // With one process plane 0's upstream neighbour is the
                    // inlet itself, never read.
                    if (open(l, j, k) && g == 0)
                        *u->at(l, j, k) = inletVelocity;
                    else if (open(l, j, k) && open(l - 1, j, k))
                        *u->at(l, j, k) = plug;
                    // The outlet pressure is set in all cells of the last plane, solid ones
                    // included.
                    if (g + 1 == nx)
                        *p->at(l, j, k) = outletPressure;
                }
        }
        return inlet;
    }

    // y or z: one reduction per row (column); every process has the counts.
    OverlapVolumeD& phi = a == 1 ? *v : *w;
    const std::uint64_t layers = a == 1 ? ny : nz;
    const std::uint64_t across = a == 1 ? nx * nz : nx * ny;
    std::uint64_t inlet = 0;
    for (std::uint64_t t = 0; t < layers; ++t) {
        // Hides the difference between y and z: the layer index c becomes j for y and k for z, and
        // r takes the other of the two. The loops below can then be shared.
        auto at = [&](std::uint64_t l, std::uint64_t r, std::uint64_t c) {
            // r runs along the layer's first free axis, t along a.
            return a == 1 ? std::array<std::uint64_t, 3>{l, c, r} : std::array<std::uint64_t, 3>{l, r, c};
        };
        const std::uint64_t rows = a == 1 ? nz : ny;
        std::uint64_t local = 0;
        for (std::uint64_t i = 0; i < own; ++i)
            for (std::uint64_t r = 0; r < rows; ++r) {
                const auto x = at(lowerOverlapWidth + i, r, t);
                local += open(x[0], x[1], x[2]) ? 1 : 0;
            }
        // The layers of y and z cut through all slabs, so the count needs a reduction per layer.
        // All processes run the same layers in the same order, which keeps these calls matched.
        const std::uint64_t count = sumOverProcesses(local);
        if (t == 0) {
            inlet = count;
            if (inlet == 0)
                failOnEveryRank(rank, inletText, axisNames[a]);
            inletVelocity = static_cast<double>(across) / static_cast<double>(inlet) * inletVelocity;
        } else if (count == 0) {
            failOnEveryRank(rank, layerText, static_cast<unsigned long>(t), axisNames[a]);
        }
        const double plug = static_cast<double>(inlet) * inletVelocity / static_cast<double>(count);
        for (std::uint64_t i = 0; i < own; ++i)
            for (std::uint64_t r = 0; r < rows; ++r) {
                const auto x = at(lowerOverlapWidth + i, r, t);
                if (t == 0) {
                    if (open(x[0], x[1], x[2]))
                        *phi.at(x[0], x[1], x[2]) = inletVelocity;
                } else {
                    // The velocity belongs to the face between layers t - 1 and t, so it is set
                    // only where the cells on both sides are open. The layer before is always in
                    // the same slab, so no overlap is read.
                    const auto before = at(lowerOverlapWidth + i, r, t - 1);
                    if (open(x[0], x[1], x[2]) && open(before[0], before[1], before[2]))
                        *phi.at(x[0], x[1], x[2]) = plug;
                }
                if (t + 1 == layers)
                    *p->at(x[0], x[1], x[2]) = outletPressure;
            }
    }
    return inlet;
}

// Scales the velocities of the last layer so that they sum to inletFlux. If the least value is
// negative it is first subtracted from all faces, which lifts the strongest backflow to exactly 0.
double EFVsimple::computeOutletProfile(Vector& profile) const
{
    const int a = vinPoutX ? 0 : vinPoutY ? 1 : 2;
    const char* zeroText = "The outlet of the %c axis carries no flow (shifted outlet sum 0), so the outlet "
                           "profile is undefined.\n";
    if (a == 0) {
        // The other processes leave profile untouched and return 0, so for x the result means
        // something only on the owner of the last plane.
        if (rank != ownerOf(u->bounds(), nx - 1))
            return 0.0;
        const std::uint64_t l = lowerOverlapWidth + (nx - 1 - slabFirst);
        double sum = 0.0;
        // Starting at 0 means that an outlet without backflow is not shifted at all.
        double least = 0.0;
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                sum += *u->at(l, j, k);
                least = std::min(least, *u->at(l, j, k));
            }
        // Values 3, 1, -1, 1 have sum 4 and least -1, so the shifted sum is 4 + 4 = 8. With
        // inletFlux 16 the profile becomes 8, 4, 0, 4, which again sums to 16.
        const double shifted = least < 0.0 ? sum - static_cast<double>(ny * nz) * least : sum;
        // Only this process holds the outlet: a lone fatal error, which ends
        // the job.
        if (shifted == 0.0)
            logError(zeroText, 'x');
        if (profile.count() != ny * nz)
            profile.resize(ny * nz);
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k)
                *profile.at(k + nz * j) = inletFlux / shifted * (*u->at(l, j, k) - least);
        return shifted;
    }

    const OverlapVolumeD& phi = a == 1 ? *v : *w;
    const std::uint64_t own = phi.ownPlanes();
    const std::uint64_t rows = a == 1 ? nz : ny;
    auto value = [&](std::uint64_t l, std::uint64_t r) {
        return a == 1 ? *phi.at(l, ny - 1, r) : *phi.at(l, r, nz - 1);
    };
    double sum = 0.0;
    double least = 0.0;
    // Only own planes enter the sum; adding the overlaps would count the shared planes twice.
    for (std::uint64_t i = 0; i < own; ++i)
        for (std::uint64_t r = 0; r < rows; ++r) {
            sum += value(lowerOverlapWidth + i, r);
            least = std::min(least, value(lowerOverlapWidth + i, r));
        }
    double total = 0.0;
    double globalLeast = 0.0;
    MPI_Allreduce(&sum, &total, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    // The least value must be the global one. With a different shift per slab the profile would
    // jump at slab borders and miss the flux.
    MPI_Allreduce(&least, &globalLeast, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
    const double across = static_cast<double>(a == 1 ? nx * nz : nx * ny);
    const double shifted = globalLeast < 0.0 ? total - across * globalLeast : total;
    if (shifted == 0.0)
        failOnEveryRank(rank, zeroText, axisNames[a]);
    // The profile covers the overlap planes too, taking their values straight from the field, so
    // the overlaps of that component must be current.
    const std::uint64_t planes = phi.localPlanes();
    if (profile.count() != rows * planes)
        profile.resize(rows * planes);
    for (std::uint64_t l = 0; l < planes; ++l)
        for (std::uint64_t r = 0; r < rows; ++r)
            *profile.at(r + rows * l) = inletFlux / shifted * (value(l, r) - globalLeast);
    return shifted;
}

// The end layers may hold solid cells, whose pressures are left out of both the sum and the count.
// For x only the two end planes matter, while for y and z each slab holds a part of both layers.
double EFVsimple::pressureDrop(int direction) const
{
    const std::uint64_t own = p->ownPlanes();
    const OverlapVolumeB& grid = *structure;
    const std::uint64_t gridShift = grid.lowerOverlap() - lowerOverlapWidth;
    if (direction == 0) {
        // The owners of the end planes measure; the others receive.
        double sums[2] = {0.0, 0.0};
        std::uint64_t counts[2] = {0, 0};
        const std::uint64_t ends[2] = {0, nx - 1};
        for (int e = 0; e < 2; ++e) {
            // The owner follows from the slab bounds, so all processes name the same root for the
            // broadcasts. With one plane in x both passes measure that plane and the drop is 0.
            const int owner = ownerOf(p->bounds(), ends[e]);
            if (rank == owner) {
                const std::uint64_t l = lowerOverlapWidth + ends[e] - slabFirst;
                for (std::uint64_t j = 0; j < ny; ++j)
                    for (std::uint64_t k = 0; k < nz; ++k)
                        if (*grid.at(l + gridShift, j, k) == 0) {
                            sums[e] += *p->at(l, j, k);
                            ++counts[e];
                        }
            }
            MPI_Bcast(&sums[e], 1, MPI_DOUBLE, owner, MPI_COMM_WORLD);
            MPI_Bcast(&counts[e], 1, MPI_UINT64_T, owner, MPI_COMM_WORLD);
        }
        return layerMean(sums[0], counts[0]) - layerMean(sums[1], counts[1]);
    }
    const std::uint64_t last = direction == 1 ? ny - 1 : nz - 1;
    double sums[2] = {0.0, 0.0};
    std::uint64_t counts[2] = {0, 0};
    for (std::uint64_t i = 0; i < own; ++i) {
        const std::uint64_t l = lowerOverlapWidth + i;
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                const std::uint64_t c = direction == 1 ? j : k;
                if (*grid.at(l + gridShift, j, k) != 0)
                    continue;
                // A one-layer axis is its own first and last layer.
                if (c == 0) {
                    sums[0] += *p->at(l, j, k);
                    ++counts[0];
                }
                if (c == last) {
                    sums[1] += *p->at(l, j, k);
                    ++counts[1];
                }
            }
    }
    // Sums and counts are reduced separately and divided afterwards. Averaging the means of the
    // slabs would give wrong weights where slabs have different numbers of pore cells.
    const double first = sumOverProcesses(sums[0]);
    const double lastSum = sumOverProcesses(sums[1]);
    const std::uint64_t firstCount = sumOverProcesses(counts[0]);
    const std::uint64_t lastCount = sumOverProcesses(counts[1]);
    return layerMean(first, firstCount) - layerMean(lastSum, lastCount);
}

} // namespace tessaro::pdesolver::mpi
