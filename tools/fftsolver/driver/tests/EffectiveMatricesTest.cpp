#include "tools/fftsolver/driver/EffectiveMatrices.h"

#include "tools/fftsolver/fields/DeformationGradientImage.h"
#include "tools/fftsolver/fields/PolarizationField.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/XmlNode.h"
#include "tools/fftsolver/materials/MaterialVector.h"
#include "tools/fftsolver/materials/QuadratureRule.h"
#include "tools/fftsolver/schemes/tests/SchemeTestSupport.h"

#include <gtest/gtest.h>

#include <map>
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

std::string materialBlock(int number, const std::string& type, const std::string& parameters = "")
{
    return "<Material><MaterNumber>" + std::to_string(number) + "</MaterNumber><MaterName>m" +
           std::to_string(number) + "</MaterName><Type>" + type + "</Type><MaterialParameters>" + parameters +
           "</MaterialParameters></Material>";
}

// Rows "<key>:<r>  a,b,c,d,e,f" of the bounds, by key.
std::map<std::string, Voigt6x6> matricesOf(const std::string& text)
{
    std::map<std::string, Voigt6x6> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t blanks = line.find("  ");
        const std::size_t colon = line.rfind(':', blanks);
        const std::string key = line.substr(0, colon);
        const int row = std::stoi(line.substr(colon + 1, blanks - colon - 1)) - 1;
        auto [at, fresh] = out.try_emplace(key, Voigt6x6::Constant(std::nan("")));
        std::istringstream values(line.substr(blanks + 2));
        std::string value;
        for (int c = 0; std::getline(values, value, ','); ++c)
            at->second(row, c) = std::stod(value);
    }
    return out;
}

// A rigid law makes the Voigt stiffness infinite: only a zero compliance is
// written. A soft law makes the Reuss compliance infinite: only a zero
// stiffness. The other bound is written with its inverse.
TEST(EffectiveMatricesTest, RigidAndSoftLawsCutTheirBoundToAZeroInverse)
{
    const KeyWordsTessaro keywords;
    const std::string elastic = "<E><value>2</value></E><nu><value>0.25</value></nu>";
    const XmlNode deck = XmlNode::parse("<kestrane><input><MaterialData><MaterParamFile>m.xml</MaterParamFile>"
                                        "<Material>" +
                                            materialBlock(0, "LE", elastic) + materialBlock(1, "RIGID") +
                                            materialBlock(2, "SOFT") + "</Material></MaterialData></input></kestrane>",
                                        "deck.xml");
    const MaterialElasticVector table("deck.xml", deck, nullptr, nullptr, keywords, nullptr, nullptr, "");
    const struct
    {
        unsigned char other;
        std::string zeroKey, missingKey;
        std::string pair[2];
    } cases[] = {
        {1, "Matrix:Compliance:Voigt", "Matrix:Stiffness:Voigt", {"Matrix:Stiffness:Reuss", "Matrix:Compliance:Reuss"}},
        {2, "Matrix:Stiffness:Reuss", "Matrix:Compliance:Reuss", {"Matrix:Stiffness:Voigt", "Matrix:Compliance:Voigt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zeroKey);
        MaterialColours colours;
        colours.present = {0, c.other};
        colours.voxelCounts = {1, 1};
        colours.fromGeometry = true;
        std::ostringstream out;
        writeVoigtReussBounds(out, table, colours, true, true);
        const auto matrices = matricesOf(out.str());
        EXPECT_EQ(matrices.size(), 3u) << out.str();
        EXPECT_EQ(matrices.count(c.missingKey), 0u) << out.str();
        ASSERT_EQ(matrices.count(c.zeroKey), 1u) << out.str();
        EXPECT_TRUE(matrices.at(c.zeroKey).isZero(0)) << out.str();
        ASSERT_TRUE(matrices.count(c.pair[0]) && matrices.count(c.pair[1])) << out.str();
        const Voigt6x6 product = matrices.at(c.pair[0]) * matrices.at(c.pair[1]);
        EXPECT_LT((product - Voigt6x6::Identity()).cwiseAbs().maxCoeff(), 1e-4) << out.str();
    }
}

}  // namespace
}  // namespace tessaro::fft
