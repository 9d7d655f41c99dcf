/*
 * Checks the thermal conductivity command from its settings to its stored result, with no real
 * solver involved. The fixture gives each test an empty project folder and a small voxel structure
 * in the shared TS instance, and command() builds a filled-in command from settings text. The
 * tests cover writing and rereading parameters, preconditions that depend on which materials the
 * structure holds, and a full run in which a shell script found through PATH plays the solver. TS,
 * SettingsStore, PATH and the working directory are process-wide, so SetUp() sets the shared state
 * up again before each test.
 */
#include "modules/elasticity/commands/KestraneConCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"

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

// Materials 0 (k 0.5) and 1 (k 2) fill a 4 x 2 x 2 structure; material 2 is absent.
class KestraneConCmdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance().setMode(false, false);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Suite and test name together give each test its own folder, e.g.
        // KestraneConCmdTest_RunStoresTheConductivityTensor. Deleting it first keeps a Heat.tsr
        // left by an earlier run from passing for a new result.
        project = testDir() / (std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(project);
        fs::create_directories(project / "bin");
        setProjectFolder(QString::fromStdString(project.string()));
        QDir::setCurrent(QString::fromStdString(project.string()));
        auto vg = std::make_unique<VG>();
        vg->resize(4, 2, 2);
        // x 0 and 1 get material 0, x 2 and 3 get material 1, so each fills 8 of the 16 voxels.
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 4; ++x)
                    vg->set(x, y, z, x < 2 ? 0 : 1);
        // Gathered after the last voxel is set, and before TS takes ownership of the structure; vg
        // is null after the move.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
        SettingsStore::instance().current.clear();
    }

    void TearDown() override { qputenv("PATH", oldPath); }

    // Returns a command with valid settings and three defined materials. The extra lines come
    // after the defaults, so a test can add keys or give one a second time, as the LOCAL_MPI check
    // does.
    static std::unique_ptr<KestraneConCmd> command(const std::string& extra = std::string())
    {
        SettingsMap map;
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which does not
        // compile in a function that returns the command.
        EXPECT_TRUE(map.readString(QString::fromStdString(
            "SolverData:ResultFileName Heat.tsr\nSolverData:Parallelization:Mode SEQUENTIAL\n"
            "SolverData:Tolerance 0.001\nSolverData:MaxNumberOfIterations 50\n"
            "SolverData:MaximalSolverRunTime 24.9\n" + extra)));
        auto cmd = std::make_unique<KestraneConCmd>();
        // Keys are read from the root of the map, so the prefix is reset before each
        // readParameters() in these tests.
        map.resetPrefix();
        cmd->readParameters(map);
        // Material 2 is defined like the others although no voxel uses it, so a test can spoil it
        // alone and see whether an absent material matters.
        for (int id : {0, 1, 2}) {
            cmd->materials()[std::size_t(id)].setManualSolid();
            cmd->materials()[std::size_t(id)].solidName = QStringLiteral("Solid%1").arg(id);
            cmd->conductivities()[std::size_t(id)].setIsotropic(id == 0 ? 0.5 : 2.0);
            cmd->conductivities()[std::size_t(id)].setState(PropertyState::Manual);
        }
        return cmd;
    }

    fs::path project;
    // Read when the fixture object is constructed, which happens anew for each test and before its
    // body can change PATH.
    QByteArray oldPath = qgetenv("PATH");
};

// Sends settings through writeParameters() and a second command's readParameters(). The values
// differ from each other, so a mixed-up key shows; 24.9 is compared exactly and so must survive
// the trip through the map unrounded.
TEST_F(KestraneConCmdTest, ParametersReadWhatTheyWrite)
{
    auto first = command("SolverData:LoadTOFFile true\nSolverData:TOFFileName my.tof\n");
    first->conductivities()[1].setOrthotropic(1, 2, 3);
    SettingsMap written;
    first->writeParameters(written);
    KestraneConCmd second;
    written.resetPrefix();
    second.readParameters(written);
    EXPECT_EQ(second.getResultFileName(), QStringLiteral("Heat.tsr"));
    EXPECT_EQ(second.maxRunTime(), 24.9);
    EXPECT_EQ(second.maxIterations(), 50);
    EXPECT_TRUE(second.loadTofFile());
    EXPECT_EQ(second.tofFileName(), QStringLiteral("my.tof"));
    EXPECT_EQ(second.conductivities()[1].type(), QStringLiteral("Orthotropic"));
    // Index 2 is the third direction of setOrthotropic(1, 2, 3), hence 3.
    EXPECT_EQ(second.conductivities()[1].value(2), 3.0);
    EXPECT_EQ(second.materials()[1], first->materials()[1]);
}

// Each case changes one thing in a fresh command. Changes to material 2 must pass and the same
// changes to material 1 must fail, since only 0 and 1 occur in the structure.
TEST_F(KestraneConCmdTest, PreconditionsLookOnlyAtPresentMaterials)
{
    struct Case
    {
        const char* name;
        std::function<void(KestraneConCmd&)> change;
        const char* message;  // empty: passes
    };
    const std::vector<Case> cases = {
        {"isotropic without objects", [](KestraneConCmd&) {}, ""},
        {"orthotropic absent", [](KestraneConCmd& c) { c.conductivities()[2].setOrthotropic(1, 2, 3); }, ""},
        {"orthotropic present", [](KestraneConCmd& c) { c.conductivities()[1].setOrthotropic(1, 2, 3); },
         "For trans. isotropic or orthotropic conductivities analytic object-data (tad-data) or an orientation file "
         "is required ."},
        {"orthotropic with orientation file",
         [](KestraneConCmd& c) {
             c.conductivities()[1].setOrthotropic(1, 2, 3);
             // The flag alone satisfies the check: the case names no file and puts none into the
             // project folder.
             c.setLoadTofFile(true);
         },
         ""},
        {"undefined absent", [](KestraneConCmd& c) { c.conductivities()[2].setState(PropertyState::NotDefined); }, ""},
        {"undefined present", [](KestraneConCmd& c) { c.conductivities()[1].setState(PropertyState::NotDefined); },
         "The conductivity of material 'Solid1' is not defined."},
        {"temperature out of range",
         [](KestraneConCmd& c) { c.conductivities()[1].setState(PropertyState::OutOfRange); },
         "The temperature is out of the range for which the conductivity is defined for material 'Solid1'."},
        {"negative conductivity", [](KestraneConCmd& c) { c.conductivities()[1].setIsotropic(-1.0); },
         "Conductivity of Material 2: A negative conductivity is not allowed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that no change or error message carries over to the next.
        auto cmd = command();
        c.change(*cmd);
        const bool passed = cmd->checkPreconditions();
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(passed) << cmd->getErrorMessage().toStdString();
        } else {
            EXPECT_FALSE(passed);
            EXPECT_EQ(cmd->getErrorMessage(), QLatin1String(c.message));
        }
    }
    // An unsupported parallel mode is refused by checkParameters(), separately from the material
    // preconditions tested above.
    auto mpi = command("SolverData:Parallelization:Mode LOCAL_MPI\n");
    EXPECT_FALSE(mpi->checkParameters());
}

// A material of undefined type has no conductivity, whatever its block
// holds; that stops a run only once the structure holds the material.
TEST_F(KestraneConCmdTest, UndefinedMaterialStopsOnlyWhenPresent)
{
    SettingsMap written;
    command()->writeParameters(written);
    // Makes sure the block of material 2 really holds conductivity data; otherwise the NotDefined
    // state below would prove nothing.
    ASSERT_TRUE(written.contains(QStringLiteral("ConstituentMaterials:Material02:ThermalConductivity:Beta")));
    written.put(QStringLiteral("ConstituentMaterials:Material02:Type"), QStringLiteral("Undefined"));
    KestraneConCmd cmd;
    written.resetPrefix();
    cmd.readParameters(written);
    EXPECT_EQ(cmd.materials()[2].materialType, 3);
    EXPECT_EQ(cmd.conductivities()[2].state(), PropertyState::NotDefined);
    EXPECT_EQ(cmd.conductivities()[2].unit(), QStringLiteral("W/(m K)"));
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();

    VG* grid = TS::instance().getVG();
    // Puts material 2 into the last voxel of the 4 x 2 x 2 grid. One voxel is enough to make it
    // present, once the statistics have been gathered again.
    grid->set(3, 1, 1, 2);
    grid->gatherStatistics();
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("The conductivity of material 'Undefined' is not defined."));
}

// Runs the command from stored settings to result file. The settings reach the second command only
// through SettingsStore, and the tensor comes from a script that first checks the input files it
// was given.
TEST_F(KestraneConCmdTest, RunStoresTheConductivityTensor)
{
    const fs::path fake = project / "bin" / "Dovuvazo2017-ROD64";
    // Exit codes 4, 5 and 6 tell which check failed: run time, material type or structure file.
    // The run time of 24.9 must arrive as 24, so it is cut off, not rounded to 25. Row 2 of the
    // matrix has just two numbers; the test expects the missing third to be stored as 0.
    writeFile(fake, "#!/usr/bin/env bash\nbase=\"${1%.pde}\"\n"
                    "grep -q '^    MaxRunTime  *24$' \"$1\" || exit 4\n"
                    "grep -q '^Type1  *TransverseIsotropicHeat$' \"$base.cff\" || exit 5\n"
                    "ls structure*.tst > /dev/null || exit 6\n"
                    "printf 'Matrix:AverageFirstPK:1 1.5,0,0\\nMatrix:AverageFirstPK:2 0,1.25\\n"
                    "Matrix:AverageFirstPK:3 0,0,1\\n' > effectiveMatrix.krf\n");
    fs::permissions(fake, fs::perms::owner_all);
    // The project's bin folder goes in front, so the script is found before any program of the
    // same name further along PATH.
    qputenv("PATH", QByteArray((project / "bin").c_str()) + ':' + oldPath);
    auto cmd = command();
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(cmd->name());
    cmd->writeParameters(current);
    // Without this the prefix set to the command's name would stay on the shared map for its next
    // user.
    current.resetPrefix();

    KestraneConCmd run;
    ASSERT_TRUE(run.prepare(false)) << run.getErrorMessage().toStdString();
    ASSERT_TRUE(run.execute()) << run.getErrorMessage().toStdString();
    const ResultInfo info(QString::fromStdString((project / "Heat.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    const double expected[9] = {1.5, 0, 0, 0, 1.25, 0, 0, 0, 1};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QString name = QStringLiteral("Conductivity%1%2").arg(r + 1).arg(c + 1);
            // expected is stored row by row: r 1 and c 1 give index 4, the value 1.25, under the
            // one-based key Conductivity22.
            EXPECT_EQ(results.getDouble(name), expected[3 * r + c]) << name.toStdString();
            EXPECT_EQ(results.getUnit(name), QStringLiteral("W/mK"));
        }
    }
    EXPECT_EQ(results.getString(QStringLiteral("SolutionFile")), QStringLiteral("Heat.hht"));
    EXPECT_EQ(results.getString(QStringLiteral("StructureFile")),
              QStringLiteral("structure%1.tst").arg(TS::instance().getStructureHash()));
    ASSERT_TRUE(results.contains(QStringLiteral("RuntimeKestrane")));
    EXPECT_EQ(results.getUnit(QStringLiteral("RuntimeKestrane")), QStringLiteral("s"));
    // Only a lower bound, because the measured time varies and may be close to zero for such a
    // short script.
    EXPECT_GE(results.getDouble(QStringLiteral("RuntimeKestrane")), 0.0);
    EXPECT_TRUE(info.getInfoPage().contains(QStringLiteral("<h3> Thermal Conductivity [W/mK] </h3>")));
    EXPECT_TRUE(info.getInfoPage().contains(QStringLiteral("1.25")));
}

}  // namespace
}  // namespace tessaro
