#include "core/startup/NumberOfThreads.h"

#include <algorithm>

namespace tessaro {

namespace {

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
