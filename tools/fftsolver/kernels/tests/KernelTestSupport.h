#pragma once

#include "tools/fftsolver/input/FatalInputError.h"

#include <omp.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

namespace tessaro::fft::test {

// The thread counts on which every kernel must give the same bits: one, a
// count that does not divide the test grids, more threads than slices.
inline constexpr std::initializer_list<int> threadCounts = {1, 3, 16};

// Keys for the homogenisation box's messages.
inline const std::array<std::string, 3> kSizeKeys = {"sizeX", "sizeY", "sizeZ"};

// Sets the team size for the scope; the previous one comes back after.
class TeamSize
{
public:
    explicit TeamSize(int n)
        : m_previous(omp_get_max_threads())
    {
        omp_set_num_threads(n);
    }
    ~TeamSize() { omp_set_num_threads(m_previous); }

private:
    int m_previous;
};

// As a program's main would: the fatal error's text on standard error and
// its exit code. For death tests.
[[noreturn]] inline void exitLikeProgram(const std::function<void()>& body)
{
    std::exit(runReportingFatalErrors(body));
}

}  // namespace tessaro::fft::test
