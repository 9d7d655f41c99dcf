#pragma once

#include "tools/pdesolver/IntVector.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/solvers/FieldInfo.h"

#include <array>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
class StringMap;
class TufFile;
}

namespace tessaro::pdesolver {

class FFTVolume;
class SolverRun;
class StoppingCriteria;
class s_field;

// Construction values of one finite-volume flow computation, as the driver
// hands them over. Axis flags are indexed x, y, z.
struct EFVsimpleSetup
{
    std::string solverName;
    s_field* structure = nullptr;
    std::int32_t variant = 0; // 0 SIMPLE, 1 SIMPLEC, 2 SIMPLER
    bool useTDMA = false;
    bool addDivergencePeriodic = false;
    bool referencePressureAtZero = false;
    bool solveCorner = false;
    bool estimateForFFTW = true;
    std::int32_t brinkman = 0;
    std::int32_t navierStokes = 0;
    double slipLength = 0.0; // voxel lengths
    double voxelLength = 1.0;
    std::array<double, 3> boxel{1.0, 1.0, 1.0};
    double viscosity = 1.0;
    double density = 1.0;
    double pressureDifference = 1.0;
    std::int32_t outputPrecisionFloat = 1;
    std::int32_t velocityInterpolation = 0;
    double meanVelocity = 0.0;
    bool meanVelocityGiven = false;
    SolverRun* driver = nullptr;
    std::array<bool, 3> symmetric{};
    std::int32_t mirrorDomain = 0;
    std::array<bool, 3> vinPout{};
    bool vinPoutNeumannP = false;
    double inletVelocity = 0.0;
    double outletPressure = 0.0;
    std::array<bool, 3> noSlip{};
    std::array<double, 3> force{};
    bool writeLayeredPressure = false;
    bool addInletOut = false;
    std::uint64_t inletLength = 0;
    std::uint64_t outletLength = 0;
    std::uint32_t numThreads = 1;
};

// Iteration parameters of EFVsimple::EFVsolversource, in the dispatcher's
// order.
struct SimpleIterationParams
{
    std::array<double, 3> bodyForce{}; // numerical forces divided by the numerical viscosity
    double relaxVelocity = 0.5;
    double relaxPressure = 0.5;
    bool automaticRelaxations = false;
    std::int32_t maxIterations = 1000;
    double maxRunTime = 864000.0;
    double tolerance = 1e-4;
    std::int32_t checkInterval = 100;
    std::int32_t numberOfCheckPoints = 1;
    std::string loadRestartFile;
    std::int32_t restartRescale = 0;
    double restartScaleFactor = 1.0;
    std::string solutionOutputFile;
    bool doNotSaveRestart = true;
    double restartSaveInterval = 21600.0;
    std::array<std::vector<double>*, 3> kinvFace{}; // taken over and freed by the set-up
    bool writeResidual = false;
    std::int32_t residualInterval = 0;
    bool writeResult = false;
    std::int32_t resultInterval = 0;
};

// The state of one finite-volume flow computation on the staggered voxel
// grid: p at voxel centres, u, v, w on the voxels' x-, y- and z-minus faces,
// every axis periodic unless a symmetric or velocity-inlet/pressure-outlet
// plane closes it. Lengths are in voxel lengths and the momentum equations
// are divided by the numerical viscosity.
class EFVsimple
{
public:
    explicit EFVsimple(const EFVsimpleSetup& setup);
    virtual ~EFVsimple();
    EFVsimple(const EFVsimple&) = delete;
    EFVsimple& operator=(const EFVsimple&) = delete;

    // Permeability in m^2 (or, for the Physics type, the physical mean velocity
    // or pressure drop) of the current fields.
    virtual double evaluateCheckQuantity();

    // Sums of u, v, w over all faces, each divided by interiorCells.
    std::array<double, 3> meanVelocities() const;
    // Mean p over the fluid voxels of layer 0 of the axis minus that of its
    // last layer; a layer without fluid counts with mean 0.
    double pressureDrop(int axis) const;
    double estimateMemory() const;
    // Scales for reading restart fields written by a run with pressure
    // difference dpFile.
    void restartScaleFactors(const StringMap& info, double& pressureScale, double& velocityScale,
                             double& numViscosity, double dpFile) const;
    void extrapolateInletLayers();
    void extrapolateOutletLayers();

    // Velocity-inlet/pressure-outlet set-up: scales inletVelocity by the open
    // fraction of the inlet plane, writes it on the fluid inlet faces and a
    // plug flow of the same flux through every later plane, and puts
    // outletPressure on the last plane. inletCount receives the fluid cells of
    // the inlet plane.
    void setupVelocityInlet(const s_field& grid, std::uint64_t& inletCount);

    // Loads p, u, v, w of a restart, converted to this run's scaling: a
    // velocity/pressure file, else the older set of files; a missing or
    // inconsistent file is fatal.
    void readRestart(const std::string& fileName, int rescale, double scaleFactor);
    // The velocity/pressure file part of readRestart: places the stored grid
    // (with its region files or extrapolated layers), converts to this run's
    // scaling, unfolds a mirror and rescales.
    void readVapRestart(const std::string& fileName, int rescale, double scaleFactor);
    // The older set of restart files: the earlier deck (path with ".pde"),
    // its result keys (path with ".txt") and a raw field file of pressure, u,
    // v, w per cell.
    void readLegacyRestart(const std::string& path, int rescale, double scaleFactor);
    // p relative to its mean over the pore voxels of the grid, times the
    // numerical viscosity; solid voxels get 0. Returns the mean.
    double normalizePressure(const s_field& grid);

    // Grid helpers shared by the iteration.
    void fillPoissonSource(FFTVolume& volume, const Vector& profile) const;
    void zeroSolidFaces(const std::uint8_t* solid);
    double wallCoefficientU(unsigned code) const;
    double wallCoefficientV(unsigned code) const;
    double wallCoefficientW(unsigned code) const;
    void computeOutletProfile(Vector& profile) const;
    double adaptVelocityRelaxation(double a, double b, double c, double alpha) const;

    // Writes the four fields as a velocity/pressure file with this object's
    // status and parameters; nothing for an empty name.
    void saveRestart(Vector& pf, const Vector& uf, const Vector& vf, const Vector& wf, const std::string& fileName,
                     const s_field& grid) const;

    // The SIMPLE or SIMPLEC iteration of the Stokes or Navier-Stokes
    // equations (SIMPLER runs SIMPLE): 0 after iterating, 1 for an all-zero
    // right-hand side.
    int EFVsolversource(s_field& grid, const SimpleIterationParams& params);

    std::uint32_t numThreads = 1;
    Vector p, u, v, w;
    Vector pCorr; // sized by the iteration, released at its end

    std::int32_t flag = 0;
    std::uint32_t iterations = 0;
    double runtime = 0.0;
    std::int32_t stoppingToleranceType = 2;
    bool useTolerance = true;
    bool useMaxIterations = false;
    bool useMaxTime = false;
    StoppingCriteria* errorBound = nullptr;
    bool useReferencePermeability = false;
    double referencePermeability = 1.0;
    std::int32_t powerLaw = 0;
    std::uint64_t peakMemory = 0;
    FieldInfo history;
    std::string solverName;
    s_field* structure = nullptr;
    std::uint64_t nFlow = 0;
    std::uint64_t nxy = 0, n = 0;
    std::uint64_t nx = 0, ny = 0, nz = 0;
    double voxelLength = 1.0;
    double dx = 1.0, dy = 1.0, dz = 1.0;
    double dx2 = 1.0, dy2 = 1.0, dz2 = 1.0;
    bool addInletOut = false;
    std::uint64_t inletLength = 0, outletLength = 0;
    std::int32_t variant = 0;
    bool useTDMA = false, addDivergencePeriodic = false, referencePressureAtZero = false;
    bool solveCorner = false, estimateForFFTW = true;
    std::int32_t brinkman = 0, navierStokes = 0;
    bool forchheimer = false;
    double forchheimerCoefficient = 0.0;
    double slipFactorX = 1.0, slipFactorY = 1.0, slipFactorZ = 1.0;
    double viscosity = 1.0, density = 1.0, pressureDifference = 1.0;
    double numericalViscosity = 1.0;
    double forceX = 0.0, forceY = 0.0, forceZ = 0.0;
    std::int32_t flowDir = 0;
    bool initialGuessGiven = false;
    std::int32_t outputPrecisionFloat = 1;
    std::int32_t velocityInterpolation = 0;
    double meanVelocity = 0.0;
    bool meanVelocityGiven = false;
    double flowAngleZX = 0.0, flowAngleZY = 0.0;
    std::uint32_t flatX = 0, flatY = 0, flatZ = 0;
    double flatFactorX = 1.0, flatFactorY = 1.0, flatFactorZ = 1.0;
    SolverRun* driver = nullptr;
    bool writeLayeredPressure = false;
    bool symmetricX = false, symmetricY = false, symmetricZ = false;
    std::int32_t mirrorDomain = 0;
    bool vinPoutX = false, vinPoutY = false, vinPoutZ = false;
    bool vinPoutNeumannP = false;
    double inletVelocity = 0.0;
    double outletPressure = 0.0;
    double inletFlux = 0.0;
    bool noSlipX = false, noSlipY = false, noSlipZ = false;
    std::uint64_t interiorCells = 0;
    double memoryEstimate = 0.0, diskEstimate = 0.0;
    std::array<std::int32_t, 3> fixedIntegers{5, 1, 1};

    // Work data of the iteration, set up before the first iteration and
    // released at its end.
    Vector apU, apV, apW, apBaseU, apBaseV, apBaseW;
    IntVector faceCode, uNeighbourCode, vNeighbourCode, wNeighbourCode, forchheimerVoxel;
    Vector outletProfile;
    std::vector<double> lineD, lineC, lineG; // nx values per thread
    // Per-row partial sums and first small momentum diagonal of a sweep, one
    // entry per x row, combined in row order after the sweep.
    std::vector<double> rowSums, rowSmallPivots;
    std::vector<std::int64_t> rowProgress; // per-plane progress of a parallel sweep
    Vector residualFieldU, residualFieldV, residualFieldW, massResidual;
    std::unique_ptr<FFTVolume> fft;
    bool specialCase = true;
    bool fftPhase = true;
    std::int32_t vinPoutAxis = 0;
    // Numerical forces divided by the numerical viscosity; all 0 with a
    // velocity inlet, which drives the flow instead.
    double bodyForceX = 0.0, bodyForceY = 0.0, bodyForceZ = 0.0;
    double bodyForceAlong(int c) const { return c == 0 ? bodyForceX : (c == 1 ? bodyForceY : bodyForceZ); }
    double relaxVelocity = 0.5, relaxPressure = 0.5;
    double momentumResidualU = 0.0, momentumResidualV = 0.0, momentumResidualW = 0.0;
    double massResidualSum = 0.0;
    bool keepResidualFields = false;
    // SIMPLEC face denominators: built once at set-up; the Navier-Stokes
    // iteration rewrites them in every momentum sweep from the set-up values
    // kept in the base arrays.
    std::array<Vector, 3> simplecDenominator;     // x, y, z faces
    std::array<Vector, 3> baseSimplecDenominator; // x, y, z faces
    bool smallPivotLogged = false;

    // What the convergence tests of a run read and keep across its
    // iterations.
    struct ConvergenceState
    {
        int type = 1; // StoppingToleranceType
        double tol = 1e-4;
        std::int32_t window = 1; // NumberOfCheckPoints, at least 1
        std::int32_t checkInterval = 100;
        bool automaticRelaxations = false;
        double maxRunTime = 0.0;
        std::int32_t maxIterations = 0;
        const char* abbreviation = "res.";
        // Residual type: consecutive iterations below tol; others: checks done.
        std::int32_t checkCount = 0;
        std::uint32_t lastCheckIter = 0;
        double lastRelres = 0.0;
        double obtained = 1.0;  // last relative change of the check value
        double windowRef = 1.0; // reference of the relative-change window
        double relaxRef = 1.0;  // threshold base of the automatic relaxation
    };
    ConvergenceState convergence;

    bool simplec() const { return variant == 1; }
    // What links a p' difference to a velocity correction: the momentum
    // diagonals for SIMPLE, the SIMPLEC denominators for SIMPLEC.
    const Vector& correctionDenominator(int c) const
    {
        if (simplec())
            return simplecDenominator[c];
        return c == 0 ? apU : (c == 1 ? apV : apW);
    }

    // Iteration stages, in the order of one outer iteration.
    void solveMomentum();
    void solvePressureCorrection();
    void correctPressureAndVelocity();
    double iterationResidualSum() const;
    // Completes the iteration's row with the convergence test of residual
    // norm r and scaled residual s; may set flag to 0, leave the FFT phase,
    // adapt the relaxations (from the momentum sums Ru, Rv, Rw) and report
    // progress.
    void convergenceStep(double r, double s, double Ru, double Rv, double Rw);

private:
    struct NodeRow; // one assembled momentum row
    bool closedX() const { return symmetricX || vinPoutX; }
    bool closedY() const { return symmetricY || vinPoutY; }
    bool closedZ() const { return symmetricZ || vinPoutZ; }
    int setUpIteration(s_field& grid, const SimpleIterationParams& params, double& relres0, double& norm0);
    void buildCodes(const std::uint8_t* solid, int component, std::uint64_t i, std::uint64_t j, std::uint64_t k);
    void assembleMomentumRow(int component, std::uint64_t i, std::uint64_t j, std::uint64_t k, NodeRow& row,
                             bool setUp = false);
    double momentumSetupResidual(int component, std::uint64_t i, std::uint64_t j, std::uint64_t k);
    double forchheimerTerm(int component, const NodeRow& row) const;
    void storeSimplecDenominator(int component, const NodeRow& row, double aP);
    // exactRows: each face takes its row's solution (one-face lines).
    void sweepMomentumPoints(int component, bool exactRows = false);
    void sweepMomentumLines(int component);
    void logFirstSmallPivot(bool reversed);
    // Sizes the per-row sums and the per-thread line buffers of the sweeps.
    void prepareSweepScratch();
    void fillPressureCorrectionByFft();
    struct CellRow; // one assembled pressure-correction row
    void assemblePressureCorrectionCell(std::uint64_t i, std::uint64_t j, std::uint64_t k, bool lineMode,
                                        CellRow& row) const;
    void sweepPressureCorrectionPoints();
    void sweepPressureCorrectionLines();
    void buildSimplecDenominators(const std::uint8_t* solid);
    void releaseWork();
    void releaseResidualFields();
    // The layer file of a restart, its layers as long as the stored run's;
    // extrapolation when it does not open.
    void readRestartRegion(const std::string& fileName, bool inflow, std::uint64_t inflowLength,
                           std::uint64_t outflowLength);
    // Reads the two images of an open container into the box
    // [start, start + size) of the grid.
    void readVapData(const TufFile& tuf, std::FILE* file, const std::string& fileName,
                     const std::array<std::uint64_t, 3>& stored, const std::array<std::uint64_t, 3>& start,
                     const std::array<std::uint64_t, 3>& size);
};

// One row of the periodic tridiagonal elimination: rows 0 ... L-1 are
// eliminated in order with x_L kept as an extra unknown, so that afterwards
// x_k = lineD[k] - lineC[k] x_{k+1} - lineG[k] x_L. q, r, s carry the last
// row; qo, ro, so are the caller's output slots. A zero pivot is fatal.
void solveTridiagonalRow(std::uint64_t i, double a, double b, double c, double d, double* lineD, double* lineC,
                         double* lineG, double& q, double& r, double& s, double& qo, double& ro, double& so);

// Extents of a voxel grid as three 32-bit ints, for scans that index the
// grid in 32 bits.
struct GridSize3
{
    std::int32_t nx = 0, ny = 0, nz = 0;
    GridSize3() = default;
    GridSize3(std::int32_t x, std::int32_t y, std::int32_t z) : nx(x), ny(y), nz(z) {}
};

// i + nx (j + ny k) in 32-bit arithmetic (wrapping, as unsigned).
inline std::int32_t voxelIndex(const GridSize3& g, std::int32_t i, std::int32_t j, std::int32_t k)
{
    const auto u = [](std::int32_t x) { return static_cast<std::uint32_t>(x); };
    return static_cast<std::int32_t>(u(i) + u(g.nx) * (u(j) + u(g.ny) * u(k)));
}

// Whether the file exists in the working folder.
bool fileExists(const std::string& name);

// x^5 as (x x)(x x) x.
inline double powerLaw5(double x)
{
    return (x * x) * (x * x) * x;
}

} // namespace tessaro::pdesolver
