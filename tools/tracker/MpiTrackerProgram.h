#pragma once

#include "tools/tracker/TrackerEntry.h"

namespace tessaro::tracker {

// The entry of the MPI tracker program: starts MPI (unless the caller has),
// creates the transfer (224 bytes) and trajectory (48 bytes) message types,
// sets the OpenMP thread count to 1 (the run sets its own later), runs
// runTrackerEntry on the world communicator, frees the types and finalises
// MPI when it started it. A failed run aborts the job with code 13.
int runMpiTrackerProgram(int argc, char** argv, const TrackerRun& run);

}  // namespace tessaro::tracker
