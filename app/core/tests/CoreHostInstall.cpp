// The application core installs itself as the structure host of the lower
// layers when it is made, which the program does at start. Tests of those
// layers that reach the structure through the host make it the same way,
// before their first test and inside their private test folder.

#include "app/core/TS.h"

#include <gtest/gtest.h>

namespace {

class CoreHostInstall : public ::testing::Environment
{
public:
    void SetUp() override { tessaro::TS::instance(); }
};

::testing::Environment* const coreHostInstall = ::testing::AddGlobalTestEnvironment(new CoreHostInstall);

}  // namespace
