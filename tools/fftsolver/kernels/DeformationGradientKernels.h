#pragma once

// Real-space kernels of the finite-strain field: nine doubles per point, a
// 3 × 3 tensor row by row (component 3a + b is row a, column b). As in the
// small-strain kernels the laws are reached through `ops`, which provides
// what a kernel calls (the image's start and end times are the ops' own):
//   firstPiolaKirchhoffStress(law, l, i, j, k, p, F, out)
//   firstPiolaKirchhoffStressAtTime(law, l, i, j, k, F, out)   (end time)
//   firstPiolaKirchhoffStressWithoutTime(law, l, i, j, k, p, F, out)
//   firstPiolaKirchhoffResponse(law, l, i, j, k, p, F, out, flag)
//   secondPiolaKirchhoffResponse(law, colour, l, i, j, k, p, F, out, flag)
//   stressWithTangentCorrection(law, l, i, j, k, p, b, d, out)
//   tangentOf(law, l, i, j, k, p, b) → 9 × 9 dP/dF
//   stiffnessTensor(l, i, j, k) → K of the reference material
//   hasInternalVariables(law), updateInternalSolution(law, l, i, j, k, p, F),
//   updateInternalVariables(…), isLinear(law), updateLinearization(law, l, i, j, k, b, F),
//   hasZeroStiffness(law)
// A previous field given as null reads as the identity (no field of the
// previous load step is kept).

#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/kernels/StrainStressKernels.h"

#include <Eigen/Core>
#include <Eigen/LU>

#include <array>
#include <bitset>
#include <cmath>

namespace tessaro::fft::kernels {

using Vector9 = Eigen::Matrix<double, 9, 1>;
using Tensor9x9 = Eigen::Matrix<double, 9, 9>;

inline Vector9 identity9()
{
    Vector9 v;
    v << 1, 0, 0, 0, 1, 0, 0, 0, 1;
    return v;
}

inline bool isDiagonalComponent(std::uint64_t m)
{
    return m == 0 || m == 4 || m == 8;
}

// The Tikhonov term of the finite-strain polarizations (load F̄).
struct FiniteStrainRegularization
{
    bool enabled = false;
    double alpha = 0.0;
    Vector9 load = Vector9::Zero();
    std::bitset<256> colours;
};

// The 9 × 9 tensor form K' of a 6 × 6 Voigt stiffness: C[I][J] at
// ((a,b),(c,d)) and ((b,a),(d,c)), the diagonal shear entries doubled.
Tensor9x9 tensorFormOfVoigt(const Eigen::Matrix<double, 6, 6>& c);

// The point kernels of the field, and the homogenisation reductions it runs
// on its nine components.
struct DeformationGradientImage : Homogenization
{
    static Vector9 read9(const FieldView& f, std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l)
    {
        return Eigen::Map<const Vector9>(f.point(i, j, k, l));
    }
    static Vector9 readOrIdentity(const FieldView* f, std::uint64_t i, std::uint64_t j, std::uint64_t k,
                                  std::uint64_t l)
    {
        return f ? read9(*f, i, j, k, l) : identity9();
    }
    static void write9(const Vector9& v, double* p)
    {
        Eigen::Map<Vector9> target(p);
        target = v;
    }

    // visit(i, j, k, l, x) for every point, x the point's nine doubles.
    template <typename Visit>
    static void forEach(const FieldView& self, Visit&& visit)
    {
        forEachPoint(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            visit(i, j, k, l, self.point(i, j, k, l));
        });
    }

    static void assignIdentityKernel(const FieldView& self);
    static void subtractIdentityKernel(const FieldView& self);
    // X[m] ← (X[m] − 1)·t[m] + 1 on components 0, 4, 8, else X[m]·t[m], over c components.
    static void scaleDisplacementGradientKernel(const FieldView& self, const double* t);
    // Σ w_l Σ_m (X[m] − δ_m)².
    static double displacementGradientNormKernel(const FieldView& self);

    // this ← P(p, X); p is X itself when previousIsSelf.
    template <typename Law, typename Ops>
    static void firstPiolaKirchhoffKernel(const FieldView& self, const FieldView* previous, bool previousIsSelf,
                                          const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            const Vector9 f = Eigen::Map<const Vector9>(x);
            const Vector9 p = previousIsSelf ? f : readOrIdentity(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 out;
            ops.firstPiolaKirchhoffStress(law, l, i, j, k, p, f, out);
            write9(out, x);
        });
    }

    // this ← S(p, X) with the flag clear; p is X itself when previousIsSelf.
    template <typename Law, typename Ops>
    static void secondPiolaKirchhoffKernel(const FieldView& self, const FieldView* previous, bool previousIsSelf,
                                           const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            const Vector9 f = Eigen::Map<const Vector9>(x);
            const Vector9 p = previousIsSelf ? f : readOrIdentity(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 out;
            ops.secondPiolaKirchhoffResponse(law, colour, l, i, j, k, p, f, out, false);
            write9(out, x);
        });
    }

    // this ← P(b given p) + (dP/dF at b)·X; p is b when previousIsBase.
    template <typename Law, typename Ops>
    static void linearisedStressKernel(const FieldView& self, const FieldView* previous, const FieldView& base,
                                       bool previousIsBase, const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            const Vector9 b = read9(base, i, j, k, l);
            const Vector9 p = previousIsBase ? b : readOrIdentity(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 out;
            ops.stressWithTangentCorrection(law, l, i, j, k, p, b, Vector9(Eigen::Map<const Vector9>(x)), out);
            write9(out, x);
        });
    }

    // The law hooks; the image is not written.
    template <typename Law, typename Ops>
    static void updateInternalSolutionKernel(const FieldView& self, const FieldView* previous,
                                             const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            if (ops.hasInternalVariables(law))
                ops.updateInternalSolution(law, l, i, j, k, readOrIdentity(previous, i, j, k, l),
                                           Vector9(Eigen::Map<const Vector9>(x)));
        });
    }
    template <typename Law, typename Ops>
    static void updateInternalVariablesKernel(const FieldView& self, const FieldView* previous,
                                              const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            if (ops.hasInternalVariables(law))
                ops.updateInternalVariables(law, l, i, j, k, readOrIdentity(previous, i, j, k, l),
                                            Vector9(Eigen::Map<const Vector9>(x)));
        });
    }
    template <typename Law, typename Ops>
    static void updateLinearizationKernel(const FieldView& self, const FieldView& base,
                                          const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            if (!ops.isLinear(law))
                ops.updateLinearization(law, l, i, j, k, read9(base, i, j, k, l), Vector9(Eigen::Map<const Vector9>(x)));
        });
    }

    // Σ w_l Σ r², r = firstPiolaKirchhoffResponse(p or the identity, X, flag).
    template <typename Law, typename Ops>
    static double stressNormKernel(const FieldView& self, const FieldView* previous,
                                   const MaterialDispatch<Law>& materials, const Ops& ops, bool flag)
    {
        return sumOverPoints(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 r;
            ops.firstPiolaKirchhoffResponse(law, l, i, j, k, readOrIdentity(previous, i, j, k, l),
                                            read9(self, i, j, k, l), r, flag);
            return self.weights[l] * r.squaredNorm();
        });
    }

    // Σ w_l Σ (a − c)², a = the corrected stress at b applied to X, c = P(p, b).
    template <typename Law, typename Ops>
    static double tangentStressNormKernel(const FieldView& self, const FieldView* previous, const FieldView& base,
                                          const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        return sumOverPoints(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            const Vector9 p = readOrIdentity(previous, i, j, k, l);
            const Vector9 b = read9(base, i, j, k, l);
            Vector9 a, c;
            ops.stressWithTangentCorrection(law, l, i, j, k, p, b, read9(self, i, j, k, l), a);
            ops.firstPiolaKirchhoffStress(law, l, i, j, k, p, b, c);
            return self.weights[l] * (a - c).squaredNorm();
        });
    }

    // this ← P(end, X) − K·(X − I) (+ α·K·(X − F̄) on the set's colours).
    template <typename Law, typename Ops>
    static void stepEndPolarizationKernel(const FieldView& self, const MaterialDispatch<Law>& materials, const Ops& ops,
                                          const FiniteStrainRegularization& reg)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            const Vector9 f = Eigen::Map<const Vector9>(x);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 r;
            ops.firstPiolaKirchhoffStressAtTime(law, l, i, j, k, f, r);
            const Tensor9x9 kRef = ops.stiffnessTensor(l, i, j, k);
            Vector9 out = r - kRef * (f - identity9());
            if (reg.enabled && reg.colours.test(colour))
                out += reg.alpha * (kRef * (f - reg.load));
            write9(out, x);
        });
    }

    // this ← firstPiolaKirchhoffResponse(p, X, flag) − K·(X − I) (+ the term);
    // p is X when previousIsSelf.
    template <typename Law, typename Ops>
    static void polarizationKernel(const FieldView& self, const FieldView* previous, bool previousIsSelf,
                                   const MaterialDispatch<Law>& materials, const Ops& ops, bool flag,
                                   const FiniteStrainRegularization& reg)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            const Vector9 f = Eigen::Map<const Vector9>(x);
            const Vector9 p = previousIsSelf ? f : readOrIdentity(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 r;
            ops.firstPiolaKirchhoffResponse(law, l, i, j, k, p, f, r, flag);
            const Tensor9x9 kRef = ops.stiffnessTensor(l, i, j, k);
            Vector9 out = r - kRef * (f - identity9());
            if (reg.enabled && reg.colours.test(colour))
                out += reg.alpha * (kRef * (f - reg.load));
            write9(out, x);
        });
    }

    // this ← corrected stress(p, b, X) − K·X (+ α·K·(b + X − F̄), the term
    // of the fixed point taken on the corrected field b + X); p is b when
    // previousIsBase.
    template <typename Law, typename Ops>
    static void linearisedPolarizationKernel(const FieldView& self, const FieldView* previous, const FieldView& base,
                                             bool previousIsBase, const MaterialDispatch<Law>& materials,
                                             const Ops& ops, const FiniteStrainRegularization& reg)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            const Vector9 d = Eigen::Map<const Vector9>(x);
            const Vector9 b = read9(base, i, j, k, l);
            const Vector9 p = previousIsBase ? b : readOrIdentity(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 r;
            ops.stressWithTangentCorrection(law, l, i, j, k, p, b, d, r);
            const Tensor9x9 kRef = ops.stiffnessTensor(l, i, j, k);
            Vector9 out = r - kRef * d;
            if (reg.enabled && reg.colours.test(colour))
                out += reg.alpha * (kRef * (b + d - reg.load));
            write9(out, x);
        });
    }

    // this ← corrected stress(p, b, X) + K'·X; p is b when previousIsBase.
    template <typename Law, typename Ops>
    static void shiftedLinearisedStressKernel(const FieldView& self, const FieldView* previous, const FieldView& base,
                                              bool previousIsBase, const Tensor9x9& kPrime,
                                              const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            const Vector9 d = Eigen::Map<const Vector9>(x);
            const Vector9 b = read9(base, i, j, k, l);
            const Vector9 p = previousIsBase ? b : readOrIdentity(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 r;
            ops.stressWithTangentCorrection(law, l, i, j, k, p, b, d, r);
            write9(r + kPrime * d, x);
        });
    }

    // this ← X − P(p, b) without time; p is b when previousIsBase.
    template <typename Law, typename Ops>
    static void subtractStressKernel(const FieldView& self, const FieldView* previous, const FieldView& base,
                                     bool previousIsBase, const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            const Vector9 b = read9(base, i, j, k, l);
            const Vector9 p = previousIsBase ? b : readOrIdentity(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            Vector9 s;
            ops.firstPiolaKirchhoffStressWithoutTime(law, l, i, j, k, p, b, s);
            write9(Vector9(Eigen::Map<const Vector9>(x)) - s, x);
        });
    }

    // this ← (A − K')⁻¹·X, A = dP/dF(p, b), by LU with partial pivoting and no
    // singularity test; p is b when previousIsBase.
    template <typename Law, typename Ops>
    static void localTangentSolveKernel(const FieldView& self, const FieldView* previous, const FieldView& base,
                                        bool previousIsBase, const Tensor9x9& kPrime,
                                        const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        forEach(self, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l, double* x) {
            const Vector9 b = read9(base, i, j, k, l);
            const Vector9 p = previousIsBase ? b : readOrIdentity(previous, i, j, k, l);
            unsigned char colour;
            Law* law = materials.lawOf(i, j, k, colour);
            const Tensor9x9 m = ops.tangentOf(law, l, i, j, k, p, b) - kPrime;
            const Tensor9x9 inverse = m.partialPivLu().inverse();
            write9(inverse * Vector9(Eigen::Map<const Vector9>(x)), x);
        });
    }

    // det of the quadrature-weighted tensor of the voxel.
    static double weightedDeterminant(const FieldView& self, std::uint64_t i, std::uint64_t j, std::uint64_t k);

    // A voxel whose weighted determinant is d <= 0 ends the run unless its
    // law has zero stiffness (a NaN passes; the stop tests catch it): "The
    // material-laws lead to a nonphysical solution for the chosen load
    // case:" and "Deformation gradient has non-positive determinant.", exit 1.
    template <typename Law, typename Ops>
    static void determinantCheckKernel(const FieldView& self, const MaterialDispatch<Law>& materials, const Ops& ops)
    {
        runKernel(self.sliceBegin, self.sliceEnd, [&](const Block& b) {
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                for (std::uint64_t j = 0; j < self.rows; ++j)
                    for (std::uint64_t k = 0; k < self.columns; ++k) {
                        const double d = weightedDeterminant(self, i, j, k);
                        if (!(d <= 0.0))
                            continue;
                        unsigned char colour;
                        Law* law = materials.lawOf(i, j, k, colour);
                        if (!ops.hasZeroStiffness(law))
                            failKernel(nonPhysicalSolutionText());
                    }
        });
    }

    static std::string nonPhysicalSolutionText();

    // The Fourier kernels of the field, defined in
    // FiniteStrainFourierKernels.h (which a caller includes to run them).
    // Per non-zero coefficient: values ← op(values), with a stiffness K'
    // values ← K'·op(values); the body-force kernels add force(f) (times K').
    template <typename Op>
    static void greenOperatorSpecializedKernel(const FieldView& self, const GreenConstants& r, const VoxelLengths& h,
                                               int type, bool precalculated, Op&& op);
    template <typename Op>
    static void greenOperatorKernel(const FieldView& self, const GreenConstants& r, const VoxelLengths& h, int type,
                                    bool precalculated, Op&& op);
    template <typename Op>
    static void stiffnessGreenOperatorSpecializedKernel(const FieldView& self, const GreenConstants& r,
                                                        const Tensor9x9& kPrime, const VoxelLengths& h, int type,
                                                        bool precalculated, Op&& op);
    template <typename Op>
    static void stiffnessGreenOperatorKernel(const FieldView& self, const GreenConstants& r, const Tensor9x9& kPrime,
                                             const VoxelLengths& h, int type, bool precalculated, Op&& op);
    // Always ends the run: there is no specialised body-force response.
    static void externalForceSpecializedKernel(const FieldView& self, const FieldView& force, const GreenConstants& r,
                                               const VoxelLengths& h, int type, bool precalculated);
    template <typename Force>
    static void externalForceKernel(const FieldView& self, const FieldView& force, const GreenConstants& r,
                                    const VoxelLengths& h, int type, bool precalculated, bool specialised,
                                    Force&& response);
    static void stiffnessExternalForceSpecializedKernel(const FieldView& self, const FieldView& force,
                                                        const GreenConstants& r, const Tensor9x9& kPrime,
                                                        const VoxelLengths& h, int type, bool precalculated);
    template <typename Force>
    static void stiffnessExternalForceKernel(const FieldView& self, const FieldView& force, const GreenConstants& r,
                                             const Tensor9x9& kPrime, const VoxelLengths& h, int type,
                                             bool precalculated, bool specialised, Force&& response);

    // The post-processing kernels of the field, defined in
    // FiniteStrainPostKernels.h (which a caller includes to run them). Law
    // operations come through `ops`:
    //   greenLagrangeStrain(law, colour, l, i, j, k, F, out)
    //   secondPiolaKirchhoffStressAtTime(law, colour, l, i, j, k, F, out)  (end time)
    //   hasThermalExpansion(law), thermalStrain(law, l, i, j, k, out)       (end time)
    //   stressOfStrainTensor(law, l, i, j, k, e, out)
    template <typename Law, typename Ops>
    static void greenLagrangeStrainKernel(const FieldView& self, const MaterialDispatch<Law>& materials, const Ops& ops);
    template <typename Law, typename Ops>
    static void stepEndSecondPiolaKirchhoffKernel(const FieldView& self, const MaterialDispatch<Law>& materials,
                                                  const Ops& ops);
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
        return slabComponentSumKernel(self, self.rows, self.columns, 3 * a + b);
    }
    static double colourTensorComponentSumKernel(const FieldView& self, const ByteImageView& colours,
                                                 unsigned char colour, int a, int b)
    {
        return colourComponentSumKernel(self, colours, self.rows, self.columns, colour, 3 * a + b);
    }
    // The face forces of a stress tensor: the column of the face's normal
    // (x: 0, 3, 6; y: 1, 4, 7; z: 2, 5, 8), the lower faces negative.
    static Vector3 surfaceForceKernel(const FieldView& self, int axis, bool upper);
    // Over the box: the strain tensor of the Voigt strain in components
    // 0 … 5, its stress by one law (stressOf(l, i, j, k, e, s)), written back
    // as a Voigt stress; components 6 … 8 kept.
    template <typename StressOf>
    static void subvolumeLawStressKernel(const FieldView& self, const HomogenizationBox& box, StressOf&& stressOf);
    // The same with each voxel's law and its thermal strain subtracted.
    template <typename Law, typename Ops>
    static void subvolumeVoxelStressKernel(const FieldView& self, const HomogenizationBox& box,
                                           const MaterialDispatch<Law>& materials, const Ops& ops);

private:
    template <typename Stress>
    static void subvolume(const FieldView& self, const HomogenizationBox& box, Stress&& stress);
};

}  // namespace tessaro::fft::kernels
