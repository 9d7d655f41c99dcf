/*
 * Draws, stores, checks and bounds three sizes that are either independent or taken together from
 * one table row. The coupled flag picks the branch in each function, and the record not in use is
 * neither read, written nor checked. The functions keep no state; the calling generator owns the
 * distributions and the keys.
 */
#include "generators/objectgenerators/CompactSizes.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/TADGenerator.h"

#include <vector>

namespace tessaro::compact {

namespace {

// Copies at most three values and leaves the rest at 0: {4, 5} becomes {4, 5, 0}, and a fourth
// value is dropped.
std::array<double, 3> firstThree(const std::vector<double>& v)
{
    std::array<double, 3> s{};
    for (std::size_t i = 0; i < 3 && i < v.size(); ++i)
        s[i] = v[i];
    return s;
}

}  // namespace

std::array<double, 3> drawSizes(bool coupled, std::array<ValueDistribution, 3>& sizes,
                                const CoupledDistribution& coupledSizes)
{
    // A single draw supplies the three sizes together, which preserves the combinations listed in
    // the table; separate draws per column would mix rows.
    if (coupled) {
        std::vector<double> row;
        coupledSizes.draw(row);
        return firstThree(row);
    }
    std::array<double, 3> s{};
    for (int i = 0; i < 3; ++i)
        s[std::size_t(i)] = sizes[std::size_t(i)].draw();
    return s;
}

void readSizes(SettingsMap& map, int release, const CompactSizeKeys& keys, bool& coupled,
               std::array<ValueDistribution, 3>& sizes, CoupledDistribution& coupledSizes)
{
    // The flag is not looked up in 2012R1 maps, so such settings take the branch with three
    // separate blocks.
    coupled = release == Release2012R1 ? false : map.getBool(keys.coupling);
    if (coupled) {
        generator::inBlock(map, keys.coupledBlock, [&] { coupledSizes.read(map); });
        return;
    }
    for (std::size_t i = 0; i < 3; ++i)
        generator::inBlock(map, keys.blocks[i], [&] { sizes[i].read(map); });
}

void writeSizes(SettingsMap& map, const CompactSizeKeys& keys, bool coupled,
                const std::array<ValueDistribution, 3>& sizes, const CoupledDistribution& coupledSizes)
{
    // The flag is written in both cases because readSizes needs it to know which blocks follow.
    map.put(keys.coupling, coupled);
    if (coupled) {
        generator::inBlock(map, keys.coupledBlock, [&] { coupledSizes.write(map); });
        return;
    }
    for (std::size_t i = 0; i < 3; ++i)
        generator::inBlock(map, keys.blocks[i], [&] { sizes[i].write(map); });
}

bool checkSizes(const CompactSizeKeys& keys, bool coupled, const std::array<ValueDistribution, 3>& sizes,
                const CoupledDistribution& coupledSizes, QString& errorText)
{
    if (coupled) {
        if (!coupledSizes.check(keys.coupledBlock, errorText))
            return false;
        // Needed because firstThree would silently turn a missing column into a size of 0. Extra
        // columns are accepted and ignored.
        if (coupledSizes.columnCount() < 3) {
            errorText = keys.coupledBlock + QStringLiteral(" needs three columns of sizes.");
            return false;
        }
        return true;
    }
    for (std::size_t i = 0; i < 3; ++i)
        if (!sizes[i].check(keys.names[i], errorText))
            return false;
    return true;
}

// In the coupled case these are bounds per column, not a row of the table: rows (1, 9, 2) and (4,
// 3, 5) have the minima (1, 3, 2), and the maxima (4, 9, 5) in maximalSizes.
std::array<double, 3> minimalSizes(bool coupled, const std::array<ValueDistribution, 3>& sizes,
                                   const CoupledDistribution& coupledSizes)
{
    if (coupled) {
        std::vector<double> v;
        coupledSizes.minValues(v);
        return firstThree(v);
    }
    return {sizes[0].minValue(), sizes[1].minValue(), sizes[2].minValue()};
}

std::array<double, 3> maximalSizes(bool coupled, const std::array<ValueDistribution, 3>& sizes,
                                   const CoupledDistribution& coupledSizes)
{
    if (coupled) {
        std::vector<double> v;
        coupledSizes.maxValues(v);
        return firstThree(v);
    }
    return {sizes[0].maxValue(), sizes[1].maxValue(), sizes[2].maxValue()};
}

}  // namespace tessaro::compact
