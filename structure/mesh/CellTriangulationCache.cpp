#include "structure/mesh/CellTriangulationCache.h"

#include "structure/mesh/MultiMaterialCell.h"

#include <algorithm>
#include <cassert>

namespace tessaro {

namespace {

// Local offsets by point code.
constexpr std::array<double, 3> codeOffset(int code)
{
    return {0.5 * (code / 9 - 1), 0.5 * (code / 3 % 3 - 1), 0.5 * (code % 3 - 1)};
}

constexpr auto makeOffsets()
{
    std::array<std::array<double, 3>, 27> out{};
    for (int c = 0; c < 27; ++c)
        out[static_cast<std::size_t>(c)] = codeOffset(c);
    return out;
}

constexpr std::array<std::array<double, 3>, 27> offsets = makeOffsets();

// The corners renumbered by rank among the labels other than -1, which stays
// -1, and L likewise; packed 4 bits each (rank + 1), L in the top bits. The
// cell compares labels only with each other and with -1, so equal keys give
// equal triangles. False for a label below -1, which would sort under -1.
bool patternKey(int L, const std::array<int, 8>& corners, std::uint64_t& key, std::array<int, 8>& ranked,
                int& rankedL)
{
    std::array<int, 8> distinct{};
    int n = 0;
    for (int l : corners) {
        if (l < -1)
            return false;
        if (l == -1)
            continue;
        int i = 0;
        while (i < n && distinct[static_cast<std::size_t>(i)] < l)
            ++i;
        if (i < n && distinct[static_cast<std::size_t>(i)] == l)
            continue;
        for (int j = n; j > i; --j)
            distinct[static_cast<std::size_t>(j)] = distinct[static_cast<std::size_t>(j - 1)];
        distinct[static_cast<std::size_t>(i)] = l;
        ++n;
    }
    const auto rank = [&](int l) {
        if (l == -1)
            return -1;
        int i = 0;
        while (distinct[static_cast<std::size_t>(i)] != l)
            ++i;
        return i;
    };
    key = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        ranked[k] = rank(corners[k]);
        key |= std::uint64_t(ranked[k] + 1) << (4 * k);
    }
    rankedL = rank(L);
    key |= std::uint64_t(rankedL + 1) << 32;
    return true;
}

// No key is all ones: ranked keys have their top bits clear.
constexpr std::uint64_t emptyKey = ~std::uint64_t(0);

int pointCode(const Vec3<double>& p)
{
    const auto digit = [](double c) {
        const double twice = 2 * c + 1;
        assert(twice == 0 || twice == 1 || twice == 2);
        return static_cast<int>(twice);
    };
    return 9 * digit(p.x) + 3 * digit(p.y) + digit(p.z);
}

}  // namespace

CellTriangulationCache::Entry& CellTriangulationCache::slot(std::uint64_t key)
{
    const std::size_t mask = m_table.size() - 1;
    std::size_t i = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> 40) & mask;
    while (m_table[i].key != key && m_table[i].key != emptyKey)
        i = (i + 1) & mask;
    return m_table[i];
}

const CellTriangulationCache::Entry& CellTriangulationCache::learn(std::uint64_t key, int L,
                                                                   const std::array<int, 8>& corners)
{
    // At the origin the points are the local offsets themselves.
    const std::vector<Vec3<double>> local = MultiMaterialCell(Vec3<double>(), L, corners).triangles();
    if (2 * (m_count + 1) > m_table.size()) {
        std::vector<Entry> old(std::max<std::size_t>(1024, 2 * m_table.size()), Entry{emptyKey, 0, 0});
        old.swap(m_table);
        for (const Entry& e : old)
            if (e.key != emptyKey)
                slot(e.key) = e;
    }
    Entry& e = slot(key);
    e = Entry{key, static_cast<std::uint32_t>(m_codes.size()), static_cast<std::uint32_t>(local.size())};
    for (const Vec3<double>& p : local)
        m_codes.push_back(static_cast<std::uint8_t>(pointCode(p)));
    ++m_count;
    return e;
}

void CellTriangulationCache::appendTriangles(const Vec3<double>& centre, int L, const std::array<int, 8>& corners,
                                             std::vector<Vec3<double>>& out)
{
    bool present = false;
    for (int l : corners)
        present |= l == L;
    if (!present)
        return;
    // Labels -1 to 14 (the common case) key the pattern as they are, in a key
    // space of their own (bit 40): no sorting, no branches.
    std::uint64_t key = std::uint64_t(1) << 40;
    // Unsigned, so that -1 becomes 0 and no sum overflows.
    const std::uint32_t digitL = static_cast<std::uint32_t>(L) + 1u;
    std::uint32_t outOfRange = digitL >> 4;
    for (std::size_t k = 0; k < 8; ++k) {
        const std::uint32_t digit = static_cast<std::uint32_t>(corners[k]) + 1u;
        outOfRange |= digit >> 4;
        key |= std::uint64_t(digit & 15) << (4 * k);
    }
    key |= std::uint64_t(digitL & 15) << 32;
    const Entry* e = m_table.empty() ? nullptr : &slot(key);
    if (outOfRange == 0) {
        if (!e || e->key != key)
            e = &learn(key, L, corners);
    } else {
        std::array<int, 8> ranked{};
        int rankedL = 0;
        if (!patternKey(L, corners, key, ranked, rankedL)) {
            const std::vector<Vec3<double>> t = MultiMaterialCell(centre, L, corners).triangles();
            out.insert(out.end(), t.begin(), t.end());
            return;
        }
        e = m_table.empty() ? nullptr : &slot(key);
        if (!e || e->key != key)
            e = &learn(key, rankedL, ranked);
    }
    const std::uint8_t* code = m_codes.data() + e->begin;
    out.reserve(out.size() + e->count);
    for (std::uint32_t i = 0; i < e->count; ++i) {
        const std::array<double, 3>& d = offsets[code[i]];
        // The same sums the cell forms for its node positions.
        out.emplace_back(centre.x + d[0], centre.y + d[1], centre.z + d[2]);
    }
}

}  // namespace tessaro
