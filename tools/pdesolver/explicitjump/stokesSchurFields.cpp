// Body forces and whole-field operations of the explicit-jump Stokes operator.
#include "tools/pdesolver/explicitjump/stokesSchur.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tessaro::pdesolver {

namespace {

// Logs the text and then throws it, so code after a failed check never runs with bad input.
[[noreturn]] void fatal(const std::string& text)
{
    logError("%s", text.c_str());
    throw std::runtime_error(text);
}

} // namespace

// Writes the forces straight into U, V and W, so whatever the three fields held before is lost. A
// given forceFile wins over fx, fy and fz and supplies one x, y, z triple of doubles per voxel, in
// index order. A null interfaceOut skips the final gathering step.
void stokesSchur::setBodyForces(double fx, double fy, double fz, std::FILE* forceFile, Vector* interfaceOut)
{
    if (forceFile) {
        forcesFromFile = true;
        // Rewinding first lets the same open file be passed in again on a later call.
        std::fseek(forceFile, 0, SEEK_SET);
        std::int16_t sizes[3] = {0, 0, 0};
        if (std::fread(sizes, sizeof(std::int16_t), 3, forceFile) != 3
            || static_cast<std::uint64_t>(sizes[0]) != dims[0] || static_cast<std::uint64_t>(sizes[1]) != dims[1]
            || static_cast<std::uint64_t>(sizes[2]) != dims[2] || sizes[0] < 0 || sizes[1] < 0 || sizes[2] < 0)
            fatal("The dimensions of input forces are not in agreement with the geometry!\n");
        double triple[3];
        for (std::uint64_t c = 0; c < N; ++c) {
            // A file that ends early would leave forces undefined.
            if (std::fread(triple, sizeof(double), 3, forceFile) != 3)
                fatal("The input force file is shorter than its dimensions announce!\n");
            *U.at(c) = triple[0];
            *V.at(c) = triple[1];
            *W.at(c) = triple[2];
        }
    } else {
        forcesFromFile = false;
        U.fill(fx);
        V.fill(fy);
        W.fill(fz);
    }
    // Solid faces are cleared before the sum is taken, so forces inside the solid do not enter the
    // balance.
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t d = static_cast<std::size_t>(axis);
        double* f = field(axis).data();
        for (std::uint64_t i = 0; i < solidFaces[d].count(); ++i)
            f[solidFaces[d].entry(i)] = 0.0;
        // The pore's body force is carried by equal and opposite forces on the solid surface.
        if (nS[d] > 0) {
            // A component whose forces sum to 12 over 4 surface faces puts -3 on each of them. The
            // test above avoids a division by zero when an axis has no surface faces.
            const double share = -field(axis).sum(0, N) / static_cast<double>(nS[d]);
            for (std::uint64_t i = 0; i < nS[d]; ++i)
                f[surfaceFaces[d].entry(i)] = share;
        }
    }
    if (!interfaceOut)
        return;
    // The running index k packs the axes one after another, with normal before tangential faces in
    // explicit-jump mode. interfaceForces uses the same order, so entries of the two vectors
    // correspond index by index.
    std::uint64_t k = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t d = static_cast<std::size_t>(axis);
        const double* f = field(axis).data();
        if (isEJ()) {
            for (std::uint64_t i = 0; i < nN[d]; ++i)
                *interfaceOut->at(k++) = f[normalFaces[d].entry(i)];
            for (std::uint64_t i = 0; i < nT[d]; ++i)
                *interfaceOut->at(k++) = f[tangentialFaces[d].entry(i)];
        } else {
            for (std::uint64_t i = 0; i < nS[d]; ++i)
                *interfaceOut->at(k++) = f[surfaceFaces[d].entry(i)];
        }
    }
}

// Computes the whole velocity and pressure field for the interface unknowns x. setBodyForces
// assigns instead of adding, so it has to run before spreadForces, or forces already spread into
// U, V and W would be overwritten.
void stokesSchur::computeField(const Vector& x, double fx, double fy, double fz, std::FILE* forceFile)
{
    U.fill(0.0);
    V.fill(0.0);
    W.fill(0.0);
    P.fill(0.0);
    setBodyForces(fx, fy, fz, forceFile, nullptr);
    spreadForces(x, false);
    solveStokes(nullptr, true, false);
}

// Evaluates the discrete momentum balance at the interface faces from the current U, V, W and P,
// so a solved field must be in place first. The fields themselves are not changed.
void stokesSchur::interfaceForces(Vector& out) const
{
    const std::uint64_t nx = dims[0], ny = dims[1], nz = dims[2];
    // Index of the neighbour one voxel along an axis, wrapping periodically: with nx = 4, stepping
    // by -1 from x = 0 gives x = 3.
    auto step = [&](std::uint64_t c, int axis, int s) {
        std::uint64_t x = c % nx, y = (c / nx) % ny, z = c / planeSize;
        if (axis == 0)
            x = s > 0 ? (x + 1 == nx ? 0 : x + 1) : (x == 0 ? nx - 1 : x - 1);
        else if (axis == 1)
            y = s > 0 ? (y + 1 == ny ? 0 : y + 1) : (y == 0 ? ny - 1 : y - 1);
        else
            z = s > 0 ? (z + 1 == nz ? 0 : z + 1) : (z == 0 ? nz - 1 : z - 1);
        return x + nx * (y + ny * z);
    };
    // Discrete -(total force) = Lap u - grad p at the face.
    auto value = [&](int d, std::uint64_t c) {
        const double* u = field(d).data();
        double sum = 0.0;
        for (int e = 0; e < 3; ++e) {
            const double he = h[static_cast<std::size_t>(e)];
            sum += (u[step(c, e, -1)] - 2.0 * u[c] + u[step(c, e, 1)]) / (he * he);
        }
        // The face of voxel c lies between c and its lower neighbour along d, so the pressure
        // difference spans exactly one voxel width.
        return sum + (*P.at(step(c, d, -1)) - *P.at(c)) / h[static_cast<std::size_t>(d)];
    };
    std::uint64_t k = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const std::size_t d = static_cast<std::size_t>(axis);
        if (isEJ()) {
            for (std::uint64_t i = 0; i < nN[d]; ++i)
                *out.at(k++) = value(axis, static_cast<std::uint64_t>(normalFaces[d].entry(i)));
            for (std::uint64_t i = 0; i < nT[d]; ++i)
                *out.at(k++) = value(axis, static_cast<std::uint64_t>(tangentialFaces[d].entry(i)));
        } else {
            for (std::uint64_t i = 0; i < nS[d]; ++i)
                *out.at(k++) = value(axis, static_cast<std::uint64_t>(surfaceFaces[d].entry(i)));
        }
    }
}

// Returns the pressure factor, the velocity factor and the inverse Reynolds number, in that order.
// Factors stored in the header take precedence, but only if both are present; the inverse Reynolds
// number always comes from the current run's settings.
std::array<double, 3> stokesSchur::restartScaleFactors(const StringMap& header, double stored) const
{
    const double Fa = bodyForce[static_cast<std::size_t>(flowAxis)];
    const double na = static_cast<double>(dims[static_cast<std::size_t>(flowAxis)]);
    double u0 = std::sqrt(pressureDifference / Fa / density / na);
    if (meanVelocityGiven)
        u0 = meanVelocityValue;
    const double inverseReynolds = viscosity / u0 / voxelLength / density;
    if (header.contains("Info:ScaleFactorPressure") && header.contains("Info:ScaleFactorVelocity"))
        return {header.getDouble("Info:ScaleFactorPressure", 1.0), header.getDouble("Info:ScaleFactorVelocity", 1.0),
                inverseReynolds};
    // With a given mean velocity, both factors follow the stored pressure drop: stored 0.04
    // against 0.02 gives sp = 2, or 4 on a mirrored grid, and the velocity factor is u0 times
    // that.
    if (meanVelocityGiven) {
        double sp = stored / pressureDifference;
        if (mirrorAxis != 0)
            sp *= 2.0;
        return {sp, u0 * sp, inverseReynolds};
    }
    return {1.0, u0, inverseReynolds};
}

namespace {

// Copies layer `from` of every line along axis a onto layers [first, end).
void copyLayers(Vector* fields[4], const std::array<std::uint64_t, 3>& dims, int a, std::uint64_t from,
                std::uint64_t first, std::uint64_t end)
{
    const std::size_t A = static_cast<std::size_t>(a);
    // Distance in the linear index between two consecutive layers along a. The loops below
    // collapse axis a to a single pass, so base is the first voxel of each line.
    const std::uint64_t stride = a == 0 ? 1 : a == 1 ? dims[0] : dims[0] * dims[1];
    for (std::uint64_t z = 0; z < (a == 2 ? 1 : dims[2]); ++z)
        for (std::uint64_t y = 0; y < (a == 1 ? 1 : dims[1]); ++y)
            for (std::uint64_t x = 0; x < (a == 0 ? 1 : dims[0]); ++x) {
                const std::uint64_t base = x + dims[0] * (y + dims[1] * z);
                for (Vector* f : {fields[0], fields[1], fields[2], fields[3]}) {
                    const double v = *f->at(base + from * stride);
                    for (std::uint64_t l = first; l < end && l < dims[A]; ++l)
                        *f->at(base + l * stride) = v;
                }
            }
}

} // namespace

// Fills the inlet layers with the first layer behind them: for il = 3, layer 3 is copied onto
// layers 0, 1 and 2. Nothing happens if no layer would be left to copy from.
void stokesSchur::extrapolateInletLayers()
{
    const std::uint64_t il = static_cast<std::uint64_t>(inletLength);
    if (il == 0 || il >= dims[static_cast<std::size_t>(flowAxis)])
        return;
    Vector* fields[4] = {&U, &V, &W, &P};
    copyLayers(fields, dims, flowAxis, il, 0, il);
}

void stokesSchur::extrapolateOutletLayers()
{
    const std::uint64_t ol = static_cast<std::uint64_t>(outletLength);
    const std::uint64_t na = dims[static_cast<std::size_t>(flowAxis)];
    if (ol == 0 || ol >= na)
        return;
    Vector* fields[4] = {&U, &V, &W, &P};
    // For na = 10 and ol = 3, layer 6 is copied onto layers 7 to 9. The guard above also keeps na
    // - ol - 1 from wrapping below zero.
    copyLayers(fields, dims, flowAxis, na - ol - 1, na - ol, na);
}

// Keeps the lower half of the grid along axis and updates the extents, N and planeSize that other
// methods index with.
void stokesSchur::unmirror(int axis)
{
    // The old extents are still needed to address the source fields, whose row and plane strides
    // differ from the halved grid's.
    const std::array<std::uint64_t, 3> old = dims;
    dims[static_cast<std::size_t>(axis)] /= 2;
    N = dims[0] * dims[1] * dims[2];
    planeSize = dims[0] * dims[1];
    Vector* fields[4] = {&U, &V, &W, &P};
    for (int i = 0; i < 4; ++i) {
        scratch[i].resize(N);
        for (std::uint64_t z = 0; z < dims[2]; ++z)
            for (std::uint64_t y = 0; y < dims[1]; ++y)
                for (std::uint64_t x = 0; x < dims[0]; ++x)
                    *scratch[i].at(x + dims[0] * (y + dims[1] * z)) = *fields[i]->at(x + old[0] * (y + old[1] * z));
        fields[i]->assign(scratch[i]);
        scratch[i] = Vector();
    }
    // Each no-slip axis leaves one layer out of the average: 10 x 10 x 20 with no-slip in x counts
    // 9 * 10 * 20 = 1800 voxels.
    averagingCount = 1;
    for (std::size_t a = 0; a < 3; ++a)
        averagingCount *= dims[a] - (noSlip[a] ? 1 : 0);
}

// Shifts the pressure to zero mean over the pore voxels and then scales it. Solid values are
// zeroed first so that the sum over the whole grid equals the pore sum.
void stokesSchur::normalisePressure(double factor)
{
    double* p = P.data();
    for (std::uint64_t i = 0; i < solidVoxels.count(); ++i)
        p[solidVoxels.entry(i)] = 0.0;
    const std::uint64_t pores = N - solidVoxels.count();
    // Pore pressures 2 and 4 have mean 3 and become -1 and 1 before scaling. A grid without pores
    // uses 0 to avoid dividing by zero.
    const double m = pores > 0 ? P.sum(0, N) / static_cast<double>(pores) : 0.0;
    P.subtractScalar(m);
    P.scale(factor);
    // The subtraction also shifted the solid voxels to -m, so they are reset.
    for (std::uint64_t i = 0; i < solidVoxels.count(); ++i)
        p[solidVoxels.entry(i)] = 0.0;
}

} // namespace tessaro::pdesolver
