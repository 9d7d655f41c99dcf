#include "tools/tracker/MpiTrackerProgram.h"
#include "tools/tracker/Tracker.h"

int main(int argc, char** argv)
{
    return tessaro::tracker::runMpiTrackerProgram(argc, argv, tessaro::tracker::runTracker);
}
