/*
 * Checks the two texts a run prints at its end, the runtime table and the LogMap, and the sequence
 * that leads up to them. sampleSeconds and sampleRecord supply fixed times and figures, so the
 * texts can be compared character by character. The last test lets finishSolvingRun go through its
 * hooks, logs the order of the calls and rebuilds the expected output from the stopped watches
 * with the same two text functions. The working-set figure is measured, so it is tested by bounds.
 */
#include "tools/fftsolver/driver/RuntimeReport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tessaro::fft;

// Seconds indexed by RunPhase. Phases that are not set stay 0 through the braces and still get
// their line in the texts. Total is far above the sum of the parts (about 20.8), so a total
// computed from them would show. Values such as 0.126 and 7.506 check the rounding to 0.13 and
// 7.51.
PhaseSeconds sampleSeconds()
{
    PhaseSeconds s{};
    auto set = [&s](RunPhase p, double v) { s[static_cast<std::size_t>(p)] = v; };
    set(RunPhase::Total, 123.456);
    set(RunPhase::ReadingInputFile, 0.004);
    set(RunPhase::InitializeMaterials, 1.5);
    set(RunPhase::ReadingTST, 2.25);
    set(RunPhase::ThermalExpansion, 0.011);
    set(RunPhase::MemoryAllocAndFFTInitialize, 3.333);
    set(RunPhase::ReferenceMaterial, 0.126);
    set(RunPhase::ExternalForce, 0.002);
    set(RunPhase::IterativeSolver, 7.506);
    set(RunPhase::OutputVTK, 4.0);
    set(RunPhase::OutputZUR, 0.5);
    set(RunPhase::TemporaryFiles, 0.031);
    set(RunPhase::Homogenization, 0.987);
    set(RunPhase::AveragingInternalVariables, 0.07);
    set(RunPhase::MinMaxInternalVariables, 0.333);
    set(RunPhase::AveragingStrainStress, 0.044);
    set(RunPhase::VoigtReussBounds, 0.061);
    return s;
}

// The figures differ so that a mix-up shows: the analytic estimate is 1000000 KB, the storage
// count 3146751 bytes / 1024 = 3072 KB with 1023 bytes left over. The FFT time is in milliseconds,
// 2004 giving 2.00 sec.
RuntimeReportRecord sampleRecord()
{
    RuntimeReportRecord r;
    r.threadCount = 4;
    r.fftMilliseconds = 2004;
    r.realMemoryKB = 524288;
    r.analyticEstimateKB = 1000000;
    r.allocatedStorageBytes = 3 * 1024 * 1024 + 1023;  // 3072 KB, the rest cut
    r.iterations = 57;
    return r;
}

TEST(RuntimeReportTest, ReportHasExactLines)
{
    const std::string expected =
        "\n"
        "\n"
        "Number of threads:                                          4\n"
        "\n"
        "Runtime:                                               123.46 sec\n"
        " - Reading Input-File                                    0.00 sec\n"
        " - Initializing Materials                                1.50 sec\n"
        " - Reading and Resampling TST-File                       2.25 sec\n"
        " - Reading and Resampling TOF-File                       0.00 sec\n"
        " - Eigenstrain/Eigenstress                               0.00 sec\n"
        " - Thermal Expansion                                     0.01 sec\n"
        " - Memory Allocation and FFTW                            3.33 sec\n"
        " - Reference Material                                    0.13 sec\n"
        " - Internal Variables                                    0.00 sec\n"
        " - External Force                                        0.00 sec\n"
        " - Iterative Solver                                      7.51 sec (FFT 2.00 sec)\n"
        " - Output of VTK/VTI-Files                               4.00 sec\n"
        " - Output of ZUR-Files                                   0.50 sec\n"
        " - Deformation                                           0.00 sec\n"
        " - Temporary Files                                       0.03 sec\n"
        " - Homogenization                                        0.99 sec\n"
        " - Averaging Internal Variables                          0.07 sec\n"
        " - Min/Max of Internal Variables                         0.33 sec\n"
        " - Averaging Strain/Stress                               0.04 sec\n"
        " - Voigt/Reuss bounds                                    0.06 sec\n"
        " - Memory usage estimate                           1000000 KB\n"
        " - Memory usage real                               524288 KB\n";
    // The estimate line carries the analytic value here. The iteration count has no line in this
    // text; it appears in the LogMap.
    EXPECT_EQ(runtimeReportText(sampleSeconds(), sampleRecord()), expected);
}

// The estimate is the storage count, "Reus" has one "s", Min/Max has no
// line, and the time without FFT comes from the unrounded values (7.506 -
// 2.004 = 5.502, while the printed 7.51 - 2.00 would give 5.51).
TEST(RuntimeReportTest, LogMapHasExactLines)
{
    const std::string expected =
        "\n\n\n<LogMap>\n"
        "\tNumberOfThreads 4 [1]\n"
        "\tMemory:Estimate 3072 [KB]\n"
        "\tMemory:Real 524288 [KB]\n"
        "\tIterations 57 [1]\n"
        "\tRuntime:Total 123.46 [s]\n"
        "\tRuntime:ReadingInputFile 0.00 [s]\n"
        "\tRuntime:InitializeMaterials 1.50 [s]\n"
        "\tRuntime:ReadingTST 2.25 [s]\n"
        "\tRuntime:ReadingTOF 0.00 [s]\n"
        "\tRuntime:EigenstrainEigenstress 0.00 [s]\n"
        "\tRuntime:ThermalExpansion 0.01 [s]\n"
        "\tRuntime:MemoryAllocAndFFTInitialize 3.33 [s]\n"
        "\tRuntime:ReferenceMaterial 0.13 [s]\n"
        "\tRuntime:InternalVariables 0.00 [s]\n"
        "\tRuntime:ExternalForce 0.00 [s]\n"
        "\tRuntime:IterativeSolver 7.51 [s]\n"
        "\tRuntime:IterativeSolverFFT 2.00 [s]\n"
        "\tRuntime:IterativeSolverWithoutFFT 5.50 [s]\n"
        "\tRuntime:OutputVTK 4.00 [s]\n"
        "\tRuntime:OutputZUR 0.50 [s]\n"
        "\tRuntime:Deformation 0.00 [s]\n"
        "\tRuntime:TemporaryFiles 0.03 [s]\n"
        "\tRuntime:Homogenization 0.99 [s]\n"
        "\tRuntime:AveragingInternalVariables 0.07 [s]\n"
        "\tRuntime:AveragingStrainStress 0.04 [s]\n"
        "\tRuntime:VoigtReusBounds 0.06 [s]\n"
        "</LogMap>\n";
    EXPECT_EQ(logMapText(sampleSeconds(), sampleRecord()), expected);
}

// Returns the text from the first match to the end of that line, or nothing without a match. The
// match may lie anywhere in a line, so callers include a leading tab or dash where there is one.
// If no newline follows, substr stops at the end of the text.
std::string lineWith(const std::string& text, const std::string& start)
{
    const std::size_t at = text.find(start);
    if (at == std::string::npos)
        return {};
    return text.substr(at, text.find('\n', at) - at);
}

// A method the analytic estimate does not know still gets a full report:
// the estimate line shows the field-storage count. Thread counts below 1
// count as 1 in both texts.
TEST(RuntimeReportTest, MissingEstimateAndLowThreadCountsStillGiveFullReport)
{
    struct Case { int threads; std::optional<std::uint64_t> estimate; int shownThreads; const char* shownKB; };
    // An estimate of 0 is printed as 0: a missing value, not a zero, brings in the storage count
    // of 3072 KB.
    const Case cases[] = {
        {0, std::nullopt, 1, "3072"},
        {-3, std::nullopt, 1, "3072"},
        {1, 0, 1, "0"},
        {16, 77, 16, "77"},
    };
    for (const Case& c : cases) {
        RuntimeReportRecord record = sampleRecord();
        record.threadCount = c.threads;
        record.analyticEstimateKB = c.estimate;
        const std::string report = runtimeReportText(sampleSeconds(), record);
        const std::string map = logMapText(sampleSeconds(), record);
        char threads[80];
        // Label padded to 50 columns, a space, and the number right-aligned in 10: 61 characters,
        // which fit the buffer.
        std::snprintf(threads, sizeof threads, "%-50s %10d", "Number of threads:", c.shownThreads);
        EXPECT_EQ(lineWith(report, "Number of threads:"), threads) << c.threads;
        // The label has 24 characters, so 26 spaces fill it up to 50. The memory figure follows
        // after one more space without right alignment, unlike the thread count.
        EXPECT_EQ(lineWith(report, " - Memory usage estimate"),
                  std::string(" - Memory usage estimate").append(26, ' ') + " " + c.shownKB + " KB");
        EXPECT_EQ(lineWith(map, "\tNumberOfThreads"), "\tNumberOfThreads " + std::to_string(c.shownThreads) + " [1]");
        // The LogMap shows the storage count whatever the analytic estimate is.
        EXPECT_EQ(lineWith(map, "\tMemory:Estimate"), "\tMemory:Estimate 3072 [KB]");
        EXPECT_NE(map.find("</LogMap>\n"), std::string::npos);
    }
}

TEST(RuntimeReportTest, AnalyticEstimateKnowsFourMethods)
{
    for (const char* method : {"NeumannSeries", "CG", "slowCG", "BiCGSTAB"})
        EXPECT_TRUE(hasAnalyticMemoryEstimate(method)) << method;
    // Names are compared with their case: CG is known, cg is not.
    for (const char* method : {"MINRES", "LSQR", "cg", ""})
        EXPECT_FALSE(hasAnalyticMemoryEstimate(method)) << method;
}

TEST(RuntimeReportTest, WorkingSetInKilobytesFollowsTouchedMemory)
{
    const std::uint64_t before = currentWorkingSetKB();
    EXPECT_GT(before, 0u);
    // 32 << 20 bytes are 32768 KB. The first reading has to come before this allocation, or the
    // growth would not show.
    std::vector<char> block(32u << 20);
    for (std::size_t i = 0; i < block.size(); i += 4096)
        block[i] = 1;
    const std::uint64_t after = currentWorkingSetKB();
    // 32768 KB touched; the allocator may hand back a little elsewhere.
    EXPECT_GE(after, before + 30000) << before << " " << after;
    // The bounds pin the unit too: a count in bytes would rise by about 33 million.
    EXPECT_LE(after, before + 40000) << before << " " << after;
    EXPECT_EQ(block[4096], 1);
}

std::string readAll(std::FILE* file)
{
    // The stream has just been written to; C requires a repositioning call before it is read, and
    // the text starts at the beginning.
    std::rewind(file);
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, n);
    return text;
}

// The end of a run: the working set is taken before the plans go (here a
// touched 64 MiB block stands for them), the release is timed, the restart
// files go before the final progress line, "Runtime" is stopped before the
// report, and the storage count is read after the release.
TEST(RuntimeReportTest, FinishingRunTimesReleaseAndPrintsReportAfterProgress)
{
    using namespace std::chrono_literals;
    constexpr std::size_t planBytes = std::size_t(64) << 20;
    auto plans = std::make_unique<char[]>(planBytes);
    // Writing to the whole block brings its pages into memory, so its 65536 KB count in the
    // working set.
    std::memset(plans.get(), 1, planBytes);

    RunStopWatches watches;
    watches[RunPhase::Total].start();
    std::vector<std::string> events;
    RunEndHooks hooks;
    // The block is freed in this hook, so a working set read afterwards could not be relied on to
    // include it and to meet the lower bound below. The sleep gives the release a length that can
    // be measured.
    hooks.releaseFftPlans = [&] {
        plans.reset();
        std::this_thread::sleep_for(40ms);
        events.push_back("release");
    };
    // Total still runs here, so the removal of the restart files counts towards the runtime.
    hooks.removeRestartFiles = [&] {
        EXPECT_TRUE(watches[RunPhase::Total].isRunning());
        events.push_back("restart");
    };
    hooks.allocatedStorageBytes = [&] {
        events.push_back("storage");
        return std::uint64_t(5) << 20;
    };
    hooks.writeToConsole = [&](const std::string& text) {
        EXPECT_FALSE(watches[RunPhase::Total].isRunning());
        events.push_back("console " + text);
    };

    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // Two figures of the sample record are replaced on the way: the working set by a measurement
    // and the storage count by the 5 MiB of the hook.
    finishSolvingRun(watches, sampleRecord(), hooks, out);
    const std::string text = readAll(out);
    std::fclose(out);

    EXPECT_EQ(events, (std::vector<std::string>{"release", "restart", "console ###PROGRESS### 100\n", "storage"}));
    EXPECT_FALSE(watches[RunPhase::Total].isRunning());
    EXPECT_FALSE(watches[RunPhase::MemoryAllocAndFFTInitialize].isRunning());
    // The release is booked on the phase of memory allocation and FFT set-up; 0.039 leaves a
    // millisecond below the 40 ms sleep.
    EXPECT_GE(watches[RunPhase::MemoryAllocAndFFTInitialize].elapsed(), 0.039);
    const PhaseSeconds seconds = watches.elapsedSeconds();
    RuntimeReportRecord record = sampleRecord();
    record.allocatedStorageBytes = std::uint64_t(5) << 20;

    const std::string real = lineWith(text, "\tMemory:Real ");
    ASSERT_FALSE(real.empty());
    // The working set can't be predicted, so the printed figure goes into the expected record;
    // stoull stops at the space before the unit.
    record.realMemoryKB = std::stoull(real.substr(std::strlen("\tMemory:Real ")));
    EXPECT_GE(record.realMemoryKB, planBytes >> 10);
    EXPECT_EQ(text, runtimeReportText(seconds, record) + logMapText(seconds, record));
    EXPECT_EQ(lineWith(text, "\tMemory:Estimate"), "\tMemory:Estimate 5120 [KB]");
}

}  // namespace
