#include "tools/tracker/Communicator.h"

#include "tools/tracker/Error.h"

#include <cstdlib>
#include <string>

namespace tessaro::tracker {

Communicator::~Communicator() = default;

bool SerialCommunicator::exchangesMessages() const
{
    return false;
}

Communicator::Request SerialCommunicator::startSend(const void*, std::size_t, int destination, int)
{
    throw Error("A single-process run has no process " + std::to_string(destination) + " to send to.");
}

void SerialCommunicator::wait(Request& request)
{
    request = noRequest;
}

void SerialCommunicator::receive(void*, std::size_t, int source, int)
{
    throw Error("A single-process run has no process " + std::to_string(source) + " to receive from.");
}

bool SerialCommunicator::probe(int, int&, std::size_t&)
{
    return false;
}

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
