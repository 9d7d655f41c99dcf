/*
 * Runs the desktop program as a separate process on written macros and compares its result files
 * with known answers. A command object or a fixed text supplies the parameter block, the process
 * writes .tsr files into a project folder, and ResultInfo reads them back. The first test places a
 * scripted solver in a copied installation; the others use the solver beside the built program and
 * skip themselves when it is missing. Helpers shared by the last three tests build the structure,
 * the block and the macro run. Expected values come from closed forms and bounds.
 */
#include "modules/elasticity/commands/KestraneCmd.h"
#include "modules/elasticity/commands/KestraneConCmd.h"

#include "core/results/ResultInfo.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// The desktop application in command-line mode runs "Tensivar:SolveKestraneVOX"
// from a macro through the launcher and the dispatcher of its installation
// folder. The installation is a copy of the program with a stand-in solver
// beside the dispatcher: it checks the deck and its files and answers with a
// known effective-matrix file (load cases 1, 3, 5) and a log.
TEST(ElasticityProgramTest, MacroRunsTheVoxelSolverThroughTheDispatcher)
{
    // Three folders share this root: bin for the copied installation, project for the macro and
    // its results, and settings for the program's own settings.
    const fs::path root = testing::testDir() / "elasticity";
    const fs::path install = root / "bin";
    const fs::path project = root / "project";
    fs::create_directories(install);
    fs::create_directories(project);
    const fs::path built = fs::path(TESSARO_APP_PROGRAM).parent_path();
    fs::copy_file(TESSARO_APP_PROGRAM, install / "tessaro2017", fs::copy_options::overwrite_existing);
    fs::copy_file(built / "TS2017_externals.sh", install / "TS2017_externals.sh", fs::copy_options::overwrite_existing);
    for (const char* data : {"Python", "ExpertSettings", "HtmlSplashScreens", "CaseStudies"}) {
        // The data folders are linked, not copied. The second test matters on a repeated run,
        // where creating a link that already exists would throw.
        if (fs::exists(built / data) && !fs::exists(install / data))
            fs::create_directory_symlink(built / data, install / data);
    }
    // Each check in the script has its own exit code: 3 for a missing deck, material or structure
    // file, 4 for a wrong load case list, 5 for a law that is not isotropic. After that it records
    // its arguments and writes the matrix and the log that the assertions below look for.
    testing::writeFile(install / "Dovuvazo2017-ROD64",
                       "#!/usr/bin/env bash\nbase=\"${1%.pde}\"\n"
                       "for f in \"$1\" \"$base.cff\" structure*.tst; do [ -f \"$f\" ] || { echo \"missing $f\" >&2; "
                       "exit 3; }; done\n"
                       "grep -q '^    ComputeLoadCaseList  *1,3,5$' \"$1\" || exit 4\n"
                       "grep -q '^Type2  *Isotropic' \"$base.cff\" || exit 5\n"
                       "echo \"$@\" > arguments.txt\n"
                       "printf 'Matrix:Stiffness:Strain:1 1.5,0.5,0.5\\nMatrix:Stiffness:Strain:3 0.5,0.5,1.5\\n"
                       "Matrix:Stiffness:Strain:5 0,0,0.4\\n' > effectiveMatrix.krf\n"
                       "printf '<LogMap>\\nNumberOfThreads 1\\n<Runtime>\\nTotal 0.25 [s]\\n</Runtime>\\n</LogMap>\\n'"
                       " > \"$base.log\"\n");
    // The dispatcher can start the script only if the owner has execute permission.
    fs::permissions(install / "Dovuvazo2017-ROD64", fs::perms::owner_all);

    // Planes x < 6 of material 1, the others of material 2.
    VG laminate;
    laminate.resize(16, 4, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                laminate.set(x, y, z, x < 6 ? 1 : 2);
    // Follows the last set call, so that the file is written from a grid with current statistics.
    laminate.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    for (auto& m : materials)
        m.setManualSolid();
    const QString folder = QString::fromStdString(project.string());
    VolumeFileTST tst(folder + "/laminate.tst");
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(laminate, 1e-6));

    // The macro block is the command's own full parameter set.
    SettingsMap given;
    // Only XX, ZZ and XZ are enabled. They are load cases 1, 3 and 5, the list the script searches
    // for in the deck.
    ASSERT_TRUE(given.readString(QStringLiteral(
        "SolverData:ResultFileName Laminate.tsr\nSolverData:Parallelization:Mode SEQUENTIAL\n"
        "SolverData:Tolerance 0.0001\nSolverData:MaxNumberOfIterations 100\nSolverData:MaximalSolverRunTime 2\n"
        "SolverData:LoadCaseEnabledXX true\nSolverData:LoadCaseEnabledZZ true\nSolverData:LoadCaseEnabledXZ true\n"
        "SolverData:IterativeMethod CG\nSolverData:LoadType Strain\nSolverData:MacroscopicStrainIncrement 0.005\n"
        "PostProcessing:PMA true\nPostProcessing:AngleResolution 10\n")));
    KestraneCmd command(KestraneCmd::VOX);
    given.resetPrefix();
    // Reading the short text and writing the command out again yields the full block, including
    // parameters that the text does not name.
    command.readParameters(given);
    for (int id : {1, 2}) {
        MaterialLaw law;
        law.reset();
        law.setAllowThermalExpansion(false);
        law.setYoungsModuli({id == 1 ? 1.0 : 10.0, 0, 0});
        law.setPoissonRatios({id == 1 ? 0.3 : 0.2, 0, 0});
        // Set after readParameters, so the reading cannot replace these values, and before
        // writeParameters, so they reach the macro.
        command.materials()[std::size_t(id)].setManualSolid();
        command.mechanicalProperties()[id].setCurrent(law);
    }
    SettingsMap parameters;
    command.writeParameters(parameters);
    parameters.resetPrefix();
    const QString block = parameters.toText(true, false);
    QFile macro(folder + "/Laminate.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    // LoadFile has to come first, because the solver command works on the structure in memory.
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName laminate.tst\n}\n"
                 "Tensivar:SolveKestraneVOX {\n" + block + "}\n</Macro>\n")
                    .toUtf8());
    macro.close();

    const testing::AppProgramRun run =
        testing::runAppProgram(QString::fromStdString((install / "tessaro2017").string()), folder,
                               {"-s", "Laminate.tmc"}, QString::fromStdString((root / "settings").string()), 120000);
    // Checked before the files, since without a successful run the later comparisons would only
    // report follow-up errors. The program's output is attached for the same reason.
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Successfully executed Tensivar:SolveKestraneVOX.")) << run.output.toStdString();

    // The solver was started inside the folder named after the result file, with the deck name as
    // its only argument.
    EXPECT_EQ(testing::readFile(project / "Laminate" / "arguments.txt"), "Laminate.pde\n");
    const ResultInfo info(folder + "/Laminate.tsr");
    ASSERT_TRUE(info.isValid()) << run.output.toStdString();
    SettingsMap results = info.getResultMap();
    const QStringList stiffness = results.getString("Strain:Stiffness").split(',');
    // Stops the test if the list is short, because the fixed indices below would run past its end.
    ASSERT_EQ(stiffness.size(), 36);
    // Column c of the file's key c + 1, rows 0, 2, 4 from its three values.
    EXPECT_EQ(stiffness[0].toDouble(), 1.5);
    // The list is row-major, so index 12 is row 2, column 0: the second value of key 1. Index 14
    // is row 2, column 2 from key 3, and index 26 is row 4, column 2, the third value of that key.
    EXPECT_EQ(stiffness[12].toDouble(), 0.5);
    EXPECT_EQ(stiffness[14].toDouble(), 0.5);
    EXPECT_EQ(stiffness[26].toDouble(), 1.5);
    // Index 28 is row 4, column 4, the third value of key 5.
    EXPECT_EQ(stiffness[28].toDouble(), 0.4);
    EXPECT_TRUE(results.contains("RuntimeKestrane"));
    SettingsMap log = info.getLogMap();
    // The script's log line reads "Total 0.25 [s]"; the number comes back without its unit and
    // below Computation.
    EXPECT_EQ(log.getString("Computation:Runtime:Total"), "0.25");
    EXPECT_FALSE(info.getInfoPage().isEmpty());
}

// The same road with the real voxel solver: a 16 x 4 x 4 laminate normal to
// x (6 planes of E 1, nu 0.3, then 10 of E 10, nu 0.2) has the closed-form
// laminate stiffness, which the result file must hold.
TEST(ElasticityProgramTest, RealVoxelSolverGivesTheLaminateStiffness)
{
    const fs::path built = fs::path(TESSARO_APP_PROGRAM).parent_path();
    // The program is run from its build folder here, so the solver has to lie beside it. Without
    // it the test is reported as skipped, not as failed.
    if (!fs::exists(built / "Dovuvazo2017-ROD64"))
        GTEST_SKIP() << "no voxel solver beside the program";
    const fs::path root = testing::testDir() / "elasticity-real";
    const fs::path project = root / "project";
    fs::create_directories(project);

    VG laminate;
    // Sixteen planes along x, split 6 to 10, give exact layer fractions of 0.375 and 0.625, so the
    // voxel grid adds no error to the thicknesses.
    laminate.resize(16, 4, 4);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x)
                laminate.set(x, y, z, x < 6 ? 1 : 2);
    laminate.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    for (auto& m : materials)
        m.setManualSolid();
    const QString folder = QString::fromStdString(project.string());
    VolumeFileTST tst(folder + "/laminate.tst");
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(laminate, 1e-6));

    SettingsMap given;
    // All six load cases are on, because every column of the matrix is compared. The solver
    // tolerance of 1e-10 is far below the 1e-5 allowed in the comparison.
    ASSERT_TRUE(given.readString(QStringLiteral(
        "SolverData:ResultFileName Laminate.tsr\nSolverData:Parallelization:Mode SEQUENTIAL\n"
        "SolverData:Tolerance 1e-10\nSolverData:MaxNumberOfIterations 2000\nSolverData:MaximalSolverRunTime 2\n"
        "SolverData:LoadCaseEnabledXX true\nSolverData:LoadCaseEnabledYY true\nSolverData:LoadCaseEnabledZZ true\n"
        "SolverData:LoadCaseEnabledYZ true\nSolverData:LoadCaseEnabledXZ true\nSolverData:LoadCaseEnabledXY true\n"
        "SolverData:IterativeMethod CG\nSolverData:LoadType Strain\nSolverData:MacroscopicStrainIncrement 0.005\n"
        "PostProcessing:PMA true\nPostProcessing:AngleResolution 10\n")));
    KestraneCmd command(KestraneCmd::VOX);
    given.resetPrefix();
    command.readParameters(given);
    // Indexed by material ID, so slot 0 is only a filler. The closed form below uses the same
    // arrays, which keeps the macro and the expected values together.
    const double youngs[3] = {0, 1.0, 10.0}, poisson[3] = {0, 0.3, 0.2};
    for (int id : {1, 2}) {
        MaterialLaw law;
        law.reset();
        law.setAllowThermalExpansion(false);
        law.setYoungsModuli({youngs[id], 0, 0});
        law.setPoissonRatios({poisson[id], 0, 0});
        command.materials()[std::size_t(id)].setManualSolid();
        command.mechanicalProperties()[id].setCurrent(law);
    }
    SettingsMap parameters;
    command.writeParameters(parameters);
    parameters.resetPrefix();
    QFile macro(folder + "/Laminate.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName laminate.tst\n}\n"
                 "Tensivar:SolveKestraneVOX {\n" + parameters.toText(true, false) + "}\n</Macro>\n")
                    .toUtf8());
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromStdString(TESSARO_APP_PROGRAM), folder, {"-s", "Laminate.tmc"},
        QString::fromStdString((root / "settings").string()), 120000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const ResultInfo info(folder + "/Laminate.tsr");
    ASSERT_TRUE(info.isValid()) << run.output.toStdString();
    const QStringList stiffness = info.getResultMap().getString("Strain:Stiffness").split(',');
    ASSERT_EQ(stiffness.size(), 36) << run.output.toStdString();

    // The laminate's closed form: averages over the thickness fractions.
    double inverseM = 0, lambdaOverM = 0, mSchur = 0, lSchur = 0, meanMu = 0, inverseMu = 0;
    // Adds up the thickness-weighted averages. For material 1 lambda is 0.576923, mu 0.384615 and
    // m 1.346154; for material 2 they are 2.777778, 4.166667 and 11.111111.
    for (int id : {1, 2}) {
        const double f = id == 1 ? 6.0 / 16.0 : 10.0 / 16.0;
        const double e = youngs[id], nu = poisson[id];
        const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu)), m = lambda + 2 * mu;
        inverseM += f / m;
        lambdaOverM += f * lambda / m;
        // m - lambda * lambda / m is the in-plane stiffness that remains when the stress normal to
        // the layers is zero. The part caused by that normal stress is added back when c is
        // filled.
        mSchur += f * (m - lambda * lambda / m);
        lSchur += f * (lambda - lambda * lambda / m);
        meanMu += f * mu;
        inverseMu += f / mu;
    }
    double c[6][6] = {};
    // The stress across the layers is the same in both, so their compliances add: inverseM is
    // 0.334821 and c[0][0] becomes 2.986667.
    c[0][0] = 1 / inverseM;
    // Couples the normal direction with the two in-plane ones: 0.316964 / 0.334821 gives 0.946667
    // in all four places.
    c[0][1] = c[0][2] = c[1][0] = c[2][0] = lambdaOverM / inverseM;
    c[1][1] = c[2][2] = mSchur + lambdaOverM * lambdaOverM / inverseM;
    c[1][2] = c[2][1] = lSchur + lambdaOverM * lambdaOverM / inverseM;
    // YZ shear lies in the plane of the layers, which then share the strain, so the plain mean of
    // mu applies: 2.748397.
    c[3][3] = meanMu;
    // XZ and XY shear act across the layers, which then share the stress, so the harmonic mean
    // applies: 1 / 1.125 gives 0.888889.
    c[4][4] = c[5][5] = 1 / inverseMu;
    for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 6; ++col)
            EXPECT_NEAR(stiffness[6 * r + col].toDouble(), c[r][col], 1e-5) << r << " " << col;
}

// A generated fibre composite (24^3 voxels, 15 % fibres of E 10 GPa, nu 0.2
// in a matrix of E 1 GPa, nu 0.3) through the desktop program and the real
// voxel solver: the stiffness is symmetric, its strain and energy forms
// agree, and its diagonal lies between the Reuss and Voigt bounds of the
// realised fibre fraction.
const char* kFibreCompositeMacro = R"MACRO(<Header>
  Release 2017
</Header>
<Macro>
Nemavo:CreateTAD {
  <Domain>
    DomainMode VoxelNumber
    NX 24
    NY 24
    NZ 24
    VoxelLength 1e-06
    PeriodicX true
    PeriodicY true
    PeriodicZ true
    OverlapMode OverlapMaterial
    <Material>
      Name Matrix
      Type Solid
    </Material>
  </Domain>
  MaximalTime 0.05
  OverlapMode AllowOverlap
  StoppingCriterion SolidVolumePercentage
  SolidVolumePercentage 15
  RandomSeed 2017
  SaveStructure true
  ResultFileName ElasticFibres.tsr
  NumberOfGenerators 1
  <Generator1>
    <Material>
      Name Fibre
      Type Solid
    </Material>
    Probability 1
    SpecificWeight 1.38
    Type ShortCircularFiberGenerator
    UseDTex false
    DiameterLengthCoupling false
    IsRounded false
    <CenterDistribution>
      Type 0
    </CenterDistribution>
    <DiameterDistribution>
      Type 0
      Value 3e-06
    </DiameterDistribution>
    <LengthDistribution>
      Type 0
      Value 1.2e-05
    </LengthDistribution>
    <OrientationDistribution>
      Type Isotropic
    </OrientationDistribution>
  </Generator1>
}
Tensivar:SolveKestraneVOX {
  <SolverData>
    ResultFileName Elasticity.tsr
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
    Tolerance 1e-06
    MaxNumberOfIterations 1000
    MaximalSolverRunTime 2
    LoadCaseEnabledXX true
    LoadCaseEnabledYY true
    LoadCaseEnabledZZ true
    LoadCaseEnabledYZ true
    LoadCaseEnabledXZ true
    LoadCaseEnabledXY true
    IterativeMethod CG
    LoadType Strain
    MacroscopicStrainIncrement 0.005
    MacroscopicStressIncrement 0
    ThermalExpansion false
    TemperatureIncrement 0
    LoadTOFFile false
    TOFFileName 
    UseDownSampling false
  </SolverData>
  EstimateMemory false
  <OutputData>
    StateVariables false
    PrintVtkFile false
    DiscardTemporaryFiles false
    DisplacementEnabledU false
    DisplacementEnabledV false
    DisplacementEnabledW false
    StressEnabledXX false
    StressEnabledYY false
    StressEnabledZZ false
    StressEnabledYZ false
    StressEnabledXZ false
    StressEnabledXY false
    StressEnabledVonMises false
    StrainEnabledXX false
    StrainEnabledYY false
    StrainEnabledZZ false
    StrainEnabledYZ false
    StrainEnabledXZ false
    StrainEnabledXY false
    StrainEnabledVonMises false
  </OutputData>
  <PostProcessing>
    PMA false
    OriginalSystem false
    Norris false
    DirectionStiffness false
    AngleResolution 10 [Deg]
  </PostProcessing>
  <ConstituentMaterials>
    <Material00>
      Name Manual
      Type Solid
      Information 
      <MechanicalProperties>
        Current 1
        <MaterialLaw1>
          Name 
          Type Isotropic
          AllowThermalExpansion false
          YoungsModulus 1 [GPa]
          PoissonsRatio 0.3 [1]
        </MaterialLaw1>
      </MechanicalProperties>
    </Material00>
    <Material01>
      Name Manual
      Type Solid
      Information 
      <MechanicalProperties>
        Current 1
        <MaterialLaw1>
          Name 
          Type Isotropic
          AllowThermalExpansion false
          YoungsModulus 10 [GPa]
          PoissonsRatio 0.2 [1]
        </MaterialLaw1>
      </MechanicalProperties>
    </Material01>
    <Material02>
      Name Manual
      Type Solid
      Information 
      <MechanicalProperties>
        Current 1
        <MaterialLaw1>
          Name 
          Type Isotropic
          AllowThermalExpansion false
          YoungsModulus 10 [GPa]
          PoissonsRatio 0.2 [1]
        </MaterialLaw1>
      </MechanicalProperties>
    </Material02>
    <Material03>
      Type Undefined
    </Material03>
    <Material04>
      Type Undefined
    </Material04>
    <Material05>
      Type Undefined
    </Material05>
    <Material06>
      Type Undefined
    </Material06>
    <Material07>
      Type Undefined
    </Material07>
    <Material08>
      Type Undefined
    </Material08>
    <Material09>
      Type Undefined
    </Material09>
    <Material10>
      Type Undefined
    </Material10>
    <Material11>
      Type Undefined
    </Material11>
    <Material12>
      Type Undefined
    </Material12>
    <Material13>
      Type Undefined
    </Material13>
    <Material14>
      Type Undefined
    </Material14>
    <Material15>
      Type Undefined
    </Material15>
  </ConstituentMaterials>
}
</Macro>
)MACRO";

// Splits a comma-separated entry into its parts. getString is called on a copy, so that callers
// can pass a const map.
QStringList mapList(const SettingsMap& map, const char* key)
{
    SettingsMap copy = map;
    return copy.getString(QString::fromLatin1(key)).split(',');
}

TEST(ElasticityProgramTest, FibreCompositeStiffnessLiesBetweenItsBounds)
{
    const fs::path built = fs::path(TESSARO_APP_PROGRAM).parent_path();
    if (!fs::exists(built / "Dovuvazo2017-ROD64"))
        GTEST_SKIP() << "no voxel solver beside the program";
    const fs::path root = testing::testDir() / "elasticity-fibres";
    const fs::path project = root / "project";
    fs::create_directories(project);
    const QString folder = QString::fromStdString(project.string());
    QFile macro(folder + "/fibres.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    // The text goes into the file unchanged. It first generates the fibres and then solves on the
    // structure they leave in memory, so one process covers both steps.
    macro.write(kFibreCompositeMacro);
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromStdString(TESSARO_APP_PROGRAM), folder, {"-s", "fibres.tmc"},
        QString::fromStdString((root / "settings").string()), 120000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    const ResultInfo generated(folder + "/ElasticFibres.tsr");
    ASSERT_TRUE(generated.isValid());
    SettingsMap generation = generated.getResultMap();
    // Uses the fraction the generator reports and not the 15 requested, because the bounds depend
    // on what was really placed. A percentage of 15 becomes 0.15.
    const double f = generation.getDouble(QStringLiteral("SolidVolumePercentage")) / 100.0;
    // Guards the bounds below: a fraction near 0 would bring them so close together that the
    // comparison meant little or failed by rounding.
    ASSERT_GT(f, 0.1);
    ASSERT_LT(f, 0.2);
    const ResultInfo info(folder + "/Elasticity.tsr");
    ASSERT_TRUE(info.isValid()) << run.output.toStdString();
    const SettingsMap results = info.getResultMap();
    const QStringList strain = mapList(results, "Strain:Stiffness");
    const QStringList energy = mapList(results, "Energy:Stiffness");
    ASSERT_EQ(strain.size(), 36);
    ASSERT_EQ(energy.size(), 36);
    // Reads the row-major list as a matrix: c(3, 3) is element 21.
    auto c = [&](int r, int k) { return strain[6 * r + k].toDouble(); };
    // The largest kind of entry serves as the yardstick, so the tolerance is one part in a
    // thousand of the stiffness. A relative tolerance for each entry would fail on those near
    // zero.
    const double scale = c(0, 0);
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(c(r, k), c(k, r), 1e-3 * scale) << r << " " << k;
            EXPECT_NEAR(c(r, k), energy[6 * r + k].toDouble(), 1e-3 * scale) << r << " " << k;
        }

    // Voigt: the mean stiffness; Reuss: the inverse of the mean compliance,
    // both isotropic in form.
    struct Phase
    {
        // The fractions of the two phases must add up to 1, as they weight plain sums below.
        double e, nu, fraction;
    };
    // For f = 0.15 the sums give Voigt limits of 2.810897 for the normal and 0.951923 for the
    // shear entries.
    const Phase phases[2] = {{1.0, 0.3, 1.0 - f}, {10.0, 0.2, f}};
    double normal = 0, shear = 0, a = 0, b = 0, s = 0;
    for (const Phase& p : phases) {
        const double lambda = p.e * p.nu / ((1 + p.nu) * (1 - 2 * p.nu)), mu = p.e / (2 * (1 + p.nu));
        normal += p.fraction * (lambda + 2 * mu);
        shear += p.fraction * mu;
        // a and b are the diagonal and off-diagonal entries of the mean compliance in the normal
        // block, and s is the mean shear compliance.
        a += p.fraction / p.e;
        b += p.fraction * -p.nu / p.e;
        s += p.fraction * 2 * (1 + p.nu) / p.e;
    }
    // Diagonal entry of the inverse of a 3 x 3 matrix with a on the diagonal and b elsewhere. For
    // f = 0.15, a is 0.865 and b is -0.258, which gives 1.54876; s is 2.246 and the shear limit
    // 0.445236.
    const double reussNormal = (a + b) / ((a - b) * (a + 2 * b)), reussShear = 1 / s;
    // The comparisons are strict because two phases of different stiffness keep the bounds apart.
    // Entries i are the normal directions and i + 3 the shear ones.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(c(i, i), reussNormal) << i;
        EXPECT_LT(c(i, i), normal) << i;
        EXPECT_GT(c(i + 3, i + 3), reussShear) << i;
        EXPECT_LT(c(i + 3, i + 3), shear) << i;
    }
}

// --- the decks through the real solvers ---

// The files below folder whose text holds the words.
std::vector<std::string> filesHolding(const fs::path& folder, const std::string& words)
{
    // Reads each regular file whole and searches it as bytes, so solver logs, decks and binary
    // files are treated alike. A file that cannot be opened reads as empty and does not match. The
    // order follows the directory iterator and is not sorted, so callers compare only with an
    // empty list or ask whether it is empty.
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find(words) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

// A project folder whose structure "cube.tst" is n^3 voxels of material 1.
fs::path cubeProject(const std::string& name, int n)
{
    // The project lies one level below the named folder, which leaves room for the settings folder
    // that runMacro puts beside it.
    const fs::path project = testing::testDir() / name / "project";
    fs::create_directories(project);
    VG cube;
    cube.resize(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                cube.set(x, y, z, 1);
    cube.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    for (auto& m : materials)
        m.setManualSolid();
    VolumeFileTST tst(QString::fromStdString((project / "cube.tst").string()));
    tst.setConstituentMaterials(materials);
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one. The path is returned even if the writing failed.
    EXPECT_TRUE(tst.writeStructure(cube, 1e-6));
    return project;
}

// Writes the macro (the body between the header and the end) and runs it
// with "-s" in the desktop program of this build.
testing::AppProgramRun runMacro(const fs::path& project, const std::string& body)
{
    // Needs an existing project folder, as it creates only the macro file in it. A second call for
    // the same project overwrites run.tmc.
    const QString folder = QString::fromStdString(project.string());
    QFile macro(folder + "/run.tmc");
    EXPECT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    // The closing tag follows the body directly, so the body must end with a line break of its
    // own.
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n" + body + "</Macro>\n").c_str());
    macro.close();
    return testing::runAppProgram(QString::fromStdString(TESSARO_APP_PROGRAM), folder, {"-s", "run.tmc"},
                                  QString::fromStdString((project.parent_path() / "settings").string()), 120000);
}

MaterialLaw isotropicLaw(double e, double nu)
{
    MaterialLaw law;
    law.reset();
    // Switched off so that the block written from this law asks for no expansion data.
    law.setAllowThermalExpansion(false);
    law.setYoungsModuli({e, 0, 0});
    law.setPoissonRatios({nu, 0, 0});
    return law;
}

// The block of a command read from given, with E 1, nu 0.3 for the listed
// material IDs, as its own full parameter set.
std::string elasticityBlock(int variant, const char* given, std::initializer_list<int> ids)
{
    // The text is read first and the materials are set afterwards, so the listed IDs end up with
    // the test's law whatever the text says. IDs that are not listed stay as readParameters left
    // them.
    SettingsMap map;
    EXPECT_TRUE(map.readString(QString::fromLatin1(given)));
    KestraneCmd command(variant);
    map.resetPrefix();
    command.readParameters(map);
    for (int id : ids) {
        command.materials()[std::size_t(id)].setManualSolid();
        command.mechanicalProperties()[id].setCurrent(isotropicLaw(1.0, 0.3));
    }
    SettingsMap parameters;
    command.writeParameters(parameters);
    parameters.resetPrefix();
    return parameters.toText(true, false).toStdString();
}

// Every entry of the 6 x 6 stiffness (row-major) against the isotropic law
// of E 1, nu 0.3 (lambda 0.576923, mu 0.384615).
void expectIsotropicStiffness(const QStringList& stiffness, double tolerance)
{
    // A list of the wrong length ends this function before an index can run past it. ASSERT leaves
    // only this helper, so the calling test goes on.
    ASSERT_EQ(stiffness.size(), 36);
    const double lambda = 0.3 / (1.3 * 0.4), mu = 1.0 / 2.6;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            double expected = 0.0;
            // The upper left block holds lambda, plus 2 mu on its diagonal, which makes 1.346154.
            // The lower diagonal holds mu, and the remaining entries must be 0 within the
            // tolerance.
            if (r < 3 && c < 3)
                expected = lambda + (r == c ? 2 * mu : 0.0);
            else if (r == c)
                expected = mu;
            EXPECT_NEAR(stiffness[6 * r + c].toDouble(), expected, tolerance) << r << " " << c;
        }
    }
}

// The voxel deck, its material file and structure of a homogeneous cube
// through the desktop program and the voxel solver: every key is read, and
// the stiffness is the material's own.
TEST(ElasticityProgramTest, HomogeneousCubeDeckRunsInTheVoxelSolver)
{
    const fs::path built = fs::path(TESSARO_APP_PROGRAM).parent_path();
    if (!fs::exists(built / "Dovuvazo2017-ROD64"))
        GTEST_SKIP() << "no voxel solver beside the program";
    // A cube of one material has the same strain everywhere, so even 8 voxels along each edge give
    // the exact answer and the run stays short.
    const fs::path project = cubeProject("elasticity-cube", 8);
    const std::string block = elasticityBlock(
        KestraneCmd::VOX,
        "SolverData:ResultFileName Cube.tsr\nSolverData:Parallelization:Mode SEQUENTIAL\n"
        "SolverData:Tolerance 1e-8\nSolverData:MaxNumberOfIterations 100\nSolverData:MaximalSolverRunTime 2\n"
        "SolverData:LoadCaseEnabledXX true\nSolverData:LoadCaseEnabledYY true\nSolverData:LoadCaseEnabledZZ true\n"
        "SolverData:LoadCaseEnabledYZ true\nSolverData:LoadCaseEnabledXZ true\nSolverData:LoadCaseEnabledXY true\n"
        "SolverData:IterativeMethod CG\nSolverData:LoadType Strain\nSolverData:MacroscopicStrainIncrement 0.005\n"
        "OutputData:DiscardTemporaryFiles false\nPostProcessing:AngleResolution 10\n",
        {1});
    const testing::AppProgramRun run =
        runMacro(project, "Tessaro:LoadFile {\n  FileName cube.tst\n}\nTensivar:SolveKestraneVOX {\n" + block + "}\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Proves that the voxel solver itself ran and left its log, because the next two checks would
    // also pass if nothing had been written.
    EXPECT_FALSE(filesHolding(project / "Cube", "## Log file for Kestrane-VOX").empty());
    // Comparing with an empty list, instead of asking whether it is empty, makes a failure print
    // the names of the files concerned.
    EXPECT_EQ(filesHolding(project, "Problem reading"), std::vector<std::string>{});
    EXPECT_FALSE(run.output.contains(QStringLiteral("Problem reading"))) << run.output.toStdString();
    // The solver's own rows (line c holds column c) and the result file's
    // matrix, both to the six significant digits they are written with.
    SettingsMap solverRows;
    ASSERT_TRUE(solverRows.readFile(QString::fromStdString((project / "Cube" / "effectiveMatrix.krf").string())));
    QStringList rows;
    // Joins the six lines of the solver's file into one list of 36. Each line is a column, but the
    // expected matrix is symmetric, so it can be compared as if it were row-major.
    for (int c = 1; c <= 6; ++c)
        rows << solverRows.getString(QStringLiteral("Matrix:Stiffness:Strain:%1").arg(c)).split(',');
    expectIsotropicStiffness(rows, 5e-6);
    // Formats both sides with six significant digits and compares the text, which is stricter than
    // the tolerance of 5e-6 for the smaller entries.
    auto sixDigits = [](double v) { return QString::number(v, 'g', 6).toStdString(); };
    EXPECT_EQ(sixDigits(rows[0].toDouble()), sixDigits(1.346154));
    EXPECT_EQ(sixDigits(rows[1].toDouble()), sixDigits(0.576923));
    // Index 21 is row 3, column 3, the first shear entry.
    EXPECT_EQ(sixDigits(rows[21].toDouble()), sixDigits(0.384615));
    const ResultInfo info(QString::fromStdString((project / "Cube.tsr").string()));
    ASSERT_TRUE(info.isValid()) << run.output.toStdString();
    expectIsotropicStiffness(info.getResultMap().getString("Strain:Stiffness").split(','), 5e-6);
}

// The conductivity deck of a homogeneous cube of k 2 W/(m K) through the
// voxel solver gives k on the diagonal and nothing off it.
TEST(ElasticityProgramTest, HomogeneousCubeConductivityDeckRunsInTheVoxelSolver)
{
    const fs::path built = fs::path(TESSARO_APP_PROGRAM).parent_path();
    if (!fs::exists(built / "Dovuvazo2017-ROD64"))
        GTEST_SKIP() << "no voxel solver beside the program";
    const fs::path project = cubeProject("conductivity-cube", 8);
    SettingsMap given;
    ASSERT_TRUE(given.readString(QStringLiteral(
        "SolverData:ResultFileName Heat.tsr\nSolverData:Parallelization:Mode SEQUENTIAL\n"
        "SolverData:Tolerance 1e-8\nSolverData:MaxNumberOfIterations 100\nSolverData:MaximalSolverRunTime 2\n")));
    KestraneConCmd command;
    given.resetPrefix();
    // The text has no material section, so the material and its conductivity are set by hand on
    // the next lines.
    command.readParameters(given);
    // The type matters for the block written below, since writeParameters leaves out the
    // conductivity of a type 3 material.
    command.materials()[1].setManualSolid();
    command.conductivities()[1].setIsotropic(2.0);
    // The whole cube is material 1, and checkPreconditions refuses a present material whose state
    // is NotDefined.
    command.conductivities()[1].setState(PropertyState::Manual);
    SettingsMap parameters;
    command.writeParameters(parameters);
    parameters.resetPrefix();
    const testing::AppProgramRun run =
        runMacro(project, "Tessaro:LoadFile {\n  FileName cube.tst\n}\nCaldovar:KestraneThermo {\n"
                              + parameters.toText(true, false).toStdString() + "}\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(filesHolding(project, "Problem reading"), std::vector<std::string>{});
    EXPECT_FALSE(run.output.contains(QStringLiteral("Problem reading"))) << run.output.toStdString();
    const ResultInfo info(QString::fromStdString((project / "Heat.tsr").string()));
    ASSERT_TRUE(info.isValid()) << run.output.toStdString();
    SettingsMap results = info.getResultMap();
    // The result keys count from 1. A homogeneous body conducts like its material, so 2.0 is
    // expected for 11, 22 and 33 and 0 elsewhere.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_NEAR(results.getDouble(QStringLiteral("Conductivity%1%2").arg(r).arg(c)), r == c ? 2.0 : 0.0,
                        1e-6)
                << r << c;
}

// The analytic deck, its material file and the generated objects through
// the analytic solver: fibres of the matrix's own material leave every
// estimate at that material's stiffness.
TEST(ElasticityProgramTest, HomogeneousAnalyticDeckRunsInTheAnalyticSolver)
{
    const fs::path built = fs::path(TESSARO_APP_PROGRAM).parent_path();
    if (!fs::exists(built / "Dovuvazo2017-AF64"))
        GTEST_SKIP() << "no analytic solver beside the program";
    // No structure file is written here, because the macro generates the fibres itself.
    const fs::path project = testing::testDir() / "elasticity-analytic" / "project";
    fs::create_directories(project);
    // Materials 0, 1 and 2 all get the same law, so neither the fibre fraction nor the orientation
    // can change the expected stiffness.
    const std::string block = elasticityBlock(KestraneCmd::AF,
                                              "SolverData:ResultFileName Analytic.tsr\nSolverData:Voigt true\n"
                                              "SolverData:Reuss true\nSolverData:MoriTanaka true\n"
                                              "PostProcessing:AngleResolution 10\n",
                                              {0, 1, 2});
    const std::string macro = std::string(kFibreCompositeMacro);
    // Cuts the generator command out of the shared macro, from its name up to the name of the
    // solver command. Both names must stay in that text: without the first one, substr would
    // throw.
    const std::size_t from = macro.find("Nemavo:CreateTAD");
    const std::string generation = macro.substr(from, macro.find("Tensivar:SolveKestraneVOX") - from);
    // The generated objects are in memory when the analytic command starts, so the two blocks must
    // keep this order.
    const testing::AppProgramRun run =
        runMacro(project, generation + "Tensivar:SolveKestraneAF {\n" + block + "}\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(filesHolding(project, "Problem reading"), std::vector<std::string>{});
    EXPECT_FALSE(run.output.contains(QStringLiteral("Problem reading"))) << run.output.toStdString();
    const ResultInfo info(QString::fromStdString((project / "Analytic.tsr").string()));
    ASSERT_TRUE(info.isValid()) << run.output.toStdString();
    SettingsMap results = info.getResultMap();
    // With a single stiffness in all phases, the mean stiffness, the inverse mean compliance and
    // the Mori-Tanaka estimate coincide, so one expected matrix serves all three.
    for (const char* estimate : {"Voigt", "Reuss", "MoriTanaka"}) {
        SCOPED_TRACE(estimate);
        expectIsotropicStiffness(results.getString(QString::fromLatin1(estimate) + ":Stiffness").split(','), 5e-6);
    }
}

}  // namespace
}  // namespace tessaro
