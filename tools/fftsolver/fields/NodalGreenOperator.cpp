#include "tools/fftsolver/fields/NodalGreenOperator.h"

#include "tools/fftsolver/fields/DiscreteGreenOperator.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/materials/QuadratureRule.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <complex>
#include <vector>

namespace tessaro::fft {

namespace {

bool g_enabled = true;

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

ComplexValue symbolOf(const AxisTaps* axes, const ComplexValue* E)
{
    ComplexValue g = 1.0;
    for (int a = 0; a < 3; ++a) {
        const double* c = axes[a].c;
        g *= c[0] * std::conj(E[a]) + c[1] + c[2] * E[a];
    }
    return g;
}

Complex3 symbolsOf(const PointStencil& s, const ComplexValue* E)
{
    return {symbolOf(s.taps[0], E), symbolOf(s.taps[1], E), symbolOf(s.taps[2], E)};
}

// The real-space form of a set of stencils: every offset any of them uses,
// with the coefficient of each (point, direction) there (zero where that
// stencil has none). An offset o stands for the value at x + o in the
// gradient and at x - o in its adjoint.
struct Offsets
{
    std::vector<std::array<int, 3>> offset;
    std::vector<double> coefficient;  // [offset][point][direction]
    std::uint64_t stencils = 0;
};

Offsets offsetsOf(const std::vector<PointStencil>& stencils)
{
    Offsets out;
    out.stencils = stencils.size();
    for (int o0 = -1; o0 <= 1; ++o0)
        for (int o1 = -1; o1 <= 1; ++o1)
            for (int o2 = -1; o2 <= 1; ++o2) {
                const int o[3] = {o0, o1, o2};
                std::vector<double> c(3 * stencils.size(), 0.0);
                bool any = false;
                for (std::size_t q = 0; q < stencils.size(); ++q)
                    for (int d = 0; d < 3; ++d) {
                        double v = 1.0;
                        for (int a = 0; a < 3; ++a)
                            v *= stencils[q].taps[d][a].c[o[a] + 1];
                        c[3 * q + std::size_t(d)] = v;
                        any = any || v != 0.0;
                    }
                if (!any)
                    continue;
                out.offset.push_back({o0, o1, o2});
                out.coefficient.insert(out.coefficient.end(), c.begin(), c.end());
            }
    return out;
}

// (i + o) mod n for o = -1, 0, +1 of every index of an axis.
struct Wrap
{
    std::vector<std::uint64_t> index[3];

    explicit Wrap(std::uint64_t n)
    {
        for (int o = 0; o < 3; ++o) {
            index[o].resize(n);
            for (std::uint64_t i = 0; i < n; ++i)
                index[o][i] = (i + n + std::uint64_t(o) - 1) % n;
        }
    }
    std::uint64_t at(std::uint64_t i, int offset) const { return index[offset + 1][i]; }
};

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

struct Layout
{
    std::uint64_t nx, ny, nz;
    std::uint64_t points;
};

// f_i(x) = -sum_q w_q sum_j (D_qj T_q,ij)(x), D_qj the adjoint of the
// stencil of g_qj, T_q = tau_q (strain field) or C0 eta_q (stress field).
// The stress field's point sums of eta per slice go to etaSums.
void nodalForce(const FieldView& field, const FieldView& force, const Layout& n, const Offsets& offsets,
                const double* weights, bool strain, double lambda, double mu, std::vector<double>& etaSums)
{
    const Wrap wx(n.nx), wy(n.ny), wz(n.nz);
    const std::uint64_t P = n.points, S = offsets.stencils;
    const std::uint64_t count = offsets.offset.size();
    // The weighted coefficients w_q c_qj per offset (a shared stencil stands for every point).
    std::vector<double> wc(count * P * 3);
    for (std::uint64_t o = 0; o < count; ++o)
        for (std::uint64_t q = 0; q < P; ++q)
            for (int j = 0; j < 3; ++j)
                wc[(o * P + q) * 3 + std::uint64_t(j)] =
                    weights[q] * offsets.coefficient[(o * S + (S == 1 ? 0 : q)) * 3 + std::uint64_t(j)];
    runKernel(0, n.nx, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            double* sums = strain ? nullptr : etaSums.data() + 6 * P * i;
            for (std::uint64_t j = 0; j < n.ny; ++j)
                for (std::uint64_t k = 0; k < n.nz; ++k) {
                    // A[j][m] = sum over offsets and points of w_q c_qj v_q,m(x - o).
                    double A[3][6] = {};
                    for (std::uint64_t o = 0; o < count; ++o) {
                        const auto& off = offsets.offset[o];
                        const double* v = field.point(wx.at(i, -off[0]), wy.at(j, -off[1]), wz.at(k, -off[2]));
                        const double* c = wc.data() + o * P * 3;
                        for (std::uint64_t q = 0; q < P; ++q, v += 6, c += 3)
                            for (int d = 0; d < 3; ++d) {
                                if (c[d] == 0.0)
                                    continue;
                                for (int m = 0; m < 6; ++m)
                                    A[d][m] += c[d] * v[m];
                            }
                    }
                    if (!strain) {
                        for (auto& row : A) {
                            double s[6];
                            stiffness(lambda, mu, row, s);
                            std::copy(s, s + 6, row);
                        }
                        const double* v = field.point(i, j, k);
                        for (std::uint64_t m = 0; m < 6 * P; ++m)
                            sums[m] += v[m];
                    }
                    double* f = force.point(i, j, k);
                    for (int r = 0; r < 3; ++r)
                        f[r] = -(A[0][kVoigt[r][0]] + A[1][kVoigt[r][1]] + A[2][kVoigt[r][2]]);
                }
        }
    });
}

// The points' strain e_q = sym(G_q u) from the displacement, then the
// field's value: e_q + means_q (strain) or -C0 (eta_q - <eta_q>) - C0 e_q +
// means_q (stress; the zero frequency of -C0 eta is the mean's).
void pointStrains(const FieldView& field, const FieldView& displacement, const Layout& n, const Offsets& offsets,
                  bool strain, double lambda, double mu, const double* means, const std::vector<double>& etaMeans)
{
    const Wrap wx(n.nx), wy(n.ny), wz(n.nz);
    const std::uint64_t P = n.points, S = offsets.stencils;
    const std::uint64_t count = offsets.offset.size();
    runKernel(0, n.nx, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < n.ny; ++j)
                for (std::uint64_t k = 0; k < n.nz; ++k) {
                    double* out = field.point(i, j, k);
                    for (std::uint64_t s = 0; s < S; ++s) {
                        // Gu[d][c] = (G_sd u_c)(x).
                        double Gu[3][3] = {};
                        for (std::uint64_t o = 0; o < count; ++o) {
                            const auto& off = offsets.offset[o];
                            const double* u =
                                displacement.point(wx.at(i, off[0]), wy.at(j, off[1]), wz.at(k, off[2]));
                            const double* c = offsets.coefficient.data() + (o * S + s) * 3;
                            for (int d = 0; d < 3; ++d)
                                for (int m = 0; m < 3; ++m)
                                    Gu[d][m] += c[d] * u[m];
                        }
                        const double e[6] = {Gu[0][0],           Gu[1][1],           Gu[2][2],
                                             Gu[1][2] + Gu[2][1], Gu[0][2] + Gu[2][0], Gu[0][1] + Gu[1][0]};
                        // A shared stencil gives every point the same strain.
                        const std::uint64_t first = S == 1 ? 0 : s, last = S == 1 ? P : s + 1;
                        double ce[6];
                        if (!strain)
                            stiffness(lambda, mu, e, ce);
                        for (std::uint64_t q = first; q < last; ++q) {
                            double* v = out + 6 * q;
                            const double* mean = means + 6 * q;
                            if (strain) {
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
    });
}

// Per thread: e^(i xi h) of every index of the three axes.
struct Phases
{
    std::vector<ComplexValue> axis[3];
    std::vector<Complex3> g;

    Phases(const FieldView& view, const double* h, std::uint64_t entries)
        : g(entries)
    {
        const std::uint64_t count[3] = {view.slices, view.rows, view.fourierColumns()};
        const std::uint64_t extent[3] = {view.slices, view.rows, view.columns};
        for (int d = 0; d < 3; ++d) {
            axis[d].resize(count[d]);
            for (std::uint64_t o = 0; o < count[d]; ++o)
                axis[d][o] = std::polar(1.0, waveNumber(o, extent[d], h[d]) * h[d]);
        }
    }
};

// u = K^-1 f / N at every frequency, none at the zero frequency or where
// the symbols vanish against the wave vector (as the transformed road).
void displacementOfForce(const FieldView& spectrum, const SchemeContext& context,
                         const std::vector<PointStencil>& stencils, const std::vector<PointStencil>& hourglass,
                         const QuadratureRule& rule, const QuadratureRule* secondary, std::uint64_t voxels)
{
    const std::uint64_t P = rule.pointCount;
    const std::uint64_t S = stencils.size(), H = hourglass.size();
    const double* h = context.lengths.h;
    const ReferenceMaterial& ref = context.reference;
    const double scale = 1.0 / double(voxels);
    std::fill(spectrum.coefficient(0, 0, 0), spectrum.coefficient(0, 0, 0) + 6, 0.0);
    kernels::forEachCoefficient(
        spectrum, context.lengths, [&] { return Phases(spectrum, h, P + H); }, [](Phases&, const double*) {},
        [](Phases&, const double*) {},
        [&](Phases& t, std::uint64_t i, std::uint64_t j, std::uint64_t kc, const double* xi) {
            const ComplexValue E[3] = {t.axis[0][i], t.axis[1][j], t.axis[2][kc]};
            Complex3* g = t.g.data();
            for (std::uint64_t q = 0; q < S; ++q)
                g[q] = symbolsOf(stencils[q], E);
            for (std::uint64_t q = S; q < P; ++q)
                g[q] = g[0];
            for (std::uint64_t q = 0; q < H; ++q)
                g[P + q] = symbolsOf(hourglass[q], E);
            double size = 0.0;
            for (std::uint64_t q = 0; q < P; ++q)
                size += rule.weights[q] * (std::norm(g[q][0]) + std::norm(g[q][1]) + std::norm(g[q][2]));
            auto* c = reinterpret_cast<ComplexValue*>(spectrum.coefficient(i, j, kc));
            if (!(size > 1e-20 * (xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2]))) {
                std::fill(c, c + 3, ComplexValue());
                return;
            }
            HourglassPoints points;
            if (H > 0)
                points = {g + P, secondary->weights.data(), H};
            const Eigen::Matrix3cd K = referenceSystemAtFrequency(ref, g, rule.weights.data(), P, points);
            const Eigen::Vector3cd u = solveHermitian(K, Eigen::Vector3cd(c[0], c[1], c[2]));
            for (int d = 0; d < 3; ++d)
                c[d] = u(d) * scale;
        });
}

}  // namespace

bool NodalGreenOperator::applies(const ElasticityHyperelasticityImage& field, const SchemeContext& context)
{
    if (!g_enabled || context.filterType != 0 || context.greenOperatorType < 1 || context.greenOperatorType > 7)
        return false;
    // A mixed or rotated control takes its means from the transformed polarization.
    if (!context.loadMatchesFormulation)
        return false;
    if (dynamic_cast<const ElasticityImage*>(&field) == nullptr || field.componentsPerPoint() != 6)
        return false;
    if (context.keywords != nullptr && context.keywords->getPrecalculateG0())
        return false;
    const std::uint64_t points = field.pointCount();
    if (points == 0 || (!field.isStrainBased() && points > 8))
        return false;
    if (context.greenOperatorType == 7 && (!field.secondaryRule() || field.secondaryRule()->pointCount == 0))
        return false;
    // One process holds the whole grid.
    return field.getSlabStartX() == 0 && field.getSlabEndX() == field.getGlobalExtentX() &&
           field.voxelCount() > 0;
}

void NodalGreenOperator::apply(ElasticityHyperelasticityImage& field, const SchemeContext& context, bool strain,
                               const double* means)
{
    const FieldView view = field.pointView();
    const Layout n{view.slices, view.rows, view.columns, field.pointCount()};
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
    const Offsets offsets = offsetsOf(stencils);

    const std::string flag = context.keywords != nullptr ? context.keywords->getPlannerFlag() : "Estimate";
    FFTImage& scratch = scratchFor(n.nx, n.ny, n.nz, flag);
    const FieldView nodal = scratch.fieldView();
    const double lambda = context.reference.lambda0, mu = context.reference.mu0;

    std::vector<double> etaSums(strain ? 0 : 6 * n.points * n.nx, 0.0);
    nodalForce(view, nodal, n, offsets, rule.weights.data(), strain, lambda, mu, etaSums);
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
    scratch.forwardFFT();
    displacementOfForce(nodal, context, stencils, hourglass, rule, secondary, n.nx * n.ny * n.nz);
    scratch.backwardFFTUnscaled();
    pointStrains(view, nodal, n, offsets, strain, lambda, mu, means, etaMeans);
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

NodalGreenOperator& NodalGreenOperator::shared()
{
    static NodalGreenOperator instance;
    return instance;
}

void NodalGreenOperator::setEnabled(bool enabled)
{
    g_enabled = enabled;
}

bool NodalGreenOperator::enabled()
{
    return g_enabled;
}

}  // namespace tessaro::fft
