#pragma once

#include <functional>
#include <string>

namespace tessaro::pdesolver {

// What the MPI build's driver does differently from the serial program's,
// handed to SolverRun by the program that builds it, so that the serial
// driver stays free of MPI. The default is the serial program.
//
// With mpiBuild set the driver writes "(P)" in its banner and progress lines,
// requires NumberOfProcesses equal to startedProcesses, ends a refused
// Equation with exit code 1 without "error.txt", reads no DirichletBoundary,
// gives the flow equations single-precision output by default, uses the MPI
// build's texts of its deck messages, times the solve ("SolveTotal") and the
// output, and adds only "Runtime:SolveNotFFT" for the solve to the log map.
struct DriverVariant
{
    bool mpiBuild = false;
    int startedProcesses = 1;
    // Whether the Equation value names an equation of this build.
    std::function<bool(const std::string&)> acceptsEquation;
    // Collective in the MPI build: the run-time lines inside the log-map
    // block (after the log map's own lines) and the profiling table that
    // replaces the serial timing table.
    std::function<void()> printRunTimeLines;
    std::function<void()> printProfilingTable;
    // Collective in the MPI build: rank 0 reads the file and every process
    // gets its bytes, as the processes need not share rank 0's folder; a
    // file that does not open ends every process through the collective
    // check with missingText. Unset: the process reads the file itself.
    std::function<std::string(const std::string& path, const std::string& missingText)> rootFileBytes;
};

} // namespace tessaro::pdesolver
