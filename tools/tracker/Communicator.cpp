#include "tools/tracker/Communicator.h"

#include <cstdlib>

namespace tessaro::tracker {

Communicator::~Communicator() = default;

int SerialCommunicator::rank() const
{
    return 0;
}

int SerialCommunicator::size() const
{
    return 1;
}

void SerialCommunicator::broadcast(void*, std::size_t, int) {}

void SerialCommunicator::barrier() {}

std::int64_t SerialCommunicator::maximum(std::int64_t value)
{
    return value;
}

void SerialCommunicator::abortRun(int code)
{
    std::exit(code);
}

}  // namespace tessaro::tracker
