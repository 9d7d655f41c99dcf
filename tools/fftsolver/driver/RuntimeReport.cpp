/*
 * Ends a solving run by stopping its watches and printing the times and memory figures twice: as
 * an aligned table for readers and as a tagged log map for programs. finishSolvingRun drives the
 * sequence, takes one snapshot of the watches and passes it with the completed record to
 * runtimeReportText and logMapText. Both texts draw on the table phaseNames, whose row order must
 * follow RunPhase.
 */
#include "tools/fftsolver/driver/RuntimeReport.h"

#include "tools/fftsolver/driver/Logger.h"
#include "tools/fftsolver/kernels/ProcessMemory.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>

namespace tessaro::fft {

namespace {

// Ties a phase to its wording in the two reports. A row without a key still appears in the
// readable table.
struct PhaseNames
{
    RunPhase phase;
    const char* label;
    const char* key;  // nullptr: no log-map line
};

// The log-map key keeps its single "s" in "Reus": the desktop application
// reads it so.
constexpr PhaseNames phaseNames[runPhaseCount] = {
    {RunPhase::Total, "Runtime:", "Runtime:Total"},
    {RunPhase::ReadingInputFile, " - Reading Input-File", "Runtime:ReadingInputFile"},
    {RunPhase::InitializeMaterials, " - Initializing Materials", "Runtime:InitializeMaterials"},
    {RunPhase::ReadingTST, " - Reading and Resampling TST-File", "Runtime:ReadingTST"},
    {RunPhase::ReadingTOF, " - Reading and Resampling TOF-File", "Runtime:ReadingTOF"},
    {RunPhase::EigenstrainEigenstress, " - Eigenstrain/Eigenstress", "Runtime:EigenstrainEigenstress"},
    {RunPhase::ThermalExpansion, " - Thermal Expansion", "Runtime:ThermalExpansion"},
    {RunPhase::MemoryAllocAndFFTInitialize, " - Memory Allocation and FFTW",
     "Runtime:MemoryAllocAndFFTInitialize"},
    {RunPhase::ReferenceMaterial, " - Reference Material", "Runtime:ReferenceMaterial"},
    {RunPhase::InternalVariables, " - Internal Variables", "Runtime:InternalVariables"},
    {RunPhase::ExternalForce, " - External Force", "Runtime:ExternalForce"},
    {RunPhase::IterativeSolver, " - Iterative Solver", "Runtime:IterativeSolver"},
    {RunPhase::OutputVTK, " - Output of VTK/VTI-Files", "Runtime:OutputVTK"},
    {RunPhase::OutputZUR, " - Output of ZUR-Files", "Runtime:OutputZUR"},
    {RunPhase::Deformation, " - Deformation", "Runtime:Deformation"},
    {RunPhase::TemporaryFiles, " - Temporary Files", "Runtime:TemporaryFiles"},
    {RunPhase::Homogenization, " - Homogenization", "Runtime:Homogenization"},
    {RunPhase::AveragingInternalVariables, " - Averaging Internal Variables",
     "Runtime:AveragingInternalVariables"},
    {RunPhase::MinMaxInternalVariables, " - Min/Max of Internal Variables", nullptr},
    {RunPhase::AveragingStrainStress, " - Averaging Strain/Stress", "Runtime:AveragingStrainStress"},
    {RunPhase::VoigtReussBounds, " - Voigt/Reuss bounds", "Runtime:VoigtReusBounds"},
};

// Formats through a fixed buffer, so one call adds at most 255 characters. vsnprintf returns the
// length the full text would have had: for 300 the minimum picks 255, and a negative result, an
// error, adds nothing.
void appendf(std::string& text, const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n > 0)
        text.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// A count of zero or below is reported as one thread.
int threadsOf(const RuntimeReportRecord& record)
{
    return record.threadCount < 1 ? 1 : record.threadCount;
}

double fftSecondsOf(const RuntimeReportRecord& record)
{
    return record.fftMilliseconds / 1000.0;
}

double secondsOf(const PhaseSeconds& seconds, RunPhase phase)
{
    return seconds[static_cast<std::size_t>(phase)];
}

// The key must not be null, since it goes to %s; logMapText checks that before calling.
void appendPhaseLine(std::string& text, const PhaseSeconds& seconds, const PhaseNames& names)
{
    appendf(text, "\t%s %.2f [s]\n", names.key, secondsOf(seconds, names.phase));
}

}  // namespace

// Slot i belongs to the RunPhase of value i, the same cast secondsOf uses to read it back.
PhaseSeconds RunStopWatches::elapsedSeconds() const
{
    PhaseSeconds seconds{};
    for (int i = 0; i < runPhaseCount; ++i)
        seconds[static_cast<std::size_t>(i)] = m_watches[static_cast<std::size_t>(i)].elapsed();
    return seconds;
}

// The shift divides by 1024 and drops the remainder: 2047 bytes give 1 KB.
std::uint64_t currentWorkingSetKB()
{
    return workingSetBytes() >> 10;
}

// The comparison is exact, case included: "CG" matches, "cg" does not.
bool hasAnalyticMemoryEstimate(const std::string& iterativeMethod)
{
    return iterativeMethod == "NeumannSeries" || iterativeMethod == "CG" || iterativeMethod == "slowCG"
        || iterativeMethod == "BiCGSTAB";
}

// Takes times by each row's phase, not by its position, and gives the solver row the FFT share in
// brackets.
std::string runtimeReportText(const PhaseSeconds& seconds, const RuntimeReportRecord& record)
{
    std::string text;
    appendf(text, "\n\n%-50s %10i\n\n", "Number of threads:", threadsOf(record));
    for (const PhaseNames& names : phaseNames) {
        const double value = secondsOf(seconds, names.phase);
        if (names.phase == RunPhase::IterativeSolver)
            appendf(text, "%-50s %10.2f sec (FFT %.2f sec)\n", names.label, value, fftSecondsOf(record));
        else
            appendf(text, "%-50s %10.2f sec\n", names.label, value);
    }
    // An analytic estimate wins when the record holds one; otherwise the allocated bytes count, so
    // 3145728 bytes give 3072 KB. The log map prints the allocated bytes in either case, so the
    // two estimates can differ.
    const std::uint64_t estimateKB = record.analyticEstimateKB.value_or(record.allocatedStorageBytes >> 10);
    appendf(text, "%-50s %" PRIu64 " KB\n", " - Memory usage estimate", estimateKB);
    appendf(text, "%-50s %" PRIu64 " KB\n", " - Memory usage real", record.realMemoryKB);
    return text;
}

std::string logMapText(const PhaseSeconds& seconds, const RuntimeReportRecord& record)
{
    std::string text = "\n\n\n<LogMap>\n";
    appendf(text, "\tNumberOfThreads %d [1]\n", threadsOf(record));
    appendf(text, "\tMemory:Estimate %" PRIu64 " [KB]\n", record.allocatedStorageBytes >> 10);
    appendf(text, "\tMemory:Real %" PRIu64 " [KB]\n", record.realMemoryKB);
    appendf(text, "\tIterations %d [1]\n", record.iterations);
    const int solver = static_cast<int>(RunPhase::IterativeSolver);
    // Here the row index is compared with the phase's value. A row out of RunPhase order would
    // land on the wrong side of the two FFT lines that follow the solver's.
    for (int i = 0; i <= solver; ++i)
        if (phaseNames[i].key)
            appendPhaseLine(text, seconds, phaseNames[i]);
    // From the unrounded values, so it may differ by 0.01 from the
    // difference of the printed ones.
    const double fft = fftSecondsOf(record);
    appendf(text, "\tRuntime:IterativeSolverFFT %.2f [s]\n", fft);
    // With 10.004 s for the solver and 2.006 s of FFT the lines show 10.00, 2.01 and 8.00, not
    // 7.99.
    appendf(text, "\tRuntime:IterativeSolverWithoutFFT %.2f [s]\n",
            secondsOf(seconds, RunPhase::IterativeSolver) - fft);
    for (int i = solver + 1; i < runPhaseCount; ++i)
        if (phaseNames[i].key)
            appendPhaseLine(text, seconds, phaseNames[i]);
    text += "</LogMap>\n";
    return text;
}

// The record comes by value, so the memory figures filled in here do not reach the caller's copy.
// Hooks left empty are skipped, except that console output then falls back to stdoutLogger.
void finishSolvingRun(RunStopWatches& watches, RuntimeReportRecord record, const RunEndHooks& hooks,
                      std::FILE* out)
{
    StopWatch& release = watches[RunPhase::MemoryAllocAndFFTInitialize];
    release.start();
    // Measured before the plans are released, so that the figure still includes their memory.
    record.realMemoryKB = currentWorkingSetKB();
    if (hooks.releaseFftPlans)
        hooks.releaseFftPlans();
    release.stop();
    // Runs after the release watch stops but before the total does, so its time counts only
    // towards the total.
    if (hooks.removeRestartFiles)
        hooks.removeRestartFiles();
    watches[RunPhase::Total].stop();

    // What the stream holds goes out before the console line.
    std::fflush(out);
    const std::string progress = "###PROGRESS### 100\n";
    if (hooks.writeToConsole)
        hooks.writeToConsole(progress);
    else
        stdoutLogger.writeToConsole(progress);

    // Without this hook the value the caller put in the record stands.
    if (hooks.allocatedStorageBytes)
        record.allocatedStorageBytes = hooks.allocatedStorageBytes();
    // Taken once, after the total has stopped, so both texts show the same times.
    const PhaseSeconds seconds = watches.elapsedSeconds();
    const std::string text = runtimeReportText(seconds, record) + logMapText(seconds, record);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

}  // namespace tessaro::fft
