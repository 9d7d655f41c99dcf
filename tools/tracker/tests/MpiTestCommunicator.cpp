/*
 * Hands tests that ask for a communicator an MpiCommunicator, owned by the caller.
 */
#include "tools/tracker/tests/TestCommunicator.h"

#include "tools/tracker/MpiCommunicator.h"

namespace tessaro::tracker {

std::unique_ptr<Communicator> makeTestCommunicator()
{
    return std::make_unique<MpiCommunicator>();
}

}  // namespace tessaro::tracker
