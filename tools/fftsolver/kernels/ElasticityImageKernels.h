#pragma once

// Kernels of the small-strain solution field beyond the fixed-point steps:
// the fill of every field class, the tensor-shear form of the strain, the
// displacement integrated from the strain and its calibration, the
// resultant forces on the six faces of the periodic box and the squared
// norm. Sums keep one partial per partitioned index (slice or row), added
// in index order.

#include "tools/fftsolver/kernels/ElementKernels.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/kernels/PointTensorKernels.h"

#include <array>
#include <cstdint>

namespace tessaro::fft::kernels {

using Vector3 = std::array<double, 3>;

struct ElasticityImage
{
    // Σ_l w_l · component m of point l at the voxel; 0 without points.
    static double weightedComponentSum(const FieldView& f, std::uint64_t m, std::uint64_t i, std::uint64_t j,
                                       std::uint64_t k)
    {
        double s = 0.0;
        for (std::uint64_t l = 0; l < f.pointCount; ++l)
            s += f.weights[l] * f.point(i, j, k, l)[m];
        return s;
    }

    // The macroscopic position of layer `index` of n: index − n/2 on every
    // layer (an evenly spaced ramp; the last layer is not moved a voxel out).
    static double macroscopicPosition(std::uint64_t index, std::uint64_t n)
    {
        return static_cast<double>(index) - 0.5 * static_cast<double>(n);
    }

    // Components 3 to 5 of every point halved: engineering to tensor shears.
    static void halveShearComponentsKernel(const FieldView& self);

    // In Fourier space: components 0 to 2 of point q become the displacement
    // coefficients D(e, ξ) = −i·e/ξ of the normal strain along their own axis,
    // or of the shear that couples them with the first other axis whose index
    // is non-zero. The zero frequency is left as it is.
    static void displacementFromStrainKernel(const FieldView& self, const VoxelLengths& lengths, std::uint64_t q);

    // Σ over the slab's voxels of component m of point q.
    static double componentSumKernel(const FieldView& self, std::uint64_t q, std::uint64_t m);

    // Components 0 to 2 of point q of every voxel reduced by v.
    static void subtractPointVectorKernel(const FieldView& self, const Vector3& v, std::uint64_t q);

    // The displacement of the macroscopic strain E (engineering shears) added
    // to components 0 to 2 of point q, at positions X = i − nx/2 (the same for
    // Y and Z); an axis of one voxel adds nothing. The gradient is upper
    // triangular: u_x += E0·hx·X + E5·hy·Y + E4·hz·Z, u_y += E1·hy·Y + E3·hz·Z,
    // u_z += E2·hz·Z.
    static void addMacroscopicDisplacementKernel(const FieldView& self, const std::array<double, 6>& macroscopicStrain,
                                                 const VoxelLengths& lengths, std::uint64_t q);

    // Quadrature-weighted sums over one face of the box, without the area
    // factor; the lower faces carry the minus sign. x faces: components
    // 0, 5, 4, rows partitioned; y faces: 5, 1, 3; z faces: 4, 3, 2, slab
    // slices partitioned. An x face outside the slab sums to 0.
    // The face sums of one face (axis 0, 1, 2; lower or upper) over the
    // given components (force x, y, z).
    static Vector3 surfaceForceKernel(const FieldView& self, int axis, bool upper, const std::uint64_t components[3]);
    static Vector3 surfaceForceLowerXKernel(const FieldView& self);
    static Vector3 surfaceForceUpperXKernel(const FieldView& self);
    static Vector3 surfaceForceLowerYKernel(const FieldView& self);
    static Vector3 surfaceForceUpperYKernel(const FieldView& self);
    static Vector3 surfaceForceLowerZKernel(const FieldView& self);
    static Vector3 surfaceForceUpperZKernel(const FieldView& self);

    // Σ over voxels and components m < componentCount of Σ_l w_l · value²;
    // no square root, no division by the voxel count.
    static double squaredNormKernel(const FieldView& self, std::uint64_t componentCount);
};

}  // namespace tessaro::fft::kernels
