#pragma once

#include "tools/fftsolver/input/FatalInputError.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The statement run as the program's entry runs it: a fatal input error is one
// line on standard error and exit code 1.
#define EXPECT_FATAL_EXIT(statement, text)                                                                    \
    EXPECT_EXIT(std::exit(::tessaro::fft::runReportingFatalErrors([&] { statement; })),                       \
                ::testing::ExitedWithCode(1), text)
