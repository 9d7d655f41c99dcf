#pragma once

namespace tessaro::pdesolver {

// Thrown where a run ends on purpose before its results (the estimated memory
// exceeds the limit the deck gives): it unwinds to the program's entry, which
// returns the exit code without an error report. Not an error, so it derives
// from no error type and no error handler takes it.
class RunEnded
{
public:
    explicit RunEnded(int exitCode)
        : m_exitCode(exitCode)
    {
    }
    int exitCode() const { return m_exitCode; }

private:
    int m_exitCode;
};

} // namespace tessaro::pdesolver
