// The solver program on laws with a history and on composite voxels: damage
// across steps and load cases, Newton corrections, viscoelastic relaxation.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using tessaro::fft::testing::laminateRun;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;
using tessaro::fft::testing::runProgram;
using tessaro::fft::testing::writeTwoPhaseStructure;
using tessaro::fft::testing::xmlDeckOf;
using tessaro::fft::testing::kDeckKeys;

// A damage laminate (x < 4) beside an elastic one, both without lateral
// contraction, strained along the layers over three steps: loaded below the
// threshold, loaded beyond it, unloaded. The layers share the strain, so the
// mean stress is the fraction-weighted mean of the two laws' stresses with
// the damage of the largest strain reached; the fixed point and
// Newton-Raphson with fixed-point or conjugate-gradient corrections give it
// alike.
TEST(SolverProgram, DamageLaminateRemembersItsDamageAcrossSteps)
{
    const double kappa0 = 0.01 * std::sqrt(10.0), h = 2.0;
    std::ostringstream law;
    law.precision(17);
    law << "<E>10</E><nu>0</nu><DamageThreshold>" << kappa0 << "</DamageThreshold><DamageHardeningModulus>" << h
        << "</DamageHardeningModulus>";
    const std::pair<const char*, bool> runs[] = {{"NeumannSeries", false}, {"NeumannSeries", true}, {"CG", true},
                                                 {"slowCG", true},         {"BiCGSTAB", true}};
    for (const auto& [method, newton] : runs) {
        SCOPED_TRACE(std::string(method) + (newton ? " Newton" : ""));
        const fs::path folder = fs::absolute(std::string("damage") + method + (newton ? "Newton" : ""));
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst", 8, 2, 2);
        const std::string keys = ("input:IterativeMethod " + std::string(method) + "\ninput:Scheme Basic\n"
                                             "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 2000\n"
                                             "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3\n"
                                             "input:MacroscopicLoadType LinearInterpolation\n"
                                             "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0,0.01,0,0,0,0;"
                                             "2,0,0.03,0,0,0,0;3,0,0.02,0,0,0,0\n"
                                             "output:AverageStrainStress 1\ninput:MethodList VOX\n"
                                             "input:NumberOfThreads 2\n") +
                                 (newton ? "input:Solution:linearizeWithNR 1\n" : "") + kDeckKeys;
        std::string xml = xmlDeckOf(keys, materialBlock(0, "LED", law.str()) +
                                              materialBlock(1, "LE", "<E>4</E><nu>0</nu>"));
        const std::string nr = "<Solution><linearizeWithNR>1</linearizeWithNR></Solution>";
        if (newton) {
            ASSERT_NE(xml.find(nr), std::string::npos);
            xml.replace(xml.find(nr), nr.size(),
                        "<Solution><linearizeWithNR>1</linearizeWithNR><maxIterNR>20</maxIterNR>"
                        "<ConvergenceCriterionNR>1e-9</ConvergenceCriterionNR></Solution>");
        }
        std::ofstream(folder / "deck.xml") << xml;
        ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "error.txt");
        const double strains[3] = {0.01, 0.03, 0.02};
        double reached = 0.0;
        for (int step = 0; step < 3; ++step) {
            SCOPED_TRACE(step);
            const double e = strains[step];
            reached = std::max(reached, e);
            // kappa = sqrt(2 mu e^2) with mu 5; no damage below kappa0.
            const double d = std::max(0.0, 1.0 - std::exp(h * (kappa0 - reached * std::sqrt(10.0))));
            const std::string text = readFile(folder / ("matrix_" + std::to_string(step) + ".krf"));
            const std::vector<double> strain = lineValues(text, "Vector:AverageStrain");
            const std::vector<double> stress = lineValues(text, "Vector:AverageStress");
            ASSERT_EQ(stress.size(), 6u) << text;
            EXPECT_NEAR(strain[1], e, 1e-12);
            EXPECT_NEAR(stress[1], 0.5 * (1.0 - d) * 10.0 * e + 0.5 * 4.0 * e, newton ? 1e-9 : 1e-10);
            EXPECT_NEAR(stress[0], 0.0, 1e-10);
        }
        // The layers share the strain: the first Newton step is exact.
        if (newton) {
            EXPECT_NE(readFile(folder / "stdout.txt").find("Newton-Raphson-Step  0 - relative Correction = "),
                      std::string::npos);
        }
    }
}


// The load case of a damaged homogeneous cube: the laws commit the step's
// damage before the case, the case strains the cube further and the strain
// principle reads the stresses the solves stored, so the matrix row is the
// incremental answer (sigma(case) - sigma(step)) / increment: with the
// equivalent strain growing from 0.104 to 0.139, a softening C11. The
// stored stresses are removed with the run's other restart files.
TEST(SolverProgram, DamageLoadCaseGivesTheIncrementalStiffness)
{
    // The fixed point, and conjugate gradients without Newton steps.
    for (const char* method : {"NeumannSeries", "CG"}) {
        SCOPED_TRACE(method);
        const fs::path folder = fs::absolute(std::string("damageLoadCase") + method);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst", 4, 2, 2);
        const std::string law = "<E>10</E><nu>0.25</nu><DamageThreshold>0.05</DamageThreshold>"
                                "<DamageHardeningModulus>20</DamageHardeningModulus>";
        const std::string keys = "input:IterativeMethod " + std::string(method) +
                                 "\ninput:Scheme Basic\n"
                                 "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 200\n"
                                 "input:MacroscopicLoad 0.03,0,0,0,0,0\n"
                                 "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n"
                                 "input:MacroscopicStrainIncrement 0.01\n"
                                 "output:EquivalencePrinciple Strain\ninput:MethodList VOX\n"
                                 "input:NumberOfThreads 2\n" +
                                 std::string(kDeckKeys);
        std::ofstream(folder / "deck.xml")
            << xmlDeckOf(keys, materialBlock(0, "LED", law) + materialBlock(1, "LED", law));
        ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "error.txt");
        const Matrix6 expected =
            tessaro::fft::testing::damageCubeStiffness(10.0, 0.25, 0.05, 20.0, {0.03, 0, 0, 0, 0, 0}, 0.01);
        const std::string text = readFile(folder / "matrix.krf");
        const auto matrices = matricesOf(text);
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Strain")) << text;
        const Matrix6& c = matrices.at("Matrix:Stiffness:Strain");
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(c(0, k), expected(0, k), 1e-10) << text;
        EXPECT_NEAR(expected(0, 0), -4.078, 1e-3);
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".zuz"), std::string::npos) << name;
        }
    }
}

// The damage laminate strained across its layers (x < 4 damage, E 10, the
// rest E 4, no lateral contraction): the layers carry one stress sigma with
// sigma = 4 e_el = (1 - d) 10 e_d and (e_el + e_d) / 2 the load, the damage d
// of kappa = sqrt(10) e_d. Newton corrections stopped by the Stress,
// Divergence and SimpleAndDivergence norms, with and without the Newton
// keys, give that stress.
TEST(SolverProgram, NewtonCorrectionsStopByEveryConvergenceNorm)
{
    const double kappa0 = 0.01 * std::sqrt(10.0), h = 2.0, load = 0.1;
    const auto damage = [&](double ed) { return std::max(0.0, 1.0 - std::exp(h * (kappa0 - std::sqrt(10.0) * ed))); };
    double low = 0.0, high = 2.0 * load;
    for (int n = 0; n < 200; ++n) {
        const double ed = 0.5 * (low + high);
        ((1.0 - damage(ed)) * 10.0 * ed > 4.0 * (2.0 * load - ed) ? high : low) = ed;
    }
    const double ed = 0.5 * (low + high), sigma = 4.0 * (2.0 * load - ed);
    ASSERT_GT(damage(ed), 0.1);
    std::ostringstream law;
    law.precision(17);
    law << "<E>10</E><nu>0</nu><DamageThreshold>" << kappa0 << "</DamageThreshold><DamageHardeningModulus>" << h
        << "</DamageHardeningModulus>";
    struct Run
    {
        const char* method;
        const char* norm;
        bool newton;
    };
    const Run runs[] = {{"BiCGSTAB", "Stress", false},        {"CG", "Divergence", false},
                        {"slowCG", "SimpleAndDivergence", false}, {"NeumannSeries", "Stress", true},
                        {"CG", "Divergence", true}};
    int n = 0;
    for (const Run& run : runs) {
        SCOPED_TRACE(std::string(run.method) + " " + run.norm + (run.newton ? " Newton" : ""));
        const fs::path folder = fs::absolute("normNewton" + std::to_string(n++));
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst", 8, 2, 2);
        const std::string keys =
            "input:IterativeMethod " + std::string(run.method) + "\ninput:Solution:ConvergenceNorm " + run.norm +
            "\ninput:Scheme Basic\ninput:StoppingTolerance 1e-12\ninput:MaxIterationNumber 3000\n"
            "input:MacroscopicLoad 0.1,0,0,0,0,0\noutput:AverageStrainStress 1\ninput:MethodList VOX\n"
            "input:NumberOfThreads 2\n" +
            (run.newton ? "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 20\n"
                          "input:Solution:ConvergenceCriterionNR 1e-10\n"
                        : "") +
            kDeckKeys;
        std::ofstream(folder / "deck.xml") << tessaro::fft::testing::xmlDeck(
            keys, materialBlock(0, "LED", law.str()) + materialBlock(1, "LE", "<E>4</E><nu>0</nu>"));
        ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "error.txt");
        const std::string text = readFile(folder / "matrix.krf");
        const std::vector<double> stress = lineValues(text, "Vector:AverageStress");
        ASSERT_EQ(stress.size(), 6u) << text;
        EXPECT_NEAR(stress[0], sigma, 1e-8) << text;
        EXPECT_NE(readFile(folder / "stdout.txt").find("Newton-Raphson-Step  1 - relative Correction = "),
                  std::string::npos);
    }
}


// The damage laminate (x < 4 damage, E 10, the rest E 4, no lateral
// contraction) under a stress s across its layers, the stress unknown's:
// both layers carry s, the elastic one at strain s / 4, the damage one at
// e_d with (1 - d) 10 e_d = s, d of kappa = sqrt(10) e_d. Below the
// threshold (strain 0.01) d is zero; beyond it the strain unknown loaded by
// the mean strain found gives s back. The fixed point and Newton-Raphson
// with fixed-point and conjugate-gradient corrections alike.
TEST(SolverProgram, DamageLaminateUnderStressUnknown)
{
    const double kappa0 = 0.01 * std::sqrt(10.0), h = 2.0;
    const auto damage = [&](double ed) { return std::max(0.0, 1.0 - std::exp(h * (kappa0 - std::sqrt(10.0) * ed))); };
    std::ostringstream law;
    law.precision(17);
    law << "<E>10</E><nu>0</nu><DamageThreshold>" << kappa0 << "</DamageThreshold><DamageHardeningModulus>" << h
        << "</DamageHardeningModulus>";
    // The means of a run, of its step file when the load is a step table.
    const auto run = [&](const std::string& name, const std::string& unknown, const std::string& method, bool newton,
                         const std::string& load, const std::string& file = "matrix.krf") {
        const fs::path folder = fs::absolute(name);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst", 8, 2, 2);
        const std::string keys =
            "input:PrimaryUnknown " + unknown + "\ninput:ProblemFormulation " + unknown +
            "\ninput:IterativeMethod " + method +
            "\ninput:Scheme Basic\ninput:StoppingTolerance 1e-12\ninput:MaxIterationNumber 3000\n"
            "input:MacroscopicLoad " + load + "\noutput:AverageStrainStress 1\n"
            "input:MethodList VOX\ninput:NumberOfThreads 2\ninput:Solution:maxIterNRMaterialLaw 50\n"
            "input:Solution:ConvergenceCriterionNRMaterialLaw 1e-13\n" +
            (newton ? "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 30\n"
                      "input:Solution:ConvergenceCriterionNR 1e-11\n"
                    : "") +
            kDeckKeys;
        std::ofstream(folder / "deck.xml") << xmlDeckOf(
            keys, materialBlock(0, "LED", law.str()) + materialBlock(1, "LE", "<E>4</E><nu>0</nu>"));
        EXPECT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "error.txt");
        const std::string text = readFile(folder / file);
        std::pair<std::vector<double>, std::vector<double>> means{lineValues(text, "Vector:AverageStrain"),
                                                                  lineValues(text, "Vector:AverageStress")};
        EXPECT_EQ(means.first.size(), 6u) << text;
        EXPECT_EQ(means.second.size(), 6u) << text;
        means.first.resize(6, std::nan(""));
        means.second.resize(6, std::nan(""));
        return means;
    };
    const auto uniaxial = [](double value) {
        std::ostringstream text;
        text.precision(17);
        text << value << ",0,0,0,0,0";
        return text.str();
    };
    const std::pair<const char*, bool> methods[] = {{"NeumannSeries", false}, {"NeumannSeries", true}, {"CG", true}};
    int n = 0;
    for (const double s : {0.05, 0.2}) {
        // The damage layer's strain on the rising branch of (1 - d) 10 e.
        double low = 0.0, high = 0.15;
        for (int k = 0; k < 200; ++k) {
            const double ed = 0.5 * (low + high);
            ((1.0 - damage(ed)) * 10.0 * ed > s ? high : low) = ed;
        }
        const double ed = 0.5 * (low + high), mean = 0.5 * (ed + s / 4.0);
        if (s < 0.1)
            ASSERT_EQ(damage(ed), 0.0);
        else
            ASSERT_GT(damage(ed), 0.05);
        for (const auto& [method, newton] : methods) {
            SCOPED_TRACE(std::to_string(s) + " " + method + (newton ? " Newton" : ""));
            const auto [strain, stress] =
                run("stressDamage" + std::to_string(n++), "Stress", method, newton, uniaxial(s));
            EXPECT_NEAR(stress[0], s, 1e-10);
            EXPECT_NEAR(strain[0], mean, 1e-8);
            for (int k = 1; k < 6; ++k) {
                EXPECT_NEAR(strain[k], 0.0, 1e-10);
                EXPECT_NEAR(stress[k], 0.0, 1e-10);
            }
            if (s > 0.1) {
                const auto [strainBack, stressBack] =
                    run("strainDamage" + std::to_string(n++), "Strain", method, newton, uniaxial(strain[0]));
                EXPECT_NEAR(stressBack[0], s, 1e-6);
            }
        }
    }
    // Loaded beyond the threshold, then unloaded to 0.05: the damage layer
    // keeps the damage d1 of its largest strain, its strain 0.05 / ((1 - d1) 10).
    double low = 0.0, high = 0.15;
    for (int k = 0; k < 200; ++k) {
        const double ed = 0.5 * (low + high);
        ((1.0 - damage(ed)) * 10.0 * ed > 0.2 ? high : low) = ed;
    }
    const double d1 = damage(0.5 * (low + high));
    for (const bool newton : {false, true}) {
        SCOPED_TRACE(newton ? "unloaded, Newton" : "unloaded");
        const auto [strain, stress] =
            run("stressDamageUnloaded" + std::to_string(newton), "Stress", "NeumannSeries", newton,
                "0,0,0,0,0,0,0;1,0.2,0,0,0,0,0;2,0.05,0,0,0,0,0\ninput:SolverTimeStepType UserDefined\n"
                "input:SolverTimeSteps 0,1,2\ninput:MacroscopicLoadType LinearInterpolation",
                "matrix_1.krf");
        EXPECT_NEAR(stress[0], 0.05, 1e-10);
        EXPECT_NEAR(strain[0], 0.5 * (0.05 / ((1.0 - d1) * 10.0) + 0.05 / 4.0), 1e-8);
    }
}


// A viscoelastic cube under a strain ramped over the first step and held:
// the mean stress relaxes as the closed-form Prony series of its branches.
TEST(SolverProgram, ViscoelasticCubeRelaxesThroughTheProgram)
{
    const fs::path folder = fs::absolute("viscoelastic");
    fs::create_directories(folder);
    writeTwoPhaseStructure(folder / "structure.tst", 4, 2, 2);
    const std::string law = "<E>10</E><nu>0.25</nu><gamma>0.5, 2</gamma><tau>1.5;0.25</tau>";
    const std::string keys = std::string("input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
                                         "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 100\n"
                                         "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.4,0.5,1.2\n"
                                         "input:MacroscopicLoadType LinearInterpolation\n"
                                         "input:MacroscopicLoad 0,0,0,0,0,0,0;0.4,0.01,-0.002,0,0,0,0.004;"
                                         "2,0.01,-0.002,0,0,0,0.004\n"
                                         "output:AverageStrainStress 1\ninput:MethodList VOX\n"
                                         "input:NumberOfThreads 2\n") +
                             kDeckKeys;
    std::ofstream(folder / "deck.xml") << xmlDeckOf(keys, materialBlock(0, "LVE", law) + materialBlock(1, "LVE", law));
    ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "error.txt");
    Eigen::Matrix<double, 6, 1> eps;
    eps << 0.01, -0.002, 0, 0, 0, 0.004;
    const Eigen::Matrix<double, 6, 1> s0 = isotropicStiffness(10.0, 0.25) * eps;
    const double t1 = 0.4, gamma[2] = {0.5, 2.0}, tau[2] = {1.5, 0.25}, times[3] = {0.4, 0.5, 1.2};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        double factor = 1.0;
        for (int b = 0; b < 2; ++b)
            factor += gamma[b] * tau[b] / t1 * (1.0 - std::exp(-t1 / tau[b])) * std::exp(-(times[step] - t1) / tau[b]);
        const std::string text = readFile(folder / ("matrix_" + std::to_string(step) + ".krf"));
        const std::vector<double> stress = lineValues(text, "Vector:AverageStress");
        ASSERT_EQ(stress.size(), 6u) << text;
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(stress[std::size_t(c)], factor * s0(c), 1e-10) << c;
    }
}


}  // namespace

namespace {

// The closed-form stiffness of x-layers of (E 1, nu 0.3) with fraction f and
// (E 10, nu 0.2), M = lambda + 2 mu and r = <lambda / M>:
// C11 = 1/<1/M>, C12 = r C11, C22 = <M - lambda^2/M> + r^2 C11,
// C23 = <lambda - lambda^2/M> + r^2 C11, C44 = <mu>, C55 = 1/<1/mu>.
Matrix6 laminateStiffnessOf(double f)
{
    struct Phase
    {
        double lambda, mu, weight;
    };
    const auto phase = [](double e, double nu, double w) {
        return Phase{e * nu / ((1 + nu) * (1 - 2 * nu)), e / (2 * (1 + nu)), w};
    };
    const Phase phases[2] = {phase(1, 0.3, f), phase(10, 0.2, 1 - f)};
    double invM = 0, r = 0, a = 0, b = 0, mu = 0, invMu = 0;
    for (const Phase& p : phases) {
        const double M = p.lambda + 2 * p.mu;
        invM += p.weight / M;
        r += p.weight * p.lambda / M;
        a += p.weight * (M - p.lambda * p.lambda / M);
        b += p.weight * (p.lambda - p.lambda * p.lambda / M);
        mu += p.weight * p.mu;
        invMu += p.weight / p.mu;
    }
    Matrix6 c = Matrix6::Zero();
    c(0, 0) = 1 / invM;
    c(0, 1) = c(1, 0) = c(0, 2) = c(2, 0) = r / invM;
    c(1, 1) = c(2, 2) = a + r * r / invM;
    c(1, 2) = c(2, 1) = b + r * r / invM;
    c(3, 3) = mu;
    c(4, 4) = c(5, 5) = 1 / invMu;
    return c;
}

}  // namespace

// A 16 x 4 x 4 x-laminate of 6 + 10 voxels: as it is, and downsampled to
// 4 x 1 x 1 composite voxels whose second voxel holds both phases half and
// half (the laminate rule with the resampled normal), the sizes given or
// left to the fast estimate (a quarter of each). All give the closed-form
// laminate of fraction 6/16; one and four threads write the same file.
TEST(SolverProgram, CompositeVoxelLaminateGivesTheLaminateOfTheRealisedFractions)
{
    const Matrix6 exact = laminateStiffnessOf(6.0 / 16);
    EXPECT_NEAR(exact(0, 0), 224.0 / 75, 1e-12);
    std::map<std::string, std::string> files;
    for (const std::string downsampled : {"0", "1", "2"})
        for (const char* threads : {"1", "4"}) {
            const std::string name = "composite" + downsampled + threads;
            const fs::path folder = laminateRun(
                name, threads,
                std::string("input:Downsampling ") + (downsampled == "0" ? "0" : "1") + "\n" +
                    (downsampled == "1" ? "input:mesh:ResamplingResolutionX 4\ninput:mesh:ResamplingResolutionY 1\n"
                                          "input:mesh:ResamplingResolutionZ 1\n"
                                        : "") +
                    "input:CompositeVoxel rotatedLaminate\noutput:WriteEffectiveMatrix 1\n"
                    "output:ComputeAllLoadCases 1\noutput:EquivalencePrinciple EnergyAndStrain\n"
                    "input:MacroscopicStrainIncrement 0.01\n");
            tessaro::fft::ColorImage<unsigned char> image(16, 4, 4, 1e-6, "structure", 0);
            for (std::uint64_t x = 0; x < 16; ++x)
                for (std::uint64_t y = 0; y < 4; ++y)
                    for (std::uint64_t z = 0; z < 4; ++z)
                        image.at(x, y, z) = x < 6 ? 0 : 1;
            image.exportTst((folder / "structure.tst").string());
            ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
                << readFile(folder / "console.err") << readFile(folder / "error.txt");
            files[name] = readFile(folder / "matrix.krf");
            // The downsampled grid holds composite voxels.
            EXPECT_EQ(readFile(folder / "console.out").find("(Geometry) Using hybrid voxels.") != std::string::npos,
                      downsampled != "0");
            const auto matrices = matricesOf(files[name]);
            for (const char* principle : {"Energy", "Strain"}) {
                const std::string key = std::string("Matrix:Stiffness:") + principle;
                ASSERT_TRUE(matrices.count(key)) << files[name];
                EXPECT_LT(maxDifference(matrices.at(key), exact), 1e-6)
                    << name << " " << principle << "\n" << matrices.at(key);
            }
        }
    EXPECT_EQ(files["composite01"], files["composite04"]);
    EXPECT_EQ(files["composite11"], files["composite14"]);
    EXPECT_EQ(files["composite11"], files["composite21"]);
}
