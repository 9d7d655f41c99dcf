// The solver program's load cases and averages on laminates and homogeneous
// cubes against their closed forms, by the iterative methods and formulations,
// with the iteration limits and the regularisation.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::Matrix6;
using tessaro::fft::testing::isotropicStiffness;
using tessaro::fft::testing::firstErrorOfStep2;
using tessaro::fft::testing::laminateRun;
using tessaro::fft::testing::laminateStiffness;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;
using tessaro::fft::testing::runProgram;
using tessaro::fft::testing::twoPhaseRun;
using tessaro::fft::testing::writeTwoPhaseStructure;
using tessaro::fft::testing::xmlDeckOf;
using tessaro::fft::testing::kDeckKeys;

// The progress percents of the console, in their order.
std::vector<int> progressPercents(const std::string& console)
{
    std::vector<int> out;
    std::istringstream lines(console);
    std::string line;
    const std::string tag = "###PROGRESS### ";
    while (std::getline(lines, line))
        if (line.rfind(tag, 0) == 0 && line.size() > tag.size() && std::isdigit(static_cast<unsigned char>(line[tag.size()])))
            out.push_back(std::stoi(line.substr(tag.size())));
    return out;
}

// Six load cases solved by the fixed point give the exact laminate, by the
// energy and by the strain principle, each with its inverse; one and four
// threads write the same file, the progress runs 5 to 95 and never back,
// and no restart file or marker is left.
TEST(SolverProgram, LaminateLoadCasesGiveItsExactStiffness)
{
    std::map<std::string, std::string> files;
    for (const char* threads : {"1", "4"}) {
        const fs::path folder =
            laminateRun(std::string("laminate") + threads, threads,
                        "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                        "output:EquivalencePrinciple EnergyAndStrain\ninput:MacroscopicStrainIncrement 0.01\n",
                        "VOX,Voigt,Reuss");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
            << readFile(folder / "console.err") << readFile(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "error.txt"));
        files[threads] = readFile(folder / "matrix.krf");
        const std::string console = readFile(folder / "console.out");
        const std::vector<int> percents = progressPercents(console);
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.front(), 0);
        EXPECT_EQ(percents.back(), 100);
        for (std::size_t i = 1; i + 1 < percents.size(); ++i) {
            EXPECT_GE(percents[i], percents[i - 1]) << console;
            EXPECT_GE(percents[i], 5);
            EXPECT_LE(percents[i], 95);
        }
        const std::string log = readFile(folder / "stdout.txt");
        EXPECT_NE(log.find("Iteration 0 - relative Error = "), std::string::npos) << log;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            EXPECT_EQ(file.find(".zuz"), std::string::npos) << file;
            EXPECT_EQ(file.find(".finished"), std::string::npos) << file;
        }
    }
    EXPECT_EQ(files["1"], files["4"]);
    const auto matrices = matricesOf(files["1"]);
    const Matrix6 exact = laminateStiffness();
    for (const char* principle : {"Energy", "Strain"}) {
        SCOPED_TRACE(principle);
        const std::string stiffness = std::string("Matrix:Stiffness:") + principle;
        const std::string compliance = std::string("Matrix:Compliance:") + principle;
        ASSERT_TRUE(matrices.count(stiffness) && matrices.count(compliance)) << files["1"];
        EXPECT_LT(maxDifference(matrices.at(stiffness), exact), 1e-9) << matrices.at(stiffness);
        EXPECT_LT(maxDifference(matrices.at(compliance), exact.inverse()), 1e-9);
        // Within the bounds the same file holds.
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Voigt") && matrices.count("Matrix:Stiffness:Reuss"));
        const Matrix6 voigt = matrices.at("Matrix:Stiffness:Voigt"), reuss = matrices.at("Matrix:Stiffness:Reuss");
        for (int k = 0; k < 6; ++k) {
            EXPECT_LE(matrices.at(stiffness)(k, k), voigt(k, k) + 1e-9) << k;
            EXPECT_GE(matrices.at(stiffness)(k, k), reuss(k, k) - 1e-9) << k;
        }
    }
}

// A homogeneous cube under a constant strain is solved by the first step:
// the one iteration reports no change, and the load case of the same cube
// gives its stiffness exactly.
TEST(SolverProgram, HomogeneousCubeConvergesInTheFirstIteration)
{
    const fs::path folder = twoPhaseRun("cube", "VOX", "2", "Materials 1\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n",
                                        "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
                                        "input:MacroscopicLoad 0.01,0,0,0,0,0\noutput:WriteEffectiveMatrix 1\n"
                                        "output:ComputeLoadCaseList 1\noutput:ComputeAllLoadCases 0\n"
                                        "input:MacroscopicStrainIncrement 0.01\n"
                                        "output:WriteComputationalCosts 1\n");
    {
        tessaro::fft::ColorImage<unsigned char> image(8, 8, 8, 1e-6, "structure", 0);
        image.exportTst((folder / "structure.tst").string());
    }
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::string log = readFile(folder / "stdout.txt");
    // The step and the load case each end in their first iteration.
    std::size_t count = 0;
    for (std::size_t at = log.find("Iteration "); at != std::string::npos; at = log.find("Iteration ", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << log;
    EXPECT_NE(log.find("Iteration 0 - relative Error = 0\n"), std::string::npos) << log;
    const std::string matrix = readFile(folder / "matrix.krf");
    EXPECT_NE(matrix.find("Scalar:ComputationalCosts:NumberOfMatrixVectorProducts 4\n"), std::string::npos) << matrix;
    const auto matrices = matricesOf(matrix);
    ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy")) << matrix;
    EXPECT_NEAR(matrices.at("Matrix:Stiffness:Energy")(0, 0), isotropicStiffness(1.0, 0.3)(0, 0), 1e-12);
}

// The limits of an iteration: the iteration limit ends the solve normally
// and the matrices are still written; no run time ends the run with 1; a
// field that turns non-finite ends it with the divergence text.
TEST(SolverProgram, IterationLimitsAndDivergence)
{
    const std::string load = "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n"
                             "output:ComputeAllLoadCases 0\ninput:MacroscopicStrainIncrement 0.01\n";
    {
        const fs::path folder = laminateRun("limit", "2", "input:MaxIterationNumber 2\ninput:StoppingTolerance 1e-30\n" + load);
        // Off the mean the reference medium makes the laminate iterate.
        std::ofstream(folder / "materials.cff") << "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                                   "Type1 Isotropic\nYoung1 100\nPoisson1 0.4\n";
        writeTwoPhaseStructure(folder / "structure.tst", 8, 2, 2);
        {
            tessaro::fft::ColorImage<unsigned char> image(8, 2, 2, 1e-6, "structure", 0);
            for (std::uint64_t x = 0; x < 8; ++x)
                for (std::uint64_t y = 0; y < 2; ++y)
                    for (std::uint64_t z = 0; z < 2; ++z)
                        image.at(x, y, z) = x < 3 ? 0 : 1;
            image.exportTst((folder / "structure.tst").string());
        }
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        EXPECT_EQ(readFile(folder / "error.txt"), "Maximal number of iterations exceeded\n");
        EXPECT_NE(readFile(folder / "matrix.krf").find("Matrix:Stiffness:Energy:1  "), std::string::npos);
    }
    {
        // A run time of 0 is refused before the solve; the limit itself is
        // the stopping tests' (StopTestsTest).
        const fs::path folder = laminateRun("runtime", "2", "input:MaxRunTime 0\ninput:StoppingTolerance 1e-30\n" + load);
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1);
        EXPECT_EQ(readFile(folder / "error.txt"),
                  "The value '0' of input/MaxRunTime in " + (folder / "deck.pde").string() + " is not a run time above 0\n");
    }
    for (const std::string method : {"NeumannSeries", "BiCGSTAB", "slowCG"}) {
        const fs::path folder = laminateRun("diverged" + method, "2", "input:IterativeMethod " + method + "\n" + load);
        std::ofstream(folder / "materials.cff") << "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                                   "Type1 Isotropic\nYoung1 1e308\nPoisson1 0.3\n";
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1) << method;
        EXPECT_EQ(readFile(folder / "error.txt").rfind("Solution diverged (non-finite error) in iteration ", 0), 0u)
            << method << ": " << readFile(folder / "error.txt");
    }
    {
        // The accelerated fixed point needs a strain-type unknown.
        const fs::path folder = laminateRun("slowStress", "2",
                                            "input:IterativeMethod slowCG\ninput:PrimaryUnknown Stress\n"
                                            "input:ProblemFormulation Stress\ninput:MacroscopicStressIncrement 0.01\n" +
                                                load);
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1);
        // The material table's scheme check frames its message.
        EXPECT_EQ(readFile(folder / "error.txt"), "\nThe Nesterov method (slowCG) can only be used for the strain or "
                                                  "deformation gradient formulation.\n\n");
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
    }
    {
        const fs::path folder = laminateRun("unknown", "2", "input:IterativeMethod Jacobi\n" + load);
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1);
        EXPECT_EQ(readFile(folder / "error.txt"), "Unknown iterative method Jacobi\n");
    }
}

// The values of a "key v1,v2,..." line of a file.
// The step averages of the laminate under a strain along x: the mean strain
// is the load, the mean stress 0.01 (C11, C12, C12), the normal stress is
// the same in both layers and each layer strains by C11 / (lambda + 2 mu).
TEST(SolverProgram, LaminateAveragesOverTheCellAndPerLayer)
{
    const fs::path folder = laminateRun("averages", "2", "input:MacroscopicLoad 0.01,0,0,0,0,0\n"
                                                          "output:AverageStrainStress 1\n");
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::string text = readFile(folder / "matrix.krf");
    const Matrix6 c = laminateStiffness();
    const double m0 = isotropicStiffness(1.0, 0.3)(0, 0), m1 = isotropicStiffness(10.0, 0.2)(0, 0);
    struct Line {
        const char* key;
        std::vector<double> values;
    };
    const Line lines[] = {
        {"Vector:AverageStrain", {0.01, 0, 0, 0, 0, 0}},
        {"Vector:AverageStress", {0.01 * c(0, 0), 0.01 * c(0, 1), 0.01 * c(0, 1), 0, 0, 0}},
        {"Scalar:HydrostaticStrainStress:AverageHydrostaticStrain", {0.01 / 3}},
        {"Scalar:VonMisesStrainStress:AverageVonMisesStrain", {0.01}},
        {"Scalar:VolumeFractions:Material_0", {0.5}},
        {"Scalar:VolumeFractions:Material_1", {0.5}},
        {"Vector:AverageStrainOfMaterial_0", {0.01 * c(0, 0) / m0, 0, 0, 0, 0, 0}},
        {"Vector:AverageStrainOfMaterial_1", {0.01 * c(0, 0) / m1, 0, 0, 0, 0, 0}},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.key);
        const std::vector<double> got = lineValues(text, line.key);
        ASSERT_EQ(got.size(), line.values.size()) << text;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], line.values[i], 1e-12) << i;
    }
    const std::vector<double> s0 = lineValues(text, "Vector:AverageStressOfMaterial_0");
    const std::vector<double> s1 = lineValues(text, "Vector:AverageStressOfMaterial_1");
    ASSERT_EQ(s0.size(), 6u);
    ASSERT_EQ(s1.size(), 6u);
    EXPECT_NEAR(s0[0], 0.01 * c(0, 0), 1e-12);
    EXPECT_NEAR(s1[0], 0.01 * c(0, 0), 1e-12);
}

// A homogeneous cube (two colours of one law, lambda = mu = 1) under a
// constant strain: the file holds the step block with the load by
// component, the mean strain is the load and the mean stress C eps, over
// the cell and in each colour.
TEST(SolverProgram, HomogeneousCubeAveragesAreTheLoadAndItsStress)
{
    const char* const sameLaw = "Materials 2\nType0 Isotropic\nYoung0 2.5\nPoisson0 0.25\n"
                                "Type1 Isotropic\nYoung1 2.5\nPoisson1 0.25\n";
    const fs::path folder = twoPhaseRun("homogeneous", "VOX", "2", sameLaw,
                                        "input:MacroscopicLoad 0.01,-0.002,0.003,0.004,-0.005,0.006\n"
                                        "output:AverageStrainStress 1\ninput:IterativeMethod NeumannSeries\n"
                                        "input:Scheme Basic\n");
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::string text = readFile(folder / "matrix.krf");
    const std::vector<double> load{0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
    const std::vector<double> stress{0.031, 0.007, 0.017, 0.004, -0.005, 0.006};
    std::ostringstream block;
    block.precision(17);
    const char* names[6] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};
    for (int i = 0; i < 6; ++i)
        block << "Parameter:Scalar:Strain" << names[i] << " " << load[std::size_t(i)] << "\n";
    EXPECT_EQ(text.substr(0, block.str().size()), block.str());
    for (const std::string suffix : {"", "OfMaterial_0", "OfMaterial_1"}) {
        SCOPED_TRACE(suffix);
        const std::vector<double> strain = lineValues(text, "Vector:AverageStrain" + suffix);
        const std::vector<double> sigma = lineValues(text, "Vector:AverageStress" + suffix);
        ASSERT_EQ(strain.size(), 6u) << text;
        ASSERT_EQ(sigma.size(), 6u) << text;
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_NEAR(strain[i], load[i], 1e-15) << i;
            EXPECT_NEAR(sigma[i], stress[i], 1e-15) << i;
        }
    }
}

// The same laminate solved for its compliance by the stress formulation (by
// the fixed point and by BiCGSTAB), and each formulation under load cases of
// the other kind (the matrix of the cases is inverted): all match the exact
// laminate. Under strain control the
// stress scheme's default medium sits on the edge of convergence (the mean
// update has the factor 1 - C0 S = -1 for the most compliant mode); the
// alpha of the choice (read whether or not the regularisation is on) halves
// the medium.
TEST(SolverProgram, LaminateByStressFormulationAndStressLoadCases)
{
    struct Case {
        const char* name;
        const char* keys;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"stressFormulation", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                              "input:MacroscopicStressIncrement 0.01\n", "Compliance", "Stiffness"},
        {"stressLoads", "input:ProblemFormulation Stress\ninput:MacroscopicStressIncrement 0.01\n", "Stiffness",
         "Compliance"},
        {"stressBiCGSTAB", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                           "input:MacroscopicStressIncrement 0.01\ninput:IterativeMethod BiCGSTAB\n", "Compliance",
         "Stiffness"},
        {"strainLoads", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Strain\n"
                        "input:MacroscopicStrainIncrement 0.01\ninput:TikhonovRegularizationAlpha 1\n",
         "Compliance", "Stiffness"},
        // Regularised without a soft or rigid phase: nothing is added.
        {"regularisedStrain", "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n"
                              "input:MacroscopicStrainIncrement 0.01\n", "Stiffness", "Compliance"},
        {"regularisedStress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                              "input:MacroscopicStressIncrement 0.01\ninput:TikhonovRegularization 1\n"
                              "input:TikhonovRegularizationAlpha 0.5\n", "Compliance", "Stiffness"},
    };
    const Matrix6 exact = laminateStiffness();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = laminateRun(c.name, "3",
                                            std::string(c.keys) + "output:WriteEffectiveMatrix 1\n"
                                                                  "output:ComputeAllLoadCases 1\n"
                                                                  "output:EquivalencePrinciple EnergyAndStrain\n");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "error.txt")) << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        for (const char* principle : {":Energy", ":Strain"}) {
            SCOPED_TRACE(principle);
            const std::string first = std::string("Matrix:") + c.first + principle;
            const std::string second = std::string("Matrix:") + c.second + principle;
            ASSERT_TRUE(matrices.count(first) && matrices.count(second)) << readFile(folder / "matrix.krf");
            const Matrix6 stiffness = std::string(c.first) == "Stiffness" ? matrices.at(first) : matrices.at(second);
            const Matrix6 compliance = std::string(c.first) == "Stiffness" ? matrices.at(second) : matrices.at(first);
            EXPECT_LT(maxDifference(stiffness, exact), 1e-8) << stiffness;
            EXPECT_LT(maxDifference(compliance, exact.inverse()), 1e-8) << compliance;
        }
    }
}

// A zero load increment makes every load case the base step: refused before
// the solve, naming the increment key of the loads, and no matrix is written.
TEST(SolverProgram, ZeroLoadIncrementWithLoadCasesIsRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        {"input:MacroscopicStrainIncrement 0\n", "input/MacroscopicStrainIncrement"},
        {"input:ProblemFormulation Stress\ninput:MacroscopicStressIncrement 0\n", "input/MacroscopicStressIncrement"},
    };
    int n = 0;
    for (const auto& [keys, key] : cases) {
        SCOPED_TRACE(key);
        const fs::path folder = laminateRun("zeroIncrement" + std::to_string(n++), "1",
                                            std::string(keys) + "output:WriteEffectiveMatrix 1\n"
                                                                "output:ComputeAllLoadCases 1\n");
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1);
        EXPECT_EQ(readFile(folder / "error.txt"),
                  std::string("The load cases need a load increment (") + key + " is 0)\n");
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
    }
    // Without mechanical load cases the increment is not used: the thermal
    // case alone ("none" of the others), or cases selected without the
    // effective matrix.
    const char* const unused[] = {
        "output:WriteEffectiveMatrix 1\noutput:ComputeThermalExpansion 1\n",
        "output:WriteEffectiveMatrix 0\noutput:ComputeAllLoadCases 1\ninput:MacroscopicLoad 0.01,0,0,0,0,0\n",
    };
    for (const char* keys : unused) {
        SCOPED_TRACE(keys);
        const fs::path folder = laminateRun("zeroIncrement" + std::to_string(n++), "1",
                                            std::string("input:MacroscopicStrainIncrement 0\n") + keys);
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "error.txt"));
    }
}

// The regularised laminate with a soft layer (E 0), the other of E 1, nu
// 0.3, under the load case XX, by every load-case method: the soft layer
// answers alpha C0 (eps - E), so with M = lambda + 2 mu, the increment D and
// the halves f, M1 a1 = alpha M0 (a2 - D) and a1 + a2 = 2 D. The medium is
// mu0 = d / (2 (2 - alpha)), lambda0 = 0, d = 3 K1, for all but the
// accelerated fixed point, whose medium is mu0 = d / 2; the methods of one
// medium give the fixed point's matrix. The strain principle's row adds
// alpha C0 eps of the soft layer to the mean stress, the energy principle
// alpha eps C0 eps to the energy.
TEST(SolverProgram, RegularisedSoftLaminateGivesItsEffectiveStiffness)
{
    const double alpha = 0.5, delta = 0.01, f = 0.5;
    const double lambda1 = 0.3 / (1.3 * 0.4), mu1 = 1 / 2.6, m1 = lambda1 + 2 * mu1;
    std::map<std::string, Matrix6> strainRows;
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "MINRES", "LSQR", "slowCG"}) {
        SCOPED_TRACE(method);
        const double m0 = std::string(method) == "slowCG" ? 1 / 0.4 : 2 * (1 / 0.4) / (2 * (2 - alpha));
        const double a1 = alpha * m0 * f * delta / (f * m1 + alpha * m0 * f), a2 = (delta - f * a1) / f;
        const fs::path folder =
            twoPhaseRun(std::string("regularisedSoft") + method, "VOX", "2",
                        "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\nType1 Isotropic\nYoung1 0\n"
                        "Poisson1 0.3\n",
                        std::string("input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n"
                                    "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n"
                                    "output:EquivalencePrinciple EnergyAndStrain\n"
                                    "input:MacroscopicStrainIncrement 0.01\ninput:IterativeMethod ") +
                            method + "\ninput:Scheme Basic\ninput:StoppingTolerance 1e-14\n"
                                     "input:MaxIterationNumber 2000\n");
        writeTwoPhaseStructure(folder / "structure.tst", 8, 2, 2);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Strain") && matrices.count("Matrix:Stiffness:Energy"))
            << readFile(folder / "matrix.krf");
        const Matrix6& strain = matrices.at("Matrix:Stiffness:Strain");
        EXPECT_NEAR(strain(0, 0), (f * m1 * a1 + alpha * f * m0 * a2) / delta, 1e-9);
        EXPECT_NEAR(strain(0, 1), f * lambda1 * a1 / delta, 1e-9);
        EXPECT_NEAR(strain(0, 3), 0.0, 1e-12);
        EXPECT_NEAR(matrices.at("Matrix:Stiffness:Energy")(0, 0),
                    (f * m1 * a1 * a1 + alpha * f * m0 * a2 * a2) / (delta * delta), 1e-9);
        strainRows[method] = strain;
    }
    // The one case's row (the others are not in the file).
    for (const char* method : {"CG", "BiCGSTAB", "MINRES", "LSQR"})
        EXPECT_LT((strainRows[method].row(0) - strainRows["NeumannSeries"].row(0)).cwiseAbs().maxCoeff(), 1e-8)
            << method;
}

// The stress unknown's counterpart: a rigid layer beside one of E 1, nu
// 0.3 under the stress load case YY (increment D), by every load-case
// method of the stress unknown. The rigid layer strains by alpha S0
// (sigma - Sigma), sigma_xx = 0, the in-plane strains are shared and the
// mean stress is the load; the medium is mu0 = (2 - alpha) / (2 d),
// lambda0 = 0, d = (1 + nu) / E. The strain principle's row adds alpha S0
// sigma of the rigid layer to the mean strain, the energy principle alpha
// sigma S0 sigma to the energy.
TEST(SolverProgram, RegularisedRigidLaminateGivesItsEffectiveCompliance)
{
    const double alpha = 0.5, delta = 0.01, f = 0.5, e1 = 1.0, nu1 = 0.3;
    const double e0 = 2 * (2 - alpha) / (2 * (1 + nu1) / e1);
    // sigma_yy, sigma_zz of the elastic (b1, c1) and the rigid layer (b2, c2).
    Eigen::Matrix4d m;
    Eigen::Vector4d rhs;
    m << f, 0, f, 0,                                 //
        0, f, 0, f,                                  //
        1 / e1, -nu1 / e1, -alpha / e0, 0,           //
        -nu1 / e1, 1 / e1, 0, -alpha / e0;
    rhs << delta, 0, -alpha * delta / e0, 0;
    const Eigen::Vector4d x = m.partialPivLu().solve(rhs);
    const Eigen::Vector3d sigma1(0, x[0], x[1]), sigma2(0, x[2], x[3]);
    Eigen::Matrix3d compliance1;
    compliance1 << 1, -nu1, -nu1, -nu1, 1, -nu1, -nu1, -nu1, 1;
    compliance1 /= e1;
    const Eigen::Vector3d strain1 = compliance1 * sigma1, strain2 = alpha * sigma2 / e0;
    const Eigen::Vector3d row = (f * strain1 + f * strain2) / delta;
    const double energy = (f * strain1.dot(sigma1) + f * strain2.dot(sigma2)) / (delta * delta);
    std::map<std::string, Matrix6> rows;
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "MINRES", "LSQR"}) {
        SCOPED_TRACE(method);
        const fs::path folder = fs::absolute(std::string("regularisedRigid") + method);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst", 8, 2, 2);
        const std::string deck =
            std::string("input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                        "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n"
                        "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 2\n"
                        "output:EquivalencePrinciple EnergyAndStrain\ninput:MacroscopicStressIncrement 0.01\n"
                        "input:Scheme Basic\ninput:StoppingTolerance 1e-14\ninput:MaxIterationNumber 2000\n"
                        "input:MethodList VOX\ninput:NumberOfThreads 2\ninput:IterativeMethod ") +
            method + "\n" + kDeckKeys;
        std::ofstream(folder / "deck.xml")
            << xmlDeckOf(deck, materialBlock(0, "LE", "<E>1</E><nu>0.3</nu>") + materialBlock(1, "RIGID", ""));
        ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        ASSERT_TRUE(matrices.count("Matrix:Compliance:Strain") && matrices.count("Matrix:Compliance:Energy"))
            << readFile(folder / "matrix.krf");
        const Matrix6& strain = matrices.at("Matrix:Compliance:Strain");
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(strain(1, c), row[c], 1e-9) << c;
        EXPECT_NEAR(strain(1, 3), 0.0, 1e-12);
        // One case of a list: its energy is the single value of its line.
        EXPECT_NEAR(matrices.at("Matrix:Compliance:Energy")(1, 0), energy, 1e-9);
        rows[method] = strain;
    }
    for (const char* method : {"CG", "BiCGSTAB", "MINRES", "LSQR"})
        EXPECT_LT((rows[method].row(1) - rows["NeumannSeries"].row(1)).cwiseAbs().maxCoeff(), 1e-8) << method;
}

// A damage layer (its threshold not reached) beside a soft one under a
// strain along the normal, the regularisation on: the fixed point and the
// Newton steps with fixed-point, CG and BiCGSTAB corrections solve the same
// regularised cell, so their mean stresses agree, and the
// regularisation is felt (without it the soft layer carries the whole
// normal strain and the stress is 0).
TEST(SolverProgram, RegularisedDamageLaminateByFixedPointAndNewton)
{
    const std::string law = "<E>10</E><nu>0.25</nu><DamageThreshold>10</DamageThreshold>"
                            "<DamageHardeningModulus>20</DamageHardeningModulus>";
    const auto meanStress = [&](const std::string& name, const std::string& keys) {
        const fs::path folder = fs::absolute(name);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst", 8, 2, 2);
        const std::string deck = keys +
                                 "input:IterativeMethod NeumannSeries\ninput:MacroscopicLoad 0.03,0,0,0,0,0\n"
                                 "input:StoppingTolerance 1e-13\ninput:MaxIterationNumber 3000\n"
                                 "output:AverageStrainStress 1\ninput:MethodList VOX\ninput:NumberOfThreads 2\n" +
                                 kDeckKeys;
        std::ofstream(folder / "deck.xml") << xmlDeckOf(deck, materialBlock(0, "LED", law) +
                                                                  materialBlock(1, "SOFT", "<p>0</p>"));
        EXPECT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << name << readFile(folder / "error.txt");
        const std::vector<double> v = lineValues(readFile(folder / "matrix.krf"), "Vector:AverageStress");
        EXPECT_EQ(v.size(), 6u) << readFile(folder / "matrix.krf");
        // The Newton run takes its steps.
        EXPECT_EQ(readFile(folder / "stdout.txt").find("Newton-Raphson-Step  0 - relative Correction = ") !=
                      std::string::npos,
                  keys.find("linearizeWithNR") != std::string::npos)
            << name;
        return v.size() == 6 ? v : std::vector<double>(6, std::nan(""));
    };
    const std::string regularised = "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n";
    const std::vector<double> fixed = meanStress("regularisedDamageFixed", regularised);
    const std::vector<double> newton =
        meanStress("regularisedDamageNewton", regularised + "input:Solution:linearizeWithNR 1\n"
                                                            "input:Solution:maxIterNR 30\n"
                                                            "input:Solution:ConvergenceCriterionNR 1e-12\n");
    const std::vector<double> plain = meanStress("plainDamageFixed", "");
    for (int m = 0; m < 6; ++m)
        EXPECT_NEAR(newton[std::size_t(m)], fixed[std::size_t(m)], 1e-9 * std::fabs(fixed[0])) << m;
    // (The accelerated fixed point chooses a medium of its own, and with it
    // another regularised cell.)
    for (const std::string method : {"CG", "BiCGSTAB"}) {
        const std::vector<double> krylov =
            meanStress("regularisedDamage" + method, regularised + "input:IterativeMethod " + method +
                                                         "\ninput:Solution:linearizeWithNR 1\n"
                                                         "input:Solution:maxIterNR 30\n"
                                                         "input:Solution:ConvergenceCriterionNR 1e-12\n");
        for (int m = 0; m < 6; ++m)
            EXPECT_NEAR(krylov[std::size_t(m)], fixed[std::size_t(m)], 1e-9 * std::fabs(fixed[0])) << method << m;
    }
    EXPECT_NEAR(plain[0], 0.0, 1e-10);
    EXPECT_GT(fixed[0], 1e-3);
}

// What the regularisation does not cover ends the run before the first
// step, naming it: the polarization family, whose steps have no
// regulariser's term.
TEST(SolverProgram, RegularisationRefusesTheSolvesWithoutIt)
{
    const struct
    {
        const char* name;
        const char* keys;
        const char* message;
    } cases[] = {
        {"polarization", "input:PrimaryUnknown PolarizationEigenstrain\n",
         "The Tikhonov regularization in the Polarization formulation (input/TikhonovRegularization) is not "
         "available yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder =
            laminateRun(std::string("regularisedRefusal") + c.name, "1",
                        std::string(c.keys) + "input:TikhonovRegularization 1\ninput:MacroscopicLoad 0.01,0,0,0,0,0\n");
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1);
        EXPECT_NE(readFile(folder / "error.txt").find(c.message), std::string::npos) << readFile(folder / "error.txt");
    }
}

// Conjugate gradients through the program, with the continuous, the
// eight-point element and the staggered discretisation, MINRES, LSQR,
// BiCGSTAB (continuous and staggered) and the accelerated fixed point:
// the laminate's six load cases give the fixed point's matrices, and a time
// step under a constant strain ends with the exact mean stress of the
// laminate.
TEST(SolverProgram, ConjugateGradientsSolveStepsAndLoadCases)
{
    std::map<std::string, std::map<std::string, Matrix6>> byMethod;
    for (const std::string method : {"NeumannSeries", "CG", "CG\ninput:Scheme Q1FE", "CG\ninput:Scheme StaggeredGrid",
                                     "MINRES", "LSQR", "BiCGSTAB", "BiCGSTAB\ninput:Scheme StaggeredGrid", "slowCG"}) {
        // MINRES and LSQR solve load cases only; the accelerated fixed point
        // also solves its cases after a loaded step.
        const bool loadCasesOnly = method == "MINRES" || method == "LSQR";
        const fs::path folder =
            laminateRun("cg" + std::to_string(byMethod.size()), "2",
                        std::string("input:IterativeMethod ") + method +
                            "\noutput:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                            "output:EquivalencePrinciple EnergyAndStrain\ninput:MacroscopicStrainIncrement 0.01\n" +
                            (loadCasesOnly ? "" : "input:MacroscopicLoad 0.01,0,0,0,0,0\noutput:AverageStrainStress 1\n"));
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "error.txt")) << readFile(folder / "error.txt");
        const std::string text = readFile(folder / "matrix.krf");
        byMethod[method] = matricesOf(text);
        if (loadCasesOnly)
            continue;
        const std::vector<double> stress = lineValues(text, "Vector:AverageStress");
        ASSERT_EQ(stress.size(), 6u) << text;
        EXPECT_NEAR(stress[0], 0.01 * laminateStiffness()(0, 0), 1e-12) << method;
        EXPECT_NEAR(stress[1], 0.01 * laminateStiffness()(0, 1), 1e-12) << method;
    }
    // The laminate's solution is compatible in every discretisation.
    for (const auto& [method, matrices] : byMethod)
        for (const char* key : {"Matrix:Stiffness:Energy", "Matrix:Compliance:Energy", "Matrix:Stiffness:Strain"}) {
            ASSERT_TRUE(matrices.count(key)) << key << " " << method;
            EXPECT_LT(maxDifference(matrices.at(key), byMethod["NeumannSeries"].at(key)), 1e-9) << key << " " << method;
        }
    for (const auto& [method, matrices] : byMethod)
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Energy"), laminateStiffness()), 1e-9) << method;
}

// With the residuum asked for, every solved load case prints its relative
// residuum after its "Loadcase = " line, whether the homogenisation keeps
// the cases in memory or in their files (with the cases' field files);
// the effective matrix is the one of the run without it.
TEST(SolverProgram, LoadCasesPrintTheirRelativeResiduum)
{
    for (const char* output : {"", "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName cases.vti\n"}) {
        SCOPED_TRACE(output);
        std::map<bool, std::string> matrices;
        for (bool residuum : {false, true}) {
            const fs::path folder = laminateRun(
                std::string("caseresiduum") + (*output ? "files" : "memory") + (residuum ? "1" : "0"), "2",
                std::string(output) + "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1 4\n" +
                    (residuum ? "input:Solution:CalculateResiduum 1\n" : ""));
            ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
            matrices[residuum] = readFile(folder / "matrix.krf");
            const std::string log = readFile(folder / "stdout.txt");
            std::vector<std::size_t> cases, residua;
            for (std::size_t at = log.find("Loadcase = "); at != std::string::npos; at = log.find("Loadcase = ", at + 1))
                cases.push_back(at);
            for (std::size_t at = log.find("relative Residuum = "); at != std::string::npos;
                 at = log.find("relative Residuum = ", at + 1))
                residua.push_back(at);
            ASSERT_EQ(cases.size(), 2u) << log;
            if (!residuum) {
                EXPECT_TRUE(residua.empty()) << log;
                continue;
            }
            ASSERT_EQ(residua.size(), 2u) << log;
            EXPECT_LT(cases[0], residua[0]);
            EXPECT_LT(residua[0], cases[1]);
            EXPECT_LT(cases[1], residua[1]);
            for (std::size_t at : residua)
                EXPECT_LT(std::stod(log.substr(at + std::string("relative Residuum = ").size())), 1e-3) << log;
        }
        EXPECT_EQ(matrices[true], matrices[false]);
    }
}

// Every solve clears the desktop's convergence chart once it is done: the
// step solve of a loaded run, and each load case (a zero load solves no
// step). The chart lines share one stream, so their order is checked among
// themselves: each reset follows the points of its own solve, and the
// chart's end mark comes last. (The console text around them goes through
// another buffer, which a file or pipe can flush later.)
TEST(SolverProgram, EverySolveEndsWithAResetOfTheProgressGraph)
{
    const std::string reset = "###PROGRESS### ResetGraph\n";
    struct Row
    {
        const char* name;
        const char* keys;
        std::size_t resets;
    };
    const Row rows[] = {
        {"resetstep", "input:MacroscopicLoad 0.01,0,0,0,0,0\n", 1},
        {"resetcases", "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1 4\n", 2},
    };
    // A chart point: "###PROGRESS### " with a percentage, an abscissa and an
    // ordinate.
    const auto pointBetween = [](const std::string& log, std::size_t from, std::size_t to) {
        for (std::size_t at = log.find("###PROGRESS### ", from); at != std::string::npos && at < to;
             at = log.find("###PROGRESS### ", at + 1)) {
            const std::size_t end = log.find('\n', at);
            const std::string line = log.substr(at + 15, end - at - 15);
            if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
                std::count(line.begin(), line.end(), ' ') == 2)
                return true;
        }
        return false;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = laminateRun(row.name, "1", row.keys);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const std::string log = readFile(folder / "console.out");
        std::vector<std::size_t> resets;
        for (std::size_t at = log.find(reset); at != std::string::npos; at = log.find(reset, at + 1))
            resets.push_back(at);
        ASSERT_EQ(resets.size(), row.resets) << log;
        std::size_t previous = 0;
        for (std::size_t k = 0; k < resets.size(); ++k) {
            EXPECT_TRUE(pointBetween(log, previous, resets[k])) << k << "\n" << log;
            previous = resets[k] + reset.size();
        }
        EXPECT_LT(resets.back(), log.rfind("###PROGRESS### 100\n")) << log;
    }
}

// Linear laws under a load that grows in proportion: each step after the
// first starts from the step before scaled by the load ratio (2 from
// t = 0.5 to t = 1), or with "AffinLinear" (which keeps the step before in
// a field of its own) from the extrapolation of the last two solutions;
// either is already the solution, so its first iteration finds no change.
// With the "None" extrapolation the step starts from the step before as it
// is; all three give the same final strain.
TEST(SolverProgram, LinearStepsStartFromTheScaledPreviousSolution)
{
    std::map<std::string, std::string> logs;
    std::map<std::string, std::vector<double>> strains;
    for (const char* extrapolation : {"MemoryEfficient", "AffinLinear", "None"}) {
        const fs::path folder = laminateRun(
            std::string("predictor") + extrapolation, "2",
            std::string("input:Solution:Extrapolation ") + extrapolation +
                "\ninput:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.5,1\n"
                "input:MacroscopicLoadType LinearInterpolation\n"
                "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.01,0.002,0,0,0,0.003\n"
                "output:AverageStrainStress 1\ninput:StoppingTolerance 1e-10\n");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        logs[extrapolation] = readFile(folder / "stdout.txt");
        strains[extrapolation] = lineValues(readFile(folder / "matrix_1.krf"), "Vector:AverageStrain");
    }
    ASSERT_EQ(strains["None"].size(), 6u);
    for (const char* extrapolation : {"MemoryEfficient", "AffinLinear"}) {
        const double predicted = firstErrorOfStep2(logs[extrapolation]);
        ASSERT_GE(predicted, 0.0) << logs[extrapolation];
        EXPECT_LT(predicted, 1e-10) << extrapolation << logs[extrapolation];
        ASSERT_EQ(strains[extrapolation].size(), 6u);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(strains[extrapolation][i], strains["None"][i], 1e-9) << extrapolation << i;
    }
    const double plain = firstErrorOfStep2(logs["None"]);
    ASSERT_GE(plain, 0.0) << logs["None"];
    EXPECT_GT(plain, 1e-6) << logs["None"];
}

}  // namespace
