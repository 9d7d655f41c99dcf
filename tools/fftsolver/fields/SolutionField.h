#pragma once

#include "tools/fftsolver/fields/ElasticityLaplaceStokesBrinkmanImage.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tessaro::fft {

class SchemeContext;

// What the buffer of a solution field holds at the moment. Only Solution
// (outside load-case mode) and LoadCaseSolution (inside it) are the solve's
// own values; any other state is reloaded from the field's file before the
// solution is used again.
enum class BufferState : int {
    Solution = 0,
    LoadCaseSolution = 1,
    Divergence = 2,
    Displacement = 3,
    Derived = 4,
};

// The run's counters, shared by every solution field: one per scheme
// iteration, per Newton-Raphson step and per application of a scheme step.
struct RunCounters
{
    std::uint64_t iterationCounter = 0;
    std::uint64_t newtonRaphsonStepCounter = 0;
    std::uint64_t matrixVectorProductCounter = 0;
};
RunCounters& runCounters();

// The two costs the run log writes per step, read and zeroed.
inline std::uint64_t getNewtonRaphsonStepCount() { return runCounters().newtonRaphsonStepCounter; }
inline void resetNewtonRaphsonStepCount() { runCounters().newtonRaphsonStepCounter = 0; }
inline std::uint64_t getOperatorApplicationCount() { return runCounters().matrixVectorProductCounter; }
inline void resetOperatorApplicationCount() { runCounters().matrixVectorProductCounter = 0; }

// A solution or work field of the elasticity solver: the components of the
// formulation at every point of the primary integration rule, the buffer
// bookkeeping that lets the solve park its solution in files while the
// buffer holds other data, and the scheme operations of the formulation.
// Zero extents give no storage. The names of the effective matrices the
// field's homogenisation yields depend on whether its unknown is a strain or
// a stress.
class SolutionField : public ElasticityLaplaceStokesBrinkmanImage
{
public:
    SolutionField(std::uint64_t components, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                  std::shared_ptr<const QuadratureRule> ruleA, std::shared_ptr<const QuadratureRule> ruleB,
                  const std::string& name);

    const std::string& name() const { return label(); }

    virtual const char* firstMatrixName() const = 0;
    virtual const char* secondMatrixName() const = 0;
    virtual const char* firstThermalName() const = 0;
    virtual const char* secondThermalName() const = 0;
    virtual bool isStrainBased() const = 0;

    // Buffer bookkeeping.
    BufferState bufferState() const { return m_state; }
    void setBufferState(BufferState state) { m_state = state; }
    bool loadCaseMode() const { return m_loadCaseMode; }
    // Names the step file; saves the buffer there now or marks the save
    // pending. Clears the load-case mode.
    void setStepFile(const std::string& fileName, bool saveNow);
    const std::string& stepFile() const { return m_stepFile; }
    bool stepSavePending() const { return m_stepSavePending; }
    void flushPendingStepSave();
    // Reloads the step solution unless the buffer holds it.
    bool applyPendingUpdate();
    // The same in load-case mode for the load-case file.
    bool ensureSolutionInBuffer();
    // The step's solution back in the buffer, in load-case mode too.
    void restoreStepSolution();
    void saveLoadCaseSolution(const std::string& fileName);
    const std::string& loadCaseFile() const { return m_loadCaseFile; }
    void updateElasticity(double start, double end)
    {
        m_stepStart = start;
        m_stepEnd = end;
    }
    void getStepTimes(double& start, double& end) const
    {
        start = m_stepStart;
        end = m_stepEnd;
    }
    double cachedValue() const { return m_cachedValue; }
    void setCachedValue(double v) { m_cachedValue = v; }

    // Quadrature-weighted sums over every voxel, point and component of the
    // squares of this field and of its products with another of the layout.
    double totalWeightedComponentSum();
    double totalWeightedInnerProduct(SolutionField& other);

    // The scheme operations; a formulation without them ends the run.
    // One basic-scheme step of the linear problem under the macroscopic load
    // (componentsPerPoint values), in place.
    virtual void linearSchemeStep(const SchemeContext& context, const double* load);
    // The same with a zero load.
    void applyLinearSchemeStepUnloaded(const SchemeContext& context);
    // 0 for strain-type fields.
    virtual void resetToZeroLoad();
    // Quadrature-weighted sum of the squared distance from the zero-load state.
    virtual double squaredDistanceFromZeroLoad();
    // Every point value replaced by the material response (the dual field).
    virtual void convertToDualField(const SchemeContext& context);
    // The quadrature-weighted sum of squares of the stress the field stands
    // for (the field itself when it is a stress).
    virtual double stressConvergenceMeasure(const SchemeContext& context);

    // The sweeps that hand the field to the laws of its voxels.
    // The volume average of the laws' stiffnesses (compliances for a stress
    // field), each law's average weighted by its voxel count; zero when a
    // rigid law is present. The reference field and this one go to the laws.
    virtual Voigt6x6 getCVoigtAverage(SolutionField& reference, const SchemeContext& context);
    // The internal variables of every point whose law keeps them, from this
    // field and the other (zeros in its place with zeroOther).
    virtual void updateInternalVariables(SolutionField& other, bool zeroOther, const SchemeContext& context);
    // The linearisation of the laws that are not linear in the formulation.
    virtual void initMaterialStates(const SchemeContext& context);
    virtual void updateLinearizations(SolutionField& other, const SchemeContext& context);

    // The scheme operations of nonlinear laws. `previous` is the previous
    // step's field, the laws' reference (null reads as zeros).
    // One basic-scheme step under the load with the laws' responses relative
    // to the previous field, in place.
    virtual void nonlinearSchemeStep(const SchemeContext& context, SolutionField* previous, const double* load);
    // The laws' current (uncommitted) states from this field.
    virtual void updateMaterialStates(SolutionField* previous, const SchemeContext& context);
    // One basic-scheme step of the problem linearised at `current`, in place
    // on this correction field: the polarization is the laws' stress at the
    // current field plus their tangent's answer to the correction, and the
    // mean is zero, since the current field already carries the load.
    virtual void linearizedSchemeStep(const SchemeContext& context, SolutionField* previous,
                                      SolutionField& current);
    // Every value set to the other field's (same layout) or increased by it.
    void copyValuesFrom(SolutionField& other);
    void addValuesOf(SolutionField& other);

private:
    BufferState m_state = BufferState::Solution;
    bool m_loadCaseMode = false;
    bool m_stepSavePending = false;
    std::string m_stepFile;
    std::string m_loadCaseFile;
    double m_stepStart = 0.0;
    double m_stepEnd = 0.0;
    double m_cachedValue = 0.0;
};

// Unknowns that are strains: the stiffness is homogenised first.
class StrainLikeField : public SolutionField
{
public:
    using SolutionField::SolutionField;
    const char* firstMatrixName() const override { return "Stiffness"; }
    const char* secondMatrixName() const override { return "Compliance"; }
    const char* firstThermalName() const override { return "ThermalStress"; }
    const char* secondThermalName() const override { return "ThermalExpansion"; }
    bool isStrainBased() const override { return true; }
};

// Unknowns that are stresses: the compliance is homogenised first.
class StressLikeField : public SolutionField
{
public:
    using SolutionField::SolutionField;
    const char* firstMatrixName() const override { return "Compliance"; }
    const char* secondMatrixName() const override { return "Stiffness"; }
    const char* firstThermalName() const override { return "ThermalExpansion"; }
    const char* secondThermalName() const override { return "ThermalStress"; }
    bool isStrainBased() const override { return false; }
};

class StrainImage : public StrainLikeField
{
public:
    StrainImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::shared_ptr<const QuadratureRule> a,
                std::shared_ptr<const QuadratureRule> b, const std::string& name)
        : StrainLikeField(6, nx, ny, nz, std::move(a), std::move(b), name)
    {
    }
    void linearSchemeStep(const SchemeContext& context, const double* load) override;
    double squaredDistanceFromZeroLoad() override;
    void convertToDualField(const SchemeContext& context) override;
    double stressConvergenceMeasure(const SchemeContext& context) override;
    Voigt6x6 getCVoigtAverage(SolutionField& reference, const SchemeContext& context) override;
    void updateInternalVariables(SolutionField& other, bool zeroOther, const SchemeContext& context) override;
    void initMaterialStates(const SchemeContext& context) override;
    void updateLinearizations(SolutionField& other, const SchemeContext& context) override;
    void nonlinearSchemeStep(const SchemeContext& context, SolutionField* previous, const double* load) override;
    void updateMaterialStates(SolutionField* previous, const SchemeContext& context) override;
    void linearizedSchemeStep(const SchemeContext& context, SolutionField* previous, SolutionField& current) override;
};

class DeformationGradientImage : public StrainLikeField
{
public:
    DeformationGradientImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                             std::shared_ptr<const QuadratureRule> a, std::shared_ptr<const QuadratureRule> b,
                             const std::string& name)
        : StrainLikeField(9, nx, ny, nz, std::move(a), std::move(b), name)
    {
    }
    // F_new = Fbar - Gamma0 (P(F) - C0 : (F - I)), the load the nine values of F
    // and first Piola-Kirchhoff stresses its control prescribes.
    void linearSchemeStep(const SchemeContext& context, const double* load) override;
    // The identity at every point.
    void resetToZeroLoad() override;
    // Sum of w |F - I|^2.
    double squaredDistanceFromZeroLoad() override;
    // Every point replaced by its first Piola-Kirchhoff stress.
    void convertToDualField(const SchemeContext& context) override;
    // Sum of w |P(F)|^2.
    double stressConvergenceMeasure(const SchemeContext& context) override;
    // Diagonal components (F - 1) f + 1, the others F f.
    void scaleComponents(const double* f) override;
    // The laws' hooks of the formulation: the voxel-weighted mean of the
    // laws' Voigt tangents (zero with a rigid law); the commit of the laws
    // with internal variables at (previous, F), the previous being the
    // identity with zeroOther; the linearisation of the laws not linear in
    // F, at (other, F) per point and started per present colour.
    Voigt6x6 getCVoigtAverage(SolutionField& reference, const SchemeContext& context) override;
    void updateInternalVariables(SolutionField& other, bool zeroOther, const SchemeContext& context) override;
    void initMaterialStates(const SchemeContext& context) override;
    void updateLinearizations(SolutionField& other, const SchemeContext& context) override;
};

class StressImage : public StressLikeField
{
public:
    StressImage(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::shared_ptr<const QuadratureRule> a,
                std::shared_ptr<const QuadratureRule> b, const std::string& name)
        : StressLikeField(6, nx, ny, nz, std::move(a), std::move(b), name)
    {
    }
    void linearSchemeStep(const SchemeContext& context, const double* load) override;
    double squaredDistanceFromZeroLoad() override;
    void convertToDualField(const SchemeContext& context) override;
    double stressConvergenceMeasure(const SchemeContext& context) override;
    Voigt6x6 getCVoigtAverage(SolutionField& reference, const SchemeContext& context) override;
    void updateInternalVariables(SolutionField& other, bool zeroOther, const SchemeContext& context) override;
    void initMaterialStates(const SchemeContext& context) override;
    void updateLinearizations(SolutionField& other, const SchemeContext& context) override;
    void nonlinearSchemeStep(const SchemeContext& context, SolutionField* previous, const double* load) override;
    void updateMaterialStates(SolutionField* previous, const SchemeContext& context) override;
    void linearizedSchemeStep(const SchemeContext& context, SolutionField* previous, SolutionField& current) override;
};

// The relative equilibrium residuum of a solved strain or stress field:
// the norm of the divergence of its stress over the norm of the mean stress
// times the voxel count (Nyquist planes of even extents left out). The
// buffer is left holding the divergence (state Divergence) and the value is
// kept; a field in that state answers the kept value.
double relativeDivergence(SolutionField& field, const SchemeContext& context);

// A field of the class of the formulation ("Strain", "Stress",
// "Polarization", "Eigenstrain", "DeformationGradient"); null for another word.
std::shared_ptr<SolutionField> createSolutionField(const std::string& formulation, std::uint64_t nx,
                                                   std::uint64_t ny, std::uint64_t nz,
                                                   const std::shared_ptr<const QuadratureRule>& ruleA,
                                                   const std::shared_ptr<const QuadratureRule>& ruleB,
                                                   const std::string& name);

}  // namespace tessaro::fft

// The polarization and eigenstrain fields belong to the same class tree.
#include "tools/fftsolver/fields/PolarizationField.h"
