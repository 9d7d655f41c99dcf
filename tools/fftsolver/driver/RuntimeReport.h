#pragma once

#include "tools/fftsolver/kernels/StopWatch.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace tessaro::fft {

// The timed phases of a run, in the order of the runtime report.
enum class RunPhase : int {
    Total,
    ReadingInputFile,
    InitializeMaterials,
    ReadingTST,
    ReadingTOF,
    EigenstrainEigenstress,
    ThermalExpansion,
    MemoryAllocAndFFTInitialize,
    ReferenceMaterial,
    InternalVariables,
    ExternalForce,
    IterativeSolver,
    OutputVTK,
    OutputZUR,
    Deformation,
    TemporaryFiles,
    Homogenization,
    AveragingInternalVariables,
    MinMaxInternalVariables,
    AveragingStrainStress,
    VoigtReussBounds,
};
constexpr int runPhaseCount = 21;
// Seconds of each phase, indexed by RunPhase.
using PhaseSeconds = std::array<double, runPhaseCount>;

// The stopwatches of a run, one per phase, created by the entry before
// anything else. A phase timed in several places accumulates them all.
class RunStopWatches
{
public:
    StopWatch& operator[](RunPhase phase) { return m_watches[static_cast<int>(phase)]; }
    const StopWatch& operator[](RunPhase phase) const { return m_watches[static_cast<int>(phase)]; }
    PhaseSeconds elapsedSeconds() const;

private:
    std::array<StopWatch, runPhaseCount> m_watches;
};

// Figures of later subsystems that the report prints, collected by the
// caller.
struct RuntimeReportRecord
{
    // As the FFT set-up returned it; below 1 counts as 1.
    int threadCount = 1;
    // FFT time counter of the iteration field "E" after the last solve, ms.
    int fftMilliseconds = 0;
    // Working set at the end of the solution loop, KB.
    std::uint64_t realMemoryKB = 0;
    // The material table's analytic estimate, KB; empty where it is not
    // defined (methods it does not know): the report then prints the
    // field-storage count instead of ending a finished run.
    std::optional<std::uint64_t> analyticEstimateKB;
    // Field-storage byte counter at the time of the report.
    std::uint64_t allocatedStorageBytes = 0;
    // Iterations of all solution schemes of the process.
    int iterations = 0;
};

// The process's resident set in KB (truncated).
std::uint64_t currentWorkingSetKB();

// Whether the analytic memory estimate covers the iterative method.
bool hasAnalyticMemoryEstimate(const std::string& iterativeMethod);

// The table of phase times and memory ("Number of threads:" ...
// " - Memory usage real"), with its leading empty lines.
std::string runtimeReportText(const PhaseSeconds& seconds, const RuntimeReportRecord& record);
// The "<LogMap>" block of key, value and unit lines that the desktop
// application reads, with its leading empty lines.
std::string logMapText(const PhaseSeconds& seconds, const RuntimeReportRecord& record);

// Work of later subsystems that the end of a run calls; an empty function
// is skipped.
struct RunEndHooks
{
    // Destroys the main field's FFT plans and the FFT library's thread data.
    std::function<void()> releaseFftPlans;
    std::function<void()> removeRestartFiles;
    // The field-storage byte counter, read after the plans are released.
    std::function<std::uint64_t()> allocatedStorageBytes;
    // The console channel; stdoutLogger's by default.
    std::function<void(const std::string&)> writeToConsole;
};

// The end of a normal solving run: times the release of the FFT plans
// (taking the working set just before it), removes the temporary restart
// files, stops "Runtime", writes the final progress line on the console and
// prints the report and the log map on the stream. It never fails: the
// record's real memory and storage count are filled here.
void finishSolvingRun(RunStopWatches& watches, RuntimeReportRecord record, const RunEndHooks& hooks,
                      std::FILE* out = stdout);

}  // namespace tessaro::fft
