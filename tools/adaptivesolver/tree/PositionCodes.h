#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// Position codes: where a stencil entry lies relative to the visited cell
// (0 the cell itself), one of 33 digit columns per axis. A record holds
// four rows of four signed digits; row r has the x, y and z digits of that
// row in its first three bytes. Read from row 3 down to row 0, a column is
// all 0, or a single -1 or +1 in row 0, or zero or more 0s followed by
// digits that are each -2 or +2.
struct PositionCodeRecord {
    std::array<std::array<std::int8_t, 4>, 4> rows{};

    std::int8_t digit(int row, int axis) const { return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(axis)]; }
    std::int8_t& digit(int row, int axis) { return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(axis)]; }
};

// The trie over the digit positions row 3 z, row 3 y, row 3 x, row 2 z,
// ..., row 0 x that numbers the codes; an inner node is five slots, one per
// digit in the order 0, -1, +1, -2, +2, a leaf one slot with its code. It
// lives only while the tables are built.
class PositionCodeTrie {
public:
    static constexpr std::size_t kCodes = 35937;

    PositionCodeTrie();

    // The code of a record (0 for a digit outside the five).
    std::uint16_t code(const PositionCodeRecord& record) const;
    const std::vector<PositionCodeRecord>& records() const { return records_; }

private:
    void enumerate(PositionCodeRecord& record, std::uint16_t& counter, int axis, int row);
    std::uint16_t lookup(const PositionCodeRecord& record, int axis, int row, std::uint64_t node) const;

    std::vector<std::uint64_t> slots_;
    std::vector<PositionCodeRecord> records_;
};

// The tables of the codes, built once: per code its record, the codes
// after a child step and after a whole-cell step in each 27-direction
// (slots 27 to 63 of a row unused), and the 27-direction of the signs of
// the row-0 digits that are -2 or +2, respectively -1 or +1.
struct PositionCodeTables {
    std::vector<PositionCodeRecord> PositionCodeRecords;
    std::vector<std::array<std::uint16_t, 64>> ChildPositionCodeTable;
    std::vector<std::array<std::uint16_t, 64>> NeighbourPositionCodeTable;
    std::vector<std::uint64_t> NeighbourStepDirection;
    std::vector<std::uint64_t> ChildStepDirection;
};

// The neighbour automaton of the traversals: its states are the codes,
// its steps the whole-cell step table.
using NeighbourAutomaton = PositionCodeTables;

class TaskScheduler;

// Builds the tables on the first call (timer "Word", category "Input"),
// the codes split among the pool's workers when one is given; later calls
// return at once.
void buildPositionCodeTables(TaskScheduler* pool = nullptr);

namespace detail {
// Set once the tables are built.
extern std::atomic<const PositionCodeTables*> builtPositionCodeTables;
}  // namespace detail

// Inline: the descents and balance tests look codes up per cell and face,
// and an out-of-line call with its build check cost about a tenth of a
// tree build.
inline const PositionCodeTables& positionCodeTables()
{
    const PositionCodeTables* tables = detail::builtPositionCodeTables.load(std::memory_order_acquire);
    if (tables == nullptr) {
        buildPositionCodeTables();
        tables = detail::builtPositionCodeTables.load(std::memory_order_acquire);
    }
    return *tables;
}

// Per 19-stencil direction i and code s: the 27-direction of the signs of
// the row-0 digits -2 or +2 after four whole-cell steps against direction i.
// Entry (i, s) at i x 35937 + s.
const std::vector<std::uint64_t>& buildFarDirections19();

// The same after four whole-cell steps along each 27-direction i itself
// (entry i x 35937 + s), and along the opposite of each of the seven
// axis directions (own, -x, +x, -y, +y, -z, +z; entry r x 35937 + s).
const std::vector<std::uint64_t>& fourStepDirections27();
const std::vector<std::uint64_t>& fourStepDirections7();

}  // namespace tessaro::Ramix
