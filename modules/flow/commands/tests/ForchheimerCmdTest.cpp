/*
 * Drives ForchheimerCmd in process: fits dP = a u + b u^2 to velocity and pressure-drop points and
 * checks the coefficients, the prediction, the plots and the error texts. A test puts its
 * parameters into the shared SettingsStore under the command's prefix, then calls prepare and,
 * once that has succeeded, execute. The command leaves its outcome in F.tsr, which the test reads
 * back from disk. Points come either from lists in the settings or from flow result files the
 * tests write first. The data are built from round coefficients, so expected values can be worked
 * out by hand.
 */
#include "modules/flow/commands/ForchheimerCmd.h"

#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/results/ResultPage.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;

// Serves as the settings prefix, so the bare keys of a block land where the command looks its
// parameters up.
const QString name = "Hydrelo:SolveForchheimer";

// Gives each test a project folder of its own, together with helpers to fill the command's
// settings and to read its result file.
class Forchheimer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Config is one instance for the whole process, so the mode is set again here instead of
        // relying on what an earlier test left.
        Config::instance().setMode(false, false);
        // The counter is static because gtest builds a new fixture object for each test; a plain
        // member would start over and give them all the same folder. With separate folders, an
        // F.tsr from one test cannot satisfy or spoil the checks of another.
        static int counter = 0;
        project = testDir() / ("forchheimer" + std::to_string(++counter));
        fs::create_directories(project);
        setProjectFolder(QString::fromStdString(project.string()));
        // Settings name their files without a path (F.tsr, r1.tsr), so the working directory and
        // the project folder are both set to the same place.
        QDir::setCurrent(QString::fromStdString(project.string()));
    }

    // Replaces all current settings by a common base followed by the block. A key repeated in the
    // block overrides the base: "MeanVelocity 4" after the base's 10 gives a prediction at 4. The
    // return type has to stay void, since ASSERT_TRUE leaves the function without a value.
    static void settings(const std::string& block)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // The store outlives a test and a test may call this several times; without clearing, a
        // list from an earlier block would still be present in the next run.
        current.clear();
        current.setPrefix(name);
        ASSERT_TRUE(current.readString(QString::fromStdString("FileName F.tsr\nPressureDifference 200\nMeanVelocity 10\n"
                                                              "FlowRate 6000\nFlowArea 100\n" + block)))
            << current.errorText().toStdString();
        current.resetPrefix();
    }

    // Opens the file anew at each call, so after a second run in the same test it shows that run's
    // values, while a ResultInfo taken earlier belongs to the first run.
    ResultInfo result() const { return ResultInfo(QString::fromStdString((project / "F.tsr").string())); }

    fs::path project;
};

// dP = 2 u + 3 u^2 through (1, 5), (2, 16), (3, 33); at 200 Pa the positive
// root of 3 u^2 + 2 u - 200 = 0.
TEST_F(Forchheimer, FitsTheLawThroughExactPairsAndPredictsTheVelocity)
{
    settings("ExperimentIO PressureDrop\nForchheimInputType 0\nVelocityList 1,2,3\nPressureDropList 5,16,33\n");
    ForchheimerCmd command;
    ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
    ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();
    const ResultInfo info = result();
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    EXPECT_NEAR(results.getDouble("ForchheimerCoeff1"), 2.0, 1e-12);
    EXPECT_NEAR(results.getDouble("ForchheimerCoeff2"), 3.0, 1e-12);
    // The pressure drop is the given quantity here, so the law is solved for u: (-2 + sqrt(2^2 + 4
    // * 3 * 200)) / (2 * 3) = (-2 + 49.0306) / 6 = 7.83843.
    EXPECT_NEAR(results.getDouble("MeanVelocityOutput"), (-2.0 + std::sqrt(4.0 + 2400.0)) / 6.0, 1e-9);
    EXPECT_NEAR(results.getDouble("MeanVelocityOutput"), 7.838434, 1e-6);
    EXPECT_EQ(results.getUnit("ForchheimerCoeff2"), "kg/m^4");
    EXPECT_FALSE(results.contains("VelocityListFromTsrs"));

    SettingsMap plots = info.getPostProcessingMap();
    EXPECT_EQ(plots.getString("Plots:Plot1:PlotTitle"), "Forchheimer Curve");
    // Velocity is on the y axis and pressure on the x axis, the reverse of how the law is written.
    // The curve ends at the prediction, 7.838434 m/s at 200 Pa.
    const std::vector<double> curveU = plots.getDoubleVector("Plots:Plot1:Graph1:YValues");
    const std::vector<double> curveP = plots.getDoubleVector("Plots:Plot1:Graph1:XValues");
    ASSERT_EQ(curveU.size(), 101u);
    EXPECT_NEAR(curveU.back(), 7.838434, 1e-6);
    EXPECT_NEAR(curveP.back(), 200.0, 1e-6);
    EXPECT_EQ(plots.getStringList("Plots:Plot1:Graph2:XValues").size(), 4) << "all three points and the prediction";
    EXPECT_TRUE(info.getInfoPage().contains("<br>The estimation is 7.83843 m/s for 200 Pa."));

    // A flow rate over its area is a mean velocity: 6000 l/min over 100 cm^2 is 10 m/s.
    settings("ExperimentIO FlowRate\nForchheimInputType 0\nVelocityList 1,2,3\nPressureDropList 5,16,33\n");
    ForchheimerCmd byRate;
    ASSERT_TRUE(byRate.prepare(false));
    ASSERT_TRUE(byRate.execute());
    SettingsMap rate = result().getResultMap();
    EXPECT_DOUBLE_EQ(rate.getDouble("MeanVelocityInput"), 10.0);
    // At the converted 10 m/s the law gives 2 * 10 + 3 * 100 = 320 Pa.
    EXPECT_NEAR(rate.getDouble("PressureDropOutput"), 320.0, 1e-9);
}

// Runs one bad input after another and expects the exact message with no result file. The Stokes
// cases compare pressure over velocity with that of the slowest point: for velocities 2, 3, 1 and
// pressures 230, 300, 100 the ratios are 115, 100, 100. The third point is the slowest, the first
// differs from it and passes, and the second matches it and is named.
TEST_F(Forchheimer, RefusesInputThatCannotBeFitted)
{
    struct Case
    {
        std::string block;
        QString message;
    };
    const std::vector<Case> cases = {
        {"ForchheimInputType 0\nVelocityList 1\nPressureDropList 5\n", "Not enough input for extrapolation."},
        {"ForchheimInputType 1\nTsrList a.tsr\n", "Not enough input for extrapolation."},
        // Another input type has no least count: its one file is looked for.
        {"ForchheimInputType -1\nTsrList a.tsr\n", "'a.tsr' does not exist."},
        {"ExperimentIO FlowRate\nFlowArea 0\nForchheimInputType 0\nVelocityList 1,2\nPressureDropList 5,16\n",
         "Flow area has to be > 0"},
        {"ForchheimInputType 0\nVelocityList 1,2,3\nPressureDropList 5,16\n",
         "The length of Velocity list is not equal to the length of Pressure list."},
        {"ForchheimInputType 0\nVelocityList 1,,3\nPressureDropList 5,16,33\n",
         "Velocity/Pressure pair No. 2 is incomplete."},
        {"ForchheimInputType 0\nVelocityList 1,2x,3\nPressureDropList 5,16,33\n",
         "Velocity/Pressure pair No. 2 ('2x', '16') is not a pair of numbers."},
        // Proportional pairs lie in the linear region; the numbering counts
        // in list order from 1 and never names the slowest point itself.
        {"ForchheimInputType 0\nVelocityList 1,2\nPressureDropList 100,200\n",
         "The input No. 2 in given Velocity/Pressure Pairs is in Stokes region!"},
        {"ForchheimInputType 0\nVelocityList 2,3,1\nPressureDropList 230,300,100\n",
         "The input No. 2 in given Velocity/Pressure Pairs is in Stokes region!"},
        {"ForchheimInputType 0\nVelocityList 2,1\nPressureDropList 200,100\n",
         "The input No. 1 in given Velocity/Pressure Pairs is in Stokes region!"},
        {"ForchheimInputType 0\nVelocityList 2,2\nPressureDropList 16,17\n",
         "The velocity/pressure-drop points do not determine the Forchheimer coefficients (singular fit)."},
        {"ForchheimInputType 1\nTsrList missing.tsr,other.tsr\n", "'missing.tsr' does not exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        settings("ExperimentIO PressureDrop\n" + c.block);
        ForchheimerCmd command;
        // A refusal may come from either step; the short circuit keeps execute from running after
        // a failed prepare.
        const bool ok = command.prepare(false) && command.execute();
        EXPECT_FALSE(ok);
        EXPECT_EQ(command.getErrorMessage(), c.message);
        EXPECT_FALSE(fs::exists(project / "F.tsr"));
    }
}

// Each compared pair logs its two ratios and their difference as the one
// bare line, with no line end of its own.
TEST_F(Forchheimer, LinearRegionTestLogsTheRatiosOfEachPair)
{
    settings("ExperimentIO PressureDrop\nForchheimInputType 0\nVelocityList 1,2\nPressureDropList 100,200\n");
    // Has to exist before the command runs, or the line would be logged without being captured.
    const testing::LogCapture log;
    ForchheimerCmd command;
    EXPECT_FALSE(command.prepare(false) && command.execute());
    // The ratios are 200 / 2 and 100 / 1, both 100, so their difference is 0 and the run is
    // refused.
    const std::string line = "P[i]/M1[i]=1.000000e+02, P[iMin]/M1[iMin]=1.000000e+02, diff=0.000000e+00";
    const std::size_t at = log.text().find(line);
    ASSERT_NE(at, std::string::npos) << log.text();
    // If the line ends the log, substr at the very end yields an empty string, which also differs
    // from a line end.
    EXPECT_NE(log.text().substr(at + line.size(), 1), "\n");
}

// Three flow runs along y: the first file's input map enables y alone, so the
// y velocity and pressure keys are read from every file.
TEST_F(Forchheimer, ReadsTheFlowDirectionFromTheFirstResultFile)
{
    const auto flowResult = [this](const std::string& file, double u, double dp, bool withVelocity) {
        ResultPage page;
        page.resultFilePath = QString::fromStdString((project / file).string());
        page.commandName = "Hydrelo:SolveDurozoZUVNavierStokes";
        SettingsMap input;
        input.put("SolverData:DirectionEnabledX", 0);
        input.put("SolverData:DirectionEnabledY", 1);
        input.put("SolverData:DirectionEnabledZ", 0);
        page.inputMap = input;
        SettingsMap results;
        if (withVelocity)
            results.put("AverageVelocityY2", u);
        // A decoy along z, present in every file: a command reading the wrong direction would
        // report 99 instead of 1, 2 and 3.
        results.put("AverageVelocityZ3", 99.0);
        results.put("PressureDropY", dp);
        page.resultMap = results;
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        ASSERT_TRUE(info.write(error)) << error.toStdString();
    };
    flowResult("r1.tsr", 1, 5, true);
    flowResult("r2.tsr", 2, 16, true);
    flowResult("r3.tsr", 3, 33, true);
    // Lacks the y velocity but still holds the z decoy, which must not be taken in its place.
    flowResult("bad.tsr", 3, 33, false);

    settings("ExperimentIO MeanVelocity\nMeanVelocity 4\nForchheimInputType 1\nTsrList r1.tsr,r2.tsr,r3.tsr\n");
    ForchheimerCmd command;
    ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
    ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();
    SettingsMap results = result().getResultMap();
    EXPECT_EQ(results.getString("VelocityListFromTsrs"), "1,2,3");
    EXPECT_EQ(results.getString("PressureDropListFromTsrs"), "5,16,33");
    EXPECT_NEAR(results.getDouble("PressureDropOutput"), 2 * 4 + 3 * 16, 1e-9);

    // Another input type reads the files alike but keeps no point lists.
    settings("ExperimentIO MeanVelocity\nMeanVelocity 4\nForchheimInputType 2\nTsrList r1.tsr,r2.tsr,r3.tsr\n");
    ForchheimerCmd other;
    ASSERT_TRUE(other.prepare(false)) << other.getErrorMessage().toStdString();
    ASSERT_TRUE(other.execute()) << other.getErrorMessage().toStdString();
    SettingsMap otherResults = result().getResultMap();
    EXPECT_FALSE(otherResults.contains("VelocityListFromTsrs"));
    EXPECT_FALSE(otherResults.contains("PressureDropListFromTsrs"));
    EXPECT_NEAR(otherResults.getDouble("PressureDropOutput"), 2 * 4 + 3 * 16, 1e-9);

    settings("ExperimentIO MeanVelocity\nForchheimInputType 1\nTsrList r1.tsr,bad.tsr\n");
    ForchheimerCmd missing;
    // Two listed files are enough for prepare; the absent key comes to light when execute reads
    // them.
    ASSERT_TRUE(missing.prepare(false));
    EXPECT_FALSE(missing.execute());
    EXPECT_EQ(missing.getErrorMessage(),
              "AverageVelocity value can not be found in bad.tsr");
}

// A flow result whose input map enables the given directions and whose
// result map holds the given values.
void writeFlowResult(const fs::path& file, std::array<int, 3> enabled, const std::map<QString, double>& values)
{
    ResultPage page;
    page.resultFilePath = QString::fromStdString(file.string());
    page.commandName = "Hydrelo:SolveDurozoZUVNavierStokes";
    SettingsMap input;
    input.put("SolverData:DirectionEnabledX", enabled[0]);
    input.put("SolverData:DirectionEnabledY", enabled[1]);
    input.put("SolverData:DirectionEnabledZ", enabled[2]);
    page.inputMap = input;
    SettingsMap results;
    // Stores just the keys passed in, so a caller can leave one out to provoke the missing-value
    // message.
    for (const auto& [key, value] : values)
        results.put(key, value);
    page.resultMap = results;
    ResultInfo info;
    info.setFromPage(page);
    QString error;
    ASSERT_TRUE(info.write(error)) << error.toStdString();
}

// The last enabled of x, y and z wins; the keys of that direction must be
// there, and the points of the files pass the linear-region test too.
TEST_F(Forchheimer, LastEnabledDirectionOfTheFirstFileChoosesTheKeys)
{
    struct Case
    {
        std::string list;
        QString message;  // empty: the run succeeds
    };
    // Enables x and z, and z wins as the later one. The second file enables x alone but holds z
    // values, so the pair succeeds only if the first file decides for both.
    writeFlowResult(project / "xz1.tsr", {1, 0, 1}, {{"AverageVelocityZ3", 1}, {"PressureDropZ", 5}});
    writeFlowResult(project / "xz2.tsr", {1, 0, 0}, {{"AverageVelocityZ3", 2}, {"PressureDropZ", 16}});
    // Its pressure drop is stored for x, so a lookup along z must fail and not fall back on
    // another direction.
    writeFlowResult(project / "nopressure.tsr", {0, 0, 1}, {{"AverageVelocityZ3", 3}, {"PressureDropX", 33}});
    // With xz1.tsr the ratios are 5 / 1 and 10 / 2, both 5, so this point counts as linear;
    // xz2.tsr gives 16 / 2 = 8 and passes.
    writeFlowResult(project / "linear.tsr", {0, 0, 1}, {{"AverageVelocityZ3", 2}, {"PressureDropZ", 10}});
    const std::vector<Case> cases = {
        {"xz1.tsr,xz2.tsr", ""},
        {"xz1.tsr,nopressure.tsr", "PressureDrop value can not be found in nopressure.tsr"},
        {"xz1.tsr,linear.tsr", "The input No. 2 in .tsr results files is in Stokes region!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        settings("ExperimentIO MeanVelocity\nForchheimInputType 1\nTsrList " + c.list + "\n");
        ForchheimerCmd command;
        ASSERT_TRUE(command.prepare(false));
        EXPECT_EQ(command.execute(), c.message.isEmpty());
        EXPECT_EQ(command.getErrorMessage(), c.message);
    }
    // The loop ended on a refused case, so the good pair runs once more before its velocity list
    // is read.
    settings("ExperimentIO MeanVelocity\nForchheimInputType 1\nTsrList xz1.tsr,xz2.tsr\n");
    ForchheimerCmd command;
    ASSERT_TRUE(command.prepare(false));
    ASSERT_TRUE(command.execute());
    EXPECT_EQ(result().getResultMap().getString("VelocityListFromTsrs"), "1,2");
}

// dP = 10 u - u^2 through (1, 9), (2, 16), (3, 21): the run succeeds, the
// report carries the note instead of an estimate and the prediction is no
// point of the plot.
TEST_F(Forchheimer, NegativeCoefficientIsReportedAsNonPhysical)
{
    settings("ExperimentIO Other\nMeanVelocity 4\nForchheimInputType 0\nVelocityList 1,2,3\n"
             "PressureDropList 9,16,21\n");
    ForchheimerCmd command;
    ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
    ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();
    const ResultInfo info = result();
    SettingsMap results = info.getResultMap();
    EXPECT_NEAR(results.getDouble("ForchheimerCoeff1"), 10.0, 1e-9);
    EXPECT_NEAR(results.getDouble("ForchheimerCoeff2"), -1.0, 1e-9);
    // Any other experiment text gives the mean velocity.
    EXPECT_DOUBLE_EQ(results.getDouble("MeanVelocityInput"), 4.0);
    // The prediction is still computed: 10 * 4 - 4^2 = 24.
    EXPECT_NEAR(results.getDouble("PressureDropOutput"), 24.0, 1e-9);
    EXPECT_TRUE(info.getInfoPage().endsWith("<br><b>!!!Non-physical values are found, please check the input!!!</b>"));
    EXPECT_FALSE(info.getInfoPage().contains("The estimation is"));
    SettingsMap plots = info.getPostProcessingMap();
    // The measured velocities are 1, 2 and 3, so an entry "4" could only be the prediction.
    const QStringList points = plots.getStringList("Plots:Plot1:Graph2:YValues");
    EXPECT_FALSE(points.contains("4")) << points.join(',').toStdString();
}

// Sends the parameters through read, write, read and write again, and compares the two written
// texts as a whole, so a key lost or altered on the way shows up. The gap in the velocity list
// must survive, otherwise 3 would move up beside 16 instead of 33.
TEST_F(Forchheimer, ParametersReadBackUnchanged)
{
    settings("ExperimentIO FlowRate\nForchheimInputType 0\nVelocityList 1,,3\nPressureDropList 5,16,33\n"
             "TsrList a.tsr,b.tsr\n");
    ForchheimerCmd first;
    SettingsMap& current = SettingsStore::instance().current;
    // The store holds the keys under the command's name, while writeParameters fills a plain map,
    // which is why the second read needs no prefix.
    current.setPrefix(name);
    ASSERT_TRUE(first.readParameters(current));
    current.resetPrefix();
    SettingsMap map;
    first.writeParameters(map);
    EXPECT_EQ(map.getString("VelocityList"), "1,,3") << "an empty entry keeps its row";
    EXPECT_EQ(map.getUnit("FlowArea"), "cm^2");
    ForchheimerCmd second;
    ASSERT_TRUE(second.readParameters(map));
    SettingsMap again;
    second.writeParameters(again);
    EXPECT_EQ(again.toText(false, false), map.toText(false, false));
}

}  // namespace
}  // namespace tessaro
