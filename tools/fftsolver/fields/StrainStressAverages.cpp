#include "tools/fftsolver/fields/StrainStressAverages.h"

#include "tools/fftsolver/fields/ColourSums.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

namespace tessaro::fft {

void toLoadSystem(const KeyWordsTessaro& keywords, Voigt6& v, bool strainType)
{
    const double h = strainType ? 0.5 : 1.0;
    const double t[9] = {v[0], h * v[5], h * v[4], h * v[5], v[1], h * v[3], h * v[4], h * v[3], v[2]};
    double r[9];
    keywords.toCoordinateSystem(t, r);
    const double s = strainType ? 1.0 : 0.5;
    v = {r[0], r[4], r[8], s * (r[5] + r[7]), s * (r[2] + r[6]), s * (r[1] + r[3])};
}

namespace {

// The quadrature-weighted means of the field's values over the cell and
// over the voxels of each present colour.
void fillAverages(ElasticityHyperelasticityImage& field, const SchemeContext& context, Voigt6& whole,
                  std::vector<Voigt6>& byColour)
{
    const double n = double(field.voxelCount());
    const std::size_t colours = context.presentColours.size();
    std::vector<Voigt6> s = colourSums<6>(field, context);
    whole = s[colours];
    divideSum(whole, n);
    byColour.assign(s.begin(), s.begin() + std::ptrdiff_t(colours));
    for (std::size_t i = 0; i < colours; ++i)
        divideSum(byColour[i], i < context.voxelCounts.size() ? double(context.voxelCounts[i]) : 0.0);
}

// Under the "User" averaging frame the vectors in the load coordinate
// system; the formulation tells which of them are strain-type.
void toUserFrame(const KeyWordsTessaro& keywords, StrainStressAverages& out)
{
    const std::string f = keywords.getProblemFormulation();
    if (keywords.getAverageStrainStressCoordinateSystem() != "User" || (f != "Strain" && f != "Stress"))
        return;
    const bool primaryStrain = f == "Strain";
    toLoadSystem(keywords, out.primary, primaryStrain);
    toLoadSystem(keywords, out.dual, !primaryStrain);
    for (std::size_t i = 0; i < out.primaryByColour.size(); ++i) {
        toLoadSystem(keywords, out.primaryByColour[i], primaryStrain);
        toLoadSystem(keywords, out.dualByColour[i], !primaryStrain);
    }
}

}  // namespace

StrainStressAverages StrainStressImage::computeAverageStrainStress(const SchemeContext& context,
                                                                   const KeyWordsTessaro& keywords,
                                                                   ElasticityHyperelasticityImage* previous)
{
    StrainStressAverages out;
    applyPendingUpdate();
    fillAverages(*this, context, out.primary, out.primaryByColour);
    // A single solve has no previous step: its laws answer from zero.
    const bool singleStep = keywords.getNumberOfTimeSteps() == 1 && keywords.getNumberOfLoadCasesWithThermal() == 0;
    applyMaterialLaw(context, previous, singleStep, false);
    fillAverages(*this, context, out.dual, out.dualByColour);
    toUserFrame(keywords, out);
    return out;
}

StrainStressAverages PolarizationEigenstrainImage::computeAverageStrainStress(const SchemeContext& context,
                                                                              const KeyWordsTessaro&,
                                                                              ElasticityHyperelasticityImage* previous)
{
    StrainStressAverages out;
    // Both conversions take the previous step's field as the laws' history
    // (zeros without one).
    applyPendingUpdate();
    applySecondaryMaterialLaw(context, previous, false);
    fillAverages(*this, context, out.primary, out.primaryByColour);
    applyPendingUpdate();
    applyMaterialLaw(context, previous, false, false);
    fillAverages(*this, context, out.dual, out.dualByColour);
    // These averages stay in the global frame, whatever the averaging frame.
    return out;
}

}  // namespace tessaro::fft
