#pragma once

#include "structure/materials/ConstituentMaterial.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

class BaseTAD;
class Domain;
class VG;

// What the commands that lay analytic objects into a domain share: taking
// over the core's objects, the generation grid, the choice of the next object
// type, realized shares, density and grammage, progress, the object files and
// the realized-against-target report.

// --- taking over what is in memory ---
void adoptCoreDomain(Domain& domain);
// Returns the core's object state; the lists receive copies of its objects
// and material IDs unless it holds none (state 2).
int copyCoreTADObjects(std::vector<std::unique_ptr<BaseTAD>>& objects, std::vector<int>& materialIDs);
std::unique_ptr<Domain> copyCoreDomain();
// A copy of the core's object statistics, sized for the core domain's voxel
// counts; none unless the core holds objects with statistics (state 0).
std::unique_ptr<VoxelStacks> copyCoreTADStats();

// --- preparing a run ---
// Code 8 marks the lay-down plane (top layer) and, with inExisting, the solid
// of the structure in memory below it; the grid's statistics count the marks.
std::unique_ptr<VG> createGenerationGrid(int nx, int ny, int nz, bool layDownPlane, bool inExisting);
// Weight fractions (percentage type 2) become count fractions.
std::vector<double> countProbabilities(int percentageType, const std::vector<double>& probabilities,
                                       const std::vector<double>& specificWeights);
int chooseObjectType(int percentageType, const std::vector<double>& probabilities,
                     const std::vector<double>& volumeShares, const std::vector<double>& countProbabilities);

// --- measuring ---
// fractions[k]: share of grid voxels holding code k. Shares sum to 1, or are
// all 0 while nothing is solid.
std::vector<double> volumeShares(const std::array<double, 16>& fractions, int n, bool existingMarked,
                                 bool threeTypes, double& matrixFraction);
// From a voxelizer's (or any counter's) materialFraction(k).
template <typename FractionSource>
std::vector<double> volumeShares(const FractionSource& voxelizer, int n, bool existingMarked, bool threeTypes,
                                 double& matrixFraction)
{
    std::array<double, 16> f{};
    for (int k = 0; k < 16; ++k)
        f[std::size_t(k)] = voxelizer.materialFraction(k);
    return volumeShares(f, n, existingMarked, threeTypes, matrixFraction);
}
std::vector<double> countShares(const std::vector<std::int64_t>& counts, std::int64_t total);
void weightShares(int n, const std::vector<double>& volumeShares, const std::vector<double>& specificWeights,
                  std::vector<double>& volumeOut, std::vector<double>& weightOut);
// g/cm^3; svp in percent.
double realizedDensity(double svp, const std::vector<double>& volumeShares, const std::vector<double>& specificWeights,
                       double matrixFraction, double matrixDensity);
// g/m^2 for a thickness in metres.
double realizedGrammage(double svp, const std::vector<double>& volumeShares, double thickness,
                        const std::vector<double>& specificWeights, double matrixFraction, double matrixDensity);
// Percent towards the target, truncated; 100 when the target leaves nothing
// to reach, never a conversion of a non-number.
int generationProgress(const QString& criterion, std::int64_t count, std::int64_t targetCount, double svp,
                       double targetSvp, double grammage, double targetGrammage, double startGrammage, double density,
                       double targetDensity, double startDensity);

// --- writing results ---
QString intermediateResultName(const QString& resultFile, int k);
void writeIntermediateResult(const QString& resultFile, const Domain& domain,
                             const std::vector<ConstituentMaterial>& materials,
                             const std::vector<std::unique_ptr<BaseTAD>>& objects, const std::vector<int>& materialIDs,
                             int release, int k);
bool writeResultTadFile(const QString& fileName, const Domain& domain,
                        const std::vector<ConstituentMaterial>& materials,
                        const std::vector<std::unique_ptr<BaseTAD>>& objects, const std::vector<int>& materialIDs,
                        int release, QString& errorText);
// The core receives copies; state 2 (no objects before) becomes 1. With
// state 0 the core's statistics become the given record (or a new one of the
// domain's voxel counts) with newStacks added.
void installGeneratedObjects(int state, const Domain& domain, const std::vector<std::unique_ptr<BaseTAD>>& objects,
                             const std::vector<int>& materialIDs, std::unique_ptr<VoxelStacks> statistics = nullptr,
                             const VoxelStacks* newStacks = nullptr);

// --- report ---
QString deviationColour(double x);
QString relativeDeviationColour(double realized, double target);
QString reportCell(double realized, double target, bool showRealized, bool showTarget, bool relative, int precision);
QString reportCountCell(std::int64_t realized, std::int64_t target, bool showRealized, bool showTarget, bool relative);
void writeCreationReport(QString& html, const QString& criterion, std::int64_t count, std::int64_t targetCount,
                         double svp, double targetSvp, double grammage, double targetGrammage, double density,
                         double targetDensity, int n, int percentageType, const std::vector<double>& countShares,
                         const std::vector<double>& volumeShares, const std::vector<double>& weightShares,
                         const std::vector<double>& targetProbabilities);

}  // namespace tessaro
