#pragma once

#include <string>

namespace tessaro::tracker {

class Communicator;

// The end of a failed run, called by the program's entry with the text of
// what it caught. With message exchange: "Proc <rank>: " + message goes to
// the logger's error channel (on rank 0 also into a fresh "error.txt"),
// every other rank appends its line to "error.txt", and the whole run is
// aborted with code 13. The single-process build writes the message alone and
// ends with code 1. The message is cut to 1023 characters. Does not return.
[[noreturn]] void reportTrackerError(Communicator& comm, const std::string& message);

}  // namespace tessaro::tracker
