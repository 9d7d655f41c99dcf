/*
 * Keeps one point buffer that in turn holds a solution, something derived from it or a
 * displacement, and tracks which by a state value. A solve's result is bound to a step file or a
 * load-case file; conversions then overwrite the buffer in place, and the solution is read back
 * from that file when it is needed again. So a deferred save has to be flushed before the buffer
 * is overwritten. The scheme-step entry points build a zero load, switch the body force off where
 * asked and hand over to the step itself; several general versions end the run with a message
 * naming the field. The small-strain part evaluates the laws per point and integrates strain to
 * displacement by Fourier transform, working slab by slab across the MPI ranks.
 */
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/images/FFTImage.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ElasticityImageKernels.h"
#include "tools/fftsolver/kernels/FftPlans.h"
#include "tools/fftsolver/kernels/PointLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>
#include <vector>

namespace tessaro::fft {

// The three further members are each built from the field's name and a suffix: a field "eps" gets
// "eps_deformedSolution", so fields of different names stay apart here too.
ElasticityHyperelasticityImage::ElasticityHyperelasticityImage(const std::string& name)
    : ElasticityLaplaceImage(name)
    , m_colorPercentages(name + "_colorPercentages")
    , m_deformedSolution(name + "_deformedSolution")
    , m_deformedGeometry(name + "_deformedGeometry")
{
}

ElasticityHyperelasticityImage::ElasticityHyperelasticityImage(std::uint64_t components, std::uint64_t nx,
                                                               std::uint64_t ny, std::uint64_t nz,
                                                               std::shared_ptr<const QuadratureRule> ruleA,
                                                               std::shared_ptr<const QuadratureRule> ruleB,
                                                               const std::string& name)
    : ElasticityLaplaceImage(components, nx, ny, nz, std::move(ruleA), std::move(ruleB), name)
    , m_colorPercentages(name + "_colorPercentages")
    , m_deformedSolution(name + "_deformedSolution")
    , m_deformedGeometry(name + "_deformedGeometry")
{
}

// The extra value is passed on to the base constructor; everything else is set up as in the
// constructor without it.
ElasticityHyperelasticityImage::ElasticityHyperelasticityImage(std::uint64_t components, std::uint64_t nx,
                                                               std::uint64_t ny, std::uint64_t nz,
                                                               std::shared_ptr<const QuadratureRule> ruleA,
                                                               std::shared_ptr<const QuadratureRule> ruleB,
                                                               double value, const std::string& name)
    : ElasticityLaplaceImage(components, nx, ny, nz, std::move(ruleA), std::move(ruleB), value, name)
    , m_colorPercentages(name + "_colorPercentages")
    , m_deformedSolution(name + "_deformedSolution")
    , m_deformedGeometry(name + "_deformedGeometry")
{
}

// Reads a single double through the pointer, not one per component, so value must not be null.
// Returns the same field, which lets calls be chained.
ElasticityHyperelasticityImage& fillValue(ElasticityHyperelasticityImage& field, const double* value)
{
    field.assignScalar(*value);
    return field;
}

// Works out from the two fields whether the assignment crosses from a strain-type to a stress-type
// field or back. Callers that know better than this comparison can call assignFrom with their own
// answer.
ElasticityHyperelasticityImage& ElasticityHyperelasticityImage::operator=(const ElasticityHyperelasticityImage& other)
{
    if (this == &other)
        return *this;
    return assignFrom(other, isStrainBased() != other.isStrainBased());
}

// Copies through the base assignment, then settles the output flags and the step times, which need
// more care than a plain copy: most flags follow the source, a few stay the target's own.
ElasticityHyperelasticityImage& ElasticityHyperelasticityImage::assignFrom(const ElasticityHyperelasticityImage& other,
                                                                           bool acrossFormulations)
{
    if (this == &other)
        return *this;
    ElasticityLaplaceImage::operator=(other);
    // Taken before the whole selection is overwritten on the next line, because five of its
    // entries are put back further down.
    const ResultFieldSelection kept = m_outputFlags;
    m_outputFlags = other.m_outputFlags;
    // The primary block is the strain of a strain-type field and the stress
    // of a stress-type one: across the two, strain flags go to strain flags.
    if (acrossFormulations) {
        // For example, a strain field with primary[0] set is assigned to a stress field: after the
        // swap dual[0] is set, which is the same strain component seen from the stress field.
        // Without the swap the target would select a stress instead.
        std::swap(m_outputFlags.primary, m_outputFlags.dual);
        std::swap(m_outputFlags.primaryMises, m_outputFlags.dualMises);
        std::swap(m_outputFlags.primaryHydrostatic, m_outputFlags.dualHydrostatic);
    }
    // Displacement entries 0 to 2 come from the source, entry 3 stays the target's. This and the
    // four flags below therefore survive an assignment made just to take over values, as in the
    // overloads that start with *this = source.
    m_outputFlags.displacement[3] = kept.displacement[3];
    m_outputFlags.internalVariables = kept.internalVariables;
    m_outputFlags.volumeInformation = kept.volumeInformation;
    m_outputFlags.normalInformation = kept.normalInformation;
    m_outputFlags.externalForce = kept.externalForce;
    m_stepStart = other.m_stepStart;
    m_stepEnd = other.m_stepEnd;
    return *this;
}

// Selects both tensors with their scalar measures, displacement, residuum and internal variables.
// Volume information, normal information and external force are not touched and keep the defaults
// of the selection type.
ResultFieldSelection ElasticityHyperelasticityImage::allComponentsSelected()
{
    ResultFieldSelection s;
    s.primary.fill(true);
    s.dual.fill(true);
    s.primaryMises = s.primaryHydrostatic = s.dualMises = s.dualHydrostatic = true;
    s.displacement.fill(true);
    s.residuum.fill(true);
    s.internalVariables = true;
    return s;
}

// The result is no success flag: it tells the caller whether the external force was asked for.
// Whether the field is strain-based decides which keywords feed the primary and which the dual
// flags.
bool ElasticityHyperelasticityImage::readOutputFlags(const KeywordsElasticity& keywords)
{
    m_outputFlags = ResultFieldSelection::fromKeywords(keywords, isStrainBased());
    return m_outputFlags.externalForce;
}

// Declares the present buffer to be the step's solution and binds it to fileName. With saveNow
// false nothing is written yet, so the buffer is the sole copy until flushPendingStepSave runs.
void ElasticityHyperelasticityImage::setStepFile(const std::string& fileName, bool saveNow)
{
    m_stepFile = fileName;
    m_state = SolutionBufferState::Solution;
    // Leaving load-case mode makes ensureSolutionInBuffer turn to the step file again.
    m_loadCaseMode = false;
    m_stepSavePending = !saveNow;
    if (saveNow)
        writeToFile(m_stepFile);
}

// Load case -1 stands for the step's own solve. When the effective matrix is to be written the
// file is saved at once, so the solution can be read back after other solves have used the buffer;
// otherwise the save stays pending.
void ElasticityHyperelasticityImage::saveSolutionForStep(const Keywords& keywords)
{
    setStepFile(getRestartFileName(keywords, -1, Companion::None), keywords.getWriteEffectiveMatrix());
}

// Writes whatever the buffer holds at this moment, so it must be called before a conversion
// overwrites the solution. Without a pending save it does nothing, and callers may call it freely.
void ElasticityHyperelasticityImage::flushPendingStepSave()
{
    if (!m_stepSavePending)
        return;
    writeToFile(m_stepFile);
    m_stepSavePending = false;
}

// Returns true if the buffer was replaced from the step file and false if it already held the
// step's solution. A file must have been written by then: a save that is still pending leaves
// nothing current to read. Any state other than Solution leads to a read, LoadCaseSolution
// included.
bool ElasticityHyperelasticityImage::applyPendingUpdate()
{
    if (m_state == SolutionBufferState::Solution)
        return false;
    readFromFile(m_stepFile);
    m_state = SolutionBufferState::Solution;
    return true;
}

// Brings back the solution of whichever solve is current, from the load-case file in load-case
// mode and from the step file otherwise. True means the buffer changed, so pointers into it now
// see other values.
bool ElasticityHyperelasticityImage::ensureSolutionInBuffer()
{
    if (!m_loadCaseMode)
        return applyPendingUpdate();
    // After keepLoadCaseSolutionInBuffer there is no file name to read from, so this early return
    // is what makes that mode work. It holds as long as nothing has changed the state in between.
    if (m_state == SolutionBufferState::LoadCaseSolution)
        return false;
    readFromFile(m_loadCaseFile);
    m_state = SolutionBufferState::LoadCaseSolution;
    return true;
}

// Reads without asking for the state, unlike applyPendingUpdate. The load-case mode is left as it
// is: while it is set, a later ensureSolutionInBuffer goes for the load-case file again.
void ElasticityHyperelasticityImage::restoreStepSolution()
{
    readFromFile(m_stepFile);
    m_state = SolutionBufferState::Solution;
}

// Switches to load-case mode and writes at once, with no pending variant as for the step. From
// here on ensureSolutionInBuffer reads this load case's file once the buffer has been used for
// something else.
void ElasticityHyperelasticityImage::saveLoadCaseSolution(const Keywords& keywords, int loadCase)
{
    m_loadCaseFile = getRestartFileName(keywords, loadCase, Companion::None);
    m_loadCaseMode = true;
    m_state = SolutionBufferState::LoadCaseSolution;
    writeToFile(m_loadCaseFile);
}

// Enters load-case mode without writing a file. The solution then exists in the buffer alone, so a
// caller must be done with it before converting the field.
void ElasticityHyperelasticityImage::keepLoadCaseSolutionInBuffer()
{
    m_loadCaseFile.clear();
    m_loadCaseMode = true;
    m_state = SolutionBufferState::LoadCaseSolution;
}

// Despite its name this returns the kernel's squared norm, not a plain sum of components. Each
// rank computes its own slab's share and the reduction adds them up, so all ranks have to make the
// call together.
double ElasticityHyperelasticityImage::totalWeightedComponentSum()
{
    double sum = kernels::ElasticityImage::squaredNormKernel(pointView(), getComponents());
    mpiAllReduce(nullptr, &sum, 1, 0, 0, 0);
    return sum;
}

// Sums weight times dot product over the points of the local slab, then over the ranks. With two
// points of weight 0.5 and dot products 2 and 4 a voxel adds 0.5 * 2 + 0.5 * 4 = 3.
double ElasticityHyperelasticityImage::totalWeightedInnerProduct(ElasticityHyperelasticityImage& other)
{
    if (other.size() != size())
        fatalInputError("The inner product of " + name() + " and " + other.name() + " needs fields of one layout");
    const FieldView a = pointView(), b = other.pointView();
    const std::uint64_t n = getComponents();
    double sum = kernels::sumOverPoints(a, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        const double* x = a.point(i, j, k, l);
        const double* y = b.point(i, j, k, l);
        // A plain dot product: the shear entries get no factor of two. For a strain times a stress
        // this is the energy product if the strain carries engineering shears.
        double s = 0.0;
        for (std::uint64_t m = 0; m < n; ++m)
            s += x[m] * y[m];
        // The weights are those of this field; the weights of the other one are not looked at.
        return a.weights[l] * s;
    });
    mpiAllReduce(nullptr, &sum, 1, 0, 0, 0);
    return sum;
}

// Fields without a linear step of their own end up here, also when they come through the zero-load
// entry points below.
void ElasticityHyperelasticityImage::linearSchemeStep(const SchemeContext&, const double*)
{
    fatalInputError("The scheme step of the field " + name() + " is not available yet");
}

// Holds one load vector per point: 6 components and 4 points give 24 zeros. A point count of zero
// is taken as one, so the vector still has a full set of components. The callers pass data() of
// the temporary, which lives until their call returns, so a scheme step must not keep the pointer.
std::vector<double> ElasticityHyperelasticityImage::zeroLoad() const
{
    return std::vector<double>(getComponents() * (pointCount() ? pointCount() : 1), 0.0);
}

// A context without keywords counts as "not linearised", so such callers get the full law rather
// than an error.
bool ElasticityHyperelasticityImage::linearizedLawForHomogenization(const SchemeContext& context) const
{
    return context.keywords != nullptr && context.keywords->getUsingLinearizedMaterialLawForHomogenization();
}

// Adds the strain of the body force to the field in place, component by component. Calling it
// twice adds it twice.
void StrainImage::specializedOperatorPath2(const SchemeContext& context)
{
    if (!context.bodyForceActive())
        return;
    const FieldView target = pointView();
    // The pointer is followed without a check of its own: an active body force has to come with
    // its strain.
    const FieldView source = context.bodyForceStrain->fieldView();
    // The grids must agree, and the source must hold either 6 values per voxel or 6 for each
    // quadrature point. Anything else would make the offset below read past a voxel's values.
    if (source.slices != target.slices || source.rows != target.rows || source.columns != target.columns ||
        (source.components != 6 && source.components != 6 * target.pointCount) || target.componentsPerPoint != 6)
        fatalInputError("The strain of the body force does not fit the field " + name());
    kernels::forEachPoint(target, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        // With 8 points and 48 source components, point l = 3 reads from offset 18; with 6
        // components each point reads from offset 0. For a single point both cases coincide.
        double* p = target.point(i, j, k, l);
        // One strain for all points, or one per point.
        const double* b = source.point(i, j, k, 0) + (source.components >= 6 * target.pointCount ? 6 * l : 0);
        for (int m = 0; m < 6; ++m)
            p[m] += b[m];
    });
}

// Zero macroscopic load, but the body force stays in effect. The "Homogeneous" variants drop that
// as well.
void ElasticityHyperelasticityImage::applyLinearSchemeStepUnloaded(const SchemeContext& context)
{
    linearSchemeStep(context, zeroLoad().data());
}

void ElasticityHyperelasticityImage::applyLinearSchemeStepHomogeneous(const SchemeContext& context)
{
    // The guard needs its name: it must live until the step below has finished, and an unnamed
    // temporary would be gone before the step began.
    const BodyForceOff off(context);
    linearSchemeStep(context, zeroLoad().data());
}

// Computes the step from source's values while leaving source as it is. The assignment also brings
// over its output flags and step times, by the rules of assignFrom.
void ElasticityHyperelasticityImage::applyLinearSchemeStepHomogeneous(const SchemeContext& context,
                                                                      ElasticityHyperelasticityImage& source)
{
    *this = source;
    applyLinearSchemeStepHomogeneous(context);
}

// The closing false selects the full material laws, whatever the keywords say about
// homogenization; the variants named for homogenization ask the keywords instead.
void ElasticityHyperelasticityImage::applyNonlinearSchemeStepUnloaded(const SchemeContext& context,
                                                                      ElasticityHyperelasticityImage* previous)
{
    nonlinearSchemeStep(context, previous, zeroLoad().data(), false);
}

void ElasticityHyperelasticityImage::applyNonlinearSchemeStepHomogeneous(const SchemeContext& context,
                                                                         ElasticityHyperelasticityImage* previous)
{
    const BodyForceOff off(context);
    nonlinearSchemeStep(context, previous, zeroLoad().data(), false);
}

// Differs from applyNonlinearSchemeStepUnloaded in the law alone: the keywords decide whether the
// step works with the linearised one. The body force stays on.
void ElasticityHyperelasticityImage::applyNonlinearSchemeStepUnloadedForHomogenization(
    const SchemeContext& context, ElasticityHyperelasticityImage* previous)
{
    nonlinearSchemeStep(context, previous, zeroLoad().data(), linearizedLawForHomogenization(context));
}

// Combines both switches: no body force during the step, and the law chosen by the keywords.
void ElasticityHyperelasticityImage::applyNonlinearSchemeStepHomogeneousForHomogenization(
    const SchemeContext& context, ElasticityHyperelasticityImage* previous)
{
    const BodyForceOff off(context);
    nonlinearSchemeStep(context, previous, zeroLoad().data(), linearizedLawForHomogenization(context));
}

// When the load is given in the quantity the field solves for, the mean value is the load itself
// and is copied through. One set of getComponents() values is written, not one per point, and out
// must have room for it.
void ElasticityHyperelasticityImage::macroscopicMeanValue(const SchemeContext& context, const double* load,
                                                          double* out)
{
    if (!context.loadMatchesFormulation)
        fatalInputError("The Krylov solves of the field " + name() +
                        " under a mixed or rotated load (input/ProblemFormulation) are not available yet");
    std::copy(load, load + getComponents(), out);
}

void ElasticityHyperelasticityImage::resetToZeroLoad()
{
    assignScalar(0.0);
}

// Here and in the functions below that return a value there is no return statement: they rely on
// fatalInputError not coming back. Were it ever changed to return, running off their end would be
// undefined behaviour.
double ElasticityHyperelasticityImage::squaredDistanceFromZeroLoad()
{
    fatalInputError("The convergence measure of the field " + name() + " is not available yet");
}

double ElasticityHyperelasticityImage::stressConvergenceMeasure(const SchemeContext&)
{
    fatalInputError("The stress measure of the field " + name() + " is not available yet");
}

double ElasticityHyperelasticityImage::linearizedStressConvergenceMeasure(const SchemeContext&,
                                                                        ElasticityHyperelasticityImage*,
                                                                        ElasticityHyperelasticityImage&)
{
    fatalInputError("The stress measure of the correction " + name() + " is not available yet");
}

Voigt6x6 ElasticityHyperelasticityImage::getCVoigtAverage(ElasticityHyperelasticityImage&, const SchemeContext&)
{
    fatalInputError("The average stiffness of the field " + name() + " is not available yet");
}

Voigt6x6 ElasticityHyperelasticityImage::getCVoigtInverseAverage(ElasticityHyperelasticityImage&, const SchemeContext&)
{
    fatalInputError("The average compliance of the field " + name() + " is not available yet");
}

void ElasticityHyperelasticityImage::updateInternalVariables(ElasticityHyperelasticityImage&, bool,
                                                             const SchemeContext&)
{
    fatalInputError("The internal variables of the field " + name() + " are not available yet");
}

void ElasticityHyperelasticityImage::initMaterialStates(const SchemeContext&)
{
    fatalInputError("The material states of the field " + name() + " are not available yet");
}

void ElasticityHyperelasticityImage::updateLinearizations(ElasticityHyperelasticityImage&, const SchemeContext&)
{
    fatalInputError("The linearisations of the field " + name() + " are not available yet");
}

// The step with the full laws. The overload with the useLinearizedLaw flag passes on to this one
// when the flag is false.
void ElasticityHyperelasticityImage::nonlinearSchemeStep(const SchemeContext&,
                                                                     ElasticityHyperelasticityImage*, const double*)
{
    fatalInputError("The nonlinear scheme step of the field " + name() + " is not available yet");
}

// Lets a field that has just the full-law step serve the homogenization calls too: a false flag is
// dropped and the plain step runs. A true flag ends the run rather than quietly using the wrong
// law.
void ElasticityHyperelasticityImage::nonlinearSchemeStep(const SchemeContext& context,
                                                         ElasticityHyperelasticityImage* previous, const double* load,
                                                         bool useLinearizedLaw)
{
    if (useLinearizedLaw)
        fatalInputError("The scheme step of the field " + name() +
                        " with the linearised material laws (Postprocessing/UsingLinearizedMaterialLawForHomogenization)"
                        " is not available yet");
    nonlinearSchemeStep(context, previous, load);
}

void ElasticityHyperelasticityImage::updateMaterialStates(ElasticityHyperelasticityImage*, const SchemeContext&)
{
    fatalInputError("The material states of the field " + name() + " are not available yet");
}

void ElasticityHyperelasticityImage::linearizedSchemeStep(const SchemeContext&,
                                                                    ElasticityHyperelasticityImage*,
                                                                    ElasticityHyperelasticityImage&)
{
    fatalInputError("The linearised scheme step of the field " + name() + " is not available yet");
}

void ElasticityHyperelasticityImage::linearizedSchemeStep(const SchemeContext&, ElasticityHyperelasticityImage*,
                                                          ElasticityHyperelasticityImage&, const double*)
{
    fatalInputError("The linearised scheme step of the field " + name() + " under a load is not available yet");
}

void ElasticityHyperelasticityImage::linearizedSchemeStepEyreMilton(const SchemeContext&,
                                                                    ElasticityHyperelasticityImage*,
                                                                    ElasticityHyperelasticityImage&, const double*)
{
    // std::endl flushes the line before the next call ends the run, so it cannot be left behind in
    // the stream's buffer.
    std::cout << "Eyre-Milton scheme not implemented." << std::endl;
    // The line is the whole report: the program adds nothing on standard error.
    fatalInputError("", 1);
}

// Copies the bare values. Unlike the assignment operator it leaves output flags, step times and
// buffer state alone, so a caller that changes what the buffer means has to set the state itself.
void ElasticityHyperelasticityImage::copyValuesFrom(ElasticityHyperelasticityImage& other)
{
    if (other.size() != size())
        fatalInputError("Copying " + other.name() + " into " + name() + " needs fields of one layout");
    std::copy(other.data(), other.data() + other.size(), data());
}

// Adds point by point within the local slab, so no communication is needed. Passing the field
// itself is fine and doubles each value. The buffer state stays as it was.
void ElasticityHyperelasticityImage::addValuesOf(ElasticityHyperelasticityImage& other)
{
    if (other.size() != size())
        fatalInputError("Adding " + other.name() + " to " + name() + " needs fields of one layout");
    const FieldView a = pointView(), b = other.pointView();
    const std::uint64_t n = getComponents();
    kernels::forEachPoint(a, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        double* x = a.point(i, j, k, l);
        const double* y = b.point(i, j, k, l);
        for (std::uint64_t m = 0; m < n; ++m)
            x[m] += y[m];
    });
}

void ElasticityHyperelasticityImage::applyMaterialLaw(const SchemeContext&)
{
    fatalInputError("The dual of the field " + name() + " is not available yet");
}

void ElasticityHyperelasticityImage::convertToStrain(const SchemeContext&)
{
    fatalInputError("The strain of the field " + name() + " is not available yet");
}

void ElasticityHyperelasticityImage::convertToStress(const SchemeContext&)
{
    fatalInputError("The stress of the field " + name() + " is not available yet");
}

// Leaves source unchanged and converts the copy. If one field is strain-based and the other is
// not, the assignment has already swapped the strain and stress flags.
void ElasticityHyperelasticityImage::convertToStress(const SchemeContext& context,
                                                     ElasticityHyperelasticityImage& source)
{
    *this = source;
    convertToStress(context);
}

// Adds the squared moduli of three entries, so v must point to at least three. For (3+4i, 0, 1)
// that is 25 + 0 + 1 = 26.
double ElasticityHyperelasticityImage::squaredNormOfComplexVector(const std::complex<double>* v) const
{
    double s = 0.0;
    for (int m = 0; m < 3; ++m)
        s += v[m].real() * v[m].real() + v[m].imag() * v[m].imag();
    return s;
}

// Converts what the buffer holds now; it does not fetch the solution first, so the caller must see
// to that.
void ElasticityHyperelasticityImage::convertToTensorStrain(const SchemeContext& context)
{
    if (getComponents() != 6)
        fatalInputError("The tensor strain of the field " + name() + " needs six components per point");
    // Must come before the conversion: afterwards the buffer no longer holds the solution, and a
    // pending save would write the strain in its place.
    flushPendingStepSave();
    convertToStrain(context);
    // Engineering shears become tensor shears, normal strains stay: gamma_xy = 0.02 turns into
    // eps_xy = 0.01.
    const double half[6] = {1.0, 1.0, 1.0, 0.5, 0.5, 0.5};
    scaleComponents(half);
    // The halved shears are no longer the solution, whatever the field is.
    setBufferState(SolutionBufferState::Derived);
}

// The plain answer, the same for each voxel: the member value is the field value itself. Position,
// colour and law are ignored.
void ElasticityImage::materialResponseAtVoxel(const SchemeContext&, unsigned char, std::uint64_t, std::uint64_t,
                                              std::uint64_t, std::uint64_t, const double* in, double* out)
{
    std::copy(in, in + 6, out);
}

// Each load case starts from a zero field. The companion is cleared as well for the polarization
// and eigenstrain formulations when alpha and beta are not the defaults; in other cases it keeps
// its values. A null companion is allowed.
void ElasticityImage::resetForLoadCase(ElasticityHyperelasticityImage* companion, const KeywordsElasticity& keywords)
{
    assignScalar(0.0);
    const std::string formulation = keywords.getProblemFormulation();
    if (companion != nullptr && (formulation == "Polarization" || formulation == "Eigenstrain") &&
        !keywords.hasDefaultAlphaBeta())
        companion->assignScalar(0.0);
}

// Returns the force vectors on the six faces of the box, ordered lower x, upper x, lower y, upper
// y, lower z, upper z. The stress is computed in place of the buffer's contents, and all ranks
// must take part because of the broadcasts and reductions.
std::array<std::array<double, 3>, 6> ElasticityImage::computeAverageSurfaceForces(const SchemeContext& context)
{
    if (loadCaseMode())
        ensureSolutionInBuffer();
    else
        applyPendingUpdate();
    // Not the unknown's values: the eigenstrain field's are no stress either.
    convertToStress(context);
    // A local copy, so presenting the field to the face kernels as one point of weight one does
    // not alter the field's own layout.
    FieldView view = pointView();
    static constexpr double unitWeight = 1.0;
    view.pointCount = 1;
    view.weights = &unitWeight;
    using Kernels = kernels::ElasticityImage;
    // The order matters: the scaling below finds the direction by face / 2, and the communication
    // treats entries 0 and 1 as the x faces.
    std::array<std::array<double, 3>, 6> forces{Kernels::surfaceForceLowerXKernel(view),
                                                Kernels::surfaceForceUpperXKernel(view),
                                                Kernels::surfaceForceLowerYKernel(view),
                                                Kernels::surfaceForceUpperYKernel(view),
                                                Kernels::surfaceForceLowerZKernel(view),
                                                Kernels::surfaceForceUpperZKernel(view)};
    const double* h = context.lengths.h;
    // Area of one voxel's side normal to x, y and z. For h = (1, 2, 3) these are 6, 3 and 2, and
    // the upper y face, index 3, is scaled with areas[1] = 3.
    const double areas[3] = {h[1] * h[2], h[0] * h[2], h[0] * h[1]};
    for (int face = 0; face < 6; ++face)
        for (double& f : forces[std::size_t(face)])
            f *= areas[face / 2];
    // An x face lies in one slab: its holder answers for it. The y and z
    // faces are cut across the slabs, so their parts are summed.
    mpiBroadcast(forces[0].data(), 3, 0, ownerRankOfSlice(view.slices, 0), 0);
    // The slice count is that of the whole grid, so the upper x face is the last slice and its
    // owner differs from that of slice 0 once there are several slabs. The broadcast overwrites
    // what the other ranks had computed.
    mpiBroadcast(forces[1].data(), 3, 0, ownerRankOfSlice(view.slices, view.slices - 1), 0);
    for (std::size_t face = 2; face < 6; ++face)
        mpiAllReduce(nullptr, forces[face].data(), 3, 0, 0, 0);
    // The stress unknown's buffer still holds the solution; the eigenstrain
    // field's conversion marked its own.
    if (isStrainBased())
        setBufferState(SolutionBufferState::Derived);
    return forces;
}

// The shears are integrated as engineering values (du_x/dy = gamma_xy):
// tensor shears would give half a shear's displacement and a deformed box
// sheared by half.
std::array<double, 6> ElasticityImage::strainToDisplacement(const kernels::VoxelLengths& h,
                                                            std::vector<std::array<double, 6>>* meanPerPoint)
{
    // Replaces the strain in the buffer by the periodic part of the displacement, for each
    // quadrature point separately. Returns the weighted mean strain over all points and, if asked,
    // the mean of each point, which the periodic part no longer contains.
    const FieldView field = pointView();
    FftPlanState plans;
    fft::createPlans(field, plans, "Estimate");
    fft::transformTimed(field, plans);
    // The zero-frequency coefficient of the forward transform is the sum over the grid, so
    // dividing by the voxel count gives the mean: on 4 x 4 x 4 voxels a uniform 0.01 gives 0.64 /
    // 64 = 0.01.
    const double voxels = double(field.slices) * double(field.rows) * double(field.columns);
    std::array<double, 6> weighted{};
    if (meanPerPoint)
        meanPerPoint->assign(field.pointCount, {});
    for (std::uint64_t q = 0; q < field.pointCount; ++q) {
        std::array<double, 6> mean{};
        if (!field.emptySlab() && field.sliceBegin == 0) {
            const double* zero = field.coefficient(0, 0, 0, q);
            // Coefficients lie as pairs of real and imaginary part, hence the step of two. The
            // imaginary part of the zero frequency vanishes for real input.
            for (int c = 0; c < 6; ++c)
                mean[c] = zero[2 * c] / voxels;
        }
        // Only the first slab holds the zero frequency.
        mpiBroadcast(mean.data(), 6, 0, 0, 0);
        // Overwrites the strain coefficients with those of the displacement, so the mean has to be
        // read before this call.
        kernels::ElasticityImage::displacementFromStrainKernel(field, h, q);
        if (!field.emptySlab() && field.sliceBegin == 0) {
            double* zero = field.coefficient(0, 0, 0, q);
            // A strain does not determine a rigid translation, so the mean displacement is set to
            // zero here and left to the calibration. Six doubles are three complex components.
            std::fill(zero, zero + 6, 0.0);
        }
        // With weights 0.5 and 0.5 and point means 0.01 and 0.03 the returned mean is 0.02.
        // Without weights the points are simply added.
        const double w = field.weights ? field.weights[q] : 1.0;
        for (int c = 0; c < 6; ++c)
            weighted[c] += w * mean[c];
        if (meanPerPoint)
            (*meanPerPoint)[q] = mean;
    }
    fft::inverseTransformTimed(field, plans);
    fft::destroyPlans(plans);
    return weighted;
}

// Fixes the translation that integrating a strain leaves open. "Average" removes the mean and adds
// the displacement of the mean strain; "SingleVoxel" shifts the field so that one voxel has zero
// displacement. Any other string leaves the periodic part as it is.
void ElasticityImage::calibrateDisplacement(const std::string& calibration,
                                            const std::vector<std::int64_t>& referenceVoxel,
                                            const std::vector<std::array<double, 6>>& meanPerPoint,
                                            const kernels::VoxelLengths& h)
{
    const FieldView field = pointView();
    const double voxels = double(field.slices) * double(field.rows) * double(field.columns);
    for (std::uint64_t q = 0; q < field.pointCount; ++q) {
        if (calibration == "Average") {
            kernels::Vector3 mean;
            for (int c = 0; c < 3; ++c)
                mean[c] = kernels::ElasticityImage::componentSumKernel(field, q, c);
            // Each rank has summed just its own slab, so the sums are joined before dividing by
            // the voxel count of the whole grid.
            mpiAllReduce(nullptr, mean.data(), 3, 0, 0, 0);
            for (double& m : mean)
                m /= voxels;
            // The mean was taken before the macroscopic part goes in; taken afterwards it would
            // include that part and cancel its average too.
            kernels::ElasticityImage::subtractPointVectorKernel(field, mean, q);
            // at() checks the range: a list with fewer entries than the field has points throws
            // instead of reading beyond its end.
            kernels::ElasticityImage::addMacroscopicDisplacementKernel(field, meanPerPoint.at(q), h, q);
        } else if (calibration == "SingleVoxel") {
            std::uint64_t r[3] = {0, 0, 0};
            const std::uint64_t n[3] = {field.slices, field.rows, field.columns};
            // A reference with fewer than three entries or with any index outside the grid falls
            // back to voxel (0, 0, 0) as a whole. On an 8 x 8 x 8 grid (2, 8, 1) is not clamped to
            // (2, 7, 1) but replaced by the origin.
            bool inside = referenceVoxel.size() >= 3;
            for (int a = 0; inside && a < 3; ++a)
                inside = referenceVoxel[a] >= 0 && std::uint64_t(referenceVoxel[a]) < n[a];
            if (inside)
                for (int a = 0; a < 3; ++a)
                    r[a] = std::uint64_t(referenceVoxel[a]);
            kernels::Vector3 at{0.0, 0.0, 0.0};
            // Slices are distributed over the ranks, so the voxel may be read just where its slice
            // lies; elsewhere the address would be outside the local data.
            if (r[0] >= field.sliceBegin && r[0] < field.sliceEnd) {
                const double* u = field.point(r[0], r[1], r[2], q);
                at = {u[0], u[1], u[2]};
            }
            // The slab holding the voxel gives its values, the others zeros.
            mpiAllReduce(nullptr, at.data(), 3, 0, 0, 0);
            kernels::ElasticityImage::subtractPointVectorKernel(field, at, q);
        }
    }
}

// Expects the strain with engineering shears in the buffer, unless the state says that the
// displacement is already there.
std::array<double, 6> ElasticityImage::computeDisplacement(const kernels::VoxelLengths& h,
                                                           const std::string& calibration,
                                                           const std::vector<std::int64_t>& referenceVoxel)
{
    std::array<double, 6> mean;
    // A second call returns the cached mean strain and leaves the buffer alone. The calibration
    // arguments are not looked at then: a different calibration needs the solution brought back
    // first.
    if (getStateCode() == SolutionBufferState::Displacement) {
        std::copy_n(cachedMacroscopicValues().begin(), 6, mean.begin());
        return mean;
    }
    std::vector<std::array<double, 6>> perPoint;
    mean = strainToDisplacement(h, &perPoint);
    calibrateDisplacement(calibration, referenceVoxel, perPoint, h);
    // The cache has nine entries; a small-strain mean fills the first six and the rest stay zero.
    std::array<double, 9> kept{};
    std::copy(mean.begin(), mean.end(), kept.begin());
    setCachedMacroscopicValues(kept);
    setBufferState(SolutionBufferState::Displacement);
    return mean;
}

// Prepares the strain for the overload above from whatever the buffer holds. If the displacement
// is already there, the whole preparation is skipped.
std::array<double, 6> ElasticityImage::computeDisplacement(const std::string& calibration,
                                                           const std::vector<std::int64_t>& referenceVoxel,
                                                           const SchemeContext& context)
{
    if (getStateCode() != SolutionBufferState::Displacement) {
        // In load-case mode the buffer does not hold the step's solution, and a flush would write
        // the load case's values into the step file.
        if (!loadCaseMode())
            flushPendingStepSave();
        ensureSolutionInBuffer();
        // A stress through the laws, a polarization or an eigenstrain into
        // the strain it stands for; a strain stays.
        convertToStrain(context);
    }
    return computeDisplacement(context.lengths, calibration, referenceVoxel);
}

// Counts the voxels of the given size needed for the box of the deformed body. H is in the order
// xx, yy, zz, yz, xz, xy. For 10 x 10 x 10 unit voxels with H[0] = 0.1 and H[5] = 0.2 the extents
// are 10 * 1.1 + 10 * 0.2 = 13, 10 and 10, hence 13 x 10 x 10 voxels.
std::array<std::uint64_t, 3> ElasticityImage::deformedGridSize(const std::array<double, 6>& H,
                                                               const std::array<std::uint64_t, 3>& n,
                                                               const std::array<double, 3>& h,
                                                               const std::array<double, 3>& voxel)
{
    const double L[3] = {double(n[0]) * h[0], double(n[1]) * h[1], double(n[2]) * h[2]};
    const double extent[3] = {L[0] * (1.0 + H[0]) + L[1] * H[5] + L[2] * H[4], L[1] * (1.0 + H[1]) + L[2] * H[3],
                              L[2] * (1.0 + H[2])};
    std::array<std::uint64_t, 3> out{};
    // The bound at zero comes before the cast, since converting a negative double to an unsigned
    // integer is undefined. Extents below half a voxel round to zero.
    for (int a = 0; a < 3; ++a)
        out[a] = static_cast<std::uint64_t>(std::round(std::max(0.0, extent[a] / voxel[a])));
    return out;
}

// Moves the origin back by half the growth of each extent, so the box keeps its centre. In the
// example of deformedGridSize x grows by 3: from origin 0 it starts at -1.5 and ends at 11.5,
// centred at 5 as before.
std::array<double, 3> ElasticityImage::deformedGridOrigin(const std::array<double, 6>& H,
                                                          const std::array<std::uint64_t, 3>& n,
                                                          const std::array<double, 3>& h,
                                                          const std::array<double, 3>& origin)
{
    const double L[3] = {double(n[0]) * h[0], double(n[1]) * h[1], double(n[2]) * h[2]};
    return {origin[0] - (L[0] * H[0] + L[1] * H[5] + L[2] * H[4]) / 2.0,
            origin[1] - (L[1] * H[1] + L[2] * H[3]) / 2.0, origin[2] - L[2] * H[2] / 2.0};
}

// A colour without a law counts as not soft, and so does a law that is soft but hybrid. The null
// tests come first because the last two conditions follow the pointers.
bool ElasticityImage::softVoxel(const SchemeContext& context, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    const SmallStrainLaw* law = context.laws[context.colours.at(x, y, z)];
    return law != nullptr && law->law != nullptr && law->law->isSoft() && !law->law->isHybrid();
}

// Gives the value of one voxel for output: zeros in a soft voxel, otherwise the material response
// with tensor shears if the field is a strain.
void ElasticityImage::voxelMemberValue(const SchemeContext& context, unsigned char colour, std::uint64_t q,
                                       std::uint64_t x, std::uint64_t y, std::uint64_t z, const double* in,
                                       double* out)
{
    if (softVoxel(context, x, y, z)) {
        std::fill(out, out + 6, 0.0);
        return;
    }
    // Copied first, so that out may be the same memory as in.
    const double value[6] = {in[0], in[1], in[2], in[3], in[4], in[5]};
    materialResponseAtVoxel(context, colour, q, x, y, z, value, out);
    if (getFieldName() == "Strain")
        for (int m = 3; m < 6; ++m)
            out[m] *= 0.5;
}

// Evaluates the linearised law around base for the given increment. The result belongs to the dual
// field, so it is the dual's name that decides whether shears are halved: a field whose dual is
// "Strain" gets them as tensor shears.
void ElasticityImage::voxelDualTangent(const SchemeContext& context, std::uint64_t q, std::uint64_t x,
                                       std::uint64_t y, std::uint64_t z, const double* previous, const double* base,
                                       const double* increment, double* out)
{
    // Copies: the law may be handed an output that aliases an input.
    const double p[6] = {previous[0], previous[1], previous[2], previous[3], previous[4], previous[5]};
    const double b[6] = {base[0], base[1], base[2], base[3], base[4], base[5]};
    const double d[6] = {increment[0], increment[1], increment[2], increment[3], increment[4], increment[5]};
    evaluateLinearizedMaterial(context, q, x, y, z, p, b, d, out);
    if (getDualFieldName() == "Strain")
        for (int m = 3; m < 6; ++m)
            out[m] *= 0.5;
}

// Each of the six entries counts once, shears included: (3, 0, 0, 4, 0, 0) gives 25.
double ElasticityImage::squaredNormOfValue(const double* value) const
{
    double s = 0.0;
    for (int m = 0; m < 6; ++m)
        s += value[m] * value[m];
    return s;
}

// Ignores the previous field and both flags and applies the law as it stands. Marking the buffer
// as derived is what makes ensureSolutionInBuffer reload the solution later.
void ElasticityImage::applyMaterialLaw(const SchemeContext& context, ElasticityHyperelasticityImage*, bool, bool)
{
    applyMaterialLaw(context);
    setBufferState(SolutionBufferState::Derived);
}

namespace {

// Turns the optional pointer into a reference once, so the callers below need no null test of
// their own.
const KeyWordsTessaro& keywordsOf(const SchemeContext& context, const ElasticityHyperelasticityImage& field)
{
    if (context.keywords == nullptr)
        fatalInputError("The stored fields of " + field.name() + " need the run's keywords");
    return *context.keywords;
}

// A single step without load cases: the laws have no history to start from.
bool singleStepOf(const KeyWordsTessaro& keywords)
{
    return keywords.getNumberOfTimeSteps() == 1 && keywords.getNumberOfLoadCasesWithThermal() == 0;
}

// Asks for the formulation being solved; the two functions below ask for the kind of macroscopic
// load, which is a separate setting.
bool polarizationLike(const KeyWordsTessaro& keywords)
{
    const std::string f = keywords.getProblemFormulation();
    return f == "Polarization" || f == "Eigenstrain";
}

bool polarizationLoad(const KeyWordsTessaro& keywords)
{
    const std::string l = keywords.getTypeOfMacroscopicLoadPolarizationEigenstrain();
    return l == "Polarization" || l == "Eigenstrain";
}

// Together with polarizationLoad this covers four load types. For any other string neither holds,
// and the saves below write no second dual.
bool solutionQuantityLoad(const KeyWordsTessaro& keywords)
{
    const std::string l = keywords.getTypeOfMacroscopicLoadPolarizationEigenstrain();
    return l == "Strain" || l == "Stress";
}

}  // namespace

// Stores the step's solution and, if an effective matrix follows and the laws are not all linear,
// the duals derived from it. Each dual is computed in the buffer itself, hence the pattern of
// convert, write and read the solution back.
void ElasticityImage::saveStepRestartData(const SchemeContext& context, const StoredFieldFile& file,
                                          ElasticityHyperelasticityImage* previous, bool writeEffectiveMatrix,
                                          bool allLinear)
{
    // Passing writeEffectiveMatrix as the "save now" flag guarantees that the file exists before
    // the conversions below overwrite the buffer and reload from it.
    setStepFile(file(-1, 0), writeEffectiveMatrix);
    if (!writeEffectiveMatrix || allLinear)
        return;
    const KeyWordsTessaro& keywords = keywordsOf(context, *this);
    // The single solve's dual is the one its laws gave it, never linearised.
    applyMaterialLaw(context, previous, singleStepOf(keywords), false);
    writeToFile(file(-1, 1));
    // The second conversion must start from the solution, not from the dual just written.
    readFromFile(stepFile());
    // The base of both load kinds of the polarization family.
    if (polarizationLike(keywords) && (polarizationLoad(keywords) || solutionQuantityLoad(keywords))) {
        applySecondaryMaterialLaw(context, previous);
        writeToFile(file(-1, 2));
        readFromFile(stepFile());
    }
    // The law marked the buffer as derived although the solution has been read back since. Without
    // this line the next request for the solution would read the file once more.
    setBufferState(SolutionBufferState::Solution);
}

// The counterpart of saveStepRestartData for one load case. The solution goes under the name that
// saveLoadCaseSolution builds; file names just the duals, kinds 1 and 2.
void ElasticityImage::saveLoadCaseRestartData(const SchemeContext& context, const StoredFieldFile& file,
                                              ElasticityHyperelasticityImage* previous, bool allLinearInGeometry,
                                              int loadCase)
{
    const KeyWordsTessaro& keywords = keywordsOf(context, *this);
    saveLoadCaseSolution(keywords, loadCase);
    if (allLinearInGeometry)
        return;
    // Unlike for the step, the keywords may ask for the linearised law here, and the second dual
    // below follows the same choice.
    applyMaterialLaw(context, previous, singleStepOf(keywords),
                     keywords.getUsingLinearizedMaterialLawForHomogenization());
    writeToFile(file(loadCase, 1));
    readFromFile(loadCaseFile());
    // The family's energy form of loads of the solution quantity reads it too.
    if (polarizationLike(keywords) && (polarizationLoad(keywords) || solutionQuantityLoad(keywords))) {
        applySecondaryMaterialLaw(context, previous, keywords.getUsingLinearizedMaterialLawForHomogenization());
        writeToFile(file(loadCase, 2));
        readFromFile(loadCaseFile());
    }
    setBufferState(SolutionBufferState::LoadCaseSolution);
}

// Replaces each increment by the change it causes in the dual: the linearised law around base
// minus the law at base. If these give 9.6 and 9.0, the entry becomes 0.6. A null previous means a
// history of zeros.
void ElasticityImage::applyIncrementalMaterialLaw(const SchemeContext& context,
                                                  ElasticityHyperelasticityImage* previous,
                                                  ElasticityHyperelasticityImage& base)
{
    if (base.size() != size() || (previous != nullptr && previous->size() != size()))
        fatalInputError("The increment " + name() + " and the field " + base.name() + " need one layout");
    // The loop overwrites the buffer, so a step solution not yet on file has to be written first.
    flushPendingStepSave();
    const FieldView f = pointView(), b = base.pointView();
    FieldView old;
    if (previous != nullptr)
        old = previous->pointView();
    const double zero[6] = {};
    kernels::forEachPoint(f, [&](std::uint64_t i, std::uint64_t j, std::uint64_t k, std::uint64_t l) {
        double* d = f.point(i, j, k, l);
        const double* at = b.point(i, j, k, l);
        const double* p = previous != nullptr ? old.point(i, j, k, l) : zero;
        // Both results are kept apart until they are complete, because d is still an input of the
        // linearised law while they are computed.
        double expanded[6], atBase[6];
        evaluateLinearizedMaterial(context, l, i, j, k, p, at, d, expanded);
        evaluateMaterial(context, l, i, j, k, p, at, atBase);
        for (int m = 0; m < 6; ++m)
            d[m] = expanded[m] - atBase[m];
    });
    setBufferState(SolutionBufferState::Derived);
}

// Evaluates a single point without changing the buffer. The address of component 0 is handed on as
// an array of six, which relies on a point's components lying side by side.
void ElasticityImage::evaluateMaterialAtPoint(const SchemeContext& context, ElasticityHyperelasticityImage* previous,
                                              std::uint64_t q, std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                              double* out)
{
    const double zero[6] = {};
    const double* p = previous != nullptr ? &previous->valueAt(q, 0, x, y, z) : zero;
    evaluateMaterial(context, q, x, y, z, p, &valueAt(q, 0, x, y, z), out);
}

// The field itself is the increment and base the state around which the law is linearised;
// swapping the two gives a different result. A null previous again means zeros.
void ElasticityImage::evaluateLinearizedMaterialAtPoint(const SchemeContext& context,
                                                        ElasticityHyperelasticityImage* previous,
                                                        ElasticityHyperelasticityImage& base, std::uint64_t q,
                                                        std::uint64_t x, std::uint64_t y, std::uint64_t z,
                                                        double* out)
{
    const double zero[6] = {};
    const double* p = previous != nullptr ? &previous->valueAt(q, 0, x, y, z) : zero;
    evaluateLinearizedMaterial(context, q, x, y, z, p, &base.valueAt(q, 0, x, y, z), &valueAt(q, 0, x, y, z), out);
}

// A strain-based field just turns its unknown into the strain it stands for, while a stress-based
// one needs the material law. convertToStress is the mirror image. Both work in place, so the
// solution must be on file if it is needed again.
void ElasticityImage::convertToStrain(const SchemeContext& context)
{
    if (isStrainBased())
        convertToSolutionField(context);
    else
        applyMaterialLaw(context);
}

void ElasticityImage::convertToStress(const SchemeContext& context)
{
    if (isStrainBased())
        applyMaterialLaw(context);
    else
        convertToSolutionField(context);
}

// The comparison is exact, including case: "strain" matches nothing. An unknown formulation gives
// a null pointer instead of an error, so the caller has to check the result before using it.
std::shared_ptr<ElasticityHyperelasticityImage> createSolutionField(const std::string& formulation, std::uint64_t nx,
                                                                    std::uint64_t ny, std::uint64_t nz,
                                                                    const std::shared_ptr<const QuadratureRule>& ruleA,
                                                                    const std::shared_ptr<const QuadratureRule>& ruleB,
                                                                    const std::string& name)
{
    if (formulation == "Strain")
        return std::make_shared<StrainImage>(nx, ny, nz, ruleA, ruleB, name);
    if (formulation == "Stress")
        return std::make_shared<StressImage>(nx, ny, nz, ruleA, ruleB, name);
    if (formulation == "Polarization")
        return std::make_shared<PolarizationImage>(nx, ny, nz, ruleA, ruleB, name);
    if (formulation == "Eigenstrain")
        return std::make_shared<EigenstrainImage>(nx, ny, nz, ruleA, ruleB, name);
    if (formulation == "DeformationGradient")
        return std::make_shared<DeformationGradientImage>(nx, ny, nz, ruleA, ruleB, name);
    return nullptr;
}

}  // namespace tessaro::fft
