// User material routines through the solver program: compiled at run time
// beside the deck, they stand in for the built-in laws.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/materials/umat/tests/UserRoutineSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::Matrix6;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::xmlDeck;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;
using tessaro::fft::testing::kFortranLinearRoutine;

const char* kCppHead = R"(#include <cmath>
#include <cstdint>
extern "C" void umat_(PRECISION* stress, PRECISION* statev, PRECISION* ddsdde, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION* stran,
                      PRECISION* dstran, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*,
                      char*, std::int32_t*, std::int32_t*, std::int32_t* ntens, std::int32_t*, PRECISION* props,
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
)";

// The same linear law in C++.
const std::string kCppLinear = std::string(kCppHead) + R"(
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            stress[i] += ddsdde[i + n * j] * dstran[j];
}
)";

// Isotropic damage of the total strain: kappa = max(committed kappa,
// sqrt(eps C eps)), d = 1 - exp(H (kappa0 - kappa)) beyond kappa0, capped at
// 0.99; STRESS = (1 - d) C eps with the secant tangent (1 - d) C. PROPS (E,
// nu, kappa0, H); STATEV(1) = kappa.
const std::string kCppDamage = std::string(kCppHead) + R"(
    PRECISION eps[6], c_eps[6] = {0, 0, 0, 0, 0, 0}, energy = 0;
    for (int i = 0; i < n; ++i)
        eps[i] = stran[i] + dstran[i];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            c_eps[i] += ddsdde[i + n * j] * eps[j];
        energy += eps[i] * c_eps[i];
    }
    const PRECISION kappa = std::fmax(statev[0], std::sqrt(std::fmax(energy, PRECISION(0))));
    PRECISION d = kappa > props[2] ? 1 - std::exp(props[3] * (props[2] - kappa)) : 0;
    d = std::fmin(d, PRECISION(0.99));
    statev[0] = kappa;
    for (int i = 0; i < n; ++i)
        stress[i] = (1 - d) * c_eps[i];
    for (int i = 0; i < n * n; ++i)
        ddsdde[i] *= 1 - d;
}
)";

int runProgram(const fs::path& folder)
{
    return tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml");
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
    "input:IterativeMethod NeumannSeries\n"
    "input:StoppingTolerance 1e-13\n"
    "input:MaxIterationNumber 1000\n"
    "input:MaxRunTime 24\n"
    "input:EstimateMemory 0\n"
    "input:MethodList VOX\n"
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
    "output:WriteZurFile 0\n"
    "input:ProblemFormulation Strain\n"
    "input:MacroscopicLoadType Constant\n"
    "input:Solution:maxIterNR 20\n"
    "input:Solution:ConvergenceCriterionNR 1e-12\n"
    "output:WriteSolutionVtk 0\n";

// 8 x 2 x 2 voxels: colour 0 in the four lower x-layers, colour 1 above,
// or a checkered pattern of the two.
fs::path runFolder(const std::string& name, const std::string& keys, const std::string& materials,
                   bool checkered = false)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(8, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 8; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = checkered ? (x + 2 * y + z) % 3 == 0 : x >= 4;
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "deck.xml") << xmlDeck(keys + kDeckKeys, materials);
    return folder;
}

std::string solvedMatrixFile(const fs::path& folder)
{
    EXPECT_EQ(runProgram(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
    return readFile(folder / "matrix.krf");
}

const char* const kSoftLayer = "<E>1</E><nu>0.3</nu>";

// A linear user routine in the upper layers of a laminate gives the matrix
// file of the built-in law with its constants: in Fortran and in C++, in
// double precision to the file's digits, in single precision to its
// rounding. The user's file stays as written; the copy, the include file
// and the library lie beside the deck.
TEST(UserMaterialProgram, LinearRoutineOnALaminateGivesTheBuiltInLawsMatrix)
{
    const std::string keys = "input:NumberOfThreads 2\ninput:MacroscopicLoad 0,0,0,0,0,0\n";
    const std::string reference =
        solvedMatrixFile(runFolder("builtIn", keys, materialBlock(0, "LE", kSoftLayer) +
                                                        materialBlock(1, "LE", "<E>10</E><nu>0.2</nu>")));
    const auto expected = matricesOf(reference);
    ASSERT_TRUE(expected.count("Matrix:Stiffness:Strain")) << reference;
    const Matrix6 stiffness = expected.at("Matrix:Stiffness:Strain");

    struct Case
    {
        const char* name;
        const char* file;
        std::string source;
        const char* precision;
        double tolerance;  // relative to the largest entry; 0: the same text
        const char* extra = "";
    };
    const Case cases[] = {
        {"fortran", "law.f", kFortranLinearRoutine, "double", 0.0},
        {"cpp", "law.cpp", kCppLinear, "double", 0.0},
        {"fortranSingle", "law.f", kFortranLinearRoutine, "single", 1e-6},
        // Newton steps answer the linearised problem from the law's memory.
        {"cppNewton", "law.cpp", kCppLinear, "double", 1e-12, "input:Solution:linearizeWithNR 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = runFolder(
            c.name, c.extra + keys,
            materialBlock(0, "LE", kSoftLayer) +
                materialBlock(1, "UMAT", std::string("<UMat>") + c.file + "</UMat><Precision>" + c.precision +
                                             "</Precision><Parameters>E,10;nu,0.2</Parameters>"));
        std::ofstream(folder / c.file) << c.source;
        const std::string text = solvedMatrixFile(folder);
        const auto matrices = matricesOf(text);
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Strain")) << text;
        if (c.tolerance == 0.0) {
            EXPECT_EQ(text, reference);
        } else {
            EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Strain"), stiffness),
                      c.tolerance * stiffness.cwiseAbs().maxCoeff())
                << matrices.at("Matrix:Stiffness:Strain");
        }
        EXPECT_EQ(readFile(folder / c.file), c.source);
        const std::string base = fs::path(c.file).stem().string(), ext = fs::path(c.file).extension().string();
        EXPECT_TRUE(fs::exists(folder / (base + "_1" + ext)));
        EXPECT_TRUE(fs::exists(folder / (base + "_1.so")));
        EXPECT_EQ(fs::exists(folder / "ABA_PARAM.INC"), ext == ".f");
    }
}

// The linear routine adds the stress of the strain increment to the stress
// it committed: beside a built-in layer its stress is that of the solved
// step only when taken relative to the previous step's field. The residuum
// each step prints is that stress's, in equilibrium once the step is solved.
TEST(UserMaterialProgram, ResiduumOfAnIncrementalRoutineIsThatOfItsSolvedSteps)
{
    const fs::path folder = runFolder(
        "incrementalResiduum",
        "input:NumberOfThreads 2\ninput:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.5,1\n"
        "input:MacroscopicLoadType LinearInterpolation\ninput:MacroscopicLoad 0,0,0,0,0,0,0;1,0.01,0,0,0,0,0.004\n"
        "output:WriteEffectiveMatrix 0\noutput:ComputeAllLoadCases 0\ninput:Solution:CalculateResiduum 1\n",
        materialBlock(0, "LE", kSoftLayer) +
            materialBlock(1, "UMAT", "<UMat>law.cpp</UMat><Parameters>E,10;nu,0.2</Parameters>"));
    std::ofstream(folder / "law.cpp") << kCppLinear;
    ASSERT_EQ(runProgram(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
    const std::string log = readFile(folder / "console.out");
    const std::string tag = "relative Residuum = ";
    int lines = 0;
    for (std::size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1), ++lines)
        EXPECT_LT(std::stod(log.substr(at + tag.size())), 1e-6) << log.substr(at, 40);
    EXPECT_EQ(lines, 2) << log;
}

// A damage routine on a two-phase structure: the same matrix file and the
// same written fields on one and on four threads, with the damage reached
// (the stiffness below that of the same routine below its threshold).
TEST(UserMaterialProgram, DamageRoutineGivesTheSameResultsOnOneAndFourThreads)
{
    const auto materials = [](const char* kappa0) {
        return materialBlock(0, "LE", kSoftLayer) +
               materialBlock(1, "UMAT",
                             std::string("<UMat>damage.cpp</UMat><Parameters>E,10;nu,0.2;kappa0,") + kappa0 +
                                 ";H,20</Parameters><InternalVariables>kappa,0</InternalVariables>");
    };
    // Measured plans are chosen per thread count, so only estimated ones
    // transform alike on one thread and on four.
    const auto run = [&](const std::string& name, const char* threads, const char* kappa0) {
        const fs::path folder = runFolder(name,
                                          std::string("input:NumberOfThreads ") + threads +
                                              "\ninput:Solution:PlannerFlag Estimate"
                                              "\ninput:MacroscopicLoad 0.03,0.01,0,0,0,0.02\n"
                                              "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName res.vti\n",
                                          materials(kappa0), true);
        std::ofstream(folder / "damage.cpp") << kCppDamage;
        EXPECT_EQ(runProgram(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext == ".krf" || ext == ".vti")
                files[entry.path().filename().string()] = readFile(entry.path());
        }
        return files;
    };
    // Folders of names no other test of the program uses: their files are compared whole.
    const auto one = run("umatDamage1", "1", "0.02"), four = run("umatDamage4", "4", "0.02");
    ASSERT_TRUE(one.count("matrix.krf"));
    ASSERT_GT(one.size(), 1u);
    EXPECT_EQ(one, four);
    EXPECT_TRUE(one.count("res.vti"));

    const auto intact = run("umatIntact", "2", "1000");
    ASSERT_TRUE(intact.count("matrix.krf"));
    const Matrix6 damaged = matricesOf(one.at("matrix.krf")).at("Matrix:Stiffness:Strain");
    const Matrix6 linear = matricesOf(intact.at("matrix.krf")).at("Matrix:Stiffness:Strain");
    EXPECT_LT(damaged(0, 0), 0.99 * linear(0, 0)) << damaged << "\n" << linear;
}

// The largest difference of the numbers of two texts of the same words
// (NaN when the words differ), relative to the largest number.
double relativeDifference(const std::string& a, const std::string& b)
{
    const auto tokens = [](const std::string& text) {
        std::vector<std::string> out;
        std::string token;
        for (char c : text + "\n") {
            if (c == ',' || c == ' ' || c == '\n' || c == '\t') {
                if (!token.empty())
                    out.push_back(token);
                token.clear();
            } else {
                token += c;
            }
        }
        return out;
    };
    const auto x = tokens(a), y = tokens(b);
    if (x.size() != y.size())
        return std::nan("");
    double largest = 0.0, difference = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        char* endX = nullptr;
        char* endY = nullptr;
        const double u = std::strtod(x[i].c_str(), &endX), v = std::strtod(y[i].c_str(), &endY);
        if (*endX != '\0' || *endY != '\0' || endX == x[i].c_str()) {
            if (x[i] != y[i])
                return std::nan("");
            continue;
        }
        largest = std::max({largest, std::abs(u), std::abs(v)});
        difference = std::max(difference, std::abs(u - v));
    }
    return largest > 0.0 ? difference / largest : difference;
}

// A Saint Venant-Kirchhoff routine (lambda 2, mu 3) in the upper layers of
// a laminate stretched over two steps in the deformation-gradient
// formulation gives the averages of the built-in linear law with E 7.2, nu
// 0.2 (its deformation-gradient form is that law) at every step.
TEST(UserMaterialProgram, KirchhoffRoutineGivesTheLinearLawsLargeDeformations)
{
    const std::string keys =
        "input:TypeOfDeformation Large\ninput:ProblemFormulation DeformationGradient\n"
        "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.5,1\n"
        "input:MacroscopicLoadType LinearInterpolation\n"
        "input:MacroscopicLoad 0,1,0,0,0,1,0,0,0,1;1,1.1,0.05,0,0,1,0,0,0,1\n"
        "output:WriteEffectiveMatrix 0\noutput:ComputeAllLoadCases 0\noutput:AverageStrainStress 1\n"
        "output:EquivalencePrinciple Energy\nPostprocessing:EffectiveMatrixPrecision 17\n"
        "input:NumberOfThreads 2\ninput:StoppingTolerance 1e-12\n";
    const fs::path builtIn = runFolder("largeBuiltIn", keys,
                                       materialBlock(0, "LE", kSoftLayer) +
                                           materialBlock(1, "LE", "<E>7.2</E><nu>0.2</nu>"));
    const fs::path user = runFolder("largeUser", keys,
                                    materialBlock(0, "LE", kSoftLayer) +
                                        materialBlock(1, "UMAT", "<UMat>svk.cpp</UMat><Parameters>lambda,2;mu,3"
                                                                 "</Parameters>"));
    std::ofstream(user / "svk.cpp") << tessaro::fft::testing::kKirchhoffRoutine;
    for (const fs::path& folder : {builtIn, user})
        ASSERT_EQ(runProgram(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
    for (const char* step : {"0", "1"}) {
        SCOPED_TRACE(step);
        const std::string expected = readFile(builtIn / (std::string("matrix_") + step + ".krf"));
        const std::string text = readFile(user / (std::string("matrix_") + step + ".krf"));
        ASSERT_NE(expected.find("Matrix:AverageFirstPK"), std::string::npos) << expected;
        EXPECT_LT(relativeDifference(text, expected), 1e-12) << text << "\n" << expected;
    }
}

// Saint Venant-Kirchhoff (lambda 2, mu 3) plus a Cauchy stress k I, k the
// committed STATEV(1), which each call raises by one: a step sees the number
// of steps committed before it.
const char* kCountingRoutine = R"(#include <cstdint>
extern "C" void umat_(PRECISION* stress, PRECISION* statev, PRECISION* ddsdde, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, char*,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, PRECISION*, std::int32_t*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION* dfgrd1,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*)
{
    // F diagonal: F = diag(a, b, c).
    const PRECISION a = dfgrd1[0], b = dfgrd1[4], c = dfgrd1[8], J = a * b * c;
    const PRECISION e[3] = {(a * a - 1) / 2, (b * b - 1) / 2, (c * c - 1) / 2}, f[3] = {a, b, c};
    const PRECISION trace = e[0] + e[1] + e[2];
    for (int i = 0; i < 36; ++i)
        ddsdde[i] = 0;
    for (int i = 0; i < 3; ++i) {
        stress[i] = f[i] * f[i] * (2 * trace + 6 * e[i]) / J + statev[0];
        stress[i + 3] = 0;
        for (int j = 0; j < 3; ++j)
            ddsdde[i + 6 * j] = f[i] * f[i] * f[j] * f[j] * (2 + (i == j ? 6 : 0)) / J;
    }
    ddsdde[21] = 3 * a * a * b * b / J;
    ddsdde[28] = 3 * a * a * c * c / J;
    ddsdde[35] = 3 * b * b * c * c / J;
    statev[0] += 1;
}
)";

// Deformation-gradient runs commit the routine's state once after each
// step: a homogeneous cube stretched to diag(1.05, 1, 1) and diag(1.1, 1, 1)
// has P = F S with S the closed form, plus J C^-1 from the second step on.
TEST(UserMaterialProgram, DeformationGradientStepsCommitTheRoutinesState)
{
    const std::string keys =
        "input:TypeOfDeformation Large\ninput:ProblemFormulation DeformationGradient\n"
        "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.5,1\n"
        "input:MacroscopicLoadType LinearInterpolation\n"
        "input:MacroscopicLoad 0,1,0,0,0,1,0,0,0,1;1,1.1,0,0,0,1,0,0,0,1\n"
        "output:WriteEffectiveMatrix 0\noutput:ComputeAllLoadCases 0\noutput:AverageStrainStress 1\n"
        "output:EquivalencePrinciple Energy\nPostprocessing:EffectiveMatrixPrecision 17\n"
        "input:NumberOfThreads 2\ninput:StoppingTolerance 1e-12\n";
    const std::string law = "<UMat>counter.cpp</UMat><InternalVariables>k,0</InternalVariables>";
    const fs::path folder = runFolder("counting", keys, materialBlock(0, "UMAT", law) + materialBlock(1, "UMAT", law));
    std::ofstream(folder / "counter.cpp") << kCountingRoutine;
    ASSERT_EQ(runProgram(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        const std::string text = readFile(folder / ("matrix_" + std::to_string(step) + ".krf"));
        const double f = 1.05 + 0.05 * step, e = (f * f - 1) / 2, k = step;
        const double s11 = 8 * e + k / f, s22 = 2 * e + k * f;
        const std::vector<double> rows[3] = {tessaro::fft::testing::lineValues(text, "Matrix:AverageFirstPK:1"),
                                             tessaro::fft::testing::lineValues(text, "Matrix:AverageFirstPK:2"),
                                             tessaro::fft::testing::lineValues(text, "Matrix:AverageFirstPK:3")};
        ASSERT_EQ(rows[0].size(), 3u) << text;
        EXPECT_NEAR(rows[0][0], f * s11, 1e-10) << text;
        EXPECT_NEAR(rows[1][1], s22, 1e-10) << text;
        EXPECT_NEAR(rows[2][2], s22, 1e-10) << text;
        EXPECT_NEAR(rows[0][1], 0.0, 1e-12) << text;
    }
}

// Saint Venant-Kirchhoff (lambda 2, mu 3) plus a Cauchy stress 0.5 (a - a0)
// I, a and a0 the 11 entries of DFGRD1 and DFGRD0: a routine that sees the
// step it is given.
const char* kStepSeeingRoutine = R"(#include <cstdint>
extern "C" void umat_(PRECISION* stress, PRECISION*, PRECISION* ddsdde, PRECISION*, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, char*, std::int32_t*,
                      std::int32_t*, std::int32_t*, std::int32_t*, PRECISION*, std::int32_t*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION* dfgrd0, PRECISION* dfgrd1, std::int32_t*,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*)
{
    const PRECISION a = dfgrd1[0], b = dfgrd1[4], c = dfgrd1[8], J = a * b * c;
    const PRECISION e[3] = {(a * a - 1) / 2, (b * b - 1) / 2, (c * c - 1) / 2}, f[3] = {a, b, c};
    const PRECISION trace = e[0] + e[1] + e[2], s = 0.5 * (a - dfgrd0[0]);
    for (int i = 0; i < 36; ++i)
        ddsdde[i] = 0;
    for (int i = 0; i < 3; ++i) {
        stress[i] = f[i] * f[i] * (2 * trace + 6 * e[i]) / J + s;
        stress[i + 3] = 0;
        for (int j = 0; j < 3; ++j)
            ddsdde[i + 6 * j] = f[i] * f[i] * f[j] * f[j] * (2 + (i == j ? 6 : 0)) / J;
    }
    ddsdde[21] = 3 * a * a * b * b / J;
    ddsdde[28] = 3 * a * a * c * c / J;
    ddsdde[35] = 3 * b * b * c * c / J;
}
)";

// The deformation-gradient steps hand the routine DFGRD0 = I, and the
// averages and face forces take its stress the same way: a homogeneous cube
// stretched to diag(1.05, 1, 1) and diag(1.1, 1, 1) has P11 = 8 e f + s,
// P22 = 2 e + s f with s = 0.5 (f - 1), and the X+ face force S11 = P11 / f
// over the 2 x 2 unit-micrometre faces.
TEST(UserMaterialProgram, DeformationGradientResultsTakeTheRoutinesStressOfTheSolvedStep)
{
    const std::string keys =
        "input:TypeOfDeformation Large\ninput:ProblemFormulation DeformationGradient\n"
        "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.5,1\n"
        "input:MacroscopicLoadType LinearInterpolation\n"
        "input:MacroscopicLoad 0,1,0,0,0,1,0,0,0,1;1,1.1,0,0,0,1,0,0,0,1\n"
        "output:WriteEffectiveMatrix 0\noutput:ComputeAllLoadCases 0\noutput:AverageStrainStress 1\n"
        "output:AverageSurfaceForces 1\noutput:EquivalencePrinciple Energy\n"
        "Postprocessing:EffectiveMatrixPrecision 17\ninput:NumberOfThreads 2\ninput:StoppingTolerance 1e-12\n";
    const std::string law = "<UMat>step.cpp</UMat>";
    const fs::path folder = runFolder("stepSeeing", keys, materialBlock(0, "UMAT", law) + materialBlock(1, "UMAT", law));
    std::ofstream(folder / "step.cpp") << kStepSeeingRoutine;
    ASSERT_EQ(runProgram(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        const std::string text = readFile(folder / ("matrix_" + std::to_string(step) + ".krf"));
        const double f = 1.05 + 0.05 * step, e = (f * f - 1) / 2, s = 0.5 * (f - 1);
        const auto row1 = tessaro::fft::testing::lineValues(text, "Matrix:AverageFirstPK:1");
        const auto row2 = tessaro::fft::testing::lineValues(text, "Matrix:AverageFirstPK:2");
        const auto face = tessaro::fft::testing::lineValues(text, "Vector:AverageSurfaceForceX-");
        ASSERT_EQ(row1.size(), 3u) << text;
        ASSERT_EQ(row2.size(), 3u) << text;
        ASSERT_EQ(face.size(), 3u) << text;
        EXPECT_NEAR(row1[0], 8 * e * f + s, 1e-10) << text;
        EXPECT_NEAR(row2[1], 2 * e + s * f, 1e-10) << text;
        EXPECT_NEAR(face[0], (8 * e * f + s) / f * 4e-12, 1e-9 * 4e-12) << text;
    }
}

// lambda 2, mu 3 (linear in the small-strain form, Saint Venant-Kirchhoff
// for a diagonal F in the deformation-gradient form) plus a Cauchy stress
// s I with s = KINC + 10 DTIME: the step number and the step's length.
const char* kStepReadingRoutine = R"(#include <cstdint>
extern "C" void umat_(PRECISION* stress, PRECISION*, PRECISION* ddsdde, PRECISION*, PRECISION*, PRECISION*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION* stran, PRECISION* dstran,
                      PRECISION*, PRECISION* dtime, PRECISION*, PRECISION*, PRECISION*, PRECISION*, char*,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, PRECISION*, std::int32_t*,
                      PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION*, PRECISION* dfgrd1,
                      std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t* kinc)
{
    const PRECISION s = *kinc + 10 * *dtime;
    for (int i = 0; i < 36; ++i)
        ddsdde[i] = 0;
    // The small-strain form passes no deformation gradient.
    if (dfgrd1[0] == 0) {
        PRECISION e[6];
        for (int i = 0; i < 6; ++i)
            e[i] = stran[i] + dstran[i];
        const PRECISION trace = e[0] + e[1] + e[2];
        for (int i = 0; i < 3; ++i) {
            stress[i] = 2 * trace + 6 * e[i] + s;
            stress[i + 3] = 3 * e[i + 3];
            for (int j = 0; j < 3; ++j)
                ddsdde[i + 6 * j] = 2 + (i == j ? 6 : 0);
            ddsdde[7 * (i + 3)] = 3;
        }
        return;
    }
    const PRECISION a = dfgrd1[0], b = dfgrd1[4], c = dfgrd1[8], J = a * b * c;
    const PRECISION e[3] = {(a * a - 1) / 2, (b * b - 1) / 2, (c * c - 1) / 2}, f[3] = {a, b, c};
    const PRECISION trace = e[0] + e[1] + e[2];
    for (int i = 0; i < 3; ++i) {
        stress[i] = f[i] * f[i] * (2 * trace + 6 * e[i]) / J + s;
        stress[i + 3] = 0;
        for (int j = 0; j < 3; ++j)
            ddsdde[i + 6 * j] = f[i] * f[i] * f[j] * f[j] * (2 + (i == j ? 6 : 0)) / J;
    }
    ddsdde[21] = 3 * a * a * b * b / J;
    ddsdde[28] = 3 * a * a * c * c / J;
    ddsdde[35] = 3 * b * b * c * c / J;
}
)";

// Every step tells the laws its number and length: a homogeneous cube of
// the routine above, stretched along x over the steps 0, 0.5, 2, has in
// step n the stress of its elastic part plus s = n + 1 + 10 dt, with dt 0.5
// and 1.5. Small strains: sigma11 = 8 e + s, sigma22 = 2 e + s; the
// deformation gradient diag(f, 1, 1): P11 = 8 e f + s, P22 = 2 e + s f with
// e = (f^2 - 1) / 2.
TEST(UserMaterialProgram, RoutineReadsTheStepNumberAndLength)
{
    const std::string common =
        "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.5,2\n"
        "input:MacroscopicLoadType LinearInterpolation\n"
        "output:WriteEffectiveMatrix 0\noutput:ComputeAllLoadCases 0\noutput:AverageStrainStress 1\n"
        "output:EquivalencePrinciple Energy\nPostprocessing:EffectiveMatrixPrecision 17\n"
        "input:NumberOfThreads 2\ninput:StoppingTolerance 1e-12\n";
    struct Case
    {
        const char* name;
        const char* keys;
        bool finiteStrain;
    };
    const Case cases[] = {
        {"stepsSmall", "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0.02,0,0,0,0,0\n", false},
        {"stepsLarge",
         "input:TypeOfDeformation Large\ninput:ProblemFormulation DeformationGradient\n"
         "input:MacroscopicLoad 0,1,0,0,0,1,0,0,0,1;2,1.1,0,0,0,1,0,0,0,1\n",
         true},
    };
    const std::string law = "<UMat>steps.cpp</UMat>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder =
            runFolder(c.name, c.keys + common, materialBlock(0, "UMAT", law) + materialBlock(1, "UMAT", law));
        std::ofstream(folder / "steps.cpp") << kStepReadingRoutine;
        ASSERT_EQ(runProgram(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(step);
            const std::string text = readFile(folder / ("matrix_" + std::to_string(step) + ".krf"));
            const double time = step == 0 ? 0.5 : 2.0, s = step + 1 + 10 * (step == 0 ? 0.5 : 1.5);
            if (c.finiteStrain) {
                const double f = 1 + 0.05 * time, e = (f * f - 1) / 2;
                const auto row1 = tessaro::fft::testing::lineValues(text, "Matrix:AverageFirstPK:1");
                const auto row2 = tessaro::fft::testing::lineValues(text, "Matrix:AverageFirstPK:2");
                ASSERT_EQ(row1.size(), 3u) << text;
                ASSERT_EQ(row2.size(), 3u) << text;
                EXPECT_NEAR(row1[0], 8 * e * f + s, 1e-10) << text;
                EXPECT_NEAR(row2[1], 2 * e + s * f, 1e-10) << text;
            } else {
                const double e = 0.01 * time;
                const auto stress = tessaro::fft::testing::lineValues(text, "Vector:AverageStress");
                ASSERT_EQ(stress.size(), 6u) << text;
                EXPECT_NEAR(stress[0], 8 * e + s, 1e-10) << text;
                EXPECT_NEAR(stress[1], 2 * e + s, 1e-10) << text;
                EXPECT_NEAR(stress[5], 0.0, 1e-12) << text;
            }
        }
    }
}

// "UMATTE" expands with its coefficient (its law tests show the thermal
// strain and stretch). Beside an expanding built-in layer the linear routine
// gives the laminate's closed forms: the effective stiffness, the expansion
// alpha* = alpha1 + (S* - S1)(S2 - S1)^-1 (alpha2 - alpha1) and the thermal
// stress -C* alpha*, read from the duals its solves stored. Without that
// output the routine stands in for the built-in linear law.
TEST(UserMaterialProgram, RoutineWithExpansionGivesTheLaminatesThermalExpansion)
{
    using Vector6 = Eigen::Matrix<double, 6, 1>;
    const std::string keys = "input:NumberOfThreads 2\ninput:MacroscopicLoad 0,0,0,0,0,0\n"
                             "input:MacroscopicTemperatureChangeIncrement 2\n"
                             "input:MacroscopicStressIncrement 0.01\nPostprocessing:EffectiveMatrixPrecision 17\n";
    const std::string materials =
        materialBlock(0, "LETE", "<E>1</E><nu>0.3</nu><alpha>1e-5</alpha>") +
        materialBlock(1, "UMATTE", "<UMat>law.cpp</UMat><Parameters>E,10;nu,0.2</Parameters><alpha>2e-5</alpha>");
    const fs::path heated = runFolder("heated", "output:ComputeThermalExpansion 1\n" + keys, materials);
    std::ofstream(heated / "law.cpp") << kCppLinear;
    const auto m = matricesOf(solvedMatrixFile(heated));
    const Matrix6 c1 = tessaro::fft::testing::isotropicStiffness(1.0, 0.3);
    const Matrix6 c2 = tessaro::fft::testing::isotropicStiffness(10.0, 0.2);
    const Vector6 a1 = (Vector6() << 1e-5, 1e-5, 1e-5, 0, 0, 0).finished(), a2 = 2.0 * a1;
    const Matrix6 lam = tessaro::fft::testing::laminateStiffness(c1, c2);
    const Vector6 alpha = tessaro::fft::testing::laminateExpansion(c1, c2, a1, a2);
    ASSERT_TRUE(m.count("Matrix:Stiffness:Strain") && m.count("Matrix:ThermalExpansion") &&
                m.count("Matrix:ThermalStress"));
    EXPECT_LT(maxDifference(m.at("Matrix:Stiffness:Strain"), lam), 1e-6);
    // The blocks are symmetric tensors; the laminate's shears are zero.
    const auto voigtOf = [&](const std::string& key) {
        const Matrix6& t = m.at(key);
        return (Vector6() << t(0, 0), t(1, 1), t(2, 2), t(1, 2), t(0, 2), t(0, 1)).finished();
    };
    const Vector6 expansion = voigtOf("Matrix:ThermalExpansion"), stress = voigtOf("Matrix:ThermalStress");
    const double scale = alpha.cwiseAbs().maxCoeff();
    EXPECT_LT((expansion - alpha).cwiseAbs().maxCoeff(), 1e-6 * scale) << expansion.transpose();
    EXPECT_LT((stress + lam * alpha).cwiseAbs().maxCoeff(), 1e-5 * scale) << stress.transpose();

    const std::string reference = solvedMatrixFile(runFolder(
        "coldBuiltIn", keys,
        materialBlock(0, "LE", kSoftLayer) + materialBlock(1, "LETE", "<E>10</E><nu>0.2</nu><alpha>2e-5</alpha>")));
    const fs::path cold = runFolder("coldUser", keys,
                                    materialBlock(0, "LE", kSoftLayer) +
                                        materialBlock(1, "UMATTE", "<UMat>law.cpp</UMat><Parameters>E,10;nu,0.2"
                                                                   "</Parameters><alpha>2e-5</alpha>"));
    std::ofstream(cold / "law.cpp") << kCppLinear;
    const std::string text = solvedMatrixFile(cold);
    ASSERT_NE(reference.find("Matrix:Stiffness:Strain"), std::string::npos) << reference;
    EXPECT_LT(relativeDifference(text, reference), 1e-12) << text << "\n" << reference;
}

}  // namespace

namespace {

// A linear routine steps from its committed stress by the strain increment:
// over two steps of a growing strain the averages are those of the built-in
// law with its constants, the later step's too (taken from the step's
// single strain on top of the committed stress, the routine's layer would
// count the first step twice: 0.0600 where 0.0480 is right).
TEST(UserMaterialProgram, LinearRoutineGivesTheBuiltInLawsAveragesInEveryStep)
{
    const std::string keys =
        "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.5,1\n"
        "input:MacroscopicLoadType LinearInterpolation\ninput:MacroscopicLoad 0,0,0,0,0,0,0;1,0.02,0,0,0,0,0\n"
        "output:WriteEffectiveMatrix 0\noutput:ComputeAllLoadCases 0\noutput:AverageStrainStress 1\n"
        "Postprocessing:EffectiveMatrixPrecision 17\ninput:NumberOfThreads 2\ninput:StoppingTolerance 1e-12\n";
    const auto averages = [&](const std::string& name, const std::string& extra, const std::string& law) {
        const fs::path folder = runFolder(name, extra + keys, materialBlock(0, "LE", kSoftLayer) + law);
        std::ofstream(folder / "law.cpp") << kCppLinear;
        EXPECT_EQ(runProgram(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
        std::vector<std::vector<double>> lines;
        for (int step = 0; step < 2; ++step) {
            const std::string text = readFile(folder / ("matrix_" + std::to_string(step) + ".krf"));
            for (const char* key : {"Vector:AverageStress", "Vector:AverageStressOfMaterial_1"}) {
                lines.push_back(tessaro::fft::testing::lineValues(text, key));
                EXPECT_EQ(lines.back().size(), 6u) << key << text;
            }
        }
        return lines;
    };
    const auto builtIn = averages("averagesBuiltIn", "", materialBlock(1, "LE", "<E>10</E><nu>0.2</nu>"));
    // The laminate's normal stress at the step's end: 0.02 / (1/M1 + 1/M2) * 2.
    ASSERT_EQ(builtIn[2].size(), 6u);
    EXPECT_NEAR(builtIn[2][0], 0.0480274442539, 1e-12);
    const std::string routine =
        materialBlock(1, "UMAT", "<UMat>law.cpp</UMat><Precision>double</Precision><Parameters>E,10;nu,0.2</Parameters>");
    for (const char* extra : {"", "input:Solution:linearizeWithNR 1\n"}) {
        SCOPED_TRACE(extra);
        const auto lines = averages(*extra ? "averagesRoutineNewton" : "averagesRoutine", extra, routine);
        for (std::size_t i = 0; i < lines.size(); ++i)
            for (std::size_t m = 0; m < std::min(lines[i].size(), builtIn[i].size()); ++m)
                EXPECT_NEAR(lines[i][m], builtIn[i][m], 1e-11) << i << " " << m;
    }
}

}  // namespace

namespace {

// The Stress convergence norm takes the laws' response from the previous
// step's field, as the scheme steps do: the linear routine (which steps
// from its committed stress) and the damage law below its threshold (the
// same constants) iterate alike in the later step too, under the fixed
// point and under the Newton steps of the Krylov methods, and so do the
// load cases of the Krylov methods after the step and the Newton
// corrections of CG, whose Stress test starts from the corrected field's
// stress relative to the previous step's field. Measured from the
// step's single strain, the routine's norm carried the committed stress and
// the loose tolerance stopped the fixed point after 26 iterations instead
// of 54.
TEST(UserMaterialProgram, StressNormOfALinearRoutineIsThatOfTheSameLaw)
{
    const std::string loadCases = "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n"
                                  "input:MacroscopicStrainIncrement 0.01\n";
    const std::string cases[] = {"",
                                 "input:IterativeMethod CG\n",
                                 "input:IterativeMethod BiCGSTAB\n",
                                 "input:IterativeMethod slowCG\n",
                                 "input:IterativeMethod CG\n" + loadCases,
                                 "input:IterativeMethod BiCGSTAB\n" + loadCases,
                                 "input:IterativeMethod slowCG\n" + loadCases,
                                 "input:IterativeMethod CG\ninput:Solution:linearizeWithNR 1\n"};
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n]);
        const std::string keys =
            cases[n] + "input:SolverTimeSteps 0,0.5,1\ninput:SolverTimeStepType UserDefined\n"
            "input:MacroscopicLoadType LinearInterpolation\ninput:MacroscopicLoad 0,0,0,0,0,0,0;1,0.02,0,0,0,0,0\n"
            "output:WriteEffectiveMatrix 0\noutput:ComputeAllLoadCases 0\noutput:AverageStrainStress 1\n"
            "Postprocessing:EffectiveMatrixPrecision 17\ninput:NumberOfThreads 2\ninput:StoppingTolerance 1e-4\n"
            "input:Solution:ConvergenceNorm Stress\n";
        const auto run = [&](const std::string& name, const std::string& law) {
            const fs::path folder = runFolder(name + std::to_string(n), keys, materialBlock(0, "LE", kSoftLayer) + law,
                                              true);
            std::ofstream(folder / "law.cpp") << kCppLinear;
            EXPECT_EQ(runProgram(folder), 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
            const std::string out = readFile(folder / "stdout.txt");
            int iterations = 0;
            for (std::size_t p = out.find("Iteration ", out.find("Timestep = 2")); p != std::string::npos;
                 p = out.find("Iteration ", p + 1))
                ++iterations;
            // The errors of the step's iterations (the load cases follow).
            const std::string error = "relative Error = ";
            const std::size_t stepEnd = out.find("Loadcase = ", out.find("Timestep = 2"));
            std::vector<double> errors;
            for (std::size_t p = out.find(error, out.find("Timestep = 2")); p < stepEnd; p = out.find(error, p + 1))
                errors.push_back(std::strtod(out.c_str() + p + error.size(), nullptr));
            return std::make_tuple(iterations,
                                   tessaro::fft::testing::lineValues(readFile(folder / "matrix_1.krf"),
                                                                     "Vector:AverageStress"),
                                   errors);
        };
        const auto damage =
            run("normDamage", materialBlock(1, "LED", "<E>100</E><nu>0.2</nu><DamageThreshold>1e6</DamageThreshold>"
                                                      "<DamageHardeningModulus>1</DamageHardeningModulus>"));
        const auto routine = run("normRoutine", materialBlock(1, "UMAT", "<UMat>law.cpp</UMat><Precision>double"
                                                                         "</Precision><Parameters>E,100;nu,0.2"
                                                                         "</Parameters>"));
        const auto& [damageIterations, damageStress, damageErrors] = damage;
        const auto& [routineIterations, routineStress, routineErrors] = routine;
        EXPECT_GT(damageIterations, n == 0 ? 30 : 0);
        EXPECT_EQ(routineIterations, damageIterations);
        ASSERT_EQ(routineStress.size(), 6u);
        ASSERT_EQ(damageStress.size(), 6u);
        for (std::size_t m = 0; m < 6; ++m)
            EXPECT_NEAR(routineStress[m], damageStress[m], 1e-12) << m;
        // The printed errors themselves: under Newton corrections one
        // iteration each meets the tolerance either way, and under CG the
        // routine's first error of step 2 was 4.88e-8 against 1.09e-7 when
        // the correction's test measured from the step's single strain.
        ASSERT_FALSE(damageErrors.empty());
        ASSERT_EQ(routineErrors.size(), damageErrors.size());
        for (std::size_t i = 0; i < damageErrors.size(); ++i)
            EXPECT_NEAR(routineErrors[i], damageErrors[i], 1e-4 * damageErrors[i]) << i;
    }
}

}  // namespace
