#pragma once

#include "tools/pdesolver/explicitjump/heatSchur.h"
#include "tools/pdesolver/mpi/core/DArray.h"
#include "tools/pdesolver/mpi/core/DVector.h"
#include "tools/pdesolver/mpi/solvers/Linear_system.h"
#include "tools/pdesolver/solvers/FieldInfo.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tessaro::pdesolver::mpi {

class FFTVolume;
class ScatterGatherMap;

// The explicit-jump solver of the scalar equations (HEAT, POTENTIAL,
// CONCENTRATION, DIFFUSION) on P processes: the same Schur system as the
// serial solver, with the jumps spread over the processes in blocks of their
// global index, the field in x slabs of the slab FFT volume, and two maps
// moving values between them (map A: the first voxel of each jump, map B:
// its +1 neighbour). The jumps keep the serial order (axis groups, z
// outermost), so that rank 0 gathers the serial solution vector: restart
// files are interchangeable with the serial program's, and rank 0 writes the
// field, the results and the restart files with the serial writer.
//
// Periodic boxes, mirrored ones included (the structure reader has mirrored
// the structure); Dirichlet ends are refused. Every operation is collective
// unless it says otherwise.
class heatSchur : public ApplyMatrix
{
public:
    // setup.voxels is the whole structure on every process (x fastest).
    explicit heatSchur(const HeatSchurSetup& setup);
    ~heatSchur() override;
    heatSchur(const heatSchur&) = delete;
    heatSchur& operator=(const heatSchur&) = delete;

    // y = x - G x.
    void apply(const DVector& x, DVector& y) override;
    // The effective coefficient along the gradient for the jumps x.
    double effectiveValue(const DVector& x) override;
    // The EJR1 restart file of x, written by rank 0.
    void saveRestart(const DVector& x, double relativeResidual, double change) override;

    // The Krylov solve with the serial run's arguments; a restart file named
    // by the setup is read first by rank 0. Returns 1 when the restart file
    // already met the criterion.
    int SolvJumps(int maxIterations, double maxTime, int toleranceType, bool useTolerance, bool useMaxIterations,
                  bool useMaxTime, int checkInterval, int numberOfCheckPoints, bool doNotSaveRestart,
                  double restartSaveInterval);
    // Rank 0 writes the field file and the results file of the solution;
    // a writer failure ends every process.
    void writeResults();

    std::uint64_t jumpCount() const { return m_jumpCount; }
    std::uint64_t jumpsOf(int axis) const { return m_axisJumps[static_cast<std::size_t>(axis)]; }
    // The solution jumps after SolvJumps, null before.
    const DVector* solution() const { return m_solution.get(); }

    int stopFlag = 0;
    int iterations = 0;
    double relativeResidual = 0.0;
    double runtime = 0.0;
    double relativeChange = 1.0;
    double memoryEstimate = 0.0;
    FieldInfo convergence;

private:
    // Jump record: byte 0 the colours (first << 4 | second, each & 15), byte
    // 1 the axis, byte 2 whether the first voxel lies in the upper half along
    // the mirror axis.
    std::uint64_t scanJumps(bool store);
    std::uint64_t groupEnd(int axis) const;
    int axisOf(std::uint64_t g) const;
    double betaOf(std::uint8_t material) const { return m_setup.beta[material]; }
    // work = weight / (2 h(g)) x over the own jumps; volume cleared, work
    // added at both voxels of each jump, the mean removed, then solved.
    void fieldOf(const DVector& x, double weight);
    void estimate();
    // Rank 0's serial twin: the header fields, the restart reader and the
    // writers; built on first use.
    pdesolver::heatSchur& writer();
    // Rank 0 gets the whole vector in global order; elsewhere target is unused.
    void gatherToRoot(const DVector& x, double* target) const;
    void scatterFromRoot(const double* source, DVector& x) const;
    int readRestartOnRoot(int toleranceType);

    HeatSchurSetup m_setup;
    int m_rank = 0;
    int m_size = 1;
    std::uint64_t m_nx = 0, m_ny = 0, m_nz = 0;
    double m_scaled[3] = {1.0, 1.0, 1.0};
    double m_betaVolume = 0.0;
    double m_diskEstimate = 0.0;
    std::uint64_t m_jumpCount = 0;
    std::uint64_t m_axisJumps[3] = {0, 0, 0};
    int m_toleranceType = 0;
    std::unique_ptr<FFTVolume> m_volume;
    std::unique_ptr<ScatterGatherMap> m_mapA;
    std::unique_ptr<ScatterGatherMap> m_mapB;
    std::unique_ptr<DArray<std::uint32_t>> m_records;
    std::unique_ptr<DVector> m_coefficient; // 2 (k_B - k_A) / (k_A + k_B) / h(g)
    std::unique_ptr<DVector> m_work;
    std::unique_ptr<DVector> m_valuesA;
    std::unique_ptr<DVector> m_valuesB;
    std::unique_ptr<DVector> m_rhs;
    std::unique_ptr<DVector> m_solution;
    std::unique_ptr<pdesolver::heatSchur> m_writer;
};

} // namespace tessaro::pdesolver::mpi
