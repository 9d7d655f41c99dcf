/*
 * Numbers every valid record of signed digits and tabulates how the numbers change under steps, so
 * that later moves between relations are plain array reads. A trie enumerates the records depth
 * first, and its slots then turn a stepped record back into its number. The step tables are filled
 * once from that trie, split into tasks when a pool has workers, and published through an atomic
 * pointer. The four-step tables are chained from the published whole-cell table on first use, so a
 * pooled build has to come before them; otherwise they start one on the calling thread.
 */
#include "tools/adaptivesolver/tree/PositionCodes.h"

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include <cstdlib>
#include <memory>

namespace tessaro::Ramix {

namespace {

// A digit's index here is its slot in a trie node, so this order fixes the numbering. With 0
// first, the all-zero record gets code 0, and a lone row-0 x digit of -1, +1, -2 or +2 gets code
// 1, 2, 3 or 4.
constexpr std::array<std::int8_t, 5> kDigits = {0, -1, 1, -2, 2};

int digitSlot(std::int8_t d)
{
    for (int k = 0; k < 5; ++k) {
        if (kDigits[static_cast<std::size_t>(k)] == d) {
            return k;
        }
    }
    return -1;
}

// The position after (axis, row): the axis before (x wraps to z), and the
// row below once x is done.
void nextPosition(int& axis, int& row)
{
    if (axis == 0) {
        axis = 2;
        // After row 0 x the row becomes -1, which ends both enumerate and lookup.
        --row;
    } else {
        --axis;
    }
}

bool isUnit(std::int8_t d) { return d == 1 || d == -1; }
bool isDouble(std::int8_t d) { return d == 2 || d == -2; }

std::int8_t sign(std::int8_t d) { return static_cast<std::int8_t>(d > 0 ? 1 : (d < 0 ? -1 : 0)); }

// Row 0 takes row 1, row 1 row 2, row 2 row 3, row 3 becomes 0.
void shiftDown(PositionCodeRecord& r, int axis)
{
    for (int row = 0; row < 3; ++row) {
        r.digit(row, axis) = r.digit(row + 1, axis);
    }
    r.digit(3, axis) = 0;
}

// A column without a zero stays as it is, so steps beyond four digits saturate.
void writeLowestZero(PositionCodeRecord& r, int axis, std::int8_t value)
{
    for (int row = 0; row < 4; ++row) {
        if (r.digit(row, axis) == 0) {
            r.digit(row, axis) = value;
            return;
        }
    }
}

// On a column with +-2 in row 0 the sign of the step does not matter: a lone +2 becomes all 0. A 0
// in row 0 becomes +-1. If row 0 already holds -1, the new digit lands in row 1, where lookup
// reads it as 0, so the code keeps that axis.
PositionCodeRecord childStep(PositionCodeRecord r, const DirectionTriple& v)
{
    const int c[3] = {v.x, v.y, v.z};
    for (int a = 0; a < 3; ++a) {
        if (c[a] == 0) {
            continue;
        }
        if (isDouble(r.digit(0, a))) {
            shiftDown(r, a);
        } else {
            writeLowestZero(r, a, static_cast<std::int8_t>(c[a]));
        }
    }
    return r;
}

// The counterpart of childStep: here +-1 in row 0 is the digit that is shifted out, leaving all 0.
// Otherwise a +-2 is added above those present, so +2 in row 0 followed by a step of -1 gives +2,
// -2 in rows 0 and 1.
PositionCodeRecord wholeStep(PositionCodeRecord r, const DirectionTriple& v)
{
    const int c[3] = {v.x, v.y, v.z};
    for (int a = 0; a < 3; ++a) {
        if (c[a] == 0) {
            continue;
        }
        if (isUnit(r.digit(0, a))) {
            shiftDown(r, a);
        } else {
            writeLowestZero(r, a, static_cast<std::int8_t>(2 * c[a]));
        }
    }
    return r;
}

std::uint64_t rowZeroDirection(const PositionCodeRecord& r, bool (*kind)(std::int8_t))
{
    DirectionTriple d;
    d.x = kind(r.digit(0, 0)) ? sign(r.digit(0, 0)) : std::int8_t(0);
    d.y = kind(r.digit(0, 1)) ? sign(r.digit(0, 1)) : std::int8_t(0);
    d.z = kind(r.digit(0, 2)) ? sign(r.digit(0, 2)) : std::int8_t(0);
    return neighbourIndex(d);
}

std::unique_ptr<PositionCodeTables>& tablesSlot()
{
    static std::unique_ptr<PositionCodeTables> tables;
    return tables;
}

}  // namespace

PositionCodeTrie::PositionCodeTrie()
{
    records_.reserve(kCodes);
    PositionCodeRecord record;
    std::uint16_t counter = 0;
    // The root, for row 3 z, is laid out here, so enumerate starts at row 3 y.
    slots_.assign(5, 0);
    for (std::size_t k = 0; k < 5; ++k) {
        slots_[k] = slots_.size();
        const std::int8_t d = kDigits[k];
        if (!isUnit(d)) {
            record.digit(3, 2) = d;
            enumerate(record, counter, 1, 3);
        }
    }
}

// Visits the digits allowed at one position and recurses to the next. The record is shared by all
// levels; digits left from an earlier branch do no harm, because each position is rewritten before
// a leaf copies the record.
void PositionCodeTrie::enumerate(PositionCodeRecord& record, std::uint16_t& counter, int axis, int row)
{
    if (row < 0) {
        // Record and code are added together, so a code is also the index of its record.
        records_.push_back(record);
        slots_.push_back(counter);
        ++counter;
        return;
    }
    // Below a +-2 only +-2 may follow. This gives 16 + 8 + 4 + 2 columns with +-2, two with +-1
    // and one of zeros: 33 per axis, 33^3 = 35937 codes.
    const int prev = row == 3 ? 0 : std::abs(record.digit(row + 1, axis));
    int nextAxis = axis;
    int nextRow = row;
    nextPosition(nextAxis, nextRow);
    // The node is kept as an index, since deeper calls grow slots_ and may move its storage.
    const std::size_t node = slots_.size();
    slots_.resize(node + 5);
    for (std::size_t k = 0; k < 5; ++k) {
        const std::int8_t d = kDigits[k];
        record.digit(row, axis) = d;
        // Skipped digits also get a slot value, but it points at whatever is appended next.
        // Lookups therefore need columns of the enumerated form.
        slots_[node + k] = slots_.size();
        if ((row == 0 || !isUnit(d)) && (prev == 0 || std::abs(d) == prev)) {
            enumerate(record, counter, nextAxis, nextRow);
        }
    }
}

std::uint16_t PositionCodeTrie::lookup(const PositionCodeRecord& record, int axis, int row, std::uint64_t node) const
{
    while (row >= 0) {
        std::int8_t q = record.digit(row, axis);
        // Units exist only in row 0 of the trie; one that childStep wrote higher up is dropped
        // here.
        if (row > 0 && isUnit(q)) {
            q = 0;
        }
        const int k = digitSlot(q);
        if (k < 0) {
            return 0;
        }
        node = slots_[node + static_cast<std::uint64_t>(k)];
        nextPosition(axis, row);
    }
    return static_cast<std::uint16_t>(slots_[node]);
}

std::uint16_t PositionCodeTrie::code(const PositionCodeRecord& record) const
{
    std::int8_t top = record.digit(3, 2);
    if (isUnit(top)) {
        top = 0;
    }
    const int k = digitSlot(top);
    if (k < 0) {
        return 0;
    }
    return lookup(record, 1, 3, slots_[static_cast<std::size_t>(k)]);
}

// The test for existing tables takes no lock, so the first build must not overlap another call.
void buildPositionCodeTables(TaskScheduler* pool)
{
    auto& slot = tablesSlot();
    if (slot) {
        return;
    }
    // Created after the early return, so only a call that builds is timed.
    RuntimeTimer timer("Word", "Input");
    auto tables = std::make_unique<PositionCodeTables>();
    const PositionCodeTrie trie;
    tables->PositionCodeRecords = trie.records();
    const std::size_t n = PositionCodeTrie::kCodes;
    tables->ChildPositionCodeTable.assign(n, {});
    tables->NeighbourPositionCodeTable.assign(n, {});
    tables->NeighbourStepDirection.assign(n, 0);
    tables->ChildStepDirection.assign(n, 0);
    // Each code's entries depend on its record and the trie alone.
    PositionCodeTables& t = *tables;
    const auto fill = [&t, &trie](std::size_t begin, std::size_t end) {
        for (std::size_t s = begin; s < end; ++s) {
            const PositionCodeRecord& r = t.PositionCodeRecords[s];
            for (std::uint64_t k = 0; k < 27; ++k) {
                const DirectionTriple v = neighbourOffset(k);
                t.ChildPositionCodeTable[s][k] = trie.code(childStep(r, v));
                t.NeighbourPositionCodeTable[s][k] = trie.code(wholeStep(r, v));
            }
            t.NeighbourStepDirection[s] = rowZeroDirection(r, isDouble);
            t.ChildStepDirection[s] = rowZeroDirection(r, isUnit);
        }
    };
    // The first tree builds them while its workers wait: about a tenth of
    // the set-up of a 128^3 regular tree on one thread.
    const std::uint64_t parts = pool == nullptr ? 1 : 4 * pool->workerCount();
    // A pool reporting no workers gives 0 parts and also takes the serial path.
    if (parts <= 1) {
        fill(0, n);
    } else {
        TaskGraph graph(parts, *pool);
        for (std::uint64_t i = 0; i < parts; ++i) {
            // The ranges adjoin without overlap: with 16 parts the first two are 0 to 2246 and
            // 2246 to 4492, ends excluded. Tasks hold fill by reference, so all must finish before
            // this function returns.
            graph.tasks[i] = [&fill, i, parts, n] { fill(n * i / parts, n * (i + 1) / parts); };
        }
        graph.prepare();
        pool->run(graph);
    }
    slot = std::move(tables);
    // Stored last, with release order, so a reader that acquires the pointer sees the filled
    // tables.
    detail::builtPositionCodeTables.store(slot.get(), std::memory_order_release);
}

namespace detail {
std::atomic<const PositionCodeTables*> builtPositionCodeTables{nullptr};
}  // namespace detail

namespace {

// Per listed direction (a 27-index) and code: the 27-direction of the
// +-2 row-0 digits after four whole-cell steps along it.
std::vector<std::uint64_t> fourStepTable(const std::vector<std::uint64_t>& steps)
{
    const PositionCodeTables& t = positionCodeTables();
    const std::size_t n = PositionCodeTrie::kCodes;
    std::vector<std::uint64_t> far(steps.size() * n, 0);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        for (std::size_t s = 0; s < n; ++s) {
            std::uint16_t c = static_cast<std::uint16_t>(s);
            // On a stepped axis row 0 ends as +-2: all 0 takes the step's sign at once, +-1 is
            // cleared first and takes it on the second step, and an existing +-2 keeps its own
            // sign. Axes the direction leaves at 0 do not change.
            for (int step = 0; step < 4; ++step) {
                c = t.NeighbourPositionCodeTable[c][steps[i]];
            }
            far[i * n + s] = t.NeighbourStepDirection[c];
        }
    }
    return far;
}

std::uint64_t oppositeIndex(const DirectionTriple& d)
{
    return neighbourIndex({static_cast<std::int8_t>(-d.x), static_cast<std::int8_t>(-d.y), static_cast<std::int8_t>(-d.z), 0});
}

}  // namespace

// Steps run against each direction, from the entry back towards the stencil cell. The order of
// neighbourDirections19 sets the row order.
const std::vector<std::uint64_t>& buildFarDirections19()
{
    static const std::vector<std::uint64_t> FarDirectionTable19 = [] {
        std::vector<std::uint64_t> steps;
        for (const DirectionTriple& d : neighbourDirections19) {
            steps.push_back(oppositeIndex(d));
        }
        return fourStepTable(steps);
    }();
    return FarDirectionTable19;
}

const std::vector<std::uint64_t>& fourStepDirections27()
{
    static const std::vector<std::uint64_t> table = [] {
        std::vector<std::uint64_t> steps(27);
        // Here the row number is the step direction itself, with no reversal.
        for (std::uint64_t i = 0; i < 27; ++i) {
            steps[i] = i;
        }
        return fourStepTable(steps);
    }();
    return table;
}

const std::vector<std::uint64_t>& fourStepDirections7()
{
    static const std::vector<std::uint64_t> table = [] {
        std::vector<std::uint64_t> steps;
        for (const DirectionTriple& d : axisDirections) {
            steps.push_back(oppositeIndex(d));
        }
        return fourStepTable(steps);
    }();
    return table;
}

}  // namespace tessaro::Ramix
