#pragma once

#include <QString>

#include <cstdint>

namespace tessaro {

// The module variant a generation command serves; its value is stored in
// parameter sets, so the numbers are fixed.
enum class TadCreateVariant { Psammel = 0, Nemavo = 2, Chartane = 4 };

// Command name of a variant value; empty for an unknown value.
QString tadCreateCommandName(int variant);

// Overlap check of the voxelizer for an overlap mode: 0 none, 1 any set voxel,
// 2 isolation distance, 3 reference structure; -1 for an unknown mode.
int voxelizerOverlapCheck(const QString& overlapMode);

// Older parameter sets name the criteria "SVP" and "Number".
QString normalizedStopCriterion(const QString& criterion);

// The solid of the structure in memory is marked in the generation grid when
// it is kept, or when new objects must stay clear of it.
bool needsExistingStructure(bool keepStructure, bool inExisting, const QString& overlapMode);

// 1: the structure is changed in place (backed up first); 2: it is replaced.
int tadCreateModifiesStructure(bool inExisting, bool keepStructure);

// The stopping quantities of a run.
struct GenerationQuantities {
    std::int64_t count = 0;
    double svp = 0.0;
    double grammage = 0.0;
    double density = 0.0;
};

struct GenerationTargets {
    std::int64_t count = 0;
    double svp = 0.0;
    double grammage = 0.0;
    double density = 0.0;
};

// True while generation goes on. denser: the objects are denser than the
// matrix, so grammage and density grow towards their targets; otherwise they
// fall towards them. An unknown criterion stops at once.
bool continueGeneration(const QString& criterion, const GenerationQuantities& now,
                        const GenerationTargets& target, bool denser);

// The last object is removed when it left the stopping quantity farther from
// the target than before. Never for an object count, never with
// "ForceConnection", and never when at most one object was placed.
bool removeLastObject(const QString& criterion, const QString& overlapMode, std::int64_t count,
                      const GenerationQuantities& now, const GenerationQuantities& before,
                      const GenerationTargets& target);

// A result name must stay inside the command's result folder: no path
// separators, no "..", not empty.
bool isSafeResultName(const QString& name);

} // namespace tessaro
