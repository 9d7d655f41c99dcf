/*
 * Checks what the filter command base does by itself: filling the tracker options, judging the
 * flow solver's result file, starting solver runs, resolving library paths and building life-time
 * plots. A small subclass supplies the virtual methods so that the base can be created, and the
 * tests set members directly and call one method at a time. Several tests talk to the command
 * through files in the current folder. One also changes the current folder and PATH for the whole
 * process and puts both back before its last checks.
 */
#include "modules/filtration/commands/FilterCmdBase.h"

#include "app/commands/CmdError.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "core/testsupport/TestDir.h"
#include "modules/particles/ParticleSimulationInput.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QStringList>
#include <QFile>

namespace tessaro {
namespace {

// The base with the command slots it leaves to its subclasses.
class TestFilterCmd : public FilterCmdBase
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return "Colamer:Test"; }
    // Does nothing and succeeds, as checkPreconditions does, so what a test observes comes from
    // the base's own methods.
    bool run() override { return true; }
    bool checkPreconditions() override { return true; }
};

TEST(FilterCmdBaseTest, FillsTheTrackerOptionsFromTheMembers)
{
    TestFilterCmd cmd;
    // The numbers differ from each other and the two physics flags are set opposite, so a value
    // copied to the wrong option shows up.
    cmd.voxelLength = 2e-6;
    cmd.trajectoryPrecision = 0.25;
    cmd.timeStepScaling = 0.5;
    cmd.density = 1.2;
    cmd.viscosity = 1.8e-5;
    cmd.temperature = 293.15;
    cmd.brownianMotion = true;
    cmd.cunninghamCorrection = false;
    cmd.cunninghamLambda = 7e-8;
    cmd.writeCollisionPoints = true;
    cmd.trackerParallel.setMode(LOCAL_THREADS);
    cmd.trackerParallel.setNumberOfThreads(3);
    cmd.materials[2].makeSolid("Glass");

    ParticleSimulationInput options;
    cmd.fillTrackerOptions(options);
    EXPECT_TRUE(options.useMaximalTime);
    // The member counts in voxels and the option in metres: 0.25 x 2e-6 = 0.5e-6.
    EXPECT_DOUBLE_EQ(options.precision, 0.5e-6);
    // Dynamic viscosity divided by density: 1.8e-5 / 1.2 = 1.5e-5.
    EXPECT_DOUBLE_EQ(options.kinematicViscosity, 1.5e-5);
    EXPECT_DOUBLE_EQ(options.voxelLength, 2e-6);
    EXPECT_DOUBLE_EQ(options.fluidDensity, 1.2);
    EXPECT_DOUBLE_EQ(options.timeStepScaling, 0.5);
    EXPECT_DOUBLE_EQ(options.temperature, 293.15);
    EXPECT_TRUE(options.brownianMotion);
    EXPECT_FALSE(options.cunninghamCorrection);
    EXPECT_DOUBLE_EQ(options.cunninghamLambda, 7e-8);
    EXPECT_TRUE(options.writeAllCollisions);
    EXPECT_EQ(options.numberOfThreads, 3);
    EXPECT_EQ(options.projectDirectory, QDir::currentPath());
    EXPECT_EQ(options.initialParticlesFileName, "TrackerInitialParticles.tpp");
    EXPECT_EQ(options.particlesFileName, "TrackerFinalParticles.tpp");
    EXPECT_EQ(options.trajectoriesFileName, "Trajectories.tpt");
    EXPECT_EQ(options.collisionsFileName, "CollisionCount.dci");
    EXPECT_EQ(options.derozuvFileName, "Derozuv.est");
    EXPECT_EQ(options.materials[2].solidName, "Glass");
}

TEST(FilterCmdBaseTest, JudgesTheFlowStoppingFlag)
{
    TestFilterCmd cmd;
    // A file left in the current folder would hide the error for a missing one, so it goes first.
    QFile::remove("FlowResults.txt");
    EXPECT_THROW(cmd.flowConverged(0), CmdError);
    std::vector<double> layers;
    EXPECT_THROW(cmd.readLayeredPressure(layers), CmdError);

    struct Case
    {
        int flag;
        int mode;
        bool converged;
    };
    // Flag 0 counts as converged in both modes. Flag 3 does so in mode 1 but not in mode 0, and
    // flags 1 and 2 fail in the mode they are tried with.
    const Case cases[] = {{0, 0, true}, {0, 1, true}, {3, 0, false}, {3, 1, true}, {2, 1, false}, {1, 0, false}};
    for (const Case& c : cases) {
        // Rewritten for each case. The file of the last case stays behind and supplies the layered
        // pressures read after the loop.
        testing::writeFile("FlowResults.txt", "StoppingCriteriaFlag " + std::to_string(c.flag) +
                                                  "\nLayeredPressureValues 3,2.5,1\n");
        EXPECT_EQ(cmd.flowConverged(c.mode), c.converged) << c.flag << " mode " << c.mode;
    }
    cmd.readLayeredPressure(layers);
    EXPECT_EQ(layers, (std::vector<double>{3.0, 2.5, 1.0}));
}

// The tracker and electrostatic runs go out under the title "Tracker" and
// name no module, so the progress window shows no module page for them.
TEST(FilterCmdBaseTest, TrackerAndElectrostaticRunsShowNoModulePage)
{
    TestFilterCmd cmd;
    // Makes runDerozuv include the force run as well, so its progress is watched too.
    cmd.derozuvForce = true;
    QStringList pages;
    ProgressData& progress = ProgressData::instance();
    // A lambda connected without a context object runs directly at each emission, so a module page
    // that is shown for a moment and closed again is still caught.
    const QMetaObject::Connection watch = QObject::connect(&progress, &ProgressData::changed, [&] {
        if (progress.hasModulePage())
            pages << progress.getModuleName();
    });
    // Without the solver programs the runs fail; the progress they open is
    // what counts here.
    for (const auto& run : {std::function<void()>([&] { cmd.runDerozuv(); }), std::function<void()>([&] { cmd.runTracker(); })}) {
        // Swallows the expected solver failure alone; an exception of another type still fails the
        // test.
        try {
            run();
        } catch (const CmdError&) {
        }
    }
    // The progress object is a singleton that outlives this test, while the lambda refers to the
    // local list, so the connection must not stay.
    QObject::disconnect(watch);
    EXPECT_TRUE(pages.isEmpty()) << pages.join(",").toStdString();
}

// Stand-in solver programs first on PATH record the decks they were given;
// the tracker also leaves a log.
TEST(FilterCmdBaseTest, RunsRecordTheirTimesAndTheForceFieldOnlyWhenAsked)
{
    const QString folder = QString::fromStdString((testing::testDir() / "runs").string());
    QDir().mkpath(folder + "/bin");
    const QString saved = QDir::currentPath();
    QDir::setCurrent(folder);
    // The script appends its first argument, so runs.txt lists the decks in the order in which
    // they were started.
    testing::writeFile("bin/TS2017PdeSolver64", "#!/bin/sh\necho \"$1\" >> runs.txt\n");
    testing::writeFile("bin/TS2017Tracker64", "#!/bin/sh\necho \"$1\" >> runs.txt\n"
                                              "printf '<LogMap>\\nParticles 7\\n</LogMap>\\n' > Tracker.log\n");
    for (const char* program : {"bin/TS2017PdeSolver64", "bin/TS2017Tracker64"})
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (folder + "/bin:").toUtf8() + path);

    for (const bool force : {false, true}) {
        // The scripts append, so without this the second round would still show the deck of the
        // first.
        QFile::remove("runs.txt");
        TestFilterCmd cmd;
        cmd.derozuvForce = force;
        cmd.runDerozuv();
        // With the force asked for there are two runs, and the force deck comes first.
        EXPECT_EQ(testing::readFile("runs.txt"), force ? "DerozuvForce.pde\nDerozuv.pde\n" : "Derozuv.pde\n");
        SettingsMap& results = cmd.getResultMap();
        EXPECT_TRUE(results.contains("DErozuv:Runtime")) << force;
        EXPECT_EQ(results.getUnit("DErozuv:Runtime"), "s");
        EXPECT_EQ(results.contains("DErozuvForce:Runtime"), force);
    }

    QFile::remove("runs.txt");
    TestFilterCmd cmd;
    cmd.runTracker();
    // Both restores come before the final checks, so the tests that follow find the old
    // environment. From here on runs.txt needs its full path.
    qputenv("PATH", path);
    QDir::setCurrent(saved);
    EXPECT_EQ(testing::readFile((folder + "/runs.txt").toStdString()), "tracker.pde\n");
    SettingsMap& results = cmd.getResultMap();
    // The log's entries were stored under the tracker's prefix; an empty prefix now means that
    // later entries do not land there by accident.
    EXPECT_EQ(results.currentPrefix(), QString());
    EXPECT_EQ(results.getUnit("Tracker:Runtime:Total"), "s");
    EXPECT_EQ(results.getInt("Tracker:Particles"), 7) << "the log goes below the tracker's prefix";
}

TEST(FilterCmdBaseTest, UdfLibraryPathsBecomeAbsolute)
{
    // Three cases: a .so name is made absolute, a .dll without a ported neighbour keeps its name
    // and is made absolute, and a .dll with a .so of the same base name is switched to that file.
    QString name = "udf.so";
    FilterCmdBase::makeUdfLibraryPath(name);
    EXPECT_EQ(name, QDir::current().absoluteFilePath("udf.so"));

    QString missing = "old.dll";
    FilterCmdBase::makeUdfLibraryPath(missing);
    EXPECT_EQ(missing, QDir::current().absoluteFilePath("old.dll")) << "no library to take its place";

    // An empty file will do, because the file's presence decides and the library is not loaded.
    testing::writeFile("ported.so", "");
    QString ported = "ported.dll";
    FilterCmdBase::makeUdfLibraryPath(ported);
    EXPECT_EQ(ported, QDir::current().absoluteFilePath("ported.so"));
}

TEST(FilterCmdBaseTest, LifeTimePlotsTakeTheStepsThatHaveTheirQuantity)
{
    SettingsMap history;
    // Time1 has no FlowRate and Time2 no PressureDrop, so each plot has to pick its own subset of
    // the steps.
    ASSERT_TRUE(history.readString("<Time0>\nTime 0\nFlowRate 30\nPressureDrop 100\nTotalDepositedDust 0\n</Time0>\n"
                                   "<Time1>\nTime 60\nPressureDrop 150\nTotalDepositedDust 0.002\n</Time1>\n"
                                   "<Time2>\nTime 120\nFlowRate 25\nTotalDepositedDust 0.005\n"
                                   "LayeredPressureValues 4,2,0\n</Time2>\n"));
    TestFilterCmd cmd;
    SettingsMap plots;
    // The last argument selects the first plot: true gives the flow rate, false the pressure drop.
    cmd.addLifeTimePlots(plots, history, true);
    plots.resetPrefix();
    EXPECT_EQ(plots.getString("Plots:Plot1:PlotTitle"), "Flow Rate");
    EXPECT_EQ(plots.getString("Plots:Plot1:YAxisUnit"), "l/min");
    // Time1 is left out together with its time, so the x and y values stay paired: (0, 30) and
    // (120, 25).
    EXPECT_EQ(plots.getDoubleVector("Plots:Plot1:Graph1:XValues"), (std::vector<double>{0.0, 120.0}));
    EXPECT_EQ(plots.getDoubleVector("Plots:Plot1:Graph1:YValues"), (std::vector<double>{30.0, 25.0}));
    EXPECT_EQ(plots.getDoubleVector("Plots:Plot2:Graph1:XValues"), (std::vector<double>{0.0, 60.0, 120.0}));
    // Dust is stored in kilograms and plotted in grams: 0.002 becomes 2 and 0.005 becomes 5.
    EXPECT_EQ(plots.getDoubleVector("Plots:Plot2:Graph1:YValues"), (std::vector<double>{0.0, 2.0, 5.0}));
    EXPECT_EQ(plots.getString("Plots:Plot2:PlotGroup"), "Life Time");
    EXPECT_EQ(plots.getString("Plots:Plot2:PlotTitle"), "Deposited Dust");
    EXPECT_EQ(plots.getString("Plots:Plot2:YAxisLabel"), "Deposited Dust");
    // The dust unit is the markup turned into text, as axis labels show it.
    EXPECT_EQ(plots.getString("Plots:Plot2:YAxisUnit"), unitMarkupToText("g/m%pow2"));
    EXPECT_EQ(plots.getString("Plots:Plot1:XAxisUnit"), "s");
    EXPECT_EQ(plots.getString("Plots:Plot1:Graph1:DrawStyle"), "LinesPoints");
    // The one layered profile follows the two life-time plots.
    EXPECT_EQ(plots.getInt("Plots:NumberOfPlots"), 3);

    SettingsMap pressure;
    cmd.addLifeTimePlots(pressure, history, false);
    pressure.resetPrefix();
    EXPECT_EQ(pressure.getString("Plots:Plot1:YAxisUnit"), "Pa");
    EXPECT_EQ(pressure.getDoubleVector("Plots:Plot1:Graph1:YValues"), (std::vector<double>{100.0, 150.0}));

    SettingsMap gap;
    // With no Time0 block the search for steps ends at once, so not even the flow rate at Time1 is
    // plotted.
    ASSERT_TRUE(gap.readString("<Time1>\nTime 60\nFlowRate 1\n</Time1>\n"));
    SettingsMap none;
    cmd.addLifeTimePlots(none, gap, true);
    none.resetPrefix();
    EXPECT_FALSE(none.contains("Plots:Plot1:PlotTitle")) << "a history starts at Time0";
}

}  // namespace
}  // namespace tessaro
