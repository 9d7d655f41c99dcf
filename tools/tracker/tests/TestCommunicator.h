#pragma once

#include "tools/tracker/Communicator.h"

#include <memory>

namespace tessaro::tracker {

// The communicator of the test executable: serial in the serial tests, the
// world communicator in the MPI tests.
std::unique_ptr<Communicator> makeTestCommunicator();

}  // namespace tessaro::tracker
