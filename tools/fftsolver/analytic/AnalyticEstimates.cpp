/*
 * Turns phases, volume fractions and inclusion groups into effective stiffness estimates and
 * prints them as keyed rows. writeRequestedEstimates starts each requested scheme; the scheme's
 * result function settles the rigid and soft cases first, then checks symmetry and group data
 * before it computes a matrix. Averages run over material ids, while group estimates turn object
 * groups into inclusions. The checks have to come first, because the group estimates dereference
 * the matrix law without testing it. The outcome value then decides whether matrices, zeros or a
 * refusal are written.
 */
#include "tools/fftsolver/analytic/AnalyticEstimates.h"

#include "tools/fftsolver/analytic/KeyWordsTessaroAF.h"
#include "tools/fftsolver/materials/DiscretizedElasticMaterial.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <cmath>
#include <iostream>

namespace tessaro::fft {

// Declared ahead because groupInclusions calls stiffnessOf before its definition further down.
EstimateMatrix stiffnessOf(const DiscretizedElasticMaterial& law);
EstimateMatrix complianceOf(const DiscretizedElasticMaterial& law);

namespace {

const char* const kRefusalTail =
    " prediction is not available for this microstructure : Matrix must be isotropic | all fibers must at "
    "least be transveral isotropic | current available fiber types are Sphere, Ellipsoid, ShortCircularFiber ";

// Looks at the first three entries only; a shorter vector, a NaN, an infinity, zero or a negative
// value makes it fail.
bool positiveFinite(const std::vector<double>& d)
{
    if (d.size() < 3)
        return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (!std::isfinite(d[i]) || !(d[i] > 0.0))
            return false;
    return true;
}

// Missing entries become 0, so a short vector is never read past its end. The result functions do
// not get here with one, since groupsUsable turns it down first.
Diameters diametersOf(const std::vector<double>& d)
{
    return {d.size() > 0 ? d[0] : 0.0, d.size() > 1 ? d[1] : 0.0, d.size() > 2 ? d[2] : 0.0};
}

// One inclusion per group whose material has a law; fractions[g] is the
// group's fraction. Groups of a material without law are left out.
std::vector<EstimateInclusion> groupInclusions(const AnalyticModel& model, const std::vector<double>& fractions,
                                               bool withDistribution)
{
    const TadMicrostructure& tad = model.objects;
    const std::vector<std::int32_t> ids = tad.groupMaterialIds();
    const std::vector<std::vector<double>> diameters = tad.groupDiameters();
    const std::vector<std::vector<double>> angles = tad.inclusionEulerAngles();
    const std::vector<std::vector<double>> distribution =
        withDistribution ? tad.iddDistributionDiameters() : std::vector<std::vector<double>>();
    std::vector<EstimateInclusion> inclusions;
    // The loop stops at the shortest of groups, ids and diameters. The vector fractions, and
    // distribution when it is used, are indexed by the same g and must reach as far.
    for (std::size_t g = 0; g < tad.groups.size() && g < ids.size() && g < diameters.size(); ++g) {
        const DiscretizedElasticMaterial* law = model.table.elasticLaw(static_cast<unsigned char>(ids[g]));
        // Written as a negated comparison so that a NaN fraction is skipped along with zero and
        // negative ones.
        if (!law || !(fractions[g] > 0.0))
            continue;
        EstimateInclusion inclusion;
        inclusion.stiffness = stiffnessOf(*law);
        inclusion.isotropic = lawIsIsotropic(*law);
        inclusion.fraction = fractions[g];
        inclusion.diameters = diametersOf(diameters[g]);
        if (withDistribution)
            inclusion.distributionDiameters = diametersOf(distribution[g]);
        // The objects of a group share stiffness, fraction and diameters and differ only in
        // orientation, so each adds one set of Euler angles. The object number indexes the angle
        // list directly and must lie within it.
        for (std::int32_t object : tad.groups[g]) {
            const std::vector<double>& a = angles[static_cast<std::size_t>(object)];
            inclusion.pieces.push_back({a.size() > 0 ? a[0] : 0.0, a.size() > 1 ? a[1] : 0.0,
                                        a.size() > 2 ? a[2] : 0.0});
        }
        inclusions.push_back(std::move(inclusion));
    }
    return inclusions;
}

// The deck gives fractions by material id, but the estimates need them by group, and several
// groups may share a material. inclusionFractions therefore gets the id, diameters and object
// count of each group, with all three lists in group order.
std::vector<double> deckGroupFractions(const AnalyticModel& model)
{
    const TadMicrostructure& tad = model.objects;
    const std::vector<std::int32_t> ids = tad.groupMaterialIds();
    std::vector<Diameters> diameters;
    for (const auto& d : tad.groupDiameters())
        diameters.push_back(diametersOf(d));
    std::vector<std::size_t> counts;
    for (const auto& group : tad.groups)
        counts.push_back(group.size());
    return inclusionFractions(std::vector<int>(ids.begin(), ids.end()), model.fractions, diameters, counts);
}

// A computed stiffness is printed together with its inverse. The two zero outcomes print one
// matrix only, because a zero matrix has no inverse to go with it. A refusal goes to the error
// stream, so the result stream gets no rows for that scheme.
void writeOutcome(std::ostream& out, const std::string& name, const EstimateResult& result)
{
    const std::string stiffnessKey = "Matrix:Stiffness:" + name;
    const std::string complianceKey = "Matrix:Compliance:" + name;
    switch (result.outcome) {
    case EstimateOutcome::Computed:
        writeRows(out, stiffnessKey, result.stiffness);
        writeRows(out, complianceKey, inverse6(result.stiffness));
        break;
    case EstimateOutcome::ZeroStiffness: writeRows(out, stiffnessKey, EstimateMatrix::Zero()); break;
    case EstimateOutcome::ZeroCompliance: writeRows(out, complianceKey, EstimateMatrix::Zero()); break;
    case EstimateOutcome::Refused: std::cerr << name << kRefusalTail << std::endl; break;
    }
}

}  // namespace

bool lawIsIsotropic(const DiscretizedElasticMaterial& law)
{
    return law.isIsotropic();
}

bool lawIsTransverselyIsotropic(const DiscretizedElasticMaterial& law)
{
    return law.isTransversalIsotropic();
}

// A pore has zero stiffness and a rigid phase zero compliance; the laws
// themselves have no finite matrix for the other side.
EstimateMatrix stiffnessOf(const DiscretizedElasticMaterial& law)
{
    // The soft test comes first so that a pore is never asked for its matrix.
    return law.isSoft() ? EstimateMatrix::Zero() : EstimateMatrix(law.getCVoigt().entries());
}

// Mirrors stiffnessOf with the rigid case answered first. A soft law would go on to
// getCVoigtInverse, so reussAverage rules soft phases out through hasSoftPhase before it calls
// this.
EstimateMatrix complianceOf(const DiscretizedElasticMaterial& law)
{
    return law.isRigid() ? EstimateMatrix::Zero() : EstimateMatrix(law.getCVoigtInverse().entries());
}

// An id that is negative or past the list counts as a phase without volume, so callers need no
// range check of their own.
double AnalyticModel::fraction(int id) const
{
    return id >= 0 && static_cast<std::size_t>(id) < fractions.size() ? fractions[static_cast<std::size_t>(id)]
                                                                       : 0.0;
}

// The table is addressed by unsigned char. Without the range check a colour of 256 would wrap to 0
// and return the law of another phase; callers get a null pointer instead.
const DiscretizedElasticMaterial* AnalyticModel::matrixLaw() const
{
    if (matrixColour < 0 || matrixColour > 255)
        return nullptr;
    return table.elasticLaw(static_cast<unsigned char>(matrixColour));
}

namespace {

// Asks the question only of phases that take up volume: the id needs a slot in the table and a
// positive fraction, and hybrid laws are passed over. A rigid material that is listed with
// fraction 0 therefore does not make hasRigidPhase true.
template <class Question>
bool anyOfPhases(const AnalyticModel& model, Question question)
{
    const std::size_t n = std::min(model.fractions.size(), model.table.lookupLength());
    for (std::size_t id = 0; id < n; ++id) {
        const DiscretizedElasticMaterial* law = model.table.elasticLaw(static_cast<unsigned char>(id));
        if (law && !law->isHybrid() && model.fractions[id] > 0.0 && question(*law))
            return true;
    }
    return false;
}

// Every law of the table, composite-voxel laws included (a mixing law is
// not isotropic); only empty slots are passed over.
template <class Question>
bool allLaws(const AnalyticModel& model, Question question)
{
    // Fractions play no part here, unlike in anyOfPhases: a single anisotropic law without volume
    // is enough to close the isotropic route. A table with no laws gives true.
    for (std::size_t id = 0; id < model.table.lookupLength(); ++id) {
        const DiscretizedElasticMaterial* law = model.table.elasticLaw(static_cast<unsigned char>(id));
        if (law && !question(*law))
            return false;
    }
    return true;
}

}  // namespace

bool AnalyticModel::hasRigidPhase() const
{
    return anyOfPhases(*this, [](const DiscretizedElasticMaterial& law) { return law.isRigid(); });
}

bool AnalyticModel::hasSoftPhase() const
{
    return anyOfPhases(*this, [](const DiscretizedElasticMaterial& law) { return law.isSoft(); });
}

bool AnalyticModel::allIsotropic() const
{
    return allLaws(*this, [](const DiscretizedElasticMaterial& law) { return lawIsIsotropic(law); });
}

bool AnalyticModel::allTransverselyIsotropic() const
{
    return allLaws(*this, [](const DiscretizedElasticMaterial& law) { return lawIsTransverselyIsotropic(law); });
}

EstimateMatrix AnalyticModel::voigtAverage() const
{
    EstimateMatrix sum = EstimateMatrix::Zero();
    if (hasRigidPhase())
        return sum;
    const std::size_t n = std::min(fractions.size(), table.lookupLength());
    for (std::size_t id = 0; id < n; ++id) {
        const DiscretizedElasticMaterial* law = table.elasticLaw(static_cast<unsigned char>(id));
        if (law && fractions[id] > 0.0)
            sum += fractions[id] * stiffnessOf(*law);
    }
    return sum;
}

// Averages compliances and inverts the sum. For plain numbers, fractions 0.7 and 0.3 with
// stiffnesses 10 and 100 give 0.07 + 0.003 = 0.073, hence about 13.7, below the 37 of the Voigt
// average. A rigid phase adds zero compliance. reussResult answers soft phases before it calls
// this.
EstimateMatrix AnalyticModel::reussAverage() const
{
    EstimateMatrix sum = EstimateMatrix::Zero();
    if (!hasSoftPhase()) {
        const std::size_t n = std::min(fractions.size(), table.lookupLength());
        for (std::size_t id = 0; id < n; ++id) {
            const DiscretizedElasticMaterial* law = table.elasticLaw(static_cast<unsigned char>(id));
            if (law && fractions[id] > 0.0)
                sum += fractions[id] * complianceOf(*law);
        }
    }
    return inverse6(sum);
}

// Guards the group estimates, which dereference the matrix law and rely on three positive
// diameters for every group. The distribution diameters are checked only for IDD, the one scheme
// that reads them. A model without groups passes.
bool AnalyticModel::groupsUsable(bool withDistribution) const
{
    if (!matrixLaw())
        return false;
    for (const auto& d : objects.groupDiameters())
        if (!positiveFinite(d))
            return false;
    if (withDistribution)
        for (const auto& d : objects.iddDistributionDiameters())
            if (!positiveFinite(d))
                return false;
    return true;
}

EstimateMatrix voigtEstimateOfGroups(const AnalyticModel& model)
{
    // A rigid law of positive fraction was answered before; one of no
    // volume adds nothing.
    const DiscretizedElasticMaterial* matrix = model.matrixLaw();
    const double fm = model.fraction(model.matrixColour);
    // The stiffness is requested only when the matrix takes up volume, so a rigid matrix law with
    // fraction 0 is never asked for a finite matrix.
    const EstimateMatrix cm = fm > 0.0 ? stiffnessOf(*matrix) : EstimateMatrix::Zero();
    return voigtEstimate(cm, fm, groupInclusions(model, deckGroupFractions(model), false));
}

// The matrix phase is handed over as a compliance, while the inclusions still carry stiffnesses,
// as groupInclusions fills them for every scheme.
EstimateMatrix reussEstimateOfGroups(const AnalyticModel& model)
{
    const DiscretizedElasticMaterial* matrix = model.matrixLaw();
    const double fm = model.fraction(model.matrixColour);
    const EstimateMatrix sm = fm > 0.0 ? complianceOf(*matrix) : EstimateMatrix::Zero();
    return reussEstimate(sm, fm, groupInclusions(model, deckGroupFractions(model), false));
}

EstimateMatrix moriTanakaEstimateOfGroups(const AnalyticModel& model)
{
    return moriTanakaEstimate(stiffnessOf(*model.matrixLaw()), model.fraction(model.matrixColour),
                              groupInclusions(model, deckGroupFractions(model), false));
}

// Differs from the other group estimates in its input: the fractions come from the objects' own
// groupVolumeFractions instead of the deck, the distribution diameters are filled in, and no
// matrix fraction is passed.
EstimateMatrix iddEstimateOfGroups(const AnalyticModel& model)
{
    return iddEstimate(stiffnessOf(*model.matrixLaw()),
                       groupInclusions(model, model.objects.groupVolumeFractions(), true));
}

// One rigid phase with volume settles the result before any matrix is formed. With isotropic laws
// the orientation of the objects has no influence, so the average over phases is enough and object
// types are not looked at. Transversely isotropic laws depend on orientation and need the groups.
EstimateResult voigtResult(const AnalyticModel& model)
{
    EstimateResult result;
    if (model.hasRigidPhase()) {
        result.outcome = EstimateOutcome::ZeroCompliance;
        return result;
    }
    if (model.allIsotropic())
        result.stiffness = model.voigtAverage();
    else if (model.allTransverselyIsotropic() && model.objects.allTypesSupported && model.groupsUsable(false))
        result.stiffness = voigtEstimateOfGroups(model);
    return result;
}

// The counterpart of voigtResult: here a soft phase with volume decides, because its compliance is
// unbounded, and the outcome is zero stiffness.
EstimateResult reussResult(const AnalyticModel& model)
{
    EstimateResult result;
    if (model.hasSoftPhase()) {
        result.outcome = EstimateOutcome::ZeroStiffness;
        return result;
    }
    if (model.allIsotropic())
        result.stiffness = model.reussAverage();
    else if (model.allTransverselyIsotropic() && model.objects.allTypesSupported && model.groupsUsable(false))
        result.stiffness = reussEstimateOfGroups(model);
    return result;
}

namespace {

// Only the matrix law leads to the two zero outcomes here, whereas in voigtResult and reussResult
// any phase with volume can. Every branch tests the pointer, so a missing matrix law ends in a
// refusal. The matrix has to be fully isotropic, while the other laws may be transversely
// isotropic.
EstimateResult meanFieldResult(const AnalyticModel& model, bool idd)
{
    EstimateResult result;
    const DiscretizedElasticMaterial* matrix = model.matrixLaw();
    if (matrix && matrix->isRigid()) {
        result.outcome = EstimateOutcome::ZeroCompliance;
    } else if (matrix && matrix->isSoft()) {
        result.outcome = EstimateOutcome::ZeroStiffness;
    } else if (matrix && lawIsIsotropic(*matrix) && model.allTransverselyIsotropic() &&
               model.objects.allTypesSupported && model.groupsUsable(idd)) {
        result.stiffness = idd ? iddEstimateOfGroups(model) : moriTanakaEstimateOfGroups(model);
    } else {
        result.outcome = EstimateOutcome::Refused;
    }
    return result;
}

}  // namespace

EstimateResult moriTanakaResult(const AnalyticModel& model)
{
    return meanFieldResult(model, false);
}

EstimateResult iddResult(const AnalyticModel& model)
{
    return meanFieldResult(model, true);
}

// Rows are numbered from 1, as in "Matrix:Stiffness:Voigt:1" followed by six values with commas
// between them. Printed row r takes its values from matrix(c, r), which is the same as matrix(r,
// c) for a symmetric stiffness.
void writeRows(std::ostream& out, const std::string& key, const EstimateMatrix& matrix)
{
    for (int r = 0; r < 6; ++r) {
        out << key << ":" << r + 1 << "  ";
        for (int c = 0; c < 6; ++c)
            out << (c ? "," : "") << matrix(c, r);
        out << "\n";
        // Flushed row by row, so finished rows are already handed on if a later estimate ends the
        // program.
        out.flush();
    }
}

// The schemes are independent and written in this fixed order, whatever the order of the keywords;
// a refused one does not hold back those after it.
void writeRequestedEstimates(std::ostream& out, const KeyWordsTessaroAF& keywords, const AnalyticModel& model)
{
    if (keywords.useVoigt())
        writeOutcome(out, "Voigt", voigtResult(model));
    if (keywords.useReuss())
        writeOutcome(out, "Reuss", reussResult(model));
    if (keywords.useMoriTanaka())
        writeOutcome(out, "Mori-Tanaka", moriTanakaResult(model));
    if (keywords.useIDD())
        writeOutcome(out, "IDD", iddResult(model));
}

}  // namespace tessaro::fft
