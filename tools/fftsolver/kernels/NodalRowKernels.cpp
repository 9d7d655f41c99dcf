#include "tools/fftsolver/kernels/NodalRowKernels.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tessaro::fft {

namespace {

std::atomic<bool> g_lanes{true};

// Four doubles as one register. Only the AVX2 functions below use it (the
// plain forms keep their own scalar code); "fma" stays off so that no
// product is contracted into a sum.
typedef double Lanes __attribute__((vector_size(32)));
typedef long long LaneIndex __attribute__((vector_size(32)));

#define TESSARO_LANES __attribute__((target("avx2")))

// Doubles ahead of a row's reads that a pass asks for (6 KB: 3 KB left
// the passes 5-10 % slower at 128^3, 12 KB gained nothing more).
constexpr std::uint64_t kPrefetchAhead = 768;

TESSARO_LANES inline Lanes load4(const double* p)
{
    Lanes x;
    std::memcpy(&x, p, sizeof(x));
    return x;
}

TESSARO_LANES inline void store4(double* p, Lanes x)
{
    std::memcpy(p, &x, sizeof(x));
}

// The column sums of four rows element by element over n values: U the
// sum, V0 the rows of offset 1 along x less those of offset 0, V1 the same
// along y, each as the plain columnSums forms it.
TESSARO_LANES void flatColumnSums(const double* const (&t)[2][2], std::uint64_t n, double* U, double* V0, double* V1)
{
    const double *t00 = t[0][0], *t01 = t[0][1], *t10 = t[1][0], *t11 = t[1][1];
    std::uint64_t e = 0;
    for (; e + 4 <= n; e += 4) {
        // The rows of the next slice and row come from memory.
        __builtin_prefetch(t00 + e + kPrefetchAhead, 0, 3);
        __builtin_prefetch(t01 + e + kPrefetchAhead, 0, 3);
        __builtin_prefetch(t10 + e + kPrefetchAhead, 0, 3);
        __builtin_prefetch(t11 + e + kPrefetchAhead, 0, 3);
        const Lanes a = load4(t00 + e), b = load4(t01 + e), c = load4(t10 + e), d = load4(t11 + e);
        const Lanes s01 = a + b, s23 = c + d;
        store4(U + e, s01 + s23);
        store4(V0 + e, s23 - s01);
        store4(V1 + e, (b + d) - (a + c));
    }
    for (; e < n; ++e) {
        const double s01 = t00[e] + t01[e], s23 = t10[e] + t11[e];
        U[e] = s01 + s23;
        V0[e] = s23 - s01;
        V1[e] = (t01[e] + t11[e]) - (t00[e] + t10[e]);
    }
}

// The plain form's sums of four rows at one column, m the components taken.
struct ColumnSums
{
    double u[3], v0[3], v1[3];
};

inline ColumnSums columnSums(const double* const (&t)[2][2], std::uint64_t column, const int (&mu)[3],
                             const int (&m0)[3], const int (&m1)[3])
{
    ColumnSums s;
    const double *t00 = t[0][0] + column, *t01 = t[0][1] + column, *t10 = t[1][0] + column,
                 *t11 = t[1][1] + column;
    for (int r = 0; r < 3; ++r) {
        s.u[r] = (t00[mu[r]] + t01[mu[r]]) + (t10[mu[r]] + t11[mu[r]]);
        s.v0[r] = (t10[m0[r]] + t11[m0[r]]) - (t00[m0[r]] + t01[m0[r]]);
        s.v1[r] = (t01[m1[r]] + t11[m1[r]]) - (t00[m1[r]] + t10[m1[r]]);
    }
    return s;
}

// Components of T_r0, T_r1, T_r2 for r = 0, 1, 2.
constexpr int kForceX[3] = {0, 5, 4}, kForceY[3] = {5, 1, 3}, kForceZ[3] = {4, 3, 2};

}  // namespace

bool nodalLanesAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2") != 0;
    return available;
}

bool nodalLanesActive()
{
    return g_lanes.load(std::memory_order_relaxed) && nodalLanesAvailable();
}

void setNodalLanes(bool enabled)
{
    g_lanes.store(enabled, std::memory_order_relaxed);
}

IsotropicLaneEntries laneEntriesOf(const double (&normal)[9], const double (&shear)[3])
{
    IsotropicLaneEntries lanes{};
    for (int j = 0; j < 3; ++j)
        for (int m = 0; m < 3; ++m)
            lanes.column[j][m] = normal[3 * m + j];
    for (int m = 0; m < 3; ++m)
        lanes.shear[m + 1] = shear[m];
    return lanes;
}

void isotropicPolarizationRowPlain(const double* e, const unsigned char* colours, std::uint64_t colourStride,
                                   const IsotropicRowEntries* table, double lambda0, double mu0, std::uint64_t nz,
                                   double* out)
{
    const double twoMu0 = 2.0 * mu0;
    for (std::uint64_t k = 0; k < nz; ++k, e += 6, out += 6) {
        const IsotropicRowEntries& c = table[colours[k * colourStride]];
        const double e0 = e[0], e1 = e[1], e2 = e[2], e3 = e[3], e4 = e[4], e5 = e[5];
        const double trace = e0 + e1 + e2;
        double r[3];
        for (int m = 0; m < 3; ++m) {
            double sum = 0.0;
            sum += c.normal[3 * m] * e0;
            sum += c.normal[3 * m + 1] * e1;
            sum += c.normal[3 * m + 2] * e2;
            r[m] = sum;
        }
        out[0] = r[0] - (lambda0 * trace + twoMu0 * e0);
        out[1] = r[1] - (lambda0 * trace + twoMu0 * e1);
        out[2] = r[2] - (lambda0 * trace + twoMu0 * e2);
        out[3] = c.shear[0] * e3 - mu0 * e3;
        out[4] = c.shear[1] * e4 - mu0 * e4;
        out[5] = c.shear[2] * e5 - mu0 * e5;
    }
}

// One point a step, its three normal rows in the lanes 0-2 of one register
// and its shears in the lanes 1-3 of another (read from e2..e5, so that no
// load leaves the point): the plain form's products and sums lane by lane.
TESSARO_LANES inline __attribute__((always_inline)) void
isotropicPointLanes(const double* e, const IsotropicLaneEntries& c, double lambda0, double mu0, double twoMu0,
                    Lanes& normal, Lanes& shear)
{
    const double e0 = e[0], e1 = e[1], e2 = e[2];
    const double trace = e0 + e1 + e2;
    Lanes r = Lanes{0.0, 0.0, 0.0, 0.0} + load4(c.column[0]) * e0;
    r = r + load4(c.column[1]) * e1;
    r = r + load4(c.column[2]) * e2;
    const Lanes low = load4(e), high = load4(e + 2);
    normal = r - (lambda0 * trace + twoMu0 * low);
    shear = load4(c.shear) * high - mu0 * high;
}

TESSARO_LANES void isotropicPolarizationRowLanes(const double* e, const unsigned char* colours,
                                                 std::uint64_t colourStride, const IsotropicLaneEntries* table,
                                                 double lambda0, double mu0, std::uint64_t nz, double* out)
{
    const double twoMu0 = 2.0 * mu0;
    for (std::uint64_t k = 0; k < nz; ++k, e += 6, out += 6) {
        Lanes normal, shear;
        isotropicPointLanes(e, table[colours[k * colourStride]], lambda0, mu0, twoMu0, normal, shear);
        store4(out, __builtin_shuffle(normal, shear, LaneIndex{0, 1, 2, 5}));
        out[4] = shear[2];
        out[5] = shear[3];
    }
}

// The normal rows in lanes 0-2 of one register and the shears in lanes 1-3
// of another, as isotropicPolarizationRowLanes forms them, moved into the
// force layout's three groups: lane shuffles only, no arithmetic.
TESSARO_LANES void isotropicPolarizationGroupsLanes(const double* e, const unsigned char* colours,
                                                    std::uint64_t colourStride, const IsotropicLaneEntries* table,
                                                    double lambda0, double mu0, std::uint64_t nz, double* out)
{
    const double twoMu0 = 2.0 * mu0;
    for (std::uint64_t k = 0; k < nz; ++k, e += 6, out += kForceGroupValues) {
        // The strains come from memory, a row at a time: the prefetcher
        // alone leaves the pass waiting on them.
        __builtin_prefetch(e + kPrefetchAhead, 0, 3);
        // (t0, t1, t2, -) and (-, t3, t4, t5).
        Lanes normal, shear;
        isotropicPointLanes(e, table[colours[k * colourStride]], lambda0, mu0, twoMu0, normal, shear);
        const Lanes x = __builtin_shuffle(shear, LaneIndex{0, 3, 2, 1});
        const Lanes y = __builtin_shuffle(shear, LaneIndex{3, 1, 1, 3});
        const Lanes z = __builtin_shuffle(shear, LaneIndex{2, 1, 2, 3});
        store4(out, __builtin_shuffle(normal, x, LaneIndex{0, 5, 6, 3}));
        store4(out + 4, __builtin_shuffle(normal, y, LaneIndex{4, 1, 6, 3}));
        store4(out + 8, __builtin_shuffle(normal, z, LaneIndex{4, 5, 2, 3}));
    }
}

namespace {

// columnSums of one column of the four rows in the force layout: the lanes
// r = 0, 1, 2 hold u[r], v0[r] and v1[r].
TESSARO_LANES inline void groupSums(const double* const (&t)[2][2], std::uint64_t column, Lanes& u, Lanes& v0,
                                    Lanes& v1)
{
    const double *t00 = t[0][0] + column, *t01 = t[0][1] + column, *t10 = t[1][0] + column,
                 *t11 = t[1][1] + column;
    v0 = (load4(t10) + load4(t11)) - (load4(t00) + load4(t01));
    v1 = (load4(t01 + 4) + load4(t11 + 4)) - (load4(t00 + 4) + load4(t10 + 4));
    u = (load4(t00 + 8) + load4(t01 + 8)) + (load4(t10 + 8) + load4(t11 + 8));
}

}  // namespace

// The plain form's column sums and force terms with the force's three
// components in the lanes, one column a step.
TESSARO_LANES void centreForceRowGroupsLanes(const double* const (&rows)[2][2], double* f, std::uint64_t F,
                                             std::uint64_t nz, const double (&k)[3])
{
    const double k0 = k[0], k1 = k[1], k2 = k[2];
    // Offset 1 along z is the column before (wrapped).
    Lanes bu, bv0, bv1;
    groupSums(rows, (nz - 1) * kForceGroupValues, bu, bv0, bv1);
    for (std::uint64_t z = 0; z < nz; ++z, f += F) {
        Lanes u, v0, v1;
        groupSums(rows, z * kForceGroupValues, u, v0, v1);
        const Lanes force = -((k0 * (v0 + bv0) + k1 * (v1 + bv1)) + k2 * (bu - u));
        // The fourth lane lands on the next column's first value, which its
        // own store then writes; not past the row's last column.
        if (F > 3 || z + 1 == nz) {
            f[0] = force[0];
            f[1] = force[1];
            f[2] = force[2];
        } else
            store4(f, force);
        bu = u;
        bv0 = v0;
        bv1 = v1;
    }
}

void centreForceRowPlain(const double* const (&rows)[2][2], std::uint64_t C, double* f, std::uint64_t F,
                         std::uint64_t nz, const double (&k)[3])
{
    // Offset 1 along z is the column before (wrapped).
    ColumnSums before = columnSums(rows, (nz - 1) * C, kForceZ, kForceX, kForceY);
    for (std::uint64_t z = 0; z < nz; ++z, f += F) {
        const ColumnSums here = columnSums(rows, z * C, kForceZ, kForceX, kForceY);
        for (int r = 0; r < 3; ++r)
            f[r] = -((k[0] * (here.v0[r] + before.v0[r]) + k[1] * (here.v1[r] + before.v1[r])) +
                     k[2] * (before.u[r] - here.u[r]));
        before = here;
    }
}

// The column sums of all six components over the row, then each term of
// the plain form (a factor times the sum of a column and the one before)
// over the row, then the three terms of each force component per column.
TESSARO_LANES void centreForceRowLanes(const double* const (&rows)[2][2], double* f, std::uint64_t F,
                                       std::uint64_t nz, const double (&k)[3], double* scratch)
{
    const std::uint64_t n = 6 * nz;
    double *U = scratch, *V0 = U + n, *V1 = V0 + n, *A0 = V1 + n, *A1 = A0 + n, *A2 = A1 + n;
    flatColumnSums(rows, n, U, V0, V1);
    const double k0 = k[0], k1 = k[1], k2 = k[2];
    // The first column's "before" is the last (wrapped).
    const std::uint64_t wrap = std::min<std::uint64_t>(6, n);
    for (std::uint64_t e = 0; e < wrap; ++e) {
        const std::uint64_t b = e + n - 6;
        A0[e] = k0 * (V0[e] + V0[b]);
        A1[e] = k1 * (V1[e] + V1[b]);
        A2[e] = k2 * (U[b] - U[e]);
    }
    std::uint64_t e = 6;
    for (; e + 4 <= n; e += 4) {
        store4(A0 + e, k0 * (load4(V0 + e) + load4(V0 + e - 6)));
        store4(A1 + e, k1 * (load4(V1 + e) + load4(V1 + e - 6)));
        store4(A2 + e, k2 * (load4(U + e - 6) - load4(U + e)));
    }
    for (; e < n; ++e) {
        A0[e] = k0 * (V0[e] + V0[e - 6]);
        A1[e] = k1 * (V1[e] + V1[e - 6]);
        A2[e] = k2 * (U[e - 6] - U[e]);
    }
    for (std::uint64_t z = 0; z < nz; ++z, f += F) {
        const std::uint64_t c = 6 * z;
        for (int r = 0; r < 3; ++r)
            f[r] = -((A0[c + std::uint64_t(kForceX[r])] + A1[c + std::uint64_t(kForceY[r])]) +
                     A2[c + std::uint64_t(kForceZ[r])]);
    }
}

void centreStrainRowPlain(const double* const (&rows)[2][2], double* out, std::uint64_t nz, const double (&k)[3],
                          const double* means)
{
    const int all[3] = {0, 1, 2};
    ColumnSums here = columnSums(rows, 0, all, all, all);
    for (std::uint64_t z = 0; z < nz; ++z, out += 6) {
        const ColumnSums next = columnSums(rows, (z + 1 == nz ? 0 : z + 1) * 3, all, all, all);
        // g[d][m] = (G_d u_m)(x).
        double g[3][3];
        for (int m = 0; m < 3; ++m) {
            g[0][m] = k[0] * (here.v0[m] + next.v0[m]);
            g[1][m] = k[1] * (here.v1[m] + next.v1[m]);
            g[2][m] = k[2] * (next.u[m] - here.u[m]);
        }
        const double e[6] = {g[0][0],           g[1][1],           g[2][2],
                             g[1][2] + g[2][1], g[0][2] + g[2][0], g[0][1] + g[1][0]};
        for (int m = 0; m < 6; ++m)
            out[m] = e[m] + means[m];
        here = next;
    }
}

// As the force row: the column sums over the row (the first column again
// after the last), the gradients of every component over the row, then
// each point's symmetric part.
TESSARO_LANES void centreStrainRowLanes(const double* const (&rows)[2][2], double* out, std::uint64_t nz,
                                        const double (&k)[3], const double* means, double* scratch)
{
    const std::uint64_t n = 3 * nz, padded = n + 3;
    double *U = scratch, *V0 = U + padded, *V1 = V0 + padded, *G0 = V1 + padded, *G1 = G0 + padded,
           *G2 = G1 + padded;
    flatColumnSums(rows, n, U, V0, V1);
    for (std::uint64_t m = 0; m < 3; ++m) {
        U[n + m] = U[m];
        V0[n + m] = V0[m];
        V1[n + m] = V1[m];
    }
    const double k0 = k[0], k1 = k[1], k2 = k[2];
    std::uint64_t e = 0;
    for (; e + 4 <= n; e += 4) {
        store4(G0 + e, k0 * (load4(V0 + e) + load4(V0 + e + 3)));
        store4(G1 + e, k1 * (load4(V1 + e) + load4(V1 + e + 3)));
        store4(G2 + e, k2 * (load4(U + e + 3) - load4(U + e)));
    }
    for (; e < n; ++e) {
        G0[e] = k0 * (V0[e] + V0[e + 3]);
        G1[e] = k1 * (V1[e] + V1[e + 3]);
        G2[e] = k2 * (U[e + 3] - U[e]);
    }
    const double m0 = means[0], m1 = means[1], m2 = means[2], m3 = means[3], m4 = means[4], m5 = means[5];
    for (std::uint64_t z = 0; z < nz; ++z, out += 6) {
        const double *g0 = G0 + 3 * z, *g1 = G1 + 3 * z, *g2 = G2 + 3 * z;
        out[0] = g0[0] + m0;
        out[1] = g1[1] + m1;
        out[2] = g2[2] + m2;
        out[3] = (g1[2] + g2[1]) + m3;
        out[4] = (g0[2] + g2[0]) + m4;
        out[5] = (g0[1] + g1[0]) + m5;
    }
}

namespace {

// The image's three sums of the points [begin, nz) of a row, added to s.
void imageSumsPlain(const double* p, const double* values, std::uint64_t begin, std::uint64_t nz, double weight,
                    double* s)
{
    for (std::uint64_t k = begin; k < nz; ++k) {
        const double* x = p + 6 * k;
        const double* y = values + 6 * k;
        double t = 0.0, tx = 0.0, ty = 0.0;
        for (int m = 0; m < 6; ++m) {
            t += x[m] * y[m];
            tx += x[m] * x[m];
            ty += y[m] * y[m];
        }
        s[0] += weight * t;
        s[1] += weight * tx;
        s[2] += weight * ty;
    }
}

}  // namespace

void imageRowSumsPlain(const double* p, double* values, std::uint64_t nz, double weight, double* s)
{
    const std::uint64_t n = 6 * nz;
    for (std::uint64_t e = 0; e < n; ++e)
        values[e] = -1.0 * values[e] + 1.0 * p[e];
    imageSumsPlain(p, values, 0, nz, weight, s);
}

namespace {

// Component pair j of the points k, k + 1, k + 2, k + 3 (stride 6) as
// component 2j and 2j + 1 of the four points, lane by point.
TESSARO_LANES inline void pointComponents(const double* x, int j, Lanes& even, Lanes& odd)
{
    typedef double Half __attribute__((vector_size(16)));
    Half p0, p1, p2, p3;
    std::memcpy(&p0, x + 2 * j, sizeof(Half));
    std::memcpy(&p1, x + 6 + 2 * j, sizeof(Half));
    std::memcpy(&p2, x + 12 + 2 * j, sizeof(Half));
    std::memcpy(&p3, x + 18 + 2 * j, sizeof(Half));
    even = Lanes{p0[0], p1[0], p2[0], p3[0]};
    odd = Lanes{p0[1], p1[1], p2[1], p3[1]};
}

}  // namespace

// The image element by element, then four points a step with their
// components in the lanes (each lane one point's sums in the plain order),
// their terms added to s one point after the other.
TESSARO_LANES void imageRowSumsLanes(const double* p, double* values, std::uint64_t nz, double weight, double* s)
{
    const std::uint64_t n = 6 * nz;
    std::uint64_t e = 0;
    for (; e + 4 <= n; e += 4) {
        // The direction comes from memory.
        __builtin_prefetch(p + e + kPrefetchAhead, 0, 3);
        store4(values + e, -1.0 * load4(values + e) + 1.0 * load4(p + e));
    }
    for (; e < n; ++e)
        values[e] = -1.0 * values[e] + 1.0 * p[e];
    const Lanes zero = {0.0, 0.0, 0.0, 0.0};
    double s0 = s[0], s1 = s[1], s2 = s[2];
    std::uint64_t k = 0;
    for (; k + 4 <= nz; k += 4) {
        const double* x = p + 6 * k;
        const double* y = values + 6 * k;
        Lanes t = zero, tx = zero, ty = zero;
        for (int j = 0; j < 3; ++j) {
            Lanes x0, x1, y0, y1;
            pointComponents(x, j, x0, x1);
            pointComponents(y, j, y0, y1);
            t = t + x0 * y0;
            tx = tx + x0 * x0;
            ty = ty + y0 * y0;
            t = t + x1 * y1;
            tx = tx + x1 * x1;
            ty = ty + y1 * y1;
        }
        const Lanes wt = weight * t, wx = weight * tx, wy = weight * ty;
        for (int l = 0; l < 4; ++l) {
            s0 += wt[l];
            s1 += wx[l];
            s2 += wy[l];
        }
    }
    s[0] = s0;
    s[1] = s1;
    s[2] = s2;
    // The last points one at a time, as the plain form takes them.
    imageSumsPlain(p, values, k, nz, weight, s);
}

}  // namespace tessaro::fft
