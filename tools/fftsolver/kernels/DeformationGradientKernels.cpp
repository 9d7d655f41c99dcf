/*
 * Holds the non-template kernels of the nine-component deformation gradient, together with the
 * conversion of a Voigt stiffness to that layout. The field kernels visit each point and treat the
 * gradient as identity plus displacement gradient, so components 0, 4 and 8 are measured from 1.
 * The determinant works per voxel instead, on the quadrature-weighted tensor.
 */
#include "tools/fftsolver/kernels/DeformationGradientKernels.h"

#include "tools/fftsolver/kernels/ElasticityImageKernels.h"

namespace tessaro::fft::kernels {

Tensor9x9 tensorFormOfVoigt(const Eigen::Matrix<double, 6, 6>& c)
{
    // Voigt index to tensor pair: 3 is (1,2), 4 is (0,2), 5 is (0,1).
    static constexpr int first[6] = {0, 1, 2, 1, 0, 0};
    static constexpr int second[6] = {0, 1, 2, 2, 2, 1};
    Tensor9x9 k = Tensor9x9::Zero();
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) {
            const int p = first[a], q = second[a], r = first[b], s = second[b];
            // For a = 0, b = 5 this fills k(0,1) and the next line k(0,3). For two normal indices
            // both lines write the same entry.
            k(3 * p + q, 3 * r + s) = c(a, b);
            k(3 * q + p, 3 * s + r) = c(a, b);
        }
    for (int a = 3; a < 6; ++a) {
        const int p = first[a], q = second[a];
        // On a symmetric X, k(1,1)·X[1] then equals c(5,5) times the engineering shear 2·X[1].
        k(3 * p + q, 3 * p + q) = 2.0 * c(a, a);
        k(3 * q + p, 3 * q + p) = 2.0 * c(a, a);
    }
    return k;
}

void DeformationGradientImage::assignIdentityKernel(const FieldView& self)
{
    forEach(self, [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* x) { write9(identity9(), x); });
}

void DeformationGradientImage::subtractIdentityKernel(const FieldView& self)
{
    forEach(self, [](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* x) {
        x[0] -= 1.0;
        x[4] -= 1.0;
        x[8] -= 1.0;
    });
}

void DeformationGradientImage::scaleDisplacementGradientKernel(const FieldView& self, const double* t)
{
    forEach(self, [&](std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, double* x) {
        // With t = 0.5 a diagonal 1.2 becomes 1.1 and an off-diagonal 0.4 becomes 0.2. t needs one
        // factor per component.
        for (std::uint64_t m = 0; m < self.componentsPerPoint; ++m)
            x[m] = isDiagonalComponent(m) ? (x[m] - 1.0) * t[m] + 1.0 : x[m] * t[m];
    });
}

double DeformationGradientImage::displacementGradientNormKernel(const FieldView& self)
{
    return sumOverPoints(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        const double* x = self.point(i, j, k, l);
        double s = 0.0;
        for (std::uint64_t m = 0; m < 9; ++m) {
            const double d = x[m] - (isDiagonalComponent(m) ? 1.0 : 0.0);
            s += d * d;
        }
        // The sum stays squared; no root is taken here.
        return self.weights[l] * s;
    });
}

double DeformationGradientImage::weightedDeterminant(const FieldView& self, std::uint64_t i, std::uint64_t j,
                                                      std::uint64_t k)
{
    double f[9];
    // Components are averaged first, so this is the determinant of the mean tensor, not the mean
    // of the determinants.
    for (int m = 0; m < 9; ++m)
        f[m] = ElasticityImage::weightedComponentSum(self, m, i, j, k);
    return f[0] * (f[4] * f[8] - f[5] * f[7]) - f[1] * (f[3] * f[8] - f[5] * f[6]) + f[2] * (f[3] * f[7] - f[4] * f[6]);
}

std::string DeformationGradientImage::nonPhysicalSolutionText()
{
    return "The material-laws lead to a nonphysical solution for the chosen load case:\n"
           "Deformation gradient has non-positive determinant.";
}

}  // namespace tessaro::fft::kernels
