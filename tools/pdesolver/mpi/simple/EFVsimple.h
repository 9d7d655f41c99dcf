#pragma once

#include "tools/pdesolver/mpi/core/OverlapVolume.h"
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"
#include "tools/pdesolver/simple/EFVsimple.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"
#include "tools/pdesolver/solvers/FieldInfo.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
struct LegacyRestartPlan;
struct RestartRun;
class StoppingCriteria;
class Vector;
}

namespace tessaro::pdesolver::mpi {

// The finite-volume SIMPLE flow solver of the MPI build: deck values, derived
// constants, the slab-distributed fields and the run results of one solve.
// Staggered grid: u, v, w on the low-x, low-y, low-z faces of a cell, p at
// its centre; pressures are stored divided by the numerical viscosity.
// Fields are OverlapVolumes with overlap 1/1 (0/0 on one process); the
// structure (0 pore, other values solid) carries 2/1.
//
// Every process builds the same object from the same deck; the operations
// marked collective must be called by all processes in the same order.
class EFVsimple
{
public:
    // The construction values are those of the serial solver's set-up record
    // (its structure pointer, driver and thread count are not used here):
    // setup.variant 1 is SIMPLEC, setup.boxel holds the cell lengths relative
    // to the voxel length and setup.force the numerical body force.
    EFVsimple(const pdesolver::EFVsimpleSetup& setup, std::shared_ptr<OverlapVolumeB> structure);
    virtual ~EFVsimple();
    EFVsimple(const EFVsimple&) = delete;
    EFVsimple& operator=(const EFVsimple&) = delete;

    // u, v, w, p, zeroed, with the solver's overlap widths: the fields every
    // solve allocates.
    void allocateFlowFields();

    // The coefficient volumes of a solve (byte: cellFlags, the three
    // coupling masks, forchheimerCells with hasForchheimer; double:
    // pCorrection, the main coefficients, with navierStokes the base
    // coefficients, with SIMPLEC its denominators). For the Brinkman
    // equations the main coefficients are the driver's inverse-permeability
    // volumes, shared, not copied.
    void allocateCoefficientFields(const std::array<std::shared_ptr<OverlapVolumeD>, 3>& inversePermeability = {});

    // Set-up of the fixed momentum coefficients, in two calls. First part:
    // Forchheimer cells cleared, enclosed pore voxels of the own slab made
    // solid (outside a Symmetric or VinPout end counts as solid), porous
    // Forchheimer cells marked, the diffusion diagonal added to the main
    // coefficients. Local; the structure's overlaps must be current.
    void prepareCoefficients(OverlapVolumeB& grid);

    struct CoefficientSums
    {
        std::uint64_t poreCells = 0;
        double residualSquares = 0.0; // squared initial momentum residuals
        double sourceSquares = 0.0;
    };
    // Second part, one pass over the own slab: cellFlags, coupling masks,
    // wall terms, base coefficients, main coefficients with convection and
    // the local sums of the initial residual. sources are the body forces
    // divided by the numerical viscosity. Local; the overlaps of the
    // structure, u, v, w and p must be current; the caller exchanges the
    // byte volumes and reduces the sums.
    CoefficientSums prepareCoefficients(const OverlapVolumeB& grid, const std::array<double, 3>& sources);

    // SIMPLEC: the face denominators of every face between two pore cells of
    // the own slab, d = a_base / alpha - (open couplings) / h^2 of the
    // component's axis, falling back to a_base where d is not safely
    // positive (as the serial solver does); with navierStokes also their
    // static copies. Local; after prepareCoefficients.
    void buildSimplecDenominators(const OverlapVolumeB& grid, double relaxVelocity);
    // What links a p' difference to a velocity correction of component c:
    // the main coefficients for SIMPLE, the SIMPLEC denominators for SIMPLEC.
    OverlapVolumeD& correctionCoefficients(int c) const;

    // Wall term of a row from its 4-bit wall type: bits 0 and 1 the plus and
    // minus side of the first cross direction, bits 2 and 3 of the second
    // (u: y, z; v: x, z; w: x, y); each wall adds flatFactor · slipFactor / h^2
    // of its direction.
    double wallCoefficientU(unsigned type) const;
    double wallCoefficientV(unsigned type) const;
    double wallCoefficientW(unsigned type) const;

    // Iteration state the momentum and pressure steps read and add to; owned
    // by the iteration frame.
    struct SweepState
    {
        double relaxPressure = 0.8;              // alpha_p
        bool fftPhase = true;                    // SIMPLE-FFT: no sweep of the correction
        OverlapVolumeD* residualContinuity = nullptr; // optional, sweep path
        std::array<double, 3> sources{};         // body forces / nu
        double relaxation = 0.5;                 // alpha of the point path
        const Vector* outletProfile = nullptr;   // with a VinPout direction
        double residualSquareSum = 0.0;          // of the own slab, increased
        std::array<OverlapVolumeD*, 3> residual{}; // optional per-cell residuals
        std::vector<double> lineUpper, lineRhs, lineWrap; // nz each, UseTDMA
        std::vector<double> lineCoefficients;  // 4 nz: a, b, c, d of a line
        std::vector<std::uint64_t> lineCells;  // nz
        // Sizes the line arrays for nz cells, once per run.
        void prepareLines(std::uint64_t nz)
        {
            lineUpper.assign(nz, 0.0);
            lineRhs.assign(nz, 0.0);
            lineWrap.assign(nz, 0.0);
            lineCoefficients.assign(4 * nz, 0.0);
            lineCells.assign(nz, 0);
        }
    };
    // One sweep of the momentum equation of component c (0 u, 1 v, 2 w) over
    // the own slab: point relaxation, or with useTDMA one cyclic z-line solve
    // per (x, y). Gauss-Seidel inside the slab, overlap values from the last
    // exchange; planes and rows (point path: columns too) run backwards in
    // odd iterations (iterationCount counts from 1). Writes the component's
    // own cells and main coefficients; the caller exchanges the component
    // after each sweep. In the SIMPLEC Navier-Stokes variant it also renews
    // the SIMPLEC denominators of the faces it solves. Local; a zero pivot
    // of a line is fatal.
    void momentumSweep(int c, SweepState& step);

    // The pressure correction after the momentum step: p' from the FFT
    // Poisson solve of the predicted divergence (outlet and symmetric layers
    // bounded unless addDivergencePeriodic), refined outside the FFT phase by
    // one Gauss-Seidel sweep of the correction equation with the faces'
    // 1 / a, which also adds the squared mass imbalance to
    // residualSquareSum; then p += alpha_p p' and the open low faces of every
    // cell (overlap planes included) corrected with alpha_u, and u's overlaps
    // exchanged. The velocity relaxation is step.relaxation. Collective.
    void pressureCorrection(SweepState& step, FFTVolume& fft);

    // The solve of one run, on every process: memory and disk estimate (the
    // two launcher lines with estimateOnly; fatal above a positive memory
    // limit or beyond the free disk space), the fields of the equation
    // (Brinkman: the driver's inverse permeabilities as main coefficients),
    // the run settings, the iteration variant, then the peak tracked memory
    // summed over the processes into peakMemory. An empty structure (no solid
    // voxel and, for Brinkman, no resistance) gives u, v, w = the body force
    // and p = 0 without iterating. The four variants (SIMPLE and SIMPLEC,
    // Navier-Stokes, and Stokes as the same iteration without convection).
    // Collective.
    int solve(OverlapVolumeB& grid, const pdesolver::DurozoZUVParams& params, bool emptyStructure,
              const std::array<std::shared_ptr<OverlapVolumeD>, 3>& inversePermeability = {});

    // Collective: a block of a velocity/pressure file at the current position
    // of file (read by rank 0 only; the others may pass null) into u, v, w
    // and p: for each z plane of the box 3 · bx · by velocity values (u, v, w
    // triples, x fastest), then for each z plane bx · by pressures, each
    // section as floats or doubles. Rank 0 reads one plane at a time and
    // sends each process only the cells of its own planes. box is x0, y0,
    // z0, x1, y1, z1 (half open); with a domain mirrored in x the image
    // x' = nx - 1 - x gets u, -v, -w and -p. A block extent that does not fit
    // the box, and a file that ends inside the block (named with the section
    // and plane), are fatal on every process.
    void readVelocityPressureBlock(std::FILE* file, const std::string& fileName, bool velocityAsFloat,
                                   bool pressureAsFloat, const std::array<std::uint32_t, 3>& blockExtent,
                                   const std::array<std::uint32_t, 6>& box);

    // Collective: u, v, w and p from a restart file, converted to this run's
    // scaling: a VAP1 file (name ending in ".vap", with its ".ivap" and
    // ".ovap" regions) or the text restart set of an earlier run, with the
    // serial solver's checks, texts and arithmetic. Rank 0 reads the files
    // one z plane at a time and sends every process only the cells of its
    // own planes, so no process holds more than its slab and one plane; the
    // overlaps are exchanged at the end. rescale 1 multiplies the velocities
    // by scaleFactor, 2 divides them. A missing, foreign, mismatched or
    // truncated file ends every process with the same text, which names the
    // file.
    void loadRestart(const std::string& fileName, int rescale, double scaleFactor);

    // Collective: the four fields (the pressure slot first: p, or the
    // continuity residual of an intermediate residual file) with this run's
    // status and parameters as the serial solver's velocity/pressure file of
    // the whole grid, written by the distributed flow writer from the slabs
    // (rank 0 receives one z plane at a time), so that no process holds a
    // whole field or the whole structure. The writer fills a temporary
    // beside the target and renames it when whole. An
    // empty name writes nothing and communicates nothing; a writer failure is
    // fatal on every process.
    void saveRestart(const OverlapVolumeD& pf, const OverlapVolumeD& uf, const OverlapVolumeD& vf,
                     const OverlapVolumeD& wf, const std::string& fileName, const OverlapVolumeB& grid);

    double memoryEstimate = 0.0, diskEstimate = 0.0;
    bool estimateMemoryOnly = false;
    bool emptyStructure = false;

    // The SIMPLE or (isSimplec) SIMPLEC iteration of the Navier-Stokes (and
    // Navier-Stokes-Brinkman) equations, or without convection of the Stokes
    // equations, on all processes in lock step: set-up (with the restart
    // file, when named, loaded after the start field; a continued run of a
    // special case skips the FFT phase), iterations of momentum step and
    // pressure correction until convergence, a limit, a NaN residual or the
    // "stop" file, with the intermediate result and residual files and the
    // timed checkpoints under the output name; the final report line; p
    // normalised. Returns true when the right-hand side is all zero and
    // nothing was iterated. Collective.
    bool EFVsolversource(OverlapVolumeB& grid, const pdesolver::SimpleIterationParams& params);

    // Collective: the quantity of the relative-change test from the mean
    // velocity of the flow direction (permeability in m^2; for the Physics
    // type the physical mean velocity or, with a given mean velocity, the
    // pressure drop), as the serial solver computes it.
    double stoppingQuantity() const;

    // Set by solve: no path of the pore space lets the body force drive a
    // flow (ForcedFlowPath.h), so the fluid stands still and the quantity
    // types of the stopping test end on the settled scaled residual.
    bool stillFluid = false;

    // Stopping settings of the run (the deck's).
    int stoppingToleranceType = 2;
    bool useTolerance = true, useMaxIterations = false, useMaxTime = false;
    StoppingCriteria* stoppingCriteria = nullptr; // not owned
    bool useReferencePermeability = false;
    double referencePermeability = 1.0;
    FieldInfo progressHistory;

    double flowAngleZX = 0.0, flowAngleZY = 0.0; // degrees

    // Collective: p - mean(p) in every own cell whose cellFlags value is 1 to
    // 63, times the numerical viscosity; 0 in every other own cell; then p's
    // overlaps exchanged. The mean is the all-reduced sum of p over
    // fluidCellCount; returns it.
    double normalizePressure();
    // Collective: the pressure correction of global cell (0, 0, 0), taken by
    // rank 0 and broadcast, subtracted from every value of pCorrection,
    // overlaps included.
    void shiftPressureCorrection();
    // Collective: rank 0 reads RelaxationVelocity and RelaxationPressure from
    // the control file (defaults: the current values) and broadcasts them;
    // a file that does not open leaves both unchanged with three debug lines.
    // As in the serial solver, a factor outside (0, 2] is ignored.
    void readControlFile(const std::string& fileName, double& relaxVelocity, double& relaxPressure) const;

    // Collective: the estimated bytes of the whole run, summed over the
    // processes; restartFile tells whether a restart is to be loaded.
    double estimateMemory(const std::string& restartFile) const;

    // Collective: the domain means of u, v, w over meanVelocityCells.
    std::array<double, 3> meanVelocity() const;

    // u, v, w on the faces of every solid voxel and p inside it to 0, over the
    // own planes and, with several processes, both overlap planes (so the
    // upper overlap's solid voxels reach this slab's low faces). Local.
    void zeroSolidCells(const OverlapVolumeB& grid);

    // The first plane after the inlet layers (last before the outlet layers)
    // of the flow direction copied into those layers of p, u, v, w.
    // Collective when the flow runs along x.
    void fillInletLayers();
    void fillOutletLayers();

    // Velocity inlet and pressure outlet along the flow direction. Start
    // fields: a plug flow of the inlet flux through every plane, row or column,
    // outletPressure on the last; inletVelocity scaled by total over open inlet
    // faces. Returns the open inlet cells. Collective. An inlet, plane, row or
    // column without open cell is fatal on every process before any division.
    std::uint64_t applyVinPoutStart(const OverlapVolumeB& grid);
    // The outlet face values carrying inletFlux with no backflow, into profile
    // (sized here: x ny·nz on the last process, empty elsewhere; y nz·local
    // planes; z ny·local planes). Returns the shifted outlet sum. Collective
    // for y and z; for x only the last process works. A zero shifted sum is
    // fatal.
    double computeOutletProfile(Vector& profile) const;
    // Collective: mean p of the pore cells of the first layer normal to the
    // direction minus that of the last layer.
    double pressureDrop(int direction) const;

    // Run results.
    int stoppingFlag = 0;
    int iterationCount = 0;
    double runtime = 0.0;
    std::uint64_t peakMemory = 0;

    int rank = 0;
    int processCount = 1;
    std::string solverName;
    std::shared_ptr<OverlapVolumeB> structure;
    std::uint64_t nx = 0, ny = 0, nz = 0;
    std::uint64_t cellCount = 0, planeSize = 0;
    bool addInletOutlet = false;
    std::uint64_t inletLength = 0, outletLength = 0;
    double voxelLength = 1.0;
    double hx = 1.0, hy = 1.0, hz = 1.0;
    double hx2 = 1.0, hy2 = 1.0, hz2 = 1.0;
    std::uint64_t lowerOverlapWidth = 0, upperOverlapWidth = 0;
    std::uint64_t slabFirst = 0, slabEnd = 0;
    int isSimplec = 0;
    bool useTDMA = false, addDivergencePeriodic = false, referencePressureAtZero = false, solveCorner = false;
    bool estimateForFFTW = true;
    int brinkman = 0, navierStokes = 0;
    bool hasForchheimer = false;
    double forchheimerCoefficient = 0.0;
    double slipFactorX = 1.0, slipFactorY = 1.0, slipFactorZ = 1.0;
    double viscosity = 1.0, density = 1.0, pressureDifference = 1.0;
    std::array<double, 3> bodyForce{};
    int flowDirection = 0;
    int outputPrecisionFloat = 1;
    int velocityInterpolation = 0;
    double meanVelocityValue = 0.0; // the deck's MeanVelocity
    bool meanVelocityGiven = false;
    int flatX = 0, flatY = 0, flatZ = 0;
    double flatFactorX = 1.0, flatFactorY = 1.0, flatFactorZ = 1.0;
    bool writeLayeredPressure = false;
    bool symmetricX = false, symmetricY = false, symmetricZ = false;
    int mirrorDomain = 0;
    bool vinPoutX = false, vinPoutY = false, vinPoutZ = false;
    bool vinPoutNeumannP = false;
    double inletVelocity = 0.0;
    double outletPressure = 0.0;
    double inletFlux = 0.0;
    bool noSlipX = false, noSlipY = false, noSlipZ = false;
    std::uint64_t meanVelocityCells = 0;
    double residualScale = 1.0;
    std::uint64_t fluidCellCount = 0;

    int powerLaw = 0; // DiscretizationType "PowerLaw"
    double numericalViscosity = 1.0;

    std::unique_ptr<OverlapVolumeD> u, v, w, p, pCorrection;
    std::unique_ptr<OverlapVolumeB> cellFlags, couplingMaskU, couplingMaskV, couplingMaskW, forchheimerCells;
    std::shared_ptr<OverlapVolumeD> mainCoeffU, mainCoeffV, mainCoeffW;
    std::shared_ptr<OverlapVolumeD> baseCoeffU, baseCoeffV, baseCoeffW;
    std::unique_ptr<OverlapVolumeD> simplecDU, simplecDV, simplecDW;
    std::unique_ptr<OverlapVolumeD> simplecBaseU, simplecBaseV, simplecBaseW;
    // Per-cell row residuals of the last iteration, present only during a
    // run with intermediate residual output.
    std::unique_ptr<OverlapVolumeD> residualU, residualV, residualW, residualContinuity;

private:
    void fillLayers(std::uint64_t source, std::uint64_t first, std::uint64_t end);
    // The two paths of loadRestart and the region files of the first.
    void loadRestartVap(const std::string& fileName, int rescale, double scaleFactor);
    void loadRestartText(const std::string& fileName, int rescale, double scaleFactor);
    void loadRestartRegion(const std::string& fileName, bool inflow);
    pdesolver::RestartRun restartRun() const;
    // Collective: the field records of a text restart set into the own
    // planes; rank 0's plan.file stands at the first record.
    void readRestartRecords(const pdesolver::LegacyRestartPlan& plan);
    // Collective: a velocity/pressure block into the own planes (see
    // readVelocityPressureBlock; the box must lie in the grid). shortRead
    // gives the text of a file ending inside a section's plane z, reported
    // as rank 0's line of the collective check (reportPerProcess) or as the
    // text itself on every process.
    using ShortReadText = std::string (*)(const std::string& fileName, const char* section, std::uint32_t z);
    void scatterBlock(std::FILE* file, const std::string& fileName, bool velocityAsFloat, bool pressureAsFloat,
                      const std::array<std::uint64_t, 3>& extent, const std::array<std::uint64_t, 3>& start,
                      bool unfoldMirrorX, ShortReadText shortRead, bool reportPerProcess);
    // Collective: the upper half of the mirror axis from the lower, after
    // the conversion, as the serial reader does it.
    void mirrorRestartFields();
};

} // namespace tessaro::pdesolver::mpi
