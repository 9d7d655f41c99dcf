#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"

#include "tools/adaptivesolver/setup/RuntimeTimer.h"

#include <algorithm>

namespace tessaro::Ramix {

namespace {

ChildPatternTables& childTables() { return detail::childPatternTableStore; }

ShapeTables& shapes() { return detail::shapeTableStore; }

int component(const DirectionTriple& d, int axis) { return axis == 0 ? d.x : (axis == 1 ? d.y : d.z); }

// The trie step of one component: the largest component M from 7 on,
// otherwise the component clamped to 0..15 and raised to M - 5.
int clampedStep(const std::array<int, 3>& t, int value)
{
    const int m = std::max({t[0], t[1], t[2]});
    if (m >= 7) {
        return m;
    }
    const int c = std::clamp(value, 0, 15);
    return std::max(c, m - 5);
}

void buildShapeTrie(std::array<int, 3>& p, std::uint64_t& leaves, int position)
{
    ShapeTables& t = shapes();
    if (position < 0) {
        t.shapes[leaves] = {static_cast<std::int8_t>(p[0]), static_cast<std::int8_t>(p[1]),
                            static_cast<std::int8_t>(p[2]), 0};
        t.trie.push_back(leaves++);
        return;
    }
    const std::size_t node = t.trie.size();
    t.trie.resize(node + 16, 0);
    for (int v = 0; v < 16; ++v) {
        p[static_cast<std::size_t>(position)] = v;
        t.trie[node + static_cast<std::size_t>(v)] = t.trie.size();
        int e = p[static_cast<std::size_t>(position)];
        int m = e;
        for (int k = position; k <= 2; ++k) {
            e = std::max(e, p[static_cast<std::size_t>(k)]);
            m = std::min(m, p[static_cast<std::size_t>(k)]);
        }
        if ((e >= 7 && m != e) || e - m > 5) {
            continue;
        }
        buildShapeTrie(p, leaves, position - 1);
    }
}

}  // namespace

bool fitsDirection(std::uint32_t bothSides, const DirectionTriple& d, const DirectionTriple& c)
{
    for (int k = 0; k < 3; ++k) {
        const int dk = component(d, k);
        const int ck = component(c, k);
        if (!(dk == 0 || ck == 0 || dk == ck || ((bothSides >> k) & 1u && ck == -dk))) {
            return false;
        }
    }
    return true;
}

bool liesTowards(std::uint32_t bothSides, const DirectionTriple& d, const DirectionTriple& c)
{
    for (int k = 0; k < 3; ++k) {
        const int dk = component(d, k);
        const int ck = component(c, k);
        if (ck != 0 && !(dk == ck || ((bothSides >> k) & 1u && dk == -ck))) {
            return false;
        }
    }
    return true;
}

void buildChildPatternTables()
{
    ChildPatternTables& t = childTables();
    if (!t.splitAxes.empty()) {
        return;
    }
    RuntimeTimer timer("Partitions", "Input");
    const std::size_t n = ChildPatternTables::kPatterns;
    t.splitAxes.assign(n, 0);
    t.excludedOctants.assign(n, 0);
    t.oneSidedAxes.assign(n, 0);
    t.children.assign(n, {});
    t.childrenTowardsShort.assign(n, {});
    t.childrenTowardsLong.assign(n, {});
    t.childTowards.assign(n, {});
    for (std::uint32_t p = 0; p < 8; ++p) {
        for (std::uint32_t q = 0; q < 8; ++q) {
            for (std::uint32_t r = 0; r < 256; ++r) {
                const std::size_t g = r + 256 * q + 2048 * p;
                t.splitAxes[g] = q;
                t.excludedOctants[g] = r;
                t.oneSidedAxes[g] = p;
                // -1 on the split axes: the first of the children's same-axes list.
                const DirectionTriple lowest{static_cast<std::int8_t>(q & 1 ? -1 : 0),
                                             static_cast<std::int8_t>(q & 2 ? -1 : 0),
                                             static_cast<std::int8_t>(q & 4 ? -1 : 0), 0};
                for (const std::uint64_t u : sameAxesLists[neighbourIndex(lowest)]) {
                    const bool covers = std::any_of(octantLists[u].begin(), octantLists[u].end(),
                                                    [r](std::uint64_t o) { return ((r >> o) & 1u) == 0; });
                    if (covers) {
                        t.children[g].push(childEntry(t.children[g].count, u));
                    }
                }
                auto& towards = t.childTowards[g];
                towards.fill(kNoChild);
                for (std::size_t i = 0; i < 27; ++i) {
                    const DirectionTriple d = neighbourDirections27[i];
                    for (std::uint64_t k = 0; k < t.children[g].count; ++k) {
                        const ChildLink w = t.children[g].entries[k];
                        const DirectionTriple c = neighbourDirections27[w >> 8];
                        if (fitsDirection(p, d, c)) {
                            t.childrenTowardsShort[g][i].push(w);
                            t.childrenTowardsLong[g][i].push(w);
                        }
                        if (liesTowards(p, d, c)) {
                            towards[i] = w;
                        }
                    }
                }
            }
        }
    }
}

void buildShapeTables()
{
    static bool built = false;
    if (built) {
        return;
    }
    built = true;
    RuntimeTimer timer(lengthName(), "Input");
    ShapeTables& t = shapes();
    t.shapes.assign(ShapeTables::kShapes, {});
    t.trie.clear();
    std::array<int, 3> p{0, 0, 0};
    std::uint64_t leaves = 0;
    buildShapeTrie(p, leaves, 2);
    t.halved.assign(ShapeTables::kShapes, {});
    t.doubled.assign(ShapeTables::kShapes, {});
    for (std::size_t s = 0; s < ShapeTables::kShapes; ++s) {
        const auto& e = t.shapes[s];
        for (std::size_t i = 0; i < 27; ++i) {
            const DirectionTriple d = neighbourDirections27[i];
            const std::array<int, 3> step{d.x != 0, d.y != 0, d.z != 0};
            const std::array<int, 3> half{e[0] - step[0], e[1] - step[1], e[2] - step[2]};
            const std::array<int, 3> twice{e[0] + step[0], e[1] + step[1], e[2] + step[2]};
            t.halved[s][i] = shapeOf(half);
            // No cell is larger than an edge of 2^15: such a doubling keeps the shape.
            const bool beyond = std::max({twice[0], twice[1], twice[2]}) > 15;
            t.doubled[s][i] = beyond ? static_cast<std::uint16_t>(s) : shapeOf(twice);
        }
    }
}

namespace detail {
constinit ChildPatternTables childPatternTableStore;
constinit ShapeTables shapeTableStore;
}  // namespace detail

std::uint64_t walkTransitionTable(const std::array<int, 3>& t, int n, std::uint64_t slot)
{
    const std::vector<std::uint64_t>& trie = shapes().trie;
    std::uint64_t position = slot;
    for (int k = n; k >= 0; --k) {
        position = trie[position + static_cast<std::uint64_t>(clampedStep(t, t[static_cast<std::size_t>(k)]))];
    }
    return trie[position];
}

std::uint16_t shapeOf(const std::array<int, 3>& exponents)
{
    const std::uint64_t root = shapes().trie[static_cast<std::uint64_t>(clampedStep(exponents, exponents[2]))];
    return static_cast<std::uint16_t>(walkTransitionTable(exponents, 1, root));
}

std::string lengthName() { return "Length"; }

}  // namespace tessaro::Ramix
