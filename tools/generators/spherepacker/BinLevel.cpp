#include "tools/generators/spherepacker/BinLevel.h"

#include "tools/generators/spherepacker/PackerSettings.h"
#include "tools/generators/spherepacker/SphereSet.h"

#include "core/TSUtilityLib/Logger.h"

#include <algorithm>
#include <cmath>

namespace tessaro::packer {

void BinLevel::init(int k, int binsX, int binsY, int binsZ)
{
    level = k;
    // Counted in floating point: the shifted counts and their product can
    // pass every integer type before the limit is seen.
    const double f = std::ldexp(1.0, k);
    const double count = (binsX * f + 2.0) * (binsY * f + 2.0) * (binsZ * f + 2.0);
    if (!(count <= 2147483647.0)) {
        logError("RozoDezovaz error: %.0f bins on level %d are too many!\n", count, k);
        return;
    }
    nx = binsX << k;
    ny = binsY << k;
    nz = binsZ << k;
    nx2 = nx + 2;
    ny2 = ny + 2;
    nz2 = nz + 2;
    binCount = nx2 * ny2 * nz2;
    clear();
    logDebug("Initializing %d 3d bins (%d x %d x %d) \n", binCount, nx2, ny2, nz2);
}

void BinLevel::addToBin(bool own, int x, int y, int z, std::int32_t sphere)
{
    (own ? pendingOwn : pendingOther).push_back({index(x, y, z), sphere});
}

void BinLevel::insertSphere(SphereSet& set, const PackerSettings& settings, std::int32_t sphere)
{
    const auto i = static_cast<std::size_t>(sphere);
    const int n[3] = {nx, ny, nz};
    int c[3];
    for (int a = 0; a < 3; ++a) {
        const double cell = std::floor(set.positions[i][a] / settings.edge(a) * n[a]);
        // Positions stay within one edge of the box; the clamp only keeps a
        // stray value from indexing outside the bins.
        const int raw = cell > -n[a] && cell < 2.0 * n[a] ? static_cast<int>(cell) : 0;
        c[a] = raw < 0 ? raw + n[a] + 1 : (raw >= n[a] ? raw + 1 - n[a] : raw + 1);
        c[a] = std::clamp(c[a], 1, n[a]);
    }
    const bool own = set.level[i] == level;
    if (own) {
        set.binX[i] = c[0];
        set.binY[i] = c[1];
        set.binZ[i] = c[2];
        set.binIndex[i] = index(c[0], c[1], c[2]);
    }
    // Per axis the coordinate itself and its ghost mirrors: 1 repeats at
    // n + 1, n at 0 (both when n is 1). Every combination is one copy.
    int options[3][3];
    int optionCount[3];
    for (int a = 0; a < 3; ++a) {
        optionCount[a] = 0;
        options[a][optionCount[a]++] = c[a];
        if (c[a] == 1)
            options[a][optionCount[a]++] = n[a] + 1;
        if (c[a] == n[a])
            options[a][optionCount[a]++] = 0;
    }
    for (int ix = 0; ix < optionCount[0]; ++ix)
        for (int iy = 0; iy < optionCount[1]; ++iy)
            for (int iz = 0; iz < optionCount[2]; ++iz)
                addToBin(own, options[0][ix], options[1][iy], options[2][iz], sphere);
}

namespace {

// Stable counting sort of the pending entries by bin.
void layOut(const std::vector<BinLevel::Entry>& pending, int binCount, std::vector<std::int32_t>& start,
            std::vector<std::int32_t>& entries, std::vector<std::int32_t>& cursor)
{
    start.assign(static_cast<std::size_t>(binCount) + 1, 0);
    for (const auto& e : pending)
        ++start[static_cast<std::size_t>(e.bin) + 1];
    for (std::size_t b = 1; b < start.size(); ++b)
        start[b] += start[b - 1];
    cursor.assign(start.begin(), start.end() - 1);
    entries.resize(pending.size());
    for (const auto& e : pending)
        entries[static_cast<std::size_t>(cursor[static_cast<std::size_t>(e.bin)]++)] = e.sphere;
}

void copySpheres(const std::vector<std::int32_t>& entries, const SphereSet& set, const std::vector<double>& alpha,
                 std::vector<BinLevel::Copy>& copies)
{
    copies.resize(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto j = static_cast<std::size_t>(entries[k]);
        const auto& p = set.positions[j];
        copies[k] = {p.x, p.y, p.z, set.radii[j], j < alpha.size() ? alpha[j] : 0.0};
    }
}

} // namespace

void BinLevel::seal(const SphereSet& set, const std::vector<double>& alpha)
{
    layOut(pendingOwn, binCount, ownStart, ownEntries, cursor);
    layOut(pendingOther, binCount, otherStart, otherEntries, cursor);
    copySpheres(ownEntries, set, alpha, ownCopies);
    copySpheres(otherEntries, set, alpha, otherCopies);
}

void BinLevel::refresh(const SphereSet& set, const std::vector<double>& alpha)
{
    copySpheres(ownEntries, set, alpha, ownCopies);
    copySpheres(otherEntries, set, alpha, otherCopies);
}

void BinLevel::clear()
{
    pendingOwn.clear();
    pendingOther.clear();
    ownStart.assign(static_cast<std::size_t>(binCount) + 1, 0);
    otherStart.assign(static_cast<std::size_t>(binCount) + 1, 0);
    ownEntries.clear();
    otherEntries.clear();
    ownCopies.clear();
    otherCopies.clear();
}

void clearBins(BinLevel& level)
{
    level.clear();
}

void BinLevel::release()
{
    *this = BinLevel();
}

void rebuildBins(std::vector<BinLevel>& levels, SphereSet& set, const PackerSettings& settings, bool reassign)
{
    if (reassign)
        set.assignLevels(settings);
    for (auto k = levels.size(); k-- > 0;) {
        for (std::uint32_t i = 0; i < set.count; ++i)
            levels[k].insertSphere(set, settings, static_cast<std::int32_t>(i));
        levels[k].seal(set, settings.alpha);
    }
}

} // namespace tessaro::packer
