/*
 * Differences, rescales, averages and writes out the values of the slab volume. Loops run over the
 * own planes with y < ny and z < nz, so the padding is neither read nor changed here. The face
 * means and the y and z profiles take a local sum from ownSum and join it with sumOverAll, so
 * every process must enter them, while scaling, ramps and the backward difference stay local.
 * write passes slabs to rank 0, which alone touches the file.
 */
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"

#include "tools/pdesolver/TimerScope.h"

#include <mpi.h>

#include <vector>

namespace tessaro::pdesolver::mpi {

namespace {

// Every process gets the same total and must take part, with 0.0 if it owns nothing that counts.
// The last digits may change with the process count, because each slab is summed first.
double sumOverAll(double local)
{
    double global = 0.0;
    MPI_Allreduce(&local, &global, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return global;
}

constexpr int fieldWriteTag = 4;

} // namespace

// Mirror axes are numbered from 1: m_mirrorAxis 2 with ny = 8 gives 4 for a = 1, while x and z
// stay whole. An odd extent rounds down.
std::uint64_t FFTVolume::halfExtent(int a) const
{
    const std::uint64_t n = a == 0 ? m_nx : (a == 1 ? m_ny : m_nz);
    return m_mirrorAxis == a + 1 ? n / 2 : n;
}

// selected is asked with the global x index, but the data is read with the local i; y and z agree
// because only x is split. Each call walks the whole own slab, however few cells are selected.
template <typename F>
double FFTVolume::ownSum(F&& selected) const
{
    double sum = 0.0;
    const std::uint64_t first = slabOffset();
    for (std::uint64_t i = 0; i < localCount(); ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z)
                if (selected(first + i, y, z))
                    sum += at(i, y, z);
    return sum;
}

void FFTVolume::centralDifference(OverlapVolumeD& field, double h, int axis)
{
    checkSize(field);
    // The exchange stands outside the loop so that a process with no planes still joins it. From
    // here on the old values are read from field, which lets at() be overwritten in place.
    copyToOverlap(field);
    const std::uint64_t lower = field.lowerOverlap();
    const std::uint64_t own = localCount();
    for (std::uint64_t i = 0; i < own; ++i) {
        // With lower 0 and i 0 the unsigned previous wraps to a huge number; the branch below
        // replaces it for axis 0, and the other axes do not use it.
        std::uint64_t previous = lower + i - 1, next = lower + i + 1;
        if (axis == 0 && lower == 0) { // one process: the global ends wrap
            previous = i == 0 ? m_nx - 1 : i - 1;
            next = i + 1 == m_nx ? 0 : i + 1;
        }
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z) {
                double difference = 0.0;
                if (axis == 0) {
                    difference = *field.at(next, y, z) - *field.at(previous, y, z);
                } else if (axis == 1) {
                    difference = *field.at(lower + i, y + 1 == m_ny ? 0 : y + 1, z) -
                                 *field.at(lower + i, y == 0 ? m_ny - 1 : y - 1, z);
                } else {
                    difference = *field.at(lower + i, y, z + 1 == m_nz ? 0 : z + 1) -
                                 *field.at(lower + i, y, z == 0 ? m_nz - 1 : z - 1);
                }
                // The neighbours lie 2h apart, hence the half: values 5 and 1 with h = 0.5 give 4
                // · 0.5 / 0.5 = 4.
                at(i, y, z) = difference * 0.5 / h;
            }
    }
}

void FFTVolume::centralDifferenceX(OverlapVolumeD& field, double h)
{
    centralDifference(field, h, 0);
}

void FFTVolume::centralDifferenceY(OverlapVolumeD& field, double h)
{
    centralDifference(field, h, 1);
}

void FFTVolume::centralDifferenceZ(OverlapVolumeD& field, double h)
{
    centralDifference(field, h, 2);
}

// Unlike the central differences this adds to the values and does not refresh field's overlaps, so
// for axis 0 the caller must have them current.
void FFTVolume::addBackwardDifference(const OverlapVolumeD& field, double h, int axis)
{
    if (axis < 0 || axis > 2)
        return;
    const std::uint64_t lower = field.lowerOverlap();
    for (std::uint64_t i = 0; i < localCount(); ++i) {
        const std::uint64_t l = lower + i;
        // A lower overlap of 0 means no plane is stored below plane 0, so the last global plane
        // stands in; otherwise l - 1 at i = 0 is the overlap plane.
        const std::uint64_t previousPlane = (lower == 0 && i == 0) ? m_nx - 1 : l - 1;
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z) {
                double previous = 0.0;
                if (axis == 0)
                    previous = *field.at(previousPlane, y, z);
                else if (axis == 1)
                    previous = *field.at(l, y == 0 ? m_ny - 1 : y - 1, z);
                else
                    previous = *field.at(l, y, z == 0 ? m_nz - 1 : z - 1);
                at(i, y, z) += (*field.at(l, y, z) - previous) / h;
            }
    }
}

void FFTVolume::shift(double c)
{
    for (std::uint64_t i = 0; i < localCount(); ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z)
                at(i, y, z) += c;
}

void FFTVolume::scale(double factor)
{
    for (std::uint64_t i = 0; i < localCount(); ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z)
                at(i, y, z) *= factor;
}

void FFTVolume::addConstant(double c)
{
    for (std::uint64_t i = 0; i < localCount(); ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z)
                at(i, y, z) += c;
}

// The value is scaled by b - a, then the line through the cell centres (q + 0.5) · h is added.
// With a = 1, b = 3, h = 0.25, q = 0 and value 0.5 the result is 1 + 1 + 0.25 = 2.25. The line
// spans a to b only if n · h is 1.
void FFTVolume::addRamp(int d, double a, double b)
{
    const double delta = b - a;
    const double h = d == 0 ? m_hx : (d == 1 ? m_hy : m_hz);
    const std::uint64_t first = slabOffset();
    for (std::uint64_t i = 0; i < localCount(); ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z) {
                double& value = at(i, y, z);
                // For such an axis h has fallen through to m_hz and means nothing, so the ramp
                // term is skipped.
                if (d < 0 || d > 2) {
                    value *= delta;
                    continue;
                }
                const double q = static_cast<double>(d == 0 ? first + i : (d == 1 ? y : z));
                value = value * delta + a + (q + 0.5) * delta * h;
            }
}

// Takes the offset off first and then the scale, the reverse of addRamp: 2.25 from its example
// gives (2.25 - 1.25) / 2 = 0.5. a and b must differ, since their difference is the divisor.
void FFTVolume::removeRamp(int d, double a, double b)
{
    const double delta = b - a;
    const double h = d == 0 ? m_hx : (d == 1 ? m_hy : m_hz);
    const std::uint64_t first = slabOffset();
    for (std::uint64_t i = 0; i < localCount(); ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z) {
                double& value = at(i, y, z);
                if (d < 0 || d > 2) {
                    value /= delta;
                    continue;
                }
                const double q = static_cast<double>(d == 0 ? first + i : (d == 1 ? y : z));
                value = (value - (a + (q + 0.5) * delta * h)) / delta;
            }
}

double FFTVolume::meanLowerFaceX() const
{
    const std::uint64_t e1 = halfExtent(1), e2 = halfExtent(2);
    return sumOverAll(ownSum([&](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return x == 0 && y < e1 && z < e2; })) /
           static_cast<double>(e1 * e2);
}

// The upper face is the last plane of the unmirrored half: with x mirrored and nx = 8 it is plane
// 3, not 7. Comparing x + 1 with e0 avoids the unsigned wrap of e0 - 1.
double FFTVolume::meanUpperFaceX() const
{
    const std::uint64_t e0 = halfExtent(0), e1 = halfExtent(1), e2 = halfExtent(2);
    return sumOverAll(ownSum([&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
               return x + 1 == e0 && y < e1 && z < e2;
           })) /
           static_cast<double>(e1 * e2);
}

double FFTVolume::meanLowerFaceY() const
{
    const std::uint64_t e0 = halfExtent(0), e2 = halfExtent(2);
    return sumOverAll(ownSum([&](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return y == 0 && x < e0 && z < e2; })) /
           static_cast<double>(e0 * e2);
}

double FFTVolume::meanUpperFaceY() const
{
    const std::uint64_t e0 = halfExtent(0), e1 = halfExtent(1), e2 = halfExtent(2);
    return sumOverAll(ownSum([&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
               return y + 1 == e1 && x < e0 && z < e2;
           })) /
           static_cast<double>(e0 * e2);
}

double FFTVolume::meanLowerFaceZ() const
{
    const std::uint64_t e0 = halfExtent(0), e1 = halfExtent(1);
    return sumOverAll(ownSum([&](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return z == 0 && x < e0 && y < e1; })) /
           static_cast<double>(e0 * e1);
}

double FFTVolume::meanUpperFaceZ() const
{
    const std::uint64_t e0 = halfExtent(0), e1 = halfExtent(1), e2 = halfExtent(2);
    return sumOverAll(ownSum([&](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
               return z + 1 == e2 && x < e0 && y < e1;
           })) /
           static_cast<double>(e0 * e1);
}

void FFTVolume::profileX(std::vector<double>& out) const
{
    const std::uint64_t e0 = halfExtent(0), e1 = halfExtent(1), e2 = halfExtent(2);
    std::vector<double> local(e0, 0.0);
    const std::uint64_t first = slabOffset();
    for (std::uint64_t i = 0; i < localCount(); ++i) {
        if (first + i >= e0)
            continue;
        double sum = 0.0;
        for (std::uint64_t y = 0; y < e1; ++y)
            for (std::uint64_t z = 0; z < e2; ++z)
                sum += at(i, y, z);
        local[first + i] = sum / static_cast<double>(e1 * e2);
    }
    out.assign(e0, 0.0);
    MPI_Allreduce(local.data(), out.data(), static_cast<int>(e0), MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
}

// A y layer is spread over the slabs, so each entry costs a walk over the own slab and a
// reduction. All processes loop to the same e1, which keeps the reductions matched.
void FFTVolume::profileY(std::vector<double>& out) const
{
    const std::uint64_t e0 = halfExtent(0), e1 = halfExtent(1), e2 = halfExtent(2);
    out.assign(e1, 0.0);
    for (std::uint64_t y = 0; y < e1; ++y)
        out[y] = sumOverAll(ownSum([&](std::uint64_t x, std::uint64_t yy, std::uint64_t z) {
                     return yy == y && x < e0 && z < e2;
                 })) /
                 static_cast<double>(e0 * e2);
}

void FFTVolume::profileZ(std::vector<double>& out) const
{
    const std::uint64_t e0 = halfExtent(0), e1 = halfExtent(1), e2 = halfExtent(2);
    out.assign(e2, 0.0);
    for (std::uint64_t z = 0; z < e2; ++z)
        out[z] = sumOverAll(ownSum([&](std::uint64_t x, std::uint64_t y, std::uint64_t zz) {
                     return zz == z && x < e0 && y < e1;
                 })) /
                 static_cast<double>(e0 * e1);
}

double FFTVolume::localSum() const
{
    return ownSum([](std::uint64_t, std::uint64_t, std::uint64_t) { return true; });
}

void FFTVolume::subtractMean()
{
    // The full extents count even with a mirrored axis, to match localSum, which selects every own
    // cell.
    const double mean = sumOverAll(localSum()) / (static_cast<double>(m_nx) * static_cast<double>(m_ny) *
                                                  static_cast<double>(m_nz));
    shift(-mean);
}

bool FFTVolume::write(std::FILE* file, bool asFloat, std::uint64_t x0, std::uint64_t x1, std::uint64_t y0,
                      std::uint64_t y1, std::uint64_t z0, std::uint64_t z1, const char* timerName) const
{
    const TimerScope timer(timerName);
    const std::uint64_t own = localCount();
    // Rank 0 needs room for a full z plane, stored by x and then y, with its own slab at the
    // front; the others hold their slab only.
    std::vector<double> buffer((m_rank == 0 ? m_nx : own) * m_ny, 0.0);
    int written = 1;
    for (std::uint64_t z = z0; z < z1; ++z) {
        for (std::uint64_t i = 0; i < own; ++i)
            for (std::uint64_t y = 0; y < m_ny; ++y)
                buffer[i * m_ny + y] = at(i, y, z);
        if (m_rank != 0) {
            // A process without planes still sends an empty message, as rank 0 waits for one from
            // each. MPI keeps messages of one sender and tag in order, so successive z planes
            // cannot mix.
            MPI_Send(buffer.data(), static_cast<int>(own * m_ny), MPI_DOUBLE, 0, fieldWriteTag, MPI_COMM_WORLD);
            continue;
        }
        for (int r = 1; r < m_size; ++r)
            MPI_Recv(buffer.data() + m_offsets[static_cast<std::size_t>(r)] * m_ny,
                     static_cast<int>(m_counts[static_cast<std::size_t>(r)] * m_ny), MPI_DOUBLE, r, fieldWriteTag,
                     MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        // Once a write has failed the rest of the box is still received, so
        // every process leaves the gather together.
        for (std::uint64_t y = y0; y < y1 && written; ++y)
            for (std::uint64_t x = x0; x < x1 && written; ++x) {
                const double value = buffer[x * m_ny + y];
                if (asFloat) {
                    const auto f = static_cast<float>(value);
                    // A null file counts as a failed write as soon as the box has a value to
                    // write.
                    written = file && std::fwrite(&f, sizeof f, 1, file) == 1;
                } else {
                    written = file && std::fwrite(&value, sizeof value, 1, file) == 1;
                }
            }
    }
    // Only rank 0 knows the outcome; the others still hold their initial 1 here.
    MPI_Bcast(&written, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return written != 0;
}

} // namespace tessaro::pdesolver::mpi
