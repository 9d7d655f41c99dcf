/*
 * Passes the arguments, a SerialCommunicator and runTracker to runTrackerEntry, whose result
 * becomes the exit code.
 */
#include "tools/tracker/Communicator.h"
#include "tools/tracker/Tracker.h"
#include "tools/tracker/TrackerEntry.h"

int main(int argc, char** argv)
{
    tessaro::tracker::SerialCommunicator comm;
    return tessaro::tracker::runTrackerEntry(argc, argv, comm, tessaro::tracker::runTracker);
}
