#include "tools/tracker/MpiCommunicator.h"

#include "tools/tracker/TrackerError.h"

#include <mpi.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace tessaro::tracker {

namespace {

void checkMpi(int code, const char* operation)
{
    if (code != MPI_SUCCESS)
        throw Error(std::string("MPI call ") + operation + " failed with code " + std::to_string(code) + ".");
}

}  // namespace

MpiCommunicator::MpiCommunicator()
{
    checkMpi(MPI_Comm_rank(MPI_COMM_WORLD, &m_rank), "MPI_Comm_rank");
    checkMpi(MPI_Comm_size(MPI_COMM_WORLD, &m_size), "MPI_Comm_size");
}

int MpiCommunicator::rank() const
{
    return m_rank;
}

int MpiCommunicator::size() const
{
    return m_size;
}

void MpiCommunicator::broadcast(void* data, std::size_t bytes, int root)
{
    // MPI counts are int: large slices go in pieces.
    auto* p = static_cast<char*>(data);
    while (bytes > 0) {
        const std::size_t piece = bytes < static_cast<std::size_t>(INT_MAX) ? bytes : static_cast<std::size_t>(INT_MAX);
        checkMpi(MPI_Bcast(p, static_cast<int>(piece), MPI_BYTE, root, MPI_COMM_WORLD), "MPI_Bcast");
        p += piece;
        bytes -= piece;
    }
}

void MpiCommunicator::barrier()
{
    checkMpi(MPI_Barrier(MPI_COMM_WORLD), "MPI_Barrier");
}

std::int64_t MpiCommunicator::maximum(std::int64_t value)
{
    std::int64_t result = value;
    checkMpi(MPI_Allreduce(&value, &result, 1, MPI_INT64_T, MPI_MAX, MPI_COMM_WORLD), "MPI_Allreduce");
    return result;
}

void MpiCommunicator::abortRun(int code)
{
    MPI_Abort(MPI_COMM_WORLD, code);
    std::exit(code);
}

}  // namespace tessaro::tracker
