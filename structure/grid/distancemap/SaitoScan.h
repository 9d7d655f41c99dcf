#pragma once

// Line kernels of the exact squared Euclidean distance transform: a run-length
// scan along x, then the lower envelope of parabolas along y and z. Plain
// pointers and extents only; the workers own threading and buffers.

#include <cstdint>
#include <type_traits>

namespace tessaro::saito {

// Stands in for the nearest-feature record when none is kept.
struct NoNearest {};

template <class N>
inline constexpr bool keepsNearest = !std::is_same_v<N, NoNearest>;

// Runs along x are counted up to this length, so c * c always fits 32 bits;
// a voxel farther than that from every feature of its row keeps kMaxRun²
// instead of a wrapped-around small value.
inline constexpr std::uint32_t kMaxRun = 65535;

inline std::uint32_t nextRun(std::uint32_t c)
{
    return c + (c < kMaxRun ? 1u : 0u);
}

// One x row of nx voxels, lx = nx or 2 nx when x is periodic (the second lap
// carries the last feature of the row across the boundary). feature[p] says
// whether voxel p is a feature; nearestOf(p) gives its nearest-feature entry.
// Before the first feature the run starts from `start`, and the entry is 0.
template <class N, class NearestOf>
void scanRow(const unsigned char* feature, int nx, int lx, std::uint32_t start, std::uint32_t* d, N* nr,
             NearestOf nearestOf)
{
    std::uint32_t c = start;
    N current{};
    for (int l = 0; l < lx; ++l) {
        const int p = l < nx ? l : l - nx;
        // In the second lap a feature is a voxel the first lap set to 0, which
        // spares a second test of the grid value.
        const bool isFeature = l < nx ? feature[p] != 0 : d[p] == 0;
        if (isFeature) {
            c = 0;
            if constexpr (keepsNearest<N>)
                current = l < nx ? nearestOf(p) : nr[p];
        } else {
            c = nextRun(c);
        }
        d[p] = c * c;
        if constexpr (keepsNearest<N>)
            nr[p] = current;
    }

    c = start;
    current = N{};
    for (int k = lx - 1; k >= 0; --k) {
        const int p = k < nx ? k : k - nx;
        if (d[p] == 0) {
            c = 0;
            if constexpr (keepsNearest<N>)
                current = nr[p];
        } else {
            c = nextRun(c);
        }
        const std::uint32_t c2 = c * c;
        if (c2 < d[p]) {
            d[p] = c2;
            if constexpr (keepsNearest<N>)
                nr[p] = current;
        }
    }
}

// Lower envelope of the parabolas B[j] + (k - j)² along one line. B holds the
// n' buffered values (n' = n, or 2 n for a periodic axis with B[k + n] = B[k]);
// position k of B is voxel k mod n of the line D (n values, starting equal to
// B), and ND its nearest entries. Comparisons use B, writes go to D and only
// lower it, so the result is min over j of B[j] + (k - j)² whatever the order
// of writes.
// odd[m] = 2 m + 1 turns each step into an addition. Sums are formed in 64
// bits so that no comparison wraps around.
template <class N>
void scanLine(const std::uint32_t* B, const N* NB, int nPrime, int n, std::uint32_t* D, N* ND,
              const std::int32_t* odd)
{
    std::int64_t a = 0;
    for (int k = 1; k < nPrime; ++k) {
        if (a > 0)
            --a;
        if (B[k] > B[k - 1] + 1) {
            std::int64_t e = (B[k] - B[k - 1] - 1) / 2;
            if (k + e >= nPrime)
                e = nPrime - 1 - k;
            std::uint64_t v = B[k - 1] + std::uint64_t(a) * std::uint64_t(a);
            for (std::int64_t m = a; m <= e; ++m) {
                v += std::uint64_t(odd[m]);
                if (v >= B[k + m])
                    break;
                std::int64_t pos = k + m;
                if (pos >= n)
                    pos -= n;
                if (v < D[pos]) {
                    D[pos] = static_cast<std::uint32_t>(v);
                    if constexpr (keepsNearest<N>)
                        ND[pos] = NB[k - 1];
                }
            }
            a = e;
        } else {
            a = 0;
        }
    }

    a = 0;
    for (int k = nPrime - 2; k >= 0; --k) {
        if (a > 0)
            --a;
        if (B[k] > B[k + 1] + 1) {
            std::int64_t e = (B[k] - B[k + 1] - 1) / 2;
            if (e > k)
                e = k;
            std::uint64_t v = B[k + 1] + std::uint64_t(a) * std::uint64_t(a);
            for (std::int64_t m = a; m <= e; ++m) {
                v += std::uint64_t(odd[m]);
                if (v >= B[k - m])
                    break;
                std::int64_t pos = k - m;
                if (pos >= n)
                    pos -= n;
                if (v < D[pos]) {
                    D[pos] = static_cast<std::uint32_t>(v);
                    if constexpr (keepsNearest<N>)
                        ND[pos] = NB[k + 1];
                }
            }
            a = e;
        } else {
            a = 0;
        }
    }
}

}  // namespace tessaro::saito
