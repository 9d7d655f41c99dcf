/*
 * Answers questions about the laws of a material table and computes mean moduli, bounds and counts
 * from them. Most yes-or-no queries gather a list of law pointers, from a colour list, from volume
 * fractions or from the whole table, and pass it with a predicate to any or all. The gathering
 * step drops colours without a law and, on request, hybrid laws, so it decides who is asked. Other
 * methods walk the colours themselves to collect colours or to weight a quantity by voxel counts
 * or fractions. Infinite results are returned as the zero matrix, for which the rigid and
 * zero-stiffness queries serve as guards.
 */
#include "tools/fftsolver/materials/MaterialVector.h"

#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <Eigen/LU>

#include <algorithm>
#include <string>

namespace tessaro::fft {

namespace {

using Law = DiscretizedElasticMaterial;
using Laws = std::vector<Law*>;

// Skip leaves hybrid laws out of the list, so they cannot influence the answer; Ask puts the
// question to them as well.
enum class Hybrid { Skip, Ask };

// The only filter between the table and the queries. A null law is dropped silently, so a colour
// without a material neither fulfils nor violates a question; colourWithoutMaterial and
// allColoursDefined exist to detect that case.
void append(Laws& laws, Law* law, Hybrid hybrid)
{
    if (law && (hybrid == Hybrid::Ask || !law->isHybrid()))
        laws.push_back(law);
}

// The laws of a colour list, in its order.
Laws lawsOfColours(const MaterialVector& table, const std::vector<unsigned char>& colours, Hybrid hybrid)
{
    Laws laws;
    for (unsigned char c : colours)
        append(laws, table.elasticLaw(c), hybrid);
    return laws;
}

// The laws of the colours i < min(holders, fractions) with fraction > 0.
Laws lawsOfFractions(const MaterialVector& table, const std::vector<double>& fractions, Hybrid hybrid)
{
    Laws laws;
    const std::size_t n = std::min(table.createdCount(), fractions.size());
    // The index doubles as the colour. With three holders and fractions {0.6, 0.0, 0.4}, the laws
    // of colours 0 and 2 are collected and colour 1 is left out although it may have a law.
    for (std::size_t i = 0; i < n; ++i)
        if (fractions[i] > 0.0)
            append(laws, table.elasticLaw(static_cast<unsigned char>(i)), hybrid);
    return laws;
}

// Takes laws in holder order without regard to any structure, so a material that no voxel uses
// still affects the InTable queries.
Laws lawsOfTable(const MaterialVector& table, Hybrid hybrid)
{
    Laws laws;
    for (const auto& holder : table.materialList())
        append(laws, holder->elastic.get(), hybrid);
    return laws;
}

// False for an empty list, for example when no colour has a law or when Skip removed the laws that
// were there.
template <class Question>
bool any(const Laws& laws, Question question)
{
    return std::any_of(laws.begin(), laws.end(), [&](const Law* law) { return question(*law); });
}

// True for an empty list. A structure with only hybrid laws therefore passes each "all" query that
// uses Skip.
template <class Question>
bool all(const Laws& laws, Question question)
{
    return std::all_of(laws.begin(), laws.end(), [&](const Law* law) { return question(*law); });
}

// These predicates are shared by the geometry, fraction and table variants, so the variants differ
// only in which laws they ask.
const auto soft = [](const Law& l) { return l.isSoft(); };
const auto rigid = [](const Law& l) { return l.isRigid(); };
const auto incompressible = [](const Law& l) { return l.isIncompressible(); };
const auto isotropic = [](const Law& l) { return l.isIsotropic(); };
const auto transversal = [](const Law& l) { return l.isTransversalIsotropic(); };

[[noreturn]] void unknownFormulation(const std::string& formulation)
{
    fatalInputError("Unknown problem formulation " + formulation);
}

// An unknown name does not return: unknownFormulation is marked noreturn and ends in
// fatalInputError, which is why no value follows the last test.
bool hasInternalVariablesIn(const Law& law, const std::string& formulation)
{
    if (formulation == "Strain")
        return law.hasInternalVariablesStrain();
    if (formulation == "Stress")
        return law.hasInternalVariablesStress();
    if (formulation == "Polarization")
        return law.hasInternalVariablesPolarization();
    if (formulation == "Eigenstrain")
        return law.hasInternalVariablesEigenstrain();
    if (formulation == "DeformationGradient")
        return law.hasInternalVariablesDeformationGradient();
    unknownFormulation(formulation);
}

// The last return takes any remaining name as DeformationGradient, so the caller must have checked
// the name first. totalNumberOfInternalVariables does so with knownFormulation.
std::uint64_t internalVariablesPerVoxel(const Law& law, const std::string& formulation, unsigned char flag)
{
    if (formulation == "Strain")
        return law.totalNumberOfInternalVariablesPerVoxelStrain(flag);
    if (formulation == "Stress")
        return law.totalNumberOfInternalVariablesPerVoxelStress(flag);
    if (formulation == "Polarization")
        return law.totalNumberOfInternalVariablesPerVoxelPolarization(flag);
    if (formulation == "Eigenstrain")
        return law.totalNumberOfInternalVariablesPerVoxelEigenstrain(flag);
    return law.totalNumberOfInternalVariablesPerVoxelDeformationGradient(flag);
}

// Must list the same names as the two chains above. A name added only there would be refused here,
// and one added only here would be fatal in hasInternalVariablesIn.
bool knownFormulation(const std::string& f)
{
    return f == "Strain" || f == "Stress" || f == "Polarization" || f == "Eigenstrain" || f == "DeformationGradient";
}

// Sum over the present colours of count(c) times the law's mean, divided by
// the grid's voxel count.
template <class Mean>
VoigtMatrix voxelWeightedMean(const MaterialVector& table, const Geometry& geometry, Mean mean)
{
    // Accumulation relies on a default-constructed VoigtMatrix being zero, as do the early returns
    // further down that use one as the zero result.
    VoigtMatrix sum;
    for (unsigned char c : geometry.coloursPresent()) {
        Law* law = table.elasticLaw(c);
        if (!law)
            continue;
        // A colour without a law adds nothing, yet its voxels stay in the divisor. On a 10 x 10 x
        // 10 grid with 700 voxels of mean M and 300 without a law, the result is 0.7 M.
        sum.entries() += static_cast<double>(geometry.colourEntry(c)) * mean(*law).entries();
    }
    const auto& grid = geometry.realVoxelImage();
    // Each extent is converted before multiplying, so the voxel count of a large grid cannot
    // overflow an integer type.
    const double voxels = static_cast<double>(grid.getGlobalExtentX()) * static_cast<double>(grid.getGlobalExtentY()) *
                          static_cast<double>(grid.getGlobalExtentZ());
    // For an empty grid the sum is returned undivided, which avoids a division by zero.
    if (voxels > 0.0)
        sum.entries() /= voxels;
    return sum;
}

}  // namespace

// ---- the walks the driver already asked under its own names ----------------

bool MaterialVector::hasRigidMaterial(const MaterialColours& colours) const
{
    // The overloads that take MaterialColours use the colour list the caller supplies, where the
    // later ones ask a Geometry for its present colours.
    return any(lawsOfColours(*this, colours.present, Hybrid::Skip), rigid);
}

bool MaterialVector::hasSoftMaterial(const MaterialColours& colours) const
{
    return any(lawsOfColours(*this, colours.present, Hybrid::Skip), soft);
}

bool MaterialVector::hasThermalExpansion(const MaterialColours& colours) const
{
    return any(lawsOfColours(*this, colours.present, Hybrid::Skip),
               [](const Law& l) { return l.hasThermalExpansion(); });
}

bool MaterialVector::allLinear(const MaterialColours& colours, const std::string& formulation) const
{
    // An unknown formulation makes each law answer false and is not fatal here, in contrast to
    // hasInternalVariablesIn. With no law to ask the result is true whatever the name.
    return all(lawsOfColours(*this, colours.present, Hybrid::Skip), [&](const Law& l) {
        if (formulation == "Strain")
            return l.isLinearStrain();
        if (formulation == "Stress")
            return l.isLinearStress();
        if (formulation == "Polarization")
            return l.isLinearPolarization();
        if (formulation == "Eigenstrain")
            return l.isLinearEigenstrain();
        if (formulation == "DeformationGradient")
            return l.isLinearDeformationGradient();
        return false;
    });
}

bool MaterialVector::allLinearInGeometry(const MaterialColours& colours) const
{
    return all(lawsOfColours(*this, colours.present, Hybrid::Skip), [](const Law& l) { return l.isLinearElastic(); });
}

bool MaterialVector::coversAllColours(const MaterialColours& colours) const
{
    return colourWithoutMaterial(colours) < 0;
}

void refuseColourWithoutMaterial(int colour)
{
    fatalInputError("Not for all colors are the material parameters defined! Color " + std::to_string(colour) +
                    " has none.");
}

// Returns the first colour of the list without an elastic law. The int result leaves room for -1
// as "none", which no unsigned char colour can equal; coversAllColours tests for it by sign.
int MaterialVector::colourWithoutMaterial(const MaterialColours& colours) const
{
    for (unsigned char c : colours.present)
        if (elasticLaw(c) == nullptr)
            return c;
    return -1;
}

bool MaterialVector::hasAnisotropicMaterial(const MaterialColours& colours) const
{
    // Hybrid laws are left out here, while anyAnisotropic asks them, so the two can differ for the
    // same colours.
    return any(lawsOfColours(*this, colours.present, Hybrid::Skip), [](const Law& l) { return l.isAnisotropic(); });
}

bool MaterialVector::allTransversalIsotropic(const MaterialColours& colours) const
{
    // Skips hybrid laws, unlike the overload for a Geometry. If the only law that is not
    // transversally isotropic is hybrid, this one answers true and the other false.
    return all(lawsOfColours(*this, colours.present, Hybrid::Skip), transversal);
}

// ---- over the geometry, the fractions, the table --------------------------

bool MaterialVector::anyZeroStiffness(const Geometry& geometry) const
{
    // Also the guard of the inverse-stiffness means below: a soft law has no finite inverse.
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip), soft);
}

bool MaterialVector::anyZeroStiffnessInFractions(const std::vector<double>& fractions) const
{
    return any(lawsOfFractions(*this, fractions, Hybrid::Skip), soft);
}

bool MaterialVector::anyZeroStiffnessInTable() const
{
    return any(lawsOfTable(*this, Hybrid::Skip), soft);
}

// Also the guard of the stiffness means below, where a rigid law would contribute an infinite
// stiffness.
bool MaterialVector::anyRigid(const Geometry& geometry) const
{
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip), rigid);
}

// voigtBound relies on this query to detect a rigid phase before it sums. It covers the same range
// of colours as that sum, the smaller of the holder and fraction counts.
bool MaterialVector::anyRigidInFractions(const std::vector<double>& fractions) const
{
    return any(lawsOfFractions(*this, fractions, Hybrid::Skip), rigid);
}

bool MaterialVector::anyRigidInTable() const
{
    return any(lawsOfTable(*this, Hybrid::Skip), rigid);
}

bool MaterialVector::anyIncompressible(const Geometry& geometry) const
{
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip), incompressible);
}

bool MaterialVector::anyIncompressibleInTable() const
{
    return any(lawsOfTable(*this, Hybrid::Skip), incompressible);
}

bool MaterialVector::allIncompressible(const Geometry& geometry) const
{
    return all(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip), incompressible);
}

bool MaterialVector::allIncompressibleInTable() const
{
    return all(lawsOfTable(*this, Hybrid::Skip), incompressible);
}

// Hybrid laws are asked too, so a single hybrid law that is not isotropic makes the answer false.
bool MaterialVector::allIsotropic(const Geometry& geometry) const
{
    return all(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Ask), isotropic);
}

bool MaterialVector::allIsotropicInFractions(const std::vector<double>& fractions) const
{
    return all(lawsOfFractions(*this, fractions, Hybrid::Ask), isotropic);
}

bool MaterialVector::allIsotropicInTable() const
{
    return all(lawsOfTable(*this, Hybrid::Ask), isotropic);
}

bool MaterialVector::allTransversalIsotropic(const Geometry& geometry) const
{
    return all(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Ask), transversal);
}

bool MaterialVector::allTransversalIsotropicInFractions(const std::vector<double>& fractions) const
{
    return all(lawsOfFractions(*this, fractions, Hybrid::Ask), transversal);
}

bool MaterialVector::allTransversalIsotropicInTable() const
{
    return all(lawsOfTable(*this, Hybrid::Ask), transversal);
}

bool MaterialVector::anyAnisotropic(const Geometry& geometry) const
{
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Ask),
               [](const Law& l) { return l.isAnisotropic(); });
}

// Ask is essential: with Skip the list would hold no hybrid law and the answer would always be
// false. The mixing queries below use Ask as well.
bool MaterialVector::anyHybrid(const Geometry& geometry) const
{
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Ask), [](const Law& l) { return l.isHybrid(); });
}

bool MaterialVector::anyMixedHybrid(const Geometry& geometry) const
{
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Ask),
               [](const Law& l) { return l.isMixedHybrid(); });
}

bool MaterialVector::anyBoundsPreservingMixing(const Geometry& geometry) const
{
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Ask),
               [](const Law& l) { return l.isBoundsPreservingMixing(); });
}

bool MaterialVector::anyRotatedLaminateMixing(const Geometry& geometry) const
{
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Ask),
               [](const Law& l) { return l.isRotatedLaminateMixing(); });
}

bool MaterialVector::anyThermalExpansion(const Geometry& geometry) const
{
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip),
               [](const Law& l) { return l.hasThermalExpansion(); });
}

bool MaterialVector::allSmallDeformations(const Geometry& geometry) const
{
    return all(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip),
               [](const Law& l) { return l.allowsSmallDeformations(); });
}

bool MaterialVector::allLargeDeformations(const Geometry& geometry) const
{
    return all(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip),
               [](const Law& l) { return l.allowsLargeDeformations(); });
}

bool MaterialVector::allLinearElastic(const Geometry& geometry) const
{
    return all(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip),
               [](const Law& l) { return l.isLinearElastic(); });
}

bool MaterialVector::allHeatMaterials(const Geometry& geometry) const
{
    return all(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip),
               [](const Law& l) { return l.isHeatLaw(); });
}

bool MaterialVector::allLinear(const KeywordsElasticity& keywords, const Geometry& geometry) const
{
    return all(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip),
               [&](const Law& l) { return l.isLinear(keywords); });
}

bool MaterialVector::allAffineLinear(const KeywordsElasticity& keywords, const Geometry& geometry) const
{
    return all(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip),
               [&](const Law& l) { return l.isAffineLinear(keywords); });
}

// The strict variant asks isLinearStrain. The variant after it asks isAffineLinearStrain, which
// also admits a constant offset in the response.
bool MaterialVector::allStrictlyLinearStrainInFractions(const std::vector<double>& fractions) const
{
    return all(lawsOfFractions(*this, fractions, Hybrid::Skip), [](const Law& l) { return l.isLinearStrain(); });
}

bool MaterialVector::allLinearStrainInFractions(const std::vector<double>& fractions) const
{
    return all(lawsOfFractions(*this, fractions, Hybrid::Skip), [](const Law& l) { return l.isAffineLinearStrain(); });
}

bool MaterialVector::anyInitialStress(const KeywordsElasticity& keywords, const Geometry& geometry) const
{
    // The setting is read once, before the laws are asked. Only the exact text "Large" selects the
    // deformation question; any other value leads to the strain question.
    const bool large = keywords.getTypeOfDeformation() == "Large";
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip), [&](const Law& l) {
        return large ? l.hasStressAtZeroDeformation() : l.hasStressAtZeroStrain();
    });
}

// The formulation is checked only when a law is asked. If the geometry yields no non-hybrid law,
// even an unknown name gives false and no error.
bool MaterialVector::anyInternalVariables(const Geometry& geometry, const std::string& formulation) const
{
    return any(lawsOfColours(*this, geometry.coloursPresent(), Hybrid::Skip),
               [&](const Law& l) { return hasInternalVariablesIn(l, formulation); });
}

bool MaterialVector::allColoursDefined(const Geometry& geometry) const
{
    // The colours are looked up directly because the law lists above drop missing laws and would
    // hide exactly what is asked for here.
    const auto& colours = geometry.coloursPresent();
    return std::all_of(colours.begin(), colours.end(), [&](unsigned char c) { return elasticLaw(c) != nullptr; });
}

// Uses the same conditions as anyZeroStiffness, so the list is non-empty exactly when that query
// is true. The order is that of the geometry's colour list; rigidColours pairs with anyRigid in
// the same way.
std::vector<unsigned char> MaterialVector::zeroStiffnessColours(const Geometry& geometry) const
{
    std::vector<unsigned char> colours;
    for (unsigned char c : geometry.coloursPresent()) {
        const Law* law = elasticLaw(c);
        if (law && !law->isHybrid() && law->isSoft())
            colours.push_back(c);
    }
    return colours;
}

std::vector<unsigned char> MaterialVector::rigidColours(const Geometry& geometry) const
{
    std::vector<unsigned char> colours;
    for (unsigned char c : geometry.coloursPresent()) {
        const Law* law = elasticLaw(c);
        if (law && !law->isHybrid() && law->isRigid())
            colours.push_back(c);
    }
    return colours;
}

// Soft and rigid colours together, in ascending order because of the set, whatever order the
// geometry gives.
std::set<unsigned char> MaterialVector::infiniteContrastColours(const Geometry& geometry) const
{
    std::set<unsigned char> colours;
    for (unsigned char c : geometry.coloursPresent()) {
        const Law* law = elasticLaw(c);
        if (law && !law->isHybrid() && (law->isSoft() || law->isRigid()))
            colours.insert(c);
    }
    return colours;
}

// Empty exactly when allLinearElastic is true for the same geometry, since both leave out hybrid
// laws and colours without a law.
std::set<unsigned char> MaterialVector::listNonlinear(const Geometry& geometry) const
{
    std::set<unsigned char> colours;
    for (unsigned char c : geometry.coloursPresent()) {
        const Law* law = elasticLaw(c);
        if (law && !law->isHybrid() && !law->isLinearElastic())
            colours.insert(c);
    }
    return colours;
}

// Each law yields a smallest and a largest stretch, and the outputs give the range of each over
// the laws. Results (0.9, 1.1) and (0.8, 1.3) give minOfMin 0.8, maxOfMin 0.9, minOfMax 1.1 and
// maxOfMax 1.3.
void MaterialVector::getMinMaxTraceDeformationGradient(const Geometry& geometry, const FieldView& field,
                                                       double& minOfMin, double& maxOfMin, double& minOfMax,
                                                       double& maxOfMax) const
{
    // The first contributing law sets the four outputs, so the caller need not initialise them and
    // their old values cannot leak into the comparison.
    bool first = true;
    for (unsigned char c : geometry.coloursPresent()) {
        Law* law = elasticLaw(c);
        if (!law || law->isRigid() || law->isSoft() || law->isHybrid())
            continue;
        double lo = 0.0, hi = 0.0;
        law->getMinMaxStretchDeformationGradient(field, field, lo, hi);
        if (first) {
            minOfMin = maxOfMin = lo;
            minOfMax = maxOfMax = hi;
            first = false;
            continue;
        }
        if (lo < minOfMin)
            minOfMin = lo;
        if (lo > maxOfMin)
            maxOfMin = lo;
        if (hi < minOfMax)
            minOfMax = hi;
        if (hi > maxOfMax)
            maxOfMax = hi;
    }
    // Still set when each present colour was skipped as rigid, soft, hybrid or without a law. The
    // outputs hold nothing usable then, so the call ends in a fatal error.
    if (first)
        fatalInputError("Only rigid Materials. The function MaterialVector::getMinMaxTraceDeformationGradient() "
                        "should not be called in this case!");
}

// Walks the colour index of the table, not a geometry, so hybrid colours without voxels are listed
// too. The result is in ascending order.
std::vector<unsigned char> MaterialVector::hybridColours() const
{
    std::vector<unsigned char> colours;
    for (std::size_t c = 0; c < m_byColour.size(); ++c) {
        const Law* law = elasticLaw(static_cast<unsigned char>(c));
        if (law && law->isHybrid())
            colours.push_back(static_cast<unsigned char>(c));
    }
    return colours;
}

std::vector<unsigned char> MaterialVector::hybridHeatColours() const
{
    std::vector<unsigned char> colours;
    for (std::size_t c = 0; c < m_byColour.size(); ++c) {
        const DiscretizedHeatMaterial* law = heatLaw(static_cast<unsigned char>(c));
        if (law && law->isHybrid())
            colours.push_back(static_cast<unsigned char>(c));
    }
    return colours;
}

// The value is true for a law that is not isotropic. Colours without an elastic law get no entry,
// so a reader must distinguish a missing key from false.
std::map<unsigned char, bool> MaterialVector::anisotropyByColour() const
{
    std::map<unsigned char, bool> map;
    for (std::size_t c = 0; c < m_byColour.size(); ++c)
        if (const Law* law = elasticLaw(static_cast<unsigned char>(c)))
            map.emplace(static_cast<unsigned char>(c), !law->isIsotropic());
    return map;
}

std::map<unsigned char, bool> MaterialVector::heatAnisotropyByColour() const
{
    std::map<unsigned char, bool> map;
    for (std::size_t c = 0; c < m_byColour.size(); ++c)
        if (const DiscretizedHeatMaterial* law = heatLaw(static_cast<unsigned char>(c)))
            map.emplace(static_cast<unsigned char>(c), !law->isIsotropic());
    return map;
}

// One entry for each created holder, in holder order, and null where the holder has no elastic
// law. Callers must test the pointers and must not delete them: the holders keep ownership.
std::vector<DiscretizedElasticMaterial*> MaterialVector::collectMaterials() const
{
    std::vector<DiscretizedElasticMaterial*> laws;
    for (const auto& holder : m_created)
        laws.push_back(holder->elastic.get());
    return laws;
}

// True only if each output variable of each elastic law is found. A variable "p" of the law with
// colour 3 is looked up as "p_3". If no law reports a variable the answer is true without looking
// into the file.
bool MaterialVector::hasInternalVariablesInFile(const std::string& vtiFile) const
{
    for (const auto& holder : m_created) {
        DiscretizedElasticMaterial* law = holder->elastic.get();
        if (!law)
            continue;
        std::vector<InternalVariables*> sets;
        std::vector<std::string> names, units;
        law->getOutputVariables(sets, names, units);
        // The result files name each variable after its law's colour.
        for (const std::string& name : names)
            if (!vtiFileHasField(vtiFile, name + "_" + std::to_string(int(law->colour()))))
                return false;
    }
    return true;
}

// Built like collectMaterials: entries follow the holders, may be null where there is no heat law,
// and remain owned by the table.
std::vector<const DiscretizedHeatMaterial*> MaterialVector::collectHeatMaterials() const
{
    std::vector<const DiscretizedHeatMaterial*> laws;
    for (const auto& holder : m_created)
        laws.push_back(holder->heat.get());
    return laws;
}

// ---- mean moduli and bounds -----------------------------------------------

#define TESSARO_TABLE_MEAN(name, guard)                                                                              \
    VoigtMatrix MaterialVector::name(const Geometry& geometry, const FieldView& reference, const FieldView& field)   \
        const                                                                                                        \
    {                                                                                                                \
        if (guard(geometry))                                                                                         \
            return VoigtMatrix();                                                                                    \
        return voxelWeightedMean(*this, geometry, [&](Law& law) { return law.name(reference, field); });            \
    }

// Each line defines a method that averages the law member of the same name over the voxels. The
// guard is chosen by what would be infinite: rigid laws for a stiffness, zero-stiffness laws for
// an inverse. The zero matrix then stands for the infinite mean. The inverse means are returned as
// averaged compliances and are not inverted back.
TESSARO_TABLE_MEAN(getCVoigtAverageStrain, anyRigid)
TESSARO_TABLE_MEAN(getCVoigtAverageStress, anyRigid)
TESSARO_TABLE_MEAN(getCVoigtAveragePolarization, anyRigid)
TESSARO_TABLE_MEAN(getCVoigtAverageEigenstrain, anyRigid)
TESSARO_TABLE_MEAN(getCVoigtAverageDeformationGradient, anyRigid)
TESSARO_TABLE_MEAN(getCVoigtInverseAverageStrain, anyZeroStiffness)
TESSARO_TABLE_MEAN(getCVoigtInverseAverageStress, anyZeroStiffness)
TESSARO_TABLE_MEAN(getCVoigtInverseAveragePolarization, anyZeroStiffness)
TESSARO_TABLE_MEAN(getCVoigtInverseAverageEigenstrain, anyZeroStiffness)
TESSARO_TABLE_MEAN(getCVoigtInverseAverageDeformationGradient, anyZeroStiffness)

#undef TESSARO_TABLE_MEAN

VoigtMatrix MaterialVector::voigtBound(const std::vector<double>& fractions) const
{
    // Arithmetic mean of the stiffnesses: fractions {0.25, 0.75} give 0.25 C0 + 0.75 C1. The sum
    // is not divided by the total of the fractions, so they should add up to 1, and a colour
    // without a law lowers the result.
    VoigtMatrix sum;
    if (anyRigidInFractions(fractions))
        return sum;
    // A law without an orientation-weighted stiffness is evaluated with zero vectors for both
    // field arguments.
    const VoigtVector zero = VoigtVector::Zero();
    const std::size_t n = std::min(m_created.size(), fractions.size());
    for (std::size_t i = 0; i < n; ++i)
        if (fractions[i] > 0.0)
            if (Law* law = elasticLaw(static_cast<unsigned char>(i))) {
                // Voxel (0, 0, 0) need not be a turned law's nor have its angles: its share splits by orientation.
                if (const auto turned = law->orientationWeightedStiffness())
                    sum.entries() += fractions[i] * turned->entries();
                else
                    sum.entries() += fractions[i] * law->getCVoigtOfVoxel(0, 0, 0, 0, zero, zero).entries();
            }
    return sum;
}

VoigtMatrix MaterialVector::reussBound(const std::vector<double>& fractions) const
{
    // A soft phase makes the compliance infinite: the zero stiffness, not
    // the inverse of a zero sum.
    if (anyZeroStiffnessInFractions(fractions))
        return VoigtMatrix();
    // Collects the mean compliance, which is inverted at the end. For two scalar phases of
    // stiffness 1 and 3 with fractions 0.5 each, the compliance is 0.5 + 0.1667 = 0.6667 and the
    // bound 1.5, below the arithmetic mean of 2.
    VoigtMatrix sum;
    const VoigtVector zero = VoigtVector::Zero();
    const std::size_t n = std::min(m_created.size(), fractions.size());
    for (std::size_t i = 0; i < n; ++i)
        if (fractions[i] > 0.0)
            if (Law* law = elasticLaw(static_cast<unsigned char>(i))) {
                // Voxel (0, 0, 0) need not be a turned law's nor have its angles: its share splits by orientation.
                if (const auto turned = law->orientationWeightedCompliance())
                    sum.entries() += fractions[i] * turned->entries();
                else
                    sum.entries() += fractions[i] * law->getCVoigtInverseOfVoxel(0, 0, 0, 0, zero, zero).entries();
            }
    using Matrix6 = Eigen::Matrix<double, 6, 6>;
    // PartialPivLU does not test for singularity, so the summed compliance must be invertible.
    // That requires at least one law with a positive fraction to have contributed.
    const Matrix6 inverse = Eigen::PartialPivLU<Matrix6>(sum.entries()).inverse();
    return VoigtMatrix(VoigtMatrix::Entries(inverse));
}

std::uint64_t MaterialVector::totalNumberOfInternalVariables(const Geometry& geometry, const std::string& formulation,
                                                             unsigned char flag) const
{
    const auto& colours = geometry.coloursPresent();
    // Checked before the loop so that an unknown name is fatal even if no present colour has a
    // law, and so that internalVariablesPerVoxel cannot mistake it for DeformationGradient.
    // Without present colours the name is not checked and the total is 0.
    if (!colours.empty() && !knownFormulation(formulation))
        unknownFormulation(formulation);
    std::uint64_t total = 0;
    for (unsigned char c : colours) {
        const Law* law = elasticLaw(c);
        // Hybrid laws are counted here although anyInternalVariables skips them, so the total can
        // be positive where that query says false. A law with 4 variables per voxel on 1000 voxels
        // adds 4000.
        if (law && hasInternalVariablesIn(*law, formulation))
            total += internalVariablesPerVoxel(*law, formulation, flag) * geometry.colourEntry(c);
    }
    return total;
}

}  // namespace tessaro::fft
