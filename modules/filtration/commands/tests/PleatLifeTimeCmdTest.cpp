#include "modules/filtration/commands/PleatLifeTimeCmd.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {
TEST(PleatLifeTimeCmdTest, Name)
{
    PleatLifeTimeCmd cmd;
    EXPECT_EQ(cmd.name(), "Colamer-Element:LifeTimeSinglePass");
}
}  // namespace
}  // namespace tessaro
