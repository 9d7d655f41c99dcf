// Load cases of the solver program solved by Newton-Raphson with laws that
// keep a history, and the fixed point it falls back to.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/images/ColorImage.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::Matrix6;
using tessaro::fft::testing::isotropicStiffness;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::xmlDeck;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;

int runProgram(const fs::path& folder, const fs::path& deck)
{
    return tessaro::fft::testing::runSolverDeck(folder, deck);
}

const char* const kDeckKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\n"
    "input:BoxelLengthY 1e-06\n"
    "input:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\n"
    "input:MaterParamValues:EModulUnit GPa\n"
    "output:Verbose 1\n"
    "input:Scheme Basic\n"
    "input:StoppingTolerance 1e-13\n"
    "input:MaxIterationNumber 1000\n"
    "input:MaxRunTime 24\n"
    "input:EstimateMemory 0\n"
    "input:MethodList VOX\n"
    "input:Solution:linearizeWithNR 1\n"
    "output:SaveRestartFile restart.zuz\n"
    "output:WriteEffectiveMatrix 1\n"
    "output:ComputeAllLoadCases 1\n"
    "output:EffectiveMatrixFileName matrix.krf\n"
    "output:EquivalencePrinciple Strain\n"
    "input:MacroscopicStrainIncrement 0.01\n"
    "output:ComputeLoadCaseList none\n"
    "output:StressComponents X Mises\n"
    "output:StrainComponents X\n"
    "output:DisplacementComponents L\n"
    "output:WriteSolutionVtk 0\n"
    "output:WriteZurFile 0\n"
    "input:ProblemFormulation Strain\n"
    "input:MacroscopicLoadType Constant\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n";

// 8 x 2 x 2 voxels, colour 0 in the four lower x-layers, colour 1 above.
fs::path layeredRun(const std::string& name, const std::string& keys, const std::string& materials)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(8, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 8; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = x < 4 ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "deck.xml") << xmlDeck(keys + kDeckKeys, materials);
    return folder;
}

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The laminate of E 1, nu 0.3 (x < 4) and E 10, nu 0.2 layers normal to x:
// C11 = <1/(lambda + 2 mu)>^-1, C44 = <mu>, C55 = C66 = <1/mu>^-1 and the
// rest from the continuity of the in-plane strains and the normal stress.
Matrix6 laminateStiffness()
{
    Matrix6 c = Matrix6::Zero();
    c(0, 0) = 2.4013722126929675;
    c(0, 1) = c(1, 0) = c(0, 2) = c(2, 0) = 0.8147512864493998;
    c(1, 1) = c(2, 2) = 6.034217354972071;
    c(1, 2) = c(2, 1) = 1.4829353036900206;
    c(3, 3) = 2.2756410256410255;
    c(4, 4) = c(5, 5) = 0.7042253521126761;
    return c;
}

// A damage law far below its threshold is linear: the laminate of it and
// a linear layer is the linear laminate, with each correction, with the
// Newton steps converged (no fallback) and one and four threads alike; so
// it is with the linearised laws kept out of the load cases, which then
// take the nonlinear steps (BiCGSTAB and the fixed point on the nonlinear
// step; each case starts from the step's solution, not from the case before).
TEST(NewtonLoadCaseProgram, UndamagedLaminateGivesTheLinearLaminate)
{
    struct Run
    {
        const char* method;
        bool newtonCases;
    };
    const Run runs[] = {{"NeumannSeries", true}, {"CG", true}, {"slowCG", true}, {"BiCGSTAB", true},
                        {"BiCGSTAB", false}, {"NeumannSeries", false}};
    const std::string materials =
        materialBlock(0, "LED", "<E>1</E><nu>0.3</nu><DamageThreshold>1</DamageThreshold>"
                                "<DamageHardeningModulus>1</DamageHardeningModulus>") +
        materialBlock(1, "LE", "<E>10</E><nu>0.2</nu>");
    for (const auto& [method, newtonCases] : runs) {
        std::map<std::string, std::string> files;
        for (const char* threads : {"1", "4"}) {
            SCOPED_TRACE(std::string(method) + (newtonCases ? "" : " linearised laws kept out ") + threads);
            const fs::path folder = layeredRun(
                std::string("laminate") + method + (newtonCases ? "" : "Kept") + threads,
                std::string("input:IterativeMethod ") + method + "\ninput:NumberOfThreads " + threads +
                    "\ninput:MacroscopicLoad 0,0,0,0,0,0\ninput:Solution:maxIterNR 10\n"
                    "input:Solution:ConvergenceCriterionNR 1e-8\n" +
                    (newtonCases ? "" : "Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n"),
                materials);
            ASSERT_EQ(runProgram(folder, folder / "deck.xml"), 0)
                << readFile(folder / "console.err") << readFile(folder / "error.txt");
            files[threads] = readFile(folder / "matrix.krf");
            const std::string log = readFile(folder / "stdout.txt");
            EXPECT_EQ(occurrences(log, " - relative Correction = ") >= 6, newtonCases) << log;
            EXPECT_EQ(readFile(folder / "console.err").find("Newton-Raphson-Iterations exceeded"), std::string::npos);
        }
        EXPECT_EQ(files["1"], files["4"]);
        const auto matrices = matricesOf(files["1"]);
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Strain")) << files["1"];
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Strain"), laminateStiffness()), 1e-6)
            << matrices.at("Matrix:Stiffness:Strain");
    }
}

// A homogeneous damaged cube: the laws commit the step's damage before the
// cases, each case strains the cube by the increment beyond the step's
// strain, and the matrix holds the incremental answers (sigma(case) -
// sigma(step)) / increment of the stored stresses, the Newton cases alike;
// an undamaged cube converges in the first Newton step to the law's own
// stiffness. With the linearised laws for the homogenisation the cases'
// stresses are the laws' tangent at the committed state (unloading, so the
// damaged secant (1 - d) C) times the increment. The energy principle pairs
// the stress change of case k with the strain change of case j >= k and
// mirrors that triangle.
TEST(NewtonLoadCaseProgram, HomogeneousCubeGivesTheLawsStiffness)
{
    struct Case
    {
        const char* name;
        double threshold;
        bool linearised;
    };
    const Case cases[] = {{"undamaged", 1.0, false}, {"damaged", 0.05, false}, {"damaged, linearised", 0.05, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream law;
        law << "<E>10</E><nu>0.25</nu><DamageThreshold>" << c.threshold
            << "</DamageThreshold><DamageHardeningModulus>20</DamageHardeningModulus>";
        const fs::path folder = layeredRun(std::string("cube") + (c.threshold < 1.0 ? "Damaged" : "Undamaged") +
                                               (c.linearised ? "Linearised" : ""),
                                           std::string("output:EquivalencePrinciple EnergyAndStrain\n"
                                                       "input:IterativeMethod NeumannSeries\ninput:NumberOfThreads 2\n"
                                                       "input:MacroscopicLoad 0.03,0,0,0,0,0\ninput:Solution:maxIterNR 10\n"
                                                       "input:Solution:ConvergenceCriterionNR 1e-10\n") +
                                               (c.linearised ? "Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n"
                                                             : ""),
                                           materialBlock(0, "LED", law.str()) + materialBlock(1, "LED", law.str()));
        ASSERT_EQ(runProgram(folder, folder / "deck.xml"), 0) << readFile(folder / "console.err");
        const std::string text = readFile(folder / "matrix.krf");
        const auto matrices = matricesOf(text);
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Strain")) << text;
        const Matrix6 expected = tessaro::fft::testing::damageCubeStiffness(10.0, 0.25, c.threshold, 20.0,
                                                                           {0.03, 0, 0, 0, 0, 0}, 0.01, c.linearised);
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Strain"), expected), 1e-8)
            << matrices.at("Matrix:Stiffness:Strain") << "\n\n" << expected;
        Matrix6 mirrored = expected;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < i; ++j)
                mirrored(i, j) = expected(j, i);
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy")) << text;
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Energy"), mirrored), 1e-8)
            << matrices.at("Matrix:Stiffness:Energy") << "\n\n" << mirrored;
        const std::string log = readFile(folder / "stdout.txt");
        if (c.threshold == 1.0) {
            EXPECT_LT(maxDifference(expected, isotropicStiffness(10.0, 0.25)), 1e-12);
            EXPECT_EQ(log.find("Newton-Raphson-Step  1"), std::string::npos) << log;
        }
    }
}

// A laminate normal to x of a damage layer (E 1, nu 0, threshold 0.01,
// hardening 20) and a linear one (E 10, nu 0), the step strained by 0.03 in
// yy: both layers carry that strain alone and the damage layer reaches d0
// = 1 - exp(-0.4). Each case adds 0.01 to one component; the components
// normal to the layers (xx, xz, xy) split between them so that the stress
// component is continuous, the others strain both layers alike. With the
// linearised laws the solves see the damage layer's committed secant
// (1 - d0) C, so the matrix is the diagonal laminate of (1 - d0) C1 and C2;
// without, the damage grows with the case's strain and the matrix holds
// the incremental answers of the nonlinear laminate. Only the solves
// decide how xx, xz and xy split between the layers: a solve with the
// laws' own stress followed by the secant stress would give neither.
Matrix6 damagedLaminateStiffness(bool linearised)
{
    using Strain = std::array<double, 6>;
    const double k0 = 0.01, h = 20.0, a = 0.01;
    // nu 0: lambda 0, the stress is (1 - d) E e, the shears (1 - d) E/2 g;
    // for E 1 kappa^2 = 2Y = e1^2 + e2^2 + e3^2 + (g23^2 + g13^2 + g12^2) / 4.
    const auto modulus = [](double e, int m) { return m < 3 ? e : e / 2; };
    const auto rawDamage = [&](const Strain& s) {
        double kappa2 = 0.0;
        for (int m = 0; m < 6; ++m)
            kappa2 += (m < 3 ? 1.0 : 0.25) * s[std::size_t(m)] * s[std::size_t(m)];
        const double kappa = std::sqrt(kappa2);
        return kappa > k0 ? 1.0 - std::exp(h * (k0 - kappa)) : 0.0;
    };
    const Strain base{0, 0.03, 0, 0, 0, 0};
    const double d0 = rawDamage(base);
    // The secant keeps the committed damage; the laws let it grow.
    const auto damage = [&](const Strain& s) { return linearised ? d0 : std::max(d0, rawDamage(s)); };
    const auto stress1 = [&](const Strain& s, int m) {
        return (1.0 - damage(s)) * modulus(1.0, m) * s[std::size_t(m)];
    };
    Matrix6 c = Matrix6::Zero();
    for (int k = 0; k < 6; ++k) {
        const bool normal = k == 0 || k == 4 || k == 5;
        Strain s1 = base, s2 = base;
        const auto strained = [&](double t) {
            Strain s = base;
            s[std::size_t(k)] += t;
            return s;
        };
        // The damage layer's share t of the normal components by bisection
        // on the continuity of that stress component; the mean is a.
        double t = a;
        if (normal) {
            double lo = 0.0, hi = 2 * a;
            for (int i = 0; i < 200; ++i) {
                t = 0.5 * (lo + hi);
                (stress1(strained(t), k) < modulus(10.0, k) * (2 * a - t) ? lo : hi) = t;
            }
        }
        s1 = strained(t);
        s2 = strained(normal ? 2 * a - t : a);
        for (int m = 0; m < 6; ++m) {
            const double change1 = stress1(s1, m) - (1.0 - d0) * modulus(1.0, m) * base[std::size_t(m)];
            const double change2 = modulus(10.0, m) * (s2[std::size_t(m)] - base[std::size_t(m)]);
            c(k, m) = 0.5 * (change1 + change2) / a;
        }
    }
    return c;
}

TEST(NewtonLoadCaseProgram, LinearisedLawsReachTheLoadCaseSolves)
{
    struct Run
    {
        const char* method;
        bool linearised;
    };
    const Run runs[] = {{"NeumannSeries", false}, {"NeumannSeries", true}, {"BiCGSTAB", true}, {"CG", true}};
    const std::string materials =
        materialBlock(0, "LED", "<E>1</E><nu>0</nu><DamageThreshold>0.01</DamageThreshold>"
                                "<DamageHardeningModulus>20</DamageHardeningModulus>") +
        materialBlock(1, "LE", "<E>10</E><nu>0</nu>");
    const Matrix6 secant = damagedLaminateStiffness(true), incremental = damagedLaminateStiffness(false);
    ASSERT_GT(maxDifference(secant, incremental), 0.05);
    for (const auto& [method, linearised] : runs) {
        SCOPED_TRACE(std::string(method) + (linearised ? " linearised" : ""));
        const fs::path folder =
            layeredRun(std::string("damagedLaminate") + method + (linearised ? "Linearised" : ""),
                       std::string("input:IterativeMethod ") + method +
                           "\ninput:NumberOfThreads 2\ninput:MacroscopicLoad 0,0.03,0,0,0,0\n"
                           "input:Solution:maxIterNR 20\ninput:Solution:ConvergenceCriterionNR 1e-10\n" +
                           (linearised ? "Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n" : ""),
                       materials);
        ASSERT_EQ(runProgram(folder, folder / "deck.xml"), 0)
            << readFile(folder / "console.err") << readFile(folder / "error.txt");
        const std::string text = readFile(folder / "matrix.krf");
        const auto matrices = matricesOf(text);
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Strain")) << text;
        const Matrix6 expected = linearised ? secant : incremental;
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Strain"), expected), 1e-6)
            << matrices.at("Matrix:Stiffness:Strain") << "\n\n" << expected;
    }
}

// The laminate with its stiff layer expanding (alpha2 2e-5) beside the
// undamaged damage layer, which does not expand: the Newton load cases
// linearise the expanding law by its stiffness and the thermal case (dT 2)
// carries its thermal strain, so the cases give the laminate's stiffness C*,
// the two-phase expansion alpha* = (S* - S1) (S2 - S1)^-1 alpha2 and the
// thermal stress -C* alpha*, each case by converged Newton steps.
TEST(NewtonLoadCaseProgram, ExpandingLayerGivesTheLaminatesThermalExpansion)
{
    const Matrix6 lam = laminateStiffness();
    const Matrix6 s1 = isotropicStiffness(1.0, 0.3).inverse(), s2 = isotropicStiffness(10.0, 0.2).inverse();
    Eigen::Matrix<double, 6, 1> alpha2 = Eigen::Matrix<double, 6, 1>::Zero();
    alpha2.head<3>().setConstant(2e-5);
    const Eigen::Matrix<double, 6, 1> alpha = (lam.inverse() - s1) * (s2 - s1).inverse() * alpha2;
    const Eigen::Matrix<double, 6, 1> stress = -lam * alpha;
    const std::string materials =
        materialBlock(0, "LED", "<E>1</E><nu>0.3</nu><DamageThreshold>1</DamageThreshold>"
                                "<DamageHardeningModulus>1</DamageHardeningModulus>") +
        materialBlock(1, "LETE", "<E>10</E><nu>0.2</nu><alpha>2e-5</alpha>");
    for (const char* method : {"NeumannSeries", "CG"}) {
        SCOPED_TRACE(method);
        const fs::path folder =
            layeredRun(std::string("expanding") + method,
                       std::string("input:IterativeMethod ") + method +
                           "\ninput:NumberOfThreads 2\ninput:MacroscopicLoad 0,0,0,0,0,0\n"
                           "input:Solution:maxIterNR 10\ninput:Solution:ConvergenceCriterionNR 1e-8\n"
                           "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n",
                       materials);
        ASSERT_EQ(runProgram(folder, folder / "deck.xml"), 0) << readFile(folder / "console.err");
        EXPECT_EQ(readFile(folder / "console.err").find("Newton-Raphson-Iterations exceeded"), std::string::npos);
        const std::string log = readFile(folder / "stdout.txt");
        EXPECT_GE(occurrences(log, " - relative Correction = "), 7u) << log;
        const std::string text = readFile(folder / "matrix.krf");
        const auto matrices = matricesOf(text);
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Strain")) << text;
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Strain"), lam), 1e-6);
        for (const char* key : {"Matrix:ThermalExpansion", "Matrix:ThermalStress"}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(matrices.count(key)) << text;
            const Matrix6& t = matrices.at(key);
            const Eigen::Matrix<double, 6, 1> got =
                (Eigen::Matrix<double, 6, 1>() << t(0, 0), t(1, 1), t(2, 2), t(1, 2), t(0, 2), t(0, 1)).finished();
            const Eigen::Matrix<double, 6, 1>& want = std::string(key) == "Matrix:ThermalStress" ? stress : alpha;
            EXPECT_LT((got - want).cwiseAbs().maxCoeff(), 1e-6 * want.cwiseAbs().maxCoeff()) << got.transpose();
        }
    }
}

// A Newton limit that cannot be met gives up on the case; the fixed point
// solved after it from the case's start state (the unsolved step's zero
// field, saved for it) still gives the laminate's column, and the saved
// start is removed with the run's other restart files.
TEST(NewtonLoadCaseProgram, UnconvergedNewtonFallsBackToTheFixedPoint)
{
    const fs::path folder = layeredRun(
        "fallback",
        "input:IterativeMethod NeumannSeries\ninput:NumberOfThreads 2\ninput:MacroscopicLoad 0,0,0,0,0,0\n"
        "input:Solution:maxIterNR 1\ninput:Solution:ConvergenceCriterionNR 1e-300\n"
        "output:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList 1\n",
        materialBlock(0, "LED", "<E>1</E><nu>0.3</nu><DamageThreshold>1</DamageThreshold>"
                                "<DamageHardeningModulus>1</DamageHardeningModulus>") +
            materialBlock(1, "LE", "<E>10</E><nu>0.2</nu>"));
    ASSERT_EQ(runProgram(folder, folder / "deck.xml"), 0) << readFile(folder / "console.err");
    const std::string err = readFile(folder / "console.err");
    EXPECT_EQ(occurrences(err, "Maximal number of Newton-Raphson-Iterations exceeded"), 1u) << err;
    const std::string text = readFile(folder / "matrix.krf");
    const auto matrices = matricesOf(text);
    ASSERT_TRUE(matrices.count("Matrix:Stiffness:Strain")) << text;
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(matrices.at("Matrix:Stiffness:Strain")(0, k), laminateStiffness()(0, k), 1e-6) << text;
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".zuz") << entry.path();
}

}  // namespace
