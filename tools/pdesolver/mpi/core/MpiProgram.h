#pragma once

#include <functional>

namespace tessaro::pdesolver::mpi {

// The boundary of a rank of an MPI program: runs body and returns its exit
// code. A CollectiveError (raised on every process alike) is reported (rank 0
// writes the console and "error.txt") and gives 1, so the caller can still
// finalise MPI. Any other exception may be raised on this process alone: it is
// reported, and the job ends through MPI_Abort(MPI_COMM_WORLD, 1) so that no
// process waits for this one in a collective.
int runOnAllRanks(const std::function<int()>& body);

// A program's main: MPI_Init, the logger's rank, runOnAllRanks, MPI_Finalize.
int runMpiProgram(int argc, char** argv, const std::function<int(int, char**)>& body);

} // namespace tessaro::pdesolver::mpi
