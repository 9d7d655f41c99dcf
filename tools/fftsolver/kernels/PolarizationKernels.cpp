/*
 * Computes six-component values for the zero frequency, which the Fourier kernels skip, from image
 * means, a load and a 6 x 6 matrix, along with the scaled stiffness product. Results are returned
 * and no image is written, so storing them is left to the caller.
 */
#include "tools/fftsolver/kernels/PolarizationKernels.h"

namespace tessaro::fft::kernels {

namespace {
Vector6 meanOf(const FieldView& image, double voxels)
{
    // Reads slice 0, so the view has to hold that slice.
    const double* c = image.coefficient(0, 0, 0, 0);
    Vector6 m;
    for (int k = 0; k < 6; ++k)
        m[k] = c[2 * k] / voxels;
    return m;
}

Vector6 times(const Matrix6x6& a, const Vector6& v)
{
    Vector6 r;
    for (int i = 0; i < 6; ++i) {
        r[i] = 0.0;
        for (int j = 0; j < 6; ++j)
            r[i] += a(i, j) * v[j];
    }
    return r;
}
}  // namespace

Vector6 PolarizationEigenstrainImage::scaleByReferenceStiffness(const Matrix6x6& c0, const Vector6& in, double a)
{
    Vector6 out;
    for (int r = 0; r < 6; ++r) {
        out[r] = 0.0;
        // The factor a enters every term; moving it outside the sum can change the last bits.
        for (int c = 0; c < 6; ++c)
            out[r] += a * c0(r, c) * in[c];
    }
    return out;
}

Vector6 PolarizationEigenstrainImage::blendMeanValue(const FieldView& image, const FieldView& other,
                                                     const Matrix6x6& m0, const Vector6& load, double b, double voxels)
{
    const Vector6 otherMean = meanOf(other, voxels);
    Vector6 out;
    // out first holds the gap to the load, then the result. For one component with m0 = 2, load 5,
    // other mean 3, b = 0.5 and image mean 1, it ends as 0.5 * 4 + 1 = 3.
    for (int m = 0; m < 6; ++m)
        out[m] = load[m] - otherMean[m];
    const Vector6 t = times(m0, out);
    const Vector6 mean = meanOf(image, voxels);
    for (int m = 0; m < 6; ++m)
        out[m] = b * t[m] + mean[m];
    return out;
}

Vector6 PolarizationEigenstrainImage::shiftMeanValue(const FieldView& image, const Matrix6x6& m0, const Vector6& load,
                                                     double voxels)
{
    const Vector6 t = times(m0, load);
    const Vector6 mean = meanOf(image, voxels);
    Vector6 out;
    for (int m = 0; m < 6; ++m)
        out[m] = mean[m] - 2.0 * t[m];
    return out;
}

}  // namespace tessaro::fft::kernels
