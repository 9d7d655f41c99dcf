#pragma once

// Post-processing kernels of the finite-strain field: Green-Lagrange strain
// and Voigt forms, second Piola-Kirchhoff stress at the step end, the
// displacement integrated from F, its macroscopic part, grid and tensor
// component sums, the face forces and the stresses of the sub-volume. Law
// operations come through `ops`:
//   greenLagrangeStrain(law, colour, l, i, j, k, F, out)
//   secondPiolaKirchhoffStressAtTime(law, colour, l, i, j, k, F, out)  (end time)
//   hasThermalExpansion(law), thermalStrain(law, l, i, j, k, out)       (end time)
//   stressOfStrainTensor(law, l, i, j, k, e, out)

#include "tools/fftsolver/kernels/DeformationGradientKernels.h"
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/kernels/HomogenizationKernels.h"

namespace tessaro::fft::kernels {

struct DeformationGradientPost
{
    template <typename Law, typename Ops>
    static void greenLagrangeStrainKernel(const FieldView& self, const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        DeformationGradientImage::forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l,
                                                    double* x) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 out;
            ops.greenLagrangeStrain(law, colour, l, i, j, k, Vector9(Eigen::Map<const Vector9>(x)), out);
            DeformationGradientImage::write9(out, x);
        });
    }

    template <typename Law, typename Ops>
    static void stepEndSecondPiolaKirchhoffKernel(const FieldView& self, const MaterialDispatch<Law>& materials,
                                                  const Ops& ops)
    {
        DeformationGradientImage::forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l,
                                                    double* x) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 out;
            ops.secondPiolaKirchhoffStressAtTime(law, colour, l, i, j, k, Vector9(Eigen::Map<const Vector9>(x)), out);
            DeformationGradientImage::write9(out, x);
        });
    }

    // this ← (X0, X4, X8, 2·X5, 2·X2, 2·X1, 0, 0, 0): engineering shears of the upper triangle.
    static void strainToVoigtKernel(const FieldView& self);
    // this ← (X0, X4, X8, X5, X2, X1, 0, 0, 0).
    static void stressToVoigtKernel(const FieldView& self);

    // In Fourier space: components 0 to 2 of point q become D(F_aa, ξ_a), or
    // D(F_ab, ξ_b) for the first other axis b whose index is non-zero.
    static void displacementFromGradientKernel(const FieldView& self, const VoxelLengths& lengths, std::uint64_t q);

    // u_a += G[a][0]·hx·X + G[a][1]·hy·Y + G[a][2]·hz·Z (an axis of one voxel
    // adds nothing), positions i − n/2.
    static void addMacroscopicDisplacementKernel(const FieldView& self, const double* g, const VoxelLengths& lengths,
                                                 std::uint64_t q);

    // Σ over slices [0, nx), rows < ny, columns < nz of the weighted value of m.
    static double gridComponentSumKernel(const FieldView& self, const std::uint64_t extents[3], std::uint64_t m);
    static double slabTensorComponentSumKernel(const FieldView& self, int a, int b)
    {
        return Homogenization::slabComponentSumKernel(self, self.rows, self.columns, 3 * a + b);
    }
    static double colourTensorComponentSumKernel(const FieldView& self, const ByteImageView& colours,
                                                 unsigned char colour, int a, int b)
    {
        return Homogenization::colourComponentSumKernel(self, colours, self.rows, self.columns, colour, 3 * a + b);
    }

    // The face forces of a stress tensor: the column of the face's normal
    // (x: 0, 3, 6; y: 1, 4, 7; z: 2, 5, 8), the lower faces negative.
    static Vector3 surfaceForceKernel(const FieldView& self, int axis, bool upper);

    // Over the box: the strain tensor of the Voigt strain in components
    // 0 … 5, its stress by one law (stressOf(l, i, j, k, e, s)), written back
    // as a Voigt stress; components 6 … 8 kept.
    template <typename StressOf>
    static void subvolumeLawStressKernel(const FieldView& self, const HomogenizationBox& box, StressOf&& stressOf)
    {
        subvolume(self, box, [&](std::uint64_t l, std::uint64_t i, std::uint64_t j, std::uint64_t k, const Vector9& e,
                                 Vector9& s) { stressOf(l, i, j, k, e, s); });
    }
    // The same with each voxel's law and its thermal strain subtracted.
    template <typename Law, typename Ops>
    static void subvolumeVoxelStressKernel(const FieldView& self, const HomogenizationBox& box,
                                           const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        subvolume(self, box, [&](std::uint64_t l, std::uint64_t i, std::uint64_t j, std::uint64_t k, Vector9 e,
                                 Vector9& s) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            if (ops.hasThermalExpansion(law)) {
                Vector9 thermal;
                ops.thermalStrain(law, l, i, j, k, thermal);
                e -= thermal;
            }
            ops.stressOfStrainTensor(law, l, i, j, k, e, s);
        });
    }

private:
    template <typename Stress>
    static void subvolume(const FieldView& self, const HomogenizationBox& box, Stress&& stress)
    {
        runKernel(box.x0, box.x1, [&](const Block& b) {
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                for (std::uint64_t j = box.y0; j < box.y1; ++j)
                    for (std::uint64_t k = box.z0; k < box.z1; ++k)
                        for (std::uint64_t l = 0; l < self.pointCount; ++l) {
                            double* v = self.point(i, j, k, l);
                            Vector9 e;
                            e << v[0], v[5] / 2, v[4] / 2, v[5] / 2, v[1], v[3] / 2, v[4] / 2, v[3] / 2, v[2];
                            Vector9 s;
                            stress(l, i, j, k, e, s);
                            const double voigt[6] = {s[0], s[4], s[8], s[5], s[2], s[1]};
                            for (int m = 0; m < 6; ++m)
                                v[m] = voigt[m];
                        }
        });
    }
};

}  // namespace tessaro::fft::kernels
