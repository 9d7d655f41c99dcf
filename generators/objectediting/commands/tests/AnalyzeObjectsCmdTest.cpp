#include "generators/objectediting/commands/AnalyzeObjectsCmd.h"

#include "app/commands/tests/HistogramTwinChecks.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(AnalyzeObjectsCmdTest, ReadsTheHistogramBlockOfItsTwin)
{
    histogramtwin::expectReadsTheHistogramBlock<AnalyzeObjectsCmd>("Substrel:AnalyzeObjects");
}

TEST(AnalyzeObjectsCmdTest, UnbuiltStepsRefuseAndLeaveTheMapsAlone)
{
    histogramtwin::expectUnbuiltStepsRefuse<AnalyzeObjectsCmd>("Substrel:AnalyzeObjects");
}

}  // namespace
}  // namespace tessaro
