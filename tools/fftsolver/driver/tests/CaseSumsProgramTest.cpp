// The homogenisation of a linear run taken from each load case's
// field in memory: the matrices of the stored-solution homogenisation (which
// a run with per-case field files still takes), no stored solution per case,
// and a stopped run that resumes from the cases' records.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/driver/tests/SolverProgramSupport.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::fft::testing::kLaminatePhases;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::Matrix6;
using tessaro::fft::testing::matricesOf;
using tessaro::fft::testing::runProgram;
using tessaro::fft::testing::runProgramStoppedAt;
using tessaro::fft::testing::twoPhaseRun;
using tessaro::fft::testing::writeForceFile;
using tessaro::fft::testing::writeSphereComposite;
using tessaro::fft::testing::xmlDeck;

const char* const kCaseKeys = "input:IterativeMethod NeumannSeries\ninput:Scheme Basic\n"
                              "input:StoppingTolerance 1e-6\ninput:MaxIterationNumber 2000\n"
                              "output:WriteEffectiveMatrix 1\noutput:EquivalencePrinciple EnergyAndStrain\n";

// Largest entry difference relative to the largest entry of b, over the
// rows both files hold (the others NaN in both).
double relativeDifference(const Matrix6& a, const Matrix6& b)
{
    if ((a.array().isNaN() != b.array().isNaN()).any())
        return std::nan("");
    const Matrix6 x = a.array().isNaN().select(0.0, a), y = b.array().isNaN().select(0.0, b);
    return (x - y).cwiseAbs().maxCoeff() / y.cwiseAbs().maxCoeff();
}

// Spheres of E 0 (the soft phase the Tikhonov regularisation acts on) in E 1.
const char* const kSoftSpheres = "Materials 2\nType0 Isotropic\nYoung0 1\nPoisson0 0.3\n"
                                 "Type1 Isotropic\nYoung1 0\nPoisson1 0.3\n";

// Both phases expand, the stiff spheres twice as much.
const char* const kExpandingPhases = "Materials 2\nType0 IsotropicTE\nYoung0 1\nPoisson0 0.3\nAlpha0 1e-5\n"
                                     "Type1 IsotropicTE\nYoung1 10\nPoisson1 0.2\nAlpha1 2e-5\n";

fs::path compositeRun(const std::string& name, const std::string& keys, const std::string& threads = "2",
                      const char* phases = kLaminatePhases)
{
    fs::remove_all(name);
    const fs::path folder = twoPhaseRun(name, "VOX", threads, phases, keys + kCaseKeys);
    writeSphereComposite(folder / "structure.tst", 12, 0.30);
    return folder;
}

// The same deck as an ".xml" deck with the material blocks inline (laws the
// ".cff" file has no keys for); returns the deck's path.
fs::path xmlDeckIn(const fs::path& folder, const std::string& blocks)
{
    std::istringstream pde(readFile(folder / "deck.pde"));
    std::string keys;
    for (std::string line; std::getline(pde, line);)
        if (line.find("MaterParamFile") == std::string::npos)
            keys += line + "\n";
    std::ofstream(folder / "deck.xml") << xmlDeck(keys, blocks);
    return folder / "deck.xml";
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

bool endsWith(const std::string& name, const std::string& tail)
{
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

// Per-case VTI output keeps the stored solutions (the writers reload the
// case's field from them); the same run without it takes the sums from
// memory. Both give the same matrices for every formulation, load kind,
// macroscopic load, number of steps, regularisation, window, case list,
// discretisation and what else acts in every case (a temperature change, a
// pore pressure, a body force), the per-case files are written and read, and
// the run without them leaves nothing of its cases behind.
TEST(CaseSumsProgram, MatricesWithAndWithoutCaseFieldFilesAgree)
{
    const struct
    {
        const char* name;
        const char* keys;
        std::vector<const char*> matrices;
        int vtiFiles;
        int matrixFiles = 1;
        const char* phases = kLaminatePhases;
        // Inline material blocks of an ".xml" deck instead of the phases.
        const char* blocks = nullptr;
        bool bodyForce = false;
    } cases[] = {
        {"strain", "output:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Compliance:Energy", "Matrix:Stiffness:Strain", "Matrix:Compliance:Strain"},
         6},
        {"stress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                   "output:ComputeAllLoadCases 1\n",
         {"Matrix:Compliance:Energy", "Matrix:Stiffness:Energy", "Matrix:Compliance:Strain", "Matrix:Stiffness:Strain"},
         6},
        {"stressload", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Stress\noutput:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 6},
        // Mixed control: the strain-controlled components of the list, the
        // others stress-controlled, every case unloaded.
        {"mixedload", "input:PrimaryUnknown Strain\ninput:ProblemFormulation Mixed\ninput:StrainList XX,ZZ,YZ\n"
                      "output:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 6},
        {"windowcases", "output:ComputeLoadCaseList 1 4 6\ninput:UseSubvolumeForHomogenization 1\n"
                        "input:SubvolumeForHomogenizationSizeX 0.5\ninput:SubvolumeForHomogenizationSizeY 0.75\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 3},
        // Under a macroscopic load every case is taken less the step's
        // solution, which the sweep reads beside the case's field.
        // (A loaded step writes its own field file, not the cases'.)
        {"loaded", "input:MacroscopicLoad 0.02,-0.01,0,0.005,0,0\noutput:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Compliance:Energy", "Matrix:Stiffness:Strain", "Matrix:Compliance:Strain"},
         1},
        {"loadedstress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                         "input:MacroscopicLoad 0,0.03,0,0,0.01,0\noutput:ComputeLoadCaseList 2 3 5\n"
                         "input:UseSubvolumeForHomogenization 1\ninput:SubvolumeForHomogenizationSizeZ 0.5\n",
         {"Matrix:Compliance:Energy", "Matrix:Compliance:Strain"}, 1},
        // Two steps of a growing load: each step's cases, each step's file.
        {"steps", "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,0.5,1\n"
                  "input:MacroscopicLoadType LinearInterpolation\n"
                  "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.02,0,-0.01,0,0,0.004\noutput:ComputeLoadCaseList 1 2 6\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 2, 2},
        // The regularised soft spheres add alpha C0 eps to the dual means
        // and alpha eps C0 eps' to the energies, here under a load too.
        {"regularised", "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n"
                        "output:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 6, 1, kSoftSpheres},
        {"regularisedloaded", "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n"
                              "input:MacroscopicLoad 0.01,0,0,0,0,0.003\noutput:ComputeLoadCaseList 1 3 4\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 1, 1, kSoftSpheres},
        // The thermal case takes its means at the temperature pair it was
        // solved with; the stress formulation under strain loads also its
        // primary mean (less the effective matrix applied to it).
        {"thermal", "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n"
                    "output:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain", "Matrix:ThermalStress", "Matrix:ThermalExpansion"}, 7,
         1, kExpandingPhases},
        {"thermalstressload", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Strain\n"
                              "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n"
                              "output:ComputeAllLoadCases 1\ninput:TikhonovRegularization 1\n"
                              "input:TikhonovRegularizationAlpha 0.5\n",
         {"Matrix:Compliance:Energy", "Matrix:Compliance:Strain", "Matrix:ThermalExpansion", "Matrix:ThermalStress"},
         7, 1, kExpandingPhases},
        // Under a load or a temperature change acting in every case the
        // thermal case's dual is that of its difference to the step's
        // solution at the temperature increment alone.
        {"thermalloaded", "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n"
                          "input:MacroscopicLoad 0.01,0,-0.005,0,0.002,0\noutput:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain", "Matrix:ThermalStress", "Matrix:ThermalExpansion"}, 1,
         1, kExpandingPhases},
        {"thermalcaseacting", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                              "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n"
                              "input:MacroscopicTemperatureChange -3\noutput:ComputeLoadCaseList 1 2 4\n"
                              "input:TikhonovRegularization 1\ninput:TikhonovRegularizationAlpha 0.5\n",
         {"Matrix:Compliance:Energy", "Matrix:Compliance:Strain", "Matrix:ThermalExpansion"}, 1, 1,
         kExpandingPhases},
        // The discretisations with several points per voxel, or values
        // between the voxels, homogenise the same fields by their rules.
        {"trilinear", "input:Scheme TrilinearFE\noutput:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 6},
        {"staggeredloaded", "input:Scheme StaggeredGrid\ninput:MacroscopicLoad 0,0.01,0,0,0,0.004\n"
                            "output:ComputeLoadCaseList 1 2 4\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 1},
        {"hourglassstress", "input:Scheme Hex8RHourGlassControl\ninput:PrimaryUnknown Stress\n"
                            "input:ProblemFormulation Stress\noutput:ComputeAllLoadCases 1\n",
         {"Matrix:Compliance:Energy", "Matrix:Compliance:Strain"}, 6},
        // A temperature change acting in every case: the laws' offset is in
        // the step's solution and in every case's; the cases are taken less
        // the step's solution and their duals less the step's dual.
        {"thermalacting", "input:MacroscopicTemperatureChange 2\noutput:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Compliance:Energy", "Matrix:Stiffness:Strain", "Matrix:Compliance:Strain"},
         1, 1, kExpandingPhases},
        {"thermalactingstress", "input:PrimaryUnknown Stress\ninput:ProblemFormulation Stress\n"
                                "input:MacroscopicTemperatureChange -3\ninput:MacroscopicLoad 0,0,0.02,0,0,0\n"
                                "output:ComputeLoadCaseList 1 3 6\ninput:UseSubvolumeForHomogenization 1\n"
                                "input:SubvolumeForHomogenizationSizeX 0.5\n",
         {"Matrix:Compliance:Energy", "Matrix:Compliance:Strain"}, 1, 1, kExpandingPhases},
        // Laws with an offset under a load, no temperature change.
        {"offsetloaded", "input:MacroscopicLoad 0.01,0,0,0,0.002,0\noutput:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 1, 1, kExpandingPhases},
        // Pressurised pores: a stress at zero strain in every case.
        {"porepressure", "output:ComputeAllLoadCases 1\n", {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 1,
         1, kLaminatePhases, "SPHERES"},
        // The polarization and eigenstrain fields: the sums of their values'
        // solution quantities and duals at each case's temperature change,
        // under loads of the solution quantity and of the unknown's mean.
        {"polarization", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"
                         "output:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Compliance:Energy", "Matrix:Stiffness:Strain", "Matrix:Compliance:Strain"},
         6},
        {"eigenstrainwindow", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Stress\n"
                              "output:ComputeLoadCaseList 1 2 5\ninput:UseSubvolumeForHomogenization 1\n"
                              "input:SubvolumeForHomogenizationSizeY 0.5\n",
         {"Matrix:Compliance:Energy", "Matrix:Compliance:Strain"}, 3},
        {"polarizationloads", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Polarization\n"
                              "input:Solution:MacroscopicPolarizationIncrement 0.01\noutput:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 6},
        {"eigenstrainloaded", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Stress\n"
                              "input:MacroscopicLoad 0,0.02,0,0.01,0,0\noutput:ComputeAllLoadCases 1\n",
         {"Matrix:Compliance:Energy", "Matrix:Compliance:Strain"}, 1},
        {"polarizationthermalacting", "input:PrimaryUnknown PolarizationEigenstrain\ninput:ProblemFormulation Strain\n"
                                      "input:MacroscopicTemperatureChange 2\noutput:ComputeLoadCaseList 1 3 4 6\n",
         {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain"}, 1, 1, kExpandingPhases},
        // A body force loads every case besides its unit load.
        {"bodyforce", "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n"
                      "output:ComputeAllLoadCases 1\n",
         {"Matrix:Stiffness:Energy", "Matrix:Compliance:Energy", "Matrix:Stiffness:Strain"}, 7, 1, kLaminatePhases,
         nullptr, true},
    };
    // The matrix of E 1, nu 0.3 around pores under the pressure 0.05.
    const std::string pores =
        materialBlock(0, "LE", "<E>1</E><nu>0.3</nu>") + materialBlock(1, "SOFT", "<p>0.05</p>");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path stored = compositeRun(std::string("sums-stored-") + c.name,
                                             std::string(c.keys) +
                                                 "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName case.vti\n",
                                             "2", c.phases);
        const fs::path memory = compositeRun(std::string("sums-memory-") + c.name, c.keys, "2", c.phases);
        fs::copy_file(stored / "structure.tst", memory / "structure.tst", fs::copy_options::overwrite_existing);
        std::vector<fs::path> decks{stored / "deck.pde", memory / "deck.pde"};
        if (c.blocks)
            decks = {xmlDeckIn(stored, pores), xmlDeckIn(memory, pores)};
        if (c.bodyForce)
            for (const fs::path& folder : {stored, memory})
                writeForceFile(folder / "force.tsj", 12, 12, 12, [](std::uint64_t x, int comp) {
                    return comp == 0 ? 0.05 * std::sin(2 * 3.141592653589793 * (double(x) + 0.5) / 12.0) : 0.0;
                });
        ASSERT_EQ(runProgram(stored, {decks[0].string()}), 0) << readFile(stored / "error.txt");
        ASSERT_EQ(runProgram(memory, {decks[1].string()}), 0) << readFile(memory / "error.txt");
        std::vector<std::string> matrixFiles;
        for (const std::string& name : namesIn(stored))
            if (name.rfind("matrix", 0) == 0 && endsWith(name, ".krf"))
                matrixFiles.push_back(name);
        ASSERT_EQ(int(matrixFiles.size()), c.matrixFiles);
        for (const std::string& file : matrixFiles) {
            SCOPED_TRACE(file);
            const auto a = matricesOf(readFile(stored / file));
            const auto b = matricesOf(readFile(memory / file));
            for (const char* key : c.matrices) {
                ASSERT_TRUE(a.count(key) && b.count(key)) << key << "\n" << readFile(memory / file);
                // Thermal stresses and expansions are of the order of the
                // expansion coefficients.
                EXPECT_GT(b.at(key).array().isNaN().select(0.0, b.at(key)).cwiseAbs().maxCoeff(),
                          std::string(key).find("Thermal") != std::string::npos ? 1e-7 : 0.1)
                    << key;
                EXPECT_LT(relativeDifference(b.at(key), a.at(key)), 1e-12) << key;
            }
        }
        int vti = 0;
        for (const std::string& name : namesIn(stored))
            if (endsWith(name, ".vti")) {
                ++vti;
                tessaro::fft::VtiReader reader((stored / name).string());
                reader.readField("StrainXX");
                EXPECT_TRUE(std::isfinite(reader.valueAt<double>(0, 3, 4, 5))) << name;
            }
        EXPECT_EQ(vti, c.vtiFiles);
        for (const std::string& name : namesIn(memory))
            for (const char* kind : {".zuz", ".vti", ".finished", ".sums", ".dual"})
                EXPECT_EQ(name.find(kind), std::string::npos) << name;
    }
}

// Started, stopped by the stop file while it solves case 4 and started again:
// the stopped run keeps markers and records of cases 1 to 3, and the duals
// the later cases pair with, but no stored solution of a case (a loaded run
// keeps its step's, which its cases are taken less, as do laws with an
// offset, whose cases start from it, and a run with a temperature change or
// a body force acting); the resumed run skips the cases with a record,
// solves one whose record is gone again and writes the uninterrupted run's
// matrices. Unloaded, loaded with the regularised soft spheres, with the
// thermal case (unloaded and loaded), under the trilinear elements, with a
// temperature change and with a body force acting in every case.
TEST(CaseSumsProgram, StoppedRunResumesFromTheCaseRecords)
{
    const struct
    {
        const char* name;
        const char* keys;
        const char* phases;
        // The step's stored solution (and dual) the cases start from.
        bool stepFiles;
        bool bodyForce = false;
    } runs[] = {
        {"unloaded", "", kLaminatePhases, false},
        {"loaded", "input:MacroscopicLoad 0.01,0,0.02,0,0.004,0\ninput:TikhonovRegularization 1\n"
                   "input:TikhonovRegularizationAlpha 0.5\n",
         kSoftSpheres, true},
        {"thermal", "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n",
         kExpandingPhases, true},
        {"trilinear", "input:Scheme TrilinearFE\n", kLaminatePhases, false},
        {"thermalacting", "input:MacroscopicTemperatureChange 2\n", kExpandingPhases, true},
        {"thermalloaded", "output:ComputeThermalExpansion 1\ninput:MacroscopicTemperatureChangeIncrement 2\n"
                          "input:MacroscopicLoad 0,0.01,0,0,0,0.003\n",
         kExpandingPhases, true},
        {"bodyforce", "input:Mesh:ExternalForce 1\ninput:Mesh:ExternalForceFile force.tsj\n", kLaminatePhases, true,
         true},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const std::string keys = std::string(run.keys) +
                                 "input:Solution:PlannerFlag Measure\noutput:ComputeAllLoadCases 1\n"
                                 "input:StoppingTolerance 1e-12\n";
        const std::string name = run.name;
        const auto withForce = [&run](const fs::path& f) {
            if (run.bodyForce)
                writeForceFile(f / "force.tsj", 12, 12, 12, [](std::uint64_t x, int comp) {
                    return comp == 1 ? 0.05 * std::cos(2 * 3.141592653589793 * double(x) / 12.0) : 0.0;
                });
        };
        const fs::path whole = compositeRun("sums-whole-" + name, keys, "2", run.phases);
        withForce(whole);
        ASSERT_EQ(runProgram(whole, {(whole / "deck.pde").string()}), 0) << readFile(whole / "error.txt");
        // The stop file is written once case 4 has begun; a case of this size
        // can end before the program reads it on a loaded machine, and the
        // stop then lands in a later case: such a run is made again.
        fs::path folder;
        int markers = 0, records = 0, duals = 0;
        for (int attempt = 0; attempt < 5 && markers != 3; ++attempt) {
            folder = compositeRun("sums-stopped-" + name, keys, "2", run.phases);
            fs::copy_file(whole / "structure.tst", folder / "structure.tst", fs::copy_options::overwrite_existing);
            withForce(folder);
            bool stopped = false;
            EXPECT_EQ(runProgramStoppedAt(folder, {(folder / "deck.pde").string()}, "Loadcase = 4", stopped), 0);
            ASSERT_TRUE(stopped);
            markers = records = duals = 0;
            for (const std::string& file : namesIn(folder)) {
                markers += endsWith(file, ".finished");
                records += endsWith(file, ".sums");
                duals += endsWith(file, ".dual");
            }
        }
        for (const std::string& file : namesIn(folder)) {
            const bool stepFile = file == "restart.zuz" || file.rfind("restart_corresponding", 0) == 0;
            EXPECT_FALSE(endsWith(file, ".zuz") && !(run.stepFiles && stepFile)) << file;
        }
        ASSERT_EQ(markers, 3) << readFile(folder / "stdout.txt").substr(0, 2000);
        EXPECT_EQ(records, 3);
        // Case 4 may have stored its dual before the stop took it.
        EXPECT_GE(duals, 3);
        EXPECT_FALSE(fs::exists(folder / "matrix.krf"));

        // Case 2 loses its record: it is solved again, cases 1 and 3 are not.
        fs::path record;
        for (const std::string& file : namesIn(folder))
            if (file.find("_yy") != std::string::npos && endsWith(file, ".sums"))
                record = folder / file;
        ASSERT_FALSE(record.empty());
        fs::remove(record);
        fs::remove(folder / "stop");
        ASSERT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 0) << readFile(folder / "error.txt");
        const std::string log = readFile(folder / "stdout.txt");
        EXPECT_EQ(log.find("Loadcase = 1\n"), std::string::npos);
        EXPECT_NE(log.find("Loadcase = 2\n"), std::string::npos);
        EXPECT_EQ(log.find("Loadcase = 3\n"), std::string::npos);
        EXPECT_NE(log.find("Loadcase = 4\n"), std::string::npos);
        const auto resumed = matricesOf(readFile(folder / "matrix.krf"));
        const auto reference = matricesOf(readFile(whole / "matrix.krf"));
        for (const char* key : {"Matrix:Stiffness:Energy", "Matrix:Stiffness:Strain", "Matrix:ThermalStress"}) {
            if (std::string(key) == "Matrix:ThermalStress" &&
                std::string(run.keys).find("ComputeThermalExpansion") == std::string::npos)
                continue;
            ASSERT_TRUE(resumed.count(key) && reference.count(key)) << key;
            EXPECT_LT(relativeDifference(resumed.at(key), reference.at(key)), 1e-12) << key;
        }
        for (const std::string& file : namesIn(folder))
            for (const char* kind : {".zuz", ".finished", ".sums", ".dual"})
                EXPECT_EQ(file.find(kind), std::string::npos) << file;
    }
}

// A stored dual cut short (a disk that filled, a copy broken off) ends the
// resumed run with an error naming it, not with a fault reading past its
// end or with sums taken from missing values.
TEST(CaseSumsProgram, ShortStoredDualEndsTheResumedRunNamingIt)
{
    const std::string keys =
        "input:Solution:PlannerFlag Measure\noutput:ComputeAllLoadCases 1\ninput:StoppingTolerance 1e-12\n";
    fs::path folder;
    int markers = 0;
    // As above: a stop that lands in a later case is made again.
    for (int attempt = 0; attempt < 5 && markers != 3; ++attempt) {
        folder = compositeRun("sums-shortdual", keys, "2", kLaminatePhases);
        bool stopped = false;
        EXPECT_EQ(runProgramStoppedAt(folder, {(folder / "deck.pde").string()}, "Loadcase = 4", stopped), 0);
        ASSERT_TRUE(stopped);
        markers = 0;
        for (const std::string& file : namesIn(folder))
            markers += endsWith(file, ".finished");
    }
    ASSERT_EQ(markers, 3);
    // Case 3 is solved again and pairs with case 2's dual, of which half is left.
    fs::path record, dual;
    for (const std::string& file : namesIn(folder)) {
        if (file.find("_zz") != std::string::npos && endsWith(file, ".sums"))
            record = folder / file;
        if (file.find("_yy") != std::string::npos && endsWith(file, ".dual"))
            dual = folder / file;
    }
    ASSERT_FALSE(record.empty());
    ASSERT_FALSE(dual.empty());
    fs::remove(record);
    fs::resize_file(dual, fs::file_size(dual) / 2);
    fs::remove(folder / "stop");
    EXPECT_EQ(runProgram(folder, {(folder / "deck.pde").string()}), 1);
    const std::string message = readFile(folder / "error.txt");
    EXPECT_NE(message.find("Failed to read the file"), std::string::npos) << message;
    EXPECT_NE(message.find(dual.filename().string()), std::string::npos) << message;
    EXPECT_FALSE(fs::exists(folder / "matrix.krf"));
}

}  // namespace
