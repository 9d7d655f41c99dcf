/*
 * Applies operations to the elastic laws of a material table: per-step updates are passed on to
 * each law, and effective stiffness estimates are computed for a matrix phase with inclusions. The
 * estimate methods turn colours, fractions, diameters, orientations and piece lists into
 * EstimateInclusion records through inclusionsOf and hand these, with the matrix data, to the free
 * functions of namespace fft. The Voigt and Reuss estimates first ask anyPhaseOfVolume for a phase
 * that makes the result degenerate and then leave the zero matrix in out. The update methods are
 * const although they change the laws, because the table reaches its laws through pointers.
 */
#include "tools/fftsolver/geometry/Geometry.h"
#include "tools/fftsolver/materials/ElasticEstimates.h"
#include "tools/fftsolver/materials/MaterialVector.h"
#include "tools/fftsolver/materials/MixedHybridElasticMaterial.h"

#include <algorithm>
#include <iostream>

namespace tessaro::fft {

namespace {

// A holder's elastic pointer can be null, so such holders are passed over. The visitor gets a
// non-const law and may change it even though the table is const.
template <class Visit>
void forEachLaw(const MaterialVector& table, Visit&& visit)
{
    for (const auto& material : table.materialList())
        if (material->elastic)
            visit(*material->elastic);
}

EstimateMatrix plain(const VoigtMatrix& m)
{
    return m.entries();
}

// The inclusions of the analytic description with a law, each with the
// fraction it gets and the orientations of its pieces.
std::vector<EstimateInclusion> inclusionsOf(const MaterialVector& table, const std::vector<int>& colours,
                                            const std::vector<double>& fractions, const MaterialElasticVector::Triples& diameters,
                                            const MaterialElasticVector::Triples& orientations,
                                            const MaterialElasticVector::PieceLists& pieces, bool ownFractions,
                                            const MaterialElasticVector::Triples* distribution)
{
    // The lists are read in parallel and cut to the shortest one. The distribution diameters take
    // no part in this minimum, so a caller that passes them must supply at least n triples of
    // three values.
    std::size_t n = std::min({colours.size(), diameters.size(), pieces.size()});
    if (ownFractions)
        n = std::min(n, fractions.size());
    std::vector<Diameters> d(n);
    std::vector<std::size_t> counts(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k)
            d[i][k] = diameters[i][k];
        counts[i] = pieces[i].size();
    }
    std::vector<double> weights;
    // With ownFractions the list is indexed by inclusion and used as it stands. Otherwise it is
    // indexed by colour, as in fractionOf, and the weight of each inclusion is worked out from the
    // colours, the diameters and the piece counts.
    if (ownFractions)
        weights.assign(fractions.begin(), fractions.begin() + std::ptrdiff_t(n));
    else
        weights = inclusionFractions(std::vector<int>(colours.begin(), colours.begin() + std::ptrdiff_t(n)),
                                     fractions, d, counts);
    std::vector<EstimateInclusion> out;
    for (std::size_t i = 0; i < n; ++i) {
        // The range is tested before the cast because the cast wraps: colour 256 would become 0
        // and pick up the law of another phase. The negated comparison further down also drops an
        // inclusion whose weight is NaN.
        const DiscretizedElasticMaterial* law =
            colours[i] >= 0 && colours[i] <= 255 ? table.elasticLaw(static_cast<unsigned char>(colours[i])) : nullptr;
        // Without volume an inclusion adds nothing (and a soft or rigid
        // one would add 0 times an infinite matrix).
        if (!law || pieces[i].empty() || !(weights[i] > 0.0))
            continue;
        EstimateInclusion inclusion;
        inclusion.stiffness = plain(law->getCVoigt());
        inclusion.isotropic = law->isIsotropic();
        inclusion.fraction = weights[i];
        inclusion.diameters = d[i];
        if (distribution)
            for (int k = 0; k < 3; ++k)
                inclusion.distributionDiameters[k] = (*distribution)[i][k];
        // A piece is an index into the orientation list that the inclusions share. A negative
        // index becomes a huge unsigned number in the cast, so at() throws for it just as for one
        // past the end.
        for (int p : pieces[i]) {
            const auto& a = orientations.at(static_cast<std::size_t>(p));
            inclusion.pieces.push_back({a[0], a[1], a[2]});
        }
        out.push_back(std::move(inclusion));
    }
    return out;
}

// A colour outside the list counts as a phase without volume: with four fractions, colours 0 to 3
// are read and colour 4 or -1 gives 0.0.
double fractionOf(const std::vector<double>& fractions, int colour)
{
    return colour >= 0 && static_cast<std::size_t>(colour) < fractions.size() ? fractions[std::size_t(colour)] : 0.0;
}

// Whether a non-hybrid law of a colour of positive fraction answers true.
// Every colour with a fraction is examined, also those past the number of
// materials (a sparse material file): a soft phase there would otherwise
// enter the Reuss sum as the inverse of a zero stiffness.
template <class Question>
bool anyPhaseOfVolume(const MaterialVector& table, const std::vector<double>& fractions, Question question)
{
    // Stopping at 256 keeps the cast exact; index 256 would wrap to colour 0 and test the wrong
    // law against that fraction.
    for (std::size_t c = 0; c < fractions.size() && c < 256; ++c) {
        const DiscretizedElasticMaterial* law = table.elasticLaw(static_cast<unsigned char>(c));
        if (law && !law->isHybrid() && fractions[c] > 0.0 && question(*law))
            return true;
    }
    return false;
}

}  // namespace

void MaterialElasticVector::setTimeIncrement(double dt) const
{
    forEachLaw(*this, [dt](DiscretizedElasticMaterial& law) { law.setTimeIncrement(dt); });
}

void MaterialElasticVector::setLoadStep(std::int64_t step) const
{
    forEachLaw(*this, [step](DiscretizedElasticMaterial& law) {
        if (auto* mixed = dynamic_cast<MixedHybridElasticMaterial*>(&law)) {
            // The hits were counted under the step number the law still holds, so they have to be
            // fetched and reported before setLoadStep replaces the number printed in the warning.
            const std::uint64_t hits = mixed->takePassLimitHits();
            if (hits > 0)
                std::cout << "Warning: " << hits << " laminate iterations of material " << law.name()
                          << " ended at the pass limit of " << laminate::passLimit << " in load step "
                          << law.getLoadStep() << std::endl;
        }
        law.setLoadStep(step);
    });
}

void MaterialElasticVector::prepareLaws() const
{
    forEachLaw(*this, [](DiscretizedElasticMaterial& law) { law.prepare(); });
}

void MaterialElasticVector::initStressInternalVariables(const Geometry& geometry) const
{
    // The hybrid colours are collected once, before the loop, and the same list goes to each law
    // that is initialised.
    const DiscretizedElasticMaterial::Colours hybrid =
        coloursWithProperty([](const DiscretizedElasticMaterial& law) { return law.isHybrid(); });
    // The walk follows the colours found in the voxel image, not the table, so a law whose colour
    // has no voxel is left uninitialised.
    for (unsigned char c : geometry.realVoxelImage().getPresentColors()) {
        DiscretizedElasticMaterial* law = elasticLaw(c);
        if (law && law->hasInternalVariablesStress())
            law->initInternalVariablesStress(hybrid);
    }
}

void MaterialElasticVector::voigtEstimate(VoigtMatrix& out, const int* matrixColour, const std::vector<int>& colours,
                                          const std::vector<double>& fractions, const Triples& diameters,
                                          const Triples& orientations, const PieceLists& pieces) const
{
    out.entries().setZero();
    // Only a rigid phase that occupies volume makes the bound infinite (the
    // zero matrix stands for that); a rigid law the structure does not use
    // leaves the bound of the present phases as it is.
    if (anyPhaseOfVolume(*this, fractions, [](const DiscretizedElasticMaterial& l) { return l.isRigid(); }))
        return;
    // The colour must lie in 0 to 255, since the cast would wrap other values. A matrix colour
    // without a law enters the estimate as zero stiffness but keeps its fraction.
    const DiscretizedElasticMaterial* matrix = elasticLaw(static_cast<unsigned char>(*matrixColour));
    // The fft:: prefix is needed: inside this member the bare name would find the member itself
    // and not the free function.
    out.entries() = fft::voigtEstimate(matrix ? plain(matrix->getCVoigt()) : EstimateMatrix::Zero(),
                                  fractionOf(fractions, *matrixColour),
                                  inclusionsOf(*this, colours, fractions, diameters, orientations, pieces, false, nullptr));
}

void MaterialElasticVector::reussEstimate(VoigtMatrix& out, const int* matrixColour, const std::vector<int>& colours,
                                          const std::vector<double>& fractions, const Triples& diameters,
                                          const Triples& orientations, const PieceLists& pieces) const
{
    out.entries().setZero();
    if (anyPhaseOfVolume(*this, fractions, [](const DiscretizedElasticMaterial& l) { return l.isSoft(); }))
        return;
    const DiscretizedElasticMaterial* matrix = elasticLaw(static_cast<unsigned char>(*matrixColour));
    // The matrix goes in as its inverse stiffness, while the inclusions still carry plain
    // stiffnesses from inclusionsOf. Whoever changes one of the two must keep this mixed
    // convention in mind.
    out.entries() = fft::reussEstimate(matrix ? plain(matrix->getCVoigtInverse()) : EstimateMatrix::Zero(),
                                  fractionOf(fractions, *matrixColour),
                                  inclusionsOf(*this, colours, fractions, diameters, orientations, pieces, false, nullptr));
}

// The matrix colour must have an elastic law here, because its stiffness is read without the zero
// fallback of the Voigt and Reuss estimates. There is also no early return for rigid or soft
// phases.
void MaterialElasticVector::moriTanakaEstimate(VoigtMatrix& out, const int* matrixColour,
                                               const std::vector<int>& colours, const std::vector<double>& fractions,
                                               const Triples& diameters, const Triples& orientations,
                                               const PieceLists& pieces) const
{
    DiscretizedElasticMaterial* matrix = elasticLaw(static_cast<unsigned char>(*matrixColour));
    const EstimateMatrix Cm = plain(matrix->getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), VoigtVector()));
    out.entries() = fft::moriTanakaEstimate(
        Cm, fractionOf(fractions, *matrixColour),
        inclusionsOf(*this, colours, fractions, diameters, orientations, pieces, false, nullptr));
}

void MaterialElasticVector::moriTanakaEstimateUnoriented(VoigtMatrix& out, const int* matrixColour,
                                                         const std::vector<int>& colours,
                                                         const std::vector<double>& fractions,
                                                         const Triples& diameters, const PieceLists& pieces) const
{
    std::size_t total = 0;
    for (const auto& list : pieces)
        total += list.size();
    // One zero triple per piece is enough as long as the piece indices run from 0 to total - 1.
    // Lists {0, 1} and {2} give total 3 and use triples 0 to 2; an index of 3 would make at()
    // throw in inclusionsOf.
    const Triples unturned(total, std::vector<double>{0.0, 0.0, 0.0});
    moriTanakaEstimate(out, matrixColour, colours, fractions, diameters, unturned, pieces);
}

void MaterialElasticVector::iddEstimate(VoigtMatrix& out, const int* matrixColour, const std::vector<int>& colours,
                                        const std::vector<double>& inclusionFractions, const Triples& diameters,
                                        const Triples& distributionDiameters, const Triples& orientations,
                                        const PieceLists& pieces) const
{
    DiscretizedElasticMaterial* matrix = elasticLaw(static_cast<unsigned char>(*matrixColour));
    const EstimateMatrix Cm = plain(matrix->getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), VoigtVector()));
    // The fractions here belong to the inclusions one by one, hence ownFractions is true and no
    // matrix fraction is passed. A colour that occurs in two inclusions therefore needs two
    // entries.
    out.entries() = fft::iddEstimate(Cm, inclusionsOf(*this, colours, inclusionFractions, diameters, orientations, pieces,
                                                 true, &distributionDiameters));
}

// The argument is input and output: it is overwritten with what the free function leaves in
// projected, so a caller that still needs the original stiffness must keep a copy.
double MaterialElasticVector::isotropicPoissonRatio(VoigtMatrix& c)
{
    EstimateMatrix projected = plain(c);
    const double nu = fft::isotropicPoissonRatio(projected);
    c.entries() = projected;
    return nu;
}

// The result depends on the two arguments alone; no law of the table is read.
void MaterialElasticVector::transverselyIsotropicStiffness(VoigtMatrix& out,
                                                           const std::array<std::array<double, 3>, 3>& structure,
                                                           const VoigtMatrix& reference) const
{
    out.entries() = fft::transverselyIsotropicStiffness(structure, plain(reference));
}

}  // namespace tessaro::fft
