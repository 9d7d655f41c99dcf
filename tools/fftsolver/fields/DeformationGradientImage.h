#pragma once

#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/FiniteStrainAverages.h"
#include "tools/fftsolver/fields/FiniteStrainStoredFields.h"
#include "tools/fftsolver/kernels/MixedControl.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/tensors/Matrix9x9.h"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tessaro::fft {

class KeyWordsTessaro;

// The finite-strain field: the deformation gradient F, nine components per
// point row by row; its results are the Green-Lagrange strain and the second
// Piola-Kirchhoff stress.
class DeformationGradientImage : public ElasticityHyperelasticityImage
{
public:
    DeformationGradientImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                             std::shared_ptr<const QuadratureRule> a, std::shared_ptr<const QuadratureRule> b,
                             const std::string& name)
        : ElasticityHyperelasticityImage(9, nx, ny, nz, std::move(a), std::move(b), name)
    {
    }
    // Every entry starting at `value`.
    DeformationGradientImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                             std::shared_ptr<const QuadratureRule> a, std::shared_ptr<const QuadratureRule> b,
                             double value, const std::string& name)
        : ElasticityHyperelasticityImage(9, nx, ny, nz, std::move(a), std::move(b), value, name)
    {
    }
    // No storage until a later allocation gives the extents.
    explicit DeformationGradientImage(const std::string& name)
        : ElasticityHyperelasticityImage(name)
    {
    }
    DeformationGradientImage& operator=(const double& value)
    {
        ElasticityHyperelasticityImage::operator=(value);
        return *this;
    }
    std::string getMaterialTensorName() const override { return "Stiffness"; }
    std::string getDualMaterialTensorName() const override { return "Compliance"; }
    std::string getFieldName() const override { return "GreenLagrangeStrain"; }
    std::string getDualFieldName() const override { return "SecondPKStress"; }
    bool isStrainBased() const override { return true; }
    std::string getThermalFieldName() const override { return "ThermalStress"; }
    std::string getDualThermalFieldName() const override { return "ThermalExpansion"; }
    // The reference medium from the spread of the eigenvalues of dP/dF over
    // the field's points (laws neither rigid nor soft), the iterative method
    // and the discretisation; checks first that every voxel outside a soft
    // phase has a positive determinant of its weighted F. Writes the
    // reference block with "Noisy" set and sets context.reference and the
    // control's tensor form of C0.
    void setupReferenceMaterial(SchemeContext& context, const KeyWordsTessaro& keywords, std::ostream& out);
    // F_new = Fbar - Gamma0 (P(F) - C0 : (F - I)), the load the nine values of F
    // and first Piola-Kirchhoff stresses its control prescribes.
    void linearSchemeStep(const SchemeContext& context, const double* load) override;
    // The load itself under a fully prescribed F, else the mixed control's
    // mean gradients (with the identity).
    std::vector<double> readMacroscopicLoad(const SchemeContext& context, const double* load) override;
    // The identity at every point.
    void resetToZeroLoad() override;
    // Sum of w |F - I|^2.
    double squaredDistanceFromZeroLoad() override;
    // |F - I|^2 of one value.
    double squaredNormOfValue(const double* F) const override;
    // Every point replaced by its first Piola-Kirchhoff stress; the stress
    // counterpart is the same.
    void applyMaterialLaw(const SchemeContext& context) override;
    void convertToStress(const SchemeContext& context) override { applyMaterialLaw(context); }
    // Every point replaced by the nine components of the Green-Lagrange
    // strain its voxel's law gives for F ((F^T F - I) / 2 without a law).
    void convertToStrain(const SchemeContext& context) override;
    // The first Piola-Kirchhoff stress of the voxel's law at the step's
    // temperatures relative to the previous field (null: the identity), and
    // its tangent expansion P(previous, base) + dP/dF (this field's value).
    void evaluateMaterialAtPoint(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                 std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                 double* out) override;
    void evaluateLinearizedMaterialAtPoint(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                           ElasticityHyperelasticityImage& base, std::uint64_t q, std::uint64_t x,
                                           std::uint64_t y, std::uint64_t z, double* out) override;
    // dP/dF(previous, base) of this field's increment dF, point by point.
    void applyIncrementalMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                     ElasticityHyperelasticityImage& base) override;
    // From the stress and strain kinds the solves stored.
    using ElasticityHyperelasticityImage::computeEffectiveTensorByEnergy;
    using ElasticityHyperelasticityImage::computeEffectiveTensorByStrain;
    Voigt6x6 computeEffectiveTensorByEnergy(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                            const LoadCaseFiles& files, bool baseFlag,
                                            const StoredFieldFile& stored = {}) override;
    Voigt6x6 computeEffectiveTensorByStrain(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                            const LoadCaseFiles& files, bool baseFlag,
                                            const StoredFieldFile& stored = {}) override;
    // (s - C e) / (N_w dT): the window sums of the thermal case's stress and
    // strain relative to the step's, turned into the load frame; zeros
    // without the thermal case.
    std::array<double, 6> computeEffectiveThermalExpansion(const SchemeContext& context,
                                                           const KeyWordsTessaro& keywords, const LoadCaseFiles& files,
                                                           bool baseFlag, const Voigt6x6& m,
                                                           const StoredFieldFile& stored = {}) override;
    // Sum of w |P(F)|^2.
    double stressConvergenceMeasure(const SchemeContext& context) override;
    // Sum of w |P(previous, F)|^2, the identity standing for a missing
    // previous field; with useLinearizedLaw the stress of the linearised
    // step about it (the form the homogenisation steps with).
    double stressConvergenceMeasureFrom(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                        bool useLinearizedLaw) override;
    // N = K^-1 of the finite-strain reference medium at one frequency, real
    // part symmetric and imaginary part skew (N(i, k) at 3i + k), from the
    // points' products A, B, C (k_p = kRe + i kIm) and weights:
    // K = sum_p w_p (lambda0 conj(k_p) (x) k_p + 2 mu0 |k_p|^2 I), inverted in
    // real arithmetic. Hex8RHourGlassControl (7): the first point with
    // lambda0 - lambda_hg and mu0 - mu_hg, the hourglass points after it
    // with lambda_hg and mu_hg (record entries 5 and 6). StaggeredGrid (4):
    // the closed form delta_ik / (2 mu0 |k|^2) - lambda0 k_i conj(k_k) /
    // (2 mu0 (2 mu0 + lambda0) |k|^4), the conjugation order of its backward
    // diagonal differences. With stored values those are unpacked as for
    // the small-strain fields.
    void inverseAcousticTensor(const GreenConstants& reference, const frequency::WaveProducts* products,
                               const double* weights, std::size_t points, int discretisation,
                               frequency::Real3x3& nRe, frequency::Real3x3& nIm,
                               const double* stored = nullptr) const override;
    // Refused: "Delta0 operator should not be called for
    // DeformationGradientImage" (resp. "Omega0 ..."), exit status 1.
    void delta0AtFrequency(const ReferenceMaterial& reference, const Complex3* g, const double* weights,
                           std::uint64_t points, const double* xi, const HourglassPoints& hourglass,
                           ComplexValue* block, const Eigen::Matrix3cd* inverse = nullptr) const override;
    void omega0AtFrequency(const ReferenceMaterial& reference, const Complex3* g, const double* weights,
                           std::uint64_t points, const double* xi, const HourglassPoints& hourglass,
                           const Complex3& force, ComplexValue* block) const override;
    // The closed-form Green operators of the specialised path at one non-zero
    // frequency, kinds 0 ("Basic") to 5 ("TrilinearFE"): the nine complex
    // values (re + i im, components row by row) become -Gamma z, Gamma the
    // 9 x 9 matrix built on the stack from the record (entries 0 to 4 of
    // GreenConstants::finiteStrain), xi and the 27 products A, B, C of the
    // first point's modified wave vector k (A_xy = Re k_x Re k_y,
    // B_xy = Re k_x Im k_y, C_xy = Im k_x Im k_y; "Basic" reads xi alone).
    // Gamma(ab, cd) = g_ab G_ac h_cd with g_ab = k_b, h_cd = conj(k_d) and
    // G = K^-1 in closed form, conjugation order as in the composition of
    // divergence, inverse and gradient (the staggered grid's diagonal
    // entries g_aa = -conj(k_a), h_cc = -k_c). A vanishing k
    // (|k|^2 <= 1e-20 |xi|^2) zeroes the values; any other kind ends the run
    // with "Operator not specialized. ".
    static void greenOperatorSpecialized(const GreenConstants& reference, const double* xi, const double* factors,
                                         int kind, double* re, double* im);
    // The same matrix applied to every column (point) of the 9 x N parts
    // alike: the columns are not coupled.
    static void greenOperatorSpecializedBlock(const GreenConstants& reference, const double* xi,
                                              const double* factors, int kind,
                                              Eigen::Matrix<double, 9, Eigen::Dynamic>& re,
                                              Eigen::Matrix<double, 9, Eigen::Dynamic>& im);
    // Diagonal components (F - 1) f + 1, the others F f.
    void scaleComponents(const double* f) override;
    // The laws' hooks of the formulation: the voxel-weighted mean of the
    // laws' Voigt tangents (zero with a rigid law); the commit of the laws
    // with internal variables at (previous, F), the previous being the
    // identity with zeroOther; the linearisation of the laws not linear in
    // F, at (other, F) per point and started per present colour.
    Voigt6x6 getCVoigtAverage(ElasticityHyperelasticityImage& reference, const SchemeContext& context) override;
    // No compliance mean (getCVoigtInverseAverage refuses): the 9 x 9 tangent of
    // a law with minor symmetries is singular, its LU inverse all NaN.
    void updateInternalVariables(ElasticityHyperelasticityImage& other, bool zeroOther,
                                 const SchemeContext& context) override;
    void initMaterialStates(const SchemeContext& context) override;
    void updateLinearizations(ElasticityHyperelasticityImage& other, const SchemeContext& context) override;

    // The steps and norms of the Newton-type schemes. A null previous field
    // reads as the identity at every point.
    using ElasticityHyperelasticityImage::linearizedSchemeStep;
    using ElasticityHyperelasticityImage::nonlinearSchemeStep;
    // The step below with the laws themselves, as the load-case Newton
    // predictor takes it.
    void nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                             const double* load) override;
    // The current states of the laws with internal variables from F, relative
    // to the previous field (null: the identity).
    void updateMaterialStates(ElasticityHyperelasticityImage* previous, const SchemeContext& context) override;
    // The increment step below needs the load of its solve for the mixed
    // control's mean.
    bool incrementStepTakesLoad() const override { return true; }
    // F_new = Fbar - Gamma0 (P - C0 : (F - I)) with P the laws' stress
    // relative to the previous field; with `linearise` the previous value's
    // stress corrected by its tangent in the direction F - previous.
    void nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                         const double* load, bool linearise) override;
    // The same for an increment dF at the base state F (this field holds
    // dF), given the step's load: the polarization is P(base) + A(base) dF
    // - C0 : dF and the mean the load on the stress-controlled components'
    // mixed control, zero on the prescribed ones (on all under a fully
    // prescribed F). With Tikhonov regularisation the fixed point's term and
    // mean correction are taken on base + dF with that load.
    void linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                              ElasticityHyperelasticityImage& base, const double* stepLoad) override;
    // The accelerated (Eyre-Milton) step of a Newton increment d (this
    // field) at the state F of `current` (prev: the previous field's value,
    // F itself without one), in polarization form. The reference medium C0
    // is the negated medium B of the basic step, as the accelerated route
    // sets it up: x = P + A d + C0 d, with P = P(prev, F) and A its 9 x 9
    // tangent, is the basic step's polarization; it is reflected,
    // z = x + 2 C0 (-Gamma0 x) at every frequency but zero and
    // z = <x> - 2 C0 E there (E the increment's mean: zero on the
    // prescribed components, the mixed control's of the step's load with B
    // on the others), and d = (A - C0)^-1 (z - P). Its fixed point is the
    // basic increment step's, also with Tikhonov regularisation. A body
    // force adds 2 B H_B to z, H_B its displacement gradient in the medium
    // B = -C0; on the closed-form path it ends the run
    // ("Psi0OperatorSpecialized is not implemented yet").
    void linearizedSchemeStepEyreMilton(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                        ElasticityHyperelasticityImage& current, const double* stepLoad) override;
    // The equilibrium defect of the first Piola-Kirchhoff stress: the norm
    // of its divergence (plus the body force while it is on) relative to
    // the norm of its mean (all nine components counted once), or to the
    // force's norm when the force alone loads the cell; the divergence left
    // in components 0 to 2 of every point (state Divergence, the value
    // cached while it lasts); 0 for a field free of divergence. The laws
    // answer P(previous, F) of the previous step's field, P(I, F) without
    // one or in a single step without load cases.
    double relativeDivergence(const SchemeContext& context, ElasticityHyperelasticityImage* previous = nullptr);
    // The same for a Newton correction dF (this field) at the state of
    // `current`: the divergence of the stress increment A dF (plus the body
    // force while it is on) relative to the mean P of `current`, or to the
    // force's norm when that mean is rounding beside it.
    double relativeDivergenceOfCorrection(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                          ElasticityHyperelasticityImage& current);
    // Sum of w |P|^2 of the point stresses of the linearised step.
    double stressConvergenceMeasure(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                               bool linearise);
    // Sum of w |A(base) dF|^2 (this field holds dF): the stress of the
    // increment step less P(base).
    double linearizedStressConvergenceMeasure(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                              ElasticityHyperelasticityImage& base) override;

    // The displacement in place: toDisplacementGradient (F - I), then
    // integrateDisplacement integrates H = F - I frequency by frequency
    // (u_r = H_rc / (i q_c), c the first axis of non-zero index; the zero
    // frequency dropped) into components 0 to 2 of every point and returns
    // the mean gradient M (row by row); fixDisplacementReference fixes the
    // rigid translation: "Average" (the mean over the grid subtracted, the
    // affine part of M added at positions i - n/2 along every axis of more
    // than one voxel),
    // "SingleVoxel" (zero at the reference voxel; outside the grid
    // (0, 0, 0)), anything else leaves it. computeDisplacement runs the
    // three, marks the buffer as holding the displacement and returns M;
    // while the buffer holds it, it returns M again without touching it.
    Tensor9 integrateDisplacement(const kernels::VoxelLengths& lengths);
    void fixDisplacementReference(const std::string& calibration, const std::vector<std::int64_t>& referenceVoxel,
                                  const Tensor9& M, const kernels::VoxelLengths& lengths);
    Tensor9 computeDisplacement(const kernels::VoxelLengths& lengths, const std::string& calibration,
                                const std::vector<std::int64_t>& referenceVoxel);
    // The same of the solution itself: a pending save of the step solution
    // is written first, the solution (the load case's in load-case mode)
    // comes back and is integrated with the context's voxel lengths; while
    // the buffer holds the displacement, M again.
    Tensor9 computeDisplacement(const std::string& calibration, const std::vector<std::int64_t>& referenceVoxel,
                                const SchemeContext& context);

    // The deformed box of the mean gradient M over n voxels of lengths h:
    // per axis a, round(max(0, sum_b (delta_ab + M_ab) n_b h_b / h_a))
    // voxels (half away from zero), and its origin o_a - sum_b M_ab n_b h_b / 2.
    static std::array<std::uint64_t, 3> deformedGridSize(const Tensor9& M, const std::array<std::uint64_t, 3>& n,
                                                         const std::array<double, 3>& h);
    static std::array<double, 3> deformedGridOrigin(const Tensor9& M, const std::array<std::uint64_t, 3>& n,
                                                    const std::array<double, 3>& h,
                                                    const std::array<double, 3>& origin);

    // The mean F of a solve from a load T (row by row, in the load frame, F
    // at the F-controlled positions and P elsewhere): q = Q^T T Q, then
    // P_F q + pinv(P_S C P_S) P_S (q - C P_F q) with the control's
    // projectors and the 9 x 9 stiffness C.
    static std::array<double, 9> resolveMacroscopicLoad(const kernels::MixedControlInputs& control,
                                                        const Matrix9x9& C, const std::array<double, 9>& T);
    // The mean F of a Krylov solve: the load itself when every component is
    // F-controlled in the grid's frame, else the rule above with the
    // reference stiffness.
    void macroscopicMeanValue(const SchemeContext& context, const double* load, double* out) override;

    // Reads the step solution back when the buffer holds something else,
    // sums the quadrature-weighted values (a colour over its voxel count),
    // turns the field into P and sums again. Under the "User" averaging
    // frame the tensors are expressed in the load coordinate system; any
    // other word keeps the global frame. The field is left holding P.
    FiniteStrainAverages computeAverageStrainStress(const SchemeContext& context, const KeyWordsTessaro& keywords);

    // The forces on the six boundary planes of the cell (x = 0, x = nx - 1,
    // y = 0, y = ny - 1, z = 0, z = nz - 1): the face sums of the second
    // Piola-Kirchhoff stress column of the plane's normal times the voxel
    // face area, the lower planes negative. The field is left holding S.
    std::array<std::array<double, 3>, 6> computeAverageSurfaceForces(const SchemeContext& context,
                                                              const kernels::VoxelLengths& lengths);

    // The single solve: F goes to kind 0 now when the effective matrices
    // are written, else its save stays pending. With the effective matrices
    // and a law that is not linear, kinds 1 and 2 follow. F is in the buffer
    // after.
    void saveStepRestartData(const SchemeContext& context, const StoredFieldFile& file, bool writeEffectiveMatrix,
                             bool allLinear);
    // One load case: F to kind 0 of the load case (the field enters
    // load-case mode), kinds 1 and 2 when a law is not linear. F is in the
    // buffer after.
    void saveLoadCaseRestartData(const SchemeContext& context, const StoredFieldFile& file, bool allLinear,
                                 int loadCase);
    // F - I at every point, in place: the displacement gradient the
    // displacement integration starts from.
    void toDisplacementGradient();

private:
    // The two point passes of the accelerated step: x = P + (A + C0) d,
    // then d = (A - C0)^-1 (z - P); with Tikhonov regularisation P and A of
    // the regularised colours carry the basic step's term B (F - Fbar), B =
    // -C0, Fbar the step's load.
    void eyreMiltonPolarizationLoop(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                    ElasticityHyperelasticityImage& current, const double* stepLoad);
    void eyreMiltonLocalSolveLoop(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                  ElasticityHyperelasticityImage& current, const double* stepLoad);
};

}  // namespace tessaro::fft
