#pragma once

#include "tools/pdesolver/explicitjump/heatSchur.h"
#include "tools/pdesolver/mpi/core/DArray.h"
#include "tools/pdesolver/mpi/core/DVector.h"
#include "tools/pdesolver/mpi/core/OverlapVolume.h"
#include "tools/pdesolver/mpi/input/Slice.h"
#include "tools/pdesolver/mpi/solvers/Linear_system.h"
#include "tools/pdesolver/solvers/FieldInfo.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
struct HeatRestartTarget;
}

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
// files are interchangeable with the serial program's. The field and flux
// images go to the file one z plane at a time from the slabs; no process
// holds a whole field.
//
// Periodic boxes, mirrored ones included (the structure reader has mirrored
// the structure); Dirichlet ends are refused. Every operation is collective
// unless it says otherwise.
class heatSchur : public ApplyMatrix
{
public:
    // Padded x slice x of the structure; every process asks for every slice
    // in the same order, once per scan (the slice reader is collective).
    using StructureSlices = std::function<std::unique_ptr<Slice>(std::uint64_t x)>;

    // The structure as slices to stream and as this process's slab (the
    // FFT volume's partition); setup.voxels is not used.
    heatSchur(const HeatSchurSetup& setup, StructureSlices slices, std::shared_ptr<const OverlapVolumeB> structure);
    // setup.voxels is the whole structure (x fastest), the same on every
    // process: the operator of a structure in memory.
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
    // by the setup is read first by rank 0, and when it already meets the
    // criterion its jumps stand without iterating. Returns 0.
    int SolvJumps(int maxIterations, double maxTime, int toleranceType, bool useTolerance, bool useMaxIterations,
                  bool useMaxTime, int checkInterval, int numberOfCheckPoints, bool doNotSaveRestart,
                  double restartSaveInterval);
    // Rank 0 reads an EJR1 container or an older binary restart file (the
    // serial formats; the whole file is examined, the last fault ends every
    // process); every process takes its block of the jumps into solution.
    // True when the stored run already meets tolerance with toleranceType.
    bool readRestartEJR1(const std::string& path, double tolerance, int toleranceType, DVector& solution);
    bool readRestartBinary(const std::string& path, double tolerance, int toleranceType, DVector& solution);
    // The field file (HHT1) and the results file of the solution under the
    // names given (either may be empty), written by rank 0 from the slabs;
    // a writer failure ends every process. Nothing in estimate-only runs.
    void writeResults(const std::string& fieldFile, const std::string& resultsFile);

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
    std::uint64_t findJumps(bool store);
    std::uint64_t groupEnd(int axis) const;
    int axisOf(std::uint64_t g) const;
    double betaOf(std::uint8_t material) const { return m_setup.beta[material]; }
    // work = weight / (2 h(g)) x over the own jumps; volume cleared, work
    // added at both voxels of each jump, the mean removed, then solved.
    void fieldOf(const DVector& x, double weight);
    // The flux sums of the three axes over the cell volume for the field of
    // v = -x, which the volume holds (fieldOf(x, 1.0)).
    std::array<double, 3> effectiveCoefficients(const DVector& x);
    void estimate();
    // Rank 0's free bytes of the working folder, -1 when unknown; the same
    // on every process.
    double freeBytesOnRoot() const;
    std::array<std::uint64_t, 3> outputExtents() const;
    // Material of an own voxel, x global.
    std::uint8_t materialAt(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
    {
        return *m_structure->at(m_structure->lowerOverlap() + x - m_structure->firstPlane(), y, z);
    }
    // The volume's own values turned into the written field (from the
    // periodic part u); returns the layer means along the gradient over the
    // written box.
    std::vector<double> toWrittenField(const std::array<std::uint64_t, 3>& out);
    // The flux image of axis k from u (kept in field), into the volume.
    void fluxImage(int k, OverlapVolumeD& field, const DVector& v);
    // The HHT1 file name of the field of the kept jumps, in the halved
    // output extents (full: the solved grid); returns the layer means.
    std::vector<double> writeFieldFile(const std::string& name, const std::array<double, 3>& coefficients,
                                       const std::array<std::uint64_t, 3>& full);
    bool keepsVoxelIndex() const
    {
        return m_rank == 0 && m_setup.writeJumps;
    }
    // Rank 0 gets the whole vector in global order; elsewhere target is unused.
    void gatherToRoot(const DVector& x, double* target) const;
    void scatterFromRoot(const double* source, DVector& x) const;
    bool readRestartWith(int (*reader)(const std::string&, const HeatRestartTarget&, double*),
                         const std::string& path, double tolerance, int toleranceType, DVector& solution);

    HeatSchurSetup m_setup;
    StructureSlices m_slices;
    std::shared_ptr<const OverlapVolumeB> m_structure;
    // Between the two scans: the first index of every (axis, z, y) row of
    // jumps, axis-major.
    std::vector<std::uint64_t> m_rowStart;
    int m_rank = 0;
    int m_size = 1;
    std::uint64_t m_nx = 0, m_ny = 0, m_nz = 0;
    double m_scaled[3] = {1.0, 1.0, 1.0};
    double m_upper = 1.0; // the upper boundary value, 2 U1 - U0 on a mirrored box
    std::array<std::string, 3> m_boundaryLabels;
    int m_volumeFieldNotSaved = 1;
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
    // Rank 0, when the jump list is written: the first voxel x + nx (y + ny z)
    // of every jump in global order.
    std::vector<std::int32_t> m_voxelIndex;
};

} // namespace tessaro::pdesolver::mpi
