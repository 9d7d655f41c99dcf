// The laws' state variables in the solver program's result files.

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/driver/tests/MatrixFileSupport.h"
#include "tools/fftsolver/driver/tests/ProgramRunSupport.h"
#include "tools/fftsolver/images/ColorImage.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tessaro::fft::testing::materialBlock;
using tessaro::fft::testing::firstErrorOfStep2;
using tessaro::fft::testing::lineValues;
using tessaro::fft::testing::xmlDeck;
using tessaro::fft::testing::xmlDeckOf;
using tessaro::testing::readFile;

const char* const kKeys =
    "input:GeometryDescriptionFile structure.tst\ninput:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\n"
    "input:BoxelLengthZ 1e-06\ninput:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 1\n"
    "input:MaxIterationNumber 1000\ninput:MaxRunTime 24\ninput:StoppingTolerance 1e-13\ninput:EstimateMemory 0\n"
    "input:Scheme Basic\ninput:IterativeMethod NeumannSeries\noutput:SaveRestartFile restart.zuz\n"
    "output:WriteEffectiveMatrix 0\noutput:EffectiveMatrixFileName matrix.krf\noutput:ComputeAllLoadCases 0\n"
    "output:ComputeLoadCaseList none\noutput:StressComponents X\noutput:StrainComponents X\n"
    "output:DisplacementComponents L\noutput:EquivalencePrinciple Energy\noutput:WriteZurFile 0\n"
    "output:WriteSolutionVtk 1\noutput:SolutionVtkFileName res.vti\ninput:ProblemFormulation Strain\n"
    "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2\n"
    "input:MacroscopicLoadType LinearInterpolation\n"
    "input:Solution:maxIterNR 10\ninput:Solution:ConvergenceCriterionNR 1e-10\n"
    "input:MethodList VOX\ninput:NumberOfThreads 2\n";

// 4 x 2 x 2 voxels: colour 0 for x < 2, colour 1 above.
fs::path layeredFolder(const std::string& name, const std::string& keys, const std::string& materials)
{
    const fs::path folder = fs::absolute(name);
    fs::create_directories(folder);
    tessaro::fft::ColorImage<unsigned char> image(4, 2, 2, 1e-6, "structure", 0);
    for (std::uint64_t x = 0; x < 4; ++x)
        for (std::uint64_t y = 0; y < 2; ++y)
            for (std::uint64_t z = 0; z < 2; ++z)
                image.at(x, y, z) = x < 2 ? 0 : 1;
    image.exportTst((folder / "structure.tst").string());
    std::ofstream(folder / "deck.xml") << xmlDeckOf(keys + kKeys, materials);
    return folder;
}

std::vector<std::string> arrayNames(const fs::path& file)
{
    tessaro::fft::VtiReader reader(file.string());
    std::vector<std::string> names;
    for (const auto& a : reader.arrays())
        names.push_back(a.name);
    return names;
}

// A homogeneous damage cube (two colours of the same law) loaded in uniaxial
// strain to 0.03 and unloaded to 0.01: every step's file holds the damage of
// each colour, d = 1 - exp(H (kappa0 - sqrt(lambda + 2 mu) e)) over the
// colour's voxels and zero elsewhere; unloading keeps the damage.
TEST(InternalVariableResultsProgram, DamageRunWritesTheDamageOfEachColour)
{
    const std::string law = "<E>10</E><nu>0.25</nu><DamageThreshold>0.05</DamageThreshold>"
                            "<DamageHardeningModulus>20</DamageHardeningModulus>";
    const fs::path folder = layeredFolder(
        "damage",
        "output:InternalVariables 1\n"
        "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.03,0,0,0,0,0;2,0.01,0,0,0,0,0\n",
        materialBlock(0, "LED", law) + materialBlock(1, "LED", law));
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml"), 0)
        << readFile(folder / "console.err") << readFile(folder / "error.txt");
    // lambda 4, mu 4: kappa = sqrt(12) e.
    const double damage = 1.0 - std::exp(20.0 * (0.05 - std::sqrt(12.0) * 0.03));
    for (const char* file : {"res_0.vti", "res_1.vti"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(fs::exists(folder / file));
        const std::vector<std::string> names = arrayNames(folder / file);
        for (int colour : {0, 1}) {
            const std::string name = "Damage_" + std::to_string(colour);
            ASSERT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
            tessaro::fft::VtiReader reader((folder / file).string());
            reader.readField(name);
            for (std::uint64_t x = 0; x < 4; ++x)
                for (std::uint64_t y = 0; y < 2; ++y)
                    for (std::uint64_t z = 0; z < 2; ++z)
                        EXPECT_NEAR(reader.valueAt<double>(0, x, y, z), (x < 2) == (colour == 0) ? damage : 0.0,
                                    1e-6)
                            << name << " " << x << y << z;
        }
    }
}

// A damage layer (x < 2, no lateral contraction) beside a layer of a damage
// law whose threshold is never reached, strained along the layers to 0.03
// and unloaded to 0.01: each step's effective-matrix file holds, per law,
// the mean damage over that law's voxels, d = 1 - exp(H (kappa0 - sqrt(10)
// e)) at the peak and 0 for the other layer, and the least and largest
// value, both the mean in a uniform layer.
TEST(InternalVariableResultsProgram, StepFilesHoldTheMeanAndExtremesOfEachLawsDamage)
{
    const auto law = [](const char* threshold) {
        return std::string("<E>10</E><nu>0</nu><DamageThreshold>") + threshold +
               "</DamageThreshold><DamageHardeningModulus>20</DamageHardeningModulus>";
    };
    const fs::path folder = layeredFolder(
        "damageAverages",
        "output:AverageInternalVariables 1\nPostprocessing:MinMaxInternalVariables 1\n"
        "Postprocessing:EffectiveMatrixPrecision 17\n"
        "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0,0.03,0,0,0,0;2,0,0.01,0,0,0,0\n",
        materialBlock(0, "LED", law("0.05")) + materialBlock(1, "LED", law("1")));
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml"), 0)
        << readFile(folder / "console.err") << readFile(folder / "error.txt");
    const double damage = 1.0 - std::exp(20.0 * (0.05 - std::sqrt(10.0) * 0.03));
    for (const char* file : {"matrix_0.krf", "matrix_1.krf"}) {
        SCOPED_TRACE(file);
        const std::string text = readFile(folder / file);
        for (const auto& [colour, expected] : {std::pair{0, damage}, std::pair{1, 0.0}})
            for (const char* kind : {"Average", "Min", "Max"}) {
                const std::string key = std::string("Scalar:InternalVariables:") + kind + "Damage_" +
                                        std::to_string(colour);
                const std::vector<double> values = lineValues(text, key);
                ASSERT_EQ(values.size(), 1u) << key << "\n" << text;
                EXPECT_NEAR(values[0], expected, 1e-12) << key;
            }
    }
}

// A six-component state goes into the VTI file as the full tensor: a
// homogeneous viscoelastic cube under the strain (0.01, 0, 0, 0, 0, 0.004)
// (engineering shear) writes its elastic stress C e row by row, 11, 12, 13,
// 21, ..., 33, as "Sigma0_<colour>", nine components in unit "GPa".
TEST(InternalVariableResultsProgram, ViscoelasticStateIsWrittenAsTheFullTensor)
{
    const std::string law = "<E>10</E><nu>0.25</nu><gamma>0.5, 2</gamma><tau>1.5;0.25</tau>";
    const fs::path folder = layeredFolder(
        "viscous",
        "output:InternalVariables 1\n"
        "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.01,0,0,0,0,0.004;2,0.01,0,0,0,0,0.004\n",
        materialBlock(0, "LVE", law) + materialBlock(1, "LVE", law));
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml"), 0)
        << readFile(folder / "console.err") << readFile(folder / "error.txt");
    // lambda 4, mu 4: C e = (12, 4, 4) e11 on the diagonal, mu 2 e12 off it.
    const double expected[9] = {0.12, 0.016, 0, 0.016, 0.04, 0, 0, 0, 0.04};
    tessaro::fft::VtiReader reader((folder / "res_1.vti").string());
    for (int colour : {0, 1}) {
        const std::string name = "Sigma0_" + std::to_string(colour);
        reader.readField(name);
        ASSERT_EQ(reader.selected().components, 9u) << name;
        for (std::uint64_t x = 0; x < 4; ++x)
            for (std::uint64_t m = 0; m < 9; ++m)
                EXPECT_NEAR(reader.valueAt<double>(m, x, 1, 1), (x < 2) == (colour == 0) ? expected[m] : 0.0, 1e-7)
                    << name << " " << x << " " << m;
    }
}

// A damage layer (x < 2, no lateral contraction) beside an elastic one,
// strained along the layers: the uninterrupted run loads to 0.03 and unloads
// to 0.01. A run that starts from the saved state of the loaded layer and
// goes straight to 0.01 prints the same mean stress (six digits in the
// ".krf" file), from a ".zuz" state holding the damage in full precision and
// from the result file of a run that stopped after loading (32-bit values).
// Without the saved state the layer is undamaged.
TEST(InternalVariableResultsProgram, RunContinuesFromASavedMaterialState)
{
    const double kappa0 = 0.05, h = 20.0, eLoaded = 0.03, eHeld = 0.01;
    const std::string law = "<E>10</E><nu>0</nu><DamageThreshold>0.05</DamageThreshold>"
                            "<DamageHardeningModulus>20</DamageHardeningModulus>";
    const std::string materials = materialBlock(0, "LED", law) + materialBlock(1, "LE", "<E>4</E><nu>0</nu>");
    // lambda 0, mu 5: kappa = sqrt(10) e; the elastic layer carries 4 e.
    const double damage = 1.0 - std::exp(h * (kappa0 - std::sqrt(10.0) * eLoaded));
    ASSERT_GT(damage, 0.5);
    const auto meanStress = [](double d, double e) { return 0.5 * (1.0 - d) * 10.0 * e + 0.5 * 4.0 * e; };
    const auto run = [&](const std::string& name, const std::string& keys) {
        const fs::path folder = layeredFolder(name, "", materials);
        std::ofstream(folder / "deck.xml")
            << xmlDeck(keys + "output:InternalVariables 1\noutput:AverageStrainStress 1\n" + kKeys, materials);
        return folder;
    };
    const auto stressOf = [](const fs::path& file) {
        const std::vector<double> stress = lineValues(readFile(file), "Vector:AverageStress");
        return stress.size() == 6 ? stress[1] : -1.0;
    };

    const fs::path whole = run("whole", "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0,0.03,0,0,0,0;2,0,0.01,0,0,0,0\n");
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(whole, whole / "deck.xml"), 0) << readFile(whole / "console.err");
    const double expected = stressOf(whole / "matrix_1.krf");
    ASSERT_NEAR(expected, meanStress(damage, eHeld), 1e-7);

    // The loaded run stops after its first step; its result file is the state.
    const fs::path loaded = run("loaded", "input:SolverTimeSteps 0,1\ninput:MacroscopicLoad 0,0,0,0,0,0,0;1,0,0.03,0,0,0,0\n");
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(loaded, loaded / "deck.xml"), 0)
        << readFile(loaded / "console.err");

    const std::string held = "input:SolverTimeSteps 0,1\ninput:MacroscopicLoad 0,0,0,0,0,0,0;1,0,0.01,0,0,0,0\n";
    const fs::path fromZuz = run("fromZuz", "input:MaterialData:LoadState 1\n"
                                            "input:MaterialData:LoadStateFilename state.zuz\n" + held);
    {
        // The damage store of colour 0: one variable, the colour list {0},
        // then the damage of its eight voxels, all alike.
        std::ofstream out(fromZuz / "state_Damage_0.zuz", std::ios::binary);
        const std::uint64_t variables = 1, colours = 1;
        const unsigned char colour = 0;
        out.write(reinterpret_cast<const char*>(&variables), 8);
        out.write(reinterpret_cast<const char*>(&colours), 8);
        out.write(reinterpret_cast<const char*>(&colour), 1);
        for (int v = 0; v < 8; ++v)
            out.write(reinterpret_cast<const char*>(&damage), 8);
    }
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(fromZuz, fromZuz / "deck.xml"), 0)
        << readFile(fromZuz / "console.err");
    EXPECT_NEAR(stressOf(fromZuz / "matrix_0.krf"), expected, 1e-12);

    const fs::path fromVti = run("fromVti", "input:MaterialData:LoadState 1\n"
                                            "input:MaterialData:LoadStateFilename loaded.vti\n" + held);
    fs::copy_file(loaded / "res_0.vti", fromVti / "loaded.vti");
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(fromVti, fromVti / "deck.xml"), 0)
        << readFile(fromVti / "console.err");
    EXPECT_NEAR(stressOf(fromVti / "matrix_0.krf"), expected, 1e-7);

    const fs::path fresh = run("fresh", held);
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(fresh, fresh / "deck.xml"), 0) << readFile(fresh / "console.err");
    EXPECT_NEAR(stressOf(fresh / "matrix_0.krf"), meanStress(0.0, eHeld), 1e-7);

    // A state that is not there ends the run before any step.
    const fs::path missing = run("missing", "input:MaterialData:LoadState 1\n"
                                            "input:MaterialData:LoadStateFilename gone.zuz\n" + held);
    EXPECT_EQ(tessaro::fft::testing::runSolverDeck(missing, missing / "deck.xml"), 1);
    const std::string refusal = readFile(missing / "console.err") + readFile(missing / "error.txt");
    EXPECT_NE(refusal.find("gone_Damage_0.zuz can not be opened"), std::string::npos) << refusal;
    EXPECT_FALSE(fs::exists(missing / "matrix_0.krf"));
}

// The values of an array of a result file, in file order.
std::vector<double> arrayValues(const fs::path& file, const std::string& name)
{
    tessaro::fft::VtiReader reader(file.string());
    reader.readField(name);
    const auto extent = reader.wholeExtent();
    std::vector<double> values;
    for (std::uint64_t z = 0; z < extent[5]; ++z)
        for (std::uint64_t y = 0; y < extent[3]; ++y)
            for (std::uint64_t x = 0; x < extent[1]; ++x)
                for (std::uint64_t c = 0; c < reader.selected().components; ++c)
                    values.push_back(reader.valueAt<double>(c, x, y, z));
    return values;
}

// Four steps of a deck; the folder of a run whose third step's averages cannot be
// written (a folder stands in their file's place) stops inside the output
// lock of that step, as a run killed there would; removing the obstacle
// lets the next run resume.
struct InterruptedRun
{
    fs::path folder;
    int firstExitCode = 0;
};

// The full strain and stress tensors, unless a case selects components.
const char* const kFourSteps = "input:SolverTimeSteps 0,1,2,3,4\noutput:InternalVariables 1\n"
                               "output:AverageStrainStress 1\nPostprocessing:EffectiveMatrixPrecision 17\n"
                               "output:StrainComponents X Y Z YZ XZ XY\noutput:StressComponents X Y Z YZ XZ XY\n";

fs::path fourStepRun(const std::string& name, const std::string& keys, const std::string& materials)
{
    const fs::path folder = layeredFolder(name, "", materials);
    std::ofstream(folder / "deck.xml") << xmlDeck(keys + kFourSteps + kKeys, materials);
    return folder;
}

InterruptedRun interruptedRun(const std::string& name, const std::string& keys, const std::string& materials)
{
    InterruptedRun run{fourStepRun(name, keys, materials)};
    fs::create_directory(run.folder / "matrix_2.krf");
    run.firstExitCode = tessaro::fft::testing::runSolverDeck(run.folder, run.folder / "deck.xml");
    fs::remove(run.folder / "matrix_2.krf");
    return run;
}

// A damage layer (x < 2, no lateral contraction) beside an elastic one,
// loaded over four steps, unloaded in the third and reloaded below the peak
// in the fourth. A run stopped while writing the third step's files
// resumes at that step from the state kept in full precision: its third
// and fourth steps write the uninterrupted run's files byte for byte. Along
// the layers the strain is uniform and the mean stress keeps the damage of
// the peak, 0.5 (1 - d) 10 e + 0.5 4 e (a forgotten state would give the
// virgin layer); across them a loose tolerance makes the iterates depend on
// where the step starts.
TEST(InternalVariableResultsProgram, NonlinearRunResumesExactlyFromItsKeptState)
{
    const auto materialsWith = [](const std::string& hardening) {
        return materialBlock(0, "LED",
                             std::string("<E>10</E><nu>0</nu><DamageThreshold>0.05</DamageThreshold>"
                                         "<DamageHardeningModulus>") +
                                 hardening + "</DamageHardeningModulus>") +
               materialBlock(1, "LE", "<E>4</E><nu>0</nu>");
    };
    // lambda 0, mu 5: kappa = sqrt(10) e along the layers.
    const auto meanStress = [&](const std::string& hardening, double e) {
        const double peak = 1.0 - std::exp(std::stod(hardening) * (0.05 - std::sqrt(10.0) * 0.03));
        return 0.5 * (1.0 - peak) * 10.0 * e + 0.5 * 4.0 * e;
    };
    const char* const kPolarization =
        "input:PrimaryUnknown PolarizationEigenstrain\ninput:Solution:maxIterNRMaterialLaw 50\n"
        "input:Solution:ConvergenceCriterionNRMaterialLaw 1e-14\n"
        "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0,0.02,0,0,0,0;2,0,0.03,0,0,0,0;3,0,0.01,0,0,0,0;4,0,0.02,0,0,0,0\n";
    struct Case
    {
        std::string name;
        std::string keys;
        // Across the layers a softer hardening keeps the damage short of its
        // cap, where it would no longer depend on the strain.
        std::string hardening;
        bool alongLayers;
    };
    const Case cases[] = {
        {"along", "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0,0.02,0,0,0,0;2,0,0.03,0,0,0,0;3,0,0.01,0,0,0,0;"
                  "4,0,0.02,0,0,0,0\n",
         "20", true},
        // Step files without the full strain: the kept state is all it needs.
        {"alongSelected", "output:StrainComponents X\noutput:StressComponents Y Mises\n"
                          "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0,0.02,0,0,0,0;2,0,0.03,0,0,0,0;"
                          "3,0,0.01,0,0,0,0;4,0,0.02,0,0,0,0\n",
         "20", true},
        // The effective matrix moves the commit before the step's load cases.
        {"alongWithMatrix", "output:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 2\n"
                            "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0,0.02,0,0,0,0;2,0,0.03,0,0,0,0;"
                            "3,0,0.01,0,0,0,0;4,0,0.02,0,0,0,0\n",
         "20", true},
        {"across", "input:StoppingTolerance 1e-5\ninput:MacroscopicLoad 0,0,0,0,0,0,0;1,0.04,0,0,0,0,0.01;"
                   "2,0.06,0,0,0,0,0.02;3,0.02,0,0,0,0,0.01;4,0.04,0,0,0,0,0.015\n",
         "2", false},
        // The polarization unknown, whose files hold only its strain and
        // stress; the general scheme keeps its auxiliary field from step to
        // step, and the load cases follow the laws from the committed state.
        // Its fixed point needs a layer that still hardens at the peak.
        {"polarizationAlong", kPolarization, "5", true},
        // With the effective matrix a resumed run's first step extrapolates
        // from the two steps before it, where the uninterrupted run's step
        // scales (the load cases took its previous field): the iterations of
        // the two end within the tolerance but not to the bit. The linear
        // predictor is the same in both.
        {"polarizationGeneralWithMatrix",
         "input:Solution:Extrapolation Linear\n"
         "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\ninput:Solution:ConvergenceNorm Divergence\n"
         "input:StoppingTolerance 1e-12\noutput:WriteEffectiveMatrix 1\noutput:ComputeLoadCaseList 2\n" +
             std::string(kPolarization),
         "5", true},
        {"polarizationAcross",
         "input:StoppingTolerance 1e-5\ninput:PrimaryUnknown PolarizationEigenstrain\n"
         "input:Solution:maxIterNRMaterialLaw 50\ninput:Solution:ConvergenceCriterionNRMaterialLaw 1e-14\n"
         "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.04,0,0,0,0,0.01;2,0.06,0,0,0,0,0.02;3,0.02,0,0,0,0,0.01;"
         "4,0.04,0,0,0,0,0.015\n",
         "2", false},
        // The eigenstrain unknown under mean stresses across the layers: its
        // solution quantity is the stress, and it goes on from the kept state
        // as the polarization does.
        {"eigenstrainAcross",
         "input:ProblemFormulation Stress\ninput:StoppingTolerance 1e-5\n"
         "input:PrimaryUnknown PolarizationEigenstrain\ninput:Solution:maxIterNRMaterialLaw 50\n"
         "input:Solution:ConvergenceCriterionNRMaterialLaw 1e-14\n"
         "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.2,0,0,0,0,0.02;2,0.3,0,0,0,0,0.04;3,0.1,0,0,0,0,0.02;"
         "4,0.2,0,0,0,0,0.03\n",
         "2", false},
        // The same with the general scheme, whose auxiliary field goes from
        // step to step and through the step's load case.
        {"eigenstrainGeneralAcrossWithMatrix",
         "input:Solution:Extrapolation Linear\ninput:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\noutput:WriteEffectiveMatrix 1\n"
         "output:ComputeLoadCaseList 2\ninput:ProblemFormulation Stress\ninput:StoppingTolerance 1e-5\n"
         "input:PrimaryUnknown PolarizationEigenstrain\ninput:Solution:maxIterNRMaterialLaw 50\n"
         "input:Solution:ConvergenceCriterionNRMaterialLaw 1e-14\n"
         "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.2,0,0,0,0,0.02;2,0.3,0,0,0,0,0.04;3,0.1,0,0,0,0,0.02;"
         "4,0.2,0,0,0,0,0.03\n",
         "2", false},
        // Newton steps correct it in a field of their own: the step's
        // auxiliary field is the solution's, not the correction's.
        {"eigenstrainGeneralNewtonAcross",
         "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\ninput:Solution:linearizeWithNR 1\n"
         "input:Solution:maxIterNR 50\ninput:ProblemFormulation Stress\ninput:StoppingTolerance 1e-5\n"
         "input:PrimaryUnknown PolarizationEigenstrain\ninput:Solution:maxIterNRMaterialLaw 50\n"
         "input:Solution:ConvergenceCriterionNRMaterialLaw 1e-14\n"
         "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.2,0,0,0,0,0.02;2,0.3,0,0,0,0,0.04;3,0.1,0,0,0,0,0.02;"
         "4,0.2,0,0,0,0,0.03\n",
         "2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string materials = materialsWith(c.hardening);
        const fs::path whole = fourStepRun(c.name + "Whole", c.keys, materials);
        ASSERT_EQ(tessaro::fft::testing::runSolverDeck(whole, whole / "deck.xml"), 0)
            << readFile(whole / "console.err");
        const InterruptedRun resumed = interruptedRun(c.name + "Resumed", c.keys, materials);
        ASSERT_NE(resumed.firstExitCode, 0);
        ASSERT_TRUE(fs::exists(resumed.folder / "outputLock"));
        ASSERT_EQ(tessaro::fft::testing::runSolverDeck(resumed.folder, resumed.folder / "deck.xml"), 0)
            << readFile(resumed.folder / "console.err") << readFile(resumed.folder / "error.txt");

        const std::string log = readFile(resumed.folder / "stdout.txt");
        EXPECT_EQ(log.find("Timestep = 2\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Timestep = 3\n"), std::string::npos) << log;
        // The averages at 17 digits, and the fields and damage as written.
        for (const char* file : {"matrix_2.krf", "matrix_3.krf", "res_2.vti", "res_3.vti"})
            EXPECT_TRUE(readFile(resumed.folder / file) == readFile(whole / file)) << file;
        const auto damage = arrayValues(resumed.folder / "res_3.vti", "Damage_0");
        EXPECT_GT(*std::max_element(damage.begin(), damage.end()), 0.1);
        if (c.alongLayers) {
            EXPECT_NEAR(lineValues(readFile(resumed.folder / "matrix_2.krf"), "Vector:AverageStress")[1],
                        meanStress(c.hardening, 0.01), 1e-12);
            EXPECT_NEAR(lineValues(readFile(resumed.folder / "matrix_3.krf"), "Vector:AverageStress")[1],
                        meanStress(c.hardening, 0.02), 1e-12);
        }
        for (const auto& entry : fs::directory_iterator(resumed.folder))
            EXPECT_NE(entry.path().extension(), ".zuz") << entry.path();
    }
}

// A stopped run of laws with memory does not resume without the kept state:
// with its files gone it starts afresh; a viscoelastic law, whose branch
// stresses the restart files do not hold, is refused and the earlier
// results stay.
TEST(InternalVariableResultsProgram, NonlinearRunWithoutAKeptStateDoesNotResume)
{
    const std::string load = "input:MacroscopicLoad 0,0,0,0,0,0,0;4,0,0.04,0,0,0,0\n";
    const std::string damage = "<E>10</E><nu>0</nu><DamageThreshold>0.05</DamageThreshold>"
                               "<DamageHardeningModulus>20</DamageHardeningModulus>";
    const std::string elastic = materialBlock(1, "LE", "<E>4</E><nu>0</nu>");

    const InterruptedRun lost = interruptedRun("stateLost", load, materialBlock(0, "LED", damage) + elastic);
    ASSERT_NE(lost.firstExitCode, 0);
    for (const auto& entry : fs::directory_iterator(lost.folder))
        if (entry.path().extension() == ".zuz")
            fs::remove(entry.path());
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(lost.folder, lost.folder / "deck.xml"), 0)
        << readFile(lost.folder / "console.err");
    EXPECT_NE(readFile(lost.folder / "stdout.txt").find("Timestep = 1\n"), std::string::npos);

    const InterruptedRun viscous = interruptedRun(
        "viscousStopped", load,
        materialBlock(0, "LVE", "<E>10</E><nu>0</nu><gamma>0.5</gamma><tau>1.5</tau>") + elastic);
    ASSERT_NE(viscous.firstExitCode, 0);
    EXPECT_EQ(tessaro::fft::testing::runSolverDeck(viscous.folder, viscous.folder / "deck.xml"), 1);
    const std::string refusal = readFile(viscous.folder / "console.err") + readFile(viscous.folder / "error.txt");
    EXPECT_NE(refusal.find("whose state the restart files do not hold"), std::string::npos) << refusal;
    EXPECT_TRUE(fs::exists(viscous.folder / "res_1.vti"));
}

// An eigenstrain run of linear laws under the general scheme keeps no
// state, and its step files hold the strain and stress, not its unknown:
// stopped in the third step's output lock it starts afresh and writes
// every step's files as the uninterrupted run does, leaving no lock.
TEST(InternalVariableResultsProgram, LinearEigenstrainRunStartsAfreshAfterAStop)
{
    const std::string keys =
        "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\ninput:ProblemFormulation Stress\n"
        "input:PrimaryUnknown PolarizationEigenstrain\ninput:StoppingTolerance 1e-5\n"
        "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.2,0,0,0,0,0.02;2,0.3,0,0,0,0,0.04;3,0.1,0,0,0,0,0.02;"
        "4,0.2,0,0,0,0,0.03\n";
    const std::string materials =
        materialBlock(0, "LE", "<E>10</E><nu>0</nu>") + materialBlock(1, "LE", "<E>4</E><nu>0</nu>");
    const fs::path whole = fourStepRun("linearEigenstrainWhole", keys, materials);
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(whole, whole / "deck.xml"), 0) << readFile(whole / "console.err");
    const InterruptedRun stopped = interruptedRun("linearEigenstrainStopped", keys, materials);
    ASSERT_NE(stopped.firstExitCode, 0);
    ASSERT_TRUE(fs::exists(stopped.folder / "outputLock"));
    ASSERT_EQ(tessaro::fft::testing::runSolverDeck(stopped.folder, stopped.folder / "deck.xml"), 0)
        << readFile(stopped.folder / "console.err") << readFile(stopped.folder / "error.txt");

    EXPECT_NE(readFile(stopped.folder / "stdout.txt").find("Timestep = 1\n"), std::string::npos);
    for (int step = 0; step < 4; ++step)
        for (const std::string& file : {"matrix_" + std::to_string(step) + ".krf", "res_" + std::to_string(step) + ".vti"})
            EXPECT_TRUE(readFile(stopped.folder / file) == readFile(whole / file)) << file;
    EXPECT_FALSE(fs::exists(stopped.folder / "outputLock"));
}

// Damage laws of two stiffnesses loaded below their threshold in proportion
// (exx 0.01 at t = 1, 0.02 at t = 2): each step after the first starts from
// the extrapolation of the two solutions before it (the start value and the
// first step's), which is already the second step's solution; with the
// "None" extrapolation that step starts from the first step's solution. Both
// end at the same strain, with the strain unknown and with the polarization
// one (whose scheme finds the layers' solution at once from either start).
TEST(InternalVariableResultsProgram, NonlinearStepsStartFromTheExtrapolatedSolution)
{
    const auto law = [](const char* e) {
        return std::string("<E>") + e + "</E><nu>0.25</nu><DamageThreshold>5</DamageThreshold>"
               "<DamageHardeningModulus>20</DamageHardeningModulus>";
    };
    // The polarization unknown's laws find their strain by a Newton
    // iteration; its scheme solves the layers in one step from either start.
    for (const std::string formulation :
         {"", "input:PrimaryUnknown PolarizationEigenstrain\ninput:Solution:maxIterNRMaterialLaw 50\n"
              "input:Solution:ConvergenceCriterionNRMaterialLaw 1e-14\n"
              "input:Solution:Alpha 1.5\ninput:Solution:Beta -1.5\n"}) {
        SCOPED_TRACE(formulation);
        std::map<std::string, std::string> logs;
        std::map<std::string, std::string> results;
        for (const char* extrapolation : {"MemoryEfficient", "None"}) {
            SCOPED_TRACE(extrapolation);
            const fs::path folder = layeredFolder(
                std::string("extrapolated") + extrapolation + (formulation.empty() ? "" : "Polarization"),
                formulation + "input:Solution:Extrapolation " + extrapolation +
                    "\ninput:StoppingTolerance 1e-10\noutput:AverageStrainStress 1\n"
                    "input:MacroscopicLoad 0,0,0,0,0,0,0;1,0.01,0,0,0,0,0;2,0.02,0,0,0,0,0\n",
                materialBlock(0, "LED", law("10")) + materialBlock(1, "LED", law("30")));
            ASSERT_EQ(tessaro::fft::testing::runSolverDeck(folder, folder / "deck.xml"), 0)
                << readFile(folder / "console.err") << readFile(folder / "error.txt") ;
            logs[extrapolation] = readFile(folder / "stdout.txt");
            results[extrapolation] = readFile(folder / "matrix_1.krf");
        }
        const double predicted = firstErrorOfStep2(logs["MemoryEfficient"]), plain = firstErrorOfStep2(logs["None"]);
        ASSERT_GE(predicted, 0.0) << logs["MemoryEfficient"];
        ASSERT_GE(plain, 0.0) << logs["None"];
        EXPECT_LT(predicted, 1e-10) << logs["MemoryEfficient"];
        if (formulation.empty())
            EXPECT_GT(plain, 1e-6) << logs["None"];
        for (const char* key : {"Vector:AverageStrain", "Vector:AverageStress"}) {
            const std::vector<double> a = lineValues(results["MemoryEfficient"], key),
                                      b = lineValues(results["None"], key);
            ASSERT_EQ(a.size(), 6u) << key << results["MemoryEfficient"];
            ASSERT_EQ(b.size(), 6u) << key;
            for (std::size_t i = 0; i < 6; ++i)
                EXPECT_NEAR(a[i], b[i], 1e-9) << key << i;
        }
    }
}

}  // namespace
