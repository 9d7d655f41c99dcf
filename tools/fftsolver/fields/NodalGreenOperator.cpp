#include "tools/fftsolver/fields/NodalGreenOperator.h"

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/NodalRowKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/kernels/StreamingStores.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <omp.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace tessaro::fft {

namespace {

NodalRoad g_road = NodalRoad::Automatic;

// The taps of one gradient symbol g_d along one axis: the coefficients of
// the offsets -1, 0, +1, the factor c0 conj(E) + c1 + c2 E with E = e^(i xi h).
struct AxisTaps
{
    double c[3] = {0.0, 1.0, 0.0};
};

// g_d = product over the axes a of taps[d][a] (E_a).
struct PointStencil
{
    AxisTaps taps[3][3];
};

// The symbols of the frequency road as taps (see gradientSymbol and the
// field's centre and vertex symbols): one-sided and central differences,
// the trilinear centre gradient (the difference along d times the averages
// across it) and the trilinear vertex interpolation at (x, y, z), whose
// vertices carry e^(-i xi h).
PointStencil stencilOf(int kind, const double* h, double x, double y, double z)
{
    const double t[3] = {x, y, z};
    PointStencil s;
    for (int d = 0; d < 3; ++d)
        for (int a = 0; a < 3; ++a) {
            double* c = s.taps[d][a].c;
            const double r = 1.0 / h[a];
            if (a == d) {
                switch (kind) {
                case 1:
                    c[0] = -r, c[1] = r, c[2] = 0.0;
                    break;
                case 2:
                    c[0] = -0.5 * r, c[1] = 0.0, c[2] = 0.5 * r;
                    break;
                case 6:
                    c[0] = r, c[1] = -r, c[2] = 0.0;
                    break;
                default:  // 3, 4, 5, 7
                    c[0] = 0.0, c[1] = -r, c[2] = r;
                    break;
                }
            } else if (kind == 5 || kind == 7) {
                c[0] = 0.0, c[1] = 0.5, c[2] = 0.5;
            } else if (kind == 6) {
                c[0] = t[a], c[1] = 1.0 - t[a], c[2] = 0.0;
            }
        }
    return s;
}

// The real-space form of a set of stencils: the coefficient of each
// (stencil, direction) at every offset of one E x E x E cube, offsets
// shift + (a, b, c) with a, b, c below E (E = 2 for every kind but the
// central difference, whose taps span three). An offset o stands for the
// value at x + o in the gradient and at x - o in its adjoint.
template <int E>
struct Cube
{
    static constexpr int corners = E * E * E;
    int shift[3] = {0, 0, 0};
    std::uint64_t stencils = 0;
    std::vector<double> c;  // [corner][stencil][direction], corner (a E + b) E + c
};

int cubeExtent(const std::vector<PointStencil>& stencils)
{
    for (const PointStencil& s : stencils)
        for (const auto& direction : s.taps)
            for (const AxisTaps& axis : direction)
                if (axis.c[0] != 0.0 && axis.c[2] != 0.0)
                    return 3;
    return 2;
}

template <int E>
Cube<E> cubeOf(const std::vector<PointStencil>& stencils)
{
    Cube<E> cube;
    cube.stencils = stencils.size();
    // The lowest tap any stencil uses along each axis.
    for (int a = 0; a < 3; ++a) {
        bool below = false;
        for (const PointStencil& s : stencils)
            for (const auto& direction : s.taps)
                below = below || direction[a].c[0] != 0.0;
        cube.shift[a] = E == 3 || below ? -1 : 0;
    }
    cube.c.assign(std::size_t(Cube<E>::corners) * stencils.size() * 3, 0.0);
    for (int a = 0; a < E; ++a)
        for (int b = 0; b < E; ++b)
            for (int c = 0; c < E; ++c) {
                const int o[3] = {cube.shift[0] + a, cube.shift[1] + b, cube.shift[2] + c};
                const std::size_t corner = std::size_t((a * E + b) * E + c);
                for (std::size_t q = 0; q < stencils.size(); ++q)
                    for (int d = 0; d < 3; ++d) {
                        double v = 1.0;
                        for (int axis = 0; axis < 3; ++axis)
                            v *= stencils[q].taps[d][axis].c[o[axis] + 1];
                        cube.c[(corner * stencils.size() + q) * 3 + std::size_t(d)] = v;
                    }
            }
    return cube;
}

// (i + o) mod n of every index of an axis, o the shifts the cube's
// gradient (sign +1) or adjoint (sign -1) reads.
template <int E>
std::vector<std::uint64_t> wrapped(std::uint64_t n, int shift, int sign)
{
    std::vector<std::uint64_t> out(static_cast<std::size_t>(E) * n);
    for (int a = 0; a < E; ++a)
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::int64_t o = sign * (shift + a);
            out[std::size_t(a) * n + i] = std::uint64_t((std::int64_t(i) + o + std::int64_t(n)) % std::int64_t(n));
        }
    return out;
}

// C0 of a strain (engineering shears), tensor shears out.
inline void stiffness(double lambda, double mu, const double* e, double* s)
{
    const double trace = lambda * (e[0] + e[1] + e[2]);
    for (int m = 0; m < 3; ++m)
        s[m] = trace + 2.0 * mu * e[m];
    for (int m = 3; m < 6; ++m)
        s[m] = mu * e[m];
}

constexpr int kVoigt[3][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}};

// Rows per block of the real-space passes.
constexpr std::uint64_t kRowBlock = 8;
// Rows per block where the force pass forms the polarization itself: each
// block forms the row before it once more.
constexpr std::uint64_t kFusedRowBlock = 16;

struct Layout
{
    std::uint64_t nx, ny, nz;
    std::uint64_t points;
};

// Real and imaginary parts, or two components, as one pair of lanes: the
// passes below are written in pairs so that SSE2 does two at a time (the
// complex type's multiply goes through the library's checked routine).
typedef double Pair __attribute__((vector_size(16)));

inline Pair load2(const double* p)
{
    Pair x;
    __builtin_memcpy(&x, p, sizeof(x));
    return x;
}

inline void store2(double* p, Pair x)
{
    __builtin_memcpy(p, &x, sizeof(x));
}

// f_i(x) = -sum_q w_q sum_j (D_qj T_q,ij)(x), D_qj the adjoint of the
// stencil of g_qj, T_q = tau_q (strain field) or C0 eta_q (stress field).
// The stress field's point sums of eta per slice go to etaSums.
template <int E, bool Strain, bool One>
void nodalForce(const FieldView& field, const FieldView& force, const Layout& n, const Cube<E>& cube,
                const double* weights, double lambda, double mu, std::vector<double>& etaSums)
{
    constexpr int corners = Cube<E>::corners;
    const std::uint64_t P = n.points, S = cube.stencils;
    const std::vector<std::uint64_t> wx = wrapped<E>(n.nx, cube.shift[0], -1),
                                     wy = wrapped<E>(n.ny, cube.shift[1], -1),
                                     wz = wrapped<E>(n.nz, cube.shift[2], -1);
    // Per corner: the shared stencil's c_j and the weights apart, or w_q c_qj.
    std::vector<double> wc(std::size_t(corners) * P * 3);
    for (std::size_t corner = 0; corner < std::size_t(corners); ++corner)
        for (std::uint64_t q = 0; q < P; ++q)
            for (int d = 0; d < 3; ++d)
                wc[(corner * P + q) * 3 + std::size_t(d)] =
                    S == 1 ? (One ? weights[0] : 1.0) * cube.c[corner * 3 + std::size_t(d)]
                           : weights[q] * cube.c[(corner * S + q) * 3 + std::size_t(d)];
    const std::uint64_t C = field.components;
    runKernel(0, n.nx, [&](const Block& b) {
        // Blocks of rows through the thread's slices: the rows of the slice
        // before are still cached when the next slice reads them.
        for (std::uint64_t j0 = 0; j0 < n.ny; j0 += kRowBlock) {
            for (std::uint64_t i = b.begin; i < b.end; ++i) {
                double* sums = Strain ? nullptr : etaSums.data() + 6 * P * i;
                for (std::uint64_t j = j0; j < std::min(n.ny, j0 + kRowBlock); ++j) {
                    // The rows x - shift - (a, b) of the cube's corners.
                    const double* rows[E][E];
                    for (int a = 0; a < E; ++a)
                        for (int c = 0; c < E; ++c)
                            rows[a][c] = field.point(wx[std::size_t(a) * n.nx + i], wy[std::size_t(c) * n.ny + j], 0);
                    for (std::uint64_t k = 0; k < n.nz; ++k) {
                        // A[d] = sum over corners and points of w_q c_qd v_q(x - o), in pairs.
                        Pair A[3][3];
                        for (auto& row : A)
                            row[0] = row[1] = row[2] = Pair{0.0, 0.0};
                        std::uint64_t column[E];
                        for (int c = 0; c < E; ++c)
                            column[c] = wz[std::size_t(c) * n.nz + k] * C;
                        const double* w = wc.data();
                        // Unrolled, the nine sums stay in registers.
#pragma GCC unroll 3
                        for (int a = 0; a < E; ++a)
#pragma GCC unroll 3
                            for (int bb = 0; bb < E; ++bb) {
                                const double* row = rows[a][bb];
#pragma GCC unroll 3
                                for (int c = 0; c < E; ++c) {
                                    const double* v = row + column[c];
                                    if (One) {
                                        const Pair t0 = load2(v), t1 = load2(v + 2), t2 = load2(v + 4);
#pragma GCC unroll 3
                                        for (int d = 0; d < 3; ++d) {
                                            A[d][0] += w[d] * t0;
                                            A[d][1] += w[d] * t1;
                                            A[d][2] += w[d] * t2;
                                        }
                                        w += 3;
                                        continue;
                                    }
                                    if (S == 1) {
                                        Pair t0 = weights[0] * load2(v), t1 = weights[0] * load2(v + 2),
                                             t2 = weights[0] * load2(v + 4);
                                        for (std::uint64_t q = 1; q < P; ++q) {
                                            t0 += weights[q] * load2(v + 6 * q);
                                            t1 += weights[q] * load2(v + 6 * q + 2);
                                            t2 += weights[q] * load2(v + 6 * q + 4);
                                        }
                                        for (int d = 0; d < 3; ++d) {
                                            A[d][0] += w[d] * t0;
                                            A[d][1] += w[d] * t1;
                                            A[d][2] += w[d] * t2;
                                        }
                                        w += 3 * P;
                                        continue;
                                    }
                                    for (std::uint64_t q = 0; q < P; ++q, v += 6, w += 3) {
                                        const Pair t0 = load2(v), t1 = load2(v + 2), t2 = load2(v + 4);
                                        for (int d = 0; d < 3; ++d) {
                                            A[d][0] += w[d] * t0;
                                            A[d][1] += w[d] * t1;
                                            A[d][2] += w[d] * t2;
                                        }
                                    }
                                }
                            }
                        double T[3][6];
                        for (int d = 0; d < 3; ++d) {
                            double row[6];
                            store2(row, A[d][0]);
                            store2(row + 2, A[d][1]);
                            store2(row + 4, A[d][2]);
                            if (Strain)
                                std::copy(row, row + 6, T[d]);
                            else
                                stiffness(lambda, mu, row, T[d]);
                        }
                        if (!Strain) {
                            const double* v = field.point(i, j, k);
                            for (std::uint64_t m = 0; m < 6 * P; ++m)
                                sums[m] += v[m];
                        }
                        double* f = force.point(i, j, k);
                        for (int r = 0; r < 3; ++r)
                            f[r] = -(T[0][kVoigt[r][0]] + T[1][kVoigt[r][1]] + T[2][kVoigt[r][2]]);
                    }
                }
            }
        }
    });
}

// The trilinear centre gradient (one shared stencil, no shift): the
// coefficient of direction d at corner (a, b, c) is -k_d or +k_d as the
// corner's offset along d is 0 or 1. False for any other cube.
bool centreDifferences(const Cube<2>& cube, double* k)
{
    if (cube.stencils != 1 || cube.shift[0] != 0 || cube.shift[1] != 0 || cube.shift[2] != 0)
        return false;
    for (int d = 0; d < 3; ++d)
        k[d] = cube.c[7 * 3 + std::size_t(d)];
    for (int corner = 0; corner < 8; ++corner) {
        const int offset[3] = {corner >> 2, (corner >> 1) & 1, corner & 1};
        for (int d = 0; d < 3; ++d)
            if (cube.c[std::size_t(corner) * 3 + std::size_t(d)] != (offset[d] ? k[d] : -k[d]))
                return false;
    }
    return true;
}

// One force row through the lanes where they run (contiguous rows).
inline void centreForceRow(const double* const (&rows)[2][2], std::uint64_t C, double* f, std::uint64_t F,
                           std::uint64_t nz, const double (&k)[3], std::vector<double>& scratch)
{
    if (C == 6 && nodalLanesActive()) {
        scratch.resize(centreForceScratch(nz));
        centreForceRowLanes(rows, f, F, nz, k, scratch.data());
    } else
        centreForceRowPlain(rows, C, f, F, nz, k);
}

// nodalForce of a one-point strain field under the trilinear centre
// gradient: the corner sums factor into sums of four rows per column, each
// column's formed once for the two voxels that read it. Only the tensor
// components each row of the force takes are summed: f_r = -(T_r0 along x
// + T_r1 along y + T_r2 along z).
void centreNodalForce(const FieldView& field, const FieldView& force, const Layout& n, const double* k,
                      double weight)
{
    const std::uint64_t C = field.components;
    const double kw[3] = {weight * k[0], weight * k[1], weight * k[2]};
    runKernel(0, n.nx, [&](const Block& b) {
        std::vector<double> scratch;
        for (std::uint64_t j0 = 0; j0 < n.ny; j0 += kRowBlock)
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                for (std::uint64_t j = j0; j < std::min(n.ny, j0 + kRowBlock); ++j) {
                    // The rows x - a, y - b.
                    const std::uint64_t x[2] = {i, (i + n.nx - 1) % n.nx}, y[2] = {j, (j + n.ny - 1) % n.ny};
                    const double* const rows[2][2] = {{field.point(x[0], y[0], 0), field.point(x[0], y[1], 0)},
                                                      {field.point(x[1], y[0], 0), field.point(x[1], y[1], 0)}};
                    centreForceRow(rows, C, force.point(i, j, 0), force.components, n.nz, kw, scratch);
                }
    });
}

// centreNodalForce with the polarization formed row by row inside the pass
// in place of a field of its own: each thread keeps the polarization of
// its block's rows, and of the row before them, for the slice before and
// the slice at hand, so a row is formed once per block of rows (the row
// before each block and the slice before each thread's slices again). The
// rows hold what the field would, so the force is the same to the bit.
//
// With the lanes the rows are formed in the force lanes' layout, which the
// force row takes without column sums of its own over the row.
void fusedCentreNodalForce(const NodalGreenOperator::RowPolarization& tau, const FieldView& force, const Layout& n,
                           const double* k, double weight)
{
    constexpr std::uint64_t C = 6;
    const bool grouped = nodalLanesActive();
    const double kw[3] = {weight * k[0], weight * k[1], weight * k[2]};
    const std::uint64_t length = n.nz * (grouped ? kForceGroupValues : C), block = kFusedRowBlock;
    runKernel(0, n.nx, [&](const Block& b) {
        std::vector<double> buffer(2 * (block + 1) * length);
        // The force is read only by the transforms after the pass: its rows
        // are formed here and streamed to the field.
        std::vector<double> forceRow(n.nz * force.components), scratch;
        for (std::uint64_t j0 = 0; j0 < n.ny; j0 += block) {
            const std::uint64_t count = std::min(block, n.ny - j0);
            double* before = buffer.data();
            double* here = before + (block + 1) * length;
            // Row r of a slice's buffer holds y = j0 - 1 + r (wrapped).
            const auto form = [&](double* rows, std::uint64_t x) {
                for (std::uint64_t r = 0; r <= count; ++r)
                    tau(x, (j0 + r + n.ny - 1) % n.ny, rows + r * length, grouped);
            };
            form(before, (b.begin + n.nx - 1) % n.nx);
            for (std::uint64_t i = b.begin; i < b.end; ++i) {
                form(here, i);
                for (std::uint64_t r = 1; r <= count; ++r) {
                    const double* const rows[2][2] = {{here + r * length, here + (r - 1) * length},
                                                      {before + r * length, before + (r - 1) * length}};
                    if (grouped)
                        centreForceRowGroupsLanes(rows, forceRow.data(), force.components, n.nz, kw);
                    else
                        centreForceRow(rows, C, forceRow.data(), force.components, n.nz, kw, scratch);
                    streamRow(force.point(i, j0 + r - 1, 0), forceRow.data(), forceRow.size());
                }
                std::swap(before, here);
            }
        }
        streamFence();
    });
}

// pointStrains of a one-point strain field under the trilinear centre
// gradient, factored as centreNodalForce: G_d u from the displacement's
// column sums at z and z + 1.
void centrePointStrains(const FieldView& field, const FieldView& displacement, const Layout& n, const double* k,
                        const double* means, const NodalGreenOperator::RowFinish* finish)
{
    const double k3[3] = {k[0], k[1], k[2]};
    const bool lanes = nodalLanesActive();
    runKernel(0, n.nx, [&](const Block& b) {
        std::vector<double> scratch(lanes ? centreStrainScratch(n.nz) : 0);
        // With a finish the row's values go to it in a buffer, and the finish
        // stores the row: the field's lines are not read before their write.
        std::vector<double> buffer(finish != nullptr ? n.nz * field.components : 0);
        for (std::uint64_t j0 = 0; j0 < n.ny; j0 += kRowBlock)
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                for (std::uint64_t j = j0; j < std::min(n.ny, j0 + kRowBlock); ++j) {
                    // The rows x + a, y + b.
                    const std::uint64_t x[2] = {i, (i + 1) % n.nx}, y[2] = {j, (j + 1) % n.ny};
                    const double* const rows[2][2] = {
                        {displacement.point(x[0], y[0], 0), displacement.point(x[0], y[1], 0)},
                        {displacement.point(x[1], y[0], 0), displacement.point(x[1], y[1], 0)}};
                    double* v = finish != nullptr ? buffer.data() : field.point(i, j, 0);
                    if (lanes)
                        centreStrainRowLanes(rows, v, n.nz, k3, means, scratch.data());
                    else
                        centreStrainRowPlain(rows, v, n.nz, k3, means);
                    // Every row of a slice in order, while it is in cache.
                    if (finish != nullptr)
                        (*finish)(i, j, buffer.data());
                }
        streamFence();
    });
}

// The points' strain e_q = sym(G_q u) from the displacement, then the
// field's value: e_q + means_q (strain) or -C0 (eta_q - <eta_q>) - C0 e_q +
// means_q (stress; the zero frequency of -C0 eta is the mean's).
template <int E, bool Strain>
void pointStrains(const FieldView& field, const FieldView& displacement, const Layout& n, const Cube<E>& cube,
                  double lambda, double mu, const double* means, const std::vector<double>& etaMeans)
{
    constexpr int corners = Cube<E>::corners;
    const std::uint64_t P = n.points, S = cube.stencils;
    const std::vector<std::uint64_t> wx = wrapped<E>(n.nx, cube.shift[0], 1),
                                     wy = wrapped<E>(n.ny, cube.shift[1], 1),
                                     wz = wrapped<E>(n.nz, cube.shift[2], 1);
    runKernel(0, n.nx, [&](const Block& b) {
        for (std::uint64_t j0 = 0; j0 < n.ny; j0 += kRowBlock) {
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                for (std::uint64_t j = j0; j < std::min(n.ny, j0 + kRowBlock); ++j) {
                    const double* rows[E][E];
                    for (int a = 0; a < E; ++a)
                        for (int c = 0; c < E; ++c)
                            rows[a][c] =
                                displacement.point(wx[std::size_t(a) * n.nx + i], wy[std::size_t(c) * n.ny + j], 0);
                    for (std::uint64_t k = 0; k < n.nz; ++k) {
                        // The displacement at the cube's corners x + shift + (a, b, c):
                        // components 0 and 1 as a pair, 2 apart.
                        Pair u01[corners];
                        double u2[corners];
                        std::uint64_t column[E];
                        for (int c = 0; c < E; ++c)
                            column[c] = wz[std::size_t(c) * n.nz + k] * 3;
                        for (int a = 0; a < E; ++a)
                            for (int bb = 0; bb < E; ++bb)
                                for (int c = 0; c < E; ++c) {
                                    const double* u = rows[a][bb] + column[c];
                                    u01[(a * E + bb) * E + c] = load2(u);
                                    u2[(a * E + bb) * E + c] = u[2];
                                }
                        double* out = field.point(i, j, k);
                        for (std::uint64_t s = 0; s < S; ++s) {
                            // Gu[d][m] = (G_sd u_m)(x).
                            Pair g01[3] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
                            double g2[3] = {0.0, 0.0, 0.0};
                            // Unrolled, the sums stay in registers.
#pragma GCC unroll 27
                            for (int corner = 0; corner < corners; ++corner) {
                                const double* c = cube.c.data() + (std::size_t(corner) * S + s) * 3;
#pragma GCC unroll 3
                                for (int d = 0; d < 3; ++d) {
                                    g01[d] += c[d] * u01[corner];
                                    g2[d] += c[d] * u2[corner];
                                }
                            }
                            const double e[6] = {g01[0][0],           g01[1][1],           g2[2],
                                                 g2[1] + g01[2][1],   g2[0] + g01[2][0],   g01[0][1] + g01[1][0]};
                            // A shared stencil gives every point the same strain.
                            const std::uint64_t first = S == 1 ? 0 : s, last = S == 1 ? P : s + 1;
                            double ce[6];
                            if (!Strain)
                                stiffness(lambda, mu, e, ce);
                            for (std::uint64_t q = first; q < last; ++q) {
                                double* v = out + 6 * q;
                                const double* mean = means + 6 * q;
                                if (Strain) {
                                    for (int m = 0; m < 6; ++m)
                                        v[m] = e[m] + mean[m];
                                    continue;
                                }
                                double fluctuation[6], ceta[6];
                                for (int m = 0; m < 6; ++m)
                                    fluctuation[m] = v[m] - etaMeans[6 * q + std::uint64_t(m)];
                                stiffness(lambda, mu, fluctuation, ceta);
                                for (int m = 0; m < 6; ++m)
                                    v[m] = -ceta[m] - ce[m] + mean[m];
                            }
                        }
                    }
                }
        }
    });
}

// Per thread: e^(i xi h) of every index of the three axes, and room for the
// symbols of one frequency.
struct Phases
{
    std::vector<double> axis[3];  // cos, sin per index
    std::vector<double> g;        // per entry: re, im of the three directions

    Phases(const FieldView& view, const double* h, std::uint64_t entries)
        : g(6 * entries)
    {
        const std::uint64_t count[3] = {view.slices, view.rows, view.fourierColumns()};
        const std::uint64_t extent[3] = {view.slices, view.rows, view.columns};
        for (int d = 0; d < 3; ++d) {
            axis[d].resize(2 * count[d]);
            for (std::uint64_t o = 0; o < count[d]; ++o) {
                const double x = ElasticityLaplaceStokesBrinkmanImage::waveNumber(o, extent[d]) / h[d] * h[d];
                axis[d][2 * o] = std::cos(x);
                axis[d][2 * o + 1] = std::sin(x);
            }
        }
    }
};

// The symbols g_d of a stencil at the phases (cos, sin) of the three axes:
// each factor c0 conj(E) + c1 + c2 E = (c0 + c2) cos + c1 + i (c2 - c0) sin.
inline void symbolsAt(const PointStencil& s, const double* const* E, double* g)
{
    for (int d = 0; d < 3; ++d) {
        double re = 1.0, im = 0.0;
        for (int a = 0; a < 3; ++a) {
            const double* c = s.taps[d][a].c;
            const double fr = (c[0] + c[2]) * E[a][0] + c[1], fi = (c[2] - c[0]) * E[a][1];
            const double r = re * fr - im * fi;
            im = re * fi + im * fr;
            re = r;
        }
        g[2 * d] = re;
        g[2 * d + 1] = im;
    }
}

// u = K^-1 f / N at every frequency, none at the zero frequency or where
// the symbols vanish against the wave vector (as the transformed road).
// K_ik = sum w ((lambda + mu)(a_i a_k + b_i b_k) + i (lambda - mu)(a_i b_k - b_i a_k))
// + delta_ik sum w mu |g|^2, g = a + ib, each entry with its constants (the
// hourglass kind's element point with the reduced ones), solved through the
// Hermitian adjugate in real arithmetic.
void displacementOfForce(const FieldView& spectrum, const SchemeContext& context,
                         const std::vector<PointStencil>& stencils, const std::vector<PointStencil>& hourglass,
                         const QuadratureRule& rule, const QuadratureRule* secondary, std::uint64_t voxels)
{
    const std::uint64_t P = rule.pointCount;
    const std::uint64_t S = stencils.size(), H = hourglass.size();
    const double* h = context.lengths.h;
    const ReferenceMaterial& ref = context.reference;
    const double scale = 1.0 / double(voxels);
    // Per entry (the stencils, then the hourglass points): weight and constants.
    const std::uint64_t entries = S + H;
    std::vector<double> weight(entries), lambda(entries), mu(entries), primaryWeight(S);
    const double l0 = H > 0 ? ref.lambda0 - ref.lambdaHourglass : ref.lambda0;
    const double m0 = H > 0 ? ref.mu0 - ref.muHourglass : ref.mu0;
    for (std::uint64_t q = 0; q < S; ++q) {
        double w = 0.0;
        if (S == 1)
            for (std::uint64_t p = 0; p < P; ++p)
                w += rule.weights[p];
        else
            w = rule.weights[q];
        weight[q] = primaryWeight[q] = w;
        lambda[q] = l0;
        mu[q] = m0;
    }
    for (std::uint64_t q = 0; q < H; ++q) {
        weight[S + q] = secondary->weights[q];
        lambda[S + q] = ref.lambdaHourglass;
        mu[S + q] = ref.muHourglass;
    }
    std::fill(spectrum.coefficient(0, 0, 0), spectrum.coefficient(0, 0, 0) + 6, 0.0);
    kernels::forEachCoefficient(
        spectrum, context.lengths, [&] { return Phases(spectrum, h, entries); }, [](Phases&, const double*) {},
        [](Phases&, const double*) {},
        [&](Phases& t, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi) {
            const double* E[3] = {&t.axis[0][2 * i], &t.axis[1][2 * j], &t.axis[2][2 * kc]};
            double* g = t.g.data();
            for (std::uint64_t q = 0; q < S; ++q)
                symbolsAt(stencils[q], E, g + 6 * q);
            for (std::uint64_t q = 0; q < H; ++q)
                symbolsAt(hourglass[q], E, g + 6 * (S + q));
            double size = 0.0;
            double kd[3] = {}, kr[3] = {}, ki[3] = {};
            constexpr int row[3] = {0, 0, 1}, column[3] = {1, 2, 2};
            for (std::uint64_t q = 0; q < entries; ++q) {
                const double* G = g + 6 * q;
                const double a[3] = {G[0], G[2], G[4]}, bi[3] = {G[1], G[3], G[5]};
                const double norms[3] = {a[0] * a[0] + bi[0] * bi[0], a[1] * a[1] + bi[1] * bi[1],
                                         a[2] * a[2] + bi[2] * bi[2]};
                const double gg = norms[0] + norms[1] + norms[2];
                if (q < S)
                    size += primaryWeight[q] * gg;
                const double w = weight[q], lm = lambda[q] + mu[q], dm = lambda[q] - mu[q];
                for (int d = 0; d < 3; ++d)
                    kd[d] += w * (lm * norms[d] + mu[q] * gg);
                for (int e = 0; e < 3; ++e) {
                    const int r = row[e], c = column[e];
                    kr[e] += w * lm * (a[r] * a[c] + bi[r] * bi[c]);
                    ki[e] += w * dm * (a[r] * bi[c] - bi[r] * a[c]);
                }
            }
            double* c = spectrum.coefficient(i, j, kc);
            if (!(size > 1e-20 * (xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2]))) {
                std::fill(c, c + 6, 0.0);
                return;
            }
            // K = [[A, p, q], [p*, B, r], [q*, r*, C]].
            const double A = kd[0], B = kd[1], Cc = kd[2];
            const double pr = kr[0], pi = ki[0], qr = kr[1], qi = ki[1], rr = kr[2], ri = ki[2];
            const double m00 = B * Cc - (rr * rr + ri * ri), m11 = A * Cc - (qr * qr + qi * qi),
                         m22 = A * B - (pr * pr + pi * pi);
            // m01 = q r* - p C, m02 = p r - q B, m12 = q p* - A r.
            const double m01r = qr * rr + qi * ri - pr * Cc, m01i = qi * rr - qr * ri - pi * Cc;
            const double m02r = pr * rr - pi * ri - qr * B, m02i = pr * ri + pi * rr - qi * B;
            const double m12r = qr * pr + qi * pi - A * rr, m12i = qi * pr - qr * pi - A * ri;
            const double s = scale / (A * m00 + (pr * m01r + pi * m01i) + (qr * m02r + qi * m02i));
            const double f0r = c[0], f0i = c[1], f1r = c[2], f1i = c[3], f2r = c[4], f2i = c[5];
            // u = adj(K) f / det; the lower triangle of adj(K) is the conjugate of the upper.
            c[0] = s * (m00 * f0r + (m01r * f1r - m01i * f1i) + (m02r * f2r - m02i * f2i));
            c[1] = s * (m00 * f0i + (m01r * f1i + m01i * f1r) + (m02r * f2i + m02i * f2r));
            c[2] = s * ((m01r * f0r + m01i * f0i) + m11 * f1r + (m12r * f2r - m12i * f2i));
            c[3] = s * ((m01r * f0i - m01i * f0r) + m11 * f1i + (m12r * f2i + m12i * f2r));
            c[4] = s * ((m02r * f0r + m02i * f0i) + (m12r * f1r + m12i * f1i) + m22 * f2r);
            c[5] = s * ((m02r * f0i - m02i * f0r) + (m12r * f1i - m12i * f1r) + m22 * f2i);
        });
}

// symbolsAt of one stencil from tables of its factors along each axis at
// every index (the same products of the same factors in the same order:
// the same bits), where symbolsAt forms the nine factors at every frequency.
// Axis 0's factors are kept as symbolsAt's first product, times 1 + 0i.
struct CentreFactors
{
    std::vector<double> axis[3];  // [index][direction]: re, im

    CentreFactors(const PointStencil& s, const Phases& t)
    {
        for (int a = 0; a < 3; ++a) {
            const std::uint64_t count = t.axis[a].size() / 2;
            axis[a].resize(6 * count);
            for (std::uint64_t o = 0; o < count; ++o)
                for (int d = 0; d < 3; ++d) {
                    const double* c = s.taps[d][a].c;
                    const double fr = (c[0] + c[2]) * t.axis[a][2 * o] + c[1], fi = (c[2] - c[0]) * t.axis[a][2 * o + 1];
                    double* out = &axis[a][6 * o + 2 * std::uint64_t(d)];
                    if (a == 0) {
                        const double re = 1.0, im = 0.0;
                        out[0] = re * fr - im * fi;
                        out[1] = re * fi + im * fr;
                    } else {
                        out[0] = fr;
                        out[1] = fi;
                    }
                }
        }
    }

    void symbolsAt(std::uint64_t i, std::uint64_t j, std::uint64_t kc, double* g) const
    {
        const double *f0 = &axis[0][6 * i], *f1 = &axis[1][6 * j], *f2 = &axis[2][6 * kc];
#pragma GCC unroll 3
        for (int d = 0; d < 3; ++d) {
            double re = f0[2 * d], im = f0[2 * d + 1];
            double fr = f1[2 * d], fi = f1[2 * d + 1];
            double r = re * fr - im * fi;
            im = re * fi + im * fr;
            re = r;
            fr = f2[2 * d], fi = f2[2 * d + 1];
            r = re * fr - im * fi;
            im = re * fi + im * fr;
            g[2 * d] = r;
            g[2 * d + 1] = im;
        }
    }
};

// displacementOfForce for one shared trilinear centre stencil without
// hourglass points. There every symbol g_d is one common phase times a real
// a_d, so K = w ((lambda + mu) a a^T + mu |a|^2 I) is real, a a^T =
// Re(g g^H), and K^-1 = (I - (lambda + mu) / (lambda + 2 mu) a a^T / |a|^2)
// / (w mu |a|^2): no adjugate per frequency (a third of the nodal step's
// time on one thread). The zero frequency and the vanishing symbols as
// there; the field agrees with the adjugate's to rounding.
struct CentreDisplacement
{
    const PointStencil& stencil;
    double weight, mu, beta, scale;

    CentreDisplacement(const SchemeContext& context, const PointStencil& s, double w, std::uint64_t voxels)
        : stencil(s)
        , weight(w)
        , mu(context.reference.mu0)
        , beta((context.reference.lambda0 + context.reference.mu0) /
               (context.reference.lambda0 + 2.0 * context.reference.mu0))
        , scale(1.0 / double(voxels))
    {
    }

    // u at one frequency from the force there, its three components' real
    // and imaginary parts at c0, c1, c2.
    void operator()(const CentreFactors& t, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi,
                    double* c0, double* c1, double* c2) const
    {
        double g[6];
        t.symbolsAt(i, j, kc, g);
        const double a0 = g[0], b0 = g[1], a1 = g[2], b1 = g[3], a2 = g[4], b2 = g[5];
        const double n0 = a0 * a0 + b0 * b0, n1 = a1 * a1 + b1 * b1, n2 = a2 * a2 + b2 * b2;
        const double gg = n0 + n1 + n2;
        if (!(weight * gg > 1e-20 * (xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2]))) {
            c0[0] = c0[1] = c1[0] = c1[1] = c2[0] = c2[1] = 0.0;
            return;
        }
        const double m01 = a0 * a1 + b0 * b1, m02 = a0 * a2 + b0 * b2, m12 = a1 * a2 + b1 * b2;
        const double f0r = c0[0], f0i = c0[1], f1r = c1[0], f1i = c1[1], f2r = c2[0], f2i = c2[1];
        const double p = beta / gg, s = scale / (weight * mu * gg);
        c0[0] = s * (f0r - p * (n0 * f0r + m01 * f1r + m02 * f2r));
        c0[1] = s * (f0i - p * (n0 * f0i + m01 * f1i + m02 * f2i));
        c1[0] = s * (f1r - p * (m01 * f0r + n1 * f1r + m12 * f2r));
        c1[1] = s * (f1i - p * (m01 * f0i + n1 * f1i + m12 * f2i));
        c2[0] = s * (f2r - p * (m02 * f0r + m12 * f1r + n2 * f2r));
        c2[1] = s * (f2i - p * (m02 * f0i + m12 * f1i + n2 * f2i));
    }
};

void centreDisplacementOfForce(const FieldView& spectrum, const SchemeContext& context, const PointStencil& stencil,
                               double weight, std::uint64_t voxels)
{
    const CentreDisplacement step(context, stencil, weight, voxels);
    const CentreFactors factors(stencil, Phases(spectrum, context.lengths.h, 1));
    std::fill(spectrum.coefficient(0, 0, 0), spectrum.coefficient(0, 0, 0) + 6, 0.0);
    struct NoScratch
    {
    };
    kernels::forEachCoefficient(
        spectrum, context.lengths, [] { return NoScratch{}; }, [](NoScratch&, const double*) {},
        [](NoScratch&, const double*) {},
        [&](NoScratch&, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi) {
            double* c = spectrum.coefficient(i, j, kc);
            step(factors, i, j, kc, xi, c, c + 2, c + 4);
        });
}

// The transforms with centreDisplacementOfForce on the columns of the x
// pass while they are in cache: the same values at every frequency, one
// sweep over the spectrum where the separate step and the two line passes
// take three. False, nothing done, where the plans do not allow it.
typedef double Lanes __attribute__((vector_size(32)));
typedef long long LaneIndex __attribute__((vector_size(32)));
typedef double LaneHalf __attribute__((vector_size(16)));

// Real and imaginary parts of four complex values as two registers, and back.
__attribute__((target("avx2"))) inline void loadComplex(double* const (&q)[4], Lanes& re, Lanes& im)
{
    LaneHalf v[4];
    for (int l = 0; l < 4; ++l)
        __builtin_memcpy(&v[l], q[l], sizeof(LaneHalf));
    re = Lanes{v[0][0], v[1][0], v[2][0], v[3][0]};
    im = Lanes{v[0][1], v[1][1], v[2][1], v[3][1]};
}

__attribute__((target("avx2"))) inline void storeComplex(double* const (&q)[4], Lanes re, Lanes im)
{
    const Lanes even = __builtin_shuffle(re, im, LaneIndex{0, 4, 2, 6}), odd = __builtin_shuffle(re, im, LaneIndex{1, 5, 3, 7});
    __builtin_memcpy(q[0], &even, sizeof(LaneHalf));
    __builtin_memcpy(q[1], &odd, sizeof(LaneHalf));
    __builtin_memcpy(q[2], reinterpret_cast<const double*>(&even) + 2, sizeof(LaneHalf));
    __builtin_memcpy(q[3], reinterpret_cast<const double*>(&odd) + 2, sizeof(LaneHalf));
}

// CentreDisplacement at four frequencies (i, j, kc + l) of one row for
// every slice i, lane l the frequency kc + l: the factors of axes 0 and 1
// are the lanes' common ones, so their product is formed once, as
// symbolsAt forms it; the rest lane by lane in the scalar form's order; the
// vanishing symbols zero as there. Component m of lane l at slice i is at
// base[m][l] + i stride[m][l]. What depends on the row and the columns
// alone is formed once for all the slices.
__attribute__((target("avx2"))) void centreDisplacementLanes(const CentreDisplacement& step, const CentreFactors& t,
                                                             std::uint64_t j, std::uint64_t kc, double xi1,
                                                             const double* xi2, const double* slabWaves,
                                                             std::uint64_t slices, double* const (&base)[3][4],
                                                             const std::uint64_t (&stride)[3][4])
{
    const double *f1 = &t.axis[1][6 * j], *f2 = &t.axis[2][6 * kc];
    Lanes gr[3], gi[3];
    for (int d = 0; d < 3; ++d) {
        gr[d] = Lanes{f2[2 * d], f2[6 + 2 * d], f2[12 + 2 * d], f2[18 + 2 * d]};
        gi[d] = Lanes{f2[2 * d + 1], f2[6 + 2 * d + 1], f2[12 + 2 * d + 1], f2[18 + 2 * d + 1]};
    }
    Lanes x2;
    __builtin_memcpy(&x2, xi2, sizeof(x2));
    const Lanes x22 = x2 * x2;
    const double x11 = xi1 * xi1;
    const Lanes zero = {0.0, 0.0, 0.0, 0.0};
    for (std::uint64_t i = 0; i < slices; ++i) {
        const double* f0 = &t.axis[0][6 * i];
        Lanes a[3], b[3];
        for (int d = 0; d < 3; ++d) {
            double re = f0[2 * d], im = f0[2 * d + 1];
            const double fr = f1[2 * d], fi = f1[2 * d + 1];
            const double r = re * fr - im * fi;
            im = re * fi + im * fr;
            re = r;
            a[d] = re * gr[d] - im * gi[d];
            b[d] = re * gi[d] + im * gr[d];
        }
        const Lanes n0 = a[0] * a[0] + b[0] * b[0], n1 = a[1] * a[1] + b[1] * b[1], n2 = a[2] * a[2] + b[2] * b[2];
        const Lanes gg = n0 + n1 + n2;
        const double x01 = slabWaves[i] * slabWaves[i] + x11;
        const auto keep = step.weight * gg > 1e-20 * (x01 + x22);
        const Lanes m01 = a[0] * a[1] + b[0] * b[1], m02 = a[0] * a[2] + b[0] * b[2], m12 = a[1] * a[2] + b[1] * b[2];
        double* q[3][4];
        for (int m = 0; m < 3; ++m)
            for (int l = 0; l < 4; ++l)
                q[m][l] = base[m][l] + i * stride[m][l];
        Lanes fr[3], fi[3];
        for (int m = 0; m < 3; ++m)
            loadComplex(q[m], fr[m], fi[m]);
        const Lanes p = step.beta / gg, s = step.scale / (step.weight * step.mu * gg);
        const Lanes u0r = s * (fr[0] - p * (n0 * fr[0] + m01 * fr[1] + m02 * fr[2]));
        const Lanes u0i = s * (fi[0] - p * (n0 * fi[0] + m01 * fi[1] + m02 * fi[2]));
        const Lanes u1r = s * (fr[1] - p * (m01 * fr[0] + n1 * fr[1] + m12 * fr[2]));
        const Lanes u1i = s * (fi[1] - p * (m01 * fi[0] + n1 * fi[1] + m12 * fi[2]));
        const Lanes u2r = s * (fr[2] - p * (m02 * fr[0] + m12 * fr[1] + n2 * fr[2]));
        const Lanes u2i = s * (fi[2] - p * (m02 * fi[0] + m12 * fi[1] + n2 * fi[2]));
        storeComplex(q[0], keep ? u0r : zero, keep ? u0i : zero);
        storeComplex(q[1], keep ? u1r : zero, keep ? u1i : zero);
        storeComplex(q[2], keep ? u2r : zero, keep ? u2i : zero);
    }
}

// Where column c of the lines sits at slice 0, and how far apart its slices are.
inline void lineColumn(const LineColumns& lines, std::uint64_t c, double*& base, std::uint64_t& stride)
{
    const std::uint64_t b = c / lines.block, width = std::min(lines.block, lines.columns - b * lines.block);
    base = lines.at(0, c);
    stride = 2 * width;
}

bool centreDisplacementInTransforms(FFTImage& scratch, const SchemeContext& context, const PointStencil& stencil,
                                    double weight, std::uint64_t voxels)
{
    const FieldView spectrum = scratch.fieldView();
    const CentreDisplacement step(context, stencil, weight, voxels);
    const CentreFactors phases(stencil, Phases(spectrum, context.lengths.h, 1));
    const double* h = context.lengths.h;
    std::vector<double> slabWaves(spectrum.slices);
    for (std::uint64_t i = 0; i < slabWaves.size(); ++i)
        slabWaves[i] = ElasticityLaplaceStokesBrinkmanImage::waveNumber(i, spectrum.slices) / h[0];
    const std::uint64_t half = spectrum.fourierColumns(), C = spectrum.components;
    std::vector<double> columnWaves(half + 3, 0.0);
    for (std::uint64_t kc = 0; kc < half; ++kc)
        columnWaves[kc] = ElasticityLaplaceStokesBrinkmanImage::waveNumber(kc, spectrum.columns) / h[2];
    const bool lanes = C == 3 && nodalLanesActive();
    return scratch.transformPairAround(C, [&](const LineColumns& lines) {
        for (std::uint64_t c = 0; c < lines.columns;) {
            const std::uint64_t frequency = (lines.first + c) / C, j = frequency / half, kc = frequency % half;
            // Four frequencies of one row in the lanes (not the zero frequency's).
            if (lanes && c + 4 * C <= lines.columns && kc + 4 <= half && (j != 0 || kc != 0)) {
                double* base[3][4];
                std::uint64_t stride[3][4];
                for (std::uint64_t m = 0; m < 3; ++m)
                    for (std::uint64_t l = 0; l < 4; ++l)
                        lineColumn(lines, c + 3 * l + m, base[m][l], stride[m][l]);
                centreDisplacementLanes(step, phases, j, kc,
                                        ElasticityLaplaceStokesBrinkmanImage::waveNumber(j, spectrum.rows) / h[1],
                                        &columnWaves[kc], slabWaves.data(), spectrum.slices, base, stride);
                c += 4 * C;
                continue;
            }
            double xi[3] = {0.0, ElasticityLaplaceStokesBrinkmanImage::waveNumber(j, spectrum.rows) / h[1],
                            ElasticityLaplaceStokesBrinkmanImage::waveNumber(kc, spectrum.columns) / h[2]};
            for (std::uint64_t i = 0; i < spectrum.slices; ++i) {
                double *c0 = lines.at(i, c), *c1 = lines.at(i, c + 1), *c2 = lines.at(i, c + 2);
                if (i == 0 && j == 0 && kc == 0) {
                    c0[0] = c0[1] = c1[0] = c1[1] = c2[0] = c2[1] = 0.0;
                    continue;
                }
                xi[0] = slabWaves[i];
                step(phases, i, j, kc, xi, c0, c1, c2);
            }
            c += C;
        }
    });
}

}  // namespace

bool NodalGreenOperator::applies(const ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    const int kind = context.greenOperatorType;
    if (g_road == NodalRoad::Never || context.filterType != 0 || kind < 1 || kind > 7)
        return false;
    // Measured per step (polarization, transforms, operator): the nodal road is the
    // faster one for the eight-point element, the hourglass element and the
    // one-point trilinear strain field (factored passes, closed-form inverse);
    // the other one-point kinds' 6 transforms each way cost less than the
    // nodal passes.
    const bool trilinearStrain = kind == 5 && field.isStrainBased() && field.pointCount() == 1;
    if (g_road == NodalRoad::Automatic && kind != 6 && kind != 7 && !trilinearStrain)
        return false;
    // A mixed or rotated control takes its means from the transformed polarization.
    if (!context.loadMatchesFormulation)
        return false;
    if (dynamic_cast<const ElasticityImage*>(&field) == nullptr || field.getComponents() != 6)
        return false;
    if (context.keywords != nullptr && context.keywords->getPrecalculateG0())
        return false;
    const std::uint64_t points = field.pointCount();
    if (points == 0 || (!field.isStrainBased() && points > 8))
        return false;
    if (kind == 7 && (!field.secondaryRule() || field.secondaryRule()->pointCount == 0))
        return false;
    // One process holds the whole grid.
    return field.getSlabStartX() == 0 && field.getSlabEndX() == field.getGlobalExtentX() &&
           field.voxelCount() > 0;
}

void NodalGreenOperator::apply(ElasticityHyperelasticityImage& field, const SchemeContext& context, bool strain,
                               const double* means, const RowPolarization* polarization, const RowFinish* finish)
{
    const FieldView view = field.pointView();
    const Layout n{view.slices, view.rows, view.columns, field.pointCount()};
    // A force pass that cannot form the polarization itself reads it from the field.
    const bool fused = polarization != nullptr && fusesPolarization(field, context);
    if (polarization != nullptr && !fused)
        runKernel(0, n.nx, [&](const Block& b) {
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                for (std::uint64_t j = 0; j < n.ny; ++j)
                    (*polarization)(i, j, view.point(i, j, 0), false);
        });
    const QuadratureRule& rule = *field.primaryRule();
    const QuadratureRule* secondary = field.secondaryRule().get();
    const int kind = context.greenOperatorType;
    const double* h = context.lengths.h;
    // Every kind but the vertex interpolation has one symbol for all points.
    std::vector<PointStencil> stencils;
    if (kind == 6)
        for (std::uint64_t q = 0; q < n.points; ++q)
            stencils.push_back(stencilOf(kind, h, rule.x[q], rule.y[q], rule.z[q]));
    else
        stencils.push_back(stencilOf(kind, h, 0.5, 0.5, 0.5));
    std::vector<PointStencil> hourglass;
    if (kind == 7)
        for (std::uint64_t q = 0; q < secondary->pointCount; ++q)
            hourglass.push_back(stencilOf(6, h, secondary->x[q], secondary->y[q], secondary->z[q]));

    const std::string flag = context.keywords != nullptr ? context.keywords->getPlannerFlag() : "Estimate";
    FFTImage& scratch = scratchFor(n.nx, n.ny, n.nz, flag);
    const FieldView nodal = scratch.fieldView();
    const double lambda = context.reference.lambda0, mu = context.reference.mu0;

    std::vector<double> etaSums(strain ? 0 : 6 * n.points * n.nx, 0.0);
    const bool central = cubeExtent(stencils) == 3;
    const double* w = rule.weights.data();
    // The trilinear centre gradient factors by columns (one point, strain).
    double centre[3] = {0.0, 0.0, 0.0};
    const bool separable = !central && strain && n.points == 1 && centreDifferences(cubeOf<2>(stencils), centre);
    if (central && strain)
        nodalForce<3, true, false>(view, nodal, n, cubeOf<3>(stencils), w, lambda, mu, etaSums);
    else if (central)
        nodalForce<3, false, false>(view, nodal, n, cubeOf<3>(stencils), w, lambda, mu, etaSums);
    else if (fused && separable)
        fusedCentreNodalForce(*polarization, nodal, n, centre, w[0]);
    else if (strain && n.points == 1 && separable)
        centreNodalForce(view, nodal, n, centre, w[0]);
    else if (strain && n.points == 1)
        nodalForce<2, true, true>(view, nodal, n, cubeOf<2>(stencils), w, lambda, mu, etaSums);
    else if (strain)
        nodalForce<2, true, false>(view, nodal, n, cubeOf<2>(stencils), w, lambda, mu, etaSums);
    else if (n.points == 1)
        nodalForce<2, false, true>(view, nodal, n, cubeOf<2>(stencils), w, lambda, mu, etaSums);
    else
        nodalForce<2, false, false>(view, nodal, n, cubeOf<2>(stencils), w, lambda, mu, etaSums);
    std::vector<double> etaMeans(6 * n.points, 0.0);
    if (!strain) {
        // Slice by slice in index order: the same bits for every thread count.
        for (std::uint64_t i = 0; i < n.nx; ++i)
            for (std::uint64_t m = 0; m < etaMeans.size(); ++m)
                etaMeans[m] += etaSums[etaMeans.size() * i + m];
        const double voxels = double(n.nx) * double(n.ny) * double(n.nz);
        for (double& m : etaMeans)
            m /= voxels;
    }
    // The run report reads the field's own FFT time: the transforms made for
    // it count there.
    const int scratchMs = scratch.getFftMilliseconds();
    // The closed-form inverse needs the centre stencil alone (weights summed as there).
    const bool closedForm =
        !central && stencils.size() == 1 && hourglass.empty() && centreDifferences(cubeOf<2>(stencils), centre);
    const double weight = std::accumulate(rule.weights.begin(), rule.weights.end(), 0.0);
    const std::uint64_t voxels = n.nx * n.ny * n.nz;
    if (!closedForm || !centreDisplacementInTransforms(scratch, context, stencils[0], weight, voxels)) {
        scratch.forwardFFT();
        if (closedForm)
            centreDisplacementOfForce(nodal, context, stencils[0], weight, voxels);
        else
            displacementOfForce(nodal, context, stencils, hourglass, rule, secondary, voxels);
        scratch.backwardFFTUnscaled();
    }
    field.addFftMilliseconds(scratch.getFftMilliseconds() - scratchMs);
    if (central && strain)
        pointStrains<3, true>(view, nodal, n, cubeOf<3>(stencils), lambda, mu, means, etaMeans);
    else if (central)
        pointStrains<3, false>(view, nodal, n, cubeOf<3>(stencils), lambda, mu, means, etaMeans);
    else if (strain && n.points == 1 && separable) {
        centrePointStrains(view, nodal, n, centre, means, finish);
        return;
    }
    else if (strain)
        pointStrains<2, true>(view, nodal, n, cubeOf<2>(stencils), lambda, mu, means, etaMeans);
    else
        pointStrains<2, false>(view, nodal, n, cubeOf<2>(stencils), lambda, mu, means, etaMeans);
    if (finish != nullptr)
        runKernel(0, n.nx, [&](const Block& b) {
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                for (std::uint64_t j = 0; j < n.ny; ++j)
                    (*finish)(i, j, view.point(i, j, 0));
        });
}

void NodalGreenOperator::releaseScratch()
{
    m_scratch.reset();
    m_flag.clear();
    m_threads = 0;
}

FFTImage& NodalGreenOperator::scratchFor(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                                         const std::string& flag)
{
    const int threads = omp_get_max_threads();
    const bool same = m_scratch && m_scratch->getGlobalExtentX() == nx && m_scratch->getExtentY() == ny &&
                      m_scratch->realSizeZ() == nz && m_flag == flag && m_threads == threads;
    if (!same) {
        m_scratch.reset();
        m_scratch = std::make_unique<FFTImage>(3, nx, ny, nz, "nodal displacement");
        m_scratch->createPlans(flag);
        m_flag = flag;
        m_threads = threads;
    }
    return *m_scratch;
}

bool NodalGreenOperator::fusesPolarization(const ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    return context.greenOperatorType == 5 && field.isStrainBased() && field.pointCount() == 1 &&
           field.getComponents() == 6 && applies(field, context);
}

NodalGreenOperator& NodalGreenOperator::shared()
{
    static NodalGreenOperator instance;
    return instance;
}

void NodalGreenOperator::setRoad(NodalRoad road)
{
    g_road = road;
}

NodalRoad NodalGreenOperator::road()
{
    return g_road;
}

}  // namespace tessaro::fft
