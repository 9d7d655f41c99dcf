/*
 * Wraps a tracker run in the start-up and shut-down of MPI, which is started only when it is not
 * yet running and finalised only in that case. In between, the message types and the communicator
 * live for the length of the run.
 */
#include "tools/tracker/MpiTrackerProgram.h"

#include "tools/tracker/MpiCommunicator.h"
#include "tools/tracker/ParticleTransferRecord.h"
#include "tools/tracker/TrajectoryRecorder.h"

#include <mpi.h>
#include <omp.h>

namespace tessaro::tracker {

namespace {

// The process-wide message types of particle and trajectory messages.
struct MessageTypes
{
    MessageTypes()
    {
        MPI_Type_contiguous(static_cast<int>(sizeof(ParticleTransferRecord)), MPI_CHAR, &transfer);
        MPI_Type_commit(&transfer);
        MPI_Type_contiguous(static_cast<int>(sizeof(TrajectoryPoint)), MPI_CHAR, &trajectory);
        MPI_Type_commit(&trajectory);
    }
    ~MessageTypes()
    {
        MPI_Type_free(&trajectory);
        MPI_Type_free(&transfer);
    }
    // A copy would free the same two types a second time.
    MessageTypes(const MessageTypes&) = delete;
    MessageTypes& operator=(const MessageTypes&) = delete;

    MPI_Datatype transfer = MPI_DATATYPE_NULL;
    MPI_Datatype trajectory = MPI_DATATYPE_NULL;
};

}  // namespace

int runMpiTrackerProgram(int argc, char** argv, const TrackerRun& run)
{
    int initialised = 0;
    MPI_Initialized(&initialised);
    if (!initialised)
        MPI_Init(&argc, &argv);
    int code = 0;
    {
        // The inner block ends both objects before MPI_Finalize: first the communicator, which
        // waits for its pending sends, then the types, which are freed.
        const MessageTypes types;
        omp_set_num_threads(1);
        MpiCommunicator comm;
        code = runTrackerEntry(argc, argv, comm, run);
    }
    if (!initialised)
        MPI_Finalize();
    return code;
}

}  // namespace tessaro::tracker
