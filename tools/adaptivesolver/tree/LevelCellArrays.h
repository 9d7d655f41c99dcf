#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

class TaskScheduler;

// The ratio set is made by the ratio analysis (marks and kinds), the value
// set by the input step (the solution arrays).
enum class CellArraySet { ratio, value };

// The per-cell work arrays over the levels in use, addressed by global cell
// number: each base lies offset[lo] elements before its storage, so element
// [cell] belongs to that cell (null while the array is empty). Coarse arrays
// cover levels lo to hi - 1, the others lo to hi. The plain variants never
// fill the resistivity: its slot stays empty and null.
template <typename IndexT, bool BrinkmanT>
struct LevelCellArrays {
    using Index = IndexT;
    using ValuePair = std::array<double, 2>;
    static constexpr std::size_t offsetSlots = 17;

    std::int16_t lo = 0;
    std::int16_t hi = 0;
    // offset[l]: the first cell of level l; offset[hi + 1]: the cells in use.
    std::array<Index, offsetSlots> offset{};
    // The zeroing of the value set runs one array a task here when set.
    TaskScheduler* allocationScheduler = nullptr;

    std::int32_t* cellMark = nullptr;
    std::uint32_t* cellKind = nullptr;
    double* coarseScalar = nullptr;
    ValuePair* coarseX = nullptr;
    ValuePair* coarseY = nullptr;
    ValuePair* coarseZ = nullptr;
    double* pressure = nullptr;
    double* resistivity = nullptr;
    ValuePair* velocityX = nullptr;
    ValuePair* velocityY = nullptr;
    ValuePair* velocityZ = nullptr;

    std::vector<std::int32_t> cellMarkStorage;
    std::vector<std::uint32_t> cellKindStorage;
    std::vector<double> coarseScalarStorage;
    std::vector<ValuePair> coarseXStorage;
    std::vector<ValuePair> coarseYStorage;
    std::vector<ValuePair> coarseZStorage;
    std::vector<double> pressureStorage;
    std::vector<double> resistivityStorage;
    std::vector<ValuePair> velocityXStorage;
    std::vector<ValuePair> velocityYStorage;
    std::vector<ValuePair> velocityZStorage;

    // Resizes the set's arrays to the current offsets (elements that exist
    // keep their values, new ones are 0; an empty range leaves the array
    // empty), then recomputes the bases of both sets.
    void allocate(CellArraySet set);
    void rebase();
};

extern template struct LevelCellArrays<std::uint32_t, false>;
extern template struct LevelCellArrays<std::uint32_t, true>;
extern template struct LevelCellArrays<std::uint64_t, false>;
extern template struct LevelCellArrays<std::uint64_t, true>;

}  // namespace tessaro::Ramix
