#pragma once

#include "tools/pdesolver/mpi/core/OverlapVolume.h"
#include "tools/pdesolver/output/FlowOutput.h"

#include <mpi.h>

#include <array>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

// The flow output of the MPI build: the serial writer's formulas, keys and
// files over slab fields. Sums and the layer averages are reduced over the
// processes; rank 0 writes the files, receiving the fields one z plane at a
// time (synchronous sends, tag 4, rank order), so that no process holds a
// whole field.
//
// The structure is either inputs.structure, the output grid (a mirrored or
// symmetric domain already halved) on every process, or the slabs of the
// solved structure; the field slabs hold the solved domain, of which the
// output grid is the lower corner. inputs.p, u, v, w are not used.
// rawOutput writes the velocity as stored, whatever averaging is asked.
// The files are the serial writer's bytes, so that either build reads the
// other's: corner velocities wrap on a VinPout axis too, and a single
// precision value is rounded once, after the scale.
// Every operation is collective.
class FlowOutput : public pdesolver::FlowOutput
{
public:
    FlowOutput(const Inputs& inputs, OverlapVolumeD& p, const OverlapVolumeD& u, const OverlapVolumeD& v,
               const OverlapVolumeD& w, bool rawOutput = false);
    // With the structure as the solver's slabs (inputs.structure unused):
    // the output grid has outputExtents, its lower corner of the slabs;
    // allPore is the solved structure's (no solid value anywhere).
    FlowOutput(const Inputs& inputs, OverlapVolumeD& p, const OverlapVolumeD& u, const OverlapVolumeD& v,
               const OverlapVolumeD& w, const OverlapVolumeB& structure,
               const std::array<std::uint64_t, 3>& outputExtents, bool allPore, bool rawOutput = false);

    // The serial writer's writeFlowField with the averaging type (0 faces,
    // 1 centres, 2 corners) replaced by 0 under rawOutput; a type out of
    // range stays fatal either way.
    void writeFlow(const std::string& fileName, bool singlePrecision, int averagingType, bool zeroAtSolid,
                   double givenMeanVelocity, bool meanVelocityMode, bool layersWanted, std::uint64_t freeBytes);

    // The mean of u^2 + v^2 + w^2 in numerical units: the sum over the
    // output grid divided, as the mean velocities are, by its voxels without
    // the no-slip wall layers.
    void meanSquaredVelocity(double& out) const override;

protected:
    double fieldSum(int component) const override;
    double squaredSum() const override;
    double pressureMinimum() const override;
    void visitVoxels(const VoxelVisitor& visit) override;
    void combineLayers(std::vector<double>& p, std::vector<double>& u, std::vector<double>& w,
                       std::vector<std::uint64_t>& counts) const override;
    void zPlane(int field, std::uint64_t z, std::vector<double>& out) const override;
    bool writesFiles() const override { return m_rank == 0; }
    // The slabs' global grid: the solved domain, of which the output grid
    // may be only the lower corner.
    std::uint64_t fieldVoxelCount() const override;
    bool agreeOnSuccess(bool success) const override;
    // The reported drop, and that of the doubled domain a mirrored run solved.
    void logPressureDrop(double drop) const override;
    bool solidAt(std::uint64_t x, std::uint64_t y, std::uint64_t z) const override;
    // Gathered whole onto rank 0 (gatherBytes), then cut to the output grid.
    const std::uint8_t* solidMask(std::vector<std::uint8_t>& storage) const override;
    // mpiCheckError on every process; after closing, rank 0 passes a failed
    // write, which would otherwise pass as a written file.
    void checkOutputFiles(bool failed, const std::string& fileName) const override;
    // mpiCheckError on every process with rank 0's failure and its text.
    void checkResultsFile(bool failed, const std::string& text) const override;

private:
    // The own x planes inside the output grid: [m_x0, m_xEnd).
    template <typename F>
    void forOwnVoxels(F&& f) const;
    // Slab index of own voxel (x, y, z).
    std::uint64_t slabIndex(std::uint64_t x, std::uint64_t y, std::uint64_t z) const;
    // Plane z of the output grid on rank 0, x fastest, from every
    // process's own part (value(x, y) of an own column); zeros elsewhere.
    template <typename T, typename Value>
    void gatherZPlane(MPI_Datatype type, Value&& value, std::vector<T>& out) const;
    static GridFacts slabFacts(const OverlapVolumeB& structure, const std::array<std::uint64_t, 3>& extents,
                               bool allPore);

    // Only writeFlow, which honours rawOutput, writes the field.
    using pdesolver::FlowOutput::writeFlowField;

    int m_rank = 0;
    int m_size = 1;
    bool m_rawOutput = false;
    std::array<OverlapVolumeD*, 4> m_fields{}; // p, u, v, w
    const OverlapVolumeB* m_structure = nullptr;
    std::uint64_t m_x0 = 0;
    std::uint64_t m_xEnd = 0;
};

// The free bytes of the output drive (the current directory) as rank 0 sees
// it, on every process, so that all take the writer's disk decision alike.
// Collective.
std::uint64_t freeOutputBytesOnRoot();

} // namespace tessaro::pdesolver::mpi
