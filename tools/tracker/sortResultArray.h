#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessaro::tracker {

enum class ResultRowKind
{
    ParticleWithNormals,    // ParticlePositionRow, 104 bytes
    ParticleWithoutNormals, // ParticlePositionRowNoNormal, 80 bytes
    CollisionCounts,        // CollisionCountRow, 68 bytes
    Trajectory,             // TrajectoryRow, 29 bytes
    TrajectoryWithMultiplicity // TrajectoryRowWithMultiplicity, 33 bytes
};

// 2^28 - 16 bytes of rows per run for particle and collision-count rows;
// trajectory rows have runs of up to 2^28 bytes (one row more for 29-byte rows).
inline constexpr std::size_t sortRunBufferBytes = 268435440;
inline constexpr std::size_t trajectorySortRunBufferBytes = 268435456;
// Run files merged at once; more runs are merged in passes.
inline constexpr std::size_t sortMaxOpenRuns = 64;

// The rows of one run when sortResultArray is given no run size.
std::uint64_t sortRunRows(ResultRowKind kind);

// Puts struct array arrayNumber (1-based) of the finished container at path
// into the order of its rows (particleRowLess or collisionCountRowLess),
// without loading it whole: sorted runs of runBufferBytes go to temporary
// files in the container's folder, named after the process and the call, and
// are merged into a copy of the container that is renamed over it once
// complete. Header and every byte outside the array stay as they are.
//
// A container without rows is left alone. Every failure (container not
// readable as tag, fewer rows in the file than its header states, a run file
// that cannot be made, a short read or write, the rename) throws Error naming
// the file; the container then keeps its unsorted content, and no run or
// temporary file is left behind on any path. Single-threaded; runBufferBytes
// is given only in tests; 0 takes the kind's own (sortRunRows).
void sortResultArray(const std::string& path, const std::string& tag, std::int32_t arrayNumber, ResultRowKind kind,
                     std::size_t runBufferBytes = 0);

// Where a result container of the run is written and sorted before it takes
// its own name: "<target>.tmp<pid>_unsorted" beside the target, so that the
// previous result stays whole until the new one is complete and sorted.
std::string unsortedResultName(const std::string& target);
// The same name, once the unsorted results and temporaries that ended runs
// left beside target are removed (those of live processes stay).
std::string beginUnsortedResult(const std::string& target);

// Sorts the finished container at unsorted (as sortResultArray) and renames
// it over target once sorted; a target that is a link is replaced where it
// points, and keeps its permissions. On any failure unsorted is removed,
// target keeps its previous content, and Error names target and the reason.
void sortAndPlaceResult(const std::string& unsorted, const std::string& target, const std::string& tag,
                        std::int32_t arrayNumber, ResultRowKind kind);

}  // namespace tessaro::tracker
