/*
 * Checks applyConsoleLine and stopWaitForStep as plain functions, then runs whole child processes
 * through ScriptManager. The children are bash scripts written into the test folder, and they
 * speak the console protocol, leave error files, crash or wait for a stop file. What run() does is
 * read from its result, from getErrorMessage, from files in the working folder and from the levels
 * of the shared ProgressData. The cancel tests request the cancel from a readLine handler, so it
 * arrives while run() is still supervising the child.
 */
#include "solverrun/process/ScriptManager.h"

#include "core/startup/Config.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/testsupport/TestDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// A fake console program: a bash script in the test folder.
QString fakeProgram(const std::string& name, const std::string& body)
{
    const fs::path path = testDir() / name;
    writeFile(path, "#!/usr/bin/env bash\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return QString::fromStdString(path.string());
}

bool processGone(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    // A zombie no one reaps has ended all the same.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The state letter stands two characters after the bracket that closes the program name. The
    // last bracket counts, as a name may hold brackets itself: in "4711 (sleep) Z 1" it is at 11
    // and the Z at 13. A text without one gives false, and the caller asks again.
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
}

TEST(ConsoleProtocol, AppliesProgressLines)
{
    struct Case
    {
        const char* line;
        int percent;
        double x, y;
        bool reports;
    };
    // A percent is limited to 0 to 100, so 150 becomes 100. The chart point moves only when both
    // coordinates follow, which is why "42 3" keeps 7 and 8, and a line with the marker alone
    // changes nothing and reports nothing.
    const Case cases[] = {
        {"###PROGRESS### 150", 100, 7, 8, true},
        {"###PROGRESS### -7", 0, 7, 8, true},
        {"###PROGRESS### 42 3 1e-4", 42, 3, 1e-4, true},
        {"###PROGRESS### 42 3", 42, 7, 8, true},
        {"###PROGRESS###", 13, 7, 8, false},
        {"[DEBUG] ###PROGRESS### 55 1.5e+00 2.5e+00", 55, 1.5, 2.5, true},
    };
    for (const Case& c : cases) {
        ConsoleProtocolState state;
        // Starting values that no case sets and that differ from the defaults show whether a field
        // was left alone.
        state.percent = 13;
        state.chartX = 7;
        state.chartY = 8;
        const ConsoleLine line = applyConsoleLine(QString::fromLatin1(c.line), state);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(state.percent, c.percent);
        EXPECT_DOUBLE_EQ(state.chartX, c.x);
        EXPECT_DOUBLE_EQ(state.chartY, c.y);
        EXPECT_EQ(line.reportsPercent, c.reports);
        EXPECT_FALSE(line.echo);
    }
}

TEST(ConsoleProtocol, CaptionsResetAndSubProgress)
{
    ConsoleProtocolState state;
    applyConsoleLine(QStringLiteral("###PROGRESS### xCaption Number of iterations"), state);
    applyConsoleLine(QStringLiteral("###PROGRESS### yCaption Residuum"), state);
    EXPECT_EQ(state.xCaption, QStringLiteral("Number of iterations"));
    EXPECT_EQ(state.yCaption, QStringLiteral("Residuum"));

    applyConsoleLine(QStringLiteral("###SUBPROGRESS### 250"), state);
    EXPECT_TRUE(state.subProgressActive);
    EXPECT_EQ(state.subProgress, 100);

    state.chartX = 4;
    state.chartY = 5;
    applyConsoleLine(QStringLiteral("###PROGRESS### ResetGraph "), state);
    EXPECT_TRUE(state.graphReset);
    EXPECT_EQ(state.chartX, 0.0);
    EXPECT_EQ(state.chartY, 0.0);
    // Any progress line ends a running sub-progress.
    EXPECT_FALSE(state.subProgressActive);
    EXPECT_EQ(state.subProgress, 0);
}

TEST(ConsoleProtocol, EstimatesNeedTheirUnit)
{
    ConsoleProtocolState state;
    // Without a unit the number is dropped and the line is not echoed; with one, both parts are
    // stored and the line is echoed as well.
    ConsoleLine line = applyConsoleLine(QStringLiteral("###EstimatedDiskSpace### 12.5"), state);
    EXPECT_FALSE(line.echo);
    EXPECT_EQ(state.diskEstimate, 0.0);
    EXPECT_TRUE(state.diskEstimateUnit.isEmpty());

    line = applyConsoleLine(QStringLiteral("###EstimatedDiskSpace### 12.5 KB"), state);
    EXPECT_TRUE(line.echo);
    EXPECT_DOUBLE_EQ(state.diskEstimate, 12.5);
    EXPECT_EQ(state.diskEstimateUnit, QStringLiteral("KB"));

    applyConsoleLine(QStringLiteral("###EstimatedMemoryRequirement### 2e3 KB"), state);
    applyConsoleLine(QStringLiteral("###EstimatedPostProcessingMemoryRequirement### 7 MB"), state);
    EXPECT_DOUBLE_EQ(state.memoryEstimate, 2000.0);
    EXPECT_EQ(state.memoryEstimateUnit, QStringLiteral("KB"));
    EXPECT_DOUBLE_EQ(state.postProcessingMemoryEstimate, 7.0);
    EXPECT_EQ(state.postProcessingMemoryEstimateUnit, QStringLiteral("MB"));
}

TEST(ConsoleProtocol, DebugPrefixIsRemovedAndOtherLinesEcho)
{
    ConsoleProtocolState state;
    ConsoleLine line = applyConsoleLine(QStringLiteral("[DEBUG] matrix assembled"), state);
    EXPECT_TRUE(line.debug);
    EXPECT_TRUE(line.echo);
    EXPECT_EQ(line.text, QStringLiteral("matrix assembled"));

    line = applyConsoleLine(QStringLiteral("Iteration 3"), state);
    EXPECT_FALSE(line.debug);
    EXPECT_TRUE(line.echo);
}

TEST(ConsoleProtocol, StopWaitFollowsTheProgressRate)
{
    // Twice 90 s lies within the limits and stays 180 s; twice 5 s is raised to 120 s, and twice
    // 15 min, 1800 s, is cut to 1200 s.
    EXPECT_EQ(stopWaitForStep(90000), 180000);
    EXPECT_EQ(stopWaitForStep(5000), 120000);
    EXPECT_EQ(stopWaitForStep(15 * 60000), 1200000);
}

class ScriptManagerRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance().setMode(false, false);
        // run() works in the current folder of the process, so this decides where a child finds
        // stop and leaves error.txt.
        QDir::setCurrent(QString::fromStdString(testDir().string()));
    }
};

TEST_F(ScriptManagerRun, FollowsProgressSubProgressAndEstimates)
{
    // The pauses let run() see each state before the next line replaces it, and their 1.6 s
    // together account for the run time of more than 1 s expected at the end.
    const QString program = fakeProgram("solver.sh", R"(
echo "###EstimatedMemoryRequirement### 1024 KB"
echo "###EstimatedDiskSpace### 12.5 KB"
echo "###SUBPROGRESS### 40"
sleep 0.8
echo "###PROGRESS### 60 2 3"
sleep 0.8
exit 0
)");
    ScriptManager manager(program, {});
    ProgressData& progress = ProgressData::instance();
    int deepest = 0;
    QString subTitle;
    std::int64_t outerPercent = 0;
    std::vector<std::pair<double, double>> chart;
    // The handler holds references to the locals above, so it must be disconnected before they go.
    // While a sub-progress is active there are two levels; the outer percent and chart are taken
    // only when one is left.
    QObject::connect(&progress, &ProgressData::changed, [&] {
        const int levels = progress.levelCount();
        if (levels > deepest) {
            deepest = levels;
            subTitle = progress.level(levels - 1).title;
        }
        if (levels == 1) {
            outerPercent = std::max(outerPercent, progress.level(0).current);
            chart = progress.level(0).chartPoints;
        }
    });
    const bool ok = manager.run();
    QObject::disconnect(&progress, &ProgressData::changed, nullptr, nullptr);

    ASSERT_TRUE(ok) << manager.getErrorMessage().toStdString();
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(subTitle, QStringLiteral("Computation Step"));
    EXPECT_GE(outerPercent, 60);
    ASSERT_FALSE(chart.empty());
    EXPECT_EQ(chart.back(), std::make_pair(2.0, 3.0));
    EXPECT_EQ(progress.levelCount(), 0);
    EXPECT_DOUBLE_EQ(manager.memoryEstimate(), 1024.0);
    EXPECT_EQ(manager.memoryEstimateUnit(), QStringLiteral("KB"));
    EXPECT_DOUBLE_EQ(manager.diskEstimate(), 12.5);
    EXPECT_EQ(manager.diskEstimateUnit(), QStringLiteral("KB"));
    EXPECT_GT(manager.runTime(), 1.0);
}

TEST_F(ScriptManagerRun, ReportsErrorFileAndErrorLogOfAFailedRun)
{
    const QString program = fakeProgram("solver.sh", R"(
echo "Deck 'x.pde' lacks the key Equation" > error.txt
echo "solver says no" >&2
exit 3
)");
    // A single argument with a blank: the script call in the message joins program and argument
    // with a blank and adds no quotes.
    ScriptManager manager(program, {QStringLiteral("a b")});
    ASSERT_FALSE(manager.run());
    const QString message = manager.getErrorMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Script returned with error code 3\n\nScript call:\n") + program
                                   + QStringLiteral(" a b\n\nError description:\n")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Deck 'x.pde' lacks the key Equation\n")));
    EXPECT_TRUE(message.contains(QStringLiteral("solver says no\n")));
    // After being read, error.txt is renamed to error.old and the log of the error output is
    // removed, so neither can be taken for the trouble of a later run.
    EXPECT_FALSE(fs::exists(testDir() / "error.txt"));
    EXPECT_EQ(readFile(testDir() / "error.old"), "Deck 'x.pde' lacks the key Equation\n");
    EXPECT_FALSE(QFile::exists(Config::instance().getLogFile() + QStringLiteral(".err")));
}

TEST_F(ScriptManagerRun, FailureWithoutErrorFilesNamesTheLogFileTwice)
{
    ScriptManager manager(fakeProgram("solver.sh", "exit 3\n"), {});
    ASSERT_FALSE(manager.run());
    const QString message = manager.getErrorMessage();
    const QString log = Config::instance().getLogFile();
    EXPECT_TRUE(message.contains(QStringLiteral("Error description:\nUnkown error. Check console window or log file (")
                                 + log + QStringLiteral(") for further details If you need assistance")));
    EXPECT_EQ(message.count(log), 2);
}

TEST_F(ScriptManagerRun, ExitCodeZeroIgnoresAnErrorFile)
{
    writeFile(testDir() / "error.txt", "old trouble\n");
    ScriptManager manager(fakeProgram("solver.sh", "exit 0\n"), {});
    EXPECT_TRUE(manager.run());
    EXPECT_EQ(readFile(testDir() / "error.txt"), "old trouble\n");
}

TEST_F(ScriptManagerRun, CrashedChildFails)
{
    // $$ is the shell's own process id, so the child ends by a signal and has no exit code to
    // report.
    ScriptManager manager(fakeProgram("solver.sh", "kill -SEGV $$\n"), {});
    EXPECT_FALSE(manager.run());
    EXPECT_TRUE(manager.getErrorMessage().startsWith(QStringLiteral("Script was ended by a signal")));
}

TEST_F(ScriptManagerRun, CancelWritesStopAndWaitsForTheSolver)
{
    const QString program = fakeProgram("solver.sh", R"(
echo ready
while [ ! -e stop ]; do sleep 0.1; done
echo stopped > stopped.txt
exit 0
)");
    ScriptManager manager(program, {});
    // The child prints ready once and then polls for the stop file, so the cancel comes at a known
    // point, called from inside run().
    QObject::connect(&manager, &ScriptManager::readLine, [](const QString& line) {
        if (line == QLatin1String("ready"))
            ProgressData::instance().requestCancel();
    });
    EXPECT_FALSE(manager.run());
    EXPECT_EQ(manager.getErrorMessage(), QStringLiteral("Cancelled. Solver stopped."));
    EXPECT_TRUE(fs::exists(testDir() / "stop"));
    EXPECT_EQ(readFile(testDir() / "stopped.txt"), "stopped\n");
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
}

TEST_F(ScriptManagerRun, CancelInTheSliceTheSolverEndsStillCancels)
{
    // A stop file left by an earlier test would make the check for it below meaningless.
    fs::remove_all(testDir() / "stop");
    // The child never looks for the stop file and ends 0.1 s after its last line, so the request
    // and the normal end fall close together; the cancel must win over exit code 0.
    const QString program = fakeProgram("solver.sh", R"(
echo last
sleep 0.1
exit 0
)");
    ScriptManager manager(program, {});
    QObject::connect(&manager, &ScriptManager::readLine, [](const QString& line) {
        if (line == QLatin1String("last"))
            ProgressData::instance().requestCancel();
    });
    EXPECT_FALSE(manager.run());
    EXPECT_EQ(manager.getErrorMessage(), QStringLiteral("Cancelled. Solver stopped."));
    EXPECT_TRUE(fs::exists(testDir() / "stop"));
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
}

TEST_F(ScriptManagerRun, CancelWithoutStopFileEndsTheProcessGroupAtOnce)
{
    // A folder in the stop file's place; an earlier cancel may have left the file.
    fs::remove(testDir() / "stop");
    // The stop file cannot be written over a folder, so there is nothing to wait for.
    fs::create_directory(testDir() / "stop");
    // helper.pid is written before ready, so it exists when the cancel arrives. wait keeps the
    // shell alive beside its helper, which shares its process group.
    const QString program = fakeProgram("solver.sh", R"(
sleep 60 &
echo $! > helper.pid
echo ready
wait
)");
    ScriptManager manager(program, {});
    QObject::connect(&manager, &ScriptManager::readLine, [](const QString& line) {
        if (line == QLatin1String("ready"))
            ProgressData::instance().requestCancel();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(manager.run());
    // Far below the 120 s a stop request would wait at the least.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(manager.getErrorMessage(),
              QStringLiteral("Cancelled. Solver could not be stopped.\nTried to kill process but maybe still running."));
    const pid_t helper = std::stoi(readFile(testDir() / "helper.pid"));
    QElapsedTimer gone;
    gone.start();
    // The helper may take a moment to vanish after run() has returned, so this asks for up to 3 s.
    while (!processGone(helper) && gone.elapsed() < 3000)
        QThread::msleep(20);
    EXPECT_TRUE(processGone(helper));
}

TEST_F(ScriptManagerRun, RefusesNonAsciiWorkingFolderBeforeTouchingAnything)
{
    const fs::path folder = testDir() / "M\xC3\xBCller";
    fs::create_directory(folder);
    QDir::setCurrent(QString::fromStdString(folder.string()));
    const QString errorLog = Config::instance().getLogFile() + QStringLiteral(".err");
    // The failed run tested above leaves no such file, so finding it afterwards shows that the
    // refusal came first.
    writeFile(errorLog.toStdString(), "earlier\n");
    ScriptManager manager(fakeProgram("solver.sh", "touch ran.txt\n"), {});
    EXPECT_FALSE(manager.run());
    EXPECT_TRUE(manager.getErrorMessage().startsWith(QStringLiteral("Your results folder '")));
    EXPECT_EQ(QDir::currentPath(), QString::fromStdString(folder.string()));
    EXPECT_TRUE(QFile::exists(errorLog));
    EXPECT_FALSE(fs::exists(testDir() / "ran.txt"));
    EXPECT_FALSE(fs::exists(folder / "ran.txt"));
    QFile::remove(errorLog);
}

TEST_F(ScriptManagerRun, RefusesControlCharactersAndUnstartablePrograms)
{
    ScriptManager withControl(fakeProgram("solver.sh", "touch ran.txt\n"), {QStringLiteral("deck\n.pde")});
    EXPECT_FALSE(withControl.run());
    EXPECT_TRUE(withControl.getErrorMessage().contains(QStringLiteral("control character")));
    EXPECT_FALSE(fs::exists(testDir() / "ran.txt"));

    ScriptManager missing(QString::fromStdString((testDir() / "no-such-program").string()), {});
    EXPECT_FALSE(missing.run());
    EXPECT_TRUE(missing.getErrorMessage().contains(QStringLiteral("\n\nfailed to start.\n\n")));
    // A failed start must take back its progress level too, or later tests would see it.
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
}

}  // namespace
}  // namespace tessaro
