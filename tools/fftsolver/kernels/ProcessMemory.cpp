/*
 * Reads the resident page count from the Linux proc file system and turns it into bytes: one
 * function fetches the line and the page size, the other parses and multiplies.
 */
#include "tools/fftsolver/kernels/ProcessMemory.h"

#include <fstream>
#include <limits>
#include <sstream>

#include <unistd.h>

namespace tessaro::fft {

std::uint64_t workingSetBytesFromStatm(const std::string& statm, std::uint64_t pageSize)
{
    // statm: size resident shared text lib data dt, all in pages.
    std::istringstream in(statm);
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    if (!(in >> size >> resident))
        return 0;
    // Dividing the limit keeps the test itself from wrapping, and the zero check comes first to
    // keep the division defined.
    if (pageSize != 0 && resident > std::numeric_limits<std::uint64_t>::max() / pageSize)
        return 0;
    return resident * pageSize;
}

std::uint64_t workingSetBytes()
{
    std::ifstream file("/proc/self/statm");
    if (!file)
        return 0;
    std::string line;
    std::getline(file, line);
    // sysconf gives -1 on failure, which the cast below would turn into a huge page size.
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return 0;
    return workingSetBytesFromStatm(line, static_cast<std::uint64_t>(pageSize));
}

}  // namespace tessaro::fft
