/*
 * Drives KestraneCmd through its variants 0 (LD), 1 (VOX) and 2 (AF), from parameter text to the
 * written result file. Parameter tests read a text block into a command, write it out, read it
 * again and compare both. Check tests place a voxel structure in the TS singleton, alter one
 * material or load value and compare the error message. Run tests store a command's parameters in
 * SettingsStore, then let a second command prepare and execute, with a shell script found through
 * PATH standing in for the solver. The settings, structure, object list, current directory and
 * PATH are process-wide, so the fixture or the test itself has to set them before use.
 */
#include "modules/elasticity/commands/KestraneCmd.h"

#include "app/core/TS.h"
#include "app/generalcommands/RunShellCommandCmd.h"
#include "core/results/ResultInfo.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"
#include "modules/elasticity/solvers/CurrentLaw.h"
#include "modules/elasticity/solvers/KestraneSolver.h"
#include "structure/grid/VG.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

const char* const names[3] = {"Tensivar:SolveKestraneLD", "Tensivar:SolveKestraneVOX", "Tensivar:SolveKestraneAF"};

// Only the first entry of each triple is filled, and the tests read back index 0 alone. A modulus
// of 0 is valid input here and makes the material count as porous in the stress-load and
// through-path checks. Tests that need another law type call setType on the returned copy.
MaterialLaw isotropic(double e, double nu)
{
    MaterialLaw law;
    law.reset();
    law.setAllowThermalExpansion(false);
    law.setYoungsModuli({e, 0, 0});
    law.setPoissonRatios({nu, 0, 0});
    return law;
}

// A parameter block read into a fresh command of the variant and release.
std::unique_ptr<KestraneCmd> readBlock(int variant, int release, const std::string& text)
{
    SettingsMap map;
    // EXPECT is used because ASSERT macros return without a value and so do not compile in a
    // function that returns a pointer. A malformed block is therefore reported here, but the test
    // goes on with whatever was parsed.
    EXPECT_TRUE(map.readString(QString::fromStdString(text))) << map.errorText().toStdString();
    auto cmd = std::make_unique<KestraneCmd>(variant);
    // The release has to be set before readParameters, because it decides which keys are looked up
    // and how old values are converted. The same text can give different results: with both
    // FileName and ResultFileName present, 2012R2 takes the first and 2013 the second.
    cmd->setRelease(release);
    map.resetPrefix();
    cmd->readParameters(map);
    return cmd;
}

// Googletest builds a new fixture object for each test, so the members start fresh while the
// singletons behind them do not. SetUp empties the settings store but leaves the voxel structure
// of TS alone, so a test that depends on the structure must call setStructure itself or delete the
// grid.
class KestraneCmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance().setMode(false, false);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder name joins suite and test, for example
        // KestraneCmdTest_EstimateOnlyLeavesNoResult, so tests do not share files. Removing it
        // first matters for repeated runs: a result file left from an earlier run could otherwise
        // satisfy a check on a run that wrote nothing.
        project = testDir() / (std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(project);
        fs::create_directories(project / "bin");
        setProjectFolder(QString::fromStdString(project.string()));
        // The process directory is moved along with the project folder, so that relative names
        // used by a script, such as effectiveMatrix.krf, and relative result names resolve below
        // this test's folder and not in the folder of the previous test.
        QDir::setCurrent(QString::fromStdString(project.string()));
        SettingsStore::instance().current.clear();
    }

    // PATH goes back to the value saved at construction, whether or not the test installed a
    // script. Without this, later tests in the same process would find the script of an earlier
    // one as their solver.
    void TearDown() override { qputenv("PATH", oldPath); }

    // nx voxels along x, material m(x) in each plane.
    void setStructure(int nx, int ny, int nz, const std::function<int(int, int, int)>& material)
    {
        // The material function is called once per voxel with its x, y and z index. Its result is
        // cast to unsigned char, so IDs must lie in 0 to 255; a larger one would wrap round
        // without notice.
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(material(x, y, z)));
        // The statistics are gathered after the last voxel is set, as they describe the filled
        // grid, and before the grid is moved away. After the move TS owns the grid and vg is null,
        // so nothing may be changed through it.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    void fakeSolver(const std::string& body)
    {
        // This is the program name that the LD and VOX runs look for; the AF run looks for another
        // one and therefore writes its own script. The body runs with base set to the first
        // argument without its .pde ending, so Vox.pde gives Vox and "$base.log" is Vox.log.
        const fs::path path = project / "bin" / "Dovuvazo2017-ROD64";
        writeFile(path, "#!/usr/bin/env bash\nbase=\"${1%.pde}\"\n" + body);
        fs::permissions(path, fs::perms::owner_all);
        // The bin folder goes in front so that the script wins over an installed solver of the
        // same name. The old path stays behind it, since the script still needs bash and grep.
        // Building on oldPath and not on the current value keeps repeated calls from stacking
        // entries.
        qputenv("PATH", QByteArray((project / "bin").c_str()) + ':' + oldPath);
    }

    // Writes the command's parameters as the current settings of its name.
    static void install(KestraneCmd& cmd)
    {
        // This is how parameters reach a run: the command that executes is a new object that reads
        // this map in prepare. Only what writeParameters puts out survives the trip, so changes to
        // load(), materials or laws must be made before install. Clearing first keeps keys of an
        // earlier set from mixing in, and the prefix is reset so that later readers start at the
        // root.
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix(cmd.name());
        cmd.writeParameters(current);
        current.resetPrefix();
    }

    // A VOX command with solid materials 1 (E 1) and 2 (E 10).
    static std::unique_ptr<KestraneCmd> voxCommand()
    {
        // The enabled cases XX, ZZ and XZ have the numbers 1, 3 and 5 in the order XX, YY, ZZ, YZ,
        // XZ, XY. The gaps are useful, because they show whether results are placed by case number
        // or merely in sequence. The run time of 2.7 is fractional on purpose: the solver deck is
        // expected to hold 2.
        auto cmd = readBlock(1, Release2017,
                             "SolverData:ResultFileName Vox.tsr\nSolverData:Tolerance 0.001\n"
                             "SolverData:Parallelization:Mode SEQUENTIAL\n"
                             "SolverData:MaxNumberOfIterations 10\nSolverData:MaximalSolverRunTime 2.7\n"
                             "SolverData:LoadCaseEnabledXX true\nSolverData:LoadCaseEnabledZZ true\n"
                             "SolverData:LoadCaseEnabledXZ true\nSolverData:IterativeMethod CG\n"
                             "SolverData:LoadType Strain\nSolverData:MacroscopicStrainIncrement 0.005\n"
                             "PostProcessing:AngleResolution 10\n");
        // Material 0 is left as the command created it. Tests whose structure contains ID 0 must
        // give it a law themselves, as the through-path tests do with a modulus of 0.
        for (int id : {1, 2}) {
            cmd->materials()[std::size_t(id)].setManualSolid();
            cmd->mechanicalProperties()[id].setCurrent(isotropic(id == 1 ? 1.0 : 10.0, 0.3));
        }
        return cmd;
    }

    fs::path project;
    // The initializer runs when the fixture is constructed, which is before SetUp and before
    // fakeSolver can change PATH, so it holds the value to restore.
    QByteArray oldPath = qgetenv("PATH");
};

// --- parameters ---

TEST_F(KestraneCmdTest, EachVariantReadsWhatItWrites)
{
    // The block sets two load steps with different gaps: step 1 has no temperature and a strain of
    // two values, step 2 has no strain. Filling these gaps must give the same load on the first
    // and on the second reading.
    const std::string ld = "SolverData:ResultFileName L.tsr\nSolverData:Experiment ComplexLoad\n"
                           "SolverData:LoadType Path\nSolverData:DeformationType Large\n"
                           "SolverData:TimeStepMode TimeSeries\nSolverData:LengthLoadSequence 2\n"
                           "SolverData:IterativeMethod NeumannSeries\nSolverData:Resampling Volume\n"
                           "SolverData:LoadCase1:Time 1\nSolverData:LoadCase1:NumberOfTimeSteps 2\n"
                           "SolverData:LoadCase1:MacroscopicStrain 1,2\nSolverData:LoadCase1:LoadScenario 2\n"
                           "SolverData:LoadCase2:Time 3\nSolverData:LoadCase2:NumberOfTimeSteps 4\n"
                           "SolverData:LoadCase2:TemperatureIncrement 5\nOutputData:StressEnabledXY true\n"
                           "SolverData:Parallelization:Mode LOCAL_THREADS\n";
    const std::string uniaxial = "SolverData:ResultFileName U.tsr\nSolverData:Experiment Uniaxial\n"
                                 "SolverData:LoadType Force\nSolverData:DeformationType Small\n"
                                 "SolverData:TimeSteps 1,2\nSolverData:LoadSteps 3,4\nSolverData:LoadDirection X\n"
                                 "SolverData:LoadPlane XZ\nSolverData:LoadAngle 12.5\n";
    const std::string vox = "SolverData:ResultFileName V.tsr\nSolverData:LoadCaseEnabledYZ true\n"
                            "SolverData:ThermalExpansion true\nSolverData:TemperatureIncrement 2.5\n"
                            "SolverData:UseDownSampling true\nOutputData:StateVariables true\n"
                            "PostProcessing:Norris true\nPostProcessing:AngleResolution 7.5\n";
    const std::string af = "SolverData:ResultFileName A.tsr\nSolverData:Voigt true\nSolverData:MoriTanaka true\n"
                           "PostProcessing:DirectionStiffness true\nPostProcessing:AngleResolution 15\n";
    const std::pair<int, std::string> cases[] = {{0, ld}, {0, uniaxial}, {1, vox}, {2, af}};
    for (const auto& [variant, text] : cases) {
        SCOPED_TRACE(text);
        // The first command reads the block as 2017 or 2018, while the second reads the written
        // set as 2017 in both rounds. The output must thus not depend on the release the values
        // came from.
        for (int release : {Release2017, Release2018}) {
            auto first = readBlock(variant, release, text);
            // The material and its law are set after the read, since the blocks contain none. ID 3
            // is neither the first entry nor one used by the block, so a shifted index in writing
            // or reading would show up.
            first->materials()[3].setManualSolid();
            first->mechanicalProperties()[3].setCurrent(isotropic(7.0, 0.2));
            SettingsMap written;
            first->writeParameters(written);
            auto second = std::make_unique<KestraneCmd>(variant);
            second->setRelease(Release2017);
            // The block in the map is looked up from the root. A prefix still set from writing
            // would be put in front of the keys and the second command would find none of them.
            written.resetPrefix();
            second->readParameters(written);
            EXPECT_TRUE(first->load() == second->load());
            EXPECT_EQ(first->bounds(), second->bounds());
            EXPECT_EQ(first->getResultFileName(), second->getResultFileName());
            EXPECT_EQ(first->parallel().getMode(), second->parallel().getMode());
            const MaterialLaw law = currentLaw(second->mechanicalProperties()[3]);
            // The comparison is exact, so the text form of 7.0 and 0.2 must carry enough digits to
            // give the same double again.
            EXPECT_EQ(law.youngsModuli()[0], 7.0);
            EXPECT_EQ(law.poissonRatios()[0], 0.2);
            EXPECT_EQ(second->materials()[3], first->materials()[3]);
        }
    }
    // Large deformation uses nine strain components, so the given "1,2" is filled up with seven
    // zeros. The missing temperature of load step 1 becomes 0, which gives the list 0, 5 and keeps
    // one entry per load step.
    auto series = readBlock(0, Release2017, ld);
    EXPECT_EQ(series->load().strains[0], (std::vector<double>{1, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(series->load().temperatureIncrements, (std::vector<double>{0, 5}));
}

// The increments and the angle resolution are texts of the map's precision.
TEST_F(KestraneCmdTest, VoxNumbersWrittenAsTextFollowTheMapsPrecision)
{
    auto cmd = readBlock(1, Release2017,
                         "SolverData:MacroscopicStrainIncrement 0.00123456789\n"
                         "SolverData:MacroscopicStressIncrement 2.718281828\n"
                         "SolverData:TemperatureIncrement 3.14159265\nPostProcessing:AngleResolution 7.123456\n");
    SettingsMap written;
    // The precision has to be set before writing, as the numbers are turned into text at that
    // moment. It counts significant digits, not decimals: 0.00123456789 with 4 gives 0.001235,
    // where four decimals would give 0.0012. The other three values have one digit before the
    // point and so keep three decimals.
    written.precision = 4;
    cmd->writeParameters(written);
    written.resetPrefix();
    EXPECT_EQ(written.getString("SolverData:MacroscopicStrainIncrement").toStdString(), "0.001235");
    EXPECT_EQ(written.getString("SolverData:MacroscopicStressIncrement").toStdString(), "2.718");
    EXPECT_EQ(written.getString("SolverData:TemperatureIncrement").toStdString(), "3.142");
    EXPECT_EQ(written.getString("PostProcessing:AngleResolution").toStdString(), "7.123");
}

// A set of any release, written and read again, keeps what was read.
TEST_F(KestraneCmdTest, EveryReleaseComesBackFromTheCurrentLayout)
{
    // The block carries the keys of several layouts side by side, such as Tolerance with Accuracy
    // and LoadType with ProblemFormation, so that each release finds its own. FileName and
    // ResultFileName hold the same value, because the release decides which of them is read and
    // the comparison should not depend on it.
    const std::string block =
        "EstimateMemory false\nSolverData:ResultFileName R.tsr\nSolverData:FileName R.tsr\n"
        "SolverData:Tolerance 0.01\nSolverData:Accuracy 0.02\nSolverData:MaxNumberOfIterations 7\n"
        "SolverData:MaximalSolverRunTime 3\nSolverData:LoadCaseEnabledXX true\nSolverData:IterativeMethod 1\n"
        "SolverData:ProblemFormation 1\nSolverData:Homogenization 0.03\nSolverData:LoadType Strain\n"
        "SolverData:Experiment Uniaxial\nSolverData:TimeSteps 1,2\nSolverData:LoadSteps 5,6\n"
        "SolverData:DeformationType Small\nSolverData:Resampling Volume\nSolverData:LoadDirection X\n"
        "SolverData:LoadPlane XY\nSolverData:MacroscopicStrain 1,2,3\nSolverData:ThermalExpansion true\n"
        "SolverData:Voigt true\nSolverData:Reuss true\nSolverData:MoriTanaka true\n"
        "OutputData:Stress true\nOutputData:StressEnabledXX true\nOutputData:PrintVtkFile true\n"
        "OutputData:DiscardTemporaryFiles true\nPostProcessing:AngleResolution 20\n"
        "PostProcessing:DirectionStiffness true\n";
    for (int variant = 0; variant < 3; ++variant) {
        // The loop counts through the enumerators as integers, so it relies on the releases being
        // numbered in one unbroken ascending row. A release inserted between the two ends is
        // tested without a change here.
        for (int release = Release2012R1; release <= Release2018; ++release) {
            SCOPED_TRACE(std::to_string(variant) + " release " + std::to_string(release));
            auto first = readBlock(variant, release, block);
            SettingsMap written;
            first->writeParameters(written);
            // No release is set on this command, unlike in the test above. What is written must
            // therefore be readable with the release a new command starts with.
            auto second = std::make_unique<KestraneCmd>(variant);
            written.resetPrefix();
            second->readParameters(written);
            KestraneLoad a = first->load();
            KestraneLoad b = second->load();
            // Only the layouts before 2014 carry a scheme; none is written.
            a.scheme = b.scheme;
            EXPECT_TRUE(a == b);
            EXPECT_EQ(first->bounds(), second->bounds());
            EXPECT_EQ(first->getResultFileName(), second->getResultFileName());
        }
    }
}

TEST_F(KestraneCmdTest, PostProcessingParametersAndTheirCheck)
{
    auto vox = voxCommand();
    SettingsMap map;
    // The keys stand without the PostProcessing: prefix, as readPostProcessingParameters looks
    // them up directly in the map it is given. The angle of 0 is the limit case: it is read
    // without complaint and refused only by the check, which demands a value above 0.
    ASSERT_TRUE(map.readString(QStringLiteral("PostProcessingFile old.tsr\nPMA true\nNorris false\n"
                                              "OriginalSystem true\nDirectionStiffness true\nAngleResolution 0\n")));
    vox->readPostProcessingParameters(map);
    EXPECT_EQ(vox->getPostProcessingFile(), QStringLiteral("old.tsr"));
    EXPECT_FALSE(vox->checkPostProcessingParameters());
    EXPECT_EQ(vox->getErrorMessage(), QStringLiteral("The angle resolution must be positive"));
    SettingsMap written;
    vox->writePostProcessingParameters(written);
    EXPECT_EQ(written.getUnit(QStringLiteral("AngleResolution")), QStringLiteral("Deg"));
    EXPECT_TRUE(written.getBool(QStringLiteral("OriginalSystem")));
    // The check passes for an LD command read from an empty block, so a set without
    // post-processing keys does not stop that variant.
    auto ld = readBlock(0, Release2017, "");
    EXPECT_TRUE(ld->checkPostProcessingParameters());
}

TEST_F(KestraneCmdTest, OlderReleasesAreConverted)
{
    {
        // Both keys are present with different values, so the name that comes back tells which key
        // was used. The switch lies between 2012R2, which takes FileName, and 2013, which takes
        // ResultFileName.
        auto cmd = readBlock(1, Release2012R2, "SolverData:FileName Old.tsr\nSolverData:ResultFileName New.tsr\n");
        EXPECT_EQ(cmd->getResultFileName(), QStringLiteral("Old.tsr"));
        cmd = readBlock(1, Release2013, "SolverData:FileName Old.tsr\nSolverData:ResultFileName New.tsr\n");
        EXPECT_EQ(cmd->getResultFileName(), QStringLiteral("New.tsr"));
    }
    {
        auto cmd = readBlock(0, Release2015, "SolverData:Experiment ComplexLoad\nSolverData:LoadType DisplacementGradient\n"
                                             "SolverData:LoadCase1:MacroscopicStrain 1,2,3,4\n"
                                             "SolverData:Resampling Symmetry\n");
        // One old load type is split into two settings: DisplacementGradient becomes the type Path
        // with Large deformation. Its four strain values are filled up to the nine that Large
        // needs, and the resampling Symmetry is turned into Mass. No sequence length is given, and
        // one load step results.
        EXPECT_EQ(cmd->load().loadType, QStringLiteral("Path"));
        EXPECT_EQ(cmd->load().deformationType, QStringLiteral("Large"));
        ASSERT_EQ(cmd->load().strains.size(), 1u);
        EXPECT_EQ(cmd->load().strains[0].size(), 9u);
        EXPECT_EQ(cmd->load().resampling, QStringLiteral("Mass"));
    }
    {
        auto cmd = readBlock(0, Release2017, "SolverData:Experiment Uniaxial\nSolverData:DeformationType Small\n"
                                             "SolverData:TimeSteps 1,2,3,4,5\nSolverData:LoadSteps 7,8,9\n"
                                             "SolverData:TemperatureSteps 1,2\nSolverData:LoadDirection Y\n");
        const KestraneLoad& l = cmd->load();
        // The lists differ in length on purpose: five times and three loads give three load steps,
        // and the two temperatures are filled up with 0. The direction Y puts each value at index
        // 1, so the third load 9 gives 0,9,0,0,0,0. Strains and stresses are both filled from the
        // same list, and each load step gets one time step.
        ASSERT_EQ(l.strains.size(), 3u);
        EXPECT_EQ(l.timeStepsPerLoad, (std::vector<int>{1, 1, 1}));
        EXPECT_EQ(l.strains[2], (std::vector<double>{0, 9, 0, 0, 0, 0}));
        EXPECT_EQ(l.stresses[1], (std::vector<double>{0, 8, 0, 0, 0, 0}));
        EXPECT_EQ(l.temperatureIncrements, (std::vector<double>{1, 2, 0}));
        EXPECT_EQ(l.timeStepMode, QStringLiteral("TimeSeries"));
    }
    {
        // One step reads and writes only the first load-case block; a
        // longer strain stays whole.
        auto cmd = readBlock(0, Release2017, "SolverData:TimeStepMode OneStep\nSolverData:LengthLoadSequence 4\n"
                                             "SolverData:DeformationType Small\n"
                                             "SolverData:LoadCase1:MacroscopicStrain 1,2,3,4,5,6,7\n"
                                             "SolverData:LoadCase2:MacroscopicStrain 1\n");
        // The sequence length of 4 is ignored in this mode. Small deformation needs six strain
        // values, but the seven given are kept, so the list is filled up when short and not cut
        // when long.
        ASSERT_EQ(cmd->load().strains.size(), 1u);
        EXPECT_EQ(cmd->load().strains[0].size(), 7u);
        SettingsMap written;
        cmd->writeParameters(written);
        EXPECT_TRUE(written.contains(QStringLiteral("SolverData:LoadCase1")));
        EXPECT_FALSE(written.contains(QStringLiteral("SolverData:LoadCase2")));
    }
    {
        auto cmd = readBlock(1, Release2013, "SolverData:Voigt true\nSolverData:Reuss true\n"
                                             "SolverData:ProblemFormation Stress\n");
        // The bounds asked for in a VOX set of 2013 are not taken over, although the keys are
        // present. ProblemFormation supplies the load type in that layout.
        EXPECT_EQ(cmd->load().bounds, (std::array<bool, 3>{false, false, false}));
        EXPECT_EQ(cmd->load().loadType, QStringLiteral("Stress"));
    }
    {
        auto cmd = readBlock(1, Release2012R1, "SolverData:IterativeMethod 1\nSolverData:ProblemFormation 1\n"
                                               "SolverData:Scheme 1\n");
        // In 2012R1 the choices come as numbers, and 1 means NeumannSeries, Stress and Variational
        // for the three keys. Without a Homogenization value the strain increment is 0.005. In
        // 2012R2 that single value, here 0.02, becomes both the strain and the stress increment,
        // and a missing method gives CG.
        EXPECT_EQ(cmd->load().iterativeMethod, QStringLiteral("NeumannSeries"));
        EXPECT_EQ(cmd->load().loadType, QStringLiteral("Stress"));
        EXPECT_EQ(cmd->load().scheme, QStringLiteral("Variational"));
        EXPECT_EQ(cmd->load().strainIncrement, 0.005);
        cmd = readBlock(1, Release2012R2, "SolverData:Homogenization 0.02\n");
        EXPECT_EQ(cmd->load().strainIncrement, 0.02);
        EXPECT_EQ(cmd->load().stressIncrement, 0.02);
        EXPECT_EQ(cmd->load().iterativeMethod, QStringLiteral("CG"));
    }
    {
        auto cmd = readBlock(1, Release2014, "PostProcessing:PMA false\nPostProcessing:AngleResolution 3\n");
        // The values in the set are chosen to contradict the expected ones: PMA false comes back
        // as true and the angle 3 as 5. A VOX set read as 2014 thus gets fixed post-processing
        // values, whatever its block says.
        EXPECT_TRUE(cmd->load().pma);
        EXPECT_FALSE(cmd->load().originalSystem);
        EXPECT_TRUE(cmd->load().norris);
        EXPECT_FALSE(cmd->load().directionStiffness);
        EXPECT_EQ(cmd->load().angleResolution, 5.0);
    }
    {
        auto cmd = readBlock(0, Release2014, "SolverData:Experiment Uniaxial\n");
        SettingsMap written;
        cmd->writeParameters(written);
        // The old set names neither key. The conversion must still produce both, with the deformed
        // geometry on and the deformed field off, and write them out in the current layout.
        EXPECT_TRUE(written.getBool(QStringLiteral("OutputData:WriteDeformedGeometry")));
        EXPECT_FALSE(written.getBool(QStringLiteral("OutputData:WriteDeformedField")));
    }
    {
        // Materials of release 2012R2 come as plain numbers.
        auto cmd = readBlock(1, Release2012R2, "Parameters:YoungModulus03 4.5\nParameters:PoissonRatio03 0.1\n");
        // The material ID is the two-digit ending of the key, so YoungModulus03 lands in entry 3.
        // Both numbers together form an isotropic law whose first components are checked.
        const MaterialLaw law = currentLaw(cmd->mechanicalProperties()[3]);
        EXPECT_EQ(law.youngsModuli()[0], 4.5);
        EXPECT_EQ(law.poissonRatios()[0], 0.1);
    }
}

// Sets of 2013 and 2014 keep their laws in "Parameters"; only 2014 names a
// material, "Void" for a pore and "Manual" for the law given in the set.
TEST_F(KestraneCmdTest, MaterialsOfTheParametersBlockAreManualSolidsOrNamedPores)
{
    // One law list is written under two material IDs, so the entries differ in nothing but their
    // names. The index is set to 0 so that the single law in the list is the current one.
    MechanicalProperties laws;
    laws.add(isotropic(6.5, 0.25));
    laws.setCurrentIndex(0);
    SettingsMap map;
    laws.write(map, QStringLiteral("Parameters:Material03"));
    laws.write(map, QStringLiteral("Parameters:Material05"));
    map.put(QStringLiteral("Parameters:Material03:Name"), QStringLiteral("Void"));
    map.put(QStringLiteral("Parameters:Material05:Name"), QStringLiteral("Manual"));
    ConstituentMaterial manual;
    manual.setManualSolid();
    ConstituentMaterial pore;
    pore.setPore();
    // Only the expected material 3 changes with the release: 2013 ignores the name "Void" and
    // makes a manual solid, 2014 makes a pore. Material 5 is a manual solid either way. The law of
    // material 3 is expected in both rounds, so a pore keeps the moduli given in the set.
    for (const auto& [release, third] : {std::pair{Release2013, manual}, std::pair{Release2014, pore}}) {
        SCOPED_TRACE(release);
        KestraneCmd cmd(KestraneCmd::VOX);
        cmd.setRelease(release);
        // The map is read twice, once per release, and each reading must start from the root and
        // not from a prefix the previous one left.
        map.resetPrefix();
        cmd.readParameters(map);
        EXPECT_EQ(cmd.materials()[3], third);
        EXPECT_EQ(cmd.materials()[5], manual);
        const MaterialLaw law = currentLaw(cmd.mechanicalProperties()[3]);
        EXPECT_EQ(law.youngsModuli()[0], 6.5);
        EXPECT_EQ(law.poissonRatios()[0], 0.25);
    }
}

TEST_F(KestraneCmdTest, OldVoxLayoutsReadTheirUnusedKeysToo)
{
    // The keys the 2012 layouts carry without use are still looked up, so a
    // block that lacks one is reported like any other missing key.
    struct Case
    {
        int release;
        std::vector<const char*> keys;
    };
    const std::vector<Case> cases = {
        {Release2012R1, {"SolverData:Restart", "SolverData:RestartFileName", "OutputData:AllDispStressStrainEnabled"}},
        {Release2012R2,
         {"SolverData:Restart", "SolverData:RestartFileName", "SolverData:BoundaryConditionType",
          "SolverData:PrintVtkFileName", "OutputData:AllDispStressStrainEnabled"}},
    };
    // Each release is tried twice. The bare block must lead to a "not found" entry for every
    // listed key, and the second block, with the same keys set to 0, must lead to no mention of
    // them. The first half shows that the keys are looked up, the second that their presence is
    // enough.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        SettingsMap map;
        ASSERT_TRUE(map.readString(QStringLiteral("SolverData:IterativeMethod 1\n")));
        KestraneCmd bare(KestraneCmd::VOX);
        bare.setRelease(c.release);
        bare.readParameters(map);
        // The text is searched for single messages and not compared as a whole, because the nearly
        // empty block lacks many other keys that are reported as well.
        for (const char* name : c.keys)
            EXPECT_TRUE(map.errorText().contains(QStringLiteral("Key '%1' not found.").arg(QLatin1String(name))))
                << name;

        SettingsMap full;
        std::string text = "SolverData:IterativeMethod 1\n";
        for (const char* name : c.keys)
            text += std::string(name) + " 0\n";
        ASSERT_TRUE(full.readString(QString::fromStdString(text)));
        KestraneCmd filled(KestraneCmd::VOX);
        filled.setRelease(c.release);
        filled.readParameters(full);
        for (const char* name : c.keys)
            EXPECT_FALSE(full.errorText().contains(QLatin1String(name))) << name;
        // The filled-in zeros must not disturb the values in use: the number 1 is still converted
        // to NeumannSeries.
        EXPECT_EQ(filled.load().iterativeMethod, QStringLiteral("NeumannSeries"));
    }
}

TEST_F(KestraneCmdTest, MemoryEstimateGetsItsOwnResultNameAndWritesNoneBack)
{
    // The name has a folder and two dots to fix how it is taken apart: Run/ is dropped, only the
    // last ending is split off, and the suffix goes before it, giving Test.VOX_MemoryEstimate.tsr.
    // The derived name is not written back, since it would replace the user's own name in the
    // stored set.
    auto cmd = readBlock(1, Release2017, "EstimateMemory true\nSolverData:ResultFileName Run/Test.VOX.tsr\n");
    EXPECT_EQ(cmd->getResultFileName(), QStringLiteral("Test.VOX_MemoryEstimate.tsr"));
    SettingsMap written;
    cmd->writeParameters(written);
    EXPECT_FALSE(written.contains(QStringLiteral("SolverData:ResultFileName")));
}

TEST_F(KestraneCmdTest, AnUndefinedMaterialOfARecentSetHasAnUndefinedLaw)
{
    auto cmd = readBlock(1, Release2017, "ConstituentMaterials:Material04:MaterialType Undefined\n");
    // The word Undefined in the set is stored as the number 3. The law has to be marked NotDefined
    // at the same time, because the precondition check judges the state of the law and would
    // otherwise accept its numbers.
    EXPECT_EQ(cmd->materials()[4].materialType, 3);
    EXPECT_EQ(currentLaw(cmd->mechanicalProperties()[4]).state(), PropertyState::NotDefined);
}

TEST_F(KestraneCmdTest, ExpertSettingsOverrideTheSchemeAndLogEveryValueRead)
{
    // Each value comes through the getters with default, so each is logged,
    // marked when the expert file lacks it; the volume fractions only for LD.
    for (int variant : {0, 1}) {
        // The set asks for Basic, yet Discretized must come out, because the expert map has no
        // Scheme and its default replaces the value of the set. Reading expert settings is
        // therefore not neutral even when the map is almost empty.
        auto cmd = readBlock(variant, Release2017, "SolverData:Scheme Basic\n");
        SettingsMap expert;
        expert.put(QStringLiteral("TikhonovAlpha"), 0.01);
        // The switch acts on the whole process and is turned back directly after the read, before
        // the checks, so that it does not leak into other tests. It makes the captured lines start
        // with the plain text that is searched for below.
        setNoDebugPrefix(true);
        testing::LogCapture log;
        cmd->readExpertSettings(expert);
        setNoDebugPrefix(false);
        const QString text = log.qtext();
        EXPECT_EQ(cmd->load().scheme, QStringLiteral("Discretized")) << variant;
        EXPECT_FALSE(cmd->tikhonovRegularization()) << variant;
        EXPECT_DOUBLE_EQ(cmd->tikhonovAlpha(), 0.01) << variant;
        EXPECT_FALSE(cmd->volumeFractions()) << variant;
        EXPECT_TRUE(text.contains(QStringLiteral("Scheme: Discretized (default)"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("TikhonovRegularisierung: 0 (default)"))) << text.toStdString();
        // The comparison works in both directions: the line must be there for variant 0 and must
        // be missing for variant 1.
        EXPECT_EQ(text.contains(QStringLiteral("VolumeFractions: 0 (default)")), variant == 0) << text.toStdString();
    }
    auto ld = readBlock(0, Release2017, "");
    SettingsMap expert;
    // Here the expert map does hold the values, so they must be taken from it and not from the
    // defaults false and Discretized seen above.
    expert.put(QStringLiteral("VolumeFractions"), true);
    expert.put(QStringLiteral("Scheme"), QStringLiteral("Basic"));
    ld->readExpertSettings(expert);
    EXPECT_TRUE(ld->volumeFractions());
    EXPECT_EQ(ld->load().scheme, QStringLiteral("Basic"));
}

// --- checks ---

TEST_F(KestraneCmdTest, ParameterChecksGiveTheFirstFailingRule)
{
    struct Case
    {
        int variant;
        std::string block;
        const char* message;
    };
    // Each block satisfies the rules that come before the one under test; the plane rule, for
    // instance, is reached only with a valid load type, deformation type and experiment. A new
    // rule placed earlier may need more keys in these blocks. The plane must begin with the letter
    // of the direction, so Y with XY is refused.
    const std::vector<Case> cases = {
        {1, "SolverData:LoadType Path\n", "The 'LoadType' must be 'Strain' or 'Stress' for Kestrane-VOX."},
        {0, "SolverData:LoadType Strain\n", "The 'LoadType' must be 'Path' or 'Force' for Kestrane-LD."},
        {0, "SolverData:LoadType Path\nSolverData:DeformationType Huge\n",
         "The 'DeformationType' must be 'Small' or 'Large' for Kestrane-LD."},
        {0, "SolverData:LoadType Path\nSolverData:DeformationType Small\nSolverData:Experiment Shear\n",
         "The 'Experiment' must be 'Uniaxial' or 'ComplexLoad' for Kestrane-LD."},
        {0, "SolverData:LoadType Path\nSolverData:DeformationType Small\nSolverData:Experiment Uniaxial\n"
            "SolverData:LoadDirection Y\nSolverData:LoadPlane XY\n",
         "If the 'LoadDirection' is 'Y' the 'LoadPlane' must be 'YX' or 'YZ' for Kestrane-LD."},
        {0, "SolverData:LoadType Path\nSolverData:DeformationType Small\nSolverData:Experiment Uniaxial\n"
            "SolverData:LoadDirection Z\nSolverData:LoadPlane ZX\nSolverData:TangentialBC Open\n",
         "For an 'Uniaxial' experiment the 'TangentialBC' must be 'Confined' or 'Free' for Kestrane-LD."},
        {1, "SolverData:LoadType Strain\nSolverData:Parallelization:Mode LOCAL_MPI\n",
         "Parallelization Mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        auto cmd = readBlock(c.variant, Release2017, c.block);
        EXPECT_FALSE(cmd->checkParameters());
        // Only the start of the message is compared, which lets a case give a short beginning such
        // as "Parallelization Mode".
        EXPECT_TRUE(cmd->getErrorMessage().startsWith(QLatin1String(c.message))) << cmd->getErrorMessage().toStdString();
    }
    // The same mode that VOX refuses above passes for AF, so the rule depends on the variant.
    auto af = readBlock(2, Release2017, "SolverData:Parallelization:Mode LOCAL_MPI\n");
    EXPECT_TRUE(af->checkParameters());
}

TEST_F(KestraneCmdTest, PreconditionsLookOnlyAtPresentMaterials)
{
    // Materials 0 and 1 in the structure; 2 and 5 absent.
    setStructure(4, 2, 2, [](int x, int, int) { return x < 2 ? 0 : 1; });
    struct Case
    {
        const char* name;
        int variant;
        std::string block;
        // Runs after the default materials are in place and before the check, so it can replace a
        // single law and leave the rest valid. It may be null when the block alone makes the case.
        std::function<void(KestraneCmd&)> change;
        const char* message;  // empty: passes
    };
    // The moduli of all three directions are filled, so that transverse and orthotropic laws are
    // complete. A case then fails because of the law type and not because of a missing number.
    auto law = [](MaterialLawType type) {
        MaterialLaw l = isotropic(1.0, 0.3);
        l.setType(type);
        l.setYoungsModuli({1, 1, 1});
        l.setPoissonRatios({0.3, 0.3, 0.3});
        l.setShearModuli({0.4, 0.4, 0.4});
        return l;
    };
    // Some cases come in pairs that mark the edge of a rule. An undefined or orthotropic law
    // passes on an absent material. The index 3 is counted from 0 but reported as 4, with the
    // range from 1. For load times, 1,1 fails as not increasing and 0,1 as not positive, while a
    // single step at time 0 passes as long as it has a time step.
    const std::vector<Case> cases = {
        {"absent undefined", 1, "", [](KestraneCmd& c) {
             MaterialLaw u;
             u.reset();
             u.setState(PropertyState::NotDefined);
             c.mechanicalProperties()[5].setCurrent(u);
         }, ""},
        {"present undefined", 1, "", [](KestraneCmd& c) {
             MaterialLaw u;
             u.reset();
             u.setState(PropertyState::NotDefined);
             // The material gets a name because the message quotes it; the check is expected to
             // report Glass together with the ID.
             c.materials()[1].solidName = QStringLiteral("Glass");
             c.mechanicalProperties()[1].setCurrent(u);
         }, "For 'Material01': The mechanical properties of material 'Glass' are not defined."},
        {"index out of range", 1, "", [](KestraneCmd& c) { c.mechanicalProperties()[0].setCurrentIndex(3); },
         "For 'Material00': The current property index 4 is out of the allowed range [1 , 1]."},
        {"transverse without objects", 1, "",
         [&](KestraneCmd& c) { c.mechanicalProperties()[1].setCurrent(law(MaterialLawType::TransverseIsotropic)); },
         "For transverse isotropic materials analytic object-data (tad-data) or an orientation file is required ."},
        {"transverse with orientation file", 1, "SolverData:LoadTOFFile true\n",
         [&](KestraneCmd& c) { c.mechanicalProperties()[1].setCurrent(law(MaterialLawType::TransverseIsotropic)); },
         ""},
        {"orthotropic absent", 1, "",
         [&](KestraneCmd& c) { c.mechanicalProperties()[2].setCurrent(law(MaterialLawType::Orthotropic)); }, ""},
        {"hyperelastic in VOX", 1, "",
         [&](KestraneCmd& c) { c.mechanicalProperties()[1].setCurrent(law(MaterialLawType::NeoHookIsotropic)); },
         "The hyperelastic materials 'Neo Hook' and 'Mooney Rivlin' are allowed only in Kestrane-LD for "
         "'DeformationType' 'Large'."},
        {"stress load on a pore", 1, "SolverData:LoadType Stress\n",
         [](KestraneCmd& c) { c.mechanicalProperties()[0].setCurrent(isotropic(0.0, 0.3)); },
         "Porous materials (E=0) are not allowed for 'LoadType' 'Stress'"},
        {"law check of ID 0", 1, "",
         [](KestraneCmd& c) { c.mechanicalProperties()[0].setCurrent(isotropic(1.0, 0.7)); },
         "For 'Material00': The Poisson ratio must be in ]-1,0.5[."},
        {"AF with orthotropic matrix", 2, "SolverData:LoadTOFFile true\n",
         [&](KestraneCmd& c) {
             c.mechanicalProperties()[0].setCurrent(law(MaterialLawType::Orthotropic));
             // The flag is set on the load as well as in the block, so that orientation data
             // counts as given and the rule about the matrix is the one that answers.
             c.load().loadTofFile = true;
         },
         "To use Kestrane-AF the matrix material has to be linear isotropic."},
        {"LD times 1, 1", 0, "SolverData:TimeStepMode TimeSeries\nSolverData:LengthLoadSequence 2\n"
                             "SolverData:LoadCase1:Time 1\nSolverData:LoadCase2:Time 1\n"
                             "SolverData:Resampling Mass\n",
         nullptr, "The 'Time' of the load steps must strictly increase (time1<time2<..)."},
        {"LD times 0, 1", 0, "SolverData:TimeStepMode TimeSeries\nSolverData:LengthLoadSequence 2\n"
                             "SolverData:LoadCase1:Time 0\nSolverData:LoadCase2:Time 1\n"
                             "SolverData:Resampling Mass\n",
         nullptr, "The 'Time' of the load steps must be positive."},
        {"LD single case at 0", 0, "SolverData:TimeStepMode TimeSeries\nSolverData:LengthLoadSequence 1\n"
                                   "SolverData:LoadCase1:Time 0\nSolverData:LoadCase1:NumberOfTimeSteps 1\n"
                                   "SolverData:Resampling Mass\n",
         nullptr, ""},
        {"LD without time steps", 0, "SolverData:TimeStepMode TimeSeries\nSolverData:LengthLoadSequence 1\n"
                                     "SolverData:Resampling Mass\n",
         nullptr, "At least one time step must be given for each load step."},
        {"LD large with CG", 0, "SolverData:DeformationType Large\nSolverData:IterativeMethod CG\n"
                                "SolverData:Resampling Mass\nSolverData:TimeStepMode OneStep\n",
         nullptr, "The 'Method' 'Fast (Conjugate Gradient)' works only for linear materials.\n"},
        {"LD small with Neo-Hooke", 0, "SolverData:DeformationType Small\nSolverData:Resampling Mass\n"
                                       "SolverData:TimeStepMode OneStep\n",
         [&](KestraneCmd& c) { c.mechanicalProperties()[1].setCurrent(law(MaterialLawType::NeoHookIsotropic)); },
         "The 'DeformationType' 'Large' must be checked for 'Neo Hookean' materials."},
        {"UMAT with CG in VOX", 1, "SolverData:IterativeMethod CG\n",
         [&](KestraneCmd& c) { c.mechanicalProperties()[1].setCurrent(law(MaterialLawType::UMAT)); },
         "The 'Method' 'Fast (Conjugate Gradient)' works only for linear materials, for (nonlinear) UMATs use "
         "'Memory Efficient (Neumann Series)'."},
        {"UMAT in AF", 2, "",
         [&](KestraneCmd& c) { c.mechanicalProperties()[1].setCurrent(law(MaterialLawType::UMAT)); },
         "Kestrane-AF works only for linear materials, for (nonlinear) UMATs use Kestrane-VOX."},
        {"AF Mori-Tanaka without objects", 2, "SolverData:MoriTanaka true\n", nullptr,
         "Analytic object-data is required for the Mori-Tanaka approximation."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cmd = readBlock(c.variant, Release2017, "SolverData:ResultFileName R.tsr\n" + c.block);
        // Both present materials get valid isotropic laws first, with E 1 and 2, so that a failure
        // can only come from the block or from the change of the case.
        for (int id : {0, 1}) {
            cmd->materials()[std::size_t(id)].setManualSolid();
            cmd->mechanicalProperties()[id].setCurrent(isotropic(1.0 + id, 0.3));
        }
        // A std::function made from nullptr is empty and tests as false; calling it would throw
        // std::bad_function_call.
        if (c.change)
            c.change(*cmd);
        const bool passed = cmd->checkPreconditions();
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(passed) << cmd->getErrorMessage().toStdString();
        } else {
            EXPECT_FALSE(passed);
            EXPECT_TRUE(cmd->getErrorMessage().startsWith(QLatin1String(c.message)))
                << cmd->getErrorMessage().toStdString();
        }
    }
    // Over the network no user law is accepted, with voxels or without.
    auto remote = readBlock(1, Release2017, "SolverData:IterativeMethod NeumannSeries\n");
    MaterialLaw umat = isotropic(1.0, 0.3);
    umat.setType(MaterialLawType::UMAT);
    // The user law is put on ID 9, which has no voxels. It must be refused nevertheless, which is
    // the opposite of the other rules, where absent materials are skipped.
    remote->mechanicalProperties()[9].setCurrent(umat);
    RunShellCommandCmd::setRemoteMacroActive(true);
    EXPECT_FALSE(remote->checkPreconditions());
    // The flag is static and holds for the whole process, so it is cleared straight after the
    // check. Left on, it would make later checks with user laws fail with the network message.
    RunShellCommandCmd::setRemoteMacroActive(false);
    EXPECT_EQ(remote->getErrorMessage(),
              QStringLiteral("User material laws (UMAT) are not allowed in macros received over the network."));

    // The matrix of an AF run is ID 0 whether or not it has voxels.
    setStructure(2, 2, 2, [](int, int, int) { return 1; });
    auto matrix = readBlock(2, Release2017, "");
    matrix->materials()[1].setManualSolid();
    matrix->mechanicalProperties()[1].setCurrent(isotropic(2.0, 0.3));
    // ID 0 has no voxels in this structure, yet its orthotropic law must be found. The rule for
    // the matrix thus does not follow the rule that absent materials are ignored.
    matrix->mechanicalProperties()[0].setCurrent(law(MaterialLawType::Orthotropic));
    EXPECT_FALSE(matrix->checkPreconditions());
    EXPECT_EQ(matrix->getErrorMessage(), QStringLiteral("To use Kestrane-AF the matrix material has to be linear isotropic."));

    // Mori-Tanaka takes the listed object types only; the first other type
    // found forbids it.
    for (const bool withBox : {false, true}) {
        SCOPED_TRACE(withBox);
        std::vector<std::unique_ptr<BaseTAD>> objects;
        // The sphere is present in both rounds and comes first, so the check must look past an
        // allowed object to find the box.
        objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(1e-6, 1e-6, 1e-6), 0.5e-6));
        if (withBox)
            objects.push_back(std::make_unique<BoxTAD>(Vec3<double>(1e-6, 1e-6, 1e-6), Vec3<double>(1, 0, 0),
                                                       Vec3<double>(0, 1, 0), 1e-6, 1e-6, 1e-6, 0.0, 0));
        // The ID list takes its length from the objects and must be built before they are moved
        // into setCurrentTad; afterwards the vector no longer holds them.
        const std::vector<int> ids(objects.size(), 1);
        setCurrentTad(std::move(objects), ids, nullptr, 0);
        auto af = readBlock(2, Release2017, "SolverData:MoriTanaka true\n");
        for (int id : {0, 1}) {
            af->materials()[std::size_t(id)].setManualSolid();
            af->mechanicalProperties()[id].setCurrent(isotropic(1.0 + id, 0.3));
        }
        EXPECT_EQ(af->checkPreconditions(), !withBox) << af->getErrorMessage().toStdString();
        EXPECT_EQ(af->analyticApproximationAllowed(), !withBox);
        if (withBox) {
            EXPECT_EQ(af->getErrorMessage(),
                      QStringLiteral("The Mori-Tanaka approximation works only for the types 'Sphere', 'Ellipsoid', "
                                     "'ShortCircularFiber' and 'InfiniteCircularFiber'."));
        }
    }
    // The loop ends with a sphere and a box as the current objects. They are global, so they are
    // removed here before other checks run.
    setCurrentTad({}, {}, nullptr, 2);

    // The grid is deleted last because the cases above need it. The message about the missing
    // geometry must come before one about materials, which could not be judged without voxels.
    TS::instance().deleteVG();
    auto none = readBlock(1, Release2017, "");
    EXPECT_FALSE(none->checkPreconditions());
    EXPECT_EQ(none->getErrorMessage(), QStringLiteral("No geometry created yet."));
}

// --- run values ---

TEST_F(KestraneCmdTest, CheckIntervalFollowsContrastAndSoftFraction)
{
    // One voxel of four is soft.
    setStructure(4, 1, 1, [](int x, int, int) { return x == 0 ? 1 : 2; });
    // Holds the Young's moduli of materials 1 and 2 and the interval expected for them.
    struct Case
    {
        double soft;
        double stiff;
        int expected;
    };
    // The limit is a contrast of 1000 and includes that value: 1000/1 gives 5, 999/1 gives 2. A
    // soft modulus of 0 has no finite ratio and must count as high contrast, giving 5 as well.
    for (const Case& c : {Case{1.0, 1000.0, 5}, Case{1.0, 999.0, 2}, Case{0.0, 1.0, 5}}) {
        auto cmd = readBlock(1, Release2017, "");
        cmd->mechanicalProperties()[1].setCurrent(isotropic(c.soft, 0.3));
        cmd->mechanicalProperties()[2].setCurrent(isotropic(c.stiff, 0.3));
        EXPECT_EQ(cmd->checkIntervalLength(), c.expected) << c.soft << " " << c.stiff;
    }
    auto cmd = readBlock(1, Release2017, "");
    MaterialLaw umat = isotropic(1, 0.3);
    umat.setType(MaterialLawType::UMAT);
    cmd->mechanicalProperties()[2].setCurrent(umat);
    // A user law among the present materials gives the interval 10, which neither of the elastic
    // cases above reaches.
    EXPECT_EQ(cmd->checkIntervalLength(), 10);
    // Without a pore, the softest present law is the fluid colour.
    cmd->mechanicalProperties()[1].setCurrent(isotropic(5.0, 0.3));
    cmd->mechanicalProperties()[2].setCurrent(isotropic(2.0, 0.3));
    EXPECT_EQ(cmd->fluidColour(), 2);
}

TEST_F(KestraneCmdTest, TimePointsSubdivideEachLoadStep)
{
    auto cmd = readBlock(0, Release2017, "SolverData:TimeStepMode TimeSeries\nSolverData:LengthLoadSequence 2\n"
                                         "SolverData:LoadCase1:Time 1\nSolverData:LoadCase1:NumberOfTimeSteps 2\n"
                                         "SolverData:LoadCase2:Time 3\nSolverData:LoadCase2:NumberOfTimeSteps 4\n");
    // Each load step is divided evenly from the end of the previous one: 0 to 1 in two parts and 1
    // to 3 in four, both with a width of 0.5. Together with the start at 0 this makes 2 + 4 + 1 =
    // 7 points.
    EXPECT_EQ(cmd->timePoints(), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3}));
    auto af = readBlock(2, Release2017, "SolverData:Voigt true\n");
    EXPECT_EQ(af->methodList(), QStringLiteral("Voigt"));
    auto vox = voxCommand();
    // The enabled flags are turned into case numbers counted from 1, so XX, ZZ and XZ at positions
    // 0, 2 and 4 give 1,3,5.
    EXPECT_EQ(vox->loadCaseList(), QStringLiteral("1,3,5"));
}

TEST_F(KestraneCmdTest, MissingThroughPathsAreNamedInOrder)
{
    // Stiff material only in a y-column at x = 0, z = 0: no path in X or Z.
    setStructure(3, 3, 3, [](int x, int, int z) { return x == 0 && z == 0 ? 1 : 0; });
    auto cmd = voxCommand();
    // Material 0 fills the rest of the cube and has to be without stiffness, otherwise it would
    // provide the path itself. The column is one voxel wide, so in X and Z it does not reach its
    // own periodic image.
    cmd->mechanicalProperties()[0].setCurrent(isotropic(0.0, 0.3));
    // XX, YY and ZZ are asked for, but only X and Z may appear in the message, because the column
    // does run through in Y. The check stops run before a solver is needed, so no script is
    // installed.
    cmd->load().loadCaseEnabled = {true, true, true, false, false, false};
    EXPECT_FALSE(cmd->run());
    EXPECT_EQ(cmd->getErrorMessage(),
              QStringLiteral("No (periodic) through path for materials with E>0 exists:\n"
                             " - in X-direction (cannot compute load-case XX, YX or ZX).\n"
                             " - in Z-direction (cannot compute load-case ZZ, XZ or YZ).\n"));
    // Only XY needs Y, which has its path.
    cmd->load().loadCaseEnabled = {false, false, false, false, false, true};
    EXPECT_TRUE(cmd->checkThroughPath(1));
}

TEST_F(KestraneCmdTest, OnlyTheLoadedDirectionsNeedAPath)
{
    // No material has stiffness: every direction that is checked fails.
    setStructure(3, 3, 3, [](int, int, int) { return 0; });
    const QString header = QStringLiteral("No (periodic) through path for materials with E>0 exists:\n");
    const QString x = QStringLiteral(" - in X-direction (cannot compute load-case XX, YX or ZX).\n");
    const QString y = QStringLiteral(" - in Y-direction (cannot compute load-case YY, XY or ZY).\n");
    const QString z = QStringLiteral(" - in Z-direction (cannot compute load-case ZZ, XZ or YZ).\n");
    const QString soft = QStringLiteral("To compute a deformed geometry you can apply a soft matrix material.");
    // A run past the check has no solver here and throws.
    const auto pathError = [](KestraneCmd& cmd) {
        try {
            if (!cmd.run())
                return cmd.getErrorMessage();
        } catch (const std::exception&) {
        }
        return QStringLiteral("every path check passed");
    };
    // The direction a component needs is its second letter: XY needs Y, ZX needs X and YZ needs Z.
    // With six values the order is XX, YY, ZZ, YZ, XZ, XY, so index 5 asks for Y. With nine values
    // ZY stands at index 6 and ZX at index 7. The force case fills every strain but only the YZ
    // stress, so reading the wrong list would report extra directions.
    const struct {
        const char* name;
        int variant;
        const char* loadType;
        const char* deformation;
        std::vector<double> strain, stress;
        QString lines;
    } cases[] = {
        {"small XY strain", 0, "Strain", "Small", {0, 0, 0, 0, 0, 1}, {}, y + soft},
        {"small, no XX strain", 0, "Strain", "Small", {0, 0, 1, 0, 0, 0}, {}, z + soft},
        {"large ZX strain", 0, "Strain", "Large", {0, 0, 0, 0, 0, 0, 0, 1, 0}, {}, x + soft},
        {"large ZY strain", 0, "Strain", "Large", {0, 0, 0, 0, 0, 0, 1, 0, 0}, {}, y + soft},
        {"force reads the stresses", 0, "Force", "Small", {1, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 0, 0}, z + soft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cmd = readBlock(c.variant, Release2017, "");
        cmd->mechanicalProperties()[0].setCurrent(isotropic(0.0, 0.3));
        cmd->load().loadType = QLatin1String(c.loadType);
        cmd->load().deformationType = QLatin1String(c.deformation);
        cmd->load().strains = {c.strain};
        cmd->load().stresses = {c.stress};
        // The whole message is compared, so an additional line for a direction that is not loaded
        // fails the test too.
        EXPECT_EQ(pathError(*cmd).toStdString(), (header + c.lines).toStdString());
    }
    // A voxel run with only XY checks Y alone.
    auto vox = voxCommand();
    vox->mechanicalProperties()[0].setCurrent(isotropic(0.0, 0.3));
    vox->load().loadCaseEnabled = {false, false, false, false, false, true};
    // The hint about a soft matrix material belongs to the LD message; the voxel run must end
    // after the line for the direction.
    EXPECT_EQ(pathError(*vox).toStdString(), (header + y).toStdString());
}

// --- run with a fake solver ---

TEST_F(KestraneCmdTest, VoxRunReadsTheSolverResultsIntoTheResultFile)
{
    // Planes x = 0..5 of material 1, 6..15 of material 2.
    setStructure(16, 4, 4, [](int x, int, int) { return x < 6 ? 1 : 2; });
    // The script checks its input before it answers, with a different exit code for each fault: 3
    // for a missing input file, 4 for the geometry entry and 5 for the run time, where 2.7 must
    // have become 2. It then writes stiffness rows for 1 and 3 only and leaves out row 5, so the
    // handling of a missing row is covered as well.
    fakeSolver("for f in \"$1\" \"$base.cff\" structure*.tst; do [ -f \"$f\" ] || { echo \"missing $f\" >&2; exit 3; }; done\n"
               "grep -q '^    GeometryDescriptionFile  *structure[0-9]*.tst$' \"$1\" || exit 4\n"
               "grep -q '^    MaxRunTime  *2$' \"$1\" || exit 5\n"
               "printf 'Matrix:Stiffness:Strain:1 1,2,3\\nMatrix:Stiffness:Strain:3 4,5,6\\n' > effectiveMatrix.krf\n"
               "for r in 1 2 3; do echo \"Matrix:ThermalStress:$r 0.1,0.2,0.3\" >> effectiveMatrix.krf; done\n"
               "printf '<LogMap>\\nNumberOfThreads 1\\n<Runtime>\\nTotal 0.5 [s]\\n</Runtime>\\n</LogMap>\\n'"
               " > \"$base.log\"\n");
    auto cmd = voxCommand();
    cmd->load().thermalExpansion = true;
    // The thermal flag has to be set before this line, because the command that runs is a new one
    // and knows just the stored parameters.
    install(*cmd);
    KestraneCmd run(1);
    // prepare reads the stored set and execute depends on it, so the order is fixed. ASSERT is
    // used because the checks below would only repeat a failure of these two steps.
    ASSERT_TRUE(run.prepare(false)) << run.getErrorMessage().toStdString();
    ASSERT_TRUE(run.execute()) << run.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "Vox.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    // Load cases 1, 3 and 5: the three values of a row land in rows 0, 2, 4.
    const QStringList stiffness = results.getString(QStringLiteral("Strain:Stiffness")).split(QLatin1Char(','));
    ASSERT_EQ(stiffness.size(), 36);
    EXPECT_EQ(stiffness[0].toDouble(), 1.0);
    EXPECT_EQ(stiffness[12].toDouble(), 2.0);
    EXPECT_EQ(stiffness[24].toDouble(), 3.0);
    EXPECT_EQ(stiffness[2].toDouble(), 4.0);
    EXPECT_EQ(stiffness[26].toDouble(), 6.0);
    // Position 6 is row 1 of a column that was computed: the solver gave no value for it and it is
    // 0. Position 1 lies in the column of case YY, which was not run, and is marked nan so that it
    // cannot be taken for a computed zero.
    EXPECT_EQ(stiffness[6].toDouble(), 0.0);
    EXPECT_EQ(stiffness[1], QStringLiteral("nan"));
    EXPECT_EQ(results.getDoubleVector(QStringLiteral("ThermalStress")).size(), 9u);
    EXPECT_FALSE(results.contains(QStringLiteral("ThermalExpansion")));
    EXPECT_FALSE(info.getInfoPage().isEmpty());
    EXPECT_TRUE(results.getString(QStringLiteral("StructureFile")).startsWith(QLatin1String("structure")));
    EXPECT_TRUE(results.contains(QStringLiteral("RuntimeKestrane")));
    EXPECT_EQ(results.getUnit(QStringLiteral("RuntimeKestrane")), QStringLiteral("s"));
    // The solution file names follow the enabled cases: XX is listed with the result's base name
    // and the case in small letters, while YY was not computed and has no entry.
    EXPECT_EQ(results.getString(QStringLiteral("TensivarSolutionFileXX")), QStringLiteral("Vox_xx.zur"));
    EXPECT_FALSE(results.contains(QStringLiteral("TensivarSolutionFileYY")));
    SettingsMap log = info.getLogMap();
    // The nested Runtime block of the solver's log must arrive below Computation, with the unit
    // split from the number.
    EXPECT_EQ(log.getString(QStringLiteral("Computation:Runtime:Total")), QStringLiteral("0.5"));
    SettingsMap post = info.getPostProcessingMap();
    EXPECT_EQ(post.getString(QStringLiteral("Parameters:AngleResolution")), QStringLiteral("10"));
}

TEST_F(KestraneCmdTest, LoadSequenceRunStoresOneStepPerTimePoint)
{
    setStructure(4, 4, 4, [](int, int, int) { return 1; });
    // Files 0 .. 5 of the six subdivided steps, each straining xx by k %.
    fakeSolver("grep -q '^    MacroscopicLoadType  *LinearInterpolation$' \"$1\" || exit 4\n"
               "for k in 0 1 2 3 4 5; do echo \"Vector:AverageStrain 0.0$k,0,0,0,0,0\" > effectiveMatrix_$k.krf; done\n");
    // The load sequence has two steps, 1 % at time 1 in two parts and 2 % at time 3 in four, so
    // six results are due. The strains in the script's files do not match this load; the values
    // found later can thus come only from the files and not from the parameters.
    auto cmd = readBlock(0, Release2017,
                         "SolverData:ResultFileName Path.tsr\nSolverData:Parallelization:Mode SEQUENTIAL\n"
                         "SolverData:Experiment ComplexLoad\nSolverData:LoadType Path\n"
                         "SolverData:DeformationType Small\nSolverData:Resampling Mass\n"
                         "SolverData:IterativeMethod CG\nSolverData:TimeStepMode TimeSeries\n"
                         "SolverData:LengthLoadSequence 2\n"
                         "SolverData:LoadCase1:Time 1\nSolverData:LoadCase1:NumberOfTimeSteps 2\n"
                         "SolverData:LoadCase1:MacroscopicStrain 1,0,0,0,0,0\n"
                         "SolverData:LoadCase2:Time 3\nSolverData:LoadCase2:NumberOfTimeSteps 4\n"
                         "SolverData:LoadCase2:MacroscopicStrain 2,0,0,0,0,0\n");
    cmd->materials()[1].setManualSolid();
    cmd->mechanicalProperties()[1].setCurrent(isotropic(1.0, 0.3));
    install(*cmd);
    KestraneCmd run(0);
    ASSERT_TRUE(run.prepare(false)) << run.getErrorMessage().toStdString();
    ASSERT_TRUE(run.execute()) << run.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "Path.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    const double times[7] = {0, 0.5, 1, 1.5, 2, 2.5, 3};
    for (int k = 0; k < 7; ++k) {
        const QString step = QStringLiteral("Step%1:").arg(k);
        EXPECT_DOUBLE_EQ(results.getDouble(step + QStringLiteral("Time")), times[k]) << k;
        const std::vector<double> strain = results.getDoubleVector(step + QStringLiteral("Strain:Average"));
        ASSERT_FALSE(strain.empty()) << k;
        // Step0 is the unloaded start and has no solver file, so file k belongs to Step k+1.
        // Step3, for example, lies at time 1.5 and holds the 0.02 of file 2. Step0 and Step1 both
        // have strain 0, the first by definition and the second from file 0.
        EXPECT_NEAR(strain[0], k == 0 ? 0.0 : 0.01 * (k - 1), 1e-12) << k;
    }
}

// The real solver under a large deformation F = diag(1.1, 1, 1) of a
// homogeneous cube of the linear law (St. Venant-Kirchhoff in the
// deformation-gradient form): the Green-Lagrange strain e = (1.1^2 - 1) / 2
// and the second Piola-Kirchhoff stress S11 = (lambda + 2 mu) e,
// S22 = lambda e arrive in the result file, also as von Mises values.
TEST_F(KestraneCmdTest, LargeDeformationRunStoresTheSolverAverages)
{
    setStructure(2, 2, 2, [](int, int, int) { return 1; });
    // The wrapper gives the real solver the program name that the command looks for. exec replaces
    // the shell, so the solver's exit code reaches the command directly, "$@" hands on the
    // arguments unchanged, and the single quotes keep a path with spaces in one piece.
    fakeSolver(std::string("exec '") + FFT_SOLVER_PROGRAM + "' \"$@\"\n");
    // Strains are given in percent, so the value 10 stands for a stretch of 1.1 in x. The
    // tolerance of 1e-10 is far below the 1e-5 allowed in the comparisons, so the solver's
    // stopping point does not decide the outcome. NeumannSeries is needed because CG is refused
    // for Large deformation.
    auto cmd = readBlock(0, Release2017,
                         "SolverData:ResultFileName Large.tsr\nSolverData:Parallelization:Mode SEQUENTIAL\n"
                         "SolverData:Experiment ComplexLoad\nSolverData:LoadType Path\n"
                         "SolverData:DeformationType Large\nSolverData:Resampling Mass\n"
                         "SolverData:IterativeMethod NeumannSeries\nSolverData:TimeStepMode TimeSeries\n"
                         "SolverData:Tolerance 1e-10\nSolverData:MaxNumberOfIterations 100\n"
                         "SolverData:MaximalSolverRunTime 1\n"
                         "SolverData:LengthLoadSequence 1\n"
                         "SolverData:LoadCase1:Time 1\nSolverData:LoadCase1:NumberOfTimeSteps 1\n"
                         "SolverData:LoadCase1:MacroscopicStrain 10,0,0,0,0,0,0,0,0\n");
    cmd->materials()[1].setManualSolid();
    cmd->mechanicalProperties()[1].setCurrent(isotropic(1.0, 0.3));
    install(*cmd);
    KestraneCmd run(0);
    ASSERT_TRUE(run.prepare(false)) << run.getErrorMessage().toStdString();
    ASSERT_TRUE(run.execute()) << run.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "Large.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    // The Lamé constants for E = 1 and nu = 0.3 are lambda = 0.3 / (1.3 * 0.4) = 0.577 and mu = 1
    // / 2.6 = 0.385. With e = (1.21 - 1) / 2 = 0.105 the stresses are S11 = 1.346 * 0.105 = 0.1413
    // and S22 = 0.577 * 0.105 = 0.0606.
    const double nu = 0.3, lambda = nu / ((1 + nu) * (1 - 2 * nu)), mu = 1 / (2 * (1 + nu));
    const double e = (1.1 * 1.1 - 1) / 2;
    const std::vector<double> strain = results.getDoubleVector(QStringLiteral("Step1:Strain:AverageGreenLagrange"));
    const std::vector<double> stress = results.getDoubleVector(QStringLiteral("Step1:Stress:AverageSecondPK"));
    // The sizes are asserted before indexing, as a missing key would give a vector too short for
    // the reads below. The solver's own output file is printed on failure, which shows whether the
    // value was not computed or not transferred.
    ASSERT_GE(strain.size(), 3u) << readFile(project / "effectiveMatrix_0.krf");
    ASSERT_GE(stress.size(), 3u);
    EXPECT_NEAR(strain[0], e, 1e-5 * e);
    EXPECT_NEAR(strain[1], 0.0, 1e-9);
    EXPECT_NEAR(stress[0], (lambda + 2 * mu) * e, 1e-5 * e);
    EXPECT_NEAR(stress[1], lambda * e, 1e-5 * e);
    // With equal values in y and z the von Mises value is the difference between the x and the y
    // component. That leaves e - 0 = e for the strain and S11 - S22 = 2 mu e = 0.0808 for the
    // stress.
    EXPECT_NEAR(results.getDouble(QStringLiteral("Step1:Strain:AverageVonMisesGreenLagrange")), e, 1e-5 * e);
    EXPECT_NEAR(results.getDouble(QStringLiteral("Step1:Stress:AverageVonMisesSecondPK")), 2 * mu * e, 1e-5 * e);
}

TEST_F(KestraneCmdTest, AnalyticRunStoresTheAskedEstimates)
{
    setStructure(4, 4, 4, [](int x, int, int) { return x == 0 ? 1 : 0; });
    // The isotropic stiffness of E 1, nu 0.25 for every estimate.
    const fs::path fake = project / "bin" / "Dovuvazo2017-AF64";
    writeFile(fake, "#!/usr/bin/env bash\nbase=\"${1%.pde}\"\n"
                    "grep -q '^    MethodList  *Voigt,Reuss$' \"$1\" || exit 4\n"
                    "grep -q '^    VolumeFractions  *0.75,0.25,0' \"$1\" || exit 5\n"
                    "[ -f \"$base.tad\" ] || exit 6\n"
                    "rows=(1.2,0.4,0.4,0,0,0 0.4,1.2,0.4,0,0,0 0.4,0.4,1.2,0,0,0 0,0,0,0.4,0,0 0,0,0,0,0.4,0 "
                    "0,0,0,0,0,0.4)\n"
                    "for m in Voigt Reuss; do for i in 1 2 3 4 5 6; do "
                    "echo \"Matrix:Stiffness:$m:$i ${rows[$((i-1))]}\" >> effectiveMatrix.krf; done; done\n");
    fs::permissions(fake, fs::perms::owner_all);
    qputenv("PATH", QByteArray((project / "bin").c_str()) + ':' + oldPath);
    auto cmd = readBlock(2, Release2017, "SolverData:ResultFileName Af.tsr\nSolverData:Voigt true\n"
                                         "SolverData:Reuss true\nSolverData:MoriTanaka false\n"
                                         "PostProcessing:AngleResolution 10\n");
    for (int id : {0, 1}) {
        cmd->materials()[std::size_t(id)].setManualSolid();
        // The second modulus is 5, so a true estimate of the mixture would lie above 1. The
        // expected result of 1 therefore shows that the stiffness was taken from the solver's
        // file.
        cmd->mechanicalProperties()[id].setCurrent(isotropic(id == 0 ? 1.0 : 5.0, 0.25));
    }
    install(*cmd);
    KestraneCmd run(2);
    ASSERT_TRUE(run.prepare(false)) << run.getErrorMessage().toStdString();
    ASSERT_TRUE(run.execute()) << run.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "Af.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    // The matrix in the script belongs to lambda = mu = 0.25 / (1.25 * 0.5) = 0.4, hence 1.2 on
    // the diagonal and 0.4 beside it. Going back, E = mu (3 lambda + 2 mu) / (lambda + mu) = 0.4 *
    // 2 / 0.8 = 1.
    EXPECT_DOUBLE_EQ(results.getDouble(QStringLiteral("Voigt:Isotropic:YoungModulus")), 1.0);
    EXPECT_DOUBLE_EQ(results.getDouble(QStringLiteral("Reuss:Isotropic:YoungModulus")), 1.0);
    EXPECT_FALSE(results.contains(QStringLiteral("MoriTanaka:Isotropic")));
    SettingsMap post = info.getPostProcessingMap();
    EXPECT_EQ(post.getString(QStringLiteral("Parameters:AngleResolution")), QStringLiteral("10"));
}

TEST_F(KestraneCmdTest, FailingSolverLeavesTheUnfinishedResultFile)
{
    setStructure(4, 4, 4, [](int, int, int) { return 1; });
    fakeSolver("echo 'Deck broken' > error.txt\nexit 1\n");
    auto cmd = voxCommand();
    install(*cmd);
    KestraneCmd run(1);
    ASSERT_TRUE(run.prepare(false)) << run.getErrorMessage().toStdString();
    // The exit code 1 must make execute return false, but the result file still has to exist and
    // be readable, with a note on its info page that the run was not finished.
    EXPECT_FALSE(run.execute());
    const ResultInfo info(QString::fromStdString((project / "Vox.tsr").string()));
    ASSERT_TRUE(info.isValid());
    EXPECT_TRUE(info.getInfoPage().contains(QStringLiteral("Solver run unfinished")));
}

TEST_F(KestraneCmdTest, EstimateOnlyLeavesNoResult)
{
    setStructure(4, 4, 4, [](int, int, int) { return 1; });
    // The script refuses to answer unless the deck asks for an estimate, so a normal run started
    // by mistake ends with code 4 and fails the test. The estimate itself is passed back as a line
    // on standard output, not as a file.
    fakeSolver("grep -q '^    EstimateMemory  *1$' \"$1\" || exit 4\n"
               "echo '###EstimatedMemoryRequirement### 12 MB'\n");
    auto cmd = voxCommand();
    cmd->load().estimateMemory = true;
    install(*cmd);
    KestraneCmd run(1);
    ASSERT_TRUE(run.prepare(false)) << run.getErrorMessage().toStdString();
    ASSERT_TRUE(run.execute()) << run.getErrorMessage().toStdString();
    EXPECT_FALSE(fs::exists(project / "Vox_MemoryEstimate.tsr"));
    // The working folder may have been removed or may remain empty; both are accepted, but no file
    // may be left in it.
    EXPECT_TRUE(!fs::exists(project / "Vox_MemoryEstimate") || fs::is_empty(project / "Vox_MemoryEstimate"));
}

// The solver record takes the thermal values of the voxel variant and the
// temperature list of the load sequence, whichever variant runs.
TEST_F(KestraneCmdTest, TheSolverGetsTheThermalValuesAndTheLoadSequencesTemperatures)
{
    // The material is 1 + x, so the two planes carry the IDs 1 and 2 for which voxCommand defines
    // laws.
    setStructure(2, 2, 2, [](int x, int, int) { return 1 + x; });
    auto vox = voxCommand();
    vox->load().thermalExpansion = true;
    vox->load().temperatureIncrement = 25.0;
    KestraneSolver voxSolver;
    // fillSolver copies the parameters into the record without starting a program, so this test
    // needs neither a script nor stored settings. The flag arrives as the number 1.
    vox->fillSolver(voxSolver);
    EXPECT_EQ(voxSolver.thermalExpansion, 1);
    EXPECT_EQ(voxSolver.temperatureIncrement, 25.0);
    EXPECT_TRUE(voxSolver.temperatureIncrements.empty()) << "a voxel run has no load sequence";

    auto ld = readBlock(0, Release2017, "SolverData:ResultFileName Ld.tsr\n");
    // Two entries with different signs show that the list is passed on in order and that cooling
    // is not cut off at 0.
    ld->load().temperatureIncrements = {5.0, -3.0};
    KestraneSolver ldSolver;
    ld->fillSolver(ldSolver);
    EXPECT_EQ(ldSolver.temperatureIncrements, (std::vector<double>{5.0, -3.0}));
}

TEST_F(KestraneCmdTest, VoxWithoutLoadCasesRunsNoSolver)
{
    setStructure(4, 4, 4, [](int, int, int) { return 1; });
    // The script fails at once, so a successful execute proves that no solver was started.
    fakeSolver("exit 1\n");
    auto cmd = voxCommand();
    // Empty braces set every flag to false. With no load case there is nothing to solve: the run
    // must succeed, and the runtime entry that a solver run stores must be missing from the
    // result.
    cmd->load().loadCaseEnabled = {};
    install(*cmd);
    KestraneCmd run(1);
    ASSERT_TRUE(run.prepare(false)) << run.getErrorMessage().toStdString();
    ASSERT_TRUE(run.execute()) << run.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "Vox.tsr").string()));
    EXPECT_FALSE(info.getResultMap().contains(QStringLiteral("RuntimeKestrane")));
}

}  // namespace
}  // namespace tessaro
