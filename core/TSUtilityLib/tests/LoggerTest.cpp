#include "core/TSUtilityLib/Logger.h"

#include "core/TSUtilityLib/RunFilePaths.h"
#include "core/errors/FatalError.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

struct Recorder : ILogCall
{
    std::vector<std::string> texts;
    void call(const char* text) override { texts.emplace_back(text); }
};

// A listener that logs while it is being called.
struct ChattyRecorder : Recorder
{
    void call(const char* text) override
    {
        Recorder::call(text);
        logMessage("inner\n");
    }
};

// Every test starts from the logger's initial switches in an empty working
// folder of its own, and leaves the switches as it found them.
class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        restoreDefaults();
        const fs::path dir = testing::testDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override
    {
        for (int id : m_ids)
            removeLogCallback(id);
        restoreDefaults(); // closes the log file before its folder is left
        fs::current_path(testing::testDir());
    }

    int listen(ILogCall* listener)
    {
        const int id = addLogCallback(listener);
        m_ids.push_back(id);
        return id;
    }

    static void restoreDefaults()
    {
        setLogFile(nullptr);
        setLogRank(0);
        setDebugToConsole(false);
        setDebugToFile(false);
        setLogCallbacksEnabled(false);
        setExitOnError(true);
        setNoDebugPrefix(false);
    }

    std::vector<int> m_ids;
};

TEST_F(LoggerTest, FreshLoggerWritesMessagesToStdoutAndErrorsToStderrOnly)
{
    const LoggerPriv& logger = LoggerPriv::instance();
    EXPECT_TRUE(logger.messageToConsole());
    EXPECT_TRUE(logger.errorToConsole());
    EXPECT_FALSE(logger.debugToConsole());
    EXPECT_FALSE(logger.messageToFile() || logger.debugToFile() || logger.errorToFile());
    EXPECT_TRUE(logger.exitOnError());

    setExitOnError(false);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    logMessage("value %d\n", 17);
    logDebug("hidden\n");
    logError("bad %s\n", "thing");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "value 17\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "bad thing\n");
    EXPECT_EQ(readFile("error.txt"), "bad thing\n");
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        EXPECT_NE(entry.path().extension(), ".log") << entry.path();
}

TEST_F(LoggerTest, FatalErrorUnwindsAndItsReportWritesAFreshErrorFile)
{
    writeFile("error.txt", "an older and much longer error text\n");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    std::string text;
    try {
        logMessage("working\n");
        logError("fatal: %d\n", 7);
        logMessage("never reached\n");
    } catch (const FatalError& error) {
        text = error.what();
    }
    EXPECT_EQ(text, "fatal: 7\n");
    // Nothing is written where the error is raised.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readFile("error.txt"), "an older and much longer error text\n");

    ::testing::internal::CaptureStderr();
    reportFatalError(text);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "fatal: 7\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "working\n");
    EXPECT_EQ(readFile("error.txt"), "fatal: 7\n");
}

// A deck named "error.txt" must survive the report of its own failure.
TEST_F(LoggerTest, AKeptRunFileNamedErrorTxtIsNotOverwritten)
{
    writeFile("error.txt", "Equation HEAT\n");
    keepRunFile("error.txt");
    ::testing::internal::CaptureStderr();
    reportFatalError("deck refused\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "deck refused\n");
    EXPECT_EQ(readFile("error.txt"), "Equation HEAT\n");
    clearKeptRunFiles();
    ::testing::internal::CaptureStderr();
    reportFatalError("later\n");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile("error.txt"), "later\n");
}

TEST_F(LoggerTest, ErrorFileHoldsOnlyTheLastError)
{
    setExitOnError(false);
    ::testing::internal::CaptureStderr();
    logError("first error\n");
    logError("second\n");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile("error.txt"), "second\n");
}

TEST_F(LoggerTest, LogFileIsOpenedOnFirstWriteAndAppendedTo)
{
    writeFile("kept.log", "earlier run\n");
    setLogFile("kept.log");
    setLogFile("new.log");
    EXPECT_FALSE(fs::exists("new.log"));
    ::testing::internal::CaptureStdout();
    logMessage("first\n");
    EXPECT_EQ(readFile("new.log"), "first\n"); // flushed at once
    logMessage("second\n");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile("new.log"), "first\nsecond\n");

    setLogFile("kept.log");
    ::testing::internal::CaptureStdout();
    logMessage("appended\n");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile("kept.log"), "earlier run\nappended\n");
}

TEST_F(LoggerTest, LogFileReceivesMessageDebugAndErrorTextsButNoProgress)
{
    setLogFile("all.log");
    setExitOnError(false);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    logMessage("m\n");
    logDebug("d\n");
    logProgress(5, 1.0, 2.0);
    logError("e\n");
    const std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile("all.log"), "m\n[DEBUG] d\ne\n");
    EXPECT_EQ(out, "m\n###PROGRESS### 5 1.000000e+00 2.000000e+00\n");
}

TEST_F(LoggerTest, NullLogFileStopsFileOutputEvenForDebug)
{
    setLogFile("stop.log");
    logDebug("before\n");
    setDebugToFile(true);
    setLogFile(nullptr);
    EXPECT_FALSE(LoggerPriv::instance().debugToFile());
    setDebugToFile(true); // still no file name: nothing to write to
    ::testing::internal::CaptureStdout();
    logMessage("after\n");
    logDebug("after\n");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile("stop.log"), "[DEBUG] before\n");
}

TEST_F(LoggerTest, DebugFileSwitchSetAfterLogFileWins)
{
    setLogFile("nodebug.log");
    setDebugToFile(false);
    logDebug("not in file\n");
    ::testing::internal::CaptureStdout();
    logMessage("in file\n");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile("nodebug.log"), "in file\n");
}

TEST_F(LoggerTest, LogFileNameCarriesTheRankOnWorkerRanks)
{
    struct Case
    {
        const char* name;
        int rank;
        const char* expected;
    };
    const Case cases[] = {
        {"run.log", 0, "run.log"}, {"run.log", 3, "run_p3.log"}, {"out/solver.log", 12, "out/solver_p12.log"},
        {"", 2, ""},               {"ab", 1, "ab_p1.log"},
    };
    for (const Case& c : cases) {
        setLogFile(c.name);
        setLogRank(c.rank);
        EXPECT_EQ(LoggerPriv::instance().logFileName(), c.expected) << c.name << " rank " << c.rank;
    }
}

TEST_F(LoggerTest, WorkerRankWritesOnlyToItsOwnLogFile)
{
    fs::remove("error.txt");
    setLogFile("solver.log");
    setLogRank(2);
    setExitOnError(false);
    setDebugToConsole(true);
    EXPECT_FALSE(LoggerPriv::instance().messageToConsole());
    EXPECT_FALSE(LoggerPriv::instance().isMasterRank());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    logMessage("message\n");
    logDebug("debug\n");
    logError("error\n");
    logProgress(50, 1.0, 1.0);
    logProgress("xCaption", "Iterations");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists("error.txt"));
    EXPECT_FALSE(fs::exists("solver.log"));
    EXPECT_EQ(readFile("solver_p2.log"), "message\n[DEBUG] debug\nerror\n");
}

TEST_F(LoggerTest, ChangingTheRankSwitchesToTheNewFileName)
{
    setLogFile("switch.log");
    ::testing::internal::CaptureStdout();
    logMessage("master\n");
    ::testing::internal::GetCapturedStdout();
    setLogRank(3);
    logMessage("worker\n");
    EXPECT_EQ(readFile("switch.log"), "master\n");
    EXPECT_EQ(readFile("switch_p3.log"), "worker\n");
}

TEST_F(LoggerTest, DebugPrefixReachesEverySinkUnlessSuppressed)
{
    for (const bool suppressed : {false, true}) {
        const std::string file = suppressed ? "plain.log" : "prefixed.log";
        const std::string expected = suppressed ? "step 3\n" : "[DEBUG] step 3\n";
        setLogFile(file.c_str());
        setNoDebugPrefix(suppressed);
        setDebugToConsole(true);
        Recorder recorder;
        const int id = addLogCallback(&recorder);
        setLogCallbacksEnabled(true);
        ::testing::internal::CaptureStdout();
        logDebug("step %d\n", 3);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected);
        removeLogCallback(id);
        EXPECT_EQ(readFile(file), expected);
        EXPECT_EQ(recorder.texts, std::vector<std::string>{expected});
    }
}

TEST_F(LoggerTest, ListenerThatLogsDoesNotReceiveItsOwnText)
{
    ChattyRecorder recorder;
    listen(&recorder);
    setLogCallbacksEnabled(true);
    ::testing::internal::CaptureStdout();
    logMessage("outer\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "outer\ninner\n");
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"outer\n"});
    EXPECT_TRUE(LoggerPriv::instance().callbacksEnabled());
}

TEST_F(LoggerTest, ListenersReceiveTextsCutTo1999Characters)
{
    const std::string longText(2500, 'q');
    setLogFile("long.log");
    setDebugToFile(true);
    Recorder recorder;
    listen(&recorder);
    setLogCallbacksEnabled(true);
    ::testing::internal::CaptureStdout();
    logMessage("%s", longText.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), longText);
    logDebug("%s", longText.c_str());
    EXPECT_EQ(readFile("long.log"), longText + "[DEBUG] " + longText);
    ASSERT_EQ(recorder.texts.size(), 2u);
    EXPECT_EQ(recorder.texts[0], longText.substr(0, 1999));
    EXPECT_EQ(recorder.texts[1], "[DEBUG] " + longText.substr(0, 1999 - 8));
}

TEST_F(LoggerTest, ListenersAreCalledInOrderOnlyWhileEnabledAndUntilRemoved)
{
    struct Ordered : ILogCall
    {
        std::vector<int>* order;
        int tag;
        void call(const char*) override { order->push_back(tag); }
    };
    std::vector<int> order;
    Ordered first, second;
    first.order = second.order = &order;
    first.tag = 1;
    second.tag = 2;
    const int firstId = listen(&first);
    const int secondId = listen(&second);
    EXPECT_EQ(secondId, firstId + 1);

    ::testing::internal::CaptureStdout();
    logMessage("not delivered\n");
    EXPECT_TRUE(order.empty());
    setLogCallbacksEnabled(true);
    logMessage("delivered\n");
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    removeLogCallback(secondId + 1000); // unknown: no change
    removeLogCallback(firstId);
    logMessage("again\n");
    EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
    ::testing::internal::GetCapturedStdout();

    Ordered third;
    third.order = &order;
    EXPECT_GT(listen(&third), secondId); // ids are never reused
}

TEST_F(LoggerTest, ProgressLinesFollowTheConsoleProtocol)
{
    Recorder recorder;
    listen(&recorder);
    setLogCallbacksEnabled(true);
    ::testing::internal::CaptureStdout();
    logProgress(42, 3, 0.5);
    logProgress(100, -1.25e-7, 1e300);
    logProgress("xCaption", "Iterations");
    logProgress("yCaption", "Relative residual");
    const std::vector<std::string> expected = {
        "###PROGRESS### 42 3.000000e+00 5.000000e-01\n",
        "###PROGRESS### 100 -1.250000e-07 1.000000e+300\n",
        "###PROGRESS### xCaption Iterations\n",
        "###PROGRESS### yCaption Relative residual\n",
    };
    std::string joined;
    for (const std::string& line : expected)
        joined += line;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), joined);
    EXPECT_EQ(recorder.texts, expected);
}

} // namespace
} // namespace tessaro
