/*
 * Keeps the state of a flow run on a voxel grid, with one velocity component per low voxel face
 * and one pressure per voxel, and provides the steps that prepare, correct and evaluate these
 * fields. The constructor copies the setup and derives the flow axis, wall factors and symmetry
 * flags on which the other methods rest. computeOutletProfile fills a plane of velocities that
 * fillPoissonSource reads back in the same order, so for an outlet condition the profile has to be
 * ready first. evaluateCheckQuantity combines meanVelocities and, on demand, pressureDrop.
 * normalizePressure rescales p in place, so a pressure drop taken afterwards is in other units
 * than one taken before.
 */
#include "tools/pdesolver/simple/EFVsimple.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/simple/RestartInput.h"
#include "tools/pdesolver/simple/SimpleRowSweep.h"
#include "tools/pdesolver/simple/SimpleServices.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/solvers/FFTVolume.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>

namespace tessaro::pdesolver {

// Everything derived below is computed once from the setup. The order matters: flowDir decides the
// flat flags, which in turn decide the flat factors and whether a symmetric axis counts.
EFVsimple::EFVsimple(const EFVsimpleSetup& s)
    : numThreads(s.numThreads)
    , solverName(s.solverName)
    , structure(s.structure)
    , voxelLength(s.voxelLength)
    , addInletOut(s.addInletOut)
    , inletLength(s.inletLength)
    , outletLength(s.outletLength)
    , variant(s.variant)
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
    , forceX(s.force[0])
    , forceY(s.force[1])
    , forceZ(s.force[2])
    , outputPrecisionFloat(s.outputPrecisionFloat)
    , velocityInterpolation(s.velocityInterpolation)
    , meanVelocity(s.meanVelocity)
    , meanVelocityGiven(s.meanVelocityGiven)
    , driver(s.driver)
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
    // The structure's sizes are 32-bit quantities widened to 64 bits.
    nx = static_cast<std::uint32_t>(structure->nx());
    ny = static_cast<std::uint32_t>(structure->ny());
    nz = static_cast<std::uint32_t>(structure->nz());
    n = nx * ny * nz;
    dx = s.boxel[0];
    dy = s.boxel[1];
    dz = s.boxel[2];
    dx2 = dx * dx;
    dy2 = dy * dy;
    dz2 = dz * dz;
    // The three tests run in order and the last match wins, so a force with both x and z parts
    // gives flowDir 2. If no component exceeds the threshold, flowDir keeps the value it already
    // had.
    if (std::fabs(forceX) > 1e-13)
        flowDir = 0;
    if (std::fabs(forceY) > 1e-13)
        flowDir = 1;
    if (std::fabs(forceZ) > 1e-13)
        flowDir = 2;
    // A one-voxel axis counts as flat unless the flow runs along it. A 100 x 100 x 1 grid driven
    // in x gets flatZ = 1 and flatFactorZ = 2, which doubles the z wall terms.
    flatX = (nx == 1 && flowDir != 0) ? 1 : 0;
    flatY = (ny == 1 && flowDir != 1) ? 1 : 0;
    flatZ = (nz == 1 && flowDir != 2) ? 1 : 0;
    flatFactorX = 1.0 + flatX;
    flatFactorY = 1.0 + flatY;
    flatFactorZ = 1.0 + flatZ;
    const double sl = s.slipLength;
    // The factor gives the velocity mirrored across a wall as -factor times the inner one, for a
    // wall half a voxel away. Slip length 0 gives 1 (no slip), half a voxel gives 0, and longer
    // slip lengths turn it negative, towards -1. With dx = 1 and sl = 0.25 it is 0.25 / 0.75 =
    // 1/3.
    slipFactorX = (0.5 * dx - sl) / (0.5 * dx + sl);
    slipFactorY = (0.5 * dy - sl) / (0.5 * dy + sl);
    slipFactorZ = (0.5 * dz - sl) / (0.5 * dz + sl);
    // Reflection has no effect across a single layer, so a flat axis is treated as not symmetric.
    symmetricX = s.symmetric[0] && flatX == 0;
    symmetricY = s.symmetric[1] && flatY == 0;
    symmetricZ = s.symmetric[2] && flatZ == 0;
    // Each no-slip axis gives up one layer: 10 x 10 x 10 with only noSlipX set leaves 9 * 10 * 10
    // = 900 cells.
    const std::uint32_t cells = (static_cast<std::uint32_t>(nx) - (noSlipX ? 1U : 0U)) *
                                (static_cast<std::uint32_t>(ny) - (noSlipY ? 1U : 0U)) *
                                (static_cast<std::uint32_t>(nz) - (noSlipZ ? 1U : 0U));
    interiorCells = cells;
}

EFVsimple::~EFVsimple() = default;

// The divisor is interiorCells, in which solid voxels count as well as pore ones. The result is
// therefore a mean over the whole domain and not over the pore space.
std::array<double, 3> EFVsimple::meanVelocities() const
{
    const double cells = static_cast<double>(interiorCells);
    return {u.sum(0, u.count()) / cells, v.sum(0, v.count()) / cells, w.sum(0, w.count()) / cells};
}

double EFVsimple::evaluateCheckQuantity()
{
    // The size, force and mean velocity handed over all belong to the flow axis.
    const int k = flowDir;
    const std::array<std::uint64_t, 3> sizes{nx, ny, nz};
    const std::array<double, 3> forces{forceX, forceY, forceZ};
    CheckQuantityInputs in;
    in.cells = static_cast<double>(sizes[static_cast<std::size_t>(k)]);
    in.force = forces[static_cast<std::size_t>(k)];
    in.meanVelocity = meanVelocities()[static_cast<std::size_t>(k)];
    in.voxelLength = voxelLength;
    in.viscosity = viscosity;
    in.density = density;
    in.pressureDifference = pressureDifference;
    in.stoppingToleranceType = stoppingToleranceType;
    in.meanVelocityGiven = meanVelocityGiven;
    in.givenMeanVelocity = meanVelocity;
    in.numericalViscosity = numericalViscosity;
    in.addInletOutlet = addInletOut;
    in.inletLength = static_cast<double>(inletLength);
    in.outletLength = static_cast<double>(outletLength);
    // The pressure drop goes in as a callable because it scans the whole grid; the scan is spent
    // only if checkQuantity calls it.
    return checkQuantity(in, [this, k] { return pressureDrop(k); });
}

// Takes the mean pressure over the pore voxels of the first layer minus that of the last.
// First-layer pressures 3 and 5 against a single 1 in the last layer give 4 - 1 = 3. A one-layer
// axis gives 0.
double EFVsimple::pressureDrop(int axis) const
{
    const std::array<std::uint64_t, 3> sizes{nx, ny, nz};
    const std::uint64_t last = sizes[static_cast<std::size_t>(axis)] - 1;
    double sum[2] = {0.0, 0.0};
    std::uint64_t count[2] = {0, 0};
    for (std::uint64_t k = 0; k < nz; ++k)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i) {
                const std::uint64_t c = axis == 0 ? i : (axis == 1 ? j : k);
                if (c != 0 && c != last)
                    continue;
                const std::uint64_t l = i + nx * (j + ny * k);
                if (structure->at(l) != 0)
                    continue;
                // A one-layer axis is its own first and last layer.
                if (c == 0) {
                    sum[0] += *p.at(l);
                    ++count[0];
                }
                if (c == last) {
                    sum[1] += *p.at(l);
                    ++count[1];
                }
            }
    // A layer without pore voxels contributes 0, which avoids a division by zero.
    const double first = count[0] ? sum[0] / static_cast<double>(count[0]) : 0.0;
    const double lastMean = count[1] ? sum[1] / static_cast<double>(count[1]) : 0.0;
    return first - lastMean;
}

// Returns bytes, with one percent added on top. The base is 69 bytes per voxel plus a term from
// the half-size grid dimensions; variant 1 adds 24 per voxel, Navier-Stokes another 24, and both
// together 24 more, so 141 in all. For 100 x 100 x 100 the base is 69,000,000 + 8,488,032 bytes
// before the margin.
double EFVsimple::estimateMemory() const
{
    double bytes = 16.0 * static_cast<double>(nz / 2 + 1) *
                       static_cast<double>(nx + 2 * (nx + 1) * (ny / 2 + 1)) +
                   static_cast<double>(40 * n + n + 24 * n + 4 * n);
    if (variant == 1)
        bytes += static_cast<double>(24 * n);
    if (navierStokes) {
        bytes += static_cast<double>(24 * n);
        if (variant == 1)
            bytes += static_cast<double>(24 * n);
    }
    if (useTDMA)
        bytes += static_cast<double>(3 * nx);
    return bytes * 1.01;
}

void EFVsimple::restartScaleFactors(const StringMap& info, double& pressureScale, double& velocityScale,
                                    double& numViscosity, double dpFile) const
{
    // The qualified name is needed: unqualified, the call would find this member function instead
    // of the free one.
    pdesolver::restartScaleFactors(restartRunOf(*this), info, pressureScale, velocityScale, numViscosity, dpFile);
}

namespace {

// Copies the four fields of layer `from` along axis k to every layer in
// [first, end).
void copyLayers(EFVsimple& s, int k, std::uint64_t from, std::uint64_t first, std::uint64_t end)
{
    const std::array<std::uint64_t, 3> sizes{s.nx, s.ny, s.nz};
    const std::array<std::uint64_t, 3> strides{1, s.nx, s.nx * s.ny};
    const std::size_t a = static_cast<std::size_t>(k);
    // b and c are the two axes across the layer, found cyclically: k = 1 gives b = 2 and c = 0.
    // Their loops visit each column along k once.
    const std::size_t b = (a + 1) % 3;
    const std::size_t c = (a + 2) % 3;
    Vector* fields[4] = {&s.u, &s.v, &s.w, &s.p};
    for (std::uint64_t jb = 0; jb < sizes[b]; ++jb)
        for (std::uint64_t jc = 0; jc < sizes[c]; ++jc) {
            const std::uint64_t base = jb * strides[b] + jc * strides[c];
            for (Vector* f : fields) {
                // The source value is read once per column and field, before any layer of that
                // column is written.
                const double value = *f->at(base + from * strides[a]);
                for (std::uint64_t t = first; t < end; ++t)
                    *f->at(base + t * strides[a]) = value;
            }
        }
}

} // namespace

// Layer inletLength is the first one behind the added inlet; its values fill layers 0 to
// inletLength - 1. A length of 0 is an empty range and changes nothing.
void EFVsimple::extrapolateInletLayers()
{
    copyLayers(*this, flowDir, inletLength, 0, inletLength);
}

// With N = 20 and outletLength = 4, layer 15 is copied to layers 16 to 19. outletLength must stay
// below N, since the unsigned source index would wrap otherwise.
void EFVsimple::extrapolateOutletLayers()
{
    const std::array<std::uint64_t, 3> sizes{nx, ny, nz};
    const std::uint64_t N = sizes[static_cast<std::size_t>(flowDir)];
    copyLayers(*this, flowDir, N - outletLength - 1, N - outletLength, N);
}

// Shifts p so that its pore mean is zero, multiplies it by numericalViscosity and clears it in
// solid voxels. The return value is the mean before that scaling. Each call scales again, so it is
// not repeatable on the same field. The grid must cover all n voxels.
double EFVsimple::normalizePressure(const s_field& grid)
{
    double sum = 0.0;
    std::uint64_t fluid = 0;
    for (std::uint64_t l = 0; l < n; ++l)
        if (grid.at(l) == 0) {
            sum += *p.at(l);
            ++fluid;
        }
    const double mean = fluid ? sum / static_cast<double>(fluid) : 0.0;
    for (std::uint64_t l = 0; l < n; ++l)
        *p.at(l) = grid.at(l) == 0 ? (*p.at(l) - mean) * numericalViscosity : 0.0;
    return mean;
}

// The divergence is first added as if the grid were periodic, then the last layer is corrected on
// closed axes. Subtracting (first - e) / dx swaps the wrapped face value for e: with first = 3, e
// = 0.5 and dx = 1 the source drops by 2.5, leaving a plus-face share of 0.5.
void EFVsimple::fillPoissonSource(FFTVolume& volume, const Vector& profile) const
{
    volume.addDivergence(u, v, w, dx, dy, dz);
    // The last layer's plus face is the wrapped face of layer 0; across a
    // closed plane it carries the outlet profile or nothing instead.
    if (vinPoutX || symmetricX) {
        for (std::uint64_t k = 0; k < nz; ++k)
            for (std::uint64_t j = 0; j < ny; ++j) {
                const double e = vinPoutX ? *profile.at(k * ny + j) : 0.0;
                const std::uint64_t first = nx * (j + ny * k);
                // The volume has its own row lengths px and py, so its index must not be built
                // from nx and ny as the velocity index is.
                volume.data[(nx - 1) + volume.px * (j + volume.py * k)] -= (*u.at(first) - e) / dx;
            }
    }
    if (vinPoutY || symmetricY) {
        for (std::uint64_t k = 0; k < nz; ++k)
            for (std::uint64_t i = 0; i < nx; ++i) {
                const double e = vinPoutY ? *profile.at(k * nx + i) : 0.0;
                const std::uint64_t first = i + nx * ny * k;
                volume.data[i + volume.px * ((ny - 1) + volume.py * k)] -= (*v.at(first) - e) / dy;
            }
    }
    if (vinPoutZ || symmetricZ) {
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i) {
                const double e = vinPoutZ ? *profile.at(j * nx + i) : 0.0;
                const std::uint64_t first = i + nx * j;
                volume.data[i + volume.px * (j + volume.py * (nz - 1))] -= (*w.at(first) - e) / dz;
            }
    }
}

// Clears all six faces of every solid voxel. Each component is stored at the voxel's low face, so
// the high faces are the low faces of the next voxels E, N and T.
void EFVsimple::zeroSolidFaces(const std::uint8_t* solid)
{
    double* U = u.data();
    double* V = v.data();
    double* W = w.data();
    for (std::uint64_t k = 0; k < nz; ++k)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i) {
                const std::uint64_t P = i + nx * (j + ny * k);
                if (solid[P] == 0)
                    continue;
                U[P] = 0.0;
                V[P] = 0.0;
                W[P] = 0.0;
                // Across a symmetric plane the wrapped face belongs to the
                // other side of the domain and is left alone.
                const std::uint64_t E = i + 1 < nx ? P + 1 : (symmetricX ? P : P + 1 - nx);
                // In the last row the next voxel wraps to j = 0: with nx = 3 and ny = 4, P = 9
                // becomes 9 + 3 - 12 = 0. On a symmetric axis the index falls back to P, whose
                // face is already zero, so the write below does no more.
                const std::uint64_t N = j + 1 < ny ? P + nx : (symmetricY ? P : P + nx - nx * ny);
                const std::uint64_t T = k + 1 < nz ? P + nx * ny : (symmetricZ ? P : P + nx * ny - n);
                U[E] = 0.0;
                V[N] = 0.0;
                W[T] = 0.0;
            }
}

namespace {

// Bits 0 and 1 of the code flag the two walls across the first axis, bits 2 and 3 those across the
// second. Code 7 gives 2 * first + 1 * second.
double wallTerms(unsigned code, double first, double second)
{
    const int a = std::popcount(code & 3U);
    const int b = std::popcount((code >> 2) & 3U);
    return a * first + b * second;
}

} // namespace

// A component gets wall terms only from the two axes across it, in ascending order: here y, then
// z. The code has to be built in that order. Without slip or flat axes, dy = dz = 0.5 and code 5
// give 4 + 4 = 8.
double EFVsimple::wallCoefficientU(unsigned code) const
{
    return wallTerms(code, flatFactorY * slipFactorY / dy2, flatFactorZ * slipFactorZ / dz2);
}

// The low bit pair stands for x walls here, the high pair for z walls.
double EFVsimple::wallCoefficientV(unsigned code) const
{
    return wallTerms(code, flatFactorX * slipFactorX / dx2, flatFactorZ * slipFactorZ / dz2);
}

// The low bit pair stands for x walls here, the high pair for y walls.
double EFVsimple::wallCoefficientW(unsigned code) const
{
    return wallTerms(code, flatFactorX * slipFactorX / dx2, flatFactorY * slipFactorY / dy2);
}

// Scales the flow component of the last layer so that its sum equals inletFlux, after lifting it
// so that no value is negative. Values -1, 1, 2 with a flux of 10 become 0, 2, 3 with sum 5, and
// finally 0, 4, 6.
void EFVsimple::computeOutletProfile(Vector& profile) const
{
    const Vector& comp = flowDir == 0 ? u : (flowDir == 1 ? v : w);
    // Cells of the last layer along the flow axis, in plane order.
    std::uint64_t na = 0, nb = 0, strideA = 0, strideB = 0, offset = 0;
    // The a index runs fastest and the profile is stored at b * na + a, the layout
    // fillPoissonSource expects.
    if (flowDir == 0) {
        na = ny; nb = nz; strideA = nx; strideB = nx * ny; offset = nx - 1;
    } else if (flowDir == 1) {
        na = nx; nb = nz; strideA = 1; strideB = nx * ny; offset = nx * (ny - 1);
    } else {
        na = nx; nb = ny; strideA = 1; strideB = nx; offset = nx * ny * (nz - 1);
    }
    double S = 0.0;
    double m = 0.0;
    for (std::uint64_t b = 0; b < nb; ++b)
        for (std::uint64_t a = 0; a < na; ++a) {
            const double value = *comp.at(offset + a * strideA + b * strideB);
            S += value;
            m = std::min(m, value);
        }
    const double shift = m < 0.0 ? -m : 0.0;
    // S turns into the sum of the shifted values without a second pass: subtracting the count
    // times the negative m adds the shift once per cell.
    if (m < 0.0)
        S -= static_cast<double>(na * nb) * m;
    // Shifted values are not negative, so apart from rounding S is zero only when all values are
    // equal and none is positive.
    if (S <= 0.0)
        logError("The outlet plane carries no flow, so the outlet velocities cannot take over the inlet flux.\n");
    for (std::uint64_t b = 0; b < nb; ++b)
        for (std::uint64_t a = 0; a < na; ++a) {
            const double value = *comp.at(offset + a * strideA + b * strideB);
            *profile.at(b * na + a) = inletFlux / S * (value + shift);
        }
}

// Raises alpha to the power e and to 1 / e, where e compares the mean of norms a and b with c. For
// alpha between 0 and 1 one result lies above alpha and one below, and the larger is preferred.
// With a = b = 4, c = 1 and alpha = 0.5, e is 2 and the candidates are 0.25 and 0.707, so 0.707 is
// returned.
double EFVsimple::adaptVelocityRelaxation(double a, double b, double c, double alpha) const
{
    const double e = std::sqrt((a + b) * 0.5 / c);
    const double alpha1 = std::pow(alpha, e);
    const double alpha2 = std::pow(alpha, 1.0 / e);
    // The limit 0.98 can rule out the larger candidate: alpha = 0.97 with e = 2 gives 0.985, so
    // 0.941 is taken. Comparisons with NaN are false, so norms that are all zero leave alpha
    // unchanged.
    const bool valid1 = alpha1 > 0.0 && alpha1 < 0.98;
    const bool valid2 = alpha2 > 0.0 && alpha2 < 0.98;
    double result = alpha;
    if (valid1 && valid2)
        result = std::max(alpha1, alpha2);
    else if (valid1)
        result = alpha1;
    else if (valid2)
        result = alpha2;
    logMessage("normrV = %e normrU = %e normrw = %e alfV1 = %e alfV2 = %e alfV=%e new = %e\n", a, b, c, alpha1,
               alpha2, alpha, result);
    return result;
}

// One forward elimination step for a tridiagonal line whose ends are coupled. Rows have to come in
// the order 0, 1, 2 and so on, as each uses the stored results of the one before. Afterwards x[i]
// = D[i] - C[i] x[i+1] - G[i] x[last]. Meanwhile q, r and s carry the last row's diagonal,
// coupling and right side; the signs fit a coupling passed in negated.
void solveTridiagonalRow(std::uint64_t i, double a, double b, double c, double d, double* lineD, double* lineC,
                         double* lineG, double& q, double& r, double& s, double& qo, double& ro, double& so)
{
    if (i == 0) {
        if (b == 0.0) {
            // Lines run in parallel inside a row sweep, which carries the
            // first failure out of its region.
            reportFromSweep([] { logError("The tridiagonal solver failed..."); });
            return;
        }
        // Row 0 has no predecessor, so its a couples to the last unknown and starts lineG. With a
        // = c = 1, b = 4 and d = 8 this stores D = 2, C = 0.25 and G = 0.25.
        lineD[0] = d / b;
        lineC[0] = c / b;
        lineG[0] = a / b;
        q = qo;
        r = ro;
        s = so;
        return;
    }
    // Continuing with a = c = 1, b = 4 and d = 9.5, beta is 3.75 and D[1] is (9.5 - 2) / 3.75 = 2.
    const double beta = b - a * lineC[i - 1];
    if (beta == 0.0) {
        reportFromSweep([] { logError("The tridiagonal solver failed..."); });
        return;
    }
    lineD[i] = (d - a * lineD[i - 1]) / beta;
    lineC[i] = c / beta;
    lineG[i] = -lineG[i - 1] * a / beta;
    // All three updates need the old r, so the results go to qo, ro and so first and are copied
    // back only afterwards.
    qo = q + lineG[i - 1] * r;
    ro = -r * lineC[i - 1];
    so = s + r * lineD[i - 1];
    q = qo;
    r = ro;
    s = so;
}

bool fileExists(const std::string& name)
{
    // The error_code overload does not throw on a failed query, for instance an unreadable path;
    // it returns false. Directories count as existing too.
    std::error_code ec;
    return std::filesystem::exists(name, ec);
}

} // namespace tessaro::pdesolver
