#pragma once

#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include <fftw3.h>

#include <array>
#include <cstdio>
#include <cstdint>
#include <vector>

namespace tessaro::pdesolver {
class Vector;
}

namespace tessaro::pdesolver::mpi {

// The periodic 3-D volume of doubles of the MPI build, cut into slabs of
// x-planes like OverlapVolume, with a direct solver of the seven-point
// discrete Poisson equation. Value (own plane i, y, z) lies at
// z + nzp · (y + nyp · i); rows ny ... nyp - 1 and columns nz ... nzp - 1 are
// padding that carries spectral data during a solve.
//
// The solve transforms each own plane along z and y, moves one plane at a time
// between the processes with MPI_Alltoall (every process then holds nyp / P
// rows of every plane), transforms each gathered x pencil, divides it by the
// eigenvalue sums and goes back the same way: the extra memory is one plane
// and one pencil. Every operation that communicates is collective: all
// processes call it in the same order, also those that own no plane.
//
// x and y are periodic; z is periodic (type 0) or zero outside the grid
// through sine transforms (type 1: zero on the nodes one cell outside both
// ends, type 2: odd about the end faces). Other types are refused.
class FFTVolume
{
public:
    // Fatal through logError: a boundary type not built, a failed
    // allocation ("FFTVolume fail to allocate memory %lu!\n"), a plane block
    // too large for one MPI message, a plan the FFT library cannot make.
    FFTVolume(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double hx, double hy, double hz, bool estimate,
              int typeX, int typeY, int typeZ, int mirrorAxis);
    ~FFTVolume();
    FFTVolume(const FFTVolume&) = delete;
    FFTVolume& operator=(const FFTVolume&) = delete;

    // Padded row count: 2 · floor(ny / 2) + 2, raised to a multiple of P so
    // that every block of a plane exchange has the same size.
    static std::uint64_t paddedRows(std::uint64_t ny, int processCount);
    // Padded row length in doubles: 2 · floor(nz / 2) + 2, room for the
    // nz / 2 + 1 complex coefficients of the z transform.
    static std::uint64_t paddedColumns(std::uint64_t nz);

    // Every value of the local storage, padding included, to value.
    void clear(double value = 0.0);

    // Replaces the own values f by the periodic solution u of
    // sum over axes of (u(+1) - 2u + u(-1)) / h^2 = f. The zero mode is divided
    // by N only, so u keeps the mean of f. forward false: the volume already
    // holds spectral values; backward false: the result stays spectral.
    // Collective; returns true.
    bool applyPoisson(bool forward = true, bool backward = true);

    // Adds to every own cell the periodic divergence of the staggered face
    // velocities (component on the low face of each cell): (U(x+1) - U(x))/hx
    // + (V(y+1) - V(y))/hy + (W(z+1) - W(z))/hz. U(x+1) of the last own plane
    // is U's upper overlap plane (plane 0 with one process), so U's overlaps
    // must be current. No communication.
    void addDivergence(const OverlapVolumeD& u, const OverlapVolumeD& v, const OverlapVolumeD& w, double hx,
                       double hy, double hz);
    // addDivergence, then for each axis a whose given or closed flag is set the
    // flux through the domain's upper end face, which the periodic form took
    // from face 0, is replaced by the face value (given) or by 0 (closed
    // only). Face values: x at z + nz · y, y at z + nz · l, z at y + ny · l,
    // l the local plane of U counting its lower overlap.
    void addDivergenceBounded(const OverlapVolumeD& u, const OverlapVolumeD& v, const OverlapVolumeD& w, double hx,
                              double hy, double hz, const std::array<bool, 3>& given,
                              const std::array<bool, 3>& closed, const Vector& faceValues);

    // Own planes of target <- own values, then target's overlaps exchanged.
    // Fatal "The size of FFT volume is not equal to Overlap volume!" on every
    // process (CollectiveError) when the extents differ. Collective.
    void copyToOverlap(OverlapVolumeD& target) const;
    // Own values <- source's own planes; the same size check.
    void copyFromOverlap(const OverlapVolumeD& source);

    // Own values become the central difference of field along x, y or z:
    // (next - previous) · 0.5 / h, periodic in y and z, the overlap planes in
    // x (periodic with one process). field is scratch: copyToOverlap first.
    // Collective.
    void centralDifferenceX(OverlapVolumeD& field, double h);
    void centralDifferenceY(OverlapVolumeD& field, double h);
    void centralDifferenceZ(OverlapVolumeD& field, double h);
    // Own values += (field(q) - field(q - e_axis)) / h, axis 0, 1, 2; the
    // previous x plane of the first own plane is field's lower overlap (plane
    // nx - 1 with one process). Another axis changes nothing. Local.
    void addBackwardDifference(const OverlapVolumeD& field, double h, int axis);
    void shift(double c);
    // Every own value times factor. Local.
    void scale(double factor);
    // c added to every own value. Local.
    void addConstant(double c);
    // Ramp along axis d between the end values a and b (delta = b - a):
    // value · delta + a + (q + 0.5) · delta · h, and its inverse; another axis
    // only scales. Local.
    void addRamp(int d, double a, double b);
    void removeRamp(int d, double a, double b);
    // Means over the end faces of the unmirrored half (the mirrored axis
    // counts n / 2). Collective.
    double meanLowerFaceX() const;
    double meanUpperFaceX() const;
    double meanLowerFaceY() const;
    double meanUpperFaceY() const;
    double meanLowerFaceZ() const;
    double meanUpperFaceZ() const;
    // Layer means along an axis over the unmirrored half, into out (resized).
    // Collective.
    void profileX(std::vector<double>& out) const;
    void profileY(std::vector<double>& out) const;
    void profileZ(std::vector<double>& out) const;
    // Own values minus the global mean over nx · ny · nz. Collective.
    void subtractMean();
    // Sum of the own values; no communication.
    double localSum() const;
    // P + 1 entries: the first plane of every process, then nx.
    void slabOffsets(std::vector<std::uint64_t>& offsets) const { offsets = m_offsets; }
    // The box [x0, x1) × [y0, y1) × [z0, z1) to file on rank 0, x fastest,
    // as floats or doubles, gathered one z plane at a time (tag 4). Every
    // write is checked: the result is rank 0's success, on every process.
    // Collective; the other processes' file is not used. A caller that
    // writes a field computed for another slab volume books the time under
    // that volume's timer name.
    bool write(std::FILE* file, bool asFloat, std::uint64_t x0, std::uint64_t x1, std::uint64_t y0,
               std::uint64_t y1, std::uint64_t z0, std::uint64_t z1,
               const char* timerName = "FFTVolume::write()") const;

    std::uint64_t nx() const { return m_nx; }
    std::uint64_t ny() const { return m_ny; }
    std::uint64_t nz() const { return m_nz; }
    std::uint64_t nyp() const { return m_nyp; }
    std::uint64_t nzp() const { return m_nzp; }
    // Periods of the eigenvalues: n (type 0), 2n + 2 (type 1), 2n (type 2);
    // N = lx · ly · lz, the factor of the unnormalised transforms.
    std::uint64_t lx() const { return m_lx; }
    std::uint64_t ly() const { return m_ly; }
    std::uint64_t lz() const { return m_lz; }
    double normalisation() const { return m_normalisation; }
    // Own plane count and the global index of the first own plane.
    std::uint64_t localCount() const { return m_counts[static_cast<std::size_t>(m_rank)]; }
    std::uint64_t slabOffset() const { return m_offsets[static_cast<std::size_t>(m_rank)]; }
    double& at(std::uint64_t i, std::uint64_t y, std::uint64_t z) { return m_data[z + m_nzp * (y + m_nyp * i)]; }
    const double& at(std::uint64_t i, std::uint64_t y, std::uint64_t z) const
    {
        return m_data[z + m_nzp * (y + m_nyp * i)];
    }

private:
    void makePlans();
    void initEigenvalues();
    void transposePlane(std::uint64_t i);
    // Divides the gathered pencil of global row c by the eigenvalue sums; the
    // zero mode is only normalised.
    void scalePencil(std::uint64_t c);
    void scalePencilSine(std::uint64_t c);
    bool sineZ() const { return m_typeZ == 1 || m_typeZ == 2; }
    void checkSize(const OverlapVolumeD& field) const;
    // Extent of axis a over the unmirrored half.
    std::uint64_t halfExtent(int a) const;
    template <typename F>
    double ownSum(F&& selected) const;
    void centralDifference(OverlapVolumeD& field, double h, int axis);
    double* plane(std::uint64_t i) { return m_data + m_nyp * m_nzp * i; }

    std::uint64_t m_nx, m_ny, m_nz;
    std::uint64_t m_lx = 0, m_ly = 0, m_lz = 0;
    double m_hx, m_hy, m_hz;
    int m_typeX = 0, m_typeY = 0, m_typeZ = 0;
    int m_mirrorAxis;
    int m_rank = 0;
    int m_size = 1;
    std::vector<std::uint64_t> m_counts;
    std::vector<std::uint64_t> m_offsets; // P + 1 slab starts
    std::uint64_t m_maxCount = 0;
    std::uint64_t m_nyp = 0;
    std::uint64_t m_nzp = 0;
    unsigned m_planFlags = 0;
    // Frequency offsets: 1 on a sine axis, whose frequencies start at 1.
    int m_sx = 0, m_sy = 0, m_sz = 0;
    double m_normalisation = 1.0;
    double* m_data = nullptr;
    double* m_planeBuffer = nullptr;
    double* m_pencil = nullptr;
    fftw_plan m_planZForward = nullptr;
    fftw_plan m_planZBackward = nullptr;
    fftw_plan m_planYForward = nullptr;
    fftw_plan m_planYBackward = nullptr;
    fftw_plan m_planXForward = nullptr;
    fftw_plan m_planXBackward = nullptr;
    fftw_plan m_planZSineForward = nullptr; // sine z only
    fftw_plan m_planZSineBackward = nullptr;
    std::vector<double> m_eigX, m_eigY, m_eigZ;
};

} // namespace tessaro::pdesolver::mpi
