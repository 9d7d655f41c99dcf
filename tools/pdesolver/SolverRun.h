#pragma once

#include "tools/pdesolver/DriverVariant.h"
#include "tools/pdesolver/EquationRun.h"

#include "core/TSTufLib/StringMap.h"

#include <QString>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::pdesolver {

class DeckInput;
class StoppingCriteria;
class s_field;

// One row of the equation table: the deck's Equation value (exact, case
// included) and what it selects.
struct EquationInfo
{
    const char* name;
    int code;
    const char* shortName;  // in the timestamp lines
    const char* solverName; // handed to the solvers and the flow output
    bool flow;
    int brinkman;
    int navierStokes;
    int heatMode; // 0 heat, 1 potential, 2 diffusion, 3 concentration, -1 none
};

const std::array<EquationInfo, 11>& equationTable();
// Null when the name is not in the table.
const EquationInfo* findEquation(const char* name);

// Names of the stopping-tolerance types, indexed by type.
const std::array<const char*, 8>& stoppingToleranceTypeNames();
// Whether an equation code accepts a stopping-tolerance type.
bool stoppingToleranceTypeAllowed(int equationCode, int type);

// The record of one solver process: the deck, the settings of every reader,
// the equation's run with its solver, and the LogMap text. Construction is the
// input phase, in a fixed order:
//   readDeck, readThreads, stale "stop" file removal, readStructure,
//   readEquationKeys, initSolver;
// then solveEquation and writeResults; destruction prints the timing table,
// the memory table and the finish banner. Every failure on the way is fatal
// through logError, whose FatalError unwinds to the program's entry (standard
// error, the log file, "error.txt", exit code 1).
//
// The fields are the plain data the readers and the equation runs share.
// Deck texts are 8-bit, as the deck map stores them.
class SolverRun
{
public:
    SolverRun(int argc, char** argv, const EquationRunFactory& factory);
    // The same input phase on a deck map parsed elsewhere (the MPI build
    // reads the file on one process and hands its text to every other);
    // deckName is the file's name as given on the command line.
    SolverRun(const StringMap& parsedDeck, const std::string& deckName, const EquationRunFactory& factory,
              DriverVariant variant = {});
    // Never throws.
    ~SolverRun();

    SolverRun(const SolverRun&) = delete;
    SolverRun& operator=(const SolverRun&) = delete;

    void solveEquation();
    void writeResults();
    // After a failure that ends the run: the finish reports are left out.
    void abandon() { m_reportOnFinish = false; }

    // "# <shortName>(S): after <label> <date> (<seconds> s)" through logDebug;
    // "(P)" in the MPI build.
    void printTimestamp(const char* label) const;
    // Whether this driver runs as the MPI build's (DriverVariant).
    bool mpiBuild() const { return m_variant.mpiBuild; }
    const DriverVariant& driverVariant() const { return m_variant; }
    // The equation-specific half of the run; null before the equation is
    // known.
    EquationRun* equationRun() const { return m_equationRun.get(); }

    // Identity.
    std::string projectDirectory;
    int equation = 11; // 11: none
    std::string equationName;
    std::string shortName;
    std::string solverName;

    // Deck.
    StringMap deck;
    std::unique_ptr<DeckInput> input;
    std::string deckPath; // absolute, taken before ProjectDirectory applies
    std::string logFileName;

    // File names.
    std::string geometryFile;
    std::string solutionOutputFile;
    std::string resultsFile;
    std::string loadRestartFile;
    std::string saveRestartFile;

    // Run limits and stopping settings.
    int maxIterations = 0;
    double maxRunTime = 864000.0; // seconds
    double stoppingTolerance = 1.0;
    int stoppingToleranceType = 7;
    bool useTolerance = true;
    bool useMaxIterations = false;
    bool useMaxTime = false;
    bool useErrorBound = false;
    int numberOfCheckPoints = 0;
    int conductivityCheckInterval = 10;
    int diffusivityCheckInterval = 10;
    int checkInterval = 10;
    int permeabilityCheckInterval = 100;
    std::unique_ptr<StoppingCriteria> errorCriteria;

    // Restart.
    bool doNotSaveRestart = false;
    double restartSaveInterval = 21600.0; // seconds
    int restartRescale = 0;               // 0 none, 1 velocity, 2 pressure
    double restartScaleFactor = 1.0;

    // Resources.
    int numberOfThreads = 1;
    std::uint64_t estimateMemoryLimit = 10000000000ULL; // MB
    bool estimateMemoryOnly = false;
    bool estimateForFFTW = true;

    // Structure and directions (axis codes 0 x, 1 y, 2 z; optional axis codes
    // 0 none, 1 x, 2 y, 3 z).
    int nx = 0;
    int ny = 0;
    int nz = 0;
    int direction = -1;
    int mirrorDomain = 0;
    int dirichletBoundary = 0;
    std::array<bool, 3> symmetric{};
    std::array<bool, 3> noSlip{};
    std::array<bool, 3> noSlipFixedSize{};
    std::array<bool, 3> vinPout{};
    bool vinPoutNeumannP = false;
    bool addInletOut = false;
    int inletLength = 0;
    int outletLength = 0;
    std::array<std::uint8_t, 16> materialMap{}; // 0: pore
    bool zeroIsSolid = false;
    std::unique_ptr<s_field> structure;
    // Set instead of structure by a run that reads the structure itself
    // (the MPI build keeps slabs only): which material values occur
    // anywhere in the padded structure, and its padded extents.
    std::array<bool, 256> presentMaterials{};
    bool structureSummarised = false;
    // Whether a voxel of the material occurs in the structure.
    bool materialPresent(int material) const;
    // Whether the structure holds no solid voxel.
    bool structureAllPore() const;
    // Set with the summary: whether the first layer of axis 0, 1, 2 is all
    // pore.
    std::array<bool, 3> firstLayerPore{};
    bool structureFacePore(int axis) const;

    // Physics.
    double voxelLength = 0.0; // metres
    std::array<double, 3> boxelLength{};
    double u0 = 0.0;
    double u1 = 1.0;
    double viscosity = 0.0;
    double density = 0.0;
    double pressureDifference = 0.0;
    double numericalViscosity = 0.0;
    std::array<double, 3> numericalForce{};
    double meanVelocity = std::numeric_limits<double>::quiet_NaN();
    bool meanVelocityFixed = false;
    double inletVelocity = 0.0;
    double slipLength = 0.0;
    std::string forceFile;
    int outputPrecisionFloat = 1;
    int velocityInterpolation = 0; // 0 NONE, 1 CENTER, 2 CORNER
    int enforceZeroOnCorner = 0;
    bool writeLayeredPressure = false;
    bool computeNumericalViscosity = true;
    int heatMode = -1;
    std::vector<double> materialTable;
    bool writeGradient = false;
    bool writeFlux = false;
    bool markDiffusionObstacles = false;

    // Flow solver selection.
    int brinkman = 0;
    int navierStokes = 0;
    int ruZeroriType = 1;
    int simpleVariant = 0; // 0 SIMPLE, 1 SIMPLEC, 2 SIMPLER
    double relaxationVelocity = 0.0;
    double relaxationPressure = 0.0;
    bool automaticRelaxations = false;
    int powerLaw = 0;
    double flowAngleZX = 0.0; // degrees
    double flowAngleZY = 0.0;
    bool useTDMA = false;
    bool addDivergencePeriodic = false;
    bool referencePressureAtZero = false;
    bool solveCorner = false;
    bool useReferencePermeability = false;
    double referencePermeability = 1.0;
    bool writeIntermediateResult = false;
    int writeIntermediateResultInterval = 0;
    bool writeIntermediateResidual = false;
    int writeIntermediateResidualInterval = 0;
    bool forchheimer = false;
    double forchheimerCoefficient = 0.0;
    std::array<std::vector<double>, 3> kinvFace; // Brinkman equations only
    // Without a whole structure: the deck's PermeableVoxelInfo as (value,
    // voxel length squared over permeability) and the KappaAverageType (1 to 4).
    std::vector<std::pair<int, double>> permeableVoxels;
    int kappaAverageType = 0;
    std::array<int, 3> simpleFixedIntegers{5, 1, 1};

    // Electrostatics.
    int dirichletBoundaryOffset = 0;
    double permittivity = 0.0;
    std::array<double, 16> surfaceCharge{};
    std::string insulationColors;

    // Bookkeeping.
    QString logMap;
    double phaseMark = 0.0; // run-clock seconds at the end of the last phase

private:
    void readDeck(int argc, char** argv);
    void applyDeck(const char* deckName);
    void completeInput(const EquationRunFactory& factory);
    void applyProjectDirectory();
    void openLogFile();
    void printBanner() const;
    void readRunKeys();
    int readAxisCode(const char* key);
    void readThreads();
    // Marks every file the deck names as one that the run's own clean-up
    // and its error report leave alone.
    void keepDeckFiles() const;
    // Refuses a deck or an input named "stop" before it would be deleted.
    void removeStaleStopFile();
    void readStructure();
    void readEquationKeys();
    // Every name the run writes stays in the run folder and names neither
    // the deck nor an input, checked before anything is written.
    void checkRunFileNames() const;
    void initSolver();
    void closePhase(const char* runtimeName);

    // "S" or "P" in the banner and the progress lines.
    const char* buildLetter() const { return m_variant.mpiBuild ? "P" : "S"; }

    DriverVariant m_variant;
    std::unique_ptr<EquationRun> m_equationRun;
    bool m_reportOnFinish = true;
};

} // namespace tessaro::pdesolver
