#pragma once

#include "core/errors/Error.h"

namespace tessaro {

// A fatal error of a console program, raised by logError of the logger. Its
// message is the exact text the program reports (line end included); it
// unwinds to the program's entry, which writes it to standard error, the log
// file and "error.txt" and ends with exit code 1. Nothing below the entry
// catches it, so destructors run and half-written files are discarded.
class FatalError : public Error
{
public:
    using Error::Error;
    ~FatalError() override;
};

} // namespace tessaro
