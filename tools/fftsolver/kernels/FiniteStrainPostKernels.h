/*
 * Passes each point's tensor through its material law and writes the result back over it. Two
 * kernels walk the field with nine-component values, while the sub-volume kernels share one box
 * loop that unpacks Voigt strains, calls a supplied stress function and packs the stress. The law
 * type and its operations are template parameters, so the kernels only look up a voxel's law and
 * hand it on.
 */
#pragma once

// Post-processing kernels of the finite-strain field (members of
// DeformationGradientImage, declared with its point kernels): Green-Lagrange
// strain and Voigt forms, second Piola-Kirchhoff stress at the step end, the
// displacement integrated from F, its macroscopic part, grid and tensor
// component sums, the face forces and the stresses of the sub-volume.

#include "tools/fftsolver/kernels/DeformationGradientKernels.h"
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/kernels/HomogenizationKernels.h"

namespace tessaro::fft::kernels {

template <typename Law, typename Ops>
void DeformationGradientImage::greenLagrangeStrainKernel(const FieldView& self, const MaterialDispatch<Law>& materials,
                                                         const Ops& ops)
{
    forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
        unsigned char colour;
        // lawOf also sets colour, which is uninitialised until then, so it has to run before the
        // operation that takes colour.
        Law* law = materials.lawOf(i, j, k, colour);
        Vector9 out;
        // The law gets a copy of x and fills a separate out, so it cannot read a partly written
        // tensor. The point index l goes first here, though the loop delivers it last.
        ops.greenLagrangeStrain(law, colour, l, i, j, k, Vector9(Eigen::Map<const Vector9>(x)), out);
        write9(out, x);
    });
}

template <typename Law, typename Ops>
void DeformationGradientImage::stepEndSecondPiolaKirchhoffKernel(const FieldView& self,
                                                                 const MaterialDispatch<Law>& materials, const Ops& ops)
{
    forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
        unsigned char colour;
        Law* law = materials.lawOf(i, j, k, colour);
        Vector9 out;
        // x is input on entry and stress afterwards, so a second run would take the stress as its
        // input.
        ops.secondPiolaKirchhoffStressAtTime(law, colour, l, i, j, k, Vector9(Eigen::Map<const Vector9>(x)), out);
        write9(out, x);
    });
}

template <typename StressOf>
void DeformationGradientImage::subvolumeLawStressKernel(const FieldView& self, const HomogenizationBox& box,
                                                        StressOf&& stressOf)
{
    // stressOf has to set the entries of s that subvolume packs: 0, 1, 2, 4, 5 and 8.
    subvolume(self, box, [&](std::uint64_t l, std::uint64_t i, std::uint64_t j, std::uint64_t k, const Vector9& e,
                             Vector9& s) { stressOf(l, i, j, k, e, s); });
}

template <typename Law, typename Ops>
void DeformationGradientImage::subvolumeVoxelStressKernel(const FieldView& self, const HomogenizationBox& box,
                                                          const MaterialDispatch<Law>& materials, const Ops& ops)
{
    // e is taken by value, so subtracting the thermal strain changes a private copy and not the
    // const tensor subvolume passes.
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

template <typename Stress>
void DeformationGradientImage::subvolume(const FieldView& self, const HomogenizationBox& box, Stress&& stress)
{
    runKernel(box.x0, box.x1, [&](const Block& b) {
        // The box bounds are half-open: y0 = y1 visits nothing.
        for (std::uint64_t i = b.begin; i < b.end; ++i)
            for (std::uint64_t j = box.y0; j < box.y1; ++j)
                for (std::uint64_t k = box.z0; k < box.z1; ++k)
                    for (std::uint64_t l = 0; l < self.pointCount; ++l) {
                        double* v = self.point(i, j, k, l);
                        Vector9 e;
                        // The Voigt shears are doubled values, so each symmetric entry gets half:
                        // v[5] = 0.02 puts 0.01 in e[1] and e[3].
                        e << v[0], v[5] / 2, v[4] / 2, v[5] / 2, v[1], v[3] / 2, v[4] / 2, v[3] / 2, v[2];
                        Vector9 s;
                        stress(l, i, j, k, e, s);
                        // Shear stresses are packed without doubling and replace the strain in
                        // slots 0 to 5; storage beyond them is not touched.
                        const double voigt[6] = {s[0], s[4], s[8], s[5], s[2], s[1]};
                        for (int m = 0; m < 6; ++m)
                            v[m] = voigt[m];
                    }
    });
}

}  // namespace tessaro::fft::kernels
