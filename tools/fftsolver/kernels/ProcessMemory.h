#pragma once

#include <cstdint>
#include <string>

namespace tessaro::fft {

// The process's current working set (resident pages times the page size),
// read from the second field of "/proc/self/statm". 0 when the file cannot
// be read or parsed: the runtime report that prints it never fails.
std::uint64_t workingSetBytes();

// The same from a statm text; exposed so the parsing can be checked.
std::uint64_t workingSetBytesFromStatm(const std::string& statm, std::uint64_t pageSize);

}  // namespace tessaro::fft
