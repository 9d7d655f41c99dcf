/*
 * Rewrites the nine-component tensors of the field in place and reduces them to component sums and
 * face forces. Tensors are row-major 3×3, so component ab sits at 3a + b. The displacement takes
 * two steps that share one layout, three components at the front of each point's storage: a
 * division in Fourier space gives the fluctuating part, and a pass over real-space points adds the
 * linear part on top, so the inverse transform lies between them.
 */
#include "tools/fftsolver/kernels/FiniteStrainPostKernels.h"

namespace tessaro::fft::kernels {

void DeformationGradientImage::strainToVoigtKernel(const FieldView& self)
{
    forEach(self, [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* x) {
        // Slot order 11, 22, 33, 23, 13, 12 with doubled shears, read from the upper triangle
        // only: x[1] = 0.01 leaves as 0.02 in slot 5. The copy is needed because x[1] and x[2] are
        // overwritten while still being sources.
        const double v[9] = {x[0], x[4], x[8], 2 * x[5], 2 * x[2], 2 * x[1], 0, 0, 0};
        std::copy(v, v + 9, x);
    });
}

void DeformationGradientImage::stressToVoigtKernel(const FieldView& self)
{
    forEach(self, [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* x) {
        // Stress shears stay undoubled, so the dot product with the strain form still equals the
        // double contraction of the symmetric tensors.
        const double v[9] = {x[0], x[4], x[8], x[5], x[2], x[1], 0, 0, 0};
        std::copy(v, v + 9, x);
    });
}

void DeformationGradientImage::displacementFromGradientKernel(const FieldView& self, const VoxelLengths& lengths,
                                                             std::uint64_t q)
{
    runKernel(self.sliceBegin, self.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            const double xi0 = FrequencySymbols::waveNumber(i, self.slices) / lengths.h[0];
            for (std::uint64_t j = 0; j < self.rows; ++j) {
                const double xi1 = FrequencySymbols::waveNumber(j, self.rows) / lengths.h[1];
                for (std::uint64_t kc = 0; kc < self.fourierColumns(); ++kc) {
                    // ξ is zero here and cannot be divided by; this coefficient keeps what it
                    // held.
                    if (i == 0 && j == 0 && kc == 0)
                        continue;
                    const double xi[3] = {xi0, xi1, FrequencySymbols::waveNumber(kc, self.columns) / lengths.h[2]};
                    const bool nonZero[3] = {i != 0, j != 0, kc != 0};
                    double* c = self.coefficient(i, j, kc, q);
                    double re[9], im[9];
                    // Without the copy, writing the real part of u_0 would destroy the real part
                    // of F_00 before its imaginary part is computed.
                    for (int m = 0; m < 9; ++m) {
                        re[m] = c[2 * m];
                        im[m] = c[2 * m + 1];
                    }
                    for (int a = 0; a < 3; ++a) {
                        // F_aa along its own axis, else F_ab for the first other axis b with a non-zero index.
                        int axis = a;
                        // On the line i = j = 0, u_0 comes from F_02 (m = 2). With the zero
                        // frequency skipped some axis always qualifies, so the divisor is not
                        // zero.
                        if (!nonZero[a])
                            for (int other = 0; other < 3; ++other)
                                if (other != a && nonZero[other]) {
                                    axis = other;
                                    break;
                                }
                        const int m = 3 * a + axis;
                        // F_ab = iξ_b u_a gives u_a = (im − i re)/ξ_b.
                        c[2 * a] = im[m] / xi[axis];
                        c[2 * a + 1] = -re[m] / xi[axis];
                    }
                }
            }
        }
    });
}

void DeformationGradientImage::addMacroscopicDisplacementKernel(const FieldView& self, const double* g,
                                                               const VoxelLengths& lengths, std::uint64_t q)
{
    const std::uint64_t n[3] = {self.slices, self.rows, self.columns};
    runKernel(self.sliceBegin, self.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < n[1]; ++j)
                for (std::uint64_t k = 0; k < n[2]; ++k) {
                    const double position[3] = {ElasticityImage::macroscopicPosition(i, n[0]),
                                                ElasticityImage::macroscopicPosition(j, n[1]),
                                                ElasticityImage::macroscopicPosition(k, n[2])};
                    double* u = self.point(i, j, k, q);
                    // Adds row a of g times the position to what u already holds; an axis with a
                    // single voxel contributes nothing.
                    for (int a = 0; a < 3; ++a)
                        for (int d = 0; d < 3; ++d)
                            if (n[d] != 1)
                                u[a] += g[3 * a + d] * lengths.h[d] * position[d];
                }
    });
}

double DeformationGradientImage::gridComponentSumKernel(const FieldView& self, const std::uint64_t extents[3],
                                                       std::uint64_t m)
{
    IndexPartials<double> partials(0, extents[0], 0.0);
    // Each slice has its own slot, so blocks share no accumulator and rounding within a slice does
    // not depend on how the range is split.
    runKernel(0, extents[0], [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            double s = 0.0;
            for (std::uint64_t j = 0; j < extents[1]; ++j)
                for (std::uint64_t k = 0; k < extents[2]; ++k)
                    s += ElasticityImage::weightedComponentSum(self, m, i, j, k);
            partials[i] = s;
        }
    });
    return partials.sum();
}

Vector3 DeformationGradientImage::surfaceForceKernel(const FieldView& self, int axis, bool upper)
{
    // The tensor column that belongs to the face normal: axis 1 picks 1, 4 and 7. The axis must be
    // 0, 1 or 2.
    const std::uint64_t columns[3][3] = {{0, 3, 6}, {1, 4, 7}, {2, 5, 8}};
    return ElasticityImage::surfaceForceKernel(self, axis, upper, columns[axis]);
}

}  // namespace tessaro::fft::kernels
