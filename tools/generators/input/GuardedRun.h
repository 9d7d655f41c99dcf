#pragma once

#include <functional>

namespace tessaro {

// Runs a console generator's body and turns every exception into the fatal
// report of the logger (console text, "error.txt", exit code 1), each named
// by the program's word: "<word> error: not enough memory!", "<word> error:
// <what>", "<word> error: unknown failure". A FatalError is reported as it
// stands. The body's own result is returned when it ends normally.
int runGuarded(const char* programWord, const std::function<int()>& body);

}  // namespace tessaro
