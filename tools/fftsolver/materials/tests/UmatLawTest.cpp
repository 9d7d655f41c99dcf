#include "tools/fftsolver/materials/umat/UMAT.h"

#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/materials/IsotropicLinearElasticMaterial.h"
#include "tools/fftsolver/materials/tests/LawTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tessaro::fft {
namespace {

// An isotropic linear routine in C++: PROPS (E, nu); STRESS += DDSDDE
// DSTRAN; the one state variable counts calls; SSE accumulates 1 per call.
const char* kLinearLaw = R"(#include <cstdint>
extern "C" void umat_(PRECISION* stress, PRECISION* statev, PRECISION* ddsdde, PRECISION* sse, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION* dstran,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, char*,
                      std::int32_t*, std::int32_t*, std::int32_t* ntens, std::int32_t*, PRECISION* props,
                      std::int32_t*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*)
{
    const PRECISION e = props[0], nu = props[1];
    const PRECISION lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const int n = *ntens;
    for (int i = 0; i < n * n; ++i)
        ddsdde[i] = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            ddsdde[i + n * j] = lambda;
        ddsdde[i + n * i] = lambda + 2 * mu;
        ddsdde[(i + 3) + n * (i + 3)] = mu;
    }
    // An extra coupling of the 12 shear to the 11 stress shows the order.
    ddsdde[0 + n * 3] = 0.5;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            stress[i] += ddsdde[i + n * j] * dstran[j];
    statev[0] += 1;
    *sse += 1;
}
)";

VoigtVector voigt(std::initializer_list<double> v)
{
    VoigtVector out;
    int i = 0;
    for (double d : v)
        out[i++] = d;
    return out;
}

// Newton limits that let a material-level iteration converge.
class NewtonKeywords : public KeywordsElasticity
{
public:
    NewtonKeywords()
    {
        m_maxIterNRMaterialLaw.value = 20;
        m_convergenceCriterionNRMaterialLaw.value = 1e-12;
    }
};

struct Isotropic : IsotropicLinearElasticMaterial
{
    Isotropic(double lambda, double mu) { setLameParameters(lambda, mu); }
};

std::unique_ptr<UMAT> makeLaw(Geometry* g, bool isotropic)
{
    std::ofstream("law.cpp") << kLinearLaw;
    const XmlNode parameters = XmlNode::parse(
        std::string("<P><UMat>law.cpp</UMat><Parameters>E,10;nu,0.25</Parameters><InternalVariables>calls,0") +
            "</InternalVariables><InternalEnergy>1</InternalEnergy><IsotropicMaterialLaw>" +
            (isotropic ? "1" : "0") + "</IsotropicMaterialLaw></P>",
        "t");
    std::filesystem::create_directories("deck");
    ::testing::internal::CaptureStdout();
    static const NewtonKeywords keywords;
    auto law = std::make_unique<UMAT>("user", parameters, 1, g, &keywords, nullptr, nullptr, "", "", "deck/");
    ::testing::internal::GetCapturedStdout();
    law->initInternalVariablesStrain({});
    law->initializeInternalVariablesStrain(0, 0, 0, 0);
    return law;
}

TEST(UmatLawTest, TheRoutineAnswersInTheLawsOrderWithItsState)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    auto law = makeLaw(g.get(), true);
    const Isotropic reference(4.0, 4.0);  // E 10, nu 0.25
    const VoigtVector eps = voigt({0.01, -0.002, 0.003, 0.004, 0.001, 0.002});
    EXPECT_FALSE(law->hasStressAtZeroStrain());  // a linear routine from rest
    VoigtVector s;
    law->S(0, 0, 0, 0, VoigtVector(), eps, s);
    // The 11 stress takes 0.5 times the routine's 12 shear, the law's entry 6.
    VoigtVector expected = VoigtVector(reference.getCVoigt().entries() * eps);
    expected[0] += 0.5 * eps[5];
    EXPECT_LT((s - expected).norm(), 1e-14);
    const VoigtMatrix t = law->getCVoigtOfVoxel(0, 0, 0, 0, VoigtVector(), eps);
    EXPECT_DOUBLE_EQ(t.entries()(0, 5), 0.5);
    EXPECT_DOUBLE_EQ(t.entries()(0, 3), 0.0);
    EXPECT_DOUBLE_EQ(t.entries()(3, 3), 4.0);

    // Evaluations start from the committed state; a commit keeps the end.
    std::vector<InternalVariables*> sets;
    std::vector<std::string> names, units;
    law->getOutputVariables(sets, names, units);
    EXPECT_EQ(names, (std::vector<std::string>{"calls", "SSE", "SPD", "SCD"}));
    EXPECT_EQ(*sets[0]->at(0, 0, 0, 0, 0), 1.0);  // the last evaluation from 0 calls
    law->updateInternalVariablesStrain(0, 0, 0, 0, VoigtVector(), eps);
    law->S(0, 0, 0, 0, eps, eps, s);
    EXPECT_LT((s - expected).norm(), 1e-14);  // committed stress, no increment
    EXPECT_EQ(*sets[0]->at(0, 0, 0, 0, 0), 2.0);
    EXPECT_EQ(law->totalNumberOfInternalVariablesPerVoxelStrain(0), 2u + 6u + 3u);

    // The stress formulation through the base inverts the routine.
    law->initInternalVariablesStress({});
    law->initializeInternalVariablesStress(0, 0, 0, 0);
    VoigtVector back;
    law->E(0, 0, 0, 0, VoigtVector(), expected, back);
    EXPECT_LT((back - eps).norm(), 1e-12);
}

TEST(UmatLawTest, UnturnedMaterialFrameEqualsTheIsotropicLaw)
{
    auto g = testing::makeGeometry(1, 1, 1, {1});
    auto isotropic = makeLaw(g.get(), true);
    auto framed = makeLaw(g.get(), false);
    const VoigtVector eps = voigt({0.01, -0.002, 0.003, 0.004, 0.001, 0.002});
    VoigtVector a, b;
    isotropic->S(0, 0, 0, 0, VoigtVector(), eps, a);
    framed->S(0, 0, 0, 0, VoigtVector(), eps, b);
    EXPECT_LT((a - b).norm(), 1e-14);
    EXPECT_FALSE(framed->isIsotropic());
}

}  // namespace
}  // namespace tessaro::fft
