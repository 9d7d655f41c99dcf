#include "modules/statistics/commands/ComponentAnalysisCmd.h"

#include "app/commands/tests/HistogramTwinChecks.h"
#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ComponentAnalysisCmdTest, ReadsTheHistogramBlockOfItsTwin)
{
    histogramtwin::expectReadsTheHistogramBlock<ComponentAnalysisCmd>("Substrel:ComponentAnalysis");
}

TEST(ComponentAnalysisCmdTest, UnbuiltStepsRefuseAndLeaveTheMapsAlone)
{
    histogramtwin::expectUnbuiltStepsRefuse<ComponentAnalysisCmd>("Substrel:ComponentAnalysis");
}

}  // namespace
}  // namespace tessaro
