#pragma once

// The files of the explicit-jump scalar solver, shared by the serial solver
// and the MPI build so that both write the same headers and keys: the EJR1
// restart container and the older binary restart file, the HHT1 field
// container's header and values, and the result key file. Nothing here holds
// a field: the callers stream the values.

#include "tools/pdesolver/solvers/FieldInfo.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tessaro {
class TufFile;
}

namespace tessaro::pdesolver {

// The texts of an equation kind (0 HEAT, 1 POTENTIAL, 2 DIFFUSION,
// 3 CONCENTRATION) in the files.
struct HeatEquationNames
{
    const char* creator;
    const char* restartCreator;
    const char* scalar;
    const char* scalarUnit;
    const char* flux;
    const char* fluxUnit;
    const char* restartEquation;
};
const HeatEquationNames& heatEquationNames(int equation);

// "ExplicitJump", "Residual", ... by tolerance type; "unknown" outside.
const char* heatToleranceName(int type);

// The save name, else the solution name with its extension after the last
// "." replaced by ".ejr" (appended when the last path component has none).
std::string heatRestartFileName(const std::string& saveName, const std::string& solutionName);

// What an EJR1 restart header holds.
struct HeatRestartHeader
{
    int equation = 0;
    std::uint64_t nx = 0, ny = 0, nz = 0;
    std::string geometryFile;
    int gradientDirection = 0;
    int toleranceType = 0;
    double toleranceReached = 0.0;
    std::uint64_t jumpCount = 0;
};
// Writes the EJR1 file name with the count values; fatal (logError) when the
// file cannot be completed, the old file then kept.
void writeHeatRestart(const std::string& name, const HeatRestartHeader& header, const double* values);

// What a restart file read must match, and where its jumps go.
struct HeatRestartTarget
{
    std::uint64_t nx = 0, ny = 0, nz = 0;
    int gradientDirection = 0;
    std::uint64_t jumpCount = 0;
    double tolerance = 0.0;
    int toleranceType = 0;
    // Null: a fault is fatal at once. Else the reader examines the whole
    // file, reading on past a fault where it can, keeps the text of the last
    // fault here (empty: none) and returns 0 after one; the MPI build then
    // ends every process with it.
    std::string* lastFault = nullptr;
};
// 1 when the stored run already met the criterion, else 0; values gets
// jumpCount doubles. Faults are fatal (logError) naming the file, or
// collected (lastFault).
int readHeatRestartTuf(const std::string& name, const HeatRestartTarget& target, double* values);
int readHeatRestartBinary(const std::string& name, const HeatRestartTarget& target, double* values);

// What the HHT1 header holds; out are the written (halved) extents.
struct HeatFieldHeader
{
    int equation = 0;
    std::array<std::uint64_t, 3> out{};
    int gradientDirection = 0;
    std::array<std::string, 3> boundaryLabels;
    std::array<double, 3> voxelLength{1.0, 1.0, 1.0};
    std::array<double, 3> scaledVoxel{1.0, 1.0, 1.0};
    bool asFloat = true;
    bool writeFlux = false;
    bool writeJumps = false;
    std::uint64_t faceCount = 0, facesX = 0, facesY = 0, facesZ = 0;
    std::array<double, 3> coefficients{};
    int stopFlag = 0;
    double relativeResidual = 0.0;
    int iterations = 0;
};
// Sets the "HHT1" tag and the header keys of file, not yet opened.
void putHeatFieldHeader(TufFile& file, const HeatFieldHeader& header);

// The written field value of the periodic part u at layer c along the
// gradient: (u - planeMean) (U1 - U0) + (c + 0.5) rampStep + U0.
inline double heatFieldValue(double u, double planeMean, double difference, std::uint64_t c, double rampStep,
                             double U0)
{
    return (u - planeMean) * difference + (static_cast<double>(c) + 0.5) * rampStep + U0;
}

// One value as a float or a double; false when the write failed.
bool writeHeatValue(std::FILE* file, double value, bool asFloat);

// What the result key file holds.
struct HeatResultKeys
{
    int equation = 0;
    int gradientDirection = 0;
    std::array<double, 3> coefficients{};
    int stopFlag = 0;
    int iterations = 0;
    double runtime = 0.0;
    int volumeFieldNotSaved = 1;
    double poreBeta = 0.0; // coefficient of material 0 (formation factor)
    const FieldInfo* convergence = nullptr;
    std::vector<double> layers; // mean written value per layer along the gradient
};
// Writes the result key file; fatal (logError) with the map's reason.
void writeHeatResults(const std::string& name, const HeatResultKeys& results);

} // namespace tessaro::pdesolver
