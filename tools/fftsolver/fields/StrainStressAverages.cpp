#include "tools/fftsolver/fields/StrainStressAverages.h"

#include "tools/fftsolver/fields/ColourSums.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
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

StrainStressAverages computeAverageStrainStress(ElasticityHyperelasticityImage& field, const SchemeContext& context,
                                                const KeyWordsTessaro& keywords,
                                                ElasticityHyperelasticityImage* previous)
{
    StrainStressAverages out;
    field.applyPendingUpdate();
    const double n = double(field.voxelCount());
    const std::size_t colours = context.presentColours.size();
    const auto fill = [&](Voigt6& whole, std::vector<Voigt6>& byColour) {
        std::vector<Voigt6> s = colourSums<6>(field, context);
        whole = s[colours];
        divideSum(whole, n);
        byColour.assign(s.begin(), s.begin() + std::ptrdiff_t(colours));
        for (std::size_t i = 0; i < colours; ++i)
            divideSum(byColour[i], i < context.voxelCounts.size() ? double(context.voxelCounts[i]) : 0.0);
    };
    // A polarization or eigenstrain is turned into its solution quantity
    // first, and read back before it is turned into the dual.
    auto* family = dynamic_cast<PolarizationEigenstrainImage*>(&field);
    if (family)
        family->convertToSolutionField(context);
    fill(out.primary, out.primaryByColour);
    if (family)
        field.applyPendingUpdate();
    if (auto* strainStress = dynamic_cast<StrainStressImage*>(&field)) {
        // A single solve has no previous step: its laws answer from zero.
        const bool singleStep =
            keywords.getNumberOfTimeSteps() == 1 && keywords.getNumberOfLoadCasesWithThermal() == 0;
        strainStress->applyMaterialLaw(context, previous, singleStep, false);
    } else {
        field.applyMaterialLaw(context);
    }
    fill(out.dual, out.dualByColour);
    const std::string f = keywords.getProblemFormulation();
    if (keywords.getAverageStrainStressCoordinateSystem() == "User" && (f == "Strain" || f == "Stress")) {
        const bool primaryStrain = f == "Strain";
        toLoadSystem(keywords, out.primary, primaryStrain);
        toLoadSystem(keywords, out.dual, !primaryStrain);
        for (std::size_t i = 0; i < colours; ++i) {
            toLoadSystem(keywords, out.primaryByColour[i], primaryStrain);
            toLoadSystem(keywords, out.dualByColour[i], !primaryStrain);
        }
    }
    return out;
}

}  // namespace tessaro::fft
