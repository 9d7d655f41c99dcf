#pragma once

#include <fftw3.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tessaro::pdesolver {

class Vector;

// A padded 3-D volume of doubles with an in-place direct solver of the
// seven-point discrete Poisson equation. Each axis is periodic (kind 0) or
// zero outside the grid through sine transforms (kind 1: zero on the nodes
// one cell outside, kind 2: odd about the faces); at most one axis is not
// periodic.
//
// Layout: element (x, y, z) at data[x + px*(y + py*z)]; columns x >= nx and
// rows y >= ny are padding the transforms use and the users ignore.
//
// The FFT library's plans are made once here and reused; the object is used
// by one thread, applyPoisson runs its planes and rows on `threads` threads.
class FFTVolume
{
public:
    FFTVolume(const std::array<std::uint64_t, 3>& dims, const std::array<double, 3>& spacing,
              bool estimate, const std::array<std::int32_t, 3>& kinds, unsigned threads);
    ~FFTVolume();

    FFTVolume(const FFTVolume&) = delete;
    FFTVolume& operator=(const FFTVolume&) = delete;

    void clear();
    // Zeroes only the padding (columns x >= nx, rows y >= ny): enough before a
    // kernel that assigns every element of the nx*ny*nz region.
    void clearPadding();
    double at(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return data[x + px * (y + py * z)];
    }
    // Adds (not assigns) the periodic divergence of the lower-face velocities
    // u, v, w (nx*ny*nz values each, x fastest).
    void addDivergence(const Vector& u, const Vector& v, const Vector& w, double hx, double hy,
                       double hz);
    // Replaces the right-hand side f in data by the solution of L phi = f.
    // The zero frequency of a fully periodic volume passes through, so phi
    // keeps the mean of f. forward/backward false skip those transforms.
    void applyPoisson(bool forward, bool backward);
    // The solve of applyPoisson(true, true) without its NaN screens and its
    // timer entry, for an operator whose iterates are the Krylov solver's
    // own (the explicit-jump heat operator): it never flushes a subnormal.
    void solveInPlace();

    // Work that rides on the plane passes of solveInPlace while each plane
    // is in the cache of the thread that transforms it, instead of a pass of
    // its own over the volume. Each runs on the team's threads, so it opens
    // no parallel region; any may be empty.
    struct PlaneWork
    {
        // Writes the right-hand side into every element of plane p (padding
        // included); runs just before that plane's forward transforms.
        std::function<void(std::int64_t)> fill;
        // Reads the solution in plane p only; runs right after that plane's
        // backward transforms.
        std::function<void(std::int64_t)> solved;
        // Reads the solution in planes p and p + 1 (plane 0 after the last);
        // runs once for every p, on the thread that solves the later of the
        // two, right after it.
        std::function<void(std::int64_t)> pairSolved;
    };
    // solveInPlace with the right-hand side written and the solution read
    // plane by plane by work: the same transforms of the same values, so the
    // same bits as fill's planes, solveInPlace() and the reads in turn.
    void solveInPlace(const PlaneWork& work);
    // Fatal on NaN or infinity in the nx*ny*nz region; subnormals become 0:
    // a value below the normal range is a vanishing one, not a diverging
    // run, and stopping on it would report a sound solve as divergence.
    void checkNaN();

    std::uint64_t nx = 0, ny = 0, nz = 0;
    std::uint64_t Nx = 0, Ny = 0, Nz = 0; // periodic extension lengths
    std::uint64_t slabSize = 0;
    std::uint64_t cellCount = 0;
    double hx = 1.0, hy = 1.0, hz = 1.0;
    std::int32_t kindX = 0, kindY = 0, kindZ = 0;
    std::uint64_t px = 0; // padded row length in doubles, even
    std::uint64_t py = 0; // padded rows per plane
    std::uint64_t pz = 0;
    std::uint32_t planFlags = FFTW_ESTIMATE;
    double* data = nullptr;
    double* line = nullptr; // one y-row of every plane (the first thread's)
    std::int32_t nonPeriodicAxes = 0;
    std::int32_t periodicAxes = 3;
    std::int32_t offX = 0, offY = 0, offZ = 0;
    double norm = 1.0;
    std::uint32_t threads = 1;
    // The unscreened row pass takes each row in two halves of its columns:
    // a gathered half row and the copies it came from stay in a core's
    // second-level cache, where a whole row of a large grid spills out of
    // it on every z transform. Only where the library's plans for the
    // halves are its algorithm for the whole row (the same bits); false
    // keeps whole rows.
    bool splitRows = true;
    bool splitsRows() const { return m_halfRows; }

private:
    void createPlans();
    void computeEigenvalues(double scale);
    void solveLinePeriodic(double* row, std::uint64_t index) const;
    void solveLineSine(double* row, std::uint64_t index) const;
    // Both passes of a solve; the screen counts stay zero when screen is false.
    void transformAndDivide(bool forward, bool backward, bool screen, const PlaneWork* work);
    static void reportNaN();
    void makeComplexPlans();
    void makeRealPlansX();
    void makeRealPlansY();
    void makeSinePlans();
    void makeSinePlansY();
    bool sineX() const { return kindX == 1 || kindX == 2; }
    bool sineY() const { return kindY == 1 || kindY == 2; }
    bool sineZ() const { return kindZ == 1 || kindZ == 2; }

    // The z plans of the two halves' columns, forward and backward.
    fftw_plan m_planZHalf[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    std::uint64_t m_halfColumns[2] = {0, 0};
    bool m_halfRows = false;
    void makeHalfRowPlans();
    void solveHalfRow(double* line, std::uint64_t index, int half, bool forward, bool backward) const;
    fftw_plan m_planYForward = nullptr;
    fftw_plan m_planYBackward = nullptr;
    fftw_plan m_planXForward = nullptr;  // real-to-complex
    fftw_plan m_planXBackward = nullptr; // complex-to-real
    fftw_plan m_planZForward = nullptr;
    fftw_plan m_planZBackward = nullptr;
    fftw_plan m_planXSineForward = nullptr;
    fftw_plan m_planXSineBackward = nullptr;
    std::vector<double*> m_lines; // gathered rows, one per thread
    // Finished planes of every pair in a solve with plane work.
    std::unique_ptr<std::atomic<std::int32_t>[]> m_pairCounts;
    bool m_threadsAcquired = false;

    std::vector<double> m_eigenX, m_eigenY, m_eigenZ;
};

} // namespace tessaro::pdesolver
