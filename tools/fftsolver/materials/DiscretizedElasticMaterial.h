#pragma once

#include "tools/fftsolver/kernels/ImageViews.h"
#include "tools/fftsolver/materials/DiscretizedMaterial.h"
#include "tools/fftsolver/tensors/Matrix9x9.h"
#include "tools/fftsolver/tensors/Tensor3x3.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"
#include "tools/fftsolver/tensors/VoigtVector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::fft {

class DataWriter;
class InternalVariables;
class IsotropicLinearElasticMaterial;

// The one interface of every elastic law: the solution fields of the five
// formulations (Strain, Stress, Polarization, Eigenstrain,
// DeformationGradient) evaluate a law point by point through it, the
// material table broadcasts run-wide values and asks capability questions.
//
// Conventions. (q, x, y, z): integration point q of the first rule in voxel
// (x, y, z), x inside the process's slab. Voigt vectors in the order 11, 22,
// 33, 23, 13, 12; strain-type ones carry engineering shear. 3x3 tensors and
// 9x9 matrices row by row (pair (i, j) at 3i + j). Reference inputs (Eref,
// Sref, ...) are the state the scheme linearises about; laws without memory
// ignore them. The reference material is the isotropic law of the scheme
// (C0, D0 = C0^-1); the context value in front of it in the Polarization
// and Eigenstrain reference, increment and life-cycle forms is of the same
// kind, is passed on unchanged and read by no law.
//
// Defaults: an operation a law must supply for a formulation but does not
// ends the run with a message naming it (thrown as the solver's fatal error,
// so inside a parallel region it is reported after the region; exit 1).
// Everything else has a body built from the other operations. The
// evaluations are called from many threads at once for different points:
// laws keep point state only in storage addressed by (q, x, y, z).
//
// The operations are overloaded by form (state, reference, increment,
// thermal); a law that overrides one form of a name writes
// `using DiscretizedElasticMaterial::<name>;` to keep the others visible.
class DiscretizedElasticMaterial : public DiscretizedMaterial
{
public:
    using Index = std::uint64_t;
    using Reference = IsotropicLinearElasticMaterial;
    using Colours = std::vector<unsigned char>;

    DiscretizedElasticMaterial();
    DiscretizedElasticMaterial(std::string name, int colour, Geometry* geometry, const KeywordsElasticity* keywords,
                               RulePtr firstRule, RulePtr secondRule);
    ~DiscretizedElasticMaterial() override = default;

    // ---- life cycle and identity -------------------------------------
    // Runs once the table of laws is complete (a hybrid law collects its
    // members' answers here); `initialize` runs earlier, after the
    // orientations are read.
    virtual void prepare() {}
    bool isHybrid() const override { return false; }
    // Result fields of the law: sets, field names and unit texts in parallel.
    virtual void getOutputVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names,
                                    std::vector<std::string>& units);
    // Sets to save for a restart, with their names.
    virtual void getRestartVariables(std::vector<InternalVariables*>& sets, std::vector<std::string>& names);

    // ---- capability queries ------------------------------------------
    virtual bool allowsSmallDeformations() const = 0;
    virtual bool allowsLargeDeformations() const = 0;
    // Linear laws (also those hyperelastic in the DeformationGradient form);
    // false for laws with memory.
    virtual bool isLinearElastic() const = 0;
    virtual bool isHeatLaw() const { return false; }
    // Linear without offset in that formulation.
    virtual bool isLinearStrain() const = 0;
    virtual bool isLinearStress() const = 0;
    virtual bool isLinearPolarization() const = 0;
    virtual bool isLinearEigenstrain() const = 0;
    virtual bool isLinearDeformationGradient() const = 0;
    // Linear plus a constant (a constant tangent).
    virtual bool isAffineLinearStrain() const = 0;
    virtual bool isAffineLinearStress() const = 0;
    virtual bool isAffineLinearPolarization() const = 0;
    virtual bool isAffineLinearEigenstrain() const = 0;
    virtual bool isAffineLinearDeformationGradient() const = 0;
    virtual bool hasStressAtZeroStrain() const { return false; }
    // A nonzero second Piola-Kirchhoff stress at F = I.
    virtual bool hasStressAtZeroDeformation() const { return false; }
    virtual bool hasStrainAtZeroStress() const { return false; }
    // Zero stiffness (a pore).
    virtual bool isSoft() const = 0;
    // Poisson's ratio 0.5, or rigid.
    virtual bool isIncompressible() const = 0;
    virtual bool isRigid() const = 0;
    virtual bool isIsotropic() const = 0;
    // At most two orientation angles are needed (isotropic included).
    virtual bool isTransversalIsotropic() const { return true; }
    virtual bool isBoundsPreservingMixing() const { return false; }
    virtual bool isAnisotropic() const { return !isIsotropic(); }
    virtual bool isMixedHybrid() const { return false; }
    virtual bool isRotatedLaminateMixing() const { return false; }
    virtual bool hasThermalExpansion() const { return false; }

    // ---- internal variables, per formulation -------------------------
    virtual bool hasInternalVariablesStrain() const;
    virtual bool hasInternalVariablesStress() const;
    virtual bool hasInternalVariablesPolarization() const;
    virtual bool hasInternalVariablesEigenstrain() const;
    virtual bool hasInternalVariablesDeformationGradient() const;
    // Doubles stored per voxel (the table multiplies by the colour's voxel
    // count for its memory estimate); the flag is passed through.
    virtual std::uint64_t totalNumberOfInternalVariablesPerVoxelStrain(unsigned char flag) const;
    virtual std::uint64_t totalNumberOfInternalVariablesPerVoxelStress(unsigned char flag) const;
    virtual std::uint64_t totalNumberOfInternalVariablesPerVoxelPolarization(unsigned char flag) const;
    virtual std::uint64_t totalNumberOfInternalVariablesPerVoxelEigenstrain(unsigned char flag) const;
    virtual std::uint64_t totalNumberOfInternalVariablesPerVoxelDeformationGradient(unsigned char flag) const;
    // Sizes the sets for the law's voxels and those of the given (hybrid)
    // colours.
    virtual void initInternalVariablesStrain(const Colours& colours);
    virtual void initInternalVariablesStress(const Colours& colours);
    virtual void initInternalVariablesPolarization(const Colours& colours);
    virtual void initInternalVariablesEigenstrain(const Colours& colours);
    virtual void initInternalVariablesDeformationGradient(const Colours& colours);
    // Reads the formulation's variables from named fields of an image-data
    // file; nothing by default.
    virtual void loadInternalVariablesStrain(const std::string& path);
    virtual void loadInternalVariablesStress(const std::string& path);
    virtual void loadInternalVariablesPolarization(const std::string& path);
    virtual void loadInternalVariablesEigenstrain(const std::string& path);
    virtual void loadInternalVariablesDeformationGradient(const std::string& path);
    // Start values of one point.
    virtual void initializeInternalVariablesStrain(Index q, Index x, Index y, Index z);
    virtual void initializeInternalVariablesStress(Index q, Index x, Index y, Index z);
    virtual void initializeInternalVariablesPolarization(Index q, Index x, Index y, Index z);
    virtual void initializeInternalVariablesEigenstrain(Index q, Index x, Index y, Index z);
    virtual void initializeInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z);
    // Stores the converged solution of a point.
    virtual void updateInternalSolutionStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                              const VoigtVector& E);
    virtual void updateInternalSolutionStress(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                              const VoigtVector& S);
    virtual void updateInternalSolutionPolarization(const Reference& context, const Reference& reference, Index q,
                                                    Index x, Index y, Index z, const VoigtVector& tauRef,
                                                    const VoigtVector& tau);
    virtual void updateInternalSolutionEigenstrain(const Reference& context, const Reference& reference, Index q,
                                                   Index x, Index y, Index z, const VoigtVector& etaRef,
                                                   const VoigtVector& eta);
    virtual void updateInternalSolutionDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                           const Tensor3x3& F);
    // Advances a point's variables to the converged state.
    virtual void updateInternalVariablesStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                               const VoigtVector& E);
    virtual void updateInternalVariablesStress(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                               const VoigtVector& S);
    virtual void updateInternalVariablesPolarization(const Reference& context, const Reference& reference, Index q,
                                                     Index x, Index y, Index z, const VoigtVector& tauRef,
                                                     const VoigtVector& tau);
    virtual void updateInternalVariablesEigenstrain(const Reference& context, const Reference& reference, Index q,
                                                    Index x, Index y, Index z, const VoigtVector& etaRef,
                                                    const VoigtVector& eta);
    virtual void updateInternalVariablesDeformationGradient(Index q, Index x, Index y, Index z,
                                                            const Tensor3x3& Fref, const Tensor3x3& F);
    virtual void initLinearizationStrain();
    virtual void initLinearizationStress();
    virtual void initLinearizationPolarization();
    virtual void initLinearizationEigenstrain();
    virtual void initLinearizationDeformationGradient();
    // The laws that also answer inside composite voxels size their stores for
    // the voxels of those colours too.
    virtual void initLinearizationStrain(const Colours& hybridColours)
    {
        (void)hybridColours;
        initLinearizationStrain();
    }
    virtual void initLinearizationStress(const Colours& hybridColours)
    {
        (void)hybridColours;
        initLinearizationStress();
    }
    virtual void initLinearizationDeformationGradient(const Colours& hybridColours)
    {
        (void)hybridColours;
        initLinearizationDeformationGradient();
    }
    // Re-linearises a point at the given state.
    virtual void updateLinearizationStrain(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                           const VoigtVector& E);
    virtual void updateLinearizationStress(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                           const VoigtVector& S);
    virtual void updateLinearizationPolarization(const Reference& context, const Reference& reference, Index q,
                                                 Index x, Index y, Index z, const VoigtVector& tauRef,
                                                 const VoigtVector& tau);
    virtual void updateLinearizationEigenstrain(const Reference& context, const Reference& reference, Index q,
                                                Index x, Index y, Index z, const VoigtVector& etaRef,
                                                const VoigtVector& eta);
    virtual void updateLinearizationDeformationGradient(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                                        const Tensor3x3& F);

    // Lets the law cache matrices that depend on the reference material.
    virtual void setReferenceMaterial(const Reference& reference);

    // ---- small-strain evaluations ------------------------------------
    // State forms.
    virtual void S(Index q, Index x, Index y, Index z, const VoigtVector& E, VoigtVector& out) = 0;
    virtual void E(Index q, Index x, Index y, Index z, const VoigtVector& S, VoigtVector& out) = 0;
    // Strain of a polarization tau: C(E) - C0 E = tau.
    virtual void EPolarization(const Reference& reference, Index q, Index x, Index y, Index z,
                               const VoigtVector& tau, VoigtVector& out) = 0;
    // Stress of an eigenstrain eta: D(S) - D0 S = eta.
    virtual void SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z,
                              const VoigtVector& eta, VoigtVector& out) = 0;
    // Reference forms.
    virtual void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
                   VoigtVector& out) = 0;
    virtual void E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S,
                   VoigtVector& out) = 0;
    virtual void EPolarization(const Reference& context, const Reference& reference, Index q, Index x, Index y,
                               Index z, const VoigtVector& tauRef, const VoigtVector& tau, VoigtVector& out) = 0;
    virtual void SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y,
                              Index z, const VoigtVector& etaRef, const VoigtVector& eta, VoigtVector& out) = 0;
    // Tangent stiffness and compliance of a point.
    virtual VoigtMatrix getCVoigtOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Eref,
                                         const VoigtVector& E) = 0;
    virtual VoigtMatrix getCVoigtInverseOfVoxel(Index q, Index x, Index y, Index z, const VoigtVector& Sref,
                                                const VoigtVector& S);
    // (C - C0)^-1 and (D - D0)^-1 of a point.
    virtual VoigtMatrix getCVoigtMinusC0Inverse(const Reference& context, const Reference& reference, Index q,
                                                Index x, Index y, Index z, const VoigtVector& inputRef,
                                                const VoigtVector& input);
    virtual VoigtMatrix getDVoigtMinusD0Inverse(const Reference& context, const Reference& reference, Index q,
                                                Index x, Index y, Index z, const VoigtVector& inputRef,
                                                const VoigtVector& input);
    // Increment forms: the first-order expansion about the input, the
    // reference form plus the tangent times the increment (the increment is
    // not added to the input before the evaluation).
    virtual void S(Index q, Index x, Index y, Index z, const VoigtVector& Eref, const VoigtVector& E,
                   const VoigtVector& dE, VoigtVector& out);
    virtual void E(Index q, Index x, Index y, Index z, const VoigtVector& Sref, const VoigtVector& S,
                   const VoigtVector& dS, VoigtVector& out);
    virtual void EPolarization(const Reference& context, const Reference& reference, Index q, Index x, Index y,
                               Index z, const VoigtVector& tauRef, const VoigtVector& tau, const VoigtVector& dTau,
                               VoigtVector& out);
    virtual void SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y,
                              Index z, const VoigtVector& etaRef, const VoigtVector& eta, const VoigtVector& dEta,
                              VoigtVector& out);

    // ---- large-deformation evaluations -------------------------------
    // (F^T F - I) / 2; the colour is not read.
    virtual void greenLagrangeStrain(unsigned char phase, Index q, Index x, Index y, Index z, const Tensor3x3& F,
                                     Tensor3x3& out);
    virtual void SecondPKOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& F, Tensor3x3& out);
    virtual void SecondPKOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F,
                                       Tensor3x3& out);
    virtual Matrix9x9 dSdEOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& Fref,
                                        const Tensor3x3& F);
    // Of the Green-Lagrange strain; the state form passes a zero reference.
    virtual void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& E, Tensor3x3& out);
    virtual void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                          Tensor3x3& out);
    virtual Matrix9x9 dSdE(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E);
    virtual void SecondPK(Index q, Index x, Index y, Index z, const Tensor3x3& Eref, const Tensor3x3& E,
                          const Tensor3x3& dE, Tensor3x3& out);
    // P = F S.
    virtual void FirstPK(Index q, Index x, Index y, Index z, const Tensor3x3& F, Tensor3x3& out);
    virtual void FirstPK(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F,
                         Tensor3x3& out);
    // dP/dF_(iJ),(kL) = delta_ik S_JL + F_iM C_(MJ),(NL) F_kN.
    virtual void dPdF(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F, Matrix9x9& out);

    // ---- thermal forms -----------------------------------------------
    // The thermal strain at temperature T.
    virtual void thermalStrain(Index q, Index x, Index y, Index z, double T, VoigtVector& out);
    virtual void thermalStrain(Index q, Index x, Index y, Index z, double T, Tensor3x3& out);
    // Phase forms take the colour of a material inside a hybrid voxel; any
    // other law answers for the voxel. The stress forms evaluate at the
    // mechanical strain E - eps_th(T); Tref is passed on, not read.
    virtual void phaseS(unsigned char phase, Index q, Index x, Index y, Index z, double T, const VoigtVector& E,
                        VoigtVector& out);
    virtual void S(Index q, Index x, Index y, Index z, double T, const VoigtVector& E, VoigtVector& out);
    virtual void phaseS(unsigned char phase, Index q, Index x, Index y, Index z, double Tref, double T,
                        const VoigtVector& Eref, const VoigtVector& E, VoigtVector& out);
    virtual void S(Index q, Index x, Index y, Index z, double Tref, double T, const VoigtVector& Eref,
                   const VoigtVector& E, VoigtVector& out);
    virtual void phaseS(unsigned char phase, Index q, Index x, Index y, Index z, double Tref, double T,
                        const VoigtVector& Eref, const VoigtVector& E, const VoigtVector& dE, VoigtVector& out);
    // The strain of the phase; the input itself for a law that is not hybrid.
    virtual void phaseStrain(unsigned char phase, Index q, Index x, Index y, Index z, double Tref, double T,
                             const VoigtVector& Eref, const VoigtVector& E, VoigtVector& out);
    // Strain forms: the mechanical strain plus eps_th(T).
    virtual void phaseE(unsigned char phase, Index q, Index x, Index y, Index z, double T, const VoigtVector& S,
                        VoigtVector& out);
    virtual void phaseE(unsigned char phase, Index q, Index x, Index y, Index z, double T, const VoigtVector& Sref,
                        const VoigtVector& S, VoigtVector& out);
    virtual void phaseE(unsigned char phase, Index q, Index x, Index y, Index z, double T, const VoigtVector& Sref,
                        const VoigtVector& S, const VoigtVector& dS, VoigtVector& out);
    // At E(F) - eps_th(T); the state form is the reference form with
    // Tref = T and Fref = F.
    virtual void SecondPKOfDeformation(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F,
                                       Tensor3x3& out);
    virtual void SecondPKOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T,
                                       const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& out);
    virtual void phaseSecondPK(unsigned char phase, Index q, Index x, Index y, Index z, double T, const Tensor3x3& F,
                               Tensor3x3& out);
    virtual void phaseSecondPK(unsigned char phase, Index q, Index x, Index y, Index z, double Tref, double T,
                               const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& out);
    virtual Matrix9x9 dSdEOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T,
                                        const Tensor3x3& Fref, const Tensor3x3& F);
    // S(E(Fref), E') + dSdE(E(Fref), E') (E(F + dF) - E(F)), E' = E(F) - eps_th(T).
    virtual void SecondPKOfDeformation(Index q, Index x, Index y, Index z, double Tref, double T,
                                       const Tensor3x3& Fref, const Tensor3x3& F, const Tensor3x3& dF,
                                       Tensor3x3& out);
    virtual void phaseSecondPK(unsigned char phase, Index q, Index x, Index y, Index z, double Tref, double T,
                               const Tensor3x3& Fref, const Tensor3x3& F, const Tensor3x3& dF, Tensor3x3& out);
    virtual void FirstPK(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F, Tensor3x3& out);
    virtual void FirstPK(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fref,
                         const Tensor3x3& F, Tensor3x3& out);
    virtual void dPdF(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fref,
                      const Tensor3x3& F, Matrix9x9& out);

    // ---- stiffness queries, means and eigenvalue extremes ------------
    // The law's constant stiffness and compliance, where it has one.
    virtual VoigtMatrix getCVoigt() const;
    virtual VoigtMatrix getCVoigtInverse() const;
    // For the volume bounds: the stiffness (compliance) of a law that turns
    // per voxel, its turned matrices weighted by the voxel count of each
    // orientation; empty for a law of one matrix.
    virtual std::optional<VoigtMatrix> orientationWeightedStiffness() const { return std::nullopt; }
    virtual std::optional<VoigtMatrix> orientationWeightedCompliance() const { return std::nullopt; }
    // Means over the law's voxels: sum of w_q M over its points divided by
    // its voxel count; the first field gives the reference input, the
    // second the input. Stiffness means of a rigid law and compliance means
    // of a soft one are zero.
    virtual VoigtMatrix getCVoigtAverageStrain(const FieldView& reference, const FieldView& field);
    virtual VoigtMatrix getCVoigtInverseAverageStrain(const FieldView& reference, const FieldView& field);
    virtual VoigtMatrix getCVoigtInverseAverageStress(const FieldView& reference, const FieldView& field);
    virtual VoigtMatrix getCVoigtAverageStress(const FieldView& reference, const FieldView& field);
    // Zero matrices; the fields are not read.
    virtual VoigtMatrix getCVoigtAveragePolarization(const FieldView& reference, const FieldView& field);
    virtual VoigtMatrix getCVoigtInverseAveragePolarization(const FieldView& reference, const FieldView& field);
    virtual VoigtMatrix getCVoigtInverseAverageEigenstrain(const FieldView& reference, const FieldView& field);
    virtual VoigtMatrix getCVoigtAverageEigenstrain(const FieldView& reference, const FieldView& field);
    // Extreme eigenvalues of the Mandel form of the point stiffness
    // (compliance) over the law's points. Start values: the largest double
    // for the minimum, the lowest double for the maximum.
    virtual void getMinMaxEigenvalueStrain(const FieldView& reference, const FieldView& field, double& minimum,
                                           double& maximum);
    virtual void getMinMaxEigenvalueStress(const FieldView& reference, const FieldView& field, double& minimum,
                                           double& maximum);
    virtual void getMinMaxEigenvaluePolarisation(const FieldView& reference, const FieldView& field,
                                                 double& minimum, double& maximum);
    virtual void getMinMaxEigenvalueEigenstrain(const FieldView& reference, const FieldView& field, double& minimum,
                                                double& maximum);

    // Virtual so that a law can work out its step constants once per step
    // rather than at every point.
    virtual void setTimeIncrement(double dt) { m_timeIncrement = dt; }

    // ---- non-virtual -------------------------------------------------
    double getTimeIncrement() const { return m_timeIncrement; }
    void setLoadStep(std::int64_t step) { m_loadStep = step; }
    std::int64_t getLoadStep() const { return m_loadStep; }

    // The Voigt thermal strain at T = 1.
    void thermalExpansionCoefficients(Index q, Index x, Index y, Index z, VoigtVector& out);
    static double determinant(const Tensor3x3& F);
    static Tensor3x3 greenLagrangeStrain(const Tensor3x3& F);
    // sigma = F S F^T / det F with S of the matching SecondPKOfDeformation.
    void cauchyStress(Index q, Index x, Index y, Index z, const Tensor3x3& F, Tensor3x3& out);
    void cauchyStress(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F, Tensor3x3& out);
    void cauchyStress(Index q, Index x, Index y, Index z, double T, const Tensor3x3& F, Tensor3x3& out);
    void cauchyStress(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fref,
                      const Tensor3x3& F, Tensor3x3& out);

    // Thermal and increment forms built from the virtual operations.
    // Strain outputs: the mechanical form plus eps_th(T).
    void E(Index q, Index x, Index y, Index z, double T, const VoigtVector& S, VoigtVector& out);
    void E(Index q, Index x, Index y, Index z, double T, const VoigtVector& Sref, const VoigtVector& S,
           VoigtVector& out);
    void E(Index q, Index x, Index y, Index z, double T, const VoigtVector& Sref, const VoigtVector& S,
           const VoigtVector& dS, VoigtVector& out);
    // The increment form at E - eps_th(T). Virtual for the composite laws,
    // whose members expand each in their own part of the voxel.
    virtual void S(Index q, Index x, Index y, Index z, double Tref, double T, const VoigtVector& Eref,
                   const VoigtVector& E, const VoigtVector& dE, VoigtVector& out);
    // At the mechanical Green-Lagrange strain E - eps_th(T).
    void SecondPK(Index q, Index x, Index y, Index z, double T, const Tensor3x3& E, Tensor3x3& out);
    void SecondPK(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Eref,
                  const Tensor3x3& E, Tensor3x3& out);
    Matrix9x9 dSdE(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Eref,
                   const Tensor3x3& E);
    // At eta - eps_th(T).
    void SEigenstrain(const Reference& reference, Index q, Index x, Index y, Index z, double T,
                      const VoigtVector& eta, VoigtVector& out);
    void SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                      double Tref, double T, const VoigtVector& etaRef, const VoigtVector& eta, VoigtVector& out);
    void SEigenstrain(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                      double Tref, double T, const VoigtVector& etaRef, const VoigtVector& eta,
                      const VoigtVector& dEta, VoigtVector& out);
    // tau + C0 eps_th(T) evaluated, then eps_th(T) added to the strain.
    void EPolarization(const Reference& reference, Index q, Index x, Index y, Index z, double T,
                       const VoigtVector& tau, VoigtVector& out);
    void EPolarization(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                       double T, const VoigtVector& tauRef, const VoigtVector& tau, VoigtVector& out);
    void EPolarization(const Reference& context, const Reference& reference, Index q, Index x, Index y, Index z,
                       double T, const VoigtVector& tauRef, const VoigtVector& tau, const VoigtVector& dTau,
                       VoigtVector& out);
    // S(E(Fref), E(F)) + dSdE(E(Fref), E(F)) (E(F + dF) - E(F)).
    void SecondPKOfDeformation(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F,
                               const Tensor3x3& dF, Tensor3x3& out);
    // P(Fref, F) + dPdF(Fref, F) dF, and its thermal twin (the one the
    // DeformationGradient fields use).
    void FirstPK(Index q, Index x, Index y, Index z, const Tensor3x3& Fref, const Tensor3x3& F, const Tensor3x3& dF,
                 Tensor3x3& out);
    void FirstPK(Index q, Index x, Index y, Index z, double Tref, double T, const Tensor3x3& Fref,
                 const Tensor3x3& F, const Tensor3x3& dF, Tensor3x3& out);

    // ---- over all voxels of the law, and files -----------------------
    // Dispatch by the keyword table's problem formulation; an unknown name
    // ends the run ("Unknwon problem formulation <name>"), except for
    // isLinear and isAffineLinear, which answer false.
    void initInternalVariables(const KeywordsElasticity& keywords, const Colours& colours);
    void initializeInternalVariables(const KeywordsElasticity& keywords);
    void loadInternalVariables(const std::string& path, const KeywordsElasticity& keywords);
    bool hasInternalVariables(const KeywordsElasticity& keywords) const;
    bool isLinear(const KeywordsElasticity& keywords) const;
    bool isAffineLinear(const KeywordsElasticity& keywords) const;
    // initializeInternalVariablesX at every point of the law's voxels, when
    // the law has internal variables in that formulation.
    void initializeInternalVariablesStrain();
    void initializeInternalVariablesStress();
    void initializeInternalVariablesPolarization();
    void initializeInternalVariablesEigenstrain();
    void initializeInternalVariablesDeformationGradient();
    // n zero doubles per point of the first rule for every voxel of the
    // law's colour (after the given colours).
    void sizeInternalVariables(InternalVariables& set, std::uint64_t n);
    void sizeInternalVariables(InternalVariables& set, std::uint64_t n, const Colours& colours);
    // Registers the output sets with a writer; the two flags are passed on
    // (symmetric sets as full tensors, on the structure's grid).
    void addOutputVariables(DataWriter& writer, int asFullTensor, int onOriginalGrid);
    bool fileHasOutputVariables(const std::string& path);
    // Restart files "<path without extension>_<set>_<colour>.<extension>";
    // reading takes ".zuz" files of the sets or fields of a ".vti" file.
    void readRestartVariables(const std::string& path);
    void writeRestartVariables(const std::string& path);
    // The files writeRestartVariables writes for the path (none for a law
    // whose colour is absent).
    std::vector<std::string> restartVariableFiles(const std::string& path);
    // Means over DeformationGradient fields: dSdEOfDeformation (or its
    // inverse) reduced to Voigt form; zero for a rigid (soft) law.
    VoigtMatrix getCVoigtAverageDeformationGradient(const FieldView& reference, const FieldView& field);
    VoigtMatrix getCVoigtInverseAverageDeformationGradient(const FieldView& reference, const FieldView& field);
    // Extreme eigenvalues of dPdF over the law's points.
    void getMinMaxEigenvalueDeformationGradient(const FieldView& reference, const FieldView& field, double& minimum,
                                                double& maximum);
    // Extremes of the square roots of the eigenvalues of (F^T F)^-1; the
    // first argument is not read.
    void getMinMaxStretchDeformationGradient(const FieldView& unused, const FieldView& field, double& minimum,
                                             double& maximum);

protected:
    // The run ends with the message (exit 1), after a line break unless
    // told otherwise.
    [[noreturn]] static void stop(const std::string& message, bool leadingLineBreak = true);
    // "The function <name>() has not be implemented for all used materials!"
    // ("(...)" when the operation takes arguments).
    [[noreturn]] static void missing(const char* operation, bool withArguments);

    double m_timeIncrement = 0.0;
    std::int64_t m_loadStep = 0;
};

}  // namespace tessaro::fft
