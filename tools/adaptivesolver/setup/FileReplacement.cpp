#include "tools/adaptivesolver/setup/FileReplacement.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace tessaro::Ramix {

std::string temporaryNameOf(const std::string& target) { return target + ".tmp"; }

bool replaceWithTemporary(const std::string& temporary, const std::string& target, bool written)
{
    if (written) {
        // A file system may accept the writes and fail only when it must
        // find the blocks it promised; the sync makes that a failure here.
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
        written = fd >= 0;
        if (written) {
            written = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
            written = ::close(fd) == 0 && written;
        }
    }
    if (written && std::rename(temporary.c_str(), target.c_str()) == 0) {
        return true;
    }
    std::remove(temporary.c_str());
    return false;
}

}  // namespace tessaro::Ramix
