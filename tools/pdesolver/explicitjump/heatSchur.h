#pragma once

#include "tools/pdesolver/IntVector.h"
#include "tools/pdesolver/explicitjump/HeatSchurFiles.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/solvers/ApplyMatrix.h"
#include "tools/pdesolver/solvers/FieldInfo.h"
#include "tools/pdesolver/solvers/FFTVolume.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::pdesolver {

// What a heat-type run hands to its operator. Axis codes 0 x, 1 y, 2 z;
// optional axis codes 0 none, 1 x, 2 y, 3 z.
struct HeatSchurSetup
{
    int equation = 0; // 0 HEAT, 1 POTENTIAL, 2 DIFFUSION, 3 CONCENTRATION
    // Material byte per voxel, x fastest; not owned, kept alive by the run.
    const std::uint8_t* voxels = nullptr;
    std::array<std::uint64_t, 3> dims{};
    // Coefficient by material value; every material of the structure needs one.
    std::vector<double> beta;
    double tolerance = 1e-4;
    int gradientDirection = 0;
    int threads = 1;
    std::int64_t memoryLimitMB = -1;
    bool estimateOnly = false;
    bool fftEstimate = true;
    std::array<double, 3> voxelLength{1.0, 1.0, 1.0};
    std::array<bool, 3> symmetric{};
    int mirrorAxis = 0;
    int dirichletAxis = 0;
    double U0 = 0.0;
    double U1 = 1.0;
    int outputFloat = 1;
    bool writeJumps = false;
    bool writeFlux = false;
    std::string solutionFile;
    std::string resultsFile;
    std::string geometryFile;
    std::string loadRestartFile;
    std::string saveRestartFile;
    // Free bytes of the folder the files are written to, nullopt when the
    // file system does not tell; unset: asked of the current folder.
    std::function<std::optional<std::uint64_t>()> freeDiskBytes;
};

// Explicit-jump solver of div(beta grad T) = 0 on a periodic voxel structure
// with constant beta per material and a unit mean gradient along one axis.
//
// The unknowns are the jumps of the normal derivative on the faces between
// voxels of different beta. For given jumps the field is the periodic
// Poisson solution of their spread source; flux continuity at every face
// gives A x = rhs with A x = x - C D Lap^-1 S x, solved with BiCGSTAB.
// Lengths are dimensionless: the box along the gradient has length 1.
//
// Faces are stored by axis (x, then y, then z), each group in scan order
// (z outermost); a face's from cell is the scanned cell, its to cell the +1
// neighbour along the axis (wrapping).
class heatSchur : public ApplyMatrix
{
public:
    explicit heatSchur(const HeatSchurSetup& setup);
    ~heatSchur() override;

    heatSchur(const heatSchur&) = delete;
    heatSchur& operator=(const heatSchur&) = delete;

    void apply(const Vector& x, Vector& y) override;
    // Effective coefficient along the gradient that the unknowns x imply.
    double effectiveValue(const Vector& x) override;
    void saveRestart(const Vector& x, double relativeResidual, double monitoredError) override;

    // Turns the unknowns in jumps into the periodic field u (jumps becomes
    // v = -x).
    void computeField();
    // Column of the effective coefficient tensor for the gradient direction.
    void effectiveCoefficients(double out[3]);
    // Total flux along axis d of the current field.
    double fluxSum(int d) const;

    // Memory and disk estimate; in an estimate-only run it prints the lines
    // the desktop application reads and nothing more happens.
    void estimate(std::int64_t memoryLimitMB);
    // 1 when the restart file already met the criterion (no Krylov solve).
    int solve(int maxIterations, double maxTime, int toleranceTypeIn, bool useTolerance,
              bool useMaxIterations, bool useMaxTime, int checkInterval, int numberOfCheckPoints,
              bool doNotSaveRestart, double restartSaveInterval);
    int readRestartTuf(const std::string& fileName, int toleranceTypeIn);
    int readRestartBinary(const std::string& fileName, int toleranceTypeIn);
    void writeResults();
    void writeSolutionFile(const double coefficients[3], std::uint64_t strideX,
                           std::uint64_t strideY, std::uint64_t strideZ, double planeMean,
                           double rampStep);
    void writeFluxImages(std::FILE* file, std::uint64_t outX, std::uint64_t outY,
                         std::uint64_t outZ);
    // Mean written value of every layer across the gradient axis of the
    // output grid.
    std::vector<double> layerMeans(std::uint64_t outX, std::uint64_t outY, std::uint64_t outZ,
                                   double planeMean, double rampStep) const;
    // The restart file name: the save name, else the solution name with its
    // extension after the last "." replaced by ".ejr".
    std::string restartFileName() const;

    // The field value of cell l (after a solve: the periodic part u).
    double fieldAt(std::uint64_t l) const { return field[slotOfCell(l)]; }

    int equation = 0;
    int boundaryX = 0, boundaryY = 0, boundaryZ = 0;
    int toleranceType = 0;
    std::uint64_t nx = 0, ny = 0, nz = 0, cellCount = 0;
    std::uint64_t faceCount = 0, facesX = 0, facesY = 0, facesZ = 0;
    double U0 = 0.0, U1 = 1.0;
    int outputFloat = 1;
    bool writeJumps = false, writeFlux = false;
    std::string solutionFile, geometryFile, loadRestartFile, saveRestartFile, resultsFile;
    int gradientDirection = 0;
    int stopFlag = 0, iterations = 0;
    int threads = 1;
    double voxelLength[3] = {1.0, 1.0, 1.0};
    double scaledVoxel[3] = {1.0, 1.0, 1.0};
    std::vector<double> beta;
    double betaVolume = 0.0;
    double tolerance = 0.0;
    double relativeResidual = 0.0, runtime = 0.0;
    // apply() spreads the source and takes the face residual inside the
    // solve's plane passes, while each plane is in cache; false keeps three
    // passes over the volume (the same bits, more memory traffic).
    bool fusePlanePasses = true;
    FieldInfo convergence;
    Vector jumps;
    bool estimateOnly = false;
    int volumeFieldNotSaved = 1;
    Vector coefficient;
    Vector rhs;
    std::unique_ptr<IntVector> toCell, fromCell; // 64-bit cell indices
    int outputMirror = 0;
    int mirrorAxis = 0;
    int dirichletAxis = 0;
    bool symmetricX = false, symmetricY = false, symmetricZ = false;
    std::string boundaryLabelX, boundaryLabelY, boundaryLabelZ;
    double memoryEstimate = 0.0, diskEstimate = 0.0;
    double relativeChange = 1.0; // of the last Krylov solve

private:
    int boundary(int d) const { return d == 0 ? boundaryX : d == 1 ? boundaryY : boundaryZ; }
    std::uint64_t extent(int d) const { return d == 0 ? nx : d == 1 ? ny : nz; }
    // Position of cell (i, j, k) in the padded FFT volume that holds the field.
    std::uint64_t slotOf(std::uint64_t i, std::uint64_t j, std::uint64_t k) const
    {
        return i + m_rowStride * (j + m_rowCount * k);
    }
    std::uint64_t slotOfCell(std::uint64_t l) const
    {
        return slotOf(l % nx, (l / nx) % ny, l / (nx * ny));
    }
    std::uint8_t material(std::uint64_t l) const { return m_voxels[l]; }
    std::optional<std::uint64_t> freeDiskBytes() const;
    HeatRestartTarget restartTarget(int toleranceTypeIn) const;
    // Counts (store false) or stores the faces of axis d from position first.
    std::uint64_t scanFaces(int d, bool store, std::uint64_t first);
    // The field the face values v spread, less its mean on a periodic box.
    void spreadSource(const Vector& v);
    // The mean that spreadSource subtracts, 0 where the box is not periodic.
    double sourceMean(const Vector& v, bool centre) const;
    std::uint64_t groupBegin(int d) const;
    std::uint64_t groupEnd(int d) const;

    // First face of every z-plane per axis group (nz + 1 entries each).
    std::array<std::vector<std::int64_t>, 3> m_planeStart;
    std::int64_t* m_from = nullptr;  // fromCell's entries
    std::int64_t* m_to = nullptr;
    const std::uint8_t* m_voxels = nullptr;
    // The Poisson solves run in place on the volume's padded array; field is
    // that array, the value of cell (i, j, k) at slotOf(i, j, k).
    std::unique_ptr<FFTVolume> m_volume;
    double* field = nullptr;
    std::uint64_t m_rowStride = 0, m_rowCount = 0;
    // The slots of every face's from and to cells, for the sweeps: 32-bit
    // where the volume holds fewer than 2^32 doubles (the passes over the
    // faces then read half the bytes for them), else 64-bit.
    std::unique_ptr<IntVector> m_fromSlots, m_toSlots;
    std::int64_t* m_fromSlot = nullptr;
    std::int64_t* m_toSlot = nullptr;
    std::unique_ptr<std::uint32_t[]> m_fromSlots32, m_toSlots32;
    void setSlots(std::uint64_t f, std::uint64_t from, std::uint64_t to);
    std::uint64_t fromSlotOf(std::uint64_t f) const
    {
        return m_fromSlots32 ? m_fromSlots32[f] : static_cast<std::uint64_t>(m_fromSlot[f]);
    }
    std::uint64_t toSlotOf(std::uint64_t f) const
    {
        return m_toSlots32 ? m_toSlots32[f] : static_cast<std::uint64_t>(m_toSlot[f]);
    }
    // Calls f(from, to) with the slot arrays in their stored width.
    template <class F>
    void withSlots(const F& f) const
    {
        if (m_fromSlots32)
            f(static_cast<const std::uint32_t*>(m_fromSlots32.get()), static_cast<const std::uint32_t*>(m_toSlots32.get()));
        else
            f(static_cast<const std::int64_t*>(m_fromSlot), static_cast<const std::int64_t*>(m_toSlot));
    }
    bool m_extraRegistered = false;
    std::function<std::optional<std::uint64_t>()> m_freeDiskBytes;
};

} // namespace tessaro::pdesolver
