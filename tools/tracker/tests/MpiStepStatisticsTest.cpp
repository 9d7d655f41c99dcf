/*
 * Feeds each rank's own timer records into gatherStepTimes and compares the table rank 0 gets
 * back. All ranks take part in the call, the others ending with an empty result.
 */
#include "tools/tracker/StepStatistics.h"

#include "tools/tracker/MpiCommunicator.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaro::tracker {
namespace {

TEST(MpiStepStatisticsTest, RankZeroHoldsEveryRanksSecondsInRankOrder)
{
    MpiCommunicator comm;
    const int rank = comm.rank();
    // Rank r ran "Common" for r + 1 s; "Odd ranks" ran only on odd ranks.
    std::vector<TimerTableEntry> records(1);
    records[0].name = "Common";
    records[0].hasDetail = true;
    records[0].detail = "Common";
    // Ten million ticks make one second, so rank 2 reports 3.0 s.
    records[0].total = (rank + 1) * 10'000'000LL;
    records[0].calls = 1;
    if (rank % 2 == 1) {
        TimerTableEntry odd;
        odd.name = "Odd ranks";
        odd.total = 5'000'000;
        odd.calls = 1;
        records.push_back(odd);
    }
    const auto gathered = gatherStepTimes(comm, records);
    if (rank != 0) {
        EXPECT_TRUE(gathered.empty());
        return;
    }
    std::vector<double> common;
    std::vector<double> odd;
    for (int r = 0; r < comm.size(); ++r) {
        common.push_back(r + 1.0);
        // A rank without the step counts as 0.0: three processes give {0.0, 0.5, 0.0}.
        odd.push_back(r % 2 == 1 ? 0.5 : 0.0);
    }
    EXPECT_EQ(gathered.at("Common"), common);
    if (comm.size() > 1) {
        EXPECT_EQ(gathered.at("Odd ranks"), odd);
    } else {
        EXPECT_EQ(gathered.count("Odd ranks"), 0u);
    }
}

}  // namespace
}  // namespace tessaro::tracker
