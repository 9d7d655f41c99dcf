#include "tools/fftsolver/fields/EffectiveMatrix.h"
#include "tools/fftsolver/fields/HomogenizationWindow.h"
#include "tools/fftsolver/fields/LoadCaseSums.h"
#include "tools/fftsolver/fields/SchemeContext.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/fields/StrainStressAverages.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

namespace tessaro::fft {

namespace {

bool loadMatchesFormulation(const KeyWordsTessaro& keywords)
{
    const std::string formulation = keywords.getProblemFormulation();
    return (formulation == "Strain" || formulation == "Stress") &&
           keywords.getTypeOfMacroscopicLoadStrainStress() == formulation;
}

// The thermal case's window sums of the dual (with the regulariser's part)
// and of the primary field turned into the vector per unit temperature.
std::array<double, 6> expansionOfSums(const ElasticityHyperelasticityImage& field, const KeyWordsTessaro& keywords,
                                      const Voigt6x6& m, std::array<double, 6> out, std::array<double, 6> primary)
{
    const std::string formulation = keywords.getProblemFormulation();
    const bool match = loadMatchesFormulation(keywords);
    const double d =
        homogenization::fullWindowVoxels(field, keywords) * keywords.getMacroscopicTemperatureChangeIncrement();
    for (std::size_t i = 0; i < 6; ++i) {
        out[i] /= d;
        primary[i] /= d;
    }
    const bool turn = formulation == "Strain" || formulation == "Stress";
    // A thermal stress is stress-type, an expansion strain-type. The
    // effective matrix is one of the load frame, so the primary mean is
    // turned into that frame before it is subtracted.
    if (turn) {
        toLoadSystem(keywords, out, formulation == "Stress");
        toLoadSystem(keywords, primary, formulation == "Strain");
    }
    if (!match)
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                out[std::size_t(i)] -= m(j, i) * primary[std::size_t(j)];
    return out;
}

}  // namespace

std::array<double, 6> StrainStressImage::computeEffectiveThermalExpansion(const SchemeContext& context,
                                                                          const KeyWordsTessaro& keywords,
                                                                          const LoadCaseFiles& files, bool baseFlag,
                                                                          const Voigt6x6& m,
                                                                          const StoredFieldFile& stored)
{
    ElasticityHyperelasticityImage& field = *this;
    using namespace homogenization;
    std::array<double, 6> out{}, primary{};
    const std::string formulation = keywords.getProblemFormulation();
    const bool match = (formulation == "Strain" || formulation == "Stress") &&
                       keywords.getTypeOfMacroscopicLoadStrainStress() == formulation;
    if (keywords.computeLoadCase(6)) {
        const bool base = !keywords.isMacroscopicLoadZero() || baseFlag;
        const LawLinearity linear = lawLinearityOf(context);
        const Window w = windowOf(field, keywords);
        if (linear.linG) {
            // The dual of the difference at the temperature increment alone
            // is that of the case less that of the step for affine laws.
            double start = 0.0, end = 0.0;
            field.getStepTimes(start, end);
            field.readFromFile(files(6));
            if (base) {
                field.subtractStoredField(files(-1));
                field.updateElasticity(0.0, end - start);
            }
            if (!match)
                primary = componentSums(field, w);
            field.applyMaterialLaw(context);
            field.updateElasticity(start, end);
            out = componentSums(field, w);
        } else {
            // The dual the thermal case's solve stored, as its laws gave it
            // from the step's state at the case's temperatures: less the
            // step's under a base when a law is not linear for the
            // formulation, the incremental answer of the laws at that state.
            const StoredFieldFile kinds = storedFilesOf(files, stored);
            const bool subtractBase = base && !linear.linK;
            const auto load = [&](int kind) {
                field.readFromFile(kinds(6, kind));
                if (subtractBase)
                    field.subtractStoredField(kinds(-1, kind));
                return componentSums(field, w);
            };
            if (!match)
                primary = load(0);
            out = load(1);
        }
        mpiAllReduce(nullptr, out.data(), 6, 0, 0, 0);
        mpiAllReduce(nullptr, primary.data(), 6, 0, 0, 0);
        // The regularised colours' reference-medium answer to the solution
        // (less the step's) is part of the dual; summed over the processes
        // apart from it, which holds every process's share already.
        if (keywords.getTikhonovRegularization()) {
            field.readFromFile(files(6));
            if (base)
                field.subtractStoredField(files(-1));
            std::array<double, 6> r = regularizedReferenceSums(
                dynamic_cast<StrainStressImage&>(field), context, w, keywords.getTikhonovRegularizationAlpha());
            mpiAllReduce(nullptr, r.data(), 6, 0, 0, 0);
            for (std::size_t i = 0; i < 6; ++i)
                out[i] += r[i];
        }
    }
    field.setBufferState(SolutionBufferState::Derived);
    return expansionOfSums(field, keywords, m, out, primary);
}

std::array<double, 6> StrainStressImage::computeEffectiveThermalExpansion(const LoadCaseSums& sums,
                                                                          const KeyWordsTessaro& keywords,
                                                                          const Voigt6x6& m) const
{
    const ElasticityHyperelasticityImage& field = *this;
    std::array<double, 6> out{}, primary{};
    if (keywords.computeLoadCase(6)) {
        const LoadCaseSums::Record& r = sums.record(6);
        if (!loadMatchesFormulation(keywords))
            primary = r.primary;
        out = r.dual;
        if (keywords.getTikhonovRegularization())
            for (std::size_t i = 0; i < 6; ++i)
                out[i] += r.regularized[i];
    }
    return expansionOfSums(field, keywords, m, out, primary);
}

}  // namespace tessaro::fft
