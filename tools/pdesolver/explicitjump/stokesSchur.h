#pragma once

#include "tools/pdesolver/IntVector.h"
#include "tools/pdesolver/explicitjump/StokesSchurKernels.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/solvers/ApplyMatrix.h"
#include "tools/pdesolver/solvers/FFTVolume.h"
#include "tools/pdesolver/solvers/FieldInfo.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
class StringMap;
}

namespace tessaro::pdesolver {

class SolverRun;
class s_field;

// The constructor's settings of the explicit-jump Stokes operator.
struct StokesSchurSetup
{
    std::string equationLabel = "DORizize"; // or "DORizizeBrinkman"
    int threads = 1;
    int solverType = 1; // 0 RIDAravir, 1 DORizize, 2 ZADIrurur, 3 DORizize2, 4 ZADIrurur2
    double slipLength = 0.0; // in reference voxel lengths; 0 no slip
    bool fftEstimate = true;
    double voxelLength = 1.0; // metres
    double viscosity = 1.0;
    double density = 1.0;
    double pressureDifference = 1.0;
    std::array<double, 3> h{1.0, 1.0, 1.0}; // relative voxel lengths
    bool addInletOut = false;
    int inletLength = 0;
    int outletLength = 0;
    int outputPrecisionFloat = 0;
    int velocityInterpolation = 0;
    double meanVelocity = 0.0;
    bool meanVelocityGiven = false;
    std::array<bool, 3> noSlip{};
};

// What one explicit-jump Stokes run needs besides the operator's settings.
struct StokesRunSettings
{
    std::array<double, 3> force{}; // numerical body force, not yet divided by nu
    int maxIterations = 1000;
    double maxRunTime = 864000.0;
    double tolerance = 1e-6;
    int toleranceType = 0;
    bool useTolerance = true;
    bool useMaxIterations = false;
    bool useMaxTime = false;
    int checkInterval = 10;
    int checkPoints = 5;
    bool useReference = false;
    double referencePermeability = 1.0;
    std::string structureFile;
    double nu = 1.0; // numerical viscosity
    std::int64_t memoryLimitMB = -1;
    bool estimateOnly = false;
    std::string loadRestartFile;
    std::string saveRestartFile;
    std::string solutionFile;
    const SolverRun* run = nullptr; // for the free-disk-space query; may be null
    bool doNotSaveRestart = false;
    double restartSaveInterval = 21600.0;
    int mirrorAxis = 0; // 0 none, 1 x, 2 y, 3 z
    std::array<bool, 3> symmetric{};
    std::FILE* forceFile = nullptr; // not owned
    bool brinkman = false;
    std::array<const double*, 3> kinv{}; // per-face inverse permeability, or null
    bool writeIntermediate = false;
    int intermediateInterval = 0;
};

// A tracked list of 64-bit face indices or bytes that can be made anew.
class FaceList
{
public:
    FaceList()
        : m_list(std::make_unique<IntVector>())
    {
    }
    // n zero entries of 64 bits.
    void allocate(std::uint64_t n) { m_list = std::make_unique<IntVector>(n); }
    // n bytes.
    void allocateBytes(std::uint64_t n)
    {
        m_list = std::make_unique<IntVector>();
        m_list->resize(n);
    }
    std::uint64_t count() const { return m_list->count(); }
    std::int64_t& entry(std::uint64_t i) { return m_list->entry(i); }
    std::int64_t entry(std::uint64_t i) const { return m_list->entry(i); }
    std::uint8_t* at(std::uint64_t i) { return m_list->at(i); }
    // The 64-bit entries as a plain array (null when empty).
    const std::int64_t* entries() const { return count() > 0 ? &m_list->entry(0) : nullptr; }
    const std::uint8_t* bytes() const { return count() > 0 ? m_list->at(0) : nullptr; }
    const std::uint8_t* at(std::uint64_t i) const { return m_list->at(i); }

private:
    std::unique_ptr<IntVector> m_list;
};

// The explicit-jump Stokes operator. The flow domain is a periodic voxel box
// of solid and pore voxels; unknown point forces on faces next to the solid
// make the periodic FFT Stokes solution obey the wall conditions. The Krylov
// solvers drive apply() to find these forces.
//
// Staggered grid: the d-component of voxel c lives on its lower d-face, the
// face between c - e_d and c; pressure at the centre. Every list holds voxel
// indices c = x + nx (y + ny z) in scan order (x outermost, z innermost).
class stokesSchur : public ApplyMatrix
{
public:
    stokesSchur(const StokesSchurSetup& setup, const s_field& structure);
    // Without a structure in memory: the restart files and estimates of a
    // box of these extents (the distributed solver's file twin).
    stokesSchur(const StokesSchurSetup& setup, const std::array<std::uint64_t, 3>& extents);
    ~stokesSchur() override;
    stokesSchur(const stokesSchur&) = delete;
    stokesSchur& operator=(const stokesSchur&) = delete;

    void apply(const Vector& x, Vector& y) override;
    double effectiveValue(const Vector& x) override;
    void saveRestart(const Vector& x, double relativeResidual, double change) override;

    // Interface set-up; 0 (nothing built) for an unknown solver type.
    int setupInterface(const s_field& structure);
    double memoryEstimate() const;

    // Periodic solve of -Lap u + grad p = F with F in U, V, W; gathers the
    // operator rows into out when gather, keeps the velocities when keep.
    // Either way the force of an axis is replaced by its velocity once solved;
    // gathered without keep, that velocity may be left in scan order.
    void solveStokes(Vector* out, bool keep, bool gather);
    // fromZero: the velocity fields hold zeros before the forces are added
    // (or are overwritten whole, where the ordered lists apply).
    void spreadForces(const Vector& x, bool fromZero);
    void gatherRows(int axis, Vector& out);
    // gatherRows on the velocity of the axis held in scan order
    // (kernels::volumeToScanOrder); needs the ordered lists (memoryOrder).
    void gatherScanOrderRows(int axis, const double* q, Vector& out);
    void copyIdentityRows(const Vector& x, Vector& y) const;
    void normaliseVelocity();
    void meanVelocity(double out[3]) const;
    double permeability();

    void setBodyForces(double fx, double fy, double fz, std::FILE* forceFile, Vector* interfaceOut);
    void computeField(const Vector& x, double fx, double fy, double fz, std::FILE* forceFile);
    void interfaceForces(Vector& out) const;
    // Pressure scale, velocity scale and inverse Reynolds number of a stored field.
    std::array<double, 3> restartScaleFactors(const StringMap& header, double storedPressureDifference) const;
    void extrapolateInletLayers();
    void extrapolateOutletLayers();
    void unmirror(int axis);

    int solve(const s_field& structure, const StokesRunSettings& settings);
    void normalisePressure(double factor);

    int readRestartEJR(const std::string& name, double tolerance, int toleranceType, Vector& out,
                       double& precision);
    int readRestartBinary(const std::string& name, double tolerance, int toleranceType, Vector& out,
                          double& precision);
    void readRestartVap(const std::string& name, int mode, double factor);
    void readRegionFile(const std::string& name, bool inlet, int inletLength, int outletLength);
    // Reads one file's data (stream after the header) into box {x0, y0, z0, x1, y1, z1}.
    void readVapData(std::FILE* file, const StringMap& header, const std::array<std::int64_t, 3>& sizes,
                     const std::array<std::int64_t, 6>& box, const std::string& name);

    std::string restartFileName() const;
    bool isEJ() const { return solverType >= 1 && solverType <= 4; }
    bool quadratic() const { return solverType == 3 || solverType == 4; }
    std::uint64_t unknownCount() const { return n; }

    // Settings.
    std::string equationLabel;
    int threads = 1;
    int solverType = 1;
    double slipLength = 0.0;
    bool fftEstimate = true;
    double voxelLength = 1.0, viscosity = 1.0, density = 1.0, pressureDifference = 1.0;
    std::array<double, 3> h{1.0, 1.0, 1.0};
    bool addInletOut = false;
    int inletLength = 0, outletLength = 0;
    int outputPrecisionFloat = 0;
    int velocityInterpolation = 0;
    double meanVelocityValue = 0.0;
    bool meanVelocityGiven = false;
    std::array<bool, 3> noSlip{};

    // Grid.
    std::array<std::uint64_t, 3> dims{};
    std::uint64_t N = 0;
    std::uint64_t planeSize = 0;
    std::uint64_t averagingCount = 0;

    // Fields.
    Vector P, U, V, W;
    Vector scratch[4];
    std::unique_ptr<FFTVolume> volume;

    // Interface lists.
    FaceList solidVoxels;
    std::array<FaceList, 3> solidFaces, surfaceFaces, normalFaces, innerSurfaceFaces, tangentialFaces,
        slipNeighbours, brinkmanFaces;
    // Wall pairs of the d-faces, one entry per (pore face, blocked side): the
    // pore face, the ghost face one step towards the wall, the wall axis
    // (byte) and, for the quadratic types, the opposite face and the
    // one-voxel-gap flag (byte). Parallel lists so the kernels read plain arrays.
    struct WallPairs
    {
        FaceList pore, ghost, opposite, axis, gap;
    };
    std::array<WallPairs, 3> wallPairs;
    std::array<std::uint64_t, 3> nS{}, nN{}, nT{}, nP{};
    std::uint64_t n = 0;
    bool setUp = false;
    // Where every index fits 32 bits the spread onto zero fields sweeps the
    // faces in memory order and the rows of apply() read the velocity in
    // scan order (z fastest), so both walk their fields in ascending order;
    // false keeps the plain loops (the same bits, slower at large grids).
    bool memoryOrder = true;

    // Run state.
    bool brinkman = false;
    std::array<const double*, 3> kinv{};
    int flowAxis = 0;
    std::uint64_t flowLength = 0;
    std::array<double, 3> bodyForce{}; // unscaled
    bool forcesFromFile = false;
    double k0 = 0.0;
    int mirrorAxis = 0;
    std::array<bool, 3> symmetric{};
    bool estimateOnly = false;
    double memoryEstimateBytes = 0.0, diskEstimateBytes = 0.0;
    std::string solutionFile, structureFile, restartOutputFile;
    int toleranceType = 0;
    bool useReference = false;
    double referencePermeability = 1.0;
    bool writeIntermediateFlag = false;
    int intermediateInterval = 0;
    int stopFlag = 0, iterations = 0;
    double runtime = 0.0;
    FieldInfo convergence;
    std::uint64_t memoryUsage = 0;
    const SolverRun* run = nullptr;
    const s_field* structure = nullptr;

private:
    // One axis's spread faces in memory order (kernels::MemoryOrderFaces)
    // and its row lists as scan positions (kernels::ScanOrderRows).
    struct OrderedLists
    {
        std::vector<std::uint32_t> face, surface, normal, tangential, ghost, opposite;
        std::vector<std::int32_t> code;
        std::vector<std::uint8_t> pairs;
        std::vector<std::int64_t> planeStart, chunkPairStart;
    };
    // Builds the ordered lists on first use; false where they do not apply.
    bool orderedListsReady();
    void buildOrderedLists();
    kernels::MemoryOrderFaces memoryOrderFaces(int axis) const;
    kernels::ScanOrderRows scanOrderRows(int axis) const;
    kernels::WallRows wallRows(int axis, const double* invH2) const;
    std::array<OrderedLists, 3> m_ordered;
    bool m_orderedBuilt = false;

    std::uint64_t solidCount() const { return solidVoxels.count(); }
    Vector& field(int axis) { return axis == 0 ? U : axis == 1 ? V : W; }
    const Vector& field(int axis) const { return axis == 0 ? U : axis == 1 ? V : W; }
    double reference(int axis, const double* q) const;
    std::uint64_t offsetNormal(int axis) const;
    std::uint64_t offsetTangential(int axis) const;
    void estimateResources(std::int64_t memoryLimitMB);
    void runPasses(const StokesRunSettings& settings, const std::array<double, 3>& f, Vector& unknowns);
    void writeIntermediate(const Vector& unknowns, const std::array<double, 3>& f, std::FILE* forceFile,
                           double nu);
};

} // namespace tessaro::pdesolver
