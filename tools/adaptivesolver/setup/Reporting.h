#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessaro::Ramix {

// Thrown once a fatal error or a failed assertion has been printed and
// stored in "error.txt"; the program's main turns it into exit code 1.
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// When failed: prints "Error: " + message + "!", writes the bare message
// into a fresh "error.txt" in the working folder and throws FatalError.
// Reports of several threads are serialised: whole lines, one file.
void reportError(bool failed, const std::string& message);

// When failed: prints "Warning: " + message + "!" and appends the message
// to "warning.txt". Returns failed.
bool reportWarning(bool failed, const std::string& message);

// When failed: prints and stores the assertion text, then throws FatalError.
void assertFailed(bool failed, const std::string& expression);
// The same for a literal text, made into a string only on failure: the
// checks run per cell and face, where a string a call was a heap block
// allocated and freed each time.
inline void assertFailed(bool failed, const char* expression)
{
    if (failed) {
        assertFailed(true, std::string(expression));
    }
}

// Free bytes of the file system holding the path; 0 (after the warning
// "Disk space checking not available") when the query fails.
std::uint64_t freeDiskSpace(const std::string& path);
// False only when a free amount was obtained and it is below the need.
bool enoughDiskSpace(const std::string& path, std::uint64_t requiredBytes);

// Physical memory less the share in use: total - load x (total / 100).
std::uint64_t availableMemory(std::uint64_t totalBytes, std::uint64_t loadPercent);
// availableBytes 0 measures the machine; false only when the amount is
// known and below the need.
bool enoughMemory(std::uint64_t requiredBytes, std::uint64_t availableBytes);

}  // namespace tessaro::Ramix
