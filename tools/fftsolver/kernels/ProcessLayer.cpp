/*
 * Stands in for message passing with constants and empty bodies: rank and size queries give fixed
 * answers, completion tests report done at once, and transfers, collectives and group calls do
 * nothing. No state is kept between calls, so none depends on an earlier one, not even on the
 * initialisation. A caller must not rely on an output that is left unwritten here.
 */
#include "tools/fftsolver/kernels/ProcessLayer.h"

namespace tessaro::fft {

void mpiInitThread(int*, char***, int, int* provided)
{
    // A null pointer is accepted; otherwise 0 is reported whatever level was asked for.
    if (provided)
        *provided = 0;
}

void mpiFinalize() {}

int mpiRank()
{
    return 0;
}

int mpiSize()
{
    return 1;
}

// With sizes[0] = 64 the slab is [0, 64); with 0 it is empty.
void localSlabRange(const std::uint64_t* sizes, std::uint64_t* first, std::uint64_t* end, int)
{
    *first = 0;
    *end = sizes[0];
}

int ownerRankOfSlice(std::uint64_t, std::uint64_t)
{
    return 0;
}

void mpiBroadcastString(std::string* result, const std::string& name, int, int)
{
    *result = name;
}

void fftMpiInit() {}

// Nothing is copied from send, so the result is in receive only if the caller's own values are
// already there.
void mpiAllReduce(const void*, void*, int, MpiHandle, MpiHandle, MpiHandle) {}
void mpiBarrier(MpiHandle) {}
void mpiBroadcast(void*, int, MpiHandle, int, MpiHandle) {}
void mpiIreduce(const void*, void*, int, MpiHandle, MpiHandle, int, MpiHandle, MpiHandle*) {}
void mpiIbarrier(MpiHandle, MpiHandle*) {}

void mpiSend(const void*, int, MpiHandle, int, int, MpiHandle) {}
void mpiSsend(const void*, int, MpiHandle, int, int, MpiHandle) {}
void mpiRecv(void*, int, MpiHandle, int, int, MpiHandle, MpiHandle*) {}
void mpiProbe(int, int, MpiHandle, MpiHandle*) {}

// A caller that waits for a message goes on at once; the two getters below then give it a count of
// 0 and source 0.
void mpiIprobe(int, int, MpiHandle, int* flag, MpiHandle*)
{
    *flag = 1;
}

void mpiGetCount(const MpiHandle*, MpiHandle, int* count)
{
    *count = 0;
}

void mpiStatusSource(const MpiHandle*, int* source)
{
    *source = 0;
}

void mpiIsend(const void*, int, MpiHandle, int, int, MpiHandle, MpiHandle*) {}
void mpiIssend(const void*, int, MpiHandle, int, int, MpiHandle, MpiHandle*) {}
void mpiIrecv(void*, int, MpiHandle, int, int, MpiHandle, MpiHandle*) {}

// Reports completion without touching the request or the status.
void mpiTest(MpiHandle*, int* flag, MpiHandle*)
{
    *flag = 1;
}

void mpiTestAll(int, MpiHandle*, int* flag, MpiHandle*)
{
    *flag = 1;
}

void mpiWaitAll(int, MpiHandle*, MpiHandle*) {}

void mpiCommGroup(MpiHandle, MpiHandle*) {}
void mpiGroupRangeIncl(MpiHandle, int, int[][3], MpiHandle*) {}
void mpiGroupTranslateRanks(MpiHandle, int, const int*, MpiHandle, int*) {}
void mpiCommCreateGroup(MpiHandle, MpiHandle, int, MpiHandle*) {}
void mpiGroupFree(MpiHandle*) {}
void mpiCommFree(MpiHandle*) {}

// Keeps the address as an integer, so the difference of two of them is a displacement in bytes.
void mpiGetAddress(const void* location, MpiAddress* address)
{
    *address = reinterpret_cast<MpiAddress>(location);
}

void mpiTypeCreateStruct(int, const int*, const MpiAddress*, const MpiHandle*, MpiHandle*) {}
void mpiTypeGetExtent(MpiHandle, MpiAddress*, MpiAddress*) {}
void mpiTypeCommit(MpiHandle*) {}

}  // namespace tessaro::fft
