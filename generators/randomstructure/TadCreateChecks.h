#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace tessaro {

// The parameters the generation command checks itself; the generators and
// the domain are asked in between (see checkTadCreateGeneratorCount).
struct TadCreateCheckInput {
    int variant = 2;
    bool keepStructure = false;
    int generatorCount = 0;
    QString stoppingCriterion;
    QString overlapMode;
    QString materialIDMode;
    QString materialMode;
    double matrixDensity = 0.0;
    std::vector<double> probabilities;
    std::vector<double> specificWeights;
    double svpTarget = 10.0;
};

// The generator count, checked before the generators and the domain are
// asked anything. Empty when it passes.
QString checkTadCreateGeneratorCount(const TadCreateCheckInput& in);

// The checks that follow those of the generators and the domain, starting
// with the generator count again. Empty when the parameters pass; otherwise
// the message of the first failing check. denser receives the direction of the grammage and density tests:
// true when the objects are denser than the matrix.
QString checkTadCreateSettings(const TadCreateCheckInput& in, bool& denser);

// Empty when the generation grid of nx x ny x nz voxels (two voxels a byte,
// and per-slice counts of 16 materials) can fit into memoryBytes; otherwise
// the refusal naming the counts, the need and the memory. A lower bound of
// what a run needs, so only domains that can never be generated are refused.
QString domainGridProblem(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::uint64_t memoryBytes);

// The checks of the state a run starts from, before the generators are
// asked about the domain. Empty when they pass.
QString checkTadCreateStart(int variant, double layerHeight, bool inExisting, const QString& overlapMode,
                            bool structurePresent);

// The questions asked when a generator's objects are too small or too large
// for the domain (answer Yes to go on), and the texts of a No.
QString minimalSizeQuestion(int generatorNumber, const QString& reason);
QString maximalSizeQuestion(const QString& reason, const QString& overlapMode);
QString minimalSizeRefusal();
QString maximalSizeRefusal();

// Scales the probabilities to sum 1 when they miss it by more than 1e-5;
// warning receives the text listing the new values (empty when unchanged).
// Returns false, leaving them as they are, when one is negative or their sum
// is not positive.
bool normalizeProbabilities(std::vector<double>& probabilities, QString& warning);

// The warning about non-overlapping objects in a non-periodic domain, empty
// when it does not apply; title receives the box title.
QString nonPeriodicWarning(int variant, const QString& overlapMode, bool periodicX, bool periodicY,
                           bool periodicZ, QString& title);

} // namespace tessaro
