// The solver program on its arguments and decks: the bounds, the echo and the
// memory estimates, and the decks, materials and arguments it refuses.

#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::Matrix6;
using tessaro::fft::testing::isotropicStiffness;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;
using tessaro::fft::testing::runProgram;
using tessaro::fft::testing::twoPhaseRun;
using tessaro::fft::testing::writeTwoPhaseStructure;
using tessaro::fft::testing::xmlDeckOf;
using tessaro::fft::testing::kDeckKeys;
using tessaro::fft::testing::kTwoIsotropicPhases;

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

// Only the word "dynamic" itself makes the dynamic geometry, whose
// constructor announces itself; "Dynamic" keeps the static one.
TEST(SolverProgram, OnlyTheLowerCaseWordMakesTheGeometryDynamic)
{
    const std::pair<const char*, bool> cases[] = {{"dynamic", true}, {"Dynamic", false}};
    for (const auto& [word, dynamic] : cases) {
        const fs::path folder = twoPhaseRun(std::string("geometry") + word, "Voigt", "1", kTwoIsotropicPhases,
                                            std::string("input:mesh:Geometry ") + word + "\n");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "console.err");
        const bool announced =
            readFile(folder / "stdout.txt").find("(Geometry) DynamicGeometry Constructor called.\n") != std::string::npos;
        EXPECT_EQ(announced, dynamic) << word;
    }
}

// A rigid phase has no Voigt stiffness and a soft one no Reuss compliance:
// each bound is then only the zero matrix of its other form. The rigid
// phase takes the stress formulation: the strain formulation refuses it
// also when only bounds are asked for.
TEST(SolverProgram, RigidOrSoftPhaseGivesOnlyAZeroBound)
{
    const struct
    {
        const char* type;
        const char* parameters;
        const char* method;
        const char* matrix;
        const char* formulation;
    } cases[] = {
        {"RIGID", "", "Voigt", "Matrix:Compliance:Voigt",
         "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"},
        {"SOFT", "<p>0.05</p>", "Reuss", "Matrix:Stiffness:Reuss", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const fs::path folder = fs::absolute(c.type);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst");
        std::ofstream(folder / "deck.xml") << xmlDeckOf(
            std::string(kDeckKeys) + c.formulation + "input:MethodList " + c.method + "\n",
            materialBlock(0, "LE", "<E>1</E><nu>0.25</nu>") + materialBlock(1, c.type, c.parameters));
        ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "console.err");
        const std::string text = readFile(folder / "matrix.krf");
        const auto matrices = matricesOf(text);
        ASSERT_EQ(matrices.size(), 1u) << text;
        ASSERT_TRUE(matrices.count(c.matrix)) << text;
        EXPECT_EQ(maxDifference(matrices.at(c.matrix), Matrix6::Zero()), 0.0);
    }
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
// (".hht") whose displacement is written as single temperature fields in
// kelvin (value times the deck's scale plus 273.15); any other law keeps
// ".zur" and the displacement vector.
TEST(SolverProgram, HeatConductorsNameTheirFieldFilesHht)
{
    const char* const heat = "<kappa1>1</kappa1><kappa2>1</kappa2>";
    const struct
    {
        const char* name;
        const char* code;
        const char* parameters;
        const char* keys;
        const char* extension;
        const char* fields;
        // x and y components at voxel (0, 0, 0).
        float x, y;
    } cases[] = {
        // u_x = 0.01 h (0 - n/2) is a few nanometres.
        {"heat", "LHTI", heat, "", ".hht", "TemperatureX,TemperatureY,TemperatureZ,TemperatureMagnitude", 273.15f,
         273.15f},
        // Scaled by TemperatureDiff / (h n): 0.01 (0 - n/2) h 2 / (h n) = -0.01.
        {"heatScaled", "LHTI", heat, "output:ScaleTemperature 1\noutput:TemperatureDiff 2,4,6\n", ".hht",
         "TemperatureX,TemperatureY,TemperatureZ,TemperatureMagnitude", 273.14f, 273.15f},
        {"neoHooke", "NH", "<E>1</E><nu>0.3</nu>", "", ".zur", "Displacement,DisplacementMagnitude", 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::absolute(c.name);
        fs::create_directories(folder);
        writeTwoPhaseStructure(folder / "structure.tst");
        std::ofstream(folder / "deck.xml") << xmlDeckOf(
            std::string(c.keys) +
                "input:TypeOfDeformation Large\ninput:ProblemFormulation DeformationGradient\n"
                "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 1.01,0,0,0,1,0,0,0,1\n"
                "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\ninput:MethodList VOX\n"
                "output:WriteZurFile 1\noutput:SolutionOutputFile result.zur\n"
                "output:DisplacementComponents X Y Z L\n" +
                std::string(kDeckKeys) + "input:NumberOfThreads 1\n",
            materialBlock(0, c.code, c.parameters) + materialBlock(1, c.code, c.parameters));
        ASSERT_EQ(runProgram(folder, {(folder / "deck.xml").string()}), 0) << readFile(folder / "console.err");
        const fs::path file = folder / (std::string("result") + c.extension);
        EXPECT_TRUE(fs::exists(file));
        const char* other = std::string(c.extension) == ".hht" ? "result.zur" : "result.hht";
        EXPECT_FALSE(fs::exists(folder / other));

        // The header's lines up to the blank ones: a key in 16 columns.
        const std::string raw = readFile(file);
        std::map<std::string, std::string> header;
        std::istringstream lines(raw.substr(0, raw.find("\n\n\n")));
        for (std::string line; std::getline(lines, line);) {
            std::string key = line.substr(0, std::min<std::size_t>(16, line.size()));
            key.erase(key.find_last_not_of(' ') + 1);
            header[key] = line.size() > 16 ? line.substr(16) : "";
        }
        const std::string names = header["NamesOfImages"];
        const std::size_t first = names.find(c.fields);
        ASSERT_NE(first, std::string::npos) << names;
        EXPECT_EQ(names.substr(first), c.fields);

        // Each field is stored whole, its components voxel by voxel.
        std::vector<std::size_t> counts;
        std::istringstream entries(header["EntriesOfImages"]);
        for (std::string e; std::getline(entries, e, ',');)
            counts.push_back(std::stoul(e));
        const std::size_t total = std::accumulate(counts.begin(), counts.end(), std::size_t(0));
        const std::size_t start = std::stoul(header["HeaderLength"]);
        const std::size_t voxels = (raw.size() - start) / 4 / total;
        const std::size_t before = std::count(names.begin(), names.begin() + first, ',');
        std::size_t offset = 0;
        for (std::size_t i = 0; i < before; ++i)
            offset += counts[i] * voxels;
        const auto valueAt = [&](std::size_t index) {
            float v = -1.0f;
            std::memcpy(&v, raw.data() + start + 4 * index, 4);
            return v;
        };
        EXPECT_NEAR(valueAt(offset), c.x, 1e-4f);
        EXPECT_NEAR(valueAt(offset + (counts[before] == 1 ? voxels : 1)), c.y, 1e-4f);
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
        // Without a voxel solve the checks still run: the bounds are then all the run gives.
        {"damageVoigtOnly", "input:MethodList Voigt\nPostprocessing:VoigtReussBounds 1\n", le + damage, 0,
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
    const std::string solved = readFile(folder / "stdout.txt");
    EXPECT_EQ(solved.find("###EstimatedMemoryRequirement###"), std::string::npos) << solved;
    EXPECT_EQ(solved.find("Currently occupying"), std::string::npos) << solved;
    // So does BiCGSTAB with its own work fields.
    const fs::path other = twoPhaseRun("solveOther", "VOX", "2", kTwoIsotropicPhases,
                                       "output:ComputeAllLoadCases 1\noutput:WriteEffectiveMatrix 1\n"
                                       "input:IterativeMethod BiCGSTAB\n");
    EXPECT_EQ(runProgram(other, {(other / "deck.pde").string()}), 0) << readFile(other / "error.txt");
    EXPECT_FALSE(fs::exists(other / "error.txt"));
    EXPECT_NE(readFile(other / "matrix.krf").find("Matrix:Stiffness:Energy:1  "), std::string::npos);
}

// A run whose solution fields do not fit in the memory it may use ends with
// the memory message and code 1 (the address space limited by the shell).
TEST(SolverProgram, ExhaustedMemoryEndsTheRunWithItsMessage)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit the limited address space";
#endif
    const fs::path folder = twoPhaseRun("memory", "VOX", "1", kTwoIsotropicPhases,
                                        "output:ComputeAllLoadCases 1\noutput:WriteEffectiveMatrix 1\n"
                                        "input:Mesh:ResamplingResolutionX 256\ninput:Mesh:ResamplingResolutionY 256\n"
                                        "input:Mesh:ResamplingResolutionZ 256\ninput:Mesh:ResamplingMode Naive\n");
    // One strain field of 256^3 voxels takes 800 MB.
    const std::string command =
        std::string("ulimit -v 700000 && exec ") + SOLVER_PROGRAM + " " + (folder / "deck.pde").string();
    EXPECT_EQ(runProgram(folder, {"-c", command}, "/bin/sh"), 1) << readFile(folder / "console.err");
    const std::string message = "Memory allocation failed. You do not have enough free memory. Please close some "
                                "applications and try again.\n";
    EXPECT_EQ(readFile(folder / "console.err"), message);
    EXPECT_EQ(readFile(folder / "error.txt"), message);
    EXPECT_EQ(readFile(folder / "stdout.txt").find("<LogMap>"), std::string::npos);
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
        // an orientation file cannot run (the message set off by empty lines,
        // as those of the external force).
        {"Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.25\nType1 TransverseIsotropic\n"
         "YoungInDirection1 10\nYoungOrthogonal1 2\nPoissonsParallel1 0.3\nPoissonsOrthogonal1 0.4\nShear1 1\n",
         "\nOrientation file (*.tof) not specified but necessary for anisotropic material parameters.\n\n"},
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

}  // namespace
