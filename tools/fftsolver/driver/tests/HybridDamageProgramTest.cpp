// Composite voxels whose members are not linear in the strain, and such voxels
// beside a damage law, in the strain unknown; the per-colour means of a grid
// of composite voxels only.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::xmlDeck;
using tessaro::testing::readFile;

const char* const kKeys =
    "input:GeometryDescriptionFile structure.tst\ninput:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\n"
    "input:BoxelLengthZ 1e-06\ninput:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 1\n"
    "input:MaxIterationNumber 3000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-13\ninput:EstimateMemory 0\n"
    "input:Scheme Basic\noutput:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
    "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\n"
    "output:AverageStrainStress 1\nPostprocessing:EffectiveMatrixPrecision 17\n"
    "input:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\ninput:MacroscopicLoadType Constant\n"
    "input:Mesh:ResamplingMode HybridVoxels\ninput:Mesh:ResamplingResolutionY 2\ninput:Mesh:ResamplingResolutionZ 2\n"
    "input:MethodList VOX\ninput:NumberOfThreads 2\n";

const char* const kNewton = "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 20\n"
                            "input:Solution:ConvergenceCriterionNR 1e-12\n";

// x-layers of the given colours (one per plane of 4 x 4 voxels), solved on
// composite voxels of half the planes: a pair of planes of two colours is
// a laminate, of the colour after the largest, with the layers' normal, so the coarse grid
// carries the fine laminate's answer.
fs::path layeredGrid(const std::string& name, const std::string& keys, const std::string& materials,
                     const std::vector<int>& planes)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(planes.size(), 4, 4, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < planes.size(); ++x)
        for (std::uint64_t y = 0; y < 4; ++y)
            for (std::uint64_t z = 0; z < 4; ++z)
                image.at(x, y, z) = static_cast<unsigned char>(planes[x]);
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "deck.xml")
        << xmlDeck(keys + kKeys + "input:Mesh:ResamplingResolutionX " + std::to_string(planes.size() / 2) + "\n",
                   materials + materialBlock(*std::max_element(planes.begin(), planes.end()) + 1, "MHE", "<mixingFormula><value>rotatedLaminate</value></mixingFormula>"));
    return folder;
}

// Colour 0 (x < 3) and colour 1 on 6 x 4 x 4 voxels: the middle one of the
// 3 x 2 x 2 composite voxels holds both halves.
fs::path halvedLaminate(const std::string& name, const std::string& keys, const std::string& layer0,
                        const std::string& layer1)
{
    return layeredGrid(name, keys, layer0 + layer1, {0, 0, 0, 1, 1, 1});
}

// The run's mean strain and stress.
std::array<std::vector<double>, 2> solvedMeans(const fs::path& folder)
{
    const int code = tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml");
    EXPECT_EQ(code, 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
    EXPECT_NE(readFile(folder / "console.out").find("(Geometry) Using hybrid voxels."), std::string::npos);
    const std::string text = code == 0 ? readFile(folder / "matrix.krf") : std::string();
    return {lineValues(text, "Vector:AverageStrain"), lineValues(text, "Vector:AverageStress")};
}

std::string loadKeys(const std::string& method, double exx)
{
    std::ostringstream s;
    s.precision(17);
    s << "input:IterativeMethod " << method << "\ninput:MacroscopicLoad " << exx << ",0,0,0,0,0\n";
    return s.str();
}

void expectNear(const std::vector<double>& got, const std::array<double, 6>& expected, double tolerance)
{
    ASSERT_EQ(got.size(), 6u);
    for (std::size_t m = 0; m < 6; ++m)
        EXPECT_NEAR(got[m], expected[m], tolerance) << m;
}

// A damage member does not answer every capability query the composite
// law collects from its members (it has no deformation-gradient form): the
// run ends with the interface's message instead of solving.
TEST(HybridDamageProgram, DamageMemberEndsTheRunWithTheInterfaceMessage)
{
    const fs::path folder = halvedLaminate(
        "damageMember", loadKeys("NeumannSeries", 0.001) + "input:MacroscopicTemperatureChange 0\n",
        materialBlock(0, "LED", "<E>10</E><nu>0</nu><DamageThreshold>1</DamageThreshold>"
                                "<DamageHardeningModulus>1</DamageHardeningModulus>"),
        materialBlock(1, "LE", "<E>4</E><nu>0</nu>"));
    EXPECT_EQ(tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml"), 1);
    EXPECT_NE(readFile(folder / "console.err")
                  .find("The function hasInternalVariablesDeformationGradient() has not be implemented for all "
                        "used materials!"),
              std::string::npos)
        << readFile(folder / "console.err");
}

// An expanding member (E 10, nu 0, alpha) is not linear in the strain, so
// the composite voxel that holds it is not either. Held at zero mean strain
// and heated by dT, the layers share sigma_xx = 10 (e0 - alpha dT) = 4 e1
// with e0 + e1 = 0; in-plane the expanding layer alone carries
// -10 alpha dT. Every method gives it, with and without the Newton keys:
// the Krylov methods take the composite law's tangent at the state they
// correct, whatever their search directions.
TEST(HybridDamageProgram, ExpandingMemberByEveryMethod)
{
    const double alpha = 0.01, dT = 3;
    const double e0 = 10 * alpha * dT / 14, sigma = -4 * e0, inPlane = -0.5 * 10 * alpha * dT;
    std::ostringstream law;
    law.precision(17);
    law << "<E>10</E><nu>0</nu><alpha>" << alpha << "</alpha>";
    const std::string expanding = materialBlock(0, "LETE", law.str());
    const std::string other = materialBlock(1, "LE", "<E>4</E><nu>0</nu>");
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"})
        for (const bool newton : {false, true}) {
            SCOPED_TRACE(std::string(method) + (newton ? " with the Newton keys" : ""));
            const fs::path folder = halvedLaminate(std::string("expanding") + method + (newton ? "Newton" : ""),
                                                   loadKeys(method, 0) + "input:MacroscopicTemperatureChange 3\n" +
                                                       (newton ? kNewton : ""),
                                                   expanding, other);
            const auto [strain, stress] = solvedMeans(folder);
            expectNear(strain, {0, 0, 0, 0, 0, 0}, 1e-14);
            expectNear(stress, {sigma, inPlane, inPlane, 0, 0, 0}, 1e-8 * std::fabs(sigma));
        }
}

// Beside a damage layer (colour 2, E 8, below its threshold) the run takes
// Newton steps, in which the composite voxel answers by its tangent at the
// state being corrected. Planes 0 0 0 1 1 1 2 2 in series, held at zero
// mean strain and heated: sigma_xx (3/10 + 3/4 + 2/8) = -3 alpha dT, and
// in-plane the expanding 3/8 carry -10 alpha dT.
TEST(HybridDamageProgram, ExpandingMemberBesideADamageLayerByNewtonSteps)
{
    const double alpha = 0.01, dT = 3;
    const double sigma = -3 * alpha * dT / 1.3, inPlane = -3.0 / 8 * 10 * alpha * dT;
    std::ostringstream law;
    law.precision(17);
    law << "<E>10</E><nu>0</nu><alpha>" << alpha << "</alpha>";
    const std::string materials = materialBlock(0, "LETE", law.str()) +
                                  materialBlock(1, "LE", "<E>4</E><nu>0</nu>") +
                                  materialBlock(2, "LED", "<E>8</E><nu>0</nu><DamageThreshold>1000</DamageThreshold>"
                                                          "<DamageHardeningModulus>1</DamageHardeningModulus>");
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        const fs::path folder =
            layeredGrid(std::string("besideDamage") + method,
                        loadKeys(method, 0) + "input:MacroscopicTemperatureChange 3\n" + kNewton, materials,
                        {0, 0, 0, 1, 1, 1, 2, 2});
        const auto [strain, stress] = solvedMeans(folder);
        expectNear(strain, {0, 0, 0, 0, 0, 0}, 1e-14);
        expectNear(stress, {sigma, inPlane, inPlane, 0, 0, 0}, 1e-8 * std::fabs(sigma));
    }
}


}  // namespace

namespace {

// Planes 0 1 0 1 on two composite voxels: both hold the two layers, so
// neither colour keeps a voxel of its own. The cell's means are the
// laminate's (layers in series: sigma = exx / (0.5/10 + 0.5/4)), and the
// means of a colour without voxels are 0, not 0/0.
TEST(HybridDamageProgram, ColourWithoutVoxelsAveragesToZero)
{
    const double exx = 0.001, sigma = exx / (0.5 / 10 + 0.5 / 4);
    const fs::path folder = layeredGrid("noPureVoxels", loadKeys("NeumannSeries", exx),
                                        materialBlock(0, "LE", "<E>10</E><nu>0</nu>") +
                                            materialBlock(1, "LE", "<E>4</E><nu>0</nu>"),
                                        {0, 1, 0, 1});
    const auto [strain, stress] = solvedMeans(folder);
    expectNear(strain, {exx, 0, 0, 0, 0, 0}, 1e-14);
    expectNear(stress, {sigma, 0, 0, 0, 0, 0}, 1e-10);
    const std::string text = readFile(folder / "matrix.krf");
    for (const char* key : {"Vector:AverageStrainOfMaterial_0", "Vector:AverageStressOfMaterial_0",
                            "Vector:AverageStrainOfMaterial_1", "Vector:AverageStressOfMaterial_1"}) {
        SCOPED_TRACE(key);
        expectNear(lineValues(text, key), {0, 0, 0, 0, 0, 0}, 0.0);
    }
}

}  // namespace
