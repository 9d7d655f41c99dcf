#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::xmlDeckOf;
using tessaro::testing::readFile;

const char* const kKeys =
    "input:GeometryDescriptionFile structure.tst\ninput:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\n"
    "input:BoxelLengthZ 1e-06\ninput:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 1\n"
    "input:MaxIterationNumber 3000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-14\ninput:EstimateMemory 0\n"
    "input:Scheme Basic\noutput:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 0\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList none\n"
    "output:StressComponents X\noutput:StrainComponents X\noutput:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\noutput:WriteSolutionVtk 0\noutput:WriteZurFile 0\n"
    "input:ProblemFormulation Strain\ninput:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
    "input:MacroscopicLoadType LinearInterpolation\n"
    "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.02,0.005,0,0,0,0.004;2,0.035,0.008,0,0,0,0.006\n"
    "output:AverageStrainStress 1\ninput:MethodList VOX\ninput:NumberOfThreads 2\n";

// A damage layer (x < 4) beside an elastic one over 8 x 2 x 2 voxels, by
// the method; returns the exit code.
int runLaminate(const fs::path& folder, const std::string& method)
{
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(8, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 8; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = x < 4 ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    const std::string damage = "<E>10</E><nu>0.2</nu><DamageThreshold>0.03</DamageThreshold>"
                               "<DamageHardeningModulus>5</DamageHardeningModulus>";
    std::ofstream(folder / "deck.xml") << xmlDeckOf("input:IterativeMethod " + method + "\n" + kKeys,
                                                    materialBlock(0, "LED", damage) +
                                                        materialBlock(1, "LE", "<E>4</E><nu>0.3</nu>"));
    return tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml");
}

// Every number on the "Vector:" lines of a matrix file (overall and per
// material), in file order.
std::vector<double> averages(const std::string& text)
{
    std::vector<double> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Vector:", 0) != 0)
            continue;
        std::istringstream values(line.substr(line.find(' ') + 1));
        for (std::string value; std::getline(values, value, ',');)
            out.push_back(std::stod(value));
    }
    return out;
}

// A damage laminate strained mostly across its layers over two steps (the
// damage layer damaged in the first, more in the second, its stress still
// rising with the strain, so that the solution is unique): CG, BiCGSTAB and
// slowCG, without the Newton keys, write the fixed point's averages, overall
// and per layer, at each step.
TEST(NonlinearKrylovProgram, DamageLaminateGivesTheFixedPointAverages)
{
    const fs::path fixed = fs::absolute("fixed");
    ASSERT_EQ(runLaminate(fixed, "NeumannSeries"), 0) << readFile(fixed / "console.err");
    // The damage grows from step to step: the mean stress across the layers
    // rises less than the strain does (0.035 / 0.02).
    const std::vector<double> first = averages(readFile(fixed / "matrix_0.krf")),
                              second = averages(readFile(fixed / "matrix_1.krf"));
    ASSERT_GE(first.size(), 12u);
    ASSERT_GE(second.size(), 12u);
    EXPECT_LT(second[6] / first[6], 0.95 * 0.035 / 0.02);
    for (const char* method : {"CG", "BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        const fs::path folder = fs::absolute(method);
        ASSERT_EQ(runLaminate(folder, method), 0) << readFile(folder / "console.err");
        EXPECT_NE(readFile(folder / "console.out").find("Newton-Raphson-Step  1 - relative Correction"),
                  std::string::npos);
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(step);
            const std::string name = "matrix_" + std::to_string(step) + ".krf";
            const std::vector<double> a = averages(readFile(folder / name)), b = averages(readFile(fixed / name));
            ASSERT_GE(a.size(), 18u) << readFile(folder / name);
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t m = 0; m < a.size(); ++m)
                EXPECT_NEAR(a[m], b[m], 1e-8) << m;
        }
    }
}

}  // namespace
