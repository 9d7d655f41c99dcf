#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/materials/EshelbyTensor.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <Eigen/Geometry>
#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::Matrix6;
using Vector6 = Eigen::Matrix<double, 6, 1>;
using tessaro::fft::testing::isotropicStiffness;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::xmlDeckOf;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;

// Runs the solver program in the folder with the given arguments, its
// console streams going to console.out and console.err there; returns the
// exit code.
int runProgram(const fs::path& folder, const std::vector<std::string>& arguments,
               const std::string& program = SOLVER_PROGRAM)
{
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "console.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "console.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// nx x ny x nz voxels: colour 0 in the lower half of x, colour 1 above.
void writeTwoPhaseStructure(const fs::path& path, std::uint64_t nx = 4, std::uint64_t ny = 2, std::uint64_t nz = 2)
{
    tessaro::fft::ColorImage<unsigned char> image(nx, ny, nz, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < nx; ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z)
                image.at(x, y, z) = x < nx / 2 ? 0 : 1;
    image.exportTst(path.string());
}

const char* const kDeckKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\n"
    "input:BoxelLengthY 1e-06\n"
    "input:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\n"
    "input:MaterParamValues:EModulUnit GPa\n"
    "output:Verbose 1\n"
    "input:IterativeMethod CG\n"
    "input:MaxIterationNumber 250\n"
    "input:MaxRunTime 24\n"
    "input:StoppingTolerance 1e-05\n"
    "input:EstimateMemory 0\n"
    "input:Scheme StaggeredGrid\n"
    "output:SaveRestartFile restart.zuz\n"
    "output:WriteEffectiveMatrix 0\n"
    "output:EffectiveMatrixFileName matrix.krf\n"
    "output:ComputeAllLoadCases 0\n"
    "output:ComputeLoadCaseList none\n"
    "output:StressComponents X Mises\n"
    "output:StrainComponents X\n"
    "output:DisplacementComponents L\n"
    "output:EquivalencePrinciple Energy\n"
    "output:WriteSolutionVtk 0\n"
    "output:WriteZurFile 0\n"
    "input:ProblemFormulation Strain\n"
    "input:MacroscopicLoadType Constant\n"
    "input:MacroscopicLoad 0,0,0,0,0,0\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n";

// A ".pde" deck with its ".cff" file and structure in a fresh folder.
fs::path twoPhaseRun(const std::string& name, const std::string& methods, const std::string& threads,
                     const std::string& cff, const std::string& extraKeys = "", std::uint64_t n = 0)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    if (n > 0)
        writeTwoPhaseStructure(folder / "structure.tst", n, n, n);
    else
        writeTwoPhaseStructure(folder / "structure.tst");
    std::ofstream(folder / "materials.cff") << cff;
    // Extra keys come first: the first of repeated keys wins.
    std::ofstream(folder / "deck.pde") << extraKeys << kDeckKeys << "input:MethodList " << methods << "\n"
                                       << "input:NumberOfThreads " << threads << "\n"
                                       << "input:MaterParamValues:MaterParamFile materials.cff\n";
    return folder;
}

const char* const kTwoIsotropicPhases = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.25\n"
                                        "Type1 Isotropic\nYoung1 10\nPoisson1 0.25\n";

TEST(SolverProgram, VoigtAndReussBoundsOfTwoIsotropicPhases)
{
    std::map<std::string, std::string> matrixFiles;
    // A "VOX" run with nothing to solve ends as the bounds alone do.
    const std::pair<const char*, const char*> runs[] = {{"Voigt,Reuss", "1"}, {"Voigt,Reuss", "4"},
                                                        {"VOX,Voigt,Reuss", "1"}};
    for (const auto& [methods, threads] : runs) {
        const std::string name = std::string(methods).substr(0, 3) + threads;
        const fs::path folder = twoPhaseRun("bounds" + name, methods, threads, kTwoIsotropicPhases);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
            << readFile(folder / "console.err") << readFile(folder / "console.out") << "\nERR:" << readFile(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "error.txt"));
        matrixFiles[name] = readFile(folder / "matrix.krf");

        const std::string console = readFile(folder / "console.out");
        const std::string log = readFile(folder / "stdout.txt");
        EXPECT_EQ(log.rfind("## Log file for Kestrane-VOX\n## Precision: Double\n## Revision:  ", 0), 0u);
        for (const char* progress : {"###PROGRESS### xCaption Iterations\n", "###PROGRESS### yCaption Error[-]\n",
                                     "###PROGRESS### 0\n", "###PROGRESS### 100\n"}) {
            EXPECT_NE(console.find(progress), std::string::npos) << progress;
            EXPECT_EQ(log.find(progress), std::string::npos) << progress;
        }
        EXPECT_NE(log.find("<LogMap>"), std::string::npos);
        EXPECT_NE(log.find("Number of threads:"), std::string::npos);
    }
    EXPECT_EQ(matrixFiles["Voi1"], matrixFiles["Voi4"]);
    EXPECT_EQ(matrixFiles["Voi1"], matrixFiles["VOX1"]);

    const auto matrices = matricesOf(matrixFiles["Voi1"]);
    ASSERT_EQ(matrices.size(), 4u) << matrixFiles["Voi1"];
    // Equal Poisson ratios: the arithmetic and the harmonic mean of E.
    const Matrix6 voigt = isotropicStiffness(5.5, 0.25), reuss = isotropicStiffness(20.0 / 11.0, 0.25);
    EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Voigt"), voigt), 1e-12);
    EXPECT_LT(maxDifference(matrices.at("Matrix:Compliance:Voigt"), voigt.inverse()), 1e-12);
    EXPECT_LT(maxDifference(matrices.at("Matrix:Compliance:Reuss"), reuss.inverse()), 1e-12);
    EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Reuss"), reuss), 1e-12);
    EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Voigt") * matrices.at("Matrix:Compliance:Voigt"),
                            Matrix6::Identity()),
              1e-12);
    EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Reuss") * matrices.at("Matrix:Compliance:Reuss"),
                            Matrix6::Identity()),
              1e-12);
    // The step block: no time line without time steps, the load first.
    EXPECT_EQ(matrixFiles["Voi1"].find("Parameter:Scalar:Time "), std::string::npos);
    EXPECT_EQ(matrixFiles["Voi1"].rfind("Parameter:Scalar:StrainXX 0\n", 0), 0u) << matrixFiles["Voi1"];
}

// An 8 x 4 x 4 structure of 2-voxel blocks as a .rek (x fastest), solved as it
// is and again on Naive halving to 4 x 2 x 2: the blocks fall on whole solver
// voxels, so the halved grid holds the same fractions and the bounds do not
// move; the saved halved geometry is the block pattern. Block (X, Y, Z) has
// phase (X + Y + Y Z) mod 2: half of each row along x, and no symmetry
// between y and z, so that no swap of axes passes.
TEST(SolverProgram, RekStructureAndNaiveHalvingKeepTheBounds)
{
    auto phase = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return (x + y + y * z) % 2; };
    const std::uint64_t nx = 8, ny = 4, nz = 4;
    std::string rek(2048, '\0');
    const std::uint64_t words[4] = {nx, ny, 8, nz};
    for (int i = 0; i < 4; ++i) {
        rek[2 * i] = char(words[i] & 0xff);
        rek[2 * i + 1] = char(words[i] >> 8);
    }
    // Spelled out rather than through the readers' index helper.
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                rek += char(phase(x / 2, y / 2, z / 2));

    const std::string saveKeys = "input:Mesh:SaveResampledGeometry 1\n"
                                 "input:Mesh:ResampledGeometryFilename halved.tst\n";
    const std::string halving = "input:Mesh:ResamplingMode Naive\ninput:mesh:ResamplingResolutionX 4\n"
                                "input:mesh:ResamplingResolutionY 2\ninput:mesh:ResamplingResolutionZ 2\n";
    std::map<std::string, std::string> boundLines;
    for (const auto& [name, keys] : {std::pair<std::string, std::string>{"rekAsIs", saveKeys},
                                     std::pair<std::string, std::string>{"rekHalved", halving + saveKeys}}) {
        const fs::path folder = fs::absolute(name);
        fs::create_directories(folder);
        std::ofstream(folder / "structure.rek", std::ios::binary) << rek;
        std::ofstream(folder / "materials.cff") << kTwoIsotropicPhases;
        // The first of repeated keys wins: the .rek replaces the .tst.
        std::ofstream(folder / "deck.pde") << "input:GeometryDescriptionFile structure.rek\n"
                                           << keys << kDeckKeys << "input:MethodList Voigt,Reuss\n"
                                           << "input:NumberOfThreads 2\n"
                                           << "input:MaterParamValues:MaterParamFile materials.cff\n";
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
            << name << "\n" << readFile(folder / "console.err") << readFile(folder / "error.txt");
        const std::string matrix = readFile(folder / "matrix.krf");
        std::istringstream lines(matrix);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("Matrix:", 0) == 0)
                boundLines[name] += line + "\n";

        const auto matrices = matricesOf(matrix);
        ASSERT_EQ(matrices.size(), 4u) << matrix;
        const Matrix6 voigt = isotropicStiffness(5.5, 0.25), reuss = isotropicStiffness(20.0 / 11.0, 0.25);
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Voigt"), voigt), 1e-12) << name;
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Reuss"), reuss), 1e-12) << name;
        EXPECT_LT(maxDifference(matrices.at("Matrix:Compliance:Reuss"), reuss.inverse()), 1e-12) << name;
        // Without resampling nothing is saved.
        EXPECT_EQ(fs::exists(folder / "halved.tst"), name == "rekHalved") << name;
    }
    EXPECT_EQ(boundLines["rekHalved"], boundLines["rekAsIs"]);

    tessaro::VolumeFileTST saved(QString::fromStdString((fs::absolute("rekHalved") / "halved.tst").string()));
    const auto halved = saved.readVG();
    ASSERT_TRUE(halved);
    ASSERT_EQ(halved->nx(), 4);
    ASSERT_EQ(halved->ny(), 2);
    ASSERT_EQ(halved->nz(), 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z)
                EXPECT_EQ(int(halved->get(x, y, z)), int(phase(x, y, z))) << x << " " << y << " " << z;
    // The deck's voxel length replaces that of the grid after resampling.
    EXPECT_DOUBLE_EQ(saved.voxelLength(), 1e-6);
}

// The dispatcher beside the program starts it as "kestraneVOX" in the
// working folder with the deck as its one argument; a deck named without a
// folder keeps every run file in the working folder.
TEST(SolverProgram, DispatcherStartsItAsKestraneVox)
{
    const fs::path folder = twoPhaseRun("dispatched", "Voigt,Reuss", "1", kTwoIsotropicPhases);
    ASSERT_EQ(runProgram(folder, {DISPATCHER, "local", "kestraneVOX", "deck.pde", folder.string()}, "/bin/bash"),
              0)
        << readFile(folder / "console.err");
    EXPECT_EQ(matricesOf(readFile(folder / "matrix.krf")).size(), 4u);
    EXPECT_TRUE(fs::exists(folder / "stdout.txt"));
}

TEST(SolverProgram, RigidPhaseGivesOnlyAZeroVoigtCompliance)
{
    const fs::path folder = fs::absolute("rigid");
    fs::create_directories(folder);
    writeTwoPhaseStructure(folder / "structure.tst");
    std::ofstream(folder / "deck.xml") << xmlDeckOf(std::string(kDeckKeys) + "input:MethodList Voigt\n",
                                                    materialBlock(0, "LE", "<E>1</E><nu>0.25</nu>") +
                                                        materialBlock(1, "RIGID", ""));
    ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "console.err");
    const std::string text = readFile(folder / "matrix.krf");
    const auto matrices = matricesOf(text);
    ASSERT_EQ(matrices.size(), 1u) << text;
    EXPECT_EQ(maxDifference(matrices.at("Matrix:Compliance:Voigt"), Matrix6::Zero()), 0.0);
}

// Asked for Newton-Raphson steps, a run whose laws are all affine-linear
// without a state (thermal expansion included) turns them off with one
// warning; a damage law keeps them.
TEST(SolverProgram, NewtonStepsAreTurnedOffForAffineLinearLaws)
{
    const std::string le = materialBlock(0, "LE", "<E>1</E><nu>0.25</nu>");
    const struct
    {
        const char* name;
        std::string second;
        bool warned;
    } cases[] = {
        {"linear", materialBlock(1, "LE", "<E>2</E><nu>0.25</nu>"), true},
        {"thermal", materialBlock(1, "LETE", "<E>2</E><nu>0.25</nu><alpha>1e-5</alpha>"), true},
        {"damage",
         materialBlock(1, "LED",
                       "<E>2</E><nu>0.25</nu><DamageHardeningModulus>1</DamageHardeningModulus>"
                       "<DamageThreshold>0.1</DamageThreshold>"),
         false},
    };
    const std::string warning = "\nWarning: All used materials are linear. Turning off Newton-Raphson-Iterations!\n";
    for (const auto& c : cases) {
        const fs::path folder = fs::absolute(std::string("newton") + c.name);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst");
        std::ofstream(folder / "deck.xml") << xmlDeckOf(
            "input:Solution:linearizeWithNR 1\ninput:IterativeMethod NeumannSeries\ninput:MethodList VOX\n" +
                std::string(kDeckKeys) + "input:NumberOfThreads 1\n",
            le + c.second);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << c.name << readFile(folder / "console.err");
        const std::string log = readFile(folder / "stdout.txt");
        const std::size_t at = log.find(warning);
        EXPECT_EQ(at != std::string::npos, c.warned) << c.name;
        if (at != std::string::npos) {
            EXPECT_EQ(log.find(warning, at + 1), std::string::npos) << c.name;
        }
    }
}

// Field files of a run whose laws are all heat conductors are heat results
// (".hht"); any other law keeps ".zur".
TEST(SolverProgram, HeatConductorsNameTheirFieldFilesHht)
{
    const struct
    {
        const char* name;
        const char* code;
        const char* parameters;
        const char* extension;
    } cases[] = {
        {"heat", "LHTI", "<kappa1>1</kappa1><kappa2>1</kappa2>", ".hht"},
        {"neoHooke", "NH", "<E>1</E><nu>0.3</nu>", ".zur"},
    };
    for (const auto& c : cases) {
        const fs::path folder = fs::absolute(c.name);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst");
        std::ofstream(folder / "deck.xml") << xmlDeckOf(
            "input:TypeOfDeformation Large\ninput:ProblemFormulation DeformationGradient\n"
            "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 1.01,0,0,0,1,0,0,0,1\n"
            "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\ninput:MethodList VOX\n"
            "output:WriteZurFile 1\noutput:SolutionOutputFile result.zur\n" +
                std::string(kDeckKeys) + "input:NumberOfThreads 1\n",
            materialBlock(0, c.code, c.parameters) + materialBlock(1, c.code, c.parameters));
        ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << c.name << readFile(folder / "console.err");
        EXPECT_TRUE(fs::exists(folder / (std::string("result") + c.extension))) << c.name;
        const char* other = std::string(c.extension) == ".hht" ? "result.zur" : "result.hht";
        EXPECT_FALSE(fs::exists(folder / other)) << c.name;
    }
}

// A cell of soft phases under the strain formulation, or of rigid ones
// under the stress formulation, leaves no law for the eigenvalue bounds of
// the reference medium: the run ends there (exit 1, no matrix file).
TEST(SolverProgram, CellsWithoutAnElasticPhaseEndInTheEigenvalueBounds)
{
    const std::string stress = "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n";
    const struct
    {
        const char* name;
        std::string keys;
        const char* code;
        const char* side;
    } cases[] = {
        {"allSoftStrain", "", "SOFT", "Strain"},
        {"allRigidStress", stress, "RIGID", "Stress"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::absolute(c.name);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst");
        std::ofstream(folder / "deck.xml") << xmlDeckOf(c.keys + "input:MacroscopicLoad 0.01,0,0,0,0,0\n"
                                                                     "input:MethodList VOX\n" + kDeckKeys +
                                                            "input:NumberOfThreads 1\n",
                                                        materialBlock(0, c.code, "") + materialBlock(1, c.code, ""));
        EXPECT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 1);
        EXPECT_NE(readFile(folder / "console.err")
                      .find(std::string("Only rigid Materials. The function MaterialVector::getMinMaxEigenvalue") +
                            c.side + "() should not be called in this case!"),
                  std::string::npos)
            << readFile(folder / "console.err");
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
    }
}

// A voxel solve refuses the formulations and methods its materials cannot
// serve with their texts (exit 1, no matrix file); warnings let it go on.
TEST(SolverProgram, SchemeChecksRefuseOrWarnBeforeTheSolve)
{
    const std::string le = materialBlock(0, "LE", "<E>1</E><nu>0.25</nu>");
    const std::string damage = materialBlock(1, "LED",
                                             "<E>2</E><nu>0.25</nu><DamageHardeningModulus>1</DamageHardeningModulus>"
                                             "<DamageThreshold>0.1</DamageThreshold>");
    const std::string stress = "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n";
    const std::string newtonLoadCases = "input:MethodList VOX\ninput:Solution:linearizeWithNR 1\n"
                                        "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1,2\n";
    const struct
    {
        const char* name;
        std::string keys;
        std::string blocks;
        int exitCode;
        std::string error;
    } cases[] = {
        {"rigidStrain", "input:MethodList VOX\n", le + materialBlock(1, "RIGID", ""), 1,
         "\nIncompressible material (nu = 0.5) used.\nThis is not possible for the strain or deformationGradient "
         "formulation, because the stiffness Matrix C is not defined for incompressible materials.\n\n"},
        {"softStress", stress + "input:MethodList VOX\n", le + materialBlock(1, "SOFT", ""), 1,
         "\nSoft material (E=0) used.\nThis is not possible for the stress formulation, because the compliance "
         "matrix is not defined for soft materials.\n\n"},
        {"heatConductorStrain", "input:MethodList VOX\n",
         le + materialBlock(1, "LHTI", "<kappa1>1</kappa1><kappa2>1</kappa2>"), 1,
         "\nNot all materials can be used in the regime of small deformations!\n"},
        {"slowCGStress", stress + "input:IterativeMethod slowCG\ninput:MethodList VOX\n",
         le + materialBlock(1, "LE", "<E>2</E><nu>0.25</nu>"), 1,
         "\nThe Nesterov method (slowCG) can only be used for the strain or deformation gradient formulation.\n\n"},
        // Newton-Raphson corrections are solved by the fixed point, CG,
        // slowCG and BiCGSTAB only.
        {"newtonMINRES", newtonLoadCases + "input:IterativeMethod MINRES\n", le + damage, 1,
         "The solution with nonlinear laws by MINRES (input/IterativeMethod) is not available yet\n"},
        {"newtonLSQR", newtonLoadCases + "input:IterativeMethod LSQR\n", le + damage, 1,
         "The solution with nonlinear laws by LSQR (input/IterativeMethod) is not available yet\n"},
        // A damage law under CG: warned; its Voigt bound is not written.
        {"damageVoigt", "input:MethodList VOX,Voigt\nPostprocessing:VoigtReussBounds 1\n", le + damage, 0,
         "\nFor a non-affin-linear problem, the convergence of the CG or BiCGSTAB iteration is not clear\n"
         "Use the Neummann Series iteration or the NR-linearization\n"
         "\nVoigt/Reuss bounds can only be calculated for linear elastic materials.\n\n"},
    };
    for (const auto& c : cases) {
        const fs::path folder = fs::absolute(c.name);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst");
        std::ofstream(folder / "deck.xml") << xmlDeckOf(c.keys + kDeckKeys + "input:NumberOfThreads 1\n", c.blocks);
        EXPECT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), c.exitCode) << c.name;
        EXPECT_EQ(readFile(folder / "console.err"), c.error) << c.name;
        const std::string matrices = fs::exists(folder / "matrix.krf") ? readFile(folder / "matrix.krf") : "";
        EXPECT_EQ(matrices.find("Voigt"), std::string::npos) << c.name;
        if (c.exitCode != 0) {
            EXPECT_FALSE(fs::exists(folder / "matrix.krf")) << c.name;
        }
    }
}

// The log from the echo's first line to the geometry's first line.
std::string echoOf(const std::string& log)
{
    const auto from = log.find("Tessaro parameters");
    const auto to = log.find("(Geometry)");
    return from == std::string::npos || to == std::string::npos ? "" : log.substr(from, to - from);
}

TEST(SolverProgram, PdeAndXmlFormsOfADeckGiveOneEcho)
{
    const fs::path folder = twoPhaseRun("echo", "Voigt,Reuss", "1", kTwoIsotropicPhases);
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "console.err");
    const std::string pdeEcho = echoOf(readFile(folder / "stdout.txt"));
    const std::string pdeMatrices = readFile(folder / "matrix.krf");
    std::ofstream(folder / "deck.xml") << xmlDeckOf(std::string(kDeckKeys) + "input:MethodList Voigt,Reuss\n"
                                                        "input:NumberOfThreads 1\n"
                                                        "input:GeometryDescriptionFile structure.tst\n",
                                                    materialBlock(0, "LE", "<E>1</E><nu>0.25</nu>") +
                                                        materialBlock(1, "LE", "<E>10</E><nu>0.25</nu>"));
    ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "console.err");
    EXPECT_NE(pdeEcho.find("Voigt 1\nReuss 1\n"), std::string::npos) << pdeEcho;
    EXPECT_EQ(echoOf(readFile(folder / "stdout.txt")), pdeEcho);
    EXPECT_EQ(readFile(folder / "matrix.krf"), pdeMatrices);
}

// A CG run keeps two work fields more than a slowCG run: on 16^3 voxels of
// 6 strain components, rows padded to 2 (16 / 2 + 1) doubles, that is
// 2 * 16 * 16 * 18 * 6 * 8 bytes = 432 KB.
TEST(SolverProgram, EstimateCountsTheFieldsOfTheMethod)
{
    std::map<std::string, long> estimates;
    for (const char* method : {"CG", "slowCG"}) {
        // The unit-strain load cases give the run something to solve.
        const fs::path folder = twoPhaseRun(std::string("estimate") + method, "VOX", "2", kTwoIsotropicPhases,
                                            std::string("input:EstimateMemory 1\noutput:ComputeAllLoadCases 1\n"
                                                        "output:WriteEffectiveMatrix 1\n"
                                                        "input:IterativeMethod ") +
                                                method + "\n",
                                            16);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "console.err");
        const std::string log = readFile(folder / "stdout.txt");
        const std::string tag = "###EstimatedMemoryRequirement### ";
        const auto at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        const std::string line = log.substr(at, log.find('\n', at) - at);
        ASSERT_EQ(line.substr(line.size() - 3), " KB") << line;
        estimates[method] = std::stol(line.substr(tag.size()));
        EXPECT_NE(log.find("\nCurrently occupying ", at), std::string::npos);
        EXPECT_EQ(log.find("<LogMap>"), std::string::npos);
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
        EXPECT_FALSE(fs::exists(folder / "error.txt"));
    }
    EXPECT_EQ(estimates["CG"] - estimates["slowCG"], 432);

    // Without the estimate the same run solves its load cases (by CG with
    // the continuous Green operator).
    const fs::path folder = twoPhaseRun("solve", "VOX", "2", kTwoIsotropicPhases,
                                        "output:ComputeAllLoadCases 1\noutput:WriteEffectiveMatrix 1\n"
                                        "input:Scheme Basic\n");
    EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    EXPECT_NE(readFile(folder / "matrix.krf").find("Matrix:Stiffness:Energy:1  "), std::string::npos);
    // So does BiCGSTAB with its own work fields.
    const fs::path other = twoPhaseRun("solveOther", "VOX", "2", kTwoIsotropicPhases,
                                       "output:ComputeAllLoadCases 1\noutput:WriteEffectiveMatrix 1\n"
                                       "input:IterativeMethod BiCGSTAB\n");
    EXPECT_EQ(runProgram(other, {(other / "deck.pde").string()}), 0) << readFile(other / "error.txt");
    EXPECT_FALSE(fs::exists(other / "error.txt"));
    EXPECT_NE(readFile(other / "matrix.krf").find("Matrix:Stiffness:Energy:1  "), std::string::npos);
}

// The number of the report or log-map line that starts with the label.
long reportedNumber(const std::string& log, const std::string& label)
{
    const auto at = log.find("\n" + label);
    if (at == std::string::npos)
        return -1;
    return std::stol(log.substr(at + 1 + label.size()));
}

// The report's estimate is the material table's formula: on 16^3 voxels
// one byte each plus the 6-component fields of the method, one padded
// component 16 * 16 * 18 doubles: NeumannSeries keeps 1 field
// (4096 + 8 * 6 * 4608 = 225280 bytes, 220 KB), CG 4 (888832 bytes, 868 KB).
// The log map counts the field storage: CG's two work fields more than
// slowCG's, 432 KB. MINRES has no formula: the report prints the count.
// The log map's iterations are the schemes' count.
TEST(SolverProgram, ReportEstimatesTheMemoryOfTheMethod)
{
    std::map<std::string, long> formula, storage;
    for (const char* method : {"NeumannSeries", "CG", "slowCG", "MINRES"}) {
        SCOPED_TRACE(method);
        const fs::path folder = twoPhaseRun(std::string("memory") + method, "VOX", "2", kTwoIsotropicPhases,
                                            std::string("output:ComputeAllLoadCases 1\noutput:WriteEffectiveMatrix 1\n"
                                                        "input:Scheme Basic\ninput:IterativeMethod ") +
                                                method + "\n",
                                            16);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const std::string log = readFile(folder / "stdout.txt");
        formula[method] = reportedNumber(log, std::string(" - Memory usage estimate").append(26, ' ') + " ");
        storage[method] = reportedNumber(log, "\tMemory:Estimate ");
        EXPECT_GT(storage[method], 0) << log;
        // The load cases took iterations, and the log map counts them.
        EXPECT_GT(reportedNumber(log, "\tIterations "), 0) << log;
    }
    EXPECT_EQ(formula["NeumannSeries"], 220);
    EXPECT_EQ(formula["CG"], 868);
    EXPECT_EQ(storage["CG"] - storage["slowCG"], 432);
    EXPECT_EQ(formula["MINRES"], storage["MINRES"]);
}

// The laws' states are laid out before the estimate is taken: half of 16^3
// voxels under the damage law keep two doubles each at their one point
// (2048 * 2 * 8 bytes = 32 KB), and the first layout builds the voxels' rank
// table (4096 64-bit entries, 32 KB): 64 KB more than the same run with an
// elastic law. Nothing is solved, so no field differs.
TEST(SolverProgram, EstimateCountsTheLawsStates)
{
    const std::string damage = "<E>2</E><nu>0.25</nu><DamageHardeningModulus>1</DamageHardeningModulus>"
                               "<DamageThreshold>0.1</DamageThreshold>";
    std::map<std::string, long> estimates;
    for (const char* law : {"LE", "LED"}) {
        const fs::path folder = fs::absolute(std::string("estimateStates") + law);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst", 16, 16, 16);
        std::ofstream(folder / "deck.xml") << xmlDeckOf(
            std::string("input:EstimateMemory 1\ninput:MethodList VOX\ninput:NumberOfThreads 2\n") + kDeckKeys,
            materialBlock(0, "LE", "<E>1</E><nu>0.25</nu>") +
                materialBlock(1, law, std::string(law) == "LE" ? "<E>2</E><nu>0.25</nu>" : damage));
        ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "console.err");
        const std::string log = readFile(folder / "stdout.txt");
        const std::string tag = "###EstimatedMemoryRequirement### ";
        const auto at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        estimates[law] = std::stol(log.substr(at + tag.size()));
    }
    EXPECT_EQ(estimates["LED"] - estimates["LE"], 64);
}

TEST(SolverProgram, MaterialsItCannotRunEndTheRunNamingThem)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Materials 1\nType0 Isotropic\nYoung0 1\nPoisson0 0.25\n",
         "Not for all colors are the material parameters defined! Color 1 has none.\n"},
        {"Materials 2\nType0 Isotropic\nYoung0 1\nType1 UMATTE\n",
         "Problem reading the parameter UMat\nUMAT Fortran Routine does not exist\n"},
        // A law in material axes needs the voxel orientations: a deck without
        // an orientation file cannot run.
        {"Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.25\nType1 TransverseIsotropic\n"
         "YoungInDirection1 10\nYoungOrthogonal1 2\nPoissonsParallel1 0.3\nPoissonsOrthogonal1 0.4\nShear1 1\n",
         "Orientation file (*.tof) not specified but necessary for anisotropic material parameters.\n"},
    };
    int n = 0;
    for (const auto& [cff, message] : cases) {
        const fs::path folder = twoPhaseRun("material" + std::to_string(n++), "Voigt", "1", cff);
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1) << message;
        EXPECT_EQ(readFile(folder / "error.txt"), message);
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
    }
}

TEST(SolverProgram, FailuresGiveTheirTextsAndCodes)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> arguments;  // "@" stands for the run folder
        const char* deckName;
        const char* deckText;
        int code;
        const char* message;  // the whole standard error, or a part of it after '~'
        bool errorFile;
    };
    const std::string usage = std::string("usage: ") + SOLVER_PROGRAM + " pde-file\n";
    const Case cases[] = {
        {"no argument", {}, nullptr, nullptr, 1, usage.c_str(), false},
        {"two arguments", {"a.pde", "b.pde"}, nullptr, nullptr, 1, usage.c_str(), false},
        {"unreadable deck", {"@missing.pde"}, nullptr, nullptr, 1, "@missing.pde can not be opened\n", false},
        {"broken xml", {"@deck.xml"}, "deck.xml", "<kestrane><input></kestrane>", 255, "~XML Parsing error inside file",
         false},
        {"other extension", {"@deck.txt"}, "deck.txt", "input:MethodList Voigt\n", 1,
         "~is neither a \".pde\" nor an \".xml\" file", false},
        {"missing key", {"@deck.pde"}, "deck.pde", "output:Verbose 0\n", 1,
         "~Problem reading the parameter input/GeometryDescriptionFile\n", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const fs::path folder = fs::absolute("failure" + std::to_string(n++));
        fs::create_directories(folder);
        if (c.deckName)
            std::ofstream(folder / c.deckName) << c.deckText;
        std::vector<std::string> arguments;
        for (std::string a : c.arguments)
            arguments.push_back(a[0] == '@' ? (folder / a.substr(1)).string() : a);
        EXPECT_EQ(runProgram(folder, arguments), c.code) << c.what;
        const std::string err = readFile(folder / "console.err");
        std::string expected = c.message;
        if (expected[0] == '@')
            expected = (folder / expected.substr(1)).string();
        if (expected[0] == '~') {
            EXPECT_NE(err.find(expected.substr(1)), std::string::npos) << c.what << ": " << err;
        }
        else
            EXPECT_EQ(err, expected) << c.what;
        EXPECT_FALSE(fs::exists(folder / "stdout.txt") && !c.errorFile) << c.what;
        EXPECT_EQ(fs::exists(folder / "error.txt"), c.errorFile) << c.what;
        if (c.errorFile) {
            EXPECT_EQ(readFile(folder / "error.txt"), err) << c.what;
        }
    }
}

const char* const kLaminatePhases = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                    "Type1 Isotropic\nYoung1 10\nPoisson1 0.2\n";

// A NeumannSeries run of the laminate 8 x 2 x 2 (x-layers 4 + 4) with the
// given keys before the defaults.
fs::path laminateRun(const std::string& name, const std::string& threads, const std::string& keys,
                     const std::string& methods = "VOX")
{
    const fs::path folder =
        twoPhaseRun(name, methods, threads, kLaminatePhases,
                    keys + "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\ninput:StoppingTolerance 1e-13\n"
                           "input:MaxIterationNumber 1000\n");
    writeTwoPhaseStructure(folder / "structure.tst", 8, 2, 2);
    return folder;
}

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

// The laminate's exact stiffness, M = lambda + 2 mu and r = <lambda / M>:
// C11 = 1/<1/M>, C12 = r C11, C22 = <M - lambda^2/M> + r^2 C11,
// C23 = <lambda - lambda^2/M> + r^2 C11, C44 = <mu>, C55 = 1/<1/mu>.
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

// Overlapping spheres of radius 4 at random centres (fixed seed) on a
// periodic n^3 grid until the stiff colour 1 fills about `target`; returns
// the realised fraction.
double writeSphereComposite(const fs::path& path, std::uint64_t n, double target)
{
    tessaro::fft::ColorImage<unsigned char> image(n, n, n, 1e-6, "structure", 0);
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> position(0.0, double(n));
    const double radius = 4.0;
    std::uint64_t filled = 0;
    while (double(filled) < target * double(n * n * n)) {
        const double c[3] = {position(random), position(random), position(random)};
        for (std::uint64_t x = 0; x < n; ++x)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t z = 0; z < n; ++z) {
                    const double p[3] = {x + 0.5, y + 0.5, z + 0.5};
                    double d2 = 0.0;
                    for (int k = 0; k < 3; ++k) {
                        double d = std::fabs(p[k] - c[k]);
                        d = std::min(d, double(n) - d);
                        d2 += d * d;
                    }
                    if (d2 <= radius * radius && image.at(x, y, z) == 0) {
                        image.at(x, y, z) = 1;
                        ++filled;
                    }
                }
    }
    image.exportTst(path.string());
    return double(filled) / double(n * n * n);
}

// A random composite of (E 10, nu 0.2) spheres in (E 1, nu 0.3), solved by
// conjugate gradients for all six load cases: the isotropic parts of the
// effective stiffness lie within the Hashin-Shtrikman bounds of the
// realised fraction, and one and four threads agree to 1e-12.
TEST(SolverProgram, SphereCompositeLiesWithinTheHashinShtrikmanBounds)
{
    std::map<std::string, Matrix6> byThreads;
    double f = 0.0;
    for (const char* threads : {"1", "4"}) {
        const fs::path folder = twoPhaseRun(std::string("spheres") + threads, "VOX", threads, kLaminatePhases,
                                            "input:IterativeMethod CG\ninput:Scheme Basic\n"
                                            "input:StoppingTolerance 1e-8\ninput:MaxIterationNumber 500\n"
                                            "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                            "input:MacroscopicStrainIncrement 0.01\n");
        f = writeSphereComposite(folder / "structure.tst", 32, 0.30);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "error.txt")) << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy"));
        byThreads[threads] = matrices.at("Matrix:Stiffness:Energy");
    }
    EXPECT_LT(maxDifference(byThreads["1"], byThreads["4"]), 1e-12);
    const Matrix6& c = byThreads["1"];
    const double normal = c(0, 0) + c(1, 1) + c(2, 2), cross = c(0, 1) + c(0, 2) + c(1, 2);
    const double shear = c(3, 3) + c(4, 4) + c(5, 5);
    const double k = (normal + 2 * cross) / 9, g = (normal - cross + 3 * shear) / 15;
    const auto moduli = [](double e, double nu) { return std::pair{e / (3 * (1 - 2 * nu)), e / (2 * (1 + nu))}; };
    const auto [k1, g1] = moduli(1.0, 0.3);
    const auto [k2, g2] = moduli(10.0, 0.2);
    const double kLower = k1 + f / (1 / (k2 - k1) + 3 * (1 - f) / (3 * k1 + 4 * g1));
    const double kUpper = k2 + (1 - f) / (1 / (k1 - k2) + 3 * f / (3 * k2 + 4 * g2));
    const double gLower = g1 + f / (1 / (g2 - g1) + 6 * (1 - f) * (k1 + 2 * g1) / (5 * g1 * (3 * k1 + 4 * g1)));
    const double gUpper = g2 + (1 - f) / (1 / (g1 - g2) + 6 * f * (k2 + 2 * g2) / (5 * g2 * (3 * k2 + 4 * g2)));
    EXPECT_GT(f, 0.29);
    EXPECT_LT(f, 0.32);
    EXPECT_GT(k, kLower);
    EXPECT_LT(k, kUpper);
    EXPECT_GT(g, gLower);
    EXPECT_LT(g, gUpper);
    // Nearly isotropic: the three normal entries agree to a few per cent.
    EXPECT_LT(std::fabs(c(0, 0) - c(1, 1)) / c(0, 0), 0.05) << c;
}

// The same composite by the three load-case Krylov methods: MINRES and LSQR
// give CG's stiffness, and each method's energy and strain forms agree, as
// they do only for a solution that is both compatible and in equilibrium.
// (At this tolerance both meet to about 1e-7.)
TEST(SolverProgram, SphereCompositeStiffnessAgreesAcrossKrylovMethods)
{
    std::map<std::string, std::map<std::string, Matrix6>> byMethod;
    for (const char* method : {"CG", "MINRES", "LSQR"}) {
        SCOPED_TRACE(method);
        const fs::path folder = twoPhaseRun(std::string("krylov") + method, "VOX", "4", kLaminatePhases,
                                            std::string("input:IterativeMethod ") + method +
                                                "\ninput:Scheme Basic\n"
                                                "input:StoppingTolerance 1e-9\ninput:MaxIterationNumber 500\n"
                                                "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                                "output:EquivalencePrinciple EnergyAndStrain\n"
                                                "input:MacroscopicStrainIncrement 0.01\n");
        writeSphereComposite(folder / "structure.tst", 32, 0.30);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        for (const char* principle : {"Energy", "Strain"}) {
            const std::string key = std::string("Matrix:Stiffness:") + principle;
            ASSERT_TRUE(matrices.count(key)) << key;
            byMethod[method][principle] = matrices.at(key);
        }
        EXPECT_LT(maxDifference(byMethod[method]["Energy"], byMethod[method]["Strain"]), 1e-4)
            << byMethod[method]["Energy"] << "\n\n" << byMethod[method]["Strain"];
    }
    for (const char* method : {"MINRES", "LSQR"})
        for (const char* principle : {"Energy", "Strain"})
            EXPECT_LT(maxDifference(byMethod[method][principle], byMethod["CG"][principle]), 1e-6)
                << method << " " << principle;
}

// One (E 10, nu 0.3) inclusion in a 128^3 cell of (E 1, nu 0.3), under 1 %
// of the cell: a sphere of radius 16 and an ellipsoid of semi-axes 20, 12,
// 8 along x, y, z. The inclusion's mean strain is Eshelby's dilute one,
// A E with A = [I + S (D_m C_i - I)]^-1, turned into A (f A + (1 - f) I)^-1 E
// by the neighbours at the fraction f, within 2 % of its size (what remains
// is the voxelised surface: 3 % for a sphere of radius 8).
TEST(SolverProgram, InclusionStrainIsEshelbys)
{
    const std::uint64_t n = 128;
    const Matrix6 cm = isotropicStiffness(1.0, 0.3), ci = isotropicStiffness(10.0, 0.3);
    const Vector6 load = (Vector6() << 0.01, 0.004, -0.002, 0, 0, 0).finished();
    const struct {
        const char* name;
        double a[3];
    } shapes[] = {{"sphere", {16, 16, 16}}, {"ellipsoid", {20, 12, 8}}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const fs::path folder =
            twoPhaseRun(shape.name, "VOX", "4",
                        "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                        "Type1 Isotropic\nYoung1 10\nPoisson1 0.3\n",
                        "input:IterativeMethod CG\ninput:Scheme Basic\n"
                        "input:StoppingTolerance 1e-8\ninput:MaxIterationNumber 500\n"
                        "input:MacroscopicLoad 0.01,0.004,-0.002,0,0,0\noutput:AverageStrainStress 1\n");
        tessaro::fft::ColorImage<unsigned char> image(n, n, n, 1e-6, "structure", 0);
        std::uint64_t inside = 0;
        for (std::uint64_t x = 0; x < n; ++x)
            for (std::uint64_t y = 0; y < n; ++y)
                for (std::uint64_t z = 0; z < n; ++z) {
                    const double p[3] = {x + 0.5 - n / 2.0, y + 0.5 - n / 2.0, z + 0.5 - n / 2.0};
                    double r = 0.0;
                    for (int k = 0; k < 3; ++k)
                        r += p[k] * p[k] / (shape.a[k] * shape.a[k]);
                    if (r <= 1.0) {
                        image.at(x, y, z) = 1;
                        ++inside;
                    }
                }
        EXPECT_LE(double(inside), 0.01 * double(n * n * n));
        image.exportTst((folder / "structure.tst").string());
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const std::vector<double> got = lineValues(readFile(folder / "matrix.krf"), "Vector:AverageStrainOfMaterial_1");
        ASSERT_EQ(got.size(), 6u);

        const Matrix6 s = tessaro::fft::eshelbyTensor(0.3, shape.a[0], shape.a[1], shape.a[2]);
        const Matrix6 dilute = (Matrix6::Identity() + s * (cm.inverse() * ci - Matrix6::Identity())).inverse();
        // The periodic neighbours at the realised fraction, as Mori-Tanaka
        // counts them (0.6 % here).
        const double f = double(inside) / double(n * n * n);
        const Vector6 expected = dilute * (f * dilute + (1 - f) * Matrix6::Identity()).inverse() * load;
        const Vector6 strain = Eigen::Map<const Vector6>(got.data());
        EXPECT_LT((strain - expected).norm(), 0.02 * expected.norm())
            << strain.transpose() << "\nagainst " << expected.transpose();
        // Axes along the cell's: no shear in the mean.
        EXPECT_LT(strain.tail<3>().norm(), 1e-9);
    }
}

// The stiffness turned as a fourth-order tensor: C'_ijkl = Q_ip Q_jq Q_kr Q_ls C_pqrs.
Matrix6 turnedAsTensor(const Matrix6& voigt, const Eigen::Matrix3d& Q)
{
    const auto v = [](int i, int j) { return i == j ? i : 6 - i - j; };
    const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    Matrix6 out = Matrix6::Zero();
    for (int I = 0; I < 6; ++I)
        for (int J = 0; J < 6; ++J) {
            const int i = pairs[I][0], j = pairs[I][1], k = pairs[J][0], l = pairs[J][1];
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    for (int r = 0; r < 3; ++r)
                        for (int t = 0; t < 3; ++t)
                            out(I, J) += Q(i, p) * Q(j, q) * Q(k, r) * Q(l, t) * voigt(v(p, q), v(r, t));
        }
    return out;
}

Eigen::Matrix3d axisRotation(int axis, double t)
{
    return Eigen::AngleAxisd(t, Eigen::Vector3d::Unit(axis)).toRotationMatrix();
}

// A homogeneous 4^3 cell of a law in material axes with one orientation
// (X-Z-X angles from the orientation file) in every voxel: the effective
// stiffness is the law's own stiffness turned by Q = Rx(phi1) Rz(Phi) Rx(phi2)
// as a fourth-order tensor (the fibre law reads two angles, the full
// matrix all three).
TEST(SolverProgram, OrientedHomogeneousCellGivesTheTurnedStiffness)
{
    const double phi1 = 0.4, Phi = 0.9, phi2 = -0.3;
    const auto compliance = [](double e1, double e2, double e3, double nu12, double nu13, double nu23, double g12,
                               double g13, double g23) {
        Matrix6 s = Matrix6::Zero();
        s(0, 0) = 1 / e1, s(1, 1) = 1 / e2, s(2, 2) = 1 / e3;
        s(0, 1) = s(1, 0) = -nu12 / e1;
        s(0, 2) = s(2, 0) = -nu13 / e1;
        s(1, 2) = s(2, 1) = -nu23 / e2;
        s(3, 3) = 1 / g23, s(4, 4) = 1 / g13, s(5, 5) = 1 / g12;
        return s;
    };
    const struct {
        const char* name;
        const char* cff;
        Matrix6 stiffness;
        Eigen::Matrix3d q;
    } laws[] = {
        {"orthotropic",
         "Materials 1\nType0 Orthotropic\nYoungX0 100\nYoungY0 50\nYoungZ0 30\nPoissonsXY0 0.3\n"
         "PoissonsXZ0 0.25\nPoissonsYZ0 0.35\nShearXY0 20\nShearXZ0 15\nShearYZ0 10\n",
         compliance(100, 50, 30, 0.3, 0.25, 0.35, 20, 15, 10).inverse(),
         axisRotation(0, phi1) * axisRotation(2, Phi) * axisRotation(0, phi2)},
        {"fibre",
         "Materials 1\nType0 TransverseIsotropic\nYoungInDirection0 120\nYoungOrthogonal0 40\n"
         "PoissonsParallel0 0.28\nPoissonsOrthogonal0 0.4\nShear0 25\n",
         compliance(120, 40, 40, 0.28, 0.28, 0.4, 25, 25, 40 / (2 * 1.4)).inverse(),
         axisRotation(0, phi1) * axisRotation(2, Phi)},
        // A full matrix without symmetries of its own, turned only when the
        // law is not marked isotropic.
        {"anisotropic",
         "Materials 1\nType0 Anisotropic\nIsoMaterialLaw0 0\nStiffnessMatrix0 "
         "200,60,50,5,-8,10;60,180,55,-6,7,4;50,55,160,9,3,-5;5,-6,9,60,4,-3;-8,7,3,4,50,6;10,4,-5,-3,6,40\n",
         (Matrix6() << 200, 60, 50, 5, -8, 10, 60, 180, 55, -6, 7, 4, 50, 55, 160, 9, 3, -5, 5, -6, 9, 60, 4, -3,
          -8, 7, 3, 4, 50, 6, 10, 4, -5, -3, 6, 40)
             .finished(),
         axisRotation(0, phi1) * axisRotation(2, Phi) * axisRotation(0, phi2)},
    };
    for (const auto& law : laws) {
        SCOPED_TRACE(law.name);
        const fs::path folder = twoPhaseRun(law.name, "VOX", "2", law.cff,
                                            "input:OrientationDescriptionFile angles.tof\n"
                                            "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                            "input:MacroscopicStrainIncrement 0.01\ninput:StoppingTolerance 1e-12\n");
        tessaro::fft::ColorImage<unsigned char> image(4, 4, 4, 1e-6, "structure", 0);
        image.exportTst((folder / "structure.tst").string());
        std::string header = "HeaderLength 256\nNx 4\nNy 4\nNz 4\nEntriesOfImages 3\nImage1:Types double,double,double\n"
                             "Image1:Format XZX\nImage1:ReferenceSystem XYZ\nImage1:ObjectSystem TP1P2\n";
        header.resize(256, '\0');
        std::ofstream tof(folder / "angles.tof", std::ios::binary);
        tof.write(header.data(), std::streamsize(header.size()));
        for (int voxel = 0; voxel < 64; ++voxel)
            for (double a : {phi1, Phi, phi2})
                tof.write(reinterpret_cast<const char*>(&a), sizeof a);
        tof.close();
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
            << readFile(folder / "console.err") << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy"));
        const Matrix6 expected = turnedAsTensor(law.stiffness, law.q);
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Energy"), expected), 1e-10 * expected.norm())
            << matrices.at("Matrix:Stiffness:Energy") << "\nagainst\n" << expected;
        // Not the unturned law: the orientation reached the laws.
        EXPECT_GT(maxDifference(law.stiffness, expected), 1.0);
    }
}

// Transversely isotropic laws ignore the third Euler angle, so their runs
// keep two angles per voxel: the estimate of a 16^3 fibre run is one double
// per voxel (4096 * 8 bytes = 32 KB) below that of an orthotropic run.
TEST(SolverProgram, TransverselyIsotropicRunsKeepTwoAnglesPerVoxel)
{
    const std::pair<const char*, const char*> laws[] = {
        {"orthotropic", "Materials 1\nType0 Orthotropic\nYoungX0 100\nYoungY0 50\nYoungZ0 30\nPoissonsXY0 0.3\n"
                        "PoissonsXZ0 0.25\nPoissonsYZ0 0.35\nShearXY0 20\nShearXZ0 15\nShearYZ0 10\n"},
        {"fibre", "Materials 1\nType0 TransverseIsotropic\nYoungInDirection0 120\nYoungOrthogonal0 40\n"
                  "PoissonsParallel0 0.28\nPoissonsOrthogonal0 0.4\nShear0 25\n"}};
    std::map<std::string, long> estimates;
    for (const auto& [name, cff] : laws) {
        const fs::path folder = twoPhaseRun(std::string("angles") + name, "VOX", "2", cff,
                                            "input:OrientationDescriptionFile angles.tof\ninput:EstimateMemory 1\n");
        tessaro::fft::ColorImage<unsigned char> image(16, 16, 16, 1e-6, "structure", 0);
        image.exportTst((folder / "structure.tst").string());
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "console.err");
        const std::string log = readFile(folder / "stdout.txt");
        const std::string tag = "###EstimatedMemoryRequirement### ";
        const auto at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        estimates[name] = std::stol(log.substr(at + tag.size()));
    }
    EXPECT_EQ(estimates["orthotropic"] - estimates["fibre"], 32);
}

// The mean stress of an 8^3 cell with a cubic pore (colour 1, SOFT under the
// pressure p) in a matrix of E 1, nu 0.3, under the strain scale * E0 with
// E0 = (0.01, 0.004, 0, 0.002, 0, 0).
fs::path porePressureRun(const std::string& name, const std::string& pressure, double scale, const std::string& keys)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(8, 8, 8, 1e-6, "structure", 0);
    for (std::uint64_t x = 2; x < 6; ++x)
        for (std::uint64_t y = 2; y < 6; ++y)
            for (std::uint64_t z = 3; z < 5; ++z)
                image.at(x, y, z) = 1;
    image.exportTst((folder / "structure.tst").string());
    const std::string load = std::to_string(0.01 * scale) + "," + std::to_string(0.004 * scale) + ",0," +
                             std::to_string(0.002 * scale) + ",0,0";
    std::ofstream(folder / "deck.xml") << xmlDeckOf(
        keys + "input:MacroscopicLoad " + load + "\noutput:AverageStrainStress 1\ninput:IterativeMethod NeumannSeries\n"
        "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 20000\ninput:NumberOfThreads 2\n"
        "input:MethodList VOX\n" +
            kDeckKeys,
        materialBlock(0, "LE", "<E>1</E><nu>0.3</nu>") + materialBlock(1, "SOFT", "<p>" + pressure + "</p>"));
    EXPECT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0)
        << readFile(folder / "console.err") << readFile(folder / "error.txt");
    return folder;
}

Vector6 porePressureMeanStress(const std::string& name, const std::string& pressure, double scale,
                               const std::string& keys = "")
{
    const fs::path folder = porePressureRun(name, pressure, scale, keys);
    const std::vector<double> v = lineValues(readFile(folder / "matrix.krf"), "Vector:AverageStress");
    EXPECT_EQ(v.size(), 6u) << name;
    Vector6 out = Vector6::Constant(std::nan(""));
    if (v.size() == 6)
        out = Eigen::Map<const Vector6>(v.data());
    return out;
}

// A pore under the pressure p adds a fixed stress to the linear response:
// the mean stress of a cell with a pressurised cubic pore at the strain 2E
// less that at E is the mean stress of the same cell without pressure at E.
TEST(SolverProgram, PorePressureOffsetsTheLinearResponse)
{
    const auto meanStress = [](const std::string& name, const std::string& pressure, double scale) {
        return porePressureMeanStress(name, pressure, scale);
    };
    const Vector6 once = meanStress("pressured1", "0.003", 1.0), twice = meanStress("pressured2", "0.003", 2.0);
    const Vector6 free = meanStress("free", "0", 1.0);
    EXPECT_LT((twice - once - free).norm(), 1e-8 * free.norm()) << (twice - once).transpose() << "\n" << free.transpose();
    // The pressure is felt: the offset is not zero.
    EXPECT_GT((once - free).norm(), 1e-4);
}

// The pressure alone loads the run: with no macroscopic strain the cell is
// solved, and its mean stress is the offset the pressure adds at any strain,
// for the strain unknown and for the polarization.
TEST(SolverProgram, PorePressureAloneIsSolved)
{
    const struct
    {
        const char* name;
        const char* keys;
    } cases[] = {
        {"strain", ""},
        {"polarization", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        const Vector6 unloaded = porePressureMeanStress(name + "Only", "0.003", 0.0, c.keys);
        const Vector6 offset = porePressureMeanStress(name + "Once", "0.003", 1.0, c.keys) -
                               porePressureMeanStress(name + "Free", "0", 1.0, c.keys);
        EXPECT_GT(offset.norm(), 1e-4) << name;
        EXPECT_LT((unloaded - offset).norm(), 1e-8 * offset.norm())
            << name << "\n" << unloaded.transpose() << "\n" << offset.transpose();
    }
}

// An estimate counts the fields of the solve the pressure alone needs: as
// many as under a load, none without pressure and load.
TEST(SolverProgram, EstimateCountsThePressureSolve)
{
    const auto estimate = [](const std::string& name, const std::string& pressure, double scale) {
        const fs::path folder = porePressureRun(name, pressure, scale, "input:EstimateMemory 1\n");
        const std::string log = readFile(folder / "stdout.txt");
        const std::string tag = "###EstimatedMemoryRequirement### ";
        const auto at = log.find(tag);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_FALSE(fs::exists(folder / "matrix.krf")) << name;
        return at == std::string::npos ? -1L : std::stol(log.substr(at + tag.size()));
    };
    const long pressureOnly = estimate("estimatePressure", "0.003", 0.0);
    EXPECT_EQ(pressureOnly, estimate("estimateLoaded", "0.003", 1.0));
    EXPECT_GT(pressureOnly, estimate("estimateNothing", "0", 0.0));
}

const char* const kHourglassKeys = "input:Scheme Hex8RHourGlassControl\ninput:Solution:HourGlassControl 0.5\n";

// The eight-point element with hourglass control through the program: a
// homogeneous cube is solved by the first iteration (the hourglass pair
// printed with it is h a / 2, a = 2 mu the softest stiffness eigenvalue);
// the laminate, whose strains vary along x only, gets the exact stiffness
// by the fixed point and by conjugate gradients.
TEST(SolverProgram, HourglassElementSolvesTheCubeAndTheLaminate)
{
    {
        const fs::path folder =
            twoPhaseRun("hourglassCube", "VOX", "2", "Materials 1\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n",
                        std::string(kHourglassKeys) +
                            "input:IterativeMethod NeumannSeries\ninput:MacroscopicLoad 0.01,0,0,0,0,0\n"
                            "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n"
                            "output:ComputeAllLoadCases 0\ninput:MacroscopicStrainIncrement 0.01\n");
        tessaro::fft::ColorImage<unsigned char> image(8, 8, 8, 1e-6, "structure", 0);
        image.exportTst((folder / "structure.tst").string());
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const std::string log = readFile(folder / "stdout.txt");
        std::size_t count = 0;
        for (std::size_t at = log.find("Iteration "); at != std::string::npos; at = log.find("Iteration ", at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << log;
        EXPECT_NE(log.find("Iteration 0 - relative Error = 0\n"), std::string::npos) << log;
        // mu = 1/2.6: mu_hg = 0.5 * (2 mu) / 2.
        EXPECT_NE(log.find("\nHourglass Control Stiffness:\nLambda_hg = 0\n    Mu_hg = 0.192308\n"
                           "     K_hg = 0.128205\n\n"),
                  std::string::npos)
            << log;
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy"));
        EXPECT_NEAR(matrices.at("Matrix:Stiffness:Energy")(0, 0), isotropicStiffness(1.0, 0.3)(0, 0), 1e-12);
    }
    // The stress formulation scales the hourglass pair with the softest
    // stiffness too (the inverse of the largest compliance eigenvalue): the
    // same pair as the strain formulation's for the same laws.
    const std::pair<const char*, const char*> runs[] = {
        {"NeumannSeries", "input:IterativeMethod NeumannSeries\ninput:MacroscopicStrainIncrement 0.01\n"},
        {"CG", "input:IterativeMethod CG\ninput:MacroscopicStrainIncrement 0.01\n"},
        {"Stress", "input:IterativeMethod NeumannSeries\ninput:PrimaryUnknown Stress\n"
                   "input:ProblemFormulation Stress\ninput:MacroscopicStressIncrement 0.01\n"},
    };
    for (const auto& [name, keys] : runs) {
        SCOPED_TRACE(name);
        const fs::path folder = laminateRun(std::string("hourglassLaminate") + name, "2",
                                            std::string(kHourglassKeys) + keys +
                                                "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                                "output:EquivalencePrinciple EnergyAndStrain\n");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        EXPECT_NE(readFile(folder / "stdout.txt").find("    Mu_hg = 0.192308\n"), std::string::npos);
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        for (const char* key : {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}) {
            ASSERT_TRUE(matrices.count(key)) << key;
            EXPECT_LT(maxDifference(matrices.at(key), laminateStiffness()), 1e-9) << key << "\n" << matrices.at(key);
        }
    }
}

// A 16^3 sphere composite with the hourglass element: the stiffness lies
// between the Reuss and Voigt bounds of the same file, the hourglass term
// stiffens it against the one-point element, and one and four threads
// write the same file.
TEST(SolverProgram, HourglassElementOnSpheresLiesWithinTheBounds)
{
    std::map<std::string, std::string> files;
    for (const std::string scheme : {"hourglass1", "hourglass4", "onePoint"}) {
        const bool onePoint = scheme == "onePoint";
        const fs::path folder = twoPhaseRun(
            "spheres" + scheme, "VOX,Voigt,Reuss", onePoint ? "2" : scheme.substr(9), kLaminatePhases,
            std::string(onePoint ? "input:Scheme TrilinearFE\n" : kHourglassKeys) +
                "input:IterativeMethod CG\ninput:StoppingTolerance 1e-8\ninput:MaxIterationNumber 1000\n"
                "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\ninput:MacroscopicStrainIncrement 0.01\n",
            16);
        writeSphereComposite(folder / "structure.tst", 16, 0.25);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        EXPECT_FALSE(fs::exists(folder / "error.txt")) << readFile(folder / "error.txt");
        files[scheme] = readFile(folder / "matrix.krf");
    }
    EXPECT_EQ(files["hourglass1"], files["hourglass4"]);
    const auto matrices = matricesOf(files["hourglass1"]);
    ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy") && matrices.count("Matrix:Stiffness:Voigt") &&
                matrices.count("Matrix:Stiffness:Reuss"))
        << files["hourglass1"];
    const Matrix6 c = matrices.at("Matrix:Stiffness:Energy");
    const Matrix6 one = matricesOf(files["onePoint"]).at("Matrix:Stiffness:Energy");
    for (int k = 0; k < 6; ++k) {
        EXPECT_LT(c(k, k), matrices.at("Matrix:Stiffness:Voigt")(k, k)) << k;
        EXPECT_GT(c(k, k), matrices.at("Matrix:Stiffness:Reuss")(k, k)) << k;
        EXPECT_GT(c(k, k), one(k, k)) << k;
    }
}

// Kinds 8 and 9 are other equations: the reference medium refuses them.
TEST(SolverProgram, HelmholtzAndBilaplacianStopAtTheReferenceMedium)
{
    for (const std::string scheme : {"Helmholtz", "Bilaplacian"}) {
        const fs::path folder = twoPhaseRun("refused" + scheme, "VOX", "2", kTwoIsotropicPhases,
                                            "input:Scheme " + scheme +
                                                "\noutput:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n");
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1) << scheme;
        EXPECT_EQ(readFile(folder / "error.txt"), "Reference material not implemented for Green operator" + scheme + "\n");
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
    }
}

// A 16^3 sphere composite (contrast 10) solved for all six load cases by
// BiCGSTAB and by the accelerated fixed point: one and four threads write
// the same matrix file, and the stiffness is that of the conjugate
// gradients to 1e-8 of its largest entry.
TEST(SolverProgram, BiCGSTABAndSlowCGMatchConjugateGradientsOnAnyThreadCount)
{
    std::map<std::string, std::string> files;
    for (const std::string method : {"CG", "BiCGSTAB", "slowCG"})
        for (const std::string threads : {"1", "4"}) {
            if (method == "CG" && threads == "4")
                continue;
            const fs::path folder =
                twoPhaseRun("spheres" + method + threads, "VOX", threads, kLaminatePhases,
                            "input:IterativeMethod " + method +
                                "\ninput:Scheme Basic\ninput:StoppingTolerance 1e-14\ninput:MaxIterationNumber 2000\n"
                                "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                "input:MacroscopicStrainIncrement 0.01\n",
                            16);
            writeSphereComposite(folder / "structure.tst", 16, 0.25);
            ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
                << method << ": " << readFile(folder / "error.txt");
            EXPECT_FALSE(fs::exists(folder / "error.txt")) << method << ": " << readFile(folder / "error.txt");
            files[method + threads] = readFile(folder / "matrix.krf");
        }
    const Matrix6 cg = matricesOf(files["CG1"]).at("Matrix:Stiffness:Energy");
    for (const std::string method : {"BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(files[method + "1"], files[method + "4"]);
        const auto matrices = matricesOf(files[method + "1"]);
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy")) << files[method + "1"];
        EXPECT_LT(maxDifference(matrices.at("Matrix:Stiffness:Energy"), cg), 1e-8 * cg.cwiseAbs().maxCoeff())
            << matrices.at("Matrix:Stiffness:Energy") << "\n" << cg;
    }
}


// The homogenisation window: on a laminate of 3 + 5 layers the centred half
// along x holds one soft and three stiff layers. The strain principle sees
// the constant normal stress, C11 = 1/<1/M>; the energy principle weighs
// the window's strains, C11^2 (1/M_soft + 3/M_stiff)/4 (M = lambda + 2 mu).
TEST(SolverProgram, SubvolumeWindowWeighsTheLayersInside)
{
    const fs::path folder = laminateRun("window", "2",
                                        "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n"
                                        "output:ComputeAllLoadCases 0\noutput:EquivalencePrinciple EnergyAndStrain\n"
                                        "input:MacroscopicStrainIncrement 0.01\n"
                                        "Postprocessing:UseSubvolumeForHomogenization 1\n"
                                        "Postprocessing:SubvolumeForHomogenizationSizeX 0.5\n");
    tessaro::fft::ColorImage<unsigned char> image(8, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 8; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = x < 3 ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::string text = readFile(folder / "matrix.krf");
    const double soft = isotropicStiffness(1.0, 0.3)(0, 0), stiff = isotropicStiffness(10.0, 0.2)(0, 0);
    const double c11 = 1.0 / (3.0 / 8.0 / soft + 5.0 / 8.0 / stiff);
    const std::vector<double> energy = lineValues(text, "Matrix:Stiffness:Energy:1 ");
    const std::vector<double> strain = lineValues(text, "Matrix:Stiffness:Strain:1 ");
    ASSERT_EQ(energy.size(), 1u) << text;
    ASSERT_EQ(strain.size(), 6u) << text;
    EXPECT_NEAR(energy[0], c11 * c11 * (1.0 / soft + 3.0 / stiff) / 4.0, 1e-9);
    EXPECT_NEAR(strain[0], c11, 1e-9);

    // A size outside (0, 1] leaves no window: refused, naming the deck's key.
    const std::pair<const char*, const char*> refused[] = {
        {"Postprocessing:SubvolumeForHomogenizationSizeX 0\n",
         "Postprocessing/SubvolumeForHomogenizationSizeX must lie in (0, 1], found 0\n"},
        {"Postprocessing:SubvolumeForHomogenizationSizeZ 1.5\n",
         "Postprocessing/SubvolumeForHomogenizationSizeZ must lie in (0, 1], found 1.5\n"},
    };
    int n = 0;
    for (const auto& [keys, message] : refused) {
        const fs::path bad = laminateRun("windowRefused" + std::to_string(n++), "2",
                                         std::string(keys) +
                                             "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1\n"
                                             "output:ComputeAllLoadCases 0\ninput:MacroscopicStrainIncrement 0.01\n"
                                             "Postprocessing:UseSubvolumeForHomogenization 1\n");
        EXPECT_EQ(runProgram(bad, {(bad / "deck.pde").string()}), 1) << message;
        EXPECT_EQ(readFile(bad / "error.txt"), message);
    }
}

// Two load steps along a strain table: each step's file holds the strain
// and the laminate's stress of its end time, and the load case of each step
// starts again from that step's solution.
TEST(SolverProgram, LoadStepsFollowTheStrainTable)
{
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        const fs::path folder = laminateRun(std::string("steps") + method, "2",
                                            std::string("input:IterativeMethod ") + method +
                                                "\ninput:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                                                "input:MacroscopicLoadType LinearInterpolation\n"
                                                "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0.02,0,0,0,0,0\n"
                                                "output:AverageStrainStress 1\noutput:WriteEffectiveMatrix 1\n"
                                                "output:ComputeLoadCaseList 1\noutput:ComputeAllLoadCases 0\n"
                                                "input:MacroscopicStrainIncrement 0.01\n");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const Matrix6 c = laminateStiffness();
        for (int step = 0; step < 2; ++step) {
            SCOPED_TRACE(step);
            const fs::path file = folder / ("matrix_" + std::to_string(step) + ".krf");
            ASSERT_TRUE(fs::exists(file)) << [&] {
                std::string names;
                for (const auto& e : fs::directory_iterator(folder))
                    names += e.path().filename().string() + " ";
                return names;
            }();
            const std::string text = readFile(file);
            const double e = 0.01 * (step + 1);
            // The step's parameter block heads the file; a load table with
            // no temperature table gives a temperature change of 0.
            const std::string block = std::string("Parameter:Scalar:Time ") + (step ? "2" : "1")
                                      + "\nParameter:Scalar:TemperatureChange 0\nParameter:Scalar:StrainXX "
                                      + (step ? "0.02" : "0.01")
                                      + "\nParameter:Scalar:StrainYY 0\nParameter:Scalar:StrainZZ 0\n"
                                        "Parameter:Scalar:StrainYZ 0\nParameter:Scalar:StrainXZ 0\n"
                                        "Parameter:Scalar:StrainXY 0\n"
                                        "Parameter:Scalar:StrainIncrementForHomogenization 0.01\nLoadcases 1\n";
            EXPECT_EQ(text.substr(0, block.size()), block);
            const std::vector<double> strain = lineValues(text, "Vector:AverageStrain");
            const std::vector<double> stress = lineValues(text, "Vector:AverageStress");
            ASSERT_EQ(strain.size(), 6u) << text;
            ASSERT_EQ(stress.size(), 6u) << text;
            EXPECT_NEAR(strain[0], e, 1e-12);
            EXPECT_NEAR(stress[0], e * c(0, 0), 1e-10);
            // The load case adds the increment to the step's strain, so its
            // difference to the step solution is the stiffness column.
            const auto matrices = matricesOf(text);
            ASSERT_TRUE(matrices.count("Matrix:Stiffness:Energy")) << text;
            EXPECT_NEAR(matrices.at("Matrix:Stiffness:Energy")(0, 0), c(0, 0), 1e-9);
        }
    }
}

// A run stopped by the stop file while it solves load case 4 ends with 0 and
// keeps the markers and restart files of cases 1 to 3; started again it
// skips them, reads their solutions and writes the matrices of an
// uninterrupted run; afterwards no restart file, marker or output lock is
// left. The load makes each run solve and write a step before its load
// cases, under the lock.
TEST(SolverProgram, StoppedRunResumesFromTheFinishedLoadCases)
{
    const std::string keys = "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
                             "input:StoppingTolerance 1e-13\ninput:MaxIterationNumber 5000\n"
                             "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                             "input:MacroscopicStrainIncrement 0.01\n"
                             "input:MacroscopicLoad 0.002,0,0,0,0,0\n";
    // Fresh folders: the poll below must not read an earlier run's log.
    fs::remove_all("whole");
    fs::remove_all("stopped");
    const fs::path whole = twoPhaseRun("whole", "VOX", "2", kLaminatePhases, keys);
    writeSphereComposite(whole / "structure.tst", 24, 0.30);
    ASSERT_EQ(runProgram(whole, {(whole / "deck.pde").string()}), 0) << readFile(whole / "error.txt");

    const fs::path folder = twoPhaseRun("stopped", "VOX", "2", kLaminatePhases, keys);
    fs::copy_file(whole / "structure.tst", folder / "structure.tst", fs::copy_options::overwrite_existing);
    // Started in the background; the stop file appears once case 4 is running.
    std::vector<std::string> args{SOLVER_PROGRAM, (folder / "deck.pde").string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "console.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "console.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    bool stopped = false;
    for (int poll = 0; poll < 6000 && !stopped; ++poll) {
        if (readFile(folder / "stdout.txt").find("Loadcase = 4") != std::string::npos) {
            std::ofstream(folder / "stop") << "\n";
            stopped = true;
        }
        usleep(5000);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int markers = 0, restartFiles = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        markers += name.size() > 9 && name.substr(name.size() - 9) == ".finished";
        restartFiles += name.size() > 4 && name.substr(name.size() - 4) == ".zuz";
    }
    ASSERT_EQ(markers, 3) << readFile(folder / "stdout.txt").substr(0, 2000);
    EXPECT_GE(restartFiles, 3);
    EXPECT_FALSE(fs::exists(folder / "matrix.krf"));

    fs::remove(folder / "stop");
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::string log = readFile(folder / "stdout.txt");
    EXPECT_EQ(log.find("Loadcase = 1\n"), std::string::npos);
    EXPECT_NE(log.find("Loadcase = 4\n"), std::string::npos);
    const auto resumed = matricesOf(readFile(folder / "matrix.krf"));
    const auto reference = matricesOf(readFile(whole / "matrix.krf"));
    ASSERT_TRUE(resumed.count("Matrix:Stiffness:Energy"));
    EXPECT_LT(maxDifference(resumed.at("Matrix:Stiffness:Energy"), reference.at("Matrix:Stiffness:Energy")), 1e-12);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".zuz"), std::string::npos) << name;
        EXPECT_EQ(name.find(".finished"), std::string::npos) << name;
    }
    EXPECT_FALSE(fs::exists(folder / "outputLock"));
    EXPECT_FALSE(fs::exists(whole / "outputLock"));
}

// Restart files are ".zuz" files: a load-case run naming another kind ends
// with exit code 1 and the text for that kind when the first case would be
// stored, leaving no matrix, restart file or marker.
TEST(SolverProgram, RestartFilesOfAnotherKindEndTheRun)
{
    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        {"r.ksr", "Restart is supported only for zuz files. (output/SaveRestartFile is \"r.ksr\""},
        {"r.zur", "Saving in ZUR format for restart is not supported anymore... (output/SaveRestartFile is \"r.zur\""},
        {"r", "Restart is supported only for zuz files. (output/SaveRestartFile is \"r\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path folder = laminateRun(std::string("restartKind") + c.file, "2",
                                            std::string("output:SaveRestartFile ") + c.file +
                                                "\noutput:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                                                "input:MacroscopicStrainIncrement 0.01\n");
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1);
        const std::string err = readFile(folder / "console.err");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(readFile(folder / "error.txt"), err);
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".finished"), std::string::npos) << name;
            for (const char* kind : {".zuz", ".ksr", ".zur"})
                EXPECT_EQ(name.find(kind), std::string::npos) << name;
        }
    }
}

// Runs a python3 check in the folder; 77 means numpy or vtk is missing.
int runCheck(const fs::path& folder, const std::string& script, std::string& output)
{
    std::ofstream(folder / "check.py") << "import sys\ntry:\n    import numpy as np\n    import vtk\n"
                                          "    from vtk.util.numpy_support import vtk_to_numpy\n"
                                          "except ImportError:\n    sys.exit(77)\n"
                                          "def cells(name):\n"
                                          "    r = vtk.vtkXMLImageDataReader()\n    r.SetFileName(name)\n"
                                          "    r.Update()\n    cd = r.GetOutput().GetCellData()\n"
                                          "    names = [cd.GetArrayName(i) for i in range(cd.GetNumberOfArrays())]\n"
                                          "    return r.GetOutput(), names, {n: vtk_to_numpy(cd.GetArray(n)) for n in names}\n"
                                       << script;
    const std::string command =
        "cd \"" + folder.string() + "\" && \"" + std::string(TESSARO_PYTHON) + "\" check.py > check.out 2>&1";
    const int rc = std::system(command.c_str());
    output = readFile(folder / "check.out");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

const char* const kSolidCubePhases = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                     "Type1 Isotropic\nYoung1 1\nPoisson1 0.3\n";

// A homogeneous cube of E 1, nu 0.3 (colour 1) of nx x ny x nz voxels in its own folder.
fs::path solidCubeRun(const std::string& name, const std::string& keys, std::uint64_t nx, std::uint64_t ny,
                      std::uint64_t nz)
{
    const fs::path folder = twoPhaseRun(name, "VOX", "2", kSolidCubePhases,
                                        keys + "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n");
    tessaro::fft::ColorImage<unsigned char> image(nx, ny, nz, 1e-6, "structure", 0);
    image.fill(1);
    image.exportTst((folder / "structure.tst").string());
    return folder;
}

// A step of a homogeneous cube under a mixed strain writes exactly the
// selected fields into its .vti and .zur, as vtk and numpy read them: the
// strain is the load in every voxel (tensor shears, half the engineering
// shears of the load), the stress C eps, the residuum zero
// and the displacement's gradient the load; the face forces are the stress
// times the face areas; no lock is left behind.
TEST(SolverProgram, StepFilesHoldTheSelectedFields)
{
    const fs::path folder = solidCubeRun("stepfiles",
                                         "input:MacroscopicLoad 0.01,-0.002,0.003,0.004,-0.005,0.006\n"
                                         "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                                         "output:WriteZurFile 1\noutput:SolutionOutputFile result.zur\n"
                                         "output:StrainComponents X Y Z YZ XZ XY\n"
                                         "output:StressComponents X XY Mises\n"
                                         "output:DisplacementComponents X Y Z\n"
                                         "input:Solution:CalculateResiduum 1\n"
                                         "Postprocessing:ResiduumComponents X Y Z\n"
                                         "output:AverageSurfaceForces 1\n",
                                         6, 4, 3);
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    EXPECT_FALSE(fs::exists(folder / "outputLock"));
    EXPECT_NE(readFile(folder / "stdout.txt").find("relative Residuum = "), std::string::npos);
    // The face forces of the uniform stress: its rows times the face areas,
    // outward normals.
    {
        const double e[6] = {0.01, -0.002, 0.003, 0.004, -0.005, 0.006};
        const double lambda = 0.3 / (1.3 * 0.4), mu = 1 / 2.6, trace = e[0] + e[1] + e[2];
        const double s[3][3] = {{lambda * trace + 2 * mu * e[0], mu * e[5], mu * e[4]},
                                {mu * e[5], lambda * trace + 2 * mu * e[1], mu * e[3]},
                                {mu * e[4], mu * e[3], lambda * trace + 2 * mu * e[2]}};
        const double area[3] = {4 * 3 * 1e-12, 6 * 3 * 1e-12, 6 * 4 * 1e-12};
        const std::string matrix = readFile(folder / "matrix.krf");
        const std::pair<const char*, int> faces[6] = {{"X+", 0}, {"X-", 0}, {"Y-", 1}, {"Y+", 1}, {"Z-", 2}, {"Z+", 2}};
        for (const auto& [face, axis] : faces) {
            const std::vector<double> f = lineValues(matrix, std::string("Vector:AverageSurfaceForce") + face);
            ASSERT_EQ(f.size(), 3u) << face << "\n" << matrix;
            const double sign = face[1] == '+' ? 1.0 : -1.0;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(f[std::size_t(c)], sign * s[axis][c] * area[axis], 1e-12 * 1e-12) << face << c;
        }
    }
    std::string output;
    const int rc = runCheck(folder, R"(
e = np.array([0.01, -0.002, 0.003, 0.004, -0.005, 0.006])
lam, mu = 0.3 / (1.3 * 0.4), 1 / 2.6
s = np.concatenate([lam * e[:3].sum() + 2 * mu * e[:3], mu * e[3:]])
mises = np.sqrt(abs(s[0]**2 + s[1]**2 + s[2]**2 - (s[0] * s[1] + s[1] * s[2] + s[0] * s[2])
                    + 3 * (s[3]**2 + s[4]**2 + s[5]**2)))
img, names, a = cells("result.vti")
assert names == ["Materials", "Residuum", "Strain", "StressXX", "StressXY", "vonMisesStress", "Displacement"], names
assert img.GetDimensions() == (7, 5, 4), img.GetDimensions()
h = img.GetSpacing()[0]
assert abs(h - 1e-6) < 1e-18, h
# Row by row xx, xy, xz / yx, yy, yz / zx, zy, zz of the Voigt values; the
# strain tensor's shears are half the engineering ones.
et = np.concatenate([e[:3], e[3:] / 2])
t = et[[0, 5, 4, 5, 1, 3, 4, 3, 2]]
assert a["Strain"].shape == (72, 9)
assert np.allclose(a["Strain"], t, rtol=1e-6, atol=0), a["Strain"][0]
assert np.allclose(a["StressXX"], s[0], rtol=1e-6, atol=0)
assert np.allclose(a["StressXY"], s[5], rtol=1e-6, atol=0)
assert np.allclose(a["vonMisesStress"], mises, rtol=1e-6, atol=0)
assert np.abs(a["Residuum"]).max() < 1e-9, np.abs(a["Residuum"]).max()
u = a["Displacement"].reshape(3, 4, 6, 3).astype(float)
dx = (u[:, :, 1:, :] - u[:, :, :-1, :]) / h
dy = (u[:, 1:, :, :] - u[:, :-1, :, :]) / h
dz = (u[1:, :, :, :] - u[:-1, :, :, :]) / h
assert np.allclose(dx[..., 0], e[0], rtol=1e-4) and np.allclose(dy[..., 1], e[1], rtol=1e-4)
assert np.allclose(dz[..., 2], e[2], rtol=1e-4)
assert np.allclose(dy[:-1, :, :, 2] + dz[:, :-1, :, 1], e[3], rtol=1e-4)
assert np.allclose(dx[:-1, :, :, 2] + dz[:, :, :-1, 0], e[4], rtol=1e-4)
assert np.allclose(dx[:, :-1, :, 1] + dy[:, :, :-1, 0], e[5], rtol=1e-4)

raw = open("result.zur", "rb").read()
keys = {}
for line in raw.split(b"\n\n\n")[0].decode().split("\n"):
    keys[line[:16].strip()] = line[16:].strip()
zn = keys["NamesOfImages"].split(",")
assert zn == ["Residuum", "Strain", "StressXX", "StressXY", "vonMisesStress", "Displacement"], zn
entries = [int(x) for x in keys["EntriesOfImages"].split(",")]
assert entries == [3, 6, 1, 1, 1, 3], entries
data = np.frombuffer(raw[int(keys["HeaderLength"]):], dtype="<f4")
assert data.size == 72 * sum(entries), data.size
strain = data[72 * 3:72 * 9].reshape(72, 6)
assert np.allclose(strain, et, rtol=1e-6, atol=0), strain[0]
assert np.allclose(data[72 * 9:72 * 10], s[0], rtol=1e-6, atol=0)
print("ok")
)",
                            output);
    if (rc == 77)
        GTEST_SKIP() << "numpy or python3 vtk is not installed";
    EXPECT_EQ(rc, 0) << output;
}

// The strain of a result file is the strain tensor whatever the unknown: a
// homogeneous cube under the shear stress tau (stress formulation) writes
// tau / (2 mu) off the diagonal of "Strain" and tau in "Stress"; a solid
// layer beside a pore layer (normal to x) under the in-plane shear gamma_yz,
// whose uniform strain is exact, shows gamma / 2 and mu gamma in the solid
// and no strain in the pore.
TEST(SolverProgram, ResultFilesHoldTheStrainTensor)
{
    const std::string files = "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                              "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY\n";
    const fs::path stress = solidCubeRun("shearstress",
                                         "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                                         "input:MacroscopicLoad 0,0,0,0.002,-0.001,0.003\n" + files,
                                         4, 3, 2);
    ASSERT_EQ(runProgram(stress, {(stress / "deck.pde").string()}), 0) << readFile(stress / "error.txt");
    const fs::path pore = fs::absolute("shearpore");
    fs::create_directories(pore);
    writeTwoPhaseStructure(pore / "structure.tst");
    const std::string poreKeys = "input:MacroscopicLoad 0,0,0,0.004,0,0\n"
                                 "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n" +
                                 files + kDeckKeys + "input:MethodList VOX\ninput:NumberOfThreads 1\n";
    std::ofstream(pore / "deck.xml") << xmlDeckOf(poreKeys, materialBlock(0, "LE", "<E>1</E><nu>0.3</nu>") +
                                                                materialBlock(1, "SOFT", ""));
    ASSERT_EQ(runProgram(pore, {(pore / "deck.xml").string()}), 0) << readFile(pore / "error.txt");
    for (const auto& [folder, script] : {std::pair{stress, std::string(R"(
mu = 1 / 2.6
s = np.array([0, 0, 0, 0.002, -0.001, 0.003])
e = np.concatenate([s[:3], s[3:] / (2 * mu)])
img, names, a = cells("result.vti")
order = [0, 5, 4, 5, 1, 3, 4, 3, 2]
assert np.allclose(a["Strain"], e[order], rtol=1e-6, atol=1e-12), a["Strain"][0]
assert np.allclose(a["Stress"], s[order], rtol=1e-6, atol=1e-12), a["Stress"][0]
print("ok")
)")},
                                         std::pair{pore, std::string(R"(
mu, g = 1 / 2.6, 0.004
img, names, a = cells("result.vti")
e = a["Strain"].reshape(2, 2, 4, 9).astype(float)
s = a["Stress"].reshape(2, 2, 4, 9).astype(float)
yz = [5, 7]
others = [0, 1, 2, 3, 4, 6, 8]
assert np.allclose(e[:, :, :2][..., yz], g / 2, rtol=1e-6, atol=0), e[0, 0]
assert np.allclose(s[:, :, :2][..., yz], mu * g, rtol=1e-6, atol=0), s[0, 0]
assert np.abs(e[:, :, :2][..., others]).max() < 1e-12 and np.abs(s[:, :, :2][..., others]).max() < 1e-12
assert np.abs(e[:, :, 2:]).max() == 0 and np.abs(s[:, :, 2:]).max() < 1e-12, e[0, 0, 2]
print("ok")
)")}}) {
        SCOPED_TRACE(folder.string());
        std::string output;
        const int rc = runCheck(folder, script, output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// An 8^3 homogeneous cube is solved exactly in every voxel of the step's
// .vti, with one point per voxel and with the trilinear elements: the strain
// and the stress formulation after their one allowed iteration,
// polarization and eigenstrain on convergence. The file holds float32 values: the exact forms must equal the
// float32 of the closed form (to 1e-12 where it is zero); the others lie
// within half a float32 step plus 1e-10 of it.
TEST(SolverProgram, HomogeneousCubeFieldsAreExactInEveryVoxel)
{
    const char* const kStrainLoad = "0.01,0,0,0,0,0";
    const char* const kStressLoad = "0.01346154,0.00576923,0.00576923,0,0,0";
    const struct
    {
        const char* formulation;
        const char* keys;
        const char* load;
        bool strainDriven;
        bool oneIteration;
    } cases[] = {
        {"Strain", "input:ProblemFormulation Strain\n", kStrainLoad, true, true},
        {"Stress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n", kStressLoad, false, true},
        {"Polarization", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n",
         kStrainLoad, true, false},
        {"Eigenstrain", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Stress\n",
         kStressLoad, false, false},
    };
    for (const auto& k : cases)
        for (const std::string scheme : {"Basic", "Q1FE"}) {
            SCOPED_TRACE(std::string(k.formulation) + " " + scheme);
            const std::string limit = k.oneIteration ? "input:MaxIterationNumber 1\n"
                                                     : "input:MaxIterationNumber 3000\n";
            const fs::path folder = solidCubeRun(std::string("exactcube") + k.formulation + scheme,
                                                 std::string(k.keys) + limit + "input:Scheme " + scheme +
                                                     "\ninput:StoppingTolerance 1e-13\n"
                                                     "input:MacroscopicLoad " + k.load +
                                                     "\noutput:WriteSolutionVtk 1\n"
                                                     "output:SolutionVtkFileName result.vti\n"
                                                     "output:StrainComponents X Y Z YZ XZ XY\n"
                                                     "output:StressComponents X Y Z YZ XZ XY\n",
                                                 8, 8, 8);
            ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0)
                << readFile(folder / "console.err") << readFile(folder / "error.txt");
            std::ostringstream script;
            script << "load = np.array([" << k.load << "])\nstrainDriven = " << (k.strainDriven ? "True" : "False")
                   << "\nexact = " << (k.oneIteration ? "True" : "False") << "\n"
                   << R"(
lam, mu = 0.3 / (1.3 * 0.4), 1 / 2.6
C = np.zeros((6, 6))
C[:3, :3] = lam
C[range(3), range(3)] += 2 * mu
C[range(3, 6), range(3, 6)] = mu
e = load if strainDriven else np.linalg.solve(C, load)
s = C @ e if strainDriven else load
order = [0, 5, 4, 5, 1, 3, 4, 3, 2]
img, names, a = cells("result.vti")
tol = 1e-12 if exact else 1e-10
for name, want in (("Strain", np.concatenate([e[:3], e[3:] / 2])[order]), ("Stress", s[order])):
    got = a[name]
    assert got.dtype == np.float32 and got.shape == (512, 9), (name, got.dtype, got.shape)
    f = want.astype(np.float32)
    err = np.abs(got.astype(float) - want)
    bound = tol + np.spacing(np.abs(f)).astype(float) / 2
    assert (err <= bound).all(), (name, err.max(axis=0))
    if exact:
        nz = want != 0
        assert (got[:, nz] == f[nz]).all(), (name, got[0], f)
print("ok")
)";
            std::string output;
            const int rc = runCheck(folder, script.str(), output);
            if (rc == 77)
                GTEST_SKIP() << "numpy or python3 vtk is not installed";
            EXPECT_EQ(rc, 0) << output;
        }
}

// The strain array of a step's VTI file, file order.
std::vector<double> vtiStrain(const fs::path& file)
{
    tessaro::fft::VtiReader reader(file.string());
    reader.readField("Strain");
    std::vector<double> values;
    const auto extent = reader.wholeExtent();
    for (std::uint64_t z = 0; z < extent[5]; ++z)
        for (std::uint64_t y = 0; y < extent[3]; ++y)
            for (std::uint64_t x = 0; x < extent[1]; ++x)
                for (std::uint64_t c = 0; c < 9; ++c)
                    values.push_back(reader.getValue<double>(c, x, y, z));
    return values;
}

// A run of three steps whose last step's files are missing (as a run
// stopped during that step leaves them) resumes at that step from the
// strain of the step before and solves it alone: its fields and averages
// equal those of the uninterrupted run (averages to 1e-12), with the same
// number of iterations; the earlier steps' files stay as they were and no
// restart state is left. A run whose steps are all written starts afresh.
TEST(SolverProgram, RunResumesAtTheFirstStepWithoutFiles)
{
    const std::string keys = "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
                             "input:StoppingTolerance 1e-12\ninput:MaxIterationNumber 5000\n"
                             "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3\n"
                             "input:MacroscopicLoadType LinearInterpolation\n"
                             "input:MacroscopicLoad 0,0,0,0,0,0,0;3,0.03,0,-0.006,0.009,0,0.012\n"
                             "output:AverageStrainStress 1\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                             "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY\n";
    const fs::path whole = twoPhaseRun("uninterrupted", "VOX", "2", kLaminatePhases, keys);
    writeSphereComposite(whole / "structure.tst", 10, 0.25);
    ASSERT_EQ(runProgram(whole, {(whole / "deck.pde").string()}), 0) << readFile(whole / "error.txt");
    for (int step = 0; step < 3; ++step)
        ASSERT_TRUE(fs::exists(whole / ("result_" + std::to_string(step) + ".vti"))) << step;

    const fs::path folder = twoPhaseRun("resumed", "VOX", "2", kLaminatePhases, keys);
    for (const char* name : {"structure.tst", "result_0.vti", "result_1.vti", "matrix_0.krf", "matrix_1.krf"})
        fs::copy_file(whole / name, folder / name, fs::copy_options::overwrite_existing);
    const auto written = fs::last_write_time(folder / "result_1.vti");
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    const std::string log = readFile(folder / "stdout.txt");
    EXPECT_EQ(log.find("Timestep = 1\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Timestep = 2\n"), std::string::npos);
    EXPECT_NE(log.find("Timestep = 3\n"), std::string::npos);
    EXPECT_EQ(fs::last_write_time(folder / "result_1.vti"), written);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().extension(), ".zuz") << entry.path();

    const auto iterations = [](const std::string& text) {
        std::size_t count = 0;
        for (auto at = text.find("Iteration "); at != std::string::npos; at = text.find("Iteration ", at + 1))
            ++count;
        return count;
    };
    const std::string wholeLog = readFile(whole / "stdout.txt");
    EXPECT_EQ(iterations(log), iterations(wholeLog.substr(wholeLog.find("Timestep = 3\n"))));
    for (const char* key : {"Vector:AverageStrain", "Vector:AverageStress"}) {
        const auto resumed = lineValues(readFile(folder / "matrix_2.krf"), key);
        const auto reference = lineValues(readFile(whole / "matrix_2.krf"), key);
        ASSERT_EQ(resumed.size(), 6u) << key;
        ASSERT_EQ(reference.size(), 6u) << key;
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(resumed[i], reference[i], 1e-12) << key << i;
    }
    const auto a = vtiStrain(folder / "result_2.vti"), b = vtiStrain(whole / "result_2.vti");
    ASSERT_EQ(a.size(), b.size());
    double difference = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = std::max(difference, std::fabs(a[i] - b[i]));
    EXPECT_LT(difference, 1e-8);  // 32-bit floats in the file

    // Every step written: a fresh start that first removes the old series.
    std::ofstream(folder / "result_7.vti") << "stale";
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    EXPECT_NE(readFile(folder / "stdout.txt").find("Timestep = 1\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "result_7.vti"));  // past the series' first gap
    EXPECT_NE(fs::last_write_time(folder / "result_1.vti"), written);
}

// Step files with a selection of the strain or stress components hold no
// full strain to resume from. A linear run stopped inside the lock of its
// third step's files (a folder stands in the place of that step's averages
// file) resumes at that step from the solution it kept in full precision:
// the third and fourth steps' files equal the uninterrupted run's byte for
// byte, and no kept solution is left.
TEST(SolverProgram, LinearRunWithAComponentSelectionResumesExactly)
{
    const std::string keys = "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
                             "input:StoppingTolerance 1e-10\ninput:MaxIterationNumber 5000\n"
                             "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3,4\n"
                             "input:MacroscopicLoadType LinearInterpolation\n"
                             "input:MacroscopicLoad 0,0,0,0,0,0,0;2,0.03,0,-0.006,0.009,0,0.012;"
                             "4,0.01,0.005,0,0,0.004,0\n"
                             "output:AverageStrainStress 1\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n";
    struct Case
    {
        const char* name;
        const char* components;
        const char* missing;  // the full field the step files lack
    };
    const Case cases[] = {
        {"strainSelected", "output:StrainComponents X XY\noutput:StressComponents Mises\n", "Strain"},
        {"stressSelected", "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Hydrostatic\n",
         "Stress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path whole = twoPhaseRun(std::string(c.name) + "Whole", "VOX", "2", kLaminatePhases,
                                           c.components + keys);
        writeSphereComposite(whole / "structure.tst", 10, 0.25);
        ASSERT_EQ(runProgram(whole, {(whole / "deck.pde").string()}), 0) << readFile(whole / "error.txt");
        ASSERT_FALSE(tessaro::fft::vtiFileHasField((whole / "result_2.vti").string(), c.missing));

        const fs::path folder = twoPhaseRun(std::string(c.name) + "Resumed", "VOX", "2", kLaminatePhases,
                                            c.components + keys);
        fs::copy_file(whole / "structure.tst", folder / "structure.tst", fs::copy_options::overwrite_existing);
        fs::create_directory(folder / "matrix_2.krf");
        ASSERT_NE(runProgram(folder, {(folder / "deck.pde").string()}), 0);
        ASSERT_TRUE(fs::exists(folder / "outputLock"));
        fs::remove(folder / "matrix_2.krf");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");

        const std::string log = readFile(folder / "stdout.txt");
        EXPECT_EQ(log.find("Timestep = 2\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Timestep = 3\n"), std::string::npos) << log;
        for (const char* file : {"matrix_2.krf", "matrix_3.krf", "result_2.vti", "result_3.vti"})
            EXPECT_TRUE(readFile(folder / file) == readFile(whole / file)) << file;
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_NE(entry.path().extension(), ".zuz") << entry.path();
    }
}

// A solid 20^3 cube strained 10 % along x: the run writes a deformed
// structure of 22 x 20 x 20 solid voxels and the strain on it, and removes
// its record file.
TEST(SolverProgram, StretchedCubeWritesItsDeformedGeometry)
{
    const fs::path folder = solidCubeRun("deformed",
                                         "input:MacroscopicLoad 0.1,0,0,0,0,0\n"
                                         "input:WriteDeformedGeometry 1\ninput:DeformedGeometryFileName deformed.tst\n"
                                         "input:WriteDeformedSolutionFields 1\n"
                                         "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n",
                                         20, 20, 20);
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    tessaro::fft::ColorImage<unsigned char> back(22, 20, 20, "back", 0);
    back.readTstVoxels((folder / "deformed.tst").string());
    back.updateColorStatistics();
    EXPECT_EQ(back.countColor(1), 22u * 20u * 20u);
    tessaro::fft::VtiReader deformed((folder / "result_deformed.vti").string());
    EXPECT_EQ(deformed.wholeExtent(), (std::array<std::uint64_t, 6>{0, 22, 0, 20, 0, 20}));
    deformed.readField("StrainXX");
    EXPECT_NEAR(deformed.getValue<double>(0, 11, 10, 10), 0.1, 1e-7);
    EXPECT_FALSE(fs::exists(folder / "deformData.bin"));
    EXPECT_FALSE(fs::exists(folder / "outputLock"));
}

// A tsj force file of three doubles per voxel, x fastest.
void writeForceFile(const fs::path& path, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                    const std::function<double(std::uint64_t x, int c)>& value)
{
    std::string header = "Nx " + std::to_string(nx) + "\nNy " + std::to_string(ny) + "\nNz " + std::to_string(nz) +
                         "\nEntriesOfImages 3\nImage1:Types double,double,double\n";
    header.resize(512, '\0');
    std::ofstream out(path, std::ios::binary);
    out.write(header.data(), std::streamsize(header.size()));
    for (std::uint64_t z = 0; z < nz; ++z)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t x = 0; x < nx; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double v = value(x, c);
                    out.write(reinterpret_cast<const char*>(&v), sizeof v);
                }
}

// A homogeneous periodic cube under the body force b0 sin(2 pi x / L) along
// x has the displacement b0 (L / 2 pi)^2 / (lambda + 2 mu) sin(2 pi x / L),
// the strain exx = b0 L cos(2 pi x / L) / (2 pi (lambda + 2 mu)) and zero
// mean strain; the fixed point, the conjugate gradients, BiCGSTAB and
// slowCG give it, and the force is written as read.
TEST(SolverProgram, BodyForceGivesTheClosedFormDisplacement)
{
    const double pi = 3.141592653589793, b0 = 5000.0;
    const std::uint64_t n = 16;
    for (const char* method : {"NeumannSeries", "CG", "BiCGSTAB", "slowCG"}) {
        SCOPED_TRACE(method);
        const fs::path folder =
            solidCubeRun(std::string("force") + method,
                         std::string("input:IterativeMethod ") + method +
                             "\ninput:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                             "Postprocessing:WriteExternalForce 1\ninput:StoppingTolerance 1e-14\n"
                             "output:AverageStrainStress 1\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                             "output:StrainComponents X Y Z YZ XZ XY\noutput:DisplacementComponents X Y Z\n",
                         n, 4, 2);
        writeForceFile(folder / "force.tsj", n, 4, 2, [&](std::uint64_t x, int c) {
            return c == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n)) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const std::vector<double> strain = lineValues(readFile(folder / "matrix.krf"), "Vector:AverageStrain");
        ASSERT_EQ(strain.size(), 6u);
        for (double e : strain)
            EXPECT_NEAR(e, 0.0, 1e-15);
        std::string output;
        const int rc = runCheck(folder, R"(
b0, n, h = 5000.0, 16, 1e-6
L = n * h
m = 0.3 / (1.3 * 0.4) + 2 / 2.6
img, names, a = cells("result.vti")
assert names[:2] == ["Materials", "ExternalForce"], names
x = (np.arange(n) + 0.5) * h
f = a["ExternalForce"].reshape(2, 4, n, 3)
assert np.allclose(f[..., 0], b0 * np.sin(2 * np.pi * x / L), rtol=1e-6, atol=1e-3)
assert np.abs(f[..., 1:]).max() == 0
e = a["Strain"].reshape(2, 4, n, 9).astype(float)
exx = b0 * L * np.cos(2 * np.pi * x / L) / (2 * np.pi * m)
assert np.allclose(e[..., 0], exx, rtol=0, atol=1e-6 * abs(exx).max()), e[0, 0, :, 0] - exx
assert np.abs(e[..., 1:]).max() < 1e-12, np.abs(e[..., 1:]).max()
u = a["Displacement"].reshape(2, 4, n, 3).astype(float)
ux = b0 * (L / (2 * np.pi))**2 / m * np.sin(2 * np.pi * x / L)
d = u[..., 0] - u[..., 0].mean()
assert np.allclose(d, ux, rtol=0, atol=1e-6 * abs(ux).max()), d[0, 0] - ux
assert np.abs(u[..., 1:] - u[..., 1:].mean()).max() < 1e-20
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// Under a filter the force's strain is filtered as the Green operator's
// single-frequency form is: scaled by the filter's weight w of the force's
// frequency (1 along y and z). The fixed point of the filtered scheme on
// the homogeneous cube, eps = w (g - (M / M0 - 1) eps) with g = M / M0 times
// the closed-form strain and M = lambda + 2 mu (M0 the reference's), is
// w M / (M0 + w (M - M0)) times the closed form. "NonConsistent" adds the
// alias along x to the Green operator, whose two cosine weights add to 1:
// there the strain is w times the closed form whatever the reference;
// "Periodize" scales the operator too, and M0 = M with the bounds flag (the
// default), M0 = sqrt(2 mu 3 K) (mu0 = sqrt(a d) / 2, lambda0 = 0) without.
TEST(SolverProgram, FilteredBodyForceGivesTheFilteredClosedForm)
{
    const double pi = 3.141592653589793, b0 = 5000.0;
    const std::uint64_t n = 16;
    const struct
    {
        const char* method;
        const char* filter;
        const char* keys;
        const char* factor;  // python: the factor on the closed form
    } cases[] = {
        {"NeumannSeries", "NonConsistent", "", "np.cos(np.pi / (2 * n))**2"},
        {"CG", "NonConsistent", "", "np.cos(np.pi / (2 * n))**2"},
        {"NeumannSeries", "Periodize", "", "np.sinc(1 / n)**2"},
        {"CG", "Periodize", "input:Solution:CalculateBounds 0\n", "w * m / (m0 + w * (m - m0))"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.filter + " " + c.keys);
        const fs::path folder =
            solidCubeRun("filteredforce" + std::to_string(run++),
                         std::string(c.keys) + "input:IterativeMethod " + c.method + "\ninput:Filter " + c.filter +
                             "\ninput:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                             "input:StoppingTolerance 1e-14\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                             "output:StrainComponents X Y Z YZ XZ XY\n",
                         n, 4, 2);
        writeForceFile(folder / "force.tsj", n, 4, 2, [&](std::uint64_t x, int comp) {
            return comp == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n)) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        std::string output;
        const int rc = runCheck(folder, R"(
b0, n, h = 5000.0, 16, 1e-6
L = n * h
m = 0.3 / (1.3 * 0.4) + 2 / 2.6
m0 = np.sqrt(2.5 / 1.3)
w = np.sinc(1 / n)**2
factor = )" + std::string(c.factor) + R"(
x = (np.arange(n) + 0.5) * h
img, names, a = cells("result.vti")
e = a["Strain"].reshape(2, 4, n, 9).astype(float)
exx = factor * b0 * L * np.cos(2 * np.pi * x / L) / (2 * np.pi * m)
assert np.allclose(e[..., 0], exx, rtol=0, atol=1e-6 * abs(exx).max()), (e[0, 0, :, 0] - exx) / abs(exx).max()
assert np.abs(e[..., 1:]).max() < 1e-12, np.abs(e[..., 1:]).max()
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// The same cube over the steps 0, 1, 2, 4 with the force scaled by the load
// fraction: step n carries (t(n+1) - t0) / (t_last - t0) = 1/4, 1/2 and 1
// of the force as read, so its force and strain are those fractions of the
// closed form; without scaling every step carries the whole force.
TEST(SolverProgram, ScaledBodyForceFollowsTheLoadFraction)
{
    const double pi = 3.141592653589793, b0 = 5000.0;
    const std::uint64_t n = 16;
    const struct
    {
        const char* method;
        const char* scale;
        const char* fractions;
    } cases[] = {{"NeumannSeries", "1", "0.25, 0.5, 1.0"}, {"CG", "1", "0.25, 0.5, 1.0"},
                 {"NeumannSeries", "0", "1.0, 1.0, 1.0"}};
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " scale " + c.scale);
        const fs::path folder =
            solidCubeRun("scaledforce" + std::to_string(k++),
                         std::string("input:IterativeMethod ") + c.method +
                             "\ninput:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                             "input:Mesh:ScaleExternalForce " + c.scale +
                             "\ninput:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,4\n"
                             "Postprocessing:WriteExternalForce 1\ninput:StoppingTolerance 1e-14\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                             "output:StrainComponents X Y Z YZ XZ XY\n",
                         n, 4, 2);
        writeForceFile(folder / "force.tsj", n, 4, 2, [&](std::uint64_t x, int comp) {
            return comp == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n)) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        std::string output;
        const int rc = runCheck(folder, std::string("fractions = [") + c.fractions + "]\n" + R"(
b0, n, h = 5000.0, 16, 1e-6
L = n * h
m = 0.3 / (1.3 * 0.4) + 2 / 2.6
x = (np.arange(n) + 0.5) * h
for step, s in enumerate(fractions):
    img, names, a = cells("result_%d.vti" % step)
    f = a["ExternalForce"].reshape(2, 4, n, 3)
    assert np.allclose(f[..., 0], s * b0 * np.sin(2 * np.pi * x / L), rtol=1e-6, atol=1e-3), (step, f[0, 0, :, 0])
    e = a["Strain"].reshape(2, 4, n, 9).astype(float)
    exx = s * b0 * L * np.cos(2 * np.pi * x / L) / (2 * np.pi * m)
    assert np.allclose(e[..., 0], exx, rtol=0, atol=1e-6 * abs(exx).max()), (step, e[0, 0, :, 0] - exx)
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// Under the difference operators the homogeneous cube's strain satisfies
// the discrete equilibrium of its scheme, D(m exx) + f = 0 with D the
// negative adjoint of the strain's difference of the displacement (m =
// lambda + 2 mu); the mean strain is zero. The symbol of "ForwardDifference",
// (1 - exp(-i xi h)) / h, differences a voxel with the one before it, as do
// the Q1FE vertices, so their divergence looks forward; "BackwardDifference",
// the staggered grid and the trilinear element difference with the voxel
// after it; central with central. d + f = 0 is equilibrium, div sigma + f = 0,
// with the sign it has in the continuum.
// Along x alone the eight points of Q1FE and of the hourglass element see
// the centre's strain, so neither the eight-point sum nor the stabilising
// term changes the answer.
TEST(SolverProgram, BodyForceUnderDifferenceOperatorsMeetsTheDiscreteEquilibrium)
{
    const double pi = 3.141592653589793, b0 = 5000.0;
    const std::uint64_t n = 16;
    const struct
    {
        const char* scheme;
        const char* divergence;
        const char* keys;
    } cases[] = {{"ForwardDifference", "forward", ""},   {"CentralDifference", "central", ""},
                 {"BackwardDifference", "backward", ""}, {"StaggeredGrid", "backward", ""},
                 {"TrilinearFE", "backward", ""},        {"Q1FE", "forward", ""},
                 {"Hex8RHourGlassControl", "backward", "input:Solution:HourGlassControl 0.5\n"},
                 // The closed-form operators of the difference schemes.
                 {"ForwardDifference", "forward", "input:Solution:SpecializeOperators 1\n"},
                 {"CentralDifference", "central", "input:Solution:SpecializeOperators 1\n"},
                 {"BackwardDifference", "backward", "input:Solution:SpecializeOperators 1\n"},
                 {"StaggeredGrid", "backward", "input:Solution:SpecializeOperators 1\n"},
                 {"TrilinearFE", "backward", "input:Solution:SpecializeOperators 1\n"}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + c.keys);
        const fs::path folder =
            solidCubeRun(std::string("discreteforce") + c.scheme + std::to_string(run++),
                         std::string(c.keys) + "input:Scheme " + c.scheme +
                             "\ninput:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                             "input:StoppingTolerance 1e-14\n"
                             "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                             "output:StrainComponents X Y Z YZ XZ XY\n",
                         n, 4, 2);
        writeForceFile(folder / "force.tsj", n, 4, 2, [&](std::uint64_t x, int comp) {
            return comp == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n)) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        std::string output;
        const int rc = runCheck(folder, std::string("divergence = '") + c.divergence + "'\n" + R"(
b0, n, h = 5000.0, 16, 1e-6
m = 0.3 / (1.3 * 0.4) + 2 / 2.6
x = np.arange(n)
f = b0 * np.sin(2 * np.pi * (x + 0.5) / n)
img, names, a = cells("result.vti")
e = a["Strain"].reshape(2, 4, n, 9).astype(float)
exx = e[0, 0, :, 0]
assert np.abs(e - e[:1, :1]).max() <= 1e-9 * np.abs(exx).max(), "not constant across y and z"
s = m * exx
if divergence == "backward":
    d = (s - np.roll(s, 1)) / h
elif divergence == "forward":
    d = (np.roll(s, -1) - s) / h
else:
    d = (np.roll(s, -1) - np.roll(s, 1)) / (2 * h)
assert np.abs(d + f).max() <= 1e-5 * b0, np.abs(d + f).max()
assert abs(exx.mean()) <= 1e-6 * np.abs(exx).max(), exx.mean()
# No alternating part (the central scheme's null mode).
assert abs((exx * (-1.0) ** x).sum()) <= 1e-6 * np.abs(exx).sum()
others = np.delete(e, [0], axis=3)
assert np.abs(others).max() <= 1e-9 * np.abs(exx).max(), np.abs(others).max()
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// The polarization field under a body force, in the default and the general
// (alpha, beta) scheme: the homogeneous cube's strain is the closed form of
// the continuous operator under "Basic" and meets the discrete equilibrium
// of "Q1FE" (along x its eight points see the centre's strain).
TEST(SolverProgram, BodyForceOnThePolarizationFieldInBothSchemes)
{
    const double pi = 3.141592653589793, b0 = 5000.0;
    const std::uint64_t n = 16;
    const struct
    {
        const char* scheme;
        const char* keys;
    } cases[] = {{"Basic", ""},
                 {"Basic", "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n"},
                 {"Q1FE", ""},
                 {"Q1FE", "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n"}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + c.keys);
        const fs::path folder = solidCubeRun(
            std::string("polarizationforce") + std::to_string(run++),
            std::string(c.keys) + "input:Scheme " + c.scheme +
                "\ninput:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"
                "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                "input:StoppingTolerance 1e-14\ninput:MaxIterationNumber 500\n"
                "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                "output:StrainComponents X Y Z YZ XZ XY\n",
            n, 4, 2);
        writeForceFile(folder / "force.tsj", n, 4, 2, [&](std::uint64_t x, int comp) {
            return comp == 0 ? b0 * std::sin(2 * pi * (double(x) + 0.5) / double(n)) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        std::string output;
        const int rc = runCheck(folder, std::string("scheme = '") + c.scheme + "'\n" + R"(
b0, n, h = 5000.0, 16, 1e-6
L = n * h
m = 0.3 / (1.3 * 0.4) + 2 / 2.6
x = np.arange(n)
img, names, a = cells("result.vti")
e = a["Strain"].reshape(2, 4, n, 9).astype(float)
exx = e[0, 0, :, 0]
assert np.abs(e - e[:1, :1]).max() <= 1e-9 * np.abs(exx).max(), "not constant across y and z"
if scheme == "Basic":
    closed = b0 * L * np.cos(2 * np.pi * (x + 0.5) * h / L) / (2 * np.pi * m)
    assert np.abs(exx - closed).max() <= 1e-6 * np.abs(closed).max(), np.abs(exx - closed).max()
else:
    f = b0 * np.sin(2 * np.pi * (x + 0.5) / n)
    s = m * exx
    d = (np.roll(s, -1) - s) / h
    assert np.abs(d + f).max() <= 1e-5 * b0, np.abs(d + f).max()
others = np.delete(e, [0], axis=3)
assert np.abs(others).max() <= 1e-9 * np.abs(exx).max(), np.abs(others).max()
print("ok")
)",
                                output);
        if (rc == 77)
            GTEST_SKIP() << "numpy or python3 vtk is not installed";
        EXPECT_EQ(rc, 0) << output;
    }
}

// The laminate under a body force along x (whose response has a mean stress:
// the force does not cancel within a layer) and no load, homogenised by
// BiCGSTAB under the Divergence norm and by the polarization field's fixed
// point: the stiffness is the laminate's exact one (the force's response,
// the same in the step and in every load case, is taken off with the step's
// solution), and the step's residuum div sigma + f, without a mean stress
// taken relative to the force, is rounding.
TEST(SolverProgram, BodyForceRunHomogenisesToTheExactLaminate)
{
    const double pi = 3.141592653589793;
    const struct
    {
        const char* name;
        const char* keys;
    } cases[] = {{"BiCGSTAB",
                  "input:IterativeMethod BiCGSTAB\ninput:Solution:ConvergenceNorm Divergence\n"
                  "input:Solution:CalculateResiduum 1\n"},
                 {"polarization", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder =
            laminateRun(std::string("forcelaminate") + c.name, "2",
                        std::string(c.keys) +
                            "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                            "input:MacroscopicLoad 0,0,0,0,0,0\n"
                            "output:WriteEffectiveMatrix 1\noutput:ComputeAllLoadCases 1\n"
                            "output:EquivalencePrinciple EnergyAndStrain\ninput:MacroscopicStrainIncrement 0.01\n");
        writeForceFile(folder / "force.tsj", 8, 2, 2, [&](std::uint64_t x, int comp) {
            return comp == 0 ? 0.2 * std::cos(2 * pi * (double(x) + 0.5) / 8.0) : 0.0;
        });
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const auto matrices = matricesOf(readFile(folder / "matrix.krf"));
        for (const char* principle : {"Energy", "Strain"}) {
            const std::string stiffness = std::string("Matrix:Stiffness:") + principle;
            ASSERT_TRUE(matrices.count(stiffness)) << readFile(folder / "matrix.krf");
            EXPECT_LT(maxDifference(matrices.at(stiffness), laminateStiffness()), 1e-8)
                << principle << "\n" << matrices.at(stiffness);
        }
        if (std::string(c.name) != "BiCGSTAB")
            continue;
        const std::string log = readFile(folder / "stdout.txt");
        const std::string tag = "relative Residuum = ";
        const auto at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_LT(std::stod(log.substr(at + tag.size())), 1e-5) << log.substr(at, 60);
    }
}

// Force files the run cannot use end it before the solve with their texts
// and code 1, as do the combinations the body force has no term for.
TEST(SolverProgram, ExternalForcesItCannotUseEndTheRun)
{
    struct Case
    {
        const char* what;
        std::string keys;
        const char* error;
    };
    const std::string force = "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n";
    const Case cases[] = {
        {"no file", "input:Mesh:ExternalForce 1\n", "\nExternal force file not specified but necessary.\n\n"},
        {"other extension", "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.dat\n",
         "\nExternal force file has 0 components.\n\n"},
        {"stress unknown", force + "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n", "falsch\n"},
        {"discretisation", force + "input:Scheme Helmholtz\n", "~(input/Scheme) is not available yet"},
        // A force scaled to nothing in the first step could not grow again:
        // the step of no length that would do it is refused with its times.
        {"scaled to zero", force + "input:Mesh:ScaleExternalForce 1\ninput:SolverTimeStepType UserDefined\n"
                                   "input:SolverTimeSteps 0,0,1\n",
         "~The value '0,0,1' of input/SolverTimeSteps in "},
        // MINRES and LSQR solve load cases only, and a force loads the step.
        {"MINRES", force + "input:IterativeMethod MINRES\n",
         "~The solution of the load steps with MINRES (input/IterativeMethod) is not available yet"},
        // The deformation gradient's closed-form operators have no force term.
        {"deformation gradient, closed form",
         force + "input:PrimaryUnknown DeformationGradient\ninput:ProblemFormulation DeformationGradient\n"
                 "input:TypeOfDeformation Large\ninput:MacroscopicLoad 1,0,0,0,1,0,0,0,1\n"
                 "input:Solution:SpecializeOperators 1\n",
         "~Psi0OperatorSpecialized is not implemented yet"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = solidCubeRun("force" + std::to_string(n++), c.keys, 4, 2, 2);
        writeForceFile(folder / "force.tsj", 4, 2, 2, [](std::uint64_t, int) { return 1.0; });
        std::ofstream(folder / "force.dat") << "1 2 3\n";
        EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1);
        const std::string err = readFile(folder / "error.txt");
        if (c.error[0] == '~') {
            EXPECT_NE(err.find(c.error + 1), std::string::npos) << err;
        }
        else
            EXPECT_EQ(err, c.error);
    }
}

// A pure homogenisation run writes one field file per load case, named by
// its suffix, with the load case's strain (the shear case's engineering
// 0.01 as the tensor's 0.005), and no step file or lock.
TEST(SolverProgram, LoadCasesWriteTheirOwnFieldFiles)
{
    const fs::path folder = solidCubeRun("loadcasefiles",
                                         "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 1,6\n"
                                         "output:ComputeAllLoadCases 0\ninput:MacroscopicStrainIncrement 0.01\n"
                                         "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                                         "output:StrainComponents X XY\n",
                                         4, 3, 2);
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    EXPECT_FALSE(fs::exists(folder / "result.vti"));
    EXPECT_FALSE(fs::exists(folder / "outputLock"));
    const std::pair<const char*, std::array<double, 2>> cases[] = {{"result_xx.vti", {0.01, 0.0}},
                                                                    {"result_xy.vti", {0.0, 0.005}}};
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(folder / name));
        tessaro::fft::VtiReader xx((folder / name).string()), xy((folder / name).string());
        xx.readField("StrainXX");
        xy.readField("StrainXY");
        for (std::uint64_t x = 0; x < 4; ++x) {
            EXPECT_NEAR(xx.getValue<double>(0, x, 2, 1), expected[0], 1e-9);
            EXPECT_NEAR(xy.getValue<double>(0, x, 1, 0), expected[1], 1e-9);
        }
    }
}

// A force file on a grid half as fine along x is refined onto the solver
// grid: each voxel takes its parent's force, as the written field shows.
TEST(SolverProgram, CoarserForceFileIsRefinedOntoTheGrid)
{
    const fs::path folder =
        solidCubeRun("coarseforce",
                     "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                     "Postprocessing:WriteExternalForce 1\n"
                     "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n",
                     8, 2, 2);
    writeForceFile(folder / "force.tsj", 4, 2, 2,
                   [](std::uint64_t x, int c) { return c == 1 ? 100.0 * double(x + 1) : 0.0; });
    ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
    tessaro::fft::VtiReader reader((folder / "result.vti").string());
    reader.readField("ExternalForce");
    for (std::uint64_t x = 0; x < 8; ++x) {
        EXPECT_EQ(reader.getValue<double>(1, x, 1, 0), 100.0 * double(x / 2 + 1)) << x;
        EXPECT_EQ(reader.getValue<double>(0, x, 0, 1), 0.0) << x;
    }
}

// An estimate with an external force reads no force file and counts the
// force (3 components) and its strain (6 components) on the padded 16^3
// grid: 9 * 16 * 16 * 18 * 8 bytes = 324 KB more.
TEST(SolverProgram, EstimateCountsTheExternalForce)
{
    std::map<bool, long> estimates;
    for (bool force : {false, true}) {
        const fs::path folder =
            twoPhaseRun(std::string("estimateForce") + (force ? "1" : "0"), "VOX", "2", kTwoIsotropicPhases,
                        std::string("input:EstimateMemory 1\noutput:ComputeAllLoadCases 1\n"
                                    "output:WriteEffectiveMatrix 1\ninput:IterativeMethod CG\ninput:Scheme Basic\n") +
                            (force ? "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile missing.tsj\n" : ""),
                        16);
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "console.err");
        const std::string log = readFile(folder / "stdout.txt");
        const std::string tag = "###EstimatedMemoryRequirement### ";
        const auto at = log.find(tag);
        ASSERT_NE(at, std::string::npos) << log;
        estimates[force] = std::stol(log.substr(at + tag.size()));
    }
    EXPECT_EQ(estimates[true] - estimates[false], 324);
}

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
