#pragma once

#include <QString>

#include <cstdint>

namespace tessaro::pdesolver {

class SolverRun;

// Lines of the "<LogMap>" block that a run appends to its log; the desktop
// application copies the block into the result's LogMap. Numbers are written
// in Qt's general format with six significant digits, names and numbers
// padded to 26 characters.

// "  <name><blanks><seconds><blanks>[s]\n".
QString runtimeLine(const QString& name, double seconds);
// "  Memory" in 28 characters, the kilobytes, "[KB]"; empty unless bytes > 0.
QString memoryLine(double bytes);
// "  Iterations" in 32 characters and the count; empty unless count > 0.
QString iterationsLine(std::int64_t count);

void logRuntime(SolverRun& run, const QString& name, double seconds);
void logMemory(SolverRun& run, double bytes);
void logIterations(SolverRun& run, std::int64_t count);

} // namespace tessaro::pdesolver
