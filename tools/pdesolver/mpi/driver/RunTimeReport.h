#pragma once

#include "tools/pdesolver/TimerScope.h"

#include <map>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

// One entry of a process's timing table, in the table's (name) order.
using TimingRow = pdesolver::TimingRow;

// Timer name → seconds per process (index = rank; 0 where a process has no
// entry of that name).
using GatheredTimes = std::map<std::string, std::vector<double>>;

// Collective, tag 1 on MPI_COMM_WORLD: every other process sends its entry
// count and one 1032-byte record per entry (name cut to 1024 characters and
// zero-padded, then the seconds); rank 0 receives in rank order. The map on
// rank 0, empty elsewhere.
GatheredTimes gatherRunTimes(const std::vector<TimingRow>& own);

// The run-time lines of the log-map block: "Runtime:<label>" per labelled
// entry and, on rank 0, "Runtime:MPI:<label>" with every process's seconds.
// Collective.
std::string runTimeLines(const std::vector<TimingRow>& own);
// The profiling table, one line per entry, with every process's seconds on
// rank 0. Collective.
std::string profilingTable(const std::vector<TimingRow>& own);

// The two texts through the logger: the lines at the message level, the
// table at the debug level. Collective.
void printRunTimeLines(const std::vector<TimingRow>& own);
void printProfilingTable(const std::vector<TimingRow>& own);
// The same over this process's timing table, holding its lock throughout
// the gather. Collective: every process calls each at the same point.
void printRunTimeLines();
void printProfilingTable();

} // namespace tessaro::pdesolver::mpi
