#include "tools/fftsolver/driver/EffectiveMatrices.h"

#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/materials/QuadratureRule.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace tessaro::fft {
namespace {

// Steps at the times 0, 1, 2 under a temperature change rising as 1.5 t:
// the second step (n = 1) runs from 1.5 to 3; its thermal case adds 0.5.
const std::string kRamp = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                          "input:MacroscopicLoadType LinearInterpolation\n"
                          "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0.02,0,0,0,0,0\n"
                          "input:MacroscopicTemperatureChange 0,0;2,3\n"
                          "input:MacroscopicTemperatureChangeIncrement 0.5\n"
                          "output:EquivalencePrinciple None\n";

// The homogenisation of a step hands the field back with the step's own
// pair of temperature changes, whatever the thermal load case left on it
// (its end raised by the increment): the next step's commit of a history
// law and the writers of an unsolved step read that pair. The polarization
// family's laws read one change, the pair's end, and keep the step's end as
// their step value, as the step loop sets them.
TEST(EffectiveMatricesTest, HomogenisationHandsBackTheStepsTemperatureChanges)
{
    for (const std::string formulation : {"Strain", "Stress", "Polarization", "Eigenstrain", "DeformationGradient"}) {
        SCOPED_TRACE(formulation);
        const bool family = formulation == "Polarization" || formulation == "Eigenstrain";
        const bool finite = formulation == "DeformationGradient";
        const std::string unknown = family ? "PolarizationEigenstrain" : finite ? "Strain" : formulation;
        const std::string load = formulation == "Eigenstrain" ? "Stress" : family ? "Strain" : formulation;
        std::string deck = kRamp;
        deck += "input:PrimaryUnknown " + unknown + "\ninput:ProblemFormulation " + load + "\n";
        auto keywords = test::keywordsOf(deck);
        ASSERT_DOUBLE_EQ(keywords->getTemperatureChange(keywords->getTime(1)), 1.5);
        ASSERT_DOUBLE_EQ(keywords->getTemperatureChange(keywords->getTime(2)), 3.0);
        test::SchemeGrid grid(2, 2, 2);
        grid.laws.push_back(test::isotropic(1.0, 0.3));
        grid.finish(*keywords);
        auto rule = std::make_shared<QuadratureRule>();
        std::unique_ptr<ElasticityHyperelasticityImage> field;
        if (formulation == "Strain")
            field = std::make_unique<StrainImage>(2, 2, 2, rule, rule, "E");
        else if (formulation == "Stress")
            field = std::make_unique<StressImage>(2, 2, 2, rule, rule, "E");
        else if (formulation == "Polarization")
            field = std::make_unique<PolarizationImage>(2, 2, 2, rule, rule, "E");
        else if (formulation == "Eigenstrain")
            field = std::make_unique<EigenstrainImage>(2, 2, 2, rule, rule, "E");
        else
            field = std::make_unique<DeformationGradientImage>(2, 2, 2, rule, rule, "E");
        auto* twin = dynamic_cast<PolarizationEigenstrainImage*>(field.get());
        // As the thermal load case leaves the field.
        field->updateElasticity(3.0, 3.5);
        if (twin)
            twin->setTemperatureChanges(3.0, 3.5);

        std::ostringstream out;
        writeEffectiveMatrices(out, *field, grid.context, *keywords, 1, [](int) { return std::string(); }, false, {},
                               nullptr);

        EXPECT_EQ(out.str(), "") << "no principle, no thermal case: no block";
        double start = -1.0, end = -1.0;
        field->getStepTimes(start, end);
        EXPECT_DOUBLE_EQ(start, 1.5);
        EXPECT_DOUBLE_EQ(end, 3.0);
        if (twin) {
            // The change the laws read, then (set from it) the step value.
            const double current = twin->setCaseConversionTemperature(*keywords, 0, false);
            const double step = twin->setCaseConversionTemperature(*keywords, 0, false);
            EXPECT_DOUBLE_EQ(current, 3.0);
            EXPECT_DOUBLE_EQ(step, 3.0);
        }
    }
}

}  // namespace
}  // namespace tessaro::fft
