// main() of every test executable: a private temporary working folder per
// process (ctest runs each test case in its own process) and a Qt core
// application for code that uses signals and timers.

#include "core/testsupport/TestDir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return tessaro::testing::runInPrivateTestDir([&] {
        QCoreApplication app(argc, argv);
        return RUN_ALL_TESTS();
    });
}
