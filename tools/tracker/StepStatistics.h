#pragma once

#include "core/TSUtilityLib/TimerScope.h"

#include <map>
#include <string>
#include <vector>

namespace tessaro::tracker {

class Communicator;

// The run report of the tracker's timed steps. The steps are the process's
// TimerScope table (message text as the section name, statistics key as its
// detail); durations are whole microseconds of the 100-ns totals.

// Seconds per process for every step text, one entry per process. With
// message exchange this is collective (tag 1): ranks above 0 send their
// records to rank 0 and get an empty map; rank 0 starts from its own records
// and fills in each rank's seconds in rank order, a step it never ran with 0
// for itself. Without message exchange the map is empty.
std::map<std::string, std::vector<double>> gatherStepTimes(Communicator& comm,
                                                           const std::vector<TimerTableEntry>& records);

// The seconds of a 100-ns total, truncated to whole microseconds.
double stepSeconds(const TimerTableEntry& record);

// The lines of the step report and of the <LogMap> block for the records as
// given; gathered is what gatherStepTimes returned (empty: no per-process
// suffix or "Runtime:MPI:" lines).
std::vector<std::string> stepReportLines(const std::vector<TimerTableEntry>& records,
                                         const std::map<std::string, std::vector<double>>& gathered);
std::vector<std::string> logMapLines(const std::vector<TimerTableEntry>& records,
                                     const std::map<std::string, std::vector<double>>& gathered);

// The step report at debug level and the <LogMap> lines at message level.
// Each runs gatherStepTimes once when the communicator exchanges messages,
// so every process must call both, in this order.
void printStepReport(Communicator& comm);
void printLogMap(Communicator& comm);

}  // namespace tessaro::tracker
