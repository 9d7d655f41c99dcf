/*
 * Carries byte messages, collective calls and the abort of a run over MPI_COMM_WORLD. Sends are
 * non-blocking: startSend files the MPI handle in a map under a number, and wait or the destructor
 * completes it, so the caller's data must stay unchanged until then. A receiver asks probe for
 * sender and size first and then calls receive with exactly that size. Failed calls become an
 * Error through checkMpi, except in the destructor and abortRun.
 */
#include "tools/tracker/MpiCommunicator.h"

#include "tools/tracker/Error.h"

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

// Ids count up from 0 and are not reused, so an id already waited for is simply not found.
struct MpiCommunicator::Pending
{
    std::map<Request, MPI_Request> requests;
    Request next = 0;
};

MpiCommunicator::MpiCommunicator() : m_pending(std::make_unique<Pending>())
{
    checkMpi(MPI_Comm_rank(MPI_COMM_WORLD, &m_rank), "MPI_Comm_rank");
    checkMpi(MPI_Comm_size(MPI_COMM_WORLD, &m_size), "MPI_Comm_size");
}

MpiCommunicator::~MpiCommunicator()
{
    // The result is not checked, since an exception leaving a destructor would end the program.
    // MPI must still be running here.
    for (auto& entry : m_pending->requests)
        MPI_Wait(&entry.second, MPI_STATUS_IGNORE);
}

bool MpiCommunicator::exchangesMessages() const
{
    return true;
}

Communicator::Request MpiCommunicator::startSend(const void* data, std::size_t bytes, int destination, int tag)
{
    if (bytes > static_cast<std::size_t>(INT_MAX))
        throw Error("A message of " + std::to_string(bytes) + " bytes is too large for one send.");
    MPI_Request request = MPI_REQUEST_NULL;
    checkMpi(MPI_Isend(data, static_cast<int>(bytes), MPI_BYTE, destination, tag, MPI_COMM_WORLD, &request),
             "MPI_Isend");
    const Request id = m_pending->next++;
    m_pending->requests.emplace(id, request);
    return id;
}

void MpiCommunicator::wait(Request& request)
{
    // The id is reset and the entry erased before MPI_Wait, so a wait that throws leaves nothing
    // for the destructor to wait on again; an unknown id returns at once.
    auto it = m_pending->requests.find(request);
    request = noRequest;
    if (it == m_pending->requests.end())
        return;
    MPI_Request handle = it->second;
    m_pending->requests.erase(it);
    checkMpi(MPI_Wait(&handle, MPI_STATUS_IGNORE), "MPI_Wait");
}

void MpiCommunicator::receive(void* data, std::size_t bytes, int source, int tag)
{
    if (bytes > static_cast<std::size_t>(INT_MAX))
        throw Error("A message of " + std::to_string(bytes) + " bytes is too large for one receive.");
    MPI_Status status;
    checkMpi(MPI_Recv(data, static_cast<int>(bytes), MPI_BYTE, source, tag, MPI_COMM_WORLD, &status), "MPI_Recv");
    // A shorter message completes without an MPI error, so the received length is compared with
    // the requested one.
    int count = 0;
    checkMpi(MPI_Get_count(&status, MPI_BYTE, &count), "MPI_Get_count");
    if (static_cast<std::size_t>(count) != bytes)
        throw Error("Expected a message of " + std::to_string(bytes) + " bytes from process " + std::to_string(source) +
                    " but received " + std::to_string(count) + ".");
}

bool MpiCommunicator::probe(int tag, int& source, std::size_t& bytes)
{
    int waiting = 0;
    MPI_Status status;
    checkMpi(MPI_Iprobe(MPI_ANY_SOURCE, tag, MPI_COMM_WORLD, &waiting, &status), "MPI_Iprobe");
    if (!waiting)
        return false;
    int count = 0;
    checkMpi(MPI_Get_count(&status, MPI_BYTE, &count), "MPI_Get_count");
    source = status.MPI_SOURCE;
    bytes = static_cast<std::size_t>(count);
    return true;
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
    // Each piece is a collective call of its own, so all processes must pass the same bytes and
    // root. 5,000,000,000 bytes go as two pieces of 2,147,483,647 and one of 705,032,706; zero
    // bytes make no call.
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
    // MPI_Abort is not declared as never returning; the exit keeps the noreturn promise.
    std::exit(code);
}

}  // namespace tessaro::tracker
