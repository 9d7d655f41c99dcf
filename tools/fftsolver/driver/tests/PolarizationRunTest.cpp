// Runs of the polarization and eigenstrain formulations through the solver
// program, against closed forms and against the strain and stress
// formulations of the same cells.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::Matrix6;
using tessaro::fft::testing::isotropicStiffness;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::maxDifference;
using Structure = tessaro::fft::ColorImage<unsigned char>;

int runProgram(const fs::path& folder, const std::string& deckName)
{
    return tessaro::fft::testing::runSolverDeck(folder, folder / deckName);
}

const char* const kBaseKeys =
    "input:GeometryDescriptionFile structure.tst\n"
    "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
    "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\n"
    "output:Verbose 1\ninput:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
    "input:MaxIterationNumber 3000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-13\n"
    "input:EstimateMemory 0\noutput:SaveRestartFile restart.zuz\noutput:WriteEffectiveMatrix 1\n"
    "output:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 1\n"
    "output:ComputeLoadCaseList none\noutput:StressComponents X\noutput:StrainComponents X\n"
    "output:DisplacementComponents L\noutput:EquivalencePrinciple EnergyAndStrain\n"
    "output:WriteSolutionVtk 0\noutput:WriteZurFile 0\ninput:MethodList VOX\n"
    "input:MacroscopicLoadType Constant\ninput:MacroscopicLoad 0,0,0,0,0,0\n"
    "input:MacroscopicStrainIncrement 0.01\ninput:MacroscopicStressIncrement 0.01\n"
    "Postprocessing:EffectiveMatrixPrecision 17\n";

// The unknown and load keys of each formulation.
const std::map<std::string, std::string> kFormulation = {
    {"Strain", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Strain\n"},
    {"Stress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"},
    {"Polarization", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"},
    {"Eigenstrain", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Stress\n"},
};

// A run folder with the structure, the material file and the deck (the
// extra keys first: the first of repeated keys wins).
fs::path makeRun(const std::string& name, const Structure& structure, const std::string& materials,
                 const std::string& formulation, const std::string& keys = "", const std::string& threads = "2")
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    structure.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "materials.cff") << materials;
    std::ofstream(folder / "deck.pde") << keys << kFormulation.at(formulation) << "input:NumberOfThreads " << threads
                                       << "\n"
                                       << kBaseKeys << "input:MaterParamValues:MaterParamFile materials.cff\n";
    return folder;
}

// The same as an ".xml" deck with the material blocks inline (phases the
// material file cannot name): each key's parts below the first become
// nested elements.
fs::path makeXmlRun(const std::string& name, const Structure& structure, const std::string& materialBlocks,
                    const std::string& formulation, const std::string& keys)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    structure.exportTst((folder / "structure.tst").string());
    std::istringstream lines(keys + kFormulation.at(formulation) + "input:NumberOfThreads 2\n" + kBaseKeys);
    std::map<std::string, std::string> sections;
    std::map<std::string, bool> seen;
    for (std::string line; std::getline(lines, line);) {
        const std::string path = line.substr(0, line.find(' ')), value = line.substr(line.find(' ') + 1);
        if (seen[path])
            continue;
        seen[path] = true;
        std::vector<std::string> parts;
        std::istringstream split(path);
        for (std::string part; std::getline(split, part, ':');)
            parts.push_back(part);
        std::string element = value;
        for (std::size_t i = parts.size(); i-- > 1;)
            element = "<" + parts[i] + ">" + element + "</" + parts[i] + ">";
        sections[parts[0]] += element;
    }
    sections["input"] += "<MaterialData><MaterParamFile>unused.xml</MaterParamFile><Material>" + materialBlocks +
        "</Material></MaterialData>";
    std::string xml = "<kestrane>";
    for (const auto& [section, elements] : sections)
        xml += "<" + section + ">" + elements + "</" + section + ">";
    std::ofstream(folder / "deck.xml") << xml << "</kestrane>";
    return folder;
}

// Runs the deck and returns its matrices, failing the test on a failed run.
std::map<std::string, Matrix6> solvedMatrices(const fs::path& folder, const std::string& deckName = "deck.pde")
{
    const int code = runProgram(folder, deckName);
    EXPECT_EQ(code, 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
    return matricesOf(readFile(folder / "matrix.krf"));
}

Structure filled(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                 const std::function<unsigned char(std::uint64_t, std::uint64_t, std::uint64_t)>& colour)
{
    Structure image(nx, ny, nz, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < nx; ++x)
        for (std::uint64_t y = 0; y < ny; ++y)
            for (std::uint64_t z = 0; z < nz; ++z)
                image.at(x, y, z) = colour(x, y, z);
    return image;
}

// x-layers 4 + 4 of (E 1, nu 0.3) and (E 10, nu 0.2).
Structure laminate()
{
    return filled(8, 2, 2, [](std::uint64_t x, std::uint64_t, std::uint64_t) { return x < 4 ? 0 : 1; });
}

const char* const kLaminatePhases = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                    "Type1 Isotropic\nYoung1 10\nPoisson1 0.2\n";

// The laminate's exact stiffness (M = lambda + 2 mu, r = <lambda / M>):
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

// The stiffness and compliance blocks of a file, whichever is computed first.
struct Pair
{
    Matrix6 stiffness, compliance;
};

Pair pairOf(const std::map<std::string, Matrix6>& m, const std::string& principle)
{
    const std::string s = "Matrix:Stiffness:" + principle, c = "Matrix:Compliance:" + principle;
    EXPECT_TRUE(m.count(s) && m.count(c)) << principle;
    if (!m.count(s) || !m.count(c))
        return {Matrix6::Constant(std::nan("")), Matrix6::Constant(std::nan(""))};
    return {m.at(s), m.at(c)};
}

// A homogeneous cube is solved by the first step in both formulations (the
// reference medium is the material), with one point per voxel and with the
// eight of the trilinear elements: the step and the load case end in their
// first iteration with the exact stiffness or compliance, and the averages
// are the load and its response.
TEST(PolarizationRun, HomogeneousCubeIsExactAfterOneIteration)
{
    const Structure cube = filled(8, 8, 8, [](auto, auto, auto) { return 0; });
    const Matrix6 c = isotropicStiffness(1.0, 0.3);
    const struct
    {
        const char* formulation;
        const char* load;
        const char* primary;
        const char* dual;
        const char* matrix;
        Matrix6 exact;
    } cases[] = {
        {"Polarization", "input:MacroscopicStrain 0.01,0,0,0,0,0\n", "Strain", "Stress", "Matrix:Stiffness:", c},
        {"Eigenstrain", "input:MacroscopicStress 0.01,0,0,0,0,0\n", "Stress", "Strain",
         "Matrix:Compliance:", c.inverse()},
    };
    for (const auto& k : cases)
        for (const std::string scheme : {"Basic", "Q1FE"}) {
            SCOPED_TRACE(std::string(k.formulation) + " " + scheme);
            const fs::path folder = makeRun(std::string("cube") + k.formulation + scheme, cube,
                                            "Materials 1\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n", k.formulation,
                                            std::string(k.load) + "input:Scheme " + scheme +
                                                "\n"
                                                "input:MacroscopicLoad 0.01,0,0,0,0,0\n"
                                                "output:ComputeAllLoadCases 0\n"
                                                "output:ComputeLoadCaseList 1\n"
                                                "output:AverageStrainStress 1\n");
            const auto matrices = solvedMatrices(folder);
            const std::string log = readFile(folder / "stdout.txt");
            std::size_t iterations = 0;
            for (auto at = log.find("Iteration "); at != std::string::npos; at = log.find("Iteration ", at + 1))
                ++iterations;
            EXPECT_EQ(iterations, 2u) << log;
            const std::string energy = std::string(k.matrix) + "Energy", strain = std::string(k.matrix) + "Strain";
            ASSERT_TRUE(matrices.count(energy) && matrices.count(strain)) << readFile(folder / "matrix.krf");
            EXPECT_NEAR(matrices.at(energy)(0, 0), k.exact(0, 0), 1e-12);
            for (int col = 0; col < 6; ++col)
                EXPECT_NEAR(matrices.at(strain)(0, col), k.exact(0, col), 1e-12) << col;
            const std::string text = readFile(folder / "matrix.krf");
            const std::vector<double> primary = lineValues(text, std::string("Vector:Average") + k.primary);
            const std::vector<double> dual = lineValues(text, std::string("Vector:Average") + k.dual);
            ASSERT_EQ(primary.size(), 6u) << text;
            ASSERT_EQ(dual.size(), 6u) << text;
            const Eigen::Matrix<double, 6, 1> load = (Eigen::Matrix<double, 6, 1>() << 0.01, 0, 0, 0, 0, 0).finished();
            const Eigen::Matrix<double, 6, 1> response = std::string(k.formulation) == "Polarization"
                ? Eigen::Matrix<double, 6, 1>(c * load)
                : Eigen::Matrix<double, 6, 1>(c.inverse() * load);
            for (int m = 0; m < 6; ++m) {
                EXPECT_NEAR(primary[std::size_t(m)], load(m), 1e-12) << m;
                EXPECT_NEAR(dual[std::size_t(m)], response(m), 1e-12) << m;
            }
        }
}

// The laminate's six load cases give its exact stiffness in both
// formulations, by energy and by strain, and the strain formulation's
// matrices, under loads of the strain (stress) and of the polarization
// (eigenstrain) mean; the general (alpha, beta) scheme converges to the
// same; one and four threads write the same file.
TEST(PolarizationRun, LaminateLoadCasesGiveItsExactStiffness)
{
    const Matrix6 exact = laminateStiffness();
    // The relative change of the field's norm misses a slowly decaying
    // component orthogonal to the solution: the general scheme stops on the
    // equilibrium residuum.
    const char* const kGeneral = "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n"
                                 "input:Solution:ConvergenceNorm Divergence\ninput:StoppingTolerance 1e-12\n";
    const auto reference = solvedMatrices(makeRun("laminateStrain", laminate(), kLaminatePhases, "Strain"));
    const struct
    {
        const char* name;
        const char* formulation;
        const char* keys;
        const char* threads;
        bool asStrainScheme;  // the strain scheme's fixed point to 1e-9
    } cases[] = {
        {"laminatePolarization1", "Polarization", "", "1", true},
        {"laminatePolarization4", "Polarization", "", "4", true},
        {"laminateEigenstrain1", "Eigenstrain", "", "1", true},
        {"laminateEigenstrain4", "Eigenstrain", "", "4", true},
        {"laminatePolarizationGeneral", "Polarization", kGeneral, "2", false},
        {"laminateEigenstrainGeneral", "Eigenstrain", kGeneral, "2", false},
        // Loads of the unknown's mean: the tensor from the measured means.
        {"laminatePolarizationLoads", "Polarization",
         "input:ProblemFormulation Polarization\ninput:Solution:MacroscopicPolarizationIncrement 0.01\n", "2", true},
        {"laminateEigenstrainLoads", "Eigenstrain",
         "input:ProblemFormulation Eigenstrain\ninput:Solution:MacroscopicEigenstrainIncrement 0.01\n", "2", true},
    };
    std::map<std::string, std::string> files;
    std::map<std::string, std::size_t> iterations;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path folder = makeRun(k.name, laminate(), kLaminatePhases, k.formulation, k.keys, k.threads);
        const auto matrices = solvedMatrices(folder);
        files[k.name] = readFile(folder / "matrix.krf");
        const std::string log = readFile(folder / "stdout.txt");
        for (auto at = log.find("Iteration "); at != std::string::npos; at = log.find("Iteration ", at + 1))
            ++iterations[k.name];
        // Runs under loads of the unknown's mean echo that load.
        for (const char* load : {"MacroscopicPolarization", "MacroscopicEigenstrain"})
            if (std::string(k.keys).find(std::string(load) + "Increment") != std::string::npos) {
                EXPECT_NE(log.find(std::string(load) + ": "), std::string::npos) << load;
            }
        for (const char* principle : {"Energy", "Strain"}) {
            SCOPED_TRACE(principle);
            const Pair got = pairOf(matrices, principle), strain = pairOf(reference, principle);
            EXPECT_LT(maxDifference(got.stiffness, exact), 1e-6) << got.stiffness;
            EXPECT_LT(maxDifference(got.compliance, exact.inverse()), 1e-6) << got.compliance;
            if (k.asStrainScheme) {
                EXPECT_LT(maxDifference(got.stiffness, strain.stiffness), 1e-9);
            }
        }
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find(".zuz"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(files["laminatePolarization1"], files["laminatePolarization4"]);
    EXPECT_EQ(files["laminateEigenstrain1"], files["laminateEigenstrain4"]);
    // The general scheme iterates otherwise than the default one.
    EXPECT_NE(iterations["laminatePolarizationGeneral"], iterations["laminatePolarization1"]);
    EXPECT_NE(iterations["laminateEigenstrainGeneral"], iterations["laminateEigenstrain1"]);
}

// The general scheme keeps the transform of its unknown beside it. A step
// after load cases starts from the step before reloaded from its file, and
// the kept transform is made again from it: the second step then iterates
// exactly as in the run without load cases.
TEST(PolarizationRun, GeneralSchemeStepAfterLoadCasesIteratesAsWithout)
{
    const std::string keys = "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n"
                             "input:Solution:ConvergenceNorm Divergence\ninput:StoppingTolerance 1e-10\n"
                             "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                             "input:Solution:Extrapolation None\n"
                             "input:MacroscopicLoadType LinearInterpolation\n"
                             "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.01,0,0,0,0,0;2,0.02,0,0,0,0,0\n";
    // The iterations of the second step: from its header to its first load
    // case or the end of the log.
    const auto secondStepIterations = [](const std::string& log) {
        const std::size_t begin = log.find("Timestep = 2");
        EXPECT_NE(begin, std::string::npos) << log;
        const std::size_t end = log.find("Loadcase = ", begin);
        std::size_t count = 0;
        for (auto at = log.find("Iteration ", begin); at < end; at = log.find("Iteration ", at + 1))
            ++count;
        return count;
    };
    for (const char* formulation : {"Polarization", "Eigenstrain"}) {
        SCOPED_TRACE(formulation);
        std::map<bool, std::size_t> iterations;
        for (const bool cases : {false, true}) {
            const fs::path folder =
                makeRun(std::string("generalSteps") + formulation + (cases ? "Cases" : ""), laminate(),
                        kLaminatePhases, formulation,
                        keys + (cases ? "" : "output:WriteEffectiveMatrix 0\noutput:AverageStrainStress 1\n"));
            ASSERT_EQ(runProgram(folder, "deck.pde"), 0) << readFile(folder / "console.err");
            iterations[cases] = secondStepIterations(readFile(folder / "stdout.txt"));
        }
        EXPECT_GT(iterations[false], 1u);
        EXPECT_EQ(iterations[true], iterations[false]);
    }
}

// A 16^3 random two-phase grid: the fixed points of the polarization and the
// strain scheme are one solution, those of the eigenstrain and the stress
// scheme another (the Basic operator leaves the unpaired Nyquist
// coefficients of the strain, resp. of the stress, at zero).
TEST(PolarizationRun, RandomGridAgreesWithTheStrainAndStressSchemes)
{
    std::mt19937 random(20261219);
    std::bernoulli_distribution stiff(0.3);
    std::vector<unsigned char> colours(16 * 16 * 16);
    for (unsigned char& c : colours)
        c = stiff(random) ? 1 : 0;
    const Structure grid = filled(
        16, 16, 16, [&](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return colours[(x * 16 + y) * 16 + z]; });
    const std::string keys = "input:StoppingTolerance 1e-12\noutput:ComputeAllLoadCases 0\n"
                             "output:ComputeLoadCaseList 1,4\noutput:EquivalencePrinciple Strain\n";
    for (const auto& [unknown, known] : {std::pair<const char*, const char*> {"Polarization", "Strain"},
                                         std::pair<const char*, const char*> {"Eigenstrain", "Stress"}}) {
        SCOPED_TRACE(unknown);
        const std::string matrix = std::string(unknown) == "Polarization" ? "Matrix:Stiffness:Strain"
                                                                          : "Matrix:Compliance:Strain";
        const auto expected = solvedMatrices(
            makeRun(std::string("random") + known, grid, kLaminatePhases, known, keys));
        const auto got = solvedMatrices(makeRun(std::string("random") + unknown, grid, kLaminatePhases, unknown, keys));
        ASSERT_TRUE(expected.count(matrix) && got.count(matrix));
        for (int row : {0, 3})
            for (int col = 0; col < 6; ++col)
                EXPECT_NEAR(got.at(matrix)(row, col), expected.at(matrix)(row, col),
                            1e-6 * std::abs(expected.at(matrix)(row, row)))
                    << row << " " << col;
    }
}

// Phases of no stiffness and of no compliance, where the formulation has a
// finite response for them: a pore layer under the polarization scheme
// leaves the solid layer's plane-stress stiffness over half the cell; a
// rigid layer under the eigenstrain scheme leaves the soft layer's
// constrained compliances over half the cell. The other way round the
// layers answer through their own responses: a rigid layer under the
// polarization scheme leaves the solid layer all the strain across, a
// pore under the eigenstrain scheme doubles the solid layer's stress.
TEST(PolarizationRun, PoreAndRigidLayers)
{
    const double e = 1.0, nu = 0.3, lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
    const std::string solid = materialBlock(0, "LE", "<E>1</E><nu>0.3</nu>");
    {
        const fs::path folder = makeXmlRun("poreLayer", laminate(), solid + materialBlock(1, "SOFT", ""),
                                           "Polarization",
                                           "output:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList 2,4\n"
                                           "input:StoppingTolerance 1e-12\n");
        const auto matrices = solvedMatrices(folder, "deck.xml");
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Strain")) << readFile(folder / "matrix.krf");
        const Matrix6& c = matrices.at("Matrix:Stiffness:Strain");
        EXPECT_NEAR(c(1, 1), 0.5 * e / (1 - nu * nu), 1e-6);
        EXPECT_NEAR(c(1, 2), 0.5 * nu * e / (1 - nu * nu), 1e-6);
        EXPECT_NEAR(c(1, 0), 0.0, 1e-6);
        EXPECT_NEAR(c(3, 3), 0.5 * mu, 1e-6);
    }
    {
        const fs::path folder = makeXmlRun("rigidLayer", laminate(), solid + materialBlock(1, "RIGID", ""),
                                           "Eigenstrain",
                                           "output:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList 1,5\n"
                                           "input:StoppingTolerance 1e-12\n");
        const auto matrices = solvedMatrices(folder, "deck.xml");
        ASSERT_TRUE(matrices.count("Matrix:Compliance:Strain")) << readFile(folder / "matrix.krf");
        const Matrix6& s = matrices.at("Matrix:Compliance:Strain");
        EXPECT_NEAR(s(0, 0), 0.5 / (lambda + 2 * mu), 1e-6);
        EXPECT_NEAR(s(0, 1), 0.0, 1e-6);
        EXPECT_NEAR(s(4, 4), 0.5 / mu, 1e-6);
    }
    {
        // The solid layer takes all the strain across the layers.
        const fs::path folder = makeXmlRun("rigidLayerPolarization", laminate(),
                                           solid + materialBlock(1, "RIGID", ""), "Polarization",
                                           "output:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList 1,5\n"
                                           "input:StoppingTolerance 1e-12\n");
        const auto matrices = solvedMatrices(folder, "deck.xml");
        ASSERT_TRUE(matrices.count("Matrix:Stiffness:Strain")) << readFile(folder / "matrix.krf");
        const Matrix6& c = matrices.at("Matrix:Stiffness:Strain");
        EXPECT_NEAR(c(0, 0), 2 * (lambda + 2 * mu), 1e-6);
        EXPECT_NEAR(c(4, 0), 0.0, 1e-6);
        EXPECT_NEAR(c(4, 4), 2 * mu, 1e-6);
    }
    {
        // The pore carries no stress: the solid layer's in-plane stress is
        // twice the mean, in plane stress.
        const fs::path folder = makeXmlRun("poreLayerEigenstrain", laminate(), solid + materialBlock(1, "SOFT", ""),
                                           "Eigenstrain",
                                           "output:ComputeAllLoadCases 0\noutput:ComputeLoadCaseList 2,4\n"
                                           "input:StoppingTolerance 1e-12\n");
        const auto matrices = solvedMatrices(folder, "deck.xml");
        ASSERT_TRUE(matrices.count("Matrix:Compliance:Strain")) << readFile(folder / "matrix.krf");
        const Matrix6& s = matrices.at("Matrix:Compliance:Strain");
        EXPECT_NEAR(s(1, 1), 2 / e, 1e-6);
        EXPECT_NEAR(s(1, 2), -2 * nu / e, 1e-6);
        EXPECT_NEAR(s(3, 3), 2 / mu, 1e-6);
    }
}

// The laminate's second colour has no material: the run ends before the
// solve, naming the colour.
TEST(PolarizationRun, ColourWithoutMaterialIsNamed)
{
    for (const char* formulation : {"Polarization", "Eigenstrain"}) {
        SCOPED_TRACE(formulation);
        const fs::path folder = makeRun(std::string("missingColour") + formulation, laminate(),
                                        "Materials 1\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n", formulation);
        EXPECT_EQ(runProgram(folder, "deck.pde"), 1);
        EXPECT_NE(readFile(folder / "console.err")
                      .find("Not for all colors are the material parameters defined! Color 1 has none.\n"),
                  std::string::npos)
            << readFile(folder / "console.err");
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
    }
}

}  // namespace

namespace {

// The thermal blocks of a matrix file as Voigt vectors (the first three
// entries of the symmetric-tensor rows).
Eigen::Matrix<double, 6, 1> thermalVector(const std::map<std::string, Matrix6>& m, const std::string& key)
{
    Eigen::Matrix<double, 6, 1> v = Eigen::Matrix<double, 6, 1>::Constant(std::nan(""));
    if (!m.count(key))
        return v;
    const Matrix6& t = m.at(key);
    v << t(0, 0), t(1, 1), t(2, 2), t(1, 2), t(0, 2), t(0, 1);
    return v;
}

// The thermal load case: a homogeneous cube with an isotropic expansion
// alpha gives the thermal stress -C alpha and the expansion alpha per unit
// temperature change; the laminate of two expanding phases gives the
// two-phase closed form alpha* = <alpha> + (S* - <S>) (S1 - S2)^-1
// (alpha1 - alpha2), S* the laminate's compliance, and -C* alpha* as
// thermal stress; in both formulations.
TEST(PolarizationRun, ThermalLoadCaseGivesTheEffectiveExpansion)
{
    using Vector6 = Eigen::Matrix<double, 6, 1>;
    const auto expansion = [](double a) { return (Vector6() << a, a, a, 0, 0, 0).finished(); };
    // Each case starts from the one before; the equilibrium residuum, not
    // the change of the field's norm, tells when the last shear case has
    // left the thermal one.
    const std::string keys = "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n"
                             "input:Solution:ConvergenceNorm Divergence\ninput:StoppingTolerance 1e-9\n";
    struct Case
    {
        const char* name;
        Structure structure;
        std::string materials;
        std::string keys;
        Matrix6 stiffness;
        Vector6 alpha;
        double tolerance;
    };
    const Matrix6 c1 = isotropicStiffness(1.0, 0.3), c2 = isotropicStiffness(10.0, 0.2);
    const Vector6 a1 = expansion(1e-5), a2 = expansion(2e-6);
    const Matrix6 s = laminateStiffness().inverse(), mean = 0.5 * (c1.inverse() + c2.inverse());
    const Vector6 levin = 0.5 * (a1 + a2) + (s - mean) * (c1.inverse() - c2.inverse()).inverse() * (a1 - a2);
    const Structure cube = filled(4, 4, 4, [](auto, auto, auto) { return 0; });
    const std::string cubeMaterial = "Materials 1\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 1e-5\n";
    const Case cases[] = {
        {"thermalCube", cube, cubeMaterial, "", c1, a1, 1e-12},
        // A step at another temperature: its solution is the base of every case.
        // (The free expansion leaves no stress whose divergence could be measured.)
        {"thermalCubeHeatedStep", cube, cubeMaterial,
         "input:MacroscopicTemperatureChange 3\ninput:Solution:ConvergenceNorm Simple\n", c1, a1, 1e-12},
        {"thermalLaminate", laminate(),
         "Materials 2\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 1e-5\n"
         "Type1 IsotropicTE\nYoung1 10\nPoisson1 0.2\nAlpha1 2e-6\n",
         "", laminateStiffness(), levin, 1e-6},
    };
    for (const Case& k : cases)
        for (const char* formulation : {"Polarization", "Eigenstrain"}) {
            SCOPED_TRACE(std::string(k.name) + " " + formulation);
            const fs::path folder = makeRun(std::string(k.name) + formulation, k.structure, k.materials, formulation,
                                            k.keys + keys);
            const auto matrices = solvedMatrices(folder);
            const Pair tensors = pairOf(matrices, "Strain");
            EXPECT_LT(maxDifference(tensors.stiffness, k.stiffness), 1e-6);
            const Vector6 alpha = thermalVector(matrices, "Matrix:ThermalExpansion");
            const Vector6 stress = thermalVector(matrices, "Matrix:ThermalStress");
            const Vector6 expectedStress = -k.stiffness * k.alpha;
            for (int m = 0; m < 6; ++m) {
                EXPECT_NEAR(alpha(m), k.alpha(m), k.tolerance * 1e-5) << m << "\n" << readFile(folder / "matrix.krf");
                EXPECT_NEAR(stress(m), expectedStress(m), k.tolerance * 1e-5) << m;
            }
        }
    // The thermal case needs a temperature change.
    const fs::path folder = makeRun(
        "thermalWithoutChange", cube, cubeMaterial, "Polarization",
        "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 0\n");
    EXPECT_EQ(runProgram(folder, "deck.pde"), 1);
    EXPECT_NE(readFile(folder / "console.err").find("input/MacroscopicTemperatureChangeIncrement"), std::string::npos)
        << readFile(folder / "console.err");
}

// The laws' own Newton iteration, which finds their strain for a
// polarization or an eigenstrain.
const char* const kLawNewton =
    "input:Solution:maxIterNRMaterialLaw 50\ninput:Solution:ConvergenceCriterionNRMaterialLaw 1e-14\n";

// A run folder with an ".xml" deck whose keys sharing a path share one
// element (the laws' keys sit beside the scheme's in input/Solution).
fs::path makeNestedXmlRun(const std::string& name, const Structure& structure, const std::string& materialBlocks,
                          const std::string& formulation, const std::string& keys)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    structure.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "deck.xml") << tessaro::fft::testing::xmlDeck(
        keys + kFormulation.at(formulation) + "input:NumberOfThreads 2\n" + kBaseKeys, materialBlocks);
    return folder;
}

// Laws with a history, solved in two steps as the unknown polarization and
// as the strain: a damage matrix loaded to a mean strain of 0.04 and
// unloaded to 0.01 (the damage of step 1 stays), and a viscoelastic one
// strained by 0.01 and held (its branches relax). Around a stiff inclusion
// the fields vary; the strain and stress fields written for step 2 are
// those of the strain formulation, voxel by voxel.
TEST(PolarizationRun, HistoryLawsSecondStepFieldsAreTheStrainFormulations)
{
    const Structure cell = filled(4, 4, 4, [](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return x >= 1 && x < 3 && y >= 1 && y < 3 && z >= 1 && z < 3 ? 1 : 0;
    });
    const std::string inclusion = materialBlock(1, "LE", "<E>40</E><nu>0.2</nu>");
    const struct
    {
        const char* name;
        std::string law;
        const char* loads;
    } cases[] = {
        {"damage",
         materialBlock(0, "LED", "<E>10</E><nu>0.2</nu><DamageThreshold>0.05</DamageThreshold>"
                                 "<DamageHardeningModulus>2</DamageHardeningModulus>"),
         "0,0,0,0,0,0,0;1,0.04,0,0,0,0,0;2,0.01,0,0,0,0,0"},
        {"viscous", materialBlock(0, "LVE", "<E>10</E><nu>0.2</nu><gamma>0.5</gamma><tau>1.5</tau>"),
         "0,0,0,0,0,0,0;1,0.01,0,0,0,0,0;2,0.01,0,0,0,0,0"},
    };
    const auto fields = [](const fs::path& file) {
        std::map<std::string, std::vector<double>> out;
        for (const char* name : {"Strain", "Stress"}) {
            tessaro::fft::VtiReader reader(file.string());
            reader.readField(name);
            const auto extent = reader.wholeExtent();
            for (std::uint64_t z = 0; z < extent[5]; ++z)
                for (std::uint64_t y = 0; y < extent[3]; ++y)
                    for (std::uint64_t x = 0; x < extent[1]; ++x)
                        for (std::uint64_t c = 0; c < 9; ++c)
                            out[name].push_back(reader.valueAt<double>(c, x, y, z));
        }
        return out;
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string keys = std::string("input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
                                             "input:MacroscopicLoadType LinearInterpolation\n"
                                             "input:MacroscopicLoad ") +
            k.loads + "\noutput:WriteEffectiveMatrix 0\noutput:AverageStrainStress 1\n"
                      "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName result.vti\n"
                      "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY\n" +
            kLawNewton;
        std::map<std::string, std::map<std::string, std::vector<double>>> runs;
        for (const char* formulation : {"Strain", "Polarization"}) {
            const fs::path folder = makeNestedXmlRun(std::string("history-") + k.name + formulation, cell,
                                                     k.law + inclusion, formulation, keys);
            ASSERT_EQ(runProgram(folder, "deck.xml"), 0) << readFile(folder / "console.err");
            ASSERT_TRUE(fs::exists(folder / "result_1.vti"));
            runs[formulation] = fields(folder / "result_1.vti");
        }
        for (const char* name : {"Strain", "Stress"}) {
            SCOPED_TRACE(name);
            const std::vector<double>& ours = runs["Polarization"][name];
            const std::vector<double>& theirs = runs["Strain"][name];
            ASSERT_EQ(ours.size(), std::size_t(64 * 9));
            ASSERT_EQ(ours.size(), theirs.size());
            double largest = 0.0, spread = 0.0, difference = 0.0;
            for (std::size_t i = 0; i < ours.size(); ++i) {
                largest = std::max(largest, std::fabs(theirs[i]));
                spread = std::max(spread, std::fabs(theirs[i] - theirs[i % 9]));
                difference = std::max(difference, std::fabs(ours[i] - theirs[i]));
            }
            // The fields vary from voxel to voxel: the comparison is not one
            // of means.
            EXPECT_GT(spread, 0.1 * largest);
            EXPECT_LT(difference, 1e-8 * largest) << "largest " << largest;
        }
    }
}

// The damage law "LED" (E 10, nu 0, kappa0 0.05, H 2; its stress grows up
// to the strain 1 / (H sqrt 10), beyond the loads below) as layer 0 of the
// laminate beside an elastic layer (E 4, nu 0), loaded normal to the layers. With nu 0 each layer is in uniaxial
// strain with kappa = sqrt(10) e0 and one stress s = 10 (1 - d) e0 = 4 e1,
// d = 1 - exp(H (kappa0 - kappa)) beyond kappa0: under a mean strain e,
// e0 + e1 = 2 e; under a stress s the layers' strains follow at once. In the
// linear range s = e / <1/E>. Both formulations give this by the fixed point
// and by Newton steps with fixed-point corrections, and beyond the threshold
// the strain (stress) formulation's means.
TEST(PolarizationRun, DamageLaminateByFixedPointAndNewton)
{
    const double kappa0 = 0.05, h = 2.0;
    const auto layerStress = [&](double e0) {
        const double kappa = std::sqrt(10.0) * e0;
        const double d = kappa > kappa0 ? 1.0 - std::exp(h * (kappa0 - kappa)) : 0.0;
        return 10.0 * (1.0 - d) * e0;
    };
    // The damage layer's strain for a stress (the law hardens: bisection).
    const auto damagedStrain = [&](double s) {
        double lo = 0.0, hi = 1.0 / (h * std::sqrt(10.0));
        for (int i = 0; i < 200; ++i)
            (layerStress(0.5 * (lo + hi)) < s ? lo : hi) = 0.5 * (lo + hi);
        return 0.5 * (lo + hi);
    };
    // The mean stress under a mean strain e.
    const auto stressOfStrain = [&](double e) {
        double lo = 0.0, hi = 2.0 * e;
        for (int i = 0; i < 200; ++i) {
            const double e0 = 0.5 * (lo + hi);
            (layerStress(e0) < 4.0 * (2.0 * e - e0) ? lo : hi) = e0;
        }
        return 4.0 * (2.0 * e - 0.5 * (lo + hi));
    };
    const std::string layers =
        materialBlock(0, "LED", "<E>10</E><nu>0</nu><DamageThreshold>0.05</DamageThreshold>"
                                "<DamageHardeningModulus>2</DamageHardeningModulus>") +
        materialBlock(1, "LE", "<E>4</E><nu>0</nu>");
    const std::string newton = "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 30\n"
                               "input:Solution:ConvergenceCriterionNR 1e-12\n";
    const auto loadKeys = [](const std::string& formulation, double v) {
        std::ostringstream s;
        s.precision(17);
        if (formulation == "Polarization")
            s << "input:MacroscopicStrain " << v << ",0,0,0,0,0\n";
        if (formulation == "Eigenstrain")
            s << "input:MacroscopicStress " << v << ",0,0,0,0,0\n";
        s << "input:MacroscopicLoad " << v << ",0,0,0,0,0\n"
          << "output:WriteEffectiveMatrix 0\noutput:AverageStrainStress 1\n" << kLawNewton;
        return s.str();
    };
    // Mean strain and stress of a run.
    const auto means = [&](const std::string& name, const std::string& formulation, double v,
                           const std::string& keys) {
        const fs::path folder =
            makeNestedXmlRun(name, laminate(), layers, formulation, keys + loadKeys(formulation, v));
        const int code = runProgram(folder, "deck.xml");
        EXPECT_EQ(code, 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
        const std::string text = code == 0 ? readFile(folder / "matrix.krf") : std::string();
        return std::array<std::vector<double>, 2>{lineValues(text, "Vector:AverageStrain"),
                                                  lineValues(text, "Vector:AverageStress")};
    };
    const double linearStrain = 0.005, damagingStrain = 0.04, linearStress = 0.02, damagingStress = 0.2;
    ASSERT_LT(std::sqrt(10.0) * 2.0 * linearStrain * 4.0 / 14.0, kappa0);
    ASSERT_LT(std::sqrt(10.0) * linearStress / 10.0, kappa0);
    ASSERT_GT(std::sqrt(10.0) * damagedStrain(damagingStress), kappa0);
    const auto strainReference = means("damageStrainScheme", "Strain", damagingStrain, "");
    ASSERT_EQ(strainReference[1].size(), 6u);
    ASSERT_LT(strainReference[1][0], damagingStrain / 0.175 * 0.99);
    const auto stressReference = means("damageStressScheme", "Stress", damagingStress, "");
    ASSERT_EQ(stressReference[0].size(), 6u);
    // The general (alpha, beta) scheme, whose Newton steps correct the
    // auxiliary field too. Its fixed point stops on the equilibrium
    // residuum (the relative change misses a slowly decaying component).
    const std::string general = "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n";
    const std::string residuum = "input:Solution:ConvergenceNorm Divergence\ninput:StoppingTolerance 1e-12\n";
    // The corrections' equilibrium error levels off near 1e-11: the stress
    // is the difference of the reference's and the law's parts.
    const std::string correctionResiduum =
        "input:Solution:ConvergenceNorm Divergence\ninput:StoppingTolerance 1e-10\n";
    // Newton steps may stop on the corrected field's equilibrium error too.
    const struct
    {
        const char* formulation;
        double load;
        bool newton;
        bool general;
        bool divergence;
    } cases[] = {
        {"Polarization", linearStrain, false, false, false},  {"Polarization", damagingStrain, false, false, false},
        {"Polarization", damagingStrain, true, false, false}, {"Polarization", damagingStrain, false, true, false},
        {"Polarization", damagingStrain, true, true, false},  {"Polarization", damagingStrain, true, false, true},
        {"Polarization", damagingStrain, true, true, true},   {"Eigenstrain", linearStress, false, false, false},
        {"Eigenstrain", linearStress, true, false, false},    {"Eigenstrain", damagingStress, false, false, false},
        {"Eigenstrain", damagingStress, true, false, false},  {"Eigenstrain", damagingStress, true, true, false},
        {"Eigenstrain", damagingStress, true, false, true},
    };
    for (const auto& k : cases) {
        const std::string formulation = k.formulation;
        const std::string name = "damage" + formulation + std::to_string(int(k.load * 1000)) +
            (k.newton ? "N" : "F") + (k.general ? "G" : "") + (k.divergence ? "D" : "");
        SCOPED_TRACE(name);
        const auto [strain, stress] =
            means(name, formulation, k.load,
                  (k.newton ? newton : "") + (k.divergence ? correctionResiduum : "") +
                      (k.general ? general + (k.newton ? "" : residuum) : ""));
        ASSERT_EQ(strain.size(), 6u);
        ASSERT_EQ(stress.size(), 6u);
        const bool polarization = formulation == "Polarization";
        // <1/E> = 0.175 in the linear range.
        const bool linear = k.load == linearStrain || k.load == linearStress;
        const double e = polarization ? k.load : linear ? 0.175 * k.load : 0.5 * (damagedStrain(k.load) + k.load / 4.0);
        const double s = !polarization ? k.load : linear ? k.load / 0.175 : stressOfStrain(k.load);
        EXPECT_NEAR(strain[0], e, 1e-9 * e);
        EXPECT_NEAR(stress[0], s, 1e-9 * s);
        for (std::size_t m = 1; m < 6; ++m) {
            EXPECT_NEAR(strain[m], 0.0, 1e-12) << m;
            EXPECT_NEAR(stress[m], 0.0, 1e-12) << m;
        }
        if (!linear) {
            EXPECT_NEAR(stress[0], (polarization ? strainReference : stressReference)[1][0], 1e-8 * s);
            EXPECT_NEAR(strain[0], (polarization ? strainReference : stressReference)[0][0], 1e-8 * e);
        }
        const std::string log = readFile(fs::absolute(name) / "stdout.txt");
        if (k.newton) {
            EXPECT_NE(log.find("Newton-Raphson-Step  1"), std::string::npos);
        }
        if (k.divergence) {
            EXPECT_NE(log.find("Newton-Raphson-Step  1\nIteration 0 - relative Error Divergence"), std::string::npos);
        }
    }
}

// Loaded to the mean strain 0.04 and unloaded to 0.01 in a second step,
// the damage layer keeps the damage d1 of the first step (committed before
// the second): 10 (1 - d1) e0 = 4 e1 with e0 + e1 = 0.02, by the fixed
// point and by Newton steps.
TEST(PolarizationRun, DamageLaminateKeepsItsDamageWhenUnloaded)
{
    const double kappa0 = 0.05, h = 2.0, loaded = 0.04, held = 0.01;
    const std::string law = materialBlock(0, "LED", "<E>10</E><nu>0</nu><DamageThreshold>0.05</DamageThreshold>"
                                                    "<DamageHardeningModulus>2</DamageHardeningModulus>") +
        materialBlock(1, "LE", "<E>4</E><nu>0</nu>");
    // The damage layer's strain under the mean strain e for damage d(e0),
    // floored at d0: bisection on the shared stress.
    const auto solve = [&](double e, double d0, double& d) {
        double lo = 0.0, hi = 2.0 * e;
        for (int i = 0; i < 200; ++i) {
            const double e0 = 0.5 * (lo + hi), kappa = std::sqrt(10.0) * e0;
            d = std::max(d0, kappa > kappa0 ? 1.0 - std::exp(h * (kappa0 - kappa)) : 0.0);
            (10.0 * (1.0 - d) * e0 < 4.0 * (2.0 * e - e0) ? lo : hi) = e0;
        }
        return 0.5 * (lo + hi);
    };
    double d1 = 0.0, d2 = 0.0;
    solve(loaded, 0.0, d1);
    const double e0 = solve(held, d1, d2);
    ASSERT_GT(d1, 0.01);
    ASSERT_EQ(d2, d1);
    const double stress = 4.0 * (2.0 * held - e0);
    for (const bool newton : {false, true}) {
        SCOPED_TRACE(newton ? "Newton" : "fixed point");
        const std::string keys = std::string(newton ? "input:Solution:linearizeWithNR 1\ninput:Solution:maxIterNR 30\n"
                                                      "input:Solution:ConvergenceCriterionNR 1e-12\n"
                                                    : "") +
            "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
            "input:MacroscopicLoadType LinearInterpolation\n"
            "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.04,0,0,0,0,0;2,0.01,0,0,0,0,0\n"
            "output:WriteEffectiveMatrix 0\noutput:AverageStrainStress 1\n" +
            kLawNewton;
        const fs::path folder = makeNestedXmlRun(newton ? "unloadedNewton" : "unloadedFixedPoint", laminate(), law,
                                                 "Polarization", keys);
        ASSERT_EQ(runProgram(folder, "deck.xml"), 0) << readFile(folder / "console.err");
        const std::string text = readFile(folder / "matrix_1.krf");
        const std::vector<double> e = lineValues(text, "Vector:AverageStrain");
        const std::vector<double> s = lineValues(text, "Vector:AverageStress");
        ASSERT_EQ(e.size(), 6u) << text;
        ASSERT_EQ(s.size(), 6u) << text;
        EXPECT_NEAR(e[0], held, 1e-12);
        EXPECT_NEAR(s[0], stress, 1e-9 * stress);
        // Undamaged, the layers would carry held / 0.175.
        EXPECT_LT(s[0], held / 0.175 * 0.99);
    }
}

// The damage layer (E 10, nu 0, kappa0 0.05, H 2) beside an elastic one
// (E 4, nu 0). With nu 0 a laminate of moduli E0, E1 has the diagonal
// stiffness C11 = 1/<1/E>, C22 = C33 = <E>, C44 = <mu>, C55 = C66 =
// 1/<1/mu>, mu = E/2. Unloaded, every case (increment 0.01) stays below the
// threshold (kappa at most sqrt(10) 0.01): the linear laminate. Strained by
// 0.04 (stressed by 0.2) along x the damage layer is damaged to d0: with
// the laws' own answers the cases add to the damage, and the matrix is the
// strain (stress) formulation's of the same deck; with their first-order
// form at the committed state it is the laminate of (1 - d0) E0 and E1.
TEST(PolarizationRun, DamageLaminateEffectiveMatrix)
{
    const double kappa0 = 0.05, h = 2.0;
    const std::string layers =
        materialBlock(0, "LED", "<E>10</E><nu>0</nu><DamageThreshold>0.05</DamageThreshold>"
                                "<DamageHardeningModulus>2</DamageHardeningModulus>") +
        materialBlock(1, "LE", "<E>4</E><nu>0</nu>");
    const auto laminateOf = [](double e0, double e1) {
        Matrix6 c = Matrix6::Zero();
        c(0, 0) = 1.0 / (0.5 / e0 + 0.5 / e1);
        c(1, 1) = c(2, 2) = 0.5 * (e0 + e1);
        c(3, 3) = 0.25 * (e0 + e1);
        c(4, 4) = c(5, 5) = 1.0 / (1.0 / e0 + 1.0 / e1);
        return c;
    };
    const auto damageOf = [&](double e0) {
        const double kappa = std::sqrt(10.0) * e0;
        return kappa > kappa0 ? 1.0 - std::exp(h * (kappa0 - kappa)) : 0.0;
    };
    // The damage layer's strain under the mean strain e (layers of one
    // stress, e0 + e1 = 2 e) and under the stress s: bisections.
    const auto strainUnderStrain = [&](double e) {
        double lo = 0.0, hi = 2.0 * e;
        for (int i = 0; i < 200; ++i) {
            const double e0 = 0.5 * (lo + hi);
            (10.0 * (1.0 - damageOf(e0)) * e0 < 4.0 * (2.0 * e - e0) ? lo : hi) = e0;
        }
        return 0.5 * (lo + hi);
    };
    const auto strainUnderStress = [&](double s) {
        double lo = 0.0, hi = 1.0 / (h * std::sqrt(10.0));
        for (int i = 0; i < 200; ++i) {
            const double e0 = 0.5 * (lo + hi);
            (10.0 * (1.0 - damageOf(e0)) * e0 < s ? lo : hi) = e0;
        }
        return 0.5 * (lo + hi);
    };
    const auto matrices = [&](const std::string& name, const std::string& formulation, double load,
                              const std::string& keys) {
        std::ostringstream s;
        s.precision(17);
        s << keys;
        if (formulation == "Polarization")
            s << "input:MacroscopicStrain " << load << ",0,0,0,0,0\n";
        if (formulation == "Eigenstrain")
            s << "input:MacroscopicStress " << load << ",0,0,0,0,0\n";
        s << "input:MacroscopicLoad " << load << ",0,0,0,0,0\n" << kLawNewton;
        const fs::path folder = makeNestedXmlRun(name, laminate(), layers, formulation, s.str());
        const int code = runProgram(folder, "deck.xml");
        EXPECT_EQ(code, 0) << readFile(folder / "console.err") << readFile(folder / "error.txt");
        return code == 0 ? matricesOf(readFile(folder / "matrix.krf")) : std::map<std::string, Matrix6>{};
    };
    const Matrix6 linear = laminateOf(10.0, 4.0);
    for (const std::string formulation : {"Polarization", "Eigenstrain"}) {
        SCOPED_TRACE(formulation);
        const bool polarization = formulation == "Polarization";
        const auto unloaded = matrices("damageLinear" + formulation, formulation, 0.0, "");
        for (const char* principle : {"Energy", "Strain"}) {
            SCOPED_TRACE(principle);
            const Pair got = pairOf(unloaded, principle);
            EXPECT_LT(maxDifference(got.stiffness, linear), 1e-8) << got.stiffness;
            EXPECT_LT(maxDifference(got.compliance, linear.inverse()), 1e-8) << got.compliance;
        }
        const double load = polarization ? 0.04 : 0.2;
        const double d0 = damageOf(polarization ? strainUnderStrain(load) : strainUnderStress(load));
        ASSERT_GT(d0, 0.01);
        const auto own = matrices("damageMatrix" + formulation, formulation, load, "");
        const auto reference = matrices("damageMatrixReference" + formulation, polarization ? "Strain" : "Stress",
                                        load, "");
        const auto linearised = matrices("damageMatrixLinearised" + formulation, formulation, load,
                                         "Postprocessing:UsingLinearizedMaterialLawForHomogenization 1\n");
        const Matrix6 secant = laminateOf(10.0 * (1.0 - d0), 4.0);
        for (const char* principle : {"Energy", "Strain"}) {
            SCOPED_TRACE(principle);
            const Pair got = pairOf(own, principle), expected = pairOf(reference, principle);
            EXPECT_LT(maxDifference(got.stiffness, expected.stiffness), 1e-6)
                << got.stiffness << "\n\n" << expected.stiffness;
            // The cases' growing damage softens x below the committed secant.
            EXPECT_LT(got.stiffness(0, 0), secant(0, 0) - 0.01);
            const Pair first = pairOf(linearised, principle);
            EXPECT_LT(maxDifference(first.stiffness, secant), 1e-6) << first.stiffness << "\n\n" << secant;
        }
    }
}

// A homogeneous cube of the damage law (E 10, nu 0.25: lambda = mu = 4)
// answers with the law's own point response. Under the mean strain e along
// x: kappa = sqrt(lambda + 2 mu) e, s = (1 - d) (12, 4, 4) e. Under the
// stress s along x (uniaxial stress): e = (1, -nu, -nu) s / (10 (1 - d))
// with kappa = s / ((1 - d) sqrt(10)), a fixed point in d.
TEST(PolarizationRun, DamageCubeGivesThePointResponse)
{
    const double kappa0 = 0.05, h = 5.0;
    const Structure cube = filled(4, 4, 4, [](auto, auto, auto) { return 0; });
    const std::string law = materialBlock(0, "LED", "<E>10</E><nu>0.25</nu><DamageThreshold>0.05</DamageThreshold>"
                                                    "<DamageHardeningModulus>5</DamageHardeningModulus>");
    const auto damageOf = [&](double kappa) { return kappa > kappa0 ? 1.0 - std::exp(h * (kappa0 - kappa)) : 0.0; };
    for (const std::string formulation : {"Polarization", "Eigenstrain"}) {
        SCOPED_TRACE(formulation);
        const bool polarization = formulation == "Polarization";
        const double v = polarization ? 0.03 : 0.16;
        std::array<double, 3> strain {}, stress {};
        if (polarization) {
            const double d = damageOf(std::sqrt(12.0) * v);
            ASSERT_GT(d, 0.0);
            strain = {v, 0, 0};
            stress = {(1 - d) * 12 * v, (1 - d) * 4 * v, (1 - d) * 4 * v};
        } else {
            double d = 0.0;
            for (int i = 0; i < 200; ++i)
                d = damageOf(v / ((1 - d) * std::sqrt(10.0)));
            ASSERT_GT(d, 0.0);
            const double ex = v / (10 * (1 - d));
            strain = {ex, -0.25 * ex, -0.25 * ex};
            stress = {v, 0, 0};
        }
        std::ostringstream keys;
        keys.precision(17);
        keys << (polarization ? "input:MacroscopicStrain " : "input:MacroscopicStress ") << v << ",0,0,0,0,0\n"
             << "input:MacroscopicLoad " << v << ",0,0,0,0,0\n"
             << "output:WriteEffectiveMatrix 0\noutput:AverageStrainStress 1\n" << kLawNewton;
        const fs::path folder = makeNestedXmlRun("damageCube" + formulation, cube, law, formulation, keys.str());
        ASSERT_EQ(runProgram(folder, "deck.xml"), 0) << readFile(folder / "console.err");
        const std::string text = readFile(folder / "matrix.krf");
        const std::vector<double> e = lineValues(text, "Vector:AverageStrain");
        const std::vector<double> s = lineValues(text, "Vector:AverageStress");
        ASSERT_EQ(e.size(), 6u) << text;
        ASSERT_EQ(s.size(), 6u) << text;
        for (std::size_t m = 0; m < 6; ++m) {
            EXPECT_NEAR(e[m], m < 3 ? strain[m] : 0.0, 1e-10) << m;
            EXPECT_NEAR(s[m], m < 3 ? stress[m] : 0.0, 1e-10) << m;
        }
    }
}

}  // namespace
