// The operations of DiscretizedElasticMaterial over all voxels of the law or
// over files: means, the all-voxel initialisation, the dispatch by problem
// formulation and the internal-variable files (the eigenvalue extremes are
// in DiscretizedElasticMaterialExtremes.cpp).

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/geometry/InternalVariables.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/input/TextConversions.h"
#include "tools/fftsolver/kernels/MaterialKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterialSupport.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <algorithm>
#include <iostream>
#include <limits>

namespace tessaro::fft {

namespace {

using Kernels = kernels::DiscretizedElasticMaterial;
using detail::reduceOverProcesses;
using detail::tensorOf;
using detail::voigtOf;
using detail::voxelsOf;

// Being [[noreturn]] allows hasInternalVariables to end on this call without a return statement.
[[noreturn]] void unknownFormulation(const std::string& name)
{
    fatalInputError("\nUnknwon problem formulation " + name);
}

}  // namespace

// The mean of a point matrix: the weighted sum over the law's points divided
// by its voxel count; a law without voxels has the zero mean.
#define TESSARO_VOXEL_MEAN(kernel, lambda)                                                                \
    [&]() {                                                                                             \
        VoigtMatrix result;                                                                             \
        if (!m_geometry)                                                                                \
            return result;                                                                              \
        const std::uint64_t count = m_geometry->realVoxelImage().countColor(m_colour);                  \
        Eigen::Matrix<double, 6, 6> sum =                                                               \
            Kernels::kernel(voxelsOf(*m_geometry, m_colour, *m_quadratureRule), reference, field, lambda); \
        reduceOverProcesses(sum);                                                                       \
        if (count == 0)                                                                                 \
            return result;                                                                              \
        result.entries() = sum / static_cast<double>(count);                                            \
        return result;                                                                                  \
    }()

// The early return skips the reduction inside the macro, which is collective, so isRigid() has to
// give the same answer on every process. The same holds for the guards of the other means.
VoigtMatrix DiscretizedElasticMaterial::getCVoigtAverageStrain(const FieldView& reference, const FieldView& field)
{
    if (isRigid())
        return VoigtMatrix();
    // The macro body uses the names reference and field directly, so these parameters cannot be
    // renamed on their own. The preprocessor splits macro arguments at commas outside parentheses;
    // a capture list such as [this, n] would therefore break the call.
    return TESSARO_VOXEL_MEAN(weightedStiffnessSumKernel, [this](auto q, auto x, auto y, auto z, const auto& a,
                                                                 const auto& b) {
        return getCVoigtOfVoxel(q, x, y, z, voigtOf(a), voigtOf(b)).entries();
    });
}

// The callback still returns the stiffness; inverting it is the kernel's part, point by point
// before summing. The order matters: for scalar stiffnesses 1 and 4 the mean inverse is 0.625,
// while the inverse of their mean 2.5 is 0.4.
VoigtMatrix DiscretizedElasticMaterial::getCVoigtInverseAverageStrain(const FieldView& reference,
                                                                      const FieldView& field)
{
    if (isSoft())
        return VoigtMatrix();
    return TESSARO_VOXEL_MEAN(weightedInverseStiffnessSumKernel, [this](auto q, auto x, auto y, auto z,
                                                                        const auto& a, const auto& b) {
        return getCVoigtOfVoxel(q, x, y, z, voigtOf(a), voigtOf(b)).entries();
    });
}

// Here the callback returns the compliance itself, so the kernel sums it without an inversion. The
// guard is isSoft(), as for the other mean that yields a compliance.
VoigtMatrix DiscretizedElasticMaterial::getCVoigtInverseAverageStress(const FieldView& reference,
                                                                      const FieldView& field)
{
    if (isSoft())
        return VoigtMatrix();
    return TESSARO_VOXEL_MEAN(weightedComplianceSumKernel, [this](auto q, auto x, auto y, auto z, const auto& a,
                                                                  const auto& b) {
        return getCVoigtInverseOfVoxel(q, x, y, z, voigtOf(a), voigtOf(b)).entries();
    });
}

// Mirror case of the inverse strain mean: the callback returns compliances and the kernel sums
// their inverses, which gives a stiffness. The guard is therefore isRigid() again.
VoigtMatrix DiscretizedElasticMaterial::getCVoigtAverageStress(const FieldView& reference, const FieldView& field)
{
    if (isRigid())
        return VoigtMatrix();
    return TESSARO_VOXEL_MEAN(weightedInverseComplianceSumKernel, [this](auto q, auto x, auto y, auto z,
                                                                         const auto& a, const auto& b) {
        return getCVoigtInverseOfVoxel(q, x, y, z, voigtOf(a), voigtOf(b)).entries();
    });
}

#undef TESSARO_VOXEL_MEAN

// A constant result that does not depend on the fields: there is no voxel walk and no process
// reduction. The three functions below behave alike.
VoigtMatrix DiscretizedElasticMaterial::getCVoigtAveragePolarization(const FieldView&, const FieldView&)
{
    return VoigtMatrix();
}

VoigtMatrix DiscretizedElasticMaterial::getCVoigtInverseAveragePolarization(const FieldView&, const FieldView&)
{
    return VoigtMatrix();
}

VoigtMatrix DiscretizedElasticMaterial::getCVoigtInverseAverageEigenstrain(const FieldView&, const FieldView&)
{
    return VoigtMatrix();
}

VoigtMatrix DiscretizedElasticMaterial::getCVoigtAverageEigenstrain(const FieldView&, const FieldView&)
{
    return VoigtMatrix();
}

namespace {

// Of a 9x9 sum: each Voigt entry the smaller in magnitude of its two
// minor-symmetric tensor entries, divided by the voxel count.
VoigtMatrix voigtMeanOfTangentSum(Eigen::Matrix<double, 9, 9> sum, std::uint64_t count)
{
    VoigtMatrix result;
    // The sum is a by-value copy because the reduction overwrites it. Reducing before the test for
    // a zero count keeps a process that returns early from leaving the others waiting in the
    // collective call.
    reduceOverProcesses(sum);
    if (count == 0)
        return result;
    // Choosing the entry before dividing gives the same choice as after it, since the count is
    // positive. For a pair 12 and -8 with a count of 4, -8 is chosen and the mean entry is -2.
    result.fromTensor9x9MinMagnitude(Matrix9x9(sum));
    result.entries() /= static_cast<double>(count);
    return result;
}

}  // namespace

// Averages the full 9x9 tangent dS/dE and condenses it to Voigt form only after the sum and the
// reduction. The choice between paired entries is thus made once on the total, not at each point.
VoigtMatrix DiscretizedElasticMaterial::getCVoigtAverageDeformationGradient(const FieldView& reference,
                                                                            const FieldView& field)
{
    if (isRigid() || !m_geometry)
        return VoigtMatrix();
    const auto sum = Kernels::weightedTangentSumKernel(
        voxelsOf(*m_geometry, m_colour, *m_quadratureRule), reference, field,
        [this](auto q, auto x, auto y, auto z, const auto& a, const auto& b) {
            // The conversion to a plain Eigen matrix gives the kernel a value it can sum,
            // independent of the type dSdEOfDeformation returns.
            return Eigen::Matrix<double, 9, 9>(dSdEOfDeformation(q, x, y, z, tensorOf(a), tensorOf(b)));
        });
    return voigtMeanOfTangentSum(sum, m_geometry->realVoxelImage().countColor(m_colour));
}

// The callback returns the same tangent as in the function above; the inversion belongs to the
// kernel. Only the guard changes, from isRigid() to isSoft(), because the mean is that of an
// inverse.
VoigtMatrix DiscretizedElasticMaterial::getCVoigtInverseAverageDeformationGradient(const FieldView& reference,
                                                                                   const FieldView& field)
{
    if (isSoft() || !m_geometry)
        return VoigtMatrix();
    const auto sum = Kernels::weightedInverseTangentSumKernel(
        voxelsOf(*m_geometry, m_colour, *m_quadratureRule), reference, field,
        [this](auto q, auto x, auto y, auto z, const auto& a, const auto& b) {
            return Eigen::Matrix<double, 9, 9>(dSdEOfDeformation(q, x, y, z, tensorOf(a), tensorOf(b)));
        });
    return voigtMeanOfTangentSum(sum, m_geometry->realVoxelImage().countColor(m_colour));
}

// ---- all-voxel initialisation and dispatch -------------------------------------

namespace {

// Shared by the five initialisers below. A null geometry means there are no voxels to visit, so
// the call does nothing.
template <typename Initialize>
void initializeAllPoints(const Geometry* geometry, unsigned char colour, const QuadratureRule& rule,
                         Initialize&& initialize)
{
    if (!geometry)
        return;
    Kernels::initializeInternalVariablesKernel(voxelsOf(*geometry, colour, rule), initialize);
}

}  // namespace

// This overload without arguments covers the whole law: it hands the four-argument overload of the
// same name to the voxel walk, which calls it with a point and voxel index. Laws without internal
// variables for this formulation skip the walk altogether.
void DiscretizedElasticMaterial::initializeInternalVariablesStrain()
{
    if (hasInternalVariablesStrain())
        initializeAllPoints(m_geometry, m_colour, *m_quadratureRule,
                            [this](Index q, Index x, Index y, Index z) { initializeInternalVariablesStrain(q, x, y, z); });
}

void DiscretizedElasticMaterial::initializeInternalVariablesStress()
{
    if (hasInternalVariablesStress())
        initializeAllPoints(m_geometry, m_colour, *m_quadratureRule,
                            [this](Index q, Index x, Index y, Index z) { initializeInternalVariablesStress(q, x, y, z); });
}

void DiscretizedElasticMaterial::initializeInternalVariablesPolarization()
{
    if (hasInternalVariablesPolarization())
        initializeAllPoints(m_geometry, m_colour, *m_quadratureRule, [this](Index q, Index x, Index y, Index z) {
            initializeInternalVariablesPolarization(q, x, y, z);
        });
}

void DiscretizedElasticMaterial::initializeInternalVariablesEigenstrain()
{
    if (hasInternalVariablesEigenstrain())
        initializeAllPoints(m_geometry, m_colour, *m_quadratureRule, [this](Index q, Index x, Index y, Index z) {
            initializeInternalVariablesEigenstrain(q, x, y, z);
        });
}

// Follows the pattern of the other four: the matching hasInternalVariables query decides whether
// the voxel walk runs at all.
void DiscretizedElasticMaterial::initializeInternalVariablesDeformationGradient()
{
    if (hasInternalVariablesDeformationGradient())
        initializeAllPoints(m_geometry, m_colour, *m_quadratureRule, [this](Index q, Index x, Index y, Index z) {
            initializeInternalVariablesDeformationGradient(q, x, y, z);
        });
}

// Formulation names are compared exactly, including case and the spelling with z in
// "Polarization". A name that matches none of the five, an empty one included, ends in
// unknownFormulation. A new formulation needs a branch here and in the other dispatchers below.
void DiscretizedElasticMaterial::initInternalVariables(const KeywordsElasticity& keywords, const Colours& colours)
{
    if (keywords.getProblemFormulation() == "Strain")
        initInternalVariablesStrain(colours);
    else if (keywords.getProblemFormulation() == "Stress")
        initInternalVariablesStress(colours);
    else if (keywords.getProblemFormulation() == "Polarization")
        initInternalVariablesPolarization(colours);
    else if (keywords.getProblemFormulation() == "Eigenstrain")
        initInternalVariablesEigenstrain(colours);
    else if (keywords.getProblemFormulation() == "DeformationGradient")
        initInternalVariablesDeformationGradient(colours);
    else
        unknownFormulation(keywords.getProblemFormulation());
}

// Unlike initInternalVariables, this takes no colours: it starts the voxel walks above, which set
// values point by point for this law's own colour.
void DiscretizedElasticMaterial::initializeInternalVariables(const KeywordsElasticity& keywords)
{
    if (keywords.getProblemFormulation() == "Strain")
        initializeInternalVariablesStrain();
    else if (keywords.getProblemFormulation() == "Stress")
        initializeInternalVariablesStress();
    else if (keywords.getProblemFormulation() == "Polarization")
        initializeInternalVariablesPolarization();
    else if (keywords.getProblemFormulation() == "Eigenstrain")
        initializeInternalVariablesEigenstrain();
    else if (keywords.getProblemFormulation() == "DeformationGradient")
        initializeInternalVariablesDeformationGradient();
    else
        unknownFormulation(keywords.getProblemFormulation());
}

// The path goes to the chosen loader unchanged; no file name is built here.
void DiscretizedElasticMaterial::loadInternalVariables(const std::string& path, const KeywordsElasticity& keywords)
{
    if (keywords.getProblemFormulation() == "Strain")
        loadInternalVariablesStrain(path);
    else if (keywords.getProblemFormulation() == "Stress")
        loadInternalVariablesStress(path);
    else if (keywords.getProblemFormulation() == "Polarization")
        loadInternalVariablesPolarization(path);
    else if (keywords.getProblemFormulation() == "Eigenstrain")
        loadInternalVariablesEigenstrain(path);
    else if (keywords.getProblemFormulation() == "DeformationGradient")
        loadInternalVariablesDeformationGradient(path);
    else
        unknownFormulation(keywords.getProblemFormulation());
}

bool DiscretizedElasticMaterial::hasInternalVariables(const KeywordsElasticity& keywords) const
{
    if (keywords.getProblemFormulation() == "Strain")
        return hasInternalVariablesStrain();
    if (keywords.getProblemFormulation() == "Stress")
        return hasInternalVariablesStress();
    if (keywords.getProblemFormulation() == "Polarization")
        return hasInternalVariablesPolarization();
    if (keywords.getProblemFormulation() == "Eigenstrain")
        return hasInternalVariablesEigenstrain();
    if (keywords.getProblemFormulation() == "DeformationGradient")
        return hasInternalVariablesDeformationGradient();
    // Reached only for an unknown name. The call does not return, so no value is missing.
    unknownFormulation(keywords.getProblemFormulation());
}

// Unlike hasInternalVariables, this query answers false for an unknown formulation and does not
// stop the run.
bool DiscretizedElasticMaterial::isLinear(const KeywordsElasticity& keywords) const
{
    if (keywords.getProblemFormulation() == "Strain")
        return isLinearStrain();
    if (keywords.getProblemFormulation() == "Stress")
        return isLinearStress();
    if (keywords.getProblemFormulation() == "Polarization")
        return isLinearPolarization();
    if (keywords.getProblemFormulation() == "Eigenstrain")
        return isLinearEigenstrain();
    if (keywords.getProblemFormulation() == "DeformationGradient")
        return isLinearDeformationGradient();
    return false;
}

// Uses the same fallback as isLinear, so an unknown formulation counts as neither linear nor
// affine linear.
bool DiscretizedElasticMaterial::isAffineLinear(const KeywordsElasticity& keywords) const
{
    if (keywords.getProblemFormulation() == "Strain")
        return isAffineLinearStrain();
    if (keywords.getProblemFormulation() == "Stress")
        return isAffineLinearStress();
    if (keywords.getProblemFormulation() == "Polarization")
        return isAffineLinearPolarization();
    if (keywords.getProblemFormulation() == "Eigenstrain")
        return isAffineLinearEigenstrain();
    if (keywords.getProblemFormulation() == "DeformationGradient")
        return isAffineLinearDeformationGradient();
    return false;
}

// ---- sizing, output and restart files -------------------------------------------

void DiscretizedElasticMaterial::sizeInternalVariables(InternalVariables& set, std::uint64_t n)
{
    // Requires a geometry, which is dereferenced without a test. The quadrature rule is passed as
    // the shared pointer, not as a copy of the rule.
    set.initialize(*m_geometry, Colours{m_colour}, n, m_quadratureRule);
}

void DiscretizedElasticMaterial::sizeInternalVariables(InternalVariables& set, std::uint64_t n,
                                                       const Colours& colours)
{
    // The caller's list is const, so a copy is extended with the law's own colour at the end: {2,
    // 5} for a law of colour 3 becomes {2, 5, 3}. No check is made for a colour that is already
    // listed.
    Colours all = colours;
    all.push_back(m_colour);
    set.initialize(*m_geometry, all, n, m_quadratureRule);
}

namespace {

// Guards the file operations below. A null geometry counts as the colour being absent, so those
// functions can dereference m_geometry once this has returned true.
bool colourPresent(const Geometry* geometry, unsigned char colour)
{
    if (!geometry)
        return false;
    const auto& present = geometry->realVoxelImage().getPresentColors();
    return std::find(present.begin(), present.end(), colour) != present.end();
}

// Puts the set name and colour before the extension, so sets and laws sharing one restart path get
// separate files: "run/state.zuz" with set "eps" and colour 3 gives "run/state_eps_3.zuz". The
// cast to int makes the colour print as a number and not as a character.
std::string restartFileName(const std::string& path, const std::string& setName, unsigned char colour)
{
    return removeExtension(path) + "_" + setName + "_" + toString(static_cast<int>(colour)) + "." +
           extensionOf(path);
}

}  // namespace

void DiscretizedElasticMaterial::addOutputVariables(DataWriter& writer, int asFullTensor, int onOriginalGrid)
{
    if (!colourPresent(m_geometry, m_colour))
        return;
    std::vector<InternalVariables*> sets;
    std::vector<std::string> names;
    std::vector<std::string> units;
    getOutputVariables(sets, names, units);
    // The three vectors are parallel: entry i of names and units describes sets[i], so
    // getOutputVariables has to fill them with equal lengths.
    for (std::size_t i = 0; i < sets.size(); ++i)
        sets[i]->addInternalVariableToFile(writer, *m_geometry, names[i], units[i], asFullTensor != 0,
                                           onOriginalGrid != 0);
}

bool DiscretizedElasticMaterial::fileHasOutputVariables(const std::string& path)
{
    // A law whose colour does not occur has nothing to look for, so it must not make the file
    // count as incomplete; hence true and not false.
    if (!colourPresent(m_geometry, m_colour))
        return true;
    std::vector<InternalVariables*> sets;
    std::vector<std::string> names;
    std::vector<std::string> units;
    getOutputVariables(sets, names, units);
    // Fields are looked up as set name, underscore and colour, for example "eps_3". The first one
    // not found settles the answer; a law without output sets gets true.
    for (const std::string& name : names)
        if (!vtiFileHasField(path, name + "_" + toString(static_cast<int>(m_colour))))
            return false;
    return true;
}

void DiscretizedElasticMaterial::readRestartVariables(const std::string& path)
{
    if (!colourPresent(m_geometry, m_colour))
        return;
    std::vector<InternalVariables*> sets;
    std::vector<std::string> names;
    getRestartVariables(sets, names);
    const std::string extension = extensionOf(path);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        // The extension decides the layout. For "zuz" each set has its own file, named by
        // restartFileName; for "vti" the sets are separate fields of the one file at path. With
        // another extension the loop reads nothing.
        if (extension == "zuz")
            sets[i]->readFromFile(restartFileName(path, names[i], m_colour));
        else if (extension == "vti")
            sets[i]->readFromImageFile(path, names[i] + "_" + toString(static_cast<int>(m_colour)));
    }
}

// Writes one file per restart set, whatever the extension of path. The names come from the
// function that readRestartVariables uses for "zuz", so the two stay in step.
void DiscretizedElasticMaterial::writeRestartVariables(const std::string& path)
{
    if (!colourPresent(m_geometry, m_colour))
        return;
    std::vector<InternalVariables*> sets;
    std::vector<std::string> names;
    getRestartVariables(sets, names);
    for (std::size_t i = 0; i < sets.size(); ++i)
        sets[i]->writeToFile(restartFileName(path, names[i], m_colour));
}

// Builds the names that writeRestartVariables would use, in the same order, without touching the
// disk. A change to how that function names its files has to be repeated here.
std::vector<std::string> DiscretizedElasticMaterial::restartVariableFiles(const std::string& path)
{
    if (!colourPresent(m_geometry, m_colour))
        return {};
    std::vector<InternalVariables*> sets;
    std::vector<std::string> names;
    getRestartVariables(sets, names);
    std::vector<std::string> files;
    for (const std::string& name : names)
        files.push_back(restartFileName(path, name, m_colour));
    return files;
}

}  // namespace tessaro::fft
