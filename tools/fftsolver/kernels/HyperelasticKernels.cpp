/*
 * Forms the equilibrium residual iξ·s + f from the Fourier coefficients of a stress field, per
 * quadrature point. One method overwrites the coefficients with it, the other leaves them alone
 * and returns the weighted sum of its squared magnitude. Both use the same row tables and drop the
 * same Nyquist coefficients, so a change to either rule has to be made in both.
 */
#include "tools/fftsolver/kernels/HyperelasticKernels.h"

#include <cmath>
#include <vector>

namespace tessaro::fft::kernels {

// The residual takes the first three complex slots of each point; slots 3 to c − 1 keep their
// stress values, except at Nyquist indices, where all c are zeroed. No quadrature weight is
// applied here.
void ElasticityHyperelasticityImage::equilibriumResidualKernel(const FieldView& self, const FieldView* externalForce,
                                                               const VoxelLengths& lengths)
{
    const std::uint64_t c = self.componentsPerPoint;
    const std::uint64_t n[3] = {self.slices, self.rows, self.columns};
    // Rows of the stress tensor as component indices, Voigt or row by row.
    static constexpr int voigtRows[3][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}};
    static constexpr int tensorRows[3][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    // Any count other than 6 is read as nine components row by row, so c must be 6 or 9. The
    // derivative runs over the second index: row 1 is 5, 1, 3 in Voigt order and 3, 4, 5 in the
    // full tensor.
    const auto& rows = c == 6 ? voigtRows : tensorRows;
    runKernel(self.sliceBegin, self.sliceEnd, [&](const Block& b) {
        // Scratch per block: blocks share nothing, and the inner loops do not allocate.
        std::vector<double> re(c), im(c);
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            const double xiX = FrequencySymbols::waveNumber(i, n[0]) / lengths.h[0];
            for (std::uint64_t j = 0; j < n[1]; ++j) {
                const double xiY = FrequencySymbols::waveNumber(j, n[1]) / lengths.h[1];
                for (std::uint64_t kc = 0; kc < self.fourierColumns(); ++kc) {
                    const double xi[3] = {xiX, xiY, FrequencySymbols::waveNumber(kc, n[2]) / lengths.h[2]};
                    // On an even axis the index n/2 stands for both +n/2 and −n/2, so iξ has no
                    // definite sign there; n = 8 drops index 4, n = 7 drops none.
                    const bool nyquist = (n[0] % 2 == 0 && i == n[0] / 2) || (n[1] % 2 == 0 && j == n[1] / 2) ||
                                         (n[2] % 2 == 0 && kc == n[2] / 2);
                    for (std::uint64_t l = 0; l < self.pointCount; ++l) {
                        double* v = self.coefficient(i, j, kc, l);
                        if (nyquist) {
                            std::fill(v, v + 2 * c, 0.0);
                            // Leaves before the force is added, so the residual is zero here even
                            // under a load.
                            continue;
                        }
                        for (std::uint64_t m = 0; m < c; ++m) {
                            re[m] = v[2 * m];
                            im[m] = v[2 * m + 1];
                        }
                        for (int a = 0; a < 3; ++a) {
                            // With ξ = (2, 0, 0) and s_00 = 3 + 4i, row 0 gives sr = 6 and si = 8,
                            // stored as −8 + 6i.
                            double sr = 0.0, si = 0.0;
                            for (int d = 0; d < 3; ++d) {
                                sr += xi[d] * re[rows[a][d]];
                                si += xi[d] * im[rows[a][d]];
                            }
                            // i·ξ·s: real part −ξ·Im s, imaginary part ξ·Re s.
                            v[2 * a] = -si;
                            v[2 * a + 1] = sr;
                        }
                        if (externalForce) {
                            // Three interleaved complex values, read without a point index: every
                            // point of the voxel gets the same force.
                            const double* f = externalForce->coefficient(i, j, kc);
                            for (int d = 0; d < 6; ++d)
                                v[d] += f[d];
                        }
                    }
                }
            }
        }
    });
}

// A null externalForce means no load. The result is the square, with no root taken.
double ElasticityHyperelasticityImage::equilibriumResidualSquaredNorm(const FieldView& self,
                                                                     const VoxelLengths& lengths,
                                                                     const FieldView* externalForce)
{
    const std::uint64_t c = self.componentsPerPoint;
    const std::uint64_t n[3] = {self.slices, self.rows, self.columns};
    static constexpr int voigtRows[3][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}};
    static constexpr int tensorRows[3][3] = {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}};
    const auto& rows = c == 6 ? voigtRows : tensorRows;
    // The wave numbers of every axis once; NaN marks a Nyquist index.
    std::vector<double> waves[3];
    // The last axis has only the stored half of the columns, yet its wave numbers still need the
    // full length n[2].
    const std::uint64_t counts[3] = {n[0], n[1], self.fourierColumns()};
    for (int d = 0; d < 3; ++d) {
        waves[d].resize(counts[d]);
        for (std::uint64_t o = 0; o < counts[d]; ++o)
            waves[d][o] =
                n[d] % 2 == 0 && o == n[d] / 2 ? std::nan("") : FrequencySymbols::waveNumber(o, n[d]) / lengths.h[d];
    }
    return sumOverHalfSpectrum(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t kc, std::uint64_t l) {
        const double xi[3] = {waves[0][i], waves[1][j], waves[2][kc]};
        // Must return before any arithmetic: one NaN term would turn the whole sum into NaN.
        if (std::isnan(xi[0]) || std::isnan(xi[1]) || std::isnan(xi[2]))
            return 0.0;
        const double* v = self.coefficient(i, j, kc, l);
        const double* f = externalForce ? externalForce->coefficient(i, j, kc) : nullptr;
        double s = 0.0;
        for (int a = 0; a < 3; ++a) {
            double sr = 0.0, si = 0.0;
            for (int d = 0; d < 3; ++d) {
                sr += xi[d] * v[2 * rows[a][d]];
                si += xi[d] * v[2 * rows[a][d] + 1];
            }
            // i·ξ·s + f: real part −ξ·Im s + Re f, imaginary part ξ·Re s + Im f.
            const double re = -si + (f ? f[2 * a] : 0.0);
            const double im = sr + (f ? f[2 * a + 1] : 0.0);
            s += re * re + im * im;
        }
        return self.weights[l] * s;
    });
}

}  // namespace tessaro::fft::kernels
