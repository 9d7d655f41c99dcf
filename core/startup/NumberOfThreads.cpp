#include "core/startup/NumberOfThreads.h"

#include <algorithm>

namespace tessaro {

namespace {

// 1, not 0, until the preferences command runs: parallel loops started before
// it (tests, console paths) need at least one thread.
int threadCount = 1;

}  // namespace

int getNumberOfThreads()
{
    return threadCount;
}

void setNumberOfThreads(int count)
{
    threadCount = std::max(count, 1);
}

}  // namespace tessaro
