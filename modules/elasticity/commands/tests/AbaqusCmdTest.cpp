/*
 * Tests the Abaqus command from reading its parameters to a complete run with a fake program.
 * Three tests drive a command object directly, while the last one stores its parameters in the
 * global settings, from which a second command picks them up in prepare. The grid in TS, the
 * settings, the project folder, the working directory and PATH are shared by the whole process.
 * SetUp therefore sets up the first four afresh for each test, and TearDown puts PATH back.
 */
#include "modules/elasticity/commands/AbaqusCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/TestDir.h"
#include "modules/elasticity/solvers/CurrentLaw.h"
#include "structure/grid/VG.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// Only the first of the three entries is filled for each constant, and the tests read the modulus
// back from that same entry, youngsModuli()[0].
MaterialLaw isotropic(double e, double nu)
{
    MaterialLaw law;
    law.reset();
    law.setYoungsModuli({e, 0, 0});
    law.setPoissonRatios({nu, 0, 0});
    return law;
}

// A 2 x 2 x 2 cube of material 1; material 2 absent.
class AbaqusCmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance().setMode(false, false);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        project = testDir() / (std::string(info->test_suite_name()) + "_" + info->name());
        // Clears what an earlier run left behind, so a result file found later must come from this
        // test. The folder is named after suite and test, which keeps the tests apart.
        fs::remove_all(project);
        fs::create_directories(project / "bin");
        setProjectFolder(QString::fromStdString(project.string()));
        QDir::setCurrent(QString::fromStdString(project.string()));
        auto vg = std::make_unique<VG>();
        vg->resize(2, 2, 2);
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    vg->set(x, y, z, 1);
        // The counts must be taken after the voxels are set, because the command treats materials
        // as present or absent. Here ID 1 has 8 voxels and ID 2 has none.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
        SettingsStore::instance().current.clear();
    }

    // Only one test changes PATH, but restoring it here also covers a test that leaves early
    // through a failed ASSERT.
    void TearDown() override { qputenv("PATH", oldPath); }

    // Builds a command from settings text. The release is set before readParameters because the
    // reading depends on it.
    static std::unique_ptr<AbaqusCmd> command(int release, const std::string& text)
    {
        SettingsMap map;
        EXPECT_TRUE(map.readString(QString::fromStdString(text)));
        auto cmd = std::make_unique<AbaqusCmd>();
        cmd->setRelease(release);
        map.resetPrefix();
        cmd->readParameters(map);
        return cmd;
    }

    fs::path project;
    // Captured when the fixture is constructed, before a test body can change PATH.
    QByteArray oldPath = qgetenv("PATH");
};

TEST_F(AbaqusCmdTest, ParametersOfOldAndNewReleases)
{
    // The same key with value 3 reads as 0 under Release2013 and as 3 under Release2017, as the
    // round trip below shows.
    auto old = command(Release2013, "SolverData:AbaqusVersion 3\nSolverData:FileName F.tsr\n");
    EXPECT_EQ(old->abaqusVersion(), 0);
    auto recent = command(Release2017, "SolverData:AbaqusVersion 3\nSolverData:Displacement 0.01\n"
                                       "SolverData:LoadCaseEnabledYZ 1\nSolverData:FileName F.tsr\n");
    recent->materials()[1].setManualSolid();
    recent->mechanicalProperties()[1].setCurrent(isotropic(3.0, 0.2));
    SettingsMap written;
    recent->writeParameters(written);
    EXPECT_EQ(written.getString(QStringLiteral("SolverData:LoadCaseEnabledYZ")), QStringLiteral("1"));
    EXPECT_EQ(written.getString(QStringLiteral("SolverData:LoadCaseEnabledXX")), QStringLiteral("0"));
    AbaqusCmd back;
    written.resetPrefix();
    back.readParameters(written);
    EXPECT_EQ(back.abaqusVersion(), 3);
    EXPECT_EQ(back.displacement(), 0.01);
    // The flags follow the order of the load case numbers, so YZ, the only one enabled, is at
    // index 3.
    EXPECT_EQ(back.loadCases(), (std::array<bool, 6>{false, false, false, true, false, false}));
    EXPECT_EQ(currentLaw(back.mechanicalProperties()[1]).youngsModuli()[0], 3.0);
}

TEST_F(AbaqusCmdTest, PresentMaterialsAreRaisedAndChecked)
{
    auto cmd = command(Release2017, "SolverData:FileName F.tsr\n");
    for (int id : {1, 2}) {
        cmd->materials()[std::size_t(id)].setManualSolid();
        cmd->mechanicalProperties()[id].setCurrent(isotropic(0.0, 0.3));
    }
    // Returns false because it changed a value. The second call further down finds the modulus
    // already at 1e-6 and returns true.
    EXPECT_FALSE(cmd->adjustParameters());
    EXPECT_EQ(cmd->getErrorMessage(), QStringLiteral("Needed to adjust elastic Parameters to be at least 1e-6."));
    EXPECT_EQ(currentLaw(cmd->mechanicalProperties()[1]).youngsModuli()[0], 1e-6);
    // Material 2 has the same modulus of 0 but no voxels, so it is left as it is.
    EXPECT_EQ(currentLaw(cmd->mechanicalProperties()[2]).youngsModuli()[0], 0.0);
    EXPECT_TRUE(cmd->adjustParameters());

    MaterialLaw transverse = isotropic(1.0, 0.3);
    transverse.setType(MaterialLawType::TransverseIsotropic);
    cmd->mechanicalProperties()[2].setCurrent(transverse);
    // The unsupported law sits on the absent material here and passes; moved to material 1 two
    // lines on, it is refused.
    EXPECT_TRUE(cmd->checkPreconditions()) << cmd->getErrorMessage().toStdString();
    cmd->mechanicalProperties()[1].setCurrent(transverse);
    EXPECT_FALSE(cmd->checkPreconditions());
    EXPECT_EQ(cmd->getErrorMessage(),
              QStringLiteral("At the moment Abaqus started from Tessaro works only for isotropic materials."));
}

TEST_F(AbaqusCmdTest, UndefinedPresentMaterialIsNamedAndNoStructureIsRefused)
{
    auto cmd = command(Release2017, "SolverData:FileName F.tsr\n");
    cmd->materials()[1].setManualSolid();
    cmd->materials()[1].solidName = QStringLiteral("Glass");
    MaterialLaw undefined = isotropic(1.0, 0.3);
    undefined.setState(PropertyState::NotDefined);
    cmd->mechanicalProperties()[1].setCurrent(undefined);
    EXPECT_FALSE(cmd->checkPreconditions());
    EXPECT_EQ(cmd->getErrorMessage(), QStringLiteral("The mechanical properties of material 'Glass' are not defined."));
    // The type is checked first.
    undefined.setType(MaterialLawType::TransverseIsotropic);
    cmd->mechanicalProperties()[1].setCurrent(undefined);
    EXPECT_FALSE(cmd->checkPreconditions());
    EXPECT_EQ(cmd->getErrorMessage(),
              QStringLiteral("At the moment Abaqus started from Tessaro works only for isotropic materials."));

    // The law is still the refused one, yet the message is about the geometry, so the grid is
    // checked before the materials.
    TS::instance().deleteVG();
    EXPECT_FALSE(cmd->checkPreconditions());
    EXPECT_EQ(cmd->getErrorMessage(), QStringLiteral("No geometry created yet."));
}

TEST_F(AbaqusCmdTest, FiniteElementRouteOnAOneMaterialCube)
{
    // The fake program prints one stress and one strain table of a uniform
    // strain of 1 % in xx: what face loads of displacement 0.005 apply.
    std::string dat = "NUMBER OF ELEMENTS IS 8\n";
    // Prints one table for each marker, with a row for each of the 8 elements. The first letter
    // picks the row: E gives the strain 0.01 in xx, S the stresses 1, 2, 3.
    for (const char* marker : {"S11", "E11"}) {
        dat += std::string("    ELEMENT  FOOT-   ") + marker + "\n\n\n";
        for (int e = 1; e <= 8; ++e)
            dat += "     " + std::to_string(e) + (marker[0] == 'E' ? "  0.01  0  0  0  0  0\n" : "  1  2  3  0  0  0\n");
    }
    writeFile(project / "fe.dat.in", dat);
    const fs::path fake = project / "bin" / "abaqus";
    // Strips "job=" from the first argument and exits with 3 or 4 if the input deck or the
    // structure file is missing, so a passing run also proves that both were written. Then it
    // copies the prepared tables to the job's .dat file.
    writeFile(fake, "#!/usr/bin/env bash\njob=\"${1#job=}\"\n[ -f \"$job.inp\" ] || exit 3\n"
                    "[ -f \"$job.tst\" ] || exit 4\ncp '" + (project / "fe.dat.in").string() + "' \"$job.dat\"\n");
    fs::permissions(fake, fs::perms::owner_all);
    qputenv("PATH", QByteArray((project / "bin").c_str()) + ':' + oldPath);

    auto cmd = command(Release2017, "SolverData:FileName FE.tsr\nSolverData:Displacement 0.005\n"
                                    "SolverData:LoadCaseEnabledXX 1\nSolverData:SolverType 1\n");
    cmd->materials()[1].setManualSolid();
    cmd->mechanicalProperties()[1].setCurrent(isotropic(1.0, 0.3));
    SettingsMap& current = SettingsStore::instance().current;
    // The second command, run, gets its parameters from this block in the global settings and not
    // from cmd.
    current.setPrefix(cmd->name());
    cmd->writeParameters(current);
    current.resetPrefix();

    AbaqusCmd run;
    ASSERT_TRUE(run.prepare(false)) << run.getErrorMessage().toStdString();
    ASSERT_TRUE(run.execute()) << run.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "FE.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    // Isotropic stiffness for E 1 and nu 0.3: c11 is 1.346154 and c12 is 0.576923. Dividing the
    // printed stresses by the strain would give 100, 200 and 300 instead, so the expected numbers
    // follow the material law and not the stress table.
    const double c11 = 0.7 / (1.3 * 0.4);
    const double c12 = 0.3 / (1.3 * 0.4);
    const double row[6] = {c11, c12, c12, 0, 0, 0};
    int keys = 0;
    for (int j = 1; j <= 6; ++j) {
        for (int i = 1; i <= 6; ++i) {
            const QString name = QStringLiteral("Elasticity%1%2").arg(j).arg(i);
            // With XX as the only load case most entries are absent. They are skipped here, and
            // the count below makes sure that not too many are: 6 in the row plus 6 in the column,
            // less the shared corner, is 11.
            if (!results.contains(name))
                continue;
            ++keys;
            // Outside row 1 the stored entries lie in column 1 and mirror the row by symmetry:
            // Elasticity21 is compared with row[1], which is c12.
            EXPECT_NEAR(results.getDouble(name), j == 1 ? row[i - 1] : row[j - 1], 1e-9) << name.toStdString();
        }
    }
    EXPECT_EQ(keys, 11) << "row 1 and column 1 only";
    EXPECT_EQ(results.getString(QStringLiteral("TensivarSolutionFileXX")), QStringLiteral("FE_xx.zur"));
    EXPECT_TRUE(results.contains(QStringLiteral("RuntimeCostTotal")));
}

}  // namespace
}  // namespace tessaro
