#pragma once

#include <cstdint>
#include <string>

namespace tessaro::fft {

// The solver's process-group layer in its single-process form. Every function
// keeps the argument list of the message-passing operation it stands for and
// answers what a group of exactly one process would: rank 0, size 1, the
// whole grid as local slab; collectives leave their buffers as they are. The
// solver keeps calling these and branching on rank and size, so the branches
// that serve other processes are simply skipped.
//
// Handles are plain integers and always 0 here. Output handles and buffers
// that one process would not receive are left unwritten, so they keep the
// caller's previous contents. Called only outside parallel regions.

using MpiHandle = std::intptr_t;  // communicator, group, datatype, operation, request, status
using MpiAddress = std::intptr_t;

void mpiInitThread(int* argc, char*** argv, int required, int* provided);
void mpiFinalize();
int mpiRank();
int mpiSize();
// sizes[0] is the slice count; the local slab is [first, end). rank -1 means
// the calling process; it is ignored.
void localSlabRange(const std::uint64_t* sizes, std::uint64_t* first, std::uint64_t* end, int rank = -1);
int ownerRankOfSlice(std::uint64_t sliceCount, std::uint64_t slice);
void mpiBroadcastString(std::string* result, const std::string& name, int flag, int rank = -1);
void fftMpiInit();

// A null send buffer means "in place". With one process the receive buffer
// already holds the result.
void mpiAllReduce(const void* send, void* receive, int count, MpiHandle datatype, MpiHandle operation,
                  MpiHandle communicator);
void mpiBarrier(MpiHandle communicator);
// Not an operation of its own: this process's share of a scalar sum, summed
// over the processes by the in-place all-reduce above.
inline double summedOverProcesses(double share)
{
    mpiAllReduce(nullptr, &share, 1, 0, 0, 0);
    return share;
}
void mpiBroadcast(void* buffer, int count, MpiHandle datatype, int root, MpiHandle communicator);
void mpiIreduce(const void* send, void* receive, int count, MpiHandle datatype, MpiHandle operation, int root,
                MpiHandle communicator, MpiHandle* request);
void mpiIbarrier(MpiHandle communicator, MpiHandle* request);

void mpiSend(const void* buffer, int count, MpiHandle datatype, int destination, int tag, MpiHandle communicator);
void mpiSsend(const void* buffer, int count, MpiHandle datatype, int destination, int tag, MpiHandle communicator);
void mpiRecv(void* buffer, int count, MpiHandle datatype, int source, int tag, MpiHandle communicator,
             MpiHandle* status);
void mpiProbe(int source, int tag, MpiHandle communicator, MpiHandle* status);
void mpiIprobe(int source, int tag, MpiHandle communicator, int* flag, MpiHandle* status);
void mpiGetCount(const MpiHandle* status, MpiHandle datatype, int* count);
// The rank a probed or received message came from (the status's source
// field); with one process that is always this process.
void mpiStatusSource(const MpiHandle* status, int* source);
void mpiIsend(const void* buffer, int count, MpiHandle datatype, int destination, int tag, MpiHandle communicator,
              MpiHandle* request);
// The synchronous form: with several processes it completes only once the
// receiver has matched it, which the sparse exchange's termination rests on.
void mpiIssend(const void* buffer, int count, MpiHandle datatype, int destination, int tag, MpiHandle communicator,
               MpiHandle* request);
void mpiIrecv(void* buffer, int count, MpiHandle datatype, int source, int tag, MpiHandle communicator,
              MpiHandle* request);
void mpiTest(MpiHandle* request, int* flag, MpiHandle* status);
void mpiTestAll(int count, MpiHandle* requests, int* flag, MpiHandle* statuses);
void mpiWaitAll(int count, MpiHandle* requests, MpiHandle* statuses);

void mpiCommGroup(MpiHandle communicator, MpiHandle* group);
void mpiGroupRangeIncl(MpiHandle group, int rangeCount, int ranges[][3], MpiHandle* newGroup);
void mpiGroupTranslateRanks(MpiHandle group, int count, const int* ranks, MpiHandle otherGroup, int* translated);
void mpiCommCreateGroup(MpiHandle communicator, MpiHandle group, int tag, MpiHandle* newCommunicator);
void mpiGroupFree(MpiHandle* group);
void mpiCommFree(MpiHandle* communicator);
void mpiGetAddress(const void* location, MpiAddress* address);
void mpiTypeCreateStruct(int count, const int* blockLengths, const MpiAddress* displacements,
                         const MpiHandle* types, MpiHandle* newType);
void mpiTypeGetExtent(MpiHandle type, MpiAddress* lowerBound, MpiAddress* extent);
void mpiTypeCommit(MpiHandle* type);

}  // namespace tessaro::fft
