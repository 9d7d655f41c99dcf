/*
 * Runs the flow (mode 0) and heat (mode 1) commands from settings text to result file and page,
 * with a shell script standing in for the CFD program. The fixture puts a small structure into the
 * application core, makes the project folder current and puts the script first on PATH. A test
 * then fills the current settings, calls prepare, which reads and checks them, and then execute,
 * and reads back the result file. Core, settings, PATH and current folder are process-wide, so
 * each test starts by setting them up anew.
 */
#include "solverrun/commands/FluentCmd.h"

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/results/ResultInfo.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// A 2 x 2 x 3 structure of pore with one solid voxel; the fake CFD program
// reports a mean velocity of 0.02 in every run and exports a constant field.
class FluentCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance().setMode(false, false);
        project = testDir() / "project";
        const fs::path bin = testDir() / "bin";
        fs::create_directories(project);
        fs::create_directories(bin);
        // The script's folder goes in front, so the name "fluent" finds the script even where a
        // real one is installed.
        qputenv("PATH", QByteArray(bin.c_str()) + ':' + qgetenv("PATH"));
        auto vg = std::make_unique<VG>();
        vg->resize(2, 2, 3);
        vg->set(1, 1, 1, 1);
        // The statistics are gathered after the last set call, so that they cover the solid voxel:
        // 11 voxels of material 0 and one of material 1.
        vg->gatherStatistics();
        TS& core = TS::instance();
        // The core takes ownership of the structure. With a voxel length of 1e-6 the domain
        // measures 2e-6 x 2e-6 x 3e-6, the same lengths the report below states; change one and
        // the other must follow.
        core.setVG(std::move(vg), 1e-6);
        setProjectFolder(QString::fromStdString(project.string()));
        // The settings name their result files without a folder, so the current folder has to be
        // the project for them to land where the tests look.
        QDir::setCurrent(QString::fromStdString(project.string()));

        // One report serves both modes. A flow run takes the three averages and the pressure
        // gradient of -1000; a heat run takes the 4.5 at the end. As the text is the same for each
        // direction, differences between runs come from the command and not from the program.
        const std::string report = "(display length_x)\n 2e-06\n(display length_y)\n 2e-06\n(display length_z)\n"
                                   " 3e-06\nVolume-Weighted Average\n Net 0.001\nVolume-Weighted Average\n Net 0.002\n"
                                   "Volume-Weighted Average\n Net 0.02\nreport p1 p2 p3 p4 p5 -1000 "
                                   + std::string(55, 'x') + "\n;### output results\nvol-avg\n Net 4.5\n";
        writeFile(bin / "report.txt", report);
        // The fourth argument is the journal file; its name without .jou gives the name of the
        // exported .dat file. The loops write 3 x 3 x 4 = 36 points, one more than the voxels
        // along each axis, with pressure 1 and velocity (0.1, 0.2, 0.3).
        writeFile(bin / "fluent", "#!/usr/bin/env bash\nbase=\"${4%.jou}\"\ncat \"" + (bin / "report.txt").string()
                                      + "\"\n" + R"(echo "x,y,z,p,u,v,w" > "$base.dat"
for k in 0 1 2 3; do for j in 0 1 2; do for i in 0 1 2; do
  echo "0,$i.5e-06,$j.5e-06,$k.5e-06,1,0.1,0.2,0.3" >> "$base.dat"
done; done; done
)");
        // The script must be executable to be started by name through PATH.
        fs::permissions(bin / "fluent", fs::perms::owner_all);
    }

    // Replaces the current settings as a whole, so nothing of an earlier test or loop pass stays.
    // A failed assertion here ends this helper but not the calling test.
    static void settings(const QString& text)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        ASSERT_TRUE(current.readString(text));
    }

    static SettingsMap resultMap(const fs::path& file)
    {
        ResultInfo info(QString::fromStdString(file.string()));
        return info.getResultMap();
    }

    fs::path project;
};

// Adjusting writes every block from the data base but the one of the mode:
// the fluid in flow mode, the thermal conductivity in heat mode.
TEST_F(FluentCommand, AdjustingWritesEveryBlockButTheModes)
{
    const std::pair<int, const char*> cases[] = {{0, "FluidProperties"}, {1, "ThermalConductivity"}};
    for (const auto& [mode, own] : cases) {
        SCOPED_TRACE(own);
        // Starts each mode from empty settings; otherwise the ThermalConductivity block written in
        // mode 0 could still be there in mode 1, where it has to be absent.
        settings(QString());
        FluentCmd command(mode);
        ASSERT_TRUE(command.adjustParameters());
        // The expected value is true for each block except the mode's own, so one comparison
        // covers both presence and absence.
        for (const char* block : {"SolidProperties", "FluidProperties", "MechanicalProperties", "ThermalConductivity",
                                  "ElectricalConductivity", "DiffusionCoefficient"})
            EXPECT_EQ(SettingsStore::instance().current.contains(QStringLiteral("ConstituentMaterials:Material00:")
                                                                 + block),
                      std::string(block) != own)
                << block;
    }
}

TEST_F(FluentCommand, FlowInZFillsTheThirdTensorColumn)
{
    // PressureEnabled 0 makes the mean velocity of 0.01 the target; the pressure difference of
    // 0.02 is given as well but must not show up in the results.
    settings("<Hydrelo>\n<SolveFluent>\n<SolverData>\nFileName Flow.tsr\nDirectionEnabledZ 1\nIsPeriodic 1\n"
             "FluentVersion 2\nWriteBinary 1\nAccuracy 1e-6\nNumberOfMaxSteps 100\nSolverType 3\n"
             "PressureEnabled 0\nPressureDifference 0.02\nMeanVelocity 0.01\n</SolverData>\n"
             "<ConstituentMaterials>\nTemperature 293.15\n<ChosenFluid>\nFluid Air\nDensity 1.2\n"
             "Viscosity 1.8e-05\n</ChosenFluid>\n</ConstituentMaterials>\n</SolveFluent>\n</Hydrelo>\n");
    FluentCmd command(0);
    ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
    ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();

    const fs::path file = project / "Flow.tsr";
    ASSERT_TRUE(fs::exists(file));
    SettingsMap results = resultMap(file);
    // The program reports 0.02 at a gradient of 1000 Pa/m, but 0.01 is asked for, so the results
    // are scaled by 0.5: 1000 * 3e-6 * 0.5 = 0.0015 Pa.
    const double dp = 1000 * 3e-6 * 0.5;
    // Darcy's law, velocity times viscosity over pressure gradient: 0.01 * 1.8e-5 / 500 = 3.6e-10
    // m2.
    const double k = 0.01 * 1.8e-5 / (dp / 3e-6);
    EXPECT_NEAR(results.getDouble("Permeability33"), k, k * 1e-9);
    EXPECT_TRUE(results.contains("Permeability13"));
    EXPECT_TRUE(results.contains("Permeability23"));
    // A run in z yields the entries of column 3 and must leave the other columns without keys, not
    // with zeros.
    EXPECT_FALSE(results.contains("Permeability11"));
    EXPECT_NEAR(results.getDouble("AverageVelocityZ3"), 0.01, 1e-12);
    EXPECT_NEAR(results.getDouble("PressureDropZ"), dp, 1e-15);
    EXPECT_EQ(results.getString("PdeSolutionFileZ"), QStringLiteral("Flow_z.vap"));
    EXPECT_TRUE(results.contains("RuntimeZ"));

    const QString page = ResultInfo(QString::fromStdString(file.string())).getInfoPage();
    EXPECT_TRUE(page.startsWith("<h3> Permeability tensor (unit: m<sup>2</sup>) </h3>\n")) << page.toStdString();
    EXPECT_TRUE(page.contains("<h3>Z-direction </h3>\nAverage flow velocity at 0.0015 Pa: 0.01 m/s<br>\n"));
    // Three of the nine tensor entries are known after one run.
    EXPECT_EQ(page.count("unknown"), 6);
}

// Discarding the temporary files empties the result folder of the runs but
// still saves the structure there, and names no solution file.
TEST_F(FluentCommand, FlowDiscardingTemporaryFilesKeepsOnlyTheStructure)
{
    settings("<Hydrelo>\n<SolveFluent>\n<SolverData>\nFileName Flow.tsr\nDirectionEnabledZ 1\nIsPeriodic 1\n"
             "FluentVersion 2\nWriteBinary 1\nAccuracy 1e-6\nNumberOfMaxSteps 100\nSolverType 3\n"
             "DiscardTemporaryFiles 1\nPressureEnabled 0\nPressureDifference 0.02\nMeanVelocity 0.01\n"
             "</SolverData>\n<ConstituentMaterials>\nTemperature 293.15\n<ChosenFluid>\nFluid Air\nDensity 1.2\n"
             "Viscosity 1.8e-05\n</ChosenFluid>\n</ConstituentMaterials>\n</SolveFluent>\n</Hydrelo>\n");
    FluentCmd command(0);
    ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
    ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();

    SettingsMap results = resultMap(project / "Flow.tsr");
    EXPECT_TRUE(results.contains("Permeability33"));
    // The solution file is deleted with the other temporary files, so a key naming it would point
    // to nothing.
    EXPECT_FALSE(results.contains("PdeSolutionFileZ"));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(project / "Flow"))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    // Only the start of the name is checked, which leaves the file's ending open.
    EXPECT_EQ(left[0].rfind("structure", 0), 0u) << left[0];
}

// Each run fills its column of the tensor, and its keys stand together in
// the result file, in the order of the runs.
TEST_F(FluentCommand, FlowInXAndZWritesTheKeysColumnByColumn)
{
    settings("<Hydrelo>\n<SolveFluent>\n<SolverData>\nFileName Flow.tsr\nDirectionEnabledX 1\nDirectionEnabledZ 1\n"
             "IsPeriodic 1\nFluentVersion 2\nWriteBinary 1\nAccuracy 1e-6\nNumberOfMaxSteps 100\nSolverType 3\n"
             "PressureEnabled 0\nPressureDifference 0.02\nMeanVelocity 0.01\n</SolverData>\n"
             "<ConstituentMaterials>\nTemperature 293.15\n<ChosenFluid>\nFluid Air\nDensity 1.2\n"
             "Viscosity 1.8e-05\n</ChosenFluid>\n</ConstituentMaterials>\n</SolveFluent>\n</Hydrelo>\n");
    FluentCmd command(0);
    ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
    ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();

    // Reads the file as plain text, since looking keys up in a map would not show the order in
    // which they were written.
    QFile file(QString::fromStdString((project / "Flow.tsr").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    QList<qsizetype> positions;
    for (const char* key : {"Permeability11", "Permeability21", "Permeability31", "Permeability13",
                            "Permeability23", "Permeability33"}) {
        positions << text.indexOf(QLatin1String(key));
        // A missing key gives -1, which could pass as sorted if it came first, so each position is
        // checked before the order.
        ASSERT_GE(positions.last(), 0) << key;
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_FALSE(text.contains("Permeability12"));

    // The page's table still reads row by row: the middle column is unknown.
    const QString page = ResultInfo(QString::fromStdString((project / "Flow.tsr").string())).getInfoPage();
    // Permeability12, 22 and 32 belong to the y run, which is not enabled.
    EXPECT_EQ(page.count("unknown"), 3);
}

TEST_F(FluentCommand, HeatInXAndZReportsTheDiagonal)
{
    settings("<Caldovar>\n<SolveFluent>\n<SolverData>\nFileName Heat.tsr\nDirectionEnabledX 1\nDirectionEnabledZ 1\n"
             "IsPeriodic 1\nFluentVersion 2\nAccuracy 1e-6\nNumberOfMaxSteps 100\nDiscardTemporaryFiles 1\n"
             "</SolverData>\n<ConstituentMaterials>\nTemperature 293.15\n"
             "<Material00>\nType Fluid\nName Air\n<ThermalConductivity>\nBeta 0.026\n</ThermalConductivity>\n"
             "</Material00>\n<Material01>\nType Solid\nName Glass\n<ThermalConductivity>\nBeta 1.1\n"
             "</ThermalConductivity>\n</Material01>\n</ConstituentMaterials>\n</SolveFluent>\n</Caldovar>\n");
    // Materials in the form of the 2015 release.
    FluentCmd prepared(1);
    // The release is set before prepare, so that the material blocks are read in the layout of
    // that release.
    prepared.setRelease(Release2015);
    ASSERT_TRUE(prepared.prepare(false)) << prepared.getErrorMessage().toStdString();
    ASSERT_TRUE(prepared.execute()) << prepared.getErrorMessage().toStdString();
    SettingsMap results = resultMap(project / "Heat.tsr");
    // Both values are the 4.5 of the report, handed on unscaled. The conductivities in the
    // settings cannot influence them here, because the script ignores its input.
    EXPECT_DOUBLE_EQ(results.getDouble("Conductivity11"), 4.5);
    EXPECT_DOUBLE_EQ(results.getDouble("Conductivity33"), 4.5);
    EXPECT_FALSE(results.contains("Conductivity22"));
    EXPECT_TRUE(results.contains("RuntimeX"));
    EXPECT_FALSE(results.contains("PdeSolutionFileX"));
    const QString page = ResultInfo(QString::fromStdString((project / "Heat.tsr").string())).getInfoPage();
    // The runtime follows the heading directly: these runs record no iteration count or stopping
    // reason that could stand before it.
    EXPECT_TRUE(page.contains("<h3>X-direction </h3>\n  Runtime: "));
    EXPECT_FALSE(page.contains("Y-direction"));
}

TEST_F(FluentCommand, HeatRecordsOfTheMaterialsLayoutCarryTheirUnitText)
{
    const QString materials = "<Material01>\nType Solid\nName Glass\n<ThermalConductivity>\nType Isotropic\n"
                              "Beta 1.1\n</ThermalConductivity>\n</Material01>\n";
    // The input gives Beta without a unit; the unit has to appear on writing, and be the same for
    // both releases.
    for (const auto& [release, unit] : {std::pair{Release2017, "W/(mK)"}, std::pair{Release2015, "W/(mK)"}}) {
        SettingsMap map;
        // readParameters gets the command's own blocks directly, without the program and command
        // levels that the current settings wrap around them.
        ASSERT_TRUE(map.readString("<SolverData>\nFileName Heat.tsr\n</SolverData>\n<ConstituentMaterials>\n"
                                   "Temperature 293.15\n" + materials + "</ConstituentMaterials>\n"));
        FluentCmd command(1);
        command.setRelease(release);
        ASSERT_TRUE(command.readParameters(map));
        SettingsMap written;
        ASSERT_TRUE(command.writeParameters(written));
        const QString key = QStringLiteral("ConstituentMaterials:Material01:ThermalConductivity:Beta");
        EXPECT_DOUBLE_EQ(written.getDouble(key), 1.1) << release;
        EXPECT_EQ(written.getUnit(key), unit) << release;
    }
}

// The settings hold no materials, so preparing must stop at the first conductivity it cannot find.
TEST_F(FluentCommand, HeatChecksTheConductivityOfPresentMaterials)
{
    settings("<Caldovar>\n<SolveFluent>\n<SolverData>\nFileName Heat.tsr\nDirectionEnabledZ 1\n</SolverData>\n"
             "</SolveFluent>\n</Caldovar>\n");
    FluentCmd command(1);
    EXPECT_FALSE(command.prepare(false));
    EXPECT_EQ(command.getErrorMessage(), QStringLiteral("The conductivity of material 'Undefined' is not defined."));

    // Removes the structure from the shared core. Later tests are not affected, as SetUp puts in a
    // new one each time.
    TS::instance().deleteVG();
    FluentCmd noGeometry(0);
    EXPECT_FALSE(noGeometry.prepare(false));
    EXPECT_EQ(noGeometry.getErrorMessage(), QStringLiteral("No geometry created yet."));
}

}  // namespace
}  // namespace tessaro
