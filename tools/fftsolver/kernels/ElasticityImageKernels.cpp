/*
 * Turns a strain field into displacements and reduces fields to face forces, component sums and
 * norms. The displacement is built in steps on one point q: its Fourier coefficients are
 * integrated in place, and, once the field is back in real space, a vector can be subtracted and
 * the macroscopic ramp added. Loops over slices use global indices but cover only the slab from
 * sliceBegin to sliceEnd, so a returned sum is the slab's share, not that of the whole box.
 * Partials are kept per slice or row, which keeps the order of additions independent of how blocks
 * are cut.
 */
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"

namespace tessaro::fft::kernels {

// Works in place and keeps no record of the form, so a second call would halve again: a shear of
// 0.4 becomes 0.2, then 0.1.
void ElasticityImage::halveShearComponentsKernel(const FieldView& self)
{
    forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        double* x = self.point(i, j, k, l);
        x[3] *= 0.5;
        x[4] *= 0.5;
        x[5] *= 0.5;
    });
}

// A strain coefficient is e = i·ξ·u, hence the division by ξ. With i = 0 nothing varies along x,
// so the shear 5 reduces to the y derivative of u_x and can stand in for the normal strain. No
// factor of two is applied, so these shears must be in engineering form; halved ones would give
// half the displacement.
void ElasticityImage::displacementFromStrainKernel(const FieldView& self, const VoxelLengths& lengths, std::uint64_t q)
{
    runKernel(self.sliceBegin, self.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            // The wave number comes from the global index and the full slice count, not from the
            // position within the slab.
            const double xiX = FrequencySymbols::waveNumber(i, self.slices) / lengths.h[0];
            for (std::uint64_t j = 0; j < self.rows; ++j) {
                const double xiY = FrequencySymbols::waveNumber(j, self.rows) / lengths.h[1];
                for (std::uint64_t kc = 0; kc < self.fourierColumns(); ++kc) {
                    // At zero frequency there is no ξ to divide by. Skipping it also guarantees
                    // that the last branch of each choice below has a non-zero index.
                    if (i == 0 && j == 0 && kc == 0)
                        continue;
                    const double xiZ = FrequencySymbols::waveNumber(kc, self.columns) / lengths.h[2];
                    double* c = self.coefficient(i, j, kc, q);
                    // The coefficients are copied first because the result overwrites them: with m
                    // equal to axis, the new real part would replace the old one before the
                    // imaginary part had used it.
                    double re[6], im[6];
                    for (int m = 0; m < 6; ++m) {
                        re[m] = c[2 * m];
                        im[m] = c[2 * m + 1];
                    }
                    // D(e, ξ) = −i·e/ξ: real part Im(e)/ξ, imaginary part −Re(e)/ξ.
                    auto integrate = [&](int axis, int m, double xi) {
                        c[2 * axis] = im[m] / xi;
                        c[2 * axis + 1] = -re[m] / xi;
                    };
                    // The tests are on the indices, so no ξ is ever zero here.
                    if (i != 0)
                        integrate(0, 0, xiX);
                    else if (j != 0)
                        integrate(0, 5, xiY);
                    else
                        integrate(0, 4, xiZ);
                    if (j != 0)
                        integrate(1, 1, xiY);
                    else if (i != 0)
                        integrate(1, 5, xiX);
                    else
                        integrate(1, 3, xiZ);
                    if (kc != 0)
                        integrate(2, 2, xiZ);
                    else if (i != 0)
                        integrate(2, 4, xiX);
                    else
                        integrate(2, 3, xiY);
                }
            }
        }
    });
}

// The result is not divided by the voxel count; a mean needs the sums of all slabs and the global
// number of voxels.
double ElasticityImage::componentSumKernel(const FieldView& self, std::uint64_t q, std::uint64_t m)
{
    IndexPartials<double> partials(self.sliceBegin, self.sliceEnd, 0.0);
    runKernel(self.sliceBegin, self.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            double s = 0.0;
            for (std::uint64_t j = 0; j < self.rows; ++j)
                for (std::uint64_t k = 0; k < self.columns; ++k)
                    s += self.point(i, j, k, q)[m];
            partials[i] = s;
        }
    });
    return partials.sum();
}

// The same v is applied at every voxel, so all slabs must pass the same vector for the field to
// stay continuous across their borders.
void ElasticityImage::subtractPointVectorKernel(const FieldView& self, const Vector3& v, std::uint64_t q)
{
    runKernel(self.sliceBegin, self.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = 0; j < self.rows; ++j)
                for (std::uint64_t k = 0; k < self.columns; ++k) {
                    double* x = self.point(i, j, k, q);
                    x[0] -= v[0];
                    x[1] -= v[1];
                    x[2] -= v[2];
                }
    });
}

void ElasticityImage::addMacroscopicDisplacementKernel(const FieldView& self,
                                                       const std::array<double, 6>& e, const VoxelLengths& lengths,
                                                       std::uint64_t q)
{
    const std::uint64_t nx = self.slices, ny = self.rows, nz = self.columns;
    const double hx = lengths.h[0], hy = lengths.h[1], hz = lengths.h[2];
    runKernel(self.sliceBegin, self.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            // With nx = 4 the positions are −2, −1, 0, 1. For e[0] = 0.01 and hx = 2, slice 0
            // receives −0.04 and slice 3 receives 0.02.
            const double X = macroscopicPosition(i, nx);
            for (std::uint64_t j = 0; j < ny; ++j) {
                const double Y = macroscopicPosition(j, ny);
                for (std::uint64_t k = 0; k < nz; ++k) {
                    const double Z = macroscopicPosition(k, nz);
                    double* u = self.point(i, j, k, q);
                    // A single layer would sit at −0.5 and pick up a constant offset, so such an
                    // axis is left out.
                    if (nx != 1)
                        u[0] += e[0] * hx * X;
                    if (ny != 1) {
                        u[1] += e[1] * hy * Y;
                        // The whole engineering shear goes into u_x and none into u_y, so it must
                        // not be halved beforehand.
                        u[0] += e[5] * hy * Y;
                    }
                    if (nz != 1) {
                        u[2] += e[2] * hz * Z;
                        u[1] += e[3] * hz * Z;
                        u[0] += e[4] * hz * Z;
                    }
                }
            }
        }
    });
}

namespace {

// Three index-ordered sums over the partitioned index of a face.
template <typename Term>
Vector3 faceSums(std::uint64_t begin, std::uint64_t end, Term&& term)
{
    IndexPartials<Vector3> partials(begin, end, Vector3{0.0, 0.0, 0.0});
    runKernel(begin, end, [&](const Block& b) {
        for (std::uint64_t index = b.begin; index < b.end; ++index)
            partials[index] = term(index);
    });
    // std::array has no addition, so the partials are added by component, in index order. An empty
    // range gives zeros.
    Vector3 total{0.0, 0.0, 0.0};
    for (std::uint64_t index = begin; index < end; ++index)
        for (int a = 0; a < 3; ++a)
            total[a] += partials[index][a];
    return total;
}

}  // namespace

// On an upper x face of 4 rows and 3 columns, with component 0 equal to 2 and weights that sum to
// 1, the x force is 24; the lower face gives −24, so a uniform field balances.
Vector3 ElasticityImage::surfaceForceKernel(const FieldView& f, int axis, bool upper, const std::uint64_t components[3])
{
    const double sign = upper ? 1.0 : -1.0;
    const Vector3 none{0.0, 0.0, 0.0};
    // Without this test, the unsigned count − 1 of an empty axis would wrap around to a huge
    // index.
    if (f.rows == 0 || f.columns == 0 || f.slices == 0)
        return none;
    auto voxel = [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, Vector3& s) {
        for (int a = 0; a < 3; ++a)
            s[a] += weightedComponentSum(f, components[a], i, j, k);
    };
    auto signed3 = [&](const Vector3& s) { return Vector3{sign * s[0], sign * s[1], sign * s[2]}; };
    if (axis == 0) {
        // One slice only: the rows are partitioned.
        const std::uint64_t slice = upper ? f.slices - 1 : 0;
        // Just the slab that holds the end slice contributes; the others return zeros, so adding
        // over slabs counts the face once.
        if (slice < f.sliceBegin || slice >= f.sliceEnd)
            return none;
        return faceSums(0, f.rows, [&](std::uint64_t j) {
            Vector3 s = none;
            for (std::uint64_t k = 0; k < f.columns; ++k)
                voxel(slice, j, k, s);
            return signed3(s);
        });
    }
    return faceSums(f.sliceBegin, f.sliceEnd, [&](std::uint64_t i) {
        Vector3 s = none;
        if (axis == 1) {
            const std::uint64_t row = upper ? f.rows - 1 : 0;
            for (std::uint64_t k = 0; k < f.columns; ++k)
                voxel(i, row, k, s);
        } else {
            const std::uint64_t column = upper ? f.columns - 1 : 0;
            for (std::uint64_t j = 0; j < f.rows; ++j)
                voxel(i, j, column, s);
        }
        return signed3(s);
    });
}

namespace {
// Each triple is one row of the symmetric tensor: 5 couples x with y, 4 x with z and 3 y with z.
constexpr std::uint64_t xComponents[3] = {0, 5, 4};
constexpr std::uint64_t yComponents[3] = {5, 1, 3};
constexpr std::uint64_t zComponents[3] = {4, 3, 2};
}  // namespace

Vector3 ElasticityImage::surfaceForceLowerXKernel(const FieldView& self)
{
    return surfaceForceKernel(self, 0, false, xComponents);
}

Vector3 ElasticityImage::surfaceForceUpperXKernel(const FieldView& self)
{
    return surfaceForceKernel(self, 0, true, xComponents);
}

Vector3 ElasticityImage::surfaceForceLowerYKernel(const FieldView& self)
{
    return surfaceForceKernel(self, 1, false, yComponents);
}

Vector3 ElasticityImage::surfaceForceUpperYKernel(const FieldView& self)
{
    return surfaceForceKernel(self, 1, true, yComponents);
}

Vector3 ElasticityImage::surfaceForceLowerZKernel(const FieldView& self)
{
    return surfaceForceKernel(self, 2, false, zComponents);
}

Vector3 ElasticityImage::surfaceForceUpperZKernel(const FieldView& self)
{
    return surfaceForceKernel(self, 2, true, zComponents);
}

// Every component counts once, shears included, so the result depends on their form: a shear of 2
// adds 4 times its weight, and only 1 times after halving.
double ElasticityImage::squaredNormKernel(const FieldView& self, std::uint64_t componentCount)
{
    IndexPartials<double> partials(self.sliceBegin, self.sliceEnd, 0.0);
    runKernel(self.sliceBegin, self.sliceEnd, [&](const Block& b) {
        for (std::uint64_t i = b.begin; i < b.end; ++i) {
            double s = 0.0;
            for (std::uint64_t j = 0; j < self.rows; ++j) {
                // A row's points lie one after the other: walk them with one
                // pointer. Four running sums (point index mod 4) and a pairwise
                // sum per point break the chain of dependent additions; the
                // order is fixed, so every team still gives the same bits.
                const double* x = self.point(i, j, 0);
                // The lanes and n restart with each row, so a value's lane depends only on its
                // place in the row: with one point per voxel, columns 0, 4 and 8 share lane 0.
                double lanes[4] = {0.0, 0.0, 0.0, 0.0};
                std::uint64_t n = 0;
                for (std::uint64_t k = 0; k < self.columns; ++k)
                    for (std::uint64_t l = 0; l < self.pointCount; ++l, x += self.componentsPerPoint, ++n) {
                        double point;
                        if (componentCount == 6)
                            point = (x[0] * x[0] + x[1] * x[1]) + (x[2] * x[2] + x[3] * x[3]) +
                                    (x[4] * x[4] + x[5] * x[5]);
                        else {
                            point = 0.0;
                            for (std::uint64_t m = 0; m < componentCount; ++m)
                                point += x[m] * x[m];
                        }
                        lanes[n % 4] += self.weights[l] * point;
                    }
                s += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
            }
            partials[i] = s;
        }
    });
    return partials.sum();
}

}  // namespace tessaro::fft::kernels
