#pragma once

#include <QProcess>

#include <csignal>

#include <sys/resource.h>

namespace tessaro::testing {

// Starts the process with a file-size limit of bytes, as a full disk would
// stop it: a write past the limit fails with EFBIG instead of raising
// SIGXFSZ, so the program sees the failed write and must report it.
inline void limitFileSize(QProcess& process, rlim_t bytes)
{
    process.setChildProcessModifier([bytes] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    });
}

}  // namespace tessaro::testing
