/*
 * Precomputes interpolation weights as products of simple rules per axis, and marks the corners of
 * cells at the domain's edges. The large table combines each face case with each relative
 * position, and whoever looks up an entry must number the positions in the order of the position
 * table here. The small table does the same for the 27 neighbour directions. The corner marking
 * uses neither table; it works on the caller's packed corner states.
 */
#include "tools/adaptivesolver/results/InterpolationTable.h"

#include "tools/adaptivesolver/setup/LogMap.h"

namespace tessaro::Ramix {

namespace {

constexpr std::array<std::int8_t, 5> kDigits{0, -1, 1, -2, 2};

std::array<double, 4> times(const std::array<double, 4>& a, const std::array<double, 4>& b)
{
    return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]};
}

// The factor on the block of the axis itself: a face case along the axis
// or the cell's own place keeps the two face values; a place one cell away
// takes the near face and the far half-way point; a place half a cell
// away interpolates linearly between the two faces.
std::array<double, 4> ownFactor(int c, int o)
{
    if (c != 0 || o == 0) {
        return {1.0, 1.0, 0.0, 0.0};
    }
    if (o == -2) {
        return {1.0, 0.5, 0.0, 0.5};
    }
    if (o == 2) {
        return {0.5, 1.0, 0.5, 0.0};
    }
    // These four sum to 1, while the other cases sum to 2. The halving for a half-cell place is
    // therefore already contained here, and the table builder applies its 0.5 only to the blocks
    // of the other two axes.
    return {0.75, 0.75, -0.25, -0.25};
}

bool halfStep(int c, int o) { return c == 0 && (o == -1 || o == 1); }

int component(const DirectionTriple& d, int axis) { return axis == 0 ? d.x : (axis == 1 ? d.y : d.z); }

}  // namespace

const std::array<DirectionTriple, 125>& relativePositionTable()
{
    // Built on the first call and then shared; the language makes this first initialisation safe
    // when several threads arrive together.
    static const std::array<DirectionTriple, 125> table = [] {
        std::array<DirectionTriple, 125> t{};
        for (std::size_t i = 0; i < 125; ++i) {
            // The index is read as three base-5 digits, x lowest. Index 7 has the digits 2, 1, 0
            // and gives the offset (1, -1, 0).
            t[i] = {kDigits[i % 5], kDigits[(i / 5) % 5], kDigits[i / 25], 0};
        }
        return t;
    }();
    return table;
}

InterpolationTable& buildInterpolationTable(InterpolationTable& table, bool brinkman)
{
    recordDebugMemory("Interpolation", "Table", sizeof(InterpolationEntry) * table.entries.size());
    const auto& positions = relativePositionTable();
    const std::array<double, 4> ones{1.0, 1.0, 1.0, 1.0};
    for (std::size_t j = 0; j < InterpolationTable::kCases; ++j) {
        const DirectionTriple c = axisDirections[j];
        for (std::size_t i = 0; i < InterpolationTable::kPositions; ++i) {
            const DirectionTriple o = positions[i];
            InterpolationEntry e;
            e.weight = 1.0;
            e.xBlock = e.yBlock = e.zBlock = ones;
            std::array<double, 4>* blocks[3] = {&e.xBlock, &e.yBlock, &e.zBlock};
            for (int k = 0; k < 3; ++k) {
                const int ck = component(c, k);
                const int ok = component(o, k);
                const bool half = halfStep(ck, ok);
                // For case 0 and offset (1, -1, 0), x and y are both half steps, so the weight is
                // 0.25. The x block becomes 0.75 and -0.25 times the 0.5 of y, that is 0.375,
                // 0.375, -0.125, -0.125, and the z block is 0.25 throughout.
                if (half) {
                    e.weight *= 0.5;
                }
                const std::array<double, 4> cross = half ? std::array<double, 4>{0.5, 0.5, 0.5, 0.5} : ones;
                for (int b = 0; b < 3; ++b) {
                    *blocks[b] = times(*blocks[b], b == k ? ownFactor(ck, ok) : cross);
                }
            }
            e.weight2 = brinkman ? e.weight : 0.0;
            table.entries[j * InterpolationTable::kPositions + i] = e;
        }
    }
    return table;
}

std::unique_ptr<InterpolationTable> makeInterpolationTable(bool brinkman)
{
    // The 875 entries of 14 doubles take about 98 kB, so the table is made on the heap and handed
    // over to the caller.
    auto table = std::make_unique<InterpolationTable>();
    buildInterpolationTable(*table, brinkman);
    return table;
}

NeighbourWeightTable& buildNeighbourWeights(NeighbourWeightTable& table)
{
    for (std::size_t i = 0; i < 27; ++i) {
        const DirectionTriple d = neighbourDirections27[i];
        const double fx = d.x != 0 ? 0.5 : 1.0;
        const double fy = d.y != 0 ? 0.5 : 1.0;
        const double fz = d.z != 0 ? 0.5 : 1.0;
        // A direction of +1 keeps only the second value, -1 only the first, 0 both. The factor
        // passed in leaves out the pair's own axis, as dropping a value already accounts for it.
        // Direction (1, 0, -1) gives x {0, 0.5}, y {0.25, 0.25}, z {0.5, 0} and weight 0.25.
        const auto pair = [](int c, double f) {
            return std::array<double, 2>{(c == 1 ? 0.0 : 1.0) * f, (c == -1 ? 0.0 : 1.0) * f};
        };
        table[i].xPair = pair(d.x, fy * fz);
        table[i].yPair = pair(d.y, fx * fz);
        table[i].zPair = pair(d.z, fx * fy);
        table[i].weight = fx * fy * fz;
    }
    return table;
}

void markDomainEdgeCorners(const Box& cell, const Box& domain, std::uint16_t& corners)
{
    // Per axis whether the cell reaches the lower and the upper domain face.
    std::array<bool, 3> low{};
    std::array<bool, 3> high{};
    for (int a = 0; a < 3; ++a) {
        low[static_cast<std::size_t>(a)] = cell.lower[a] == domain.lower[a];
        high[static_cast<std::size_t>(a)] = cell.upper[a] == domain.upper[a];
    }
    // Three pairs of axes with four combinations of sides each cover the 12 edges of the cell. A
    // cell as wide as the domain touches both faces of an axis and can match on either side.
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            for (int sa = 0; sa < 2; ++sa) {
                for (int sb = 0; sb < 2; ++sb) {
                    const bool onA = sa != 0 ? high[static_cast<std::size_t>(a)] : low[static_cast<std::size_t>(a)];
                    const bool onB = sb != 0 ? high[static_cast<std::size_t>(b)] : low[static_cast<std::size_t>(b)];
                    if (!onA || !onB) {
                        continue;
                    }
                    // The edge between the two faces: its two corners.
                    for (int n = 0; n < 8; ++n) {
                        // Bit a of n tells the side on axis a, so corner 5 is upper x, lower y,
                        // upper z, with its state at bits 10 and 11. Testing for 0 keeps states
                        // set earlier and makes a corner shared by several edges count once.
                        if (((n >> a) & 1) == sa && ((n >> b) & 1) == sb && ((corners >> (2 * n)) & 3) == 0) {
                            corners = static_cast<std::uint16_t>(corners | (2u << (2 * n)));
                        }
                    }
                }
            }
        }
    }
}

}  // namespace tessaro::Ramix
