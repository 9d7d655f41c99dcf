#pragma once

#include <functional>
#include <string>

namespace tessaro::tracker {

class Communicator;

// Builds, runs and destroys the run object for (communicator, rank, process
// count, deck path); throws on failure. The programs pass runTracker.
using TrackerRun = std::function<void(Communicator& comm, int rank, int processCount, const std::string& deckPath)>;

// The common entry of both tracker programs once the process layer is up
// (the MPI program starts MPI and its types before and finalises after).
// Sets up the log ("Tracker.log", debug on the console and in the file,
// exit on error off), checks the argument count (usage text, 2), on rank 0
// removes a "stop" file left by an earlier run, runs the tracker and prints
// "Time needed:", the step report and the <LogMap> block; returns 0. Every
// failure of the run goes to reportTrackerError, which does not return.
int runTrackerEntry(int argc, char** argv, Communicator& comm, const TrackerRun& run);

}  // namespace tessaro::tracker
