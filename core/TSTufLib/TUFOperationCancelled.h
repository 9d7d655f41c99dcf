#pragma once

#include <stdexcept>

namespace tessaro {

// Raised when a progress callback asks a TUF transfer to stop. Callers catch it
// apart from other errors to discard what was loaded and pass the cancel on.
class TUFOperationCancelled : public std::runtime_error
{
public:
    TUFOperationCancelled();
};

}  // namespace tessaro
