/*
 * Supplies tests with a new SerialCommunicator, owned by the caller.
 */
#include "tools/tracker/tests/TestCommunicator.h"

namespace tessaro::tracker {

std::unique_ptr<Communicator> makeTestCommunicator()
{
    return std::make_unique<SerialCommunicator>();
}

}  // namespace tessaro::tracker
