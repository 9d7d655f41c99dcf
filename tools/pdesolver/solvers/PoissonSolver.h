#pragma once

#include "tools/pdesolver/Vector.h"

#include <fftw3.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::pdesolver {

class PoissonSolver;

// Boundary codes per axis: 0 periodic, 1 zero on the nodes one cell outside
// the box (DST-I), 3 zero on the box faces (DST-II forward, DST-III back).
//
// buffer: nx*ny*nz cells of two doubles (FFT library allocation), cell
// (i, j, k) at 2*(i + nx*(j + ny*k)), its value in the first double. The
// plans are made in place on it, so the caller keeps it alive and unmoved.
// planFlags: FFTW_ESTIMATE or FFTW_MEASURE (measuring overwrites the buffer).
// border: cells added before and after the grid, x low, x high, y low, ...
// Returns 0; a failing thread set-up or plan is fatal.
int poisson_init(PoissonSolver& solver, const std::array<std::uint64_t, 3>& dims,
                 const std::array<std::int32_t, 6>& border, const std::array<double, 3>& spacing,
                 const std::array<std::int32_t, 3>& boundary, double scale, int threads,
                 double* buffer, unsigned planFlags);

// Inverse of the seven-point discrete Laplacian on a box with periodic or
// odd-symmetric axes, by in-place fast transforms on a caller-owned buffer.
// solve runs its planes and rows on the `threads` of poisson_init.
class PoissonSolver
{
public:
    PoissonSolver() = default;
    ~PoissonSolver();

    PoissonSolver(const PoissonSolver&) = delete;
    PoissonSolver& operator=(const PoissonSolver&) = delete;

    // Replaces the field f in the buffer by u with Lap(u) = f. With every axis
    // periodic the mean of f passes through unchanged into u.
    void solve(double* buffer);
    // Frees the eigenvalues and plans; safe to call twice.
    void release();

    std::uint64_t nx = 0, ny = 0, nz = 0; // including the border cells
    std::int32_t countX = 0, countY = 0, countZ = 0;
    std::uint64_t Lx = 0, Ly = 0, Lz = 0; // logical transform lengths
    std::int32_t xShift = 0, yShift = 0, zShift = 0;
    std::int32_t sineRank = 0, fftRank = 0;
    double norm = 1.0;

private:
    friend int poisson_init(PoissonSolver&, const std::array<std::uint64_t, 3>&,
                            const std::array<std::int32_t, 6>&, const std::array<double, 3>&,
                            const std::array<std::int32_t, 3>&, double, int, double*, unsigned);

    Vector m_eigenY, m_eigenX, m_eigenZ;
    // The transform runs axis by axis: the x and y axes plane by plane on
    // the buffer, the z axis on rows (fixed y) gathered into a buffer per
    // thread. Sine plans act on the x-y plane before the complex ones; the
    // row plans are the z axis. Plane plans come in two alignments when
    // consecutive planes differ in the FFT library's alignment.
    fftw_plan m_planeSineForward[2] = {nullptr, nullptr};
    fftw_plan m_planeSineBackward[2] = {nullptr, nullptr};
    fftw_plan m_planeFftForward[2] = {nullptr, nullptr};
    fftw_plan m_planeFftBackward[2] = {nullptr, nullptr};
    fftw_plan m_rowForward = nullptr;
    fftw_plan m_rowBackward = nullptr;
    int m_planeVariants = 1;
    int m_threads = 1;
    bool m_zeroMode = false;
    std::vector<double*> m_rows; // gathered z rows, one per thread
    bool m_threadsAcquired = false;
};

} // namespace tessaro::pdesolver
