#pragma once

#include "tools/fftsolver/input/FatalInputError.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tessaro::fft::testing {

// Death-test children are fresh runs of the test program, not forks of a
// process whose OpenMP threads are running.
inline void useThreadsafeDeathTests()
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
}

}  // namespace tessaro::fft::testing

// The statement run as the program's entry runs it: a fatal input error is one
// line on standard error and exit code 1. Usable as one statement anywhere,
// messages streamed after it as after EXPECT_EXIT.
#define EXPECT_FATAL_EXIT(statement, text)                                                                    \
    switch (0)                                                                                                 \
    case 0:                                                                                                    \
    default:                                                                                                   \
        if (::tessaro::fft::testing::useThreadsafeDeathTests(), false) {                                      \
        } else                                                                                                 \
            EXPECT_EXIT(std::exit(::tessaro::fft::runReportingFatalErrors([&] { statement; })),               \
                        ::testing::ExitedWithCode(1), text)
