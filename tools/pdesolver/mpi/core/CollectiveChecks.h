#pragma once

#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <exception>
#include <string>

namespace tessaro::pdesolver::mpi {

// Collective error check: when any process passes a non-zero failed, rank 0
// reports one line "Proc %d error: %s\n" per failing process with a non-empty
// message (rank order, report cut to 9999 characters) through logError, and
// every process throws CollectiveError, which its program's boundary turns
// into exit code 1. Returns on every process when none failed. Messages are
// cut to 1023 characters. rank is the calling process's rank.
void mpiCheckError(int rank, int failed, const char* format, ...) __attribute__((format(printf, 3, 4)));

// For a fault that every process has found alike (from reduced or broadcast
// values): rank 0 reports the text through logError and every process throws
// CollectiveError, with no communication.
[[noreturn]] void failOnEveryRank(int rank, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Collective: runs work on rank 0 alone (rank 0 reads and writes the files);
// an exception it throws there ends every process through mpiCheckError with
// its text, so that no process waits for rank 0 in a later collective.
template <typename F>
void onRootChecked(F&& work)
{
    int failed = 0;
    std::string message;
    if (worldRank() == 0) {
        try {
            work();
        } catch (const std::exception& e) {
            failed = 1;
            message = e.what();
        }
    }
    mpiCheckError(worldRank(), failed, "%s", message.c_str());
}

// Collective: whether path names an existing file as rank 0 sees it; the same
// answer on every process.
bool fileExistsOnRoot(const std::string& path);

} // namespace tessaro::pdesolver::mpi
