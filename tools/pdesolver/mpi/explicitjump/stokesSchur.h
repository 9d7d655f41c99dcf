#pragma once

#include "tools/pdesolver/explicitjump/stokesSchur.h"
#include "tools/pdesolver/mpi/core/DVector.h"
#include "tools/pdesolver/mpi/core/OverlapVolume.h"
#include "tools/pdesolver/mpi/input/Slice.h"
#include "tools/pdesolver/mpi/solvers/Linear_system.h"
#include "tools/pdesolver/solvers/FieldInfo.h"

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

class FFTVolume;
class ScatterGatherMap;
class ScatterGatherMapOverlap;

// The explicit-jump Stokes operator on P processes: creeping flow through
// the pore space of a periodic voxel box, driven by a body force, with
// unknown point forces (the jumps) on the faces next to the solid that make
// the FFT Stokes solution obey the wall condition. Velocity component c
// lives on the low c-face of its voxel, pressure at the centre.
//
// u, v, w and p are x slabs with one overlap plane on each side (none on one
// process), z fastest; the FFT volume solves the periodic Poisson problems.
// The jumps are spread over the processes in blocks of their global index in
// the serial solver's order ([B_x | W_x | B_y | W_y | B_z | W_z], boundary
// then wall-adjacent faces, each in scan order), so rank 0 gathers the
// serial solution vector and restart files are interchangeable. Maps move
// the boundary jumps into the FFT volume and the wall-adjacent ones into the
// velocity slabs. Face lists hold the own slab's faces as local indices.
//
// Every operation is collective unless it says otherwise.
class stokesSchur : public ApplyMatrix
{
public:
    // Padded x slice x of the structure; every process asks for every slice
    // in the same order (the slice reader is collective).
    using StructureSlices = std::function<std::unique_ptr<Slice>(std::uint64_t x)>;

    // The structure of extents dims as slices to stream (the face scans) and
    // as this process's slab of the partition of dims[0] (the pore count).
    stokesSchur(const StokesSchurSetup& setup, const std::array<std::uint64_t, 3>& dims, StructureSlices slices,
                std::shared_ptr<const OverlapVolumeB> structure);
    ~stokesSchur() override;
    stokesSchur(const stokesSchur&) = delete;
    stokesSchur& operator=(const stokesSchur&) = delete;

    void apply(const DVector& x, DVector& y) override;
    // The permeability of the flow of the jumps x plus that of the body force.
    double effectiveValue(const DVector& x) override;
    // Rank 0 writes the EJR1 restart file of x.
    void saveRestart(const DVector& x, double relativeResidual, double change) override;

    // Counts (and, unless estimate only, lists and maps) of the faces; 0 and
    // nothing built for an unknown solver type.
    int findJumps(bool estimateOnly);
    // Stokes solve of the force field in u, v, w: pressure into p; per
    // component the type's evaluation into out when evaluate, the velocity
    // into its slab when store.
    void solveStokes(DVector* out, bool store, bool evaluate);
    // Adds the jumps of component c to the force field in the FFT volume and
    // stores the result into the component's slab.
    void placeJumps(int c, const DVector& x);
    void evaluate(int c, DVector& out);
    void correctVelocity();
    double permeability();
    void setRightHandSide();
    void computeVelocity(const DVector& x);
    void scalePressure(double nu);

    // The whole run of the solver: volumes, classification, estimates,
    // Krylov stage, final fields. Returns 0.
    int solve(const StokesRunSettings& settings);
    double estimateMemory() const;
    // p, u, v, w from the moment file path, scaled back to this run's
    // numerical units by the earlier run's deck and results beside it.
    void loadFromShrunk(const std::string& path);

    std::uint64_t unknownCount() const { return m_N; }
    bool isEJ() const { return m_setup.solverType >= 1 && m_setup.solverType <= 4; }
    bool quadratic() const { return m_setup.solverType == 3 || m_setup.solverType == 4; }

    // Writes the flow files of the current fields under the given name;
    // called on every process at each intermediate result.
    std::function<void(const std::string&)> intermediateWriter;
    // The moment file of an earlier run whose field replaces the solve
    // (LoadFromShrunkFile); empty for a solve.
    std::string loadFromShrunkFile;

    // Results.
    std::unique_ptr<OverlapVolumeD> u, v, w, p;
    int stopFlag = 0;
    int iterations = 0;
    double runtime = 0.0;
    FieldInfo convergence;
    double memoryEstimateBytes = 0.0;
    double diskEstimateBytes = 0.0;
    std::uint64_t memoryTotal = 0;

private:
    struct Component
    {
        std::vector<std::int64_t> zeroFaces, interfaceFaces;
        // Wall pairs: wall-adjacent face, wall face, opposite face (second
        // order), the wall's axis and whether the opposite face is a wall too.
        std::vector<std::int64_t> pairFace, pairWall, pairOpposite;
        std::vector<std::uint8_t> pairAxis, pairNarrow;
        std::uint64_t interfaceCount = 0; // |I_c| over the box
        std::uint64_t boundaryCount = 0;  // |B_c| (EJ) or |I_c| (RIDAravir): the first range
        std::uint64_t wallCount = 0;      // |W_c|
        std::uint64_t pairCount = 0;
        std::uint64_t first = 0; // global start of the component's ranges
        std::uint64_t ownZero = 0, ownInterface = 0, ownPairs = 0; // list lengths of the own slab
        std::unique_ptr<ScatterGatherMap> boundaryMap;
        std::unique_ptr<ScatterGatherMapOverlap> wallMap;
    };

    OverlapVolumeD& field(int c) { return c == 0 ? *u : c == 1 ? *v : *w; }
    std::int64_t localIndex(std::int64_t x, std::int64_t y, std::int64_t z) const;
    double sumAt(const OverlapVolumeD& f, const std::vector<std::int64_t>& faces) const;
    double wallValueSum(const OverlapVolumeD& f, const Component& k) const;
    // The interface mean of component c's values (reduced).
    double interfaceMean(int c, const OverlapVolumeD& f) const;
    void zeroAll();
    void solveJumps(const StokesRunSettings& settings, DVector& x);
    void reportEstimates(std::int64_t memoryLimitMB);
    pdesolver::stokesSchur& twin();
    void writeIntermediate(const DVector& x);
    // Rank 0 reads the file (the binary one through the serial reader);
    // every process takes its block of the values. 1 when they already meet
    // the criterion.
    int readRestartEJR1(const std::string& name, double tolerance, int toleranceType, DVector& x);
    int readRestartBinary(const std::string& name, double tolerance, int toleranceType, DVector& x);

    StokesSchurSetup m_setup;
    StructureSlices m_slices;
    std::shared_ptr<const OverlapVolumeB> m_structure;
    int m_rank = 0;
    int m_size = 1;
    std::int64_t m_nx = 0, m_ny = 0, m_nz = 0;
    std::uint64_t m_lower = 0; // overlap planes below the own slab
    std::uint64_t m_x0 = 0, m_x1 = 0;
    std::uint64_t m_meanCount = 0;
    std::uint64_t m_N = 0;
    std::array<Component, 3> m_comp;
    std::vector<std::int64_t> m_solidVoxels;
    std::uint64_t m_ownSolid = 0;
    double m_nu = 1.0;
    std::unique_ptr<FFTVolume> m_volume;
    std::unique_ptr<DVector> m_work;
    bool m_estimateOnly = false;
    bool m_fromShrunk = false;
    std::array<double, 3> m_force{}; // numerical, before the division by nu
    int m_flowAxis = 0;
    double m_k0 = 0.0;
    int m_toleranceType = 0;
    bool m_useReference = false;
    std::string m_solutionFile, m_saveRestartFile, m_structureFile;
    std::unique_ptr<pdesolver::stokesSchur> m_twin;
};

} // namespace tessaro::pdesolver::mpi
