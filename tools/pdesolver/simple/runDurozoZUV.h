#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::pdesolver {

class EFVsimple;
class StoppingCriteria;
class Vector;
class s_field;

// The field of an nxOld x nyOld x (any) grid, x fastest, cut to its first
// nx x ny x nz corner: a mirrored run keeps the original half.
void cutField(Vector& field, std::uint64_t nxOld, std::uint64_t nyOld, std::uint64_t nx, std::uint64_t ny,
              std::uint64_t nz);

// Settings of one finite-volume flow run, as the driver reads them.
struct DurozoZUVParams
{
    Vector* initialP = nullptr;
    Vector* initialU = nullptr;
    Vector* initialV = nullptr;
    Vector* initialW = nullptr;
    bool initialGuess = false;
    double flowAngleZX = 0.0;
    double flowAngleZY = 0.0;
    double relaxationVelocity = 0.5;
    double relaxationPressure = 0.5;
    bool automaticRelaxations = false;
    std::int32_t powerLaw = 0;
    std::int32_t maxIterations = 1000;
    double maxRunTime = 864000.0;
    double stoppingTolerance = 1e-4;
    std::int32_t stoppingToleranceType = 2;
    bool useTolerance = true;
    bool useMaxIterations = false;
    bool useMaxTime = false;
    StoppingCriteria* errorBound = nullptr;
    std::int32_t permeabilityCheckInterval = 100;
    std::int32_t numberOfCheckPoints = 1;
    bool useReferencePermeability = false;
    double referencePermeability = 1.0;
    double numericalViscosity = 1.0;
    std::int64_t memoryLimitMB = -1;
    bool estimateOnly = false;
    // Free bytes of the drive that takes the result file, as the driver
    // queried them; 0 when unknown, which skips the disk check.
    std::uint64_t freeDiskBytes = 0;
    std::string loadRestartFile;
    std::int32_t restartRescale = 0;
    double restartScaleFactor = 1.0;
    std::string solutionOutputFile;
    bool doNotSaveRestart = true;
    double restartSaveInterval = 21600.0;
    std::int32_t mirrorDomain = 0;
    std::array<std::vector<double>*, 3> kinvFace{};
    bool forchheimer = false;
    double forchheimerCoefficient = 0.0;
    bool writeResidual = false;
    std::int32_t residualInterval = 0;
    bool writeResult = false;
    std::int32_t resultInterval = 0;
    std::array<std::int32_t, 3> fixedIntegers{5, 1, 1};
};

// Estimates, stores the run settings in the solver, runs its iteration
// variant, normalises the pressure and cuts a mirrored domain back to its
// first half. Returns 0; failures are fatal through the logger.
int runDurozoZUV(EFVsimple& solver, s_field& grid, const DurozoZUVParams& params);

// The memory and disk estimate lines; stores both in the solver. A disk
// estimate above freeDiskBytes (when not 0) is fatal.
void estimateDurozoZUV(EFVsimple& solver, std::int64_t memoryLimitMB, bool estimateOnly, std::uint64_t freeDiskBytes);

} // namespace tessaro::pdesolver
