// Composite voxels in the DeformationGradient formulation.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <gtest/gtest.h>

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
    "input:MaxIterationNumber 3000\ninput:MaxRunTime 24\ninput:EstimateMemory 0\n"
    "input:Scheme Basic\noutput:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
    "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\n"
    "output:AverageStrainStress 1\nPostprocessing:EffectiveMatrixPrecision 17\n"
    "input:TypeOfDeformation Large\ninput:ProblemFormulation DeformationGradient\n"
    "input:MacroscopicLoadType Constant\n"
    "input:MethodList VOX\ninput:NumberOfThreads 2\n";

const char* const kResampled = "input:Mesh:ResamplingMode HybridVoxels\ninput:Mesh:ResamplingResolutionX 3\n"
                               "input:Mesh:ResamplingResolutionY 2\ninput:Mesh:ResamplingResolutionZ 2\n";

const std::string kLayer0 = tessaro::fft::testing::materialBlock(0, "LE", "<E>10</E><nu>0</nu>");

// x-layers of colour 0 (E 10, x < 3) and colour 1 (E 4), nu 0, on 6 x 4 x 4
// voxels; resampled, the middle of the 3 x 2 x 2 voxels is a laminate of
// colour 2 with the layers' normal.
fs::path halvedLaminate(const std::string& name, const std::string& keys, const std::string& layer0 = kLayer0,
                        const std::string& tolerance = "1e-13")
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(6, 4, 4, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 6; ++x)
        for (std::uint64_t y = 0; y < 4; ++y)
            for (std::uint64_t z = 0; z < 4; ++z)
                image.at(x, y, z) = x < 3 ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "deck.xml")
        << xmlDeck(keys + kKeys + "input:StoppingTolerance " + tolerance + "\n", layer0 +
                                     materialBlock(1, "LE", "<E>4</E><nu>0</nu>") +
                                     materialBlock(2, "MHE", "<mixingFormula><value>rotatedLaminate</value>"
                                                             "</mixingFormula>"));
    return folder;
}

std::string solvedMatrixFile(const fs::path& folder)
{
    const int code = tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml");
    EXPECT_EQ(code, 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
    return code == 0 ? readFile(folder / "matrix.krf") : std::string();
}

// The mean first Piola-Kirchhoff stress, row by row.
std::vector<double> meanFirstPK(const std::string& text)
{
    std::vector<double> out;
    for (int r = 1; r <= 3; ++r)
        for (double v : lineValues(text, "Matrix:AverageFirstPK:" + std::to_string(r)))
            out.push_back(v);
    return out;
}

// Stretched by d1 across the layers, by d2 along them and sheared by g
// across them (F = I + d1 e1e1 + d2 e2e2 + g e2e1), the small-strain
// laminate carries sigma_xx = d1 / (1/20 + 1/8), sigma_yy = (10 + 4) d2 / 2
// and sigma_xy = g / (1/10 + 1/4): the composite voxels give the finite-
// strain laminate, which differs from it by O(stretch^2) only, and the
// structure grid's answer.
TEST(HybridFiniteStrainProgram, HalvedLaminateIsTheStructureGridsLaminate)
{
    const double d1 = 1e-3, d2 = 2e-3, g = 1.5e-3;
    std::ostringstream load;
    load.precision(17);
    const std::string fixedPoint = "input:IterativeMethod NeumannSeries\n";
    load << "input:MacroscopicLoad " << 1 + d1 << ",0,0," << g << "," << 1 + d2 << ",0,0,0,1\n";
    const std::vector<double> reference =
        meanFirstPK(solvedMatrixFile(halvedLaminate("structureGrid", fixedPoint + load.str())));
    ASSERT_EQ(reference.size(), 9u);
    const double smallStrain[9] = {d1 / 0.175, g / 0.35, 0, g / 0.35, 7 * d2, 0, 0, 0, 0};
    // E 10 times the squared stretch, thrice: well below the first-order
    // terms (and the 1e-3 by which a mean of the members would miss them).
    const double secondOrder = 3 * 10 * d2 * d2;
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB"}) {
        SCOPED_TRACE(method);
        const fs::path resampled = halvedLaminate(std::string("resampled") + method,
                                                  std::string(kResampled) + "input:IterativeMethod " + method +
                                                      "\n" + load.str());
        const std::vector<double> P = meanFirstPK(solvedMatrixFile(resampled));
        EXPECT_NE(readFile(resampled / "console.out").find("(Geometry) Using hybrid voxels."), std::string::npos);
        ASSERT_EQ(P.size(), 9u);
        for (int m = 0; m < 9; ++m) {
            EXPECT_NEAR(P[m], smallStrain[m], secondOrder) << m;
            // The laminate iteration stops at a relative jump update of 1e-6.
            EXPECT_NEAR(P[m], reference[m], 1e-9) << m;
        }
    }
}

// Held at F = I and heated by dT, an expanding layer 0 (alpha) gives the
// small-strain laminate's sigma_xx = -40 alpha dT / 14 and in-plane
// -5 alpha dT to O((alpha dT)^2), and the structure grid's answer. (The
// fixed point's error stalls near 6e-13 here, so the tolerance is wider.)
TEST(HybridFiniteStrainProgram, HeatedHalvedLaminateAtTheIdentity)
{
    const double alpha = 0.01, dT = 0.1;
    const std::string expanding = materialBlock(0, "LETE", "<E>10</E><nu>0</nu><alpha>0.01</alpha>");
    const std::string keys = "input:MacroscopicLoad 1,0,0,0,1,0,0,0,1\ninput:MacroscopicTemperatureChange 0.1\n";
    const std::vector<double> reference = meanFirstPK(solvedMatrixFile(halvedLaminate(
        "heatedStructureGrid", "input:IterativeMethod NeumannSeries\n" + keys, expanding, "1e-10")));
    ASSERT_EQ(reference.size(), 9u);
    const double s = alpha * dT, smallStrain[9] = {-40 * s / 14, 0, 0, 0, -5 * s, 0, 0, 0, -5 * s};
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        const std::vector<double> P = meanFirstPK(solvedMatrixFile(
            halvedLaminate(std::string("heated") + method,
                           std::string(kResampled) + "input:IterativeMethod " + method + "\n" + keys, expanding,
                           "1e-10")));
        ASSERT_EQ(P.size(), 9u);
        for (int m = 0; m < 9; ++m) {
            EXPECT_NEAR(P[m], smallStrain[m], 3 * 10 * s * s) << m;
            EXPECT_NEAR(P[m], reference[m], 1e-9) << m;
        }
    }
}

}  // namespace
