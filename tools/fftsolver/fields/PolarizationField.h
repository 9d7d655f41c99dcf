#pragma once

#include "tools/fftsolver/fields/EffectiveMatrix.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"

#include <array>
#include <memory>
#include <ostream>

namespace tessaro::fft {

class KeyWordsTessaro;

// The fields whose unknown is a polarization x = sigma + C0 eps
// (`PolarizationImage`) or an eigenstrain x = eps + S0 sigma
// (`EigenstrainImage`), C0 = S0^-1 the positive reference medium. The laws
// see the reference with its Lame pair negated, so that their strain of a
// polarization (C - C_ref)^-1 x and stress of an eigenstrain
// (S - S_ref)^-1 x are the eps and sigma of x. With R the negated reference
// matrix (-C0, resp. -S0) and y the law's response, the point operations
// are the response y, the dual value R y + x (the stress of a polarization,
// the strain of an eigenstrain) and the reflection 2 R y + x.
//
// One step of the default scheme (alpha 2, beta -2) reflects every point,
// then the whole field at every non-zero frequency (x += 2 R G x, G = Gamma0
// for the polarization, Delta0 for the eigenstrain) and sets the mean from
// the load: a homogeneous medium of the reference's constants is solved by
// the first step. The general scheme keeps the last transform in an
// auxiliary field W and forms W + alpha R G(W + R y) + beta G'(y), G' the
// companion operator (Delta0, resp. Gamma0), which vanishes at the solution
// as the default one does.
class PolarizationEigenstrainImage : public ElasticityImage
{
public:
    using ElasticityImage::ElasticityImage;
    PolarizationEigenstrainImage& operator=(const double& value)
    {
        ElasticityImage::operator=(value);
        return *this;
    }

    // The auxiliary field of the general scheme (same class and grid), kept
    // from step to step; one is made at the first general step without it.
    virtual void setAuxiliaryField(std::shared_ptr<ElasticityHyperelasticityImage> field) = 0;

    // The reference medium as the laws see it (negated), handed to the laws
    // of the present colours; rebuilt when the context's medium changed.
    // Runs before the point queries below, which read what it set.
    virtual const IsotropicLinearElasticMaterial& handOverReference(const SchemeContext& context) = 0;

    // Every point value replaced by its solution quantity; the step solution
    // is saved first when its save is pending, the buffer is left Derived.
    virtual void convertToSolutionField(const SchemeContext& context) = 0;

    // The unknown is turned into its solution quantity for the primary
    // averages and read back before it is turned into its dual.
    StrainStressAverages computeAverageStrainStress(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                                    ElasticityHyperelasticityImage* previous = nullptr) override;

    // Where a point operation evaluates: the law of the voxel's colour (null
    // for a colour without one, which answers zeros), the colour, point l of
    // voxel (i, j, k).
    struct PointSite
    {
        DiscretizedElasticMaterial* material = nullptr;
        unsigned char colour = 0;
        std::uint64_t l = 0, i = 0, j = 0, k = 0;
    };
    using Reference = IsotropicLinearElasticMaterial;

    // The point operations, six values in and out. y is the law's response
    // to a value x of the unknown (the strain of a polarization, the stress
    // of an eigenstrain) at the field's temperature change, R the matrix of
    // the reference as the laws see it (negated: -C0, resp. -S0) and r(v) its
    // product. The dual value R y + x is the other quantity (the stress of a
    // polarization, the strain of an eigenstrain); the reflection 2 R y + x
    // is what the default scheme transforms.
    virtual void referenceTensorProduct(const Reference& reference, const double* v, double* out) const = 0;
    // The same product asked for at a point: the medium is homogeneous, so
    // the site is not read.
    virtual void referenceTensorProductAt(const PointSite& site, const Reference& reference, const double* v,
                                          double* out) const = 0;
    virtual void pointResponse(const Reference& reference, const PointSite& site, const double* x,
                               double* out) const = 0;
    virtual void pointDualValue(const Reference& reference, const PointSite& site, const double* x,
                                double* out) const = 0;
    virtual void pointReflectedValue(const Reference& reference, const PointSite& site, const double* x,
                                     double* out) const = 0;
    // The same with the previous value p as the laws' history and n the new
    // value; linearise evaluates the laws' increment form at p towards n.
    // Dual and reflection add R y, resp. 2 R y, to n.
    virtual void pointResponseFromPrevious(const Reference& context, const Reference& reference,
                                           const PointSite& site, const double* p, const double* n, double* out,
                                           bool linearise) const = 0;
    virtual void pointDualValueFromPrevious(const Reference& context, const Reference& reference,
                                            const PointSite& site, const double* p, const double* n, double* out,
                                            bool linearise) const = 0;
    virtual void pointReflectedValueFromPrevious(const Reference& context, const Reference& reference,
                                                 const PointSite& site, const double* p, const double* n,
                                                 double* out, bool linearise) const = 0;
    // The laws' increment form: the response at the current value c (history
    // p) expanded in the direction d. Dual: R y + c; reflection 2 R y + c + d.
    virtual void pointResponseToIncrement(const Reference& context, const Reference& reference,
                                          const PointSite& site, const double* p, const double* c, const double* d,
                                          double* out) const = 0;
    virtual void pointDualValueToIncrement(const Reference& context, const Reference& reference,
                                           const PointSite& site, const double* p, const double* c, const double* d,
                                           double* out) const = 0;
    virtual void pointReflectedValueToIncrement(const Reference& context, const Reference& reference,
                                                const PointSite& site, const double* p, const double* c,
                                                const double* d, double* out) const = 0;

    // The Fourier-space parts of a step, on the transformed field (zero
    // frequency left alone). Default scheme: x += 2 R G x in place, G =
    // Gamma0 for the polarization, Delta0 for the eigenstrain. General
    // scheme, this field holding the transformed responses y: the auxiliary
    // field w += alpha R G(w + R y) + beta G'(y), G' the companion operator.
    virtual void applyGreenOperator(const SchemeContext& context) = 0;
    virtual void applyGreenOperatorGeneral(const SchemeContext& context, ElasticityHyperelasticityImage& w) = 0;
    // The mean the load (six values) prescribes for point q of the
    // transformed field: the load itself unless it is a load of the solution
    // quantity e; then m - 2 R e (default scheme, m this field's mean) or
    // m_w + beta R (e - m) (general scheme, m_w the auxiliary field's).
    virtual void prescribedMean(const SchemeContext& context, const double* load, std::uint64_t q,
                                double* out) = 0;
    virtual void prescribedMeanGeneral(const SchemeContext& context, ElasticityHyperelasticityImage& w,
                                       const double* load, std::uint64_t q, double* out) = 0;

    // The default scheme's body-force term, on the transformed field before
    // its Green step (zero frequency left alone): with e_f the strain the
    // force causes in the reference medium (zero mean, one value per voxel or
    // per point) the polarization gains 2 R e_f = -2 C0 e_f. The Green step
    // x + 2 R Gamma0 x turns it into +2 C0 e_f, which the solution needs:
    // at it Gamma0 sigma = e_f, so the step of the reflection alone falls
    // 2 C0 e_f short. The eigenstrain field is the twin: it gains
    // -2 R s_f = 2 e_f, s_f = C0 e_f, which its Green step (Delta0 e_f = 0)
    // leaves as it is, and which its step falls short by. Under a filter the
    // step adds that shortfall after it instead (no projection there). A
    // call under the general scheme, whose term is added to the responses,
    // ends the run.
    virtual void addExternalForce(const SchemeContext& context, FFTImage& strain) = 0;
    // The general scheme's term, added to the responses y before they are
    // transformed: e_f itself. At the solution sigma carries the force, so
    // Gamma0 sigma = e_f; e_f is compatible, so G'(e_f) = 0 and
    // R Gamma0 R e_f = C0 e_f: the added e_f cancels the first and adds
    // nothing to the second, and the fixed point stays the solution. In the
    // eigenstrain field the force sits in the companion instead: at the
    // solution Gamma0 sigma = e_f, so G'(sigma) = -Gamma0 sigma = -e_f, and
    // the field adds -s_f, s_f = C0 e_f: Gamma0 s_f = e_f cancels it, and
    // R G(R s_f) = 0, S0 s_f = e_f being compatible.
    virtual void addExternalForceGeneral(const SchemeContext& context, FFTImage& strain) = 0;
    // One scheme step under the load with the body force's strain: the
    // default scheme's with addExternalForce before its Green step, the
    // general scheme's with addExternalForceGeneral on its responses.
    using ElasticityImage::linearSchemeStep;
    virtual void linearSchemeStep(const SchemeContext& context, const double* load, FFTImage& strain) = 0;
    // The increment step under the load with the body force's strain, in
    // the same way: the force's term of the scheme enters as in that step.
    using ElasticityImage::linearizedSchemeStep;
    virtual void linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                      ElasticityHyperelasticityImage& current, const double* load,
                                      FFTImage& strain) = 0;

    // Passes over every point of the field: each value x replaced by
    // pointResponse, pointDualValue or pointReflectedValue of it, after the
    // reference is handed to the laws. Neither saves the solution nor
    // touches the buffer state.
    void responsePass(const SchemeContext& context);
    void dualValuePass(const SchemeContext& context);
    void reflectPass(const SchemeContext& context);
    // The same with the previous field's values as the laws' history (zeros
    // without one): every value n replaced by pointReflectedValueFromPrevious.
    void reflectFromPreviousPass(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                 bool linearise);
    // This field holding increments d at the current field's values c (same
    // layout; history as above): every d replaced by pointResponseToIncrement,
    // pointDualValueToIncrement or pointReflectedValueToIncrement.
    void responseToIncrementPass(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                 ElasticityHyperelasticityImage& current);
    void dualValueToIncrementPass(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                  ElasticityHyperelasticityImage& current);
    void reflectToIncrementPass(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                ElasticityHyperelasticityImage& current);

    // The temperature changes of the step and of the solve at hand (the
    // step's plus the increment in the thermal load case): the laws are
    // evaluated at the current one.
    virtual void setTemperatureChanges(double step, double current) = 0;

    // The effective thermal stress (polarization) or thermal expansion
    // (eigenstrain) per unit temperature change from the stored thermal load
    // case (6): under loads of the solution quantity its mean dual over the
    // temperature increment; otherwise its mean dual less m^T applied to its
    // mean solution quantity, m the effective tensor of the run. Zero
    // without the thermal case. With a law that is not linear elastic the
    // solve's stored dual and solution quantity (kinds 1 and 2 of `stored`)
    // are read instead of converting its unknown.
    std::array<double, 6> computeEffectiveThermalExpansion(const SchemeContext& context,
                                                           const KeyWordsTessaro& keywords, const LoadCaseFiles& files,
                                                           bool baseFlag, const Voigt6x6& m,
                                                           const StoredFieldFile& stored = {}) override = 0;

    // The effective stiffness (polarization) or compliance (eigenstrain) from
    // the load cases' stored values. Under loads of the solution quantity
    // ("Strain", resp. "Stress") the energy form is the window energy of the
    // cases over N_w D^2 and the strain form the mean dual over D; under
    // polarization or eigenstrain loads the mean solution quantities A of
    // the cases are measured and the tensor is N_w A^-1 U A^-T (energy) or
    // A^-1 S (strain). A singular A ends the run. The unknown is converted
    // by the laws without history only when every law is linear elastic;
    // otherwise the duals and solution quantities the solves stored (kinds
    // 1 and 2 of `stored`, evaluated at the laws' committed state) are read.
    using ElasticityHyperelasticityImage::computeEffectiveTensorByEnergy;
    using ElasticityHyperelasticityImage::computeEffectiveTensorByStrain;
    Voigt6x6 computeEffectiveTensorByEnergy(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                            const LoadCaseFiles& files, bool baseFlag,
                                            const StoredFieldFile& stored = {}) override = 0;
    Voigt6x6 computeEffectiveTensorByStrain(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                            const LoadCaseFiles& files, bool baseFlag,
                                            const StoredFieldFile& stored = {}) override = 0;

    // The homogenisation of a load case from its field in memory: its
    // values turn into their quantities at the temperature change the
    // stored form converts case k at (base: the case less the step's
    // solution); the call returns the one it replaces, which
    // restoreConversionTemperature puts back.
    virtual double setCaseConversionTemperature(const KeyWordsTessaro& keywords, int loadCase, bool base) = 0;
    virtual void restoreConversionTemperature(double kept) = 0;
    // The response and the dual value of one value at point q of voxel
    // (x, y, z) with the reference handed over: the passes' bits.
    void pointCaseValues(const Reference& reference, const SchemeContext& context, std::uint64_t q,
                         std::uint64_t x, std::uint64_t y, std::uint64_t z, const double* value, double* response,
                         double* dual) const;
};

// The family's effective tensors from the cases' window sums: the means A of
// their solution quantities, the lower triangle of their energies U (row j,
// column k <= j) and their mean duals S; nw the window's voxels.
Voigt6x6 familyTensorByEnergy(const KeyWordsTessaro& keywords, const Voigt6x6& a, Voigt6x6 u, double nw);
Voigt6x6 familyTensorByStrain(const KeyWordsTessaro& keywords, const Voigt6x6& a, const Voigt6x6& s, double nw);

// The shared body of the two fields: Polarization selects the polarization
// twin.
template <bool Polarization>
class PolarizationEigenstrainTwin : public PolarizationEigenstrainImage
{
public:
    using PolarizationEigenstrainImage::PolarizationEigenstrainImage;

    void linearSchemeStep(const SchemeContext& context, const double* load) override;
    void linearSchemeStep(const SchemeContext& context, const double* load, FFTImage& strain) override;
    // The step with the laws' responses relative to the previous field's
    // values (zeros without one), through their increment form with
    // useLinearizedLaw: the default scheme reflects every point from its
    // previous value, the general one takes the responses so. The context's
    // body force enters as in the plain step.
    void nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                             const double* load) override;
    void nonlinearSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                             const double* load, bool useLinearizedLaw) override;
    // The step of an increment d held in this field at the current field c
    // (previous values as the laws' history, zeros without a previous
    // field): the laws answer through their increment form. Default scheme:
    // c + d is reflected, transformed, stepped and given the load's mean,
    // and c is taken off again, so that for linear laws the result is the
    // plain step of c + d less c. General scheme: the responses go through
    // the general step with this field's auxiliary field plus the current
    // one's (its partner field) as the work field; the current one is taken
    // off once the mean is set, and this field's auxiliary field keeps the
    // result. The load is read only; the buffer state stays. Without a
    // strain handed in, the context's body force (when on) is taken.
    using PolarizationEigenstrainImage::linearizedSchemeStep;
    void linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                              ElasticityHyperelasticityImage& current, const double* load) override;
    void linearizedSchemeStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                              ElasticityHyperelasticityImage& current, const double* load,
                              FFTImage& strain) override;
    // A load of the unknown itself is its mean. A load of the solution
    // quantity e: m + 2 M0 e in the default scheme (m the reflected field's
    // mean, M0 = C0, resp. S0), m_W + beta R (e - m_y) in the general one (the
    // auxiliary field's and the responses' means).
    std::vector<double> readMacroscopicLoad(const SchemeContext& context, const double* load) override;
    double squaredDistanceFromZeroLoad() override;
    void applyMaterialLaw(const SchemeContext& context) override;
    double stressConvergenceMeasure(const SchemeContext& context) override;
    // Without a previous field zeros stand for it and the linearised laws
    // still expand about them, as the steps of the field take them.
    double stressConvergenceMeasureFrom(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                        bool useLinearizedLaw) override;
    // For a correction d of the current field c (previous values p, zeros
    // without a previous field): the weighted squares of the stress-type
    // point value through the increment less the one from the previous
    // value; for the polarization its dual R y + c (so R times the strain
    // change: the reference medium's stress of it), for the eigenstrain its
    // response (the stress change). All six components count once.
    double linearizedStressConvergenceMeasure(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                              ElasticityHyperelasticityImage& current) override;

    // The laws' current states from this field's values (history: the
    // previous field's, zeros without one): the strain each nonlinear law
    // finds for its point, at which its tangent is taken.
    void updateMaterialStates(ElasticityHyperelasticityImage* previous, const SchemeContext& context) override;
    // The laws commit the state of this field's values (other as history,
    // zeros with zeroOther).
    void updateInternalVariables(ElasticityHyperelasticityImage& other, bool zeroOther,
                                 const SchemeContext& context) override;
    void initMaterialStates(const SchemeContext& context) override;
    void updateLinearizations(ElasticityHyperelasticityImage& other, const SchemeContext& context) override;
    // The voxel-weighted means of the laws' stiffnesses (zero with a rigid
    // law) and compliances (zero with a soft law) of the formulation, the
    // reference field and this one handed to the laws.
    Voigt6x6 getCVoigtAverage(ElasticityHyperelasticityImage& reference, const SchemeContext& context) override;
    Voigt6x6 getCVoigtInverseAverage(ElasticityHyperelasticityImage& reference,
                                     const SchemeContext& context) override;
    // The increment step sets the mean from the step's load.
    bool incrementStepTakesLoad() const override { return true; }
    // The laws' tangent is taken at their current state.
    bool linearisedFormReadsCurrentState() const override { return true; }

    void setAuxiliaryField(std::shared_ptr<ElasticityHyperelasticityImage> field) override
    {
        m_auxiliary = std::move(field);
    }
    // The mean a load adds to a step: with a load of the solution quantity
    // -2 R E in the default scheme and beta R E in the general one (R the
    // negated reference matrix); a polarization or eigenstrain load is the
    // mean itself.
    void macroscopicMeanValue(const SchemeContext& context, const double* load, double* out) override;
    // The auxiliary field in the general scheme (made when there is none).
    ElasticityHyperelasticityImage* partnerField(const SchemeContext& context) override;
    void voxelPrimaryValue(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                           std::uint64_t z, const double* value, double* out) override;
    void voxelDualValue(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                        std::uint64_t z, const double* value, double* out) override;
    void convertToSolutionField(const SchemeContext& context) override;
    // The laws' response to the value (the previous value as history, zeros
    // without one), and their expansion about the base in the direction of
    // the increment (for an affine law the response of their sum).
    void evaluateMaterial(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                          std::uint64_t z, const double* previous, const double* value, double* out) override;
    void evaluateLinearizedMaterial(const SchemeContext& context, std::uint64_t q, std::uint64_t x, std::uint64_t y,
                                    std::uint64_t z, const double* previous, const double* base,
                                    const double* increment, double* out) override;
    // Every point replaced by its response with the previous field's values
    // as the laws' history (zeros without one), through the laws'
    // first-order form at them with useLinearized.
    void applySecondaryMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous) override;
    void applySecondaryMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                   bool useLinearized) override;
    // Every point replaced by its dual value in the same way (none with
    // singleStep); the stored duals of the solves.
    using ElasticityImage::applyMaterialLaw;
    void applyMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous, bool singleStep,
                          bool useLinearized) override;
    // The stress-type value of the laws' expansion about the base value c in
    // the direction of each increment d, in place of d: the polarization
    // twin's dual value R y + c, the eigenstrain twin's stress response y, y
    // the response through the increment. Unlike the strain and stress
    // fields, the twins answer the value itself, not its change from the
    // response at c. The step solution is saved first when its save is
    // pending; the buffer is left Derived.
    void applyIncrementalMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                     ElasticityHyperelasticityImage& base) override;
    using ElasticityHyperelasticityImage::computeEffectiveTensorByEnergy;
    using ElasticityHyperelasticityImage::computeEffectiveTensorByStrain;
    Voigt6x6 computeEffectiveTensorByEnergy(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                            const LoadCaseFiles& files, bool baseFlag,
                                            const StoredFieldFile& stored = {}) override;
    Voigt6x6 computeEffectiveTensorByStrain(const SchemeContext& context, const KeyWordsTessaro& keywords,
                                            const LoadCaseFiles& files, bool baseFlag,
                                            const StoredFieldFile& stored = {}) override;

    const IsotropicLinearElasticMaterial& handOverReference(const SchemeContext& context) override;

    void referenceTensorProduct(const Reference& reference, const double* v, double* out) const override;
    void referenceTensorProductAt(const PointSite& site, const Reference& reference, const double* v,
                                  double* out) const override;
    void pointResponse(const Reference& reference, const PointSite& site, const double* x,
                       double* out) const final;
    void pointDualValue(const Reference& reference, const PointSite& site, const double* x,
                        double* out) const override;
    void pointReflectedValue(const Reference& reference, const PointSite& site, const double* x,
                             double* out) const override;
    void pointResponseFromPrevious(const Reference& context, const Reference& reference, const PointSite& site,
                                   const double* p, const double* n, double* out, bool linearise) const final;
    void pointDualValueFromPrevious(const Reference& context, const Reference& reference, const PointSite& site,
                                    const double* p, const double* n, double* out, bool linearise) const override;
    void pointReflectedValueFromPrevious(const Reference& context, const Reference& reference,
                                         const PointSite& site, const double* p, const double* n, double* out,
                                         bool linearise) const override;
    void pointResponseToIncrement(const Reference& context, const Reference& reference, const PointSite& site,
                                  const double* p, const double* c, const double* d, double* out) const final;
    void pointDualValueToIncrement(const Reference& context, const Reference& reference, const PointSite& site,
                                   const double* p, const double* c, const double* d, double* out) const override;
    void pointReflectedValueToIncrement(const Reference& context, const Reference& reference,
                                        const PointSite& site, const double* p, const double* c, const double* d,
                                        double* out) const override;
    void applyGreenOperator(const SchemeContext& context) override;
    void applyGreenOperatorGeneral(const SchemeContext& context, ElasticityHyperelasticityImage& w) override;
    void prescribedMean(const SchemeContext& context, const double* load, std::uint64_t q, double* out) override;
    void prescribedMeanGeneral(const SchemeContext& context, ElasticityHyperelasticityImage& w, const double* load,
                               std::uint64_t q, double* out) override;
    void addExternalForce(const SchemeContext& context, FFTImage& strain) override;
    void addExternalForceGeneral(const SchemeContext& context, FFTImage& strain) override;

    void setTemperatureChanges(double step, double current) override
    {
        m_stepTemperature = step;
        m_temperature = current;
    }
    double setCaseConversionTemperature(const KeyWordsTessaro& keywords, int loadCase, bool base) override
    {
        const double kept = m_temperature;
        m_temperature = conversionTemperature(keywords, loadCase, base);
        return kept;
    }
    void restoreConversionTemperature(double kept) override { m_temperature = kept; }
    std::array<double, 6> computeEffectiveThermalExpansion(const SchemeContext& context,
                                                           const KeyWordsTessaro& keywords, const LoadCaseFiles& files,
                                                           bool baseFlag, const Voigt6x6& m,
                                                           const StoredFieldFile& stored = {}) override;

private:
    // add(F(f), x) at every point x of field: F(f) the force's strain for
    // the polarization, the stress C0 e_f for the eigenstrain.
    template <class Add>
    void forceResponse(const SchemeContext& context, FFTImage& strain, ElasticityHyperelasticityImage& field,
                       Add&& add);
    // One step with the force's strain when given: the general scheme adds
    // it to the responses before they are transformed, the default scheme
    // its term to the coefficients before the Green step.
    void schemeStep(const SchemeContext& context, const double* load, FFTImage* strain);
    // The increment step, with the force's strain as in schemeStep.
    void incrementStep(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                       ElasticityHyperelasticityImage& current, const double* load, FFTImage* strain);
    // The rest of a step once the point pass has run: the transform, the
    // Green step and the mean of the scheme, the transform back. With a
    // current auxiliary field (general scheme) the auxiliary field holds it
    // added while its mean is formed and the Green step runs. The default
    // scheme adds the force's term (strain given) before its Green step.
    void transformedStep(const SchemeContext& context, const double* load,
                         ElasticityHyperelasticityImage* currentAuxiliary = nullptr, FFTImage* strain = nullptr);
    // The temperature at which the stored values of load case k (less those
    // of the step with a base) turn into their quantities: the increment in
    // the thermal case, and the step's without a base.
    double conversionTemperature(const KeyWordsTessaro& keywords, int loadCase, bool base) const;
    // R of the reference: kept for the one the laws were handed (the point
    // operations run once per point), formed in scratch for another.
    const Voigt6x6& referenceMatrixOf(const Reference& reference, Voigt6x6& scratch) const;
    ElasticityHyperelasticityImage& workField();
    ElasticityHyperelasticityImage& auxiliaryField();

    IsotropicLinearElasticMaterial m_lawReference;
    Voigt6x6 m_referenceMatrix = Voigt6x6::Zero();
    double m_lambda0 = 0.0, m_mu0 = 0.0;
    bool m_referenceSet = false;
    double m_stepTemperature = 0.0, m_temperature = 0.0;
    std::shared_ptr<ElasticityHyperelasticityImage> m_auxiliary;
    std::unique_ptr<ElasticityHyperelasticityImage> m_work;
};

// The unknown is a polarization: strain-like, the stiffness first.
class PolarizationImage : public PolarizationEigenstrainTwin<true>
{
public:
    using PolarizationEigenstrainTwin::PolarizationEigenstrainTwin;
    PolarizationImage& operator=(const double& value)
    {
        PolarizationEigenstrainImage::operator=(value);
        return *this;
    }
    std::string getMaterialTensorName() const override { return "Stiffness"; }
    std::string getDualMaterialTensorName() const override { return "Compliance"; }
    std::string getFieldName() const override { return "Strain"; }
    std::string getDualFieldName() const override { return "Stress"; }
    bool isStrainBased() const override { return true; }
    std::string getThermalFieldName() const override { return "ThermalStress"; }
    std::string getDualThermalFieldName() const override { return "ThermalExpansion"; }
};

// The unknown is an eigenstrain: stress-like, the compliance first.
class EigenstrainImage : public PolarizationEigenstrainTwin<false>
{
public:
    using PolarizationEigenstrainTwin::PolarizationEigenstrainTwin;
    EigenstrainImage& operator=(const double& value)
    {
        PolarizationEigenstrainImage::operator=(value);
        return *this;
    }
    std::string getMaterialTensorName() const override { return "Compliance"; }
    std::string getDualMaterialTensorName() const override { return "Stiffness"; }
    std::string getFieldName() const override { return "Stress"; }
    std::string getDualFieldName() const override { return "Strain"; }
    bool isStrainBased() const override { return false; }
    std::string getThermalFieldName() const override { return "ThermalExpansion"; }
    std::string getDualThermalFieldName() const override { return "ThermalStress"; }
};

extern template class PolarizationEigenstrainTwin<true>;
extern template class PolarizationEigenstrainTwin<false>;

// The laws of the present colours for the polarization (strainBased) or
// eigenstrain scheme: affine-linear laws (thermal expansion included), soft
// phases in the polarization and rigid ones in the eigenstrain scheme, and
// small-strain laws that are not linear (marked so; their matrices are the
// start tangents useStartTangents sets). A colour without a law, a
// composite law or one without a small-strain form ends the run naming it.
void fillPolarizationSchemeLaws(SchemeContext& context, const MaterialVector& materials,
                                const MaterialColours& colours);

// The isotropic reference medium of the polarization (strainBased) or
// eigenstrain scheme from the Mandel eigenvalue bounds of the present laws
// that are neither rigid nor soft: the stiffness's for the polarization,
// taken from above, the compliance's for the eigenstrain, from below. Sets
// context.reference to the positive constants and writes the reference
// block with "Noisy".
void setupPolarizationReferenceMaterial(SchemeContext& context, const KeyWordsTessaro& keywords, std::ostream& out);

}  // namespace tessaro::fft
