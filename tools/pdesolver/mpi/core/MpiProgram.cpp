/*
 * Runs a program body between MPI_Init and MPI_Finalize and turns its exceptions into an exit code
 * or the end of the whole job. The choice depends on the exception type, so the CollectiveError
 * handler must stand before the one for std::exception, its base.
 */
#include "tools/pdesolver/mpi/core/MpiProgram.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"

#include <mpi.h>

#include <exception>
#include <string>

namespace tessaro::pdesolver::mpi {

namespace {

[[noreturn]] void abortJob(const std::string& text)
{
    reportFatalError(text);
    MPI_Abort(MPI_COMM_WORLD, 1);
    std::terminate(); // MPI_Abort does not return
}

} // namespace

int runOnAllRanks(const std::function<int()>& body)
{
    try {
        return body();
    } catch (const CollectiveError& error) {
        reportFatalError(error.what());
        return 1;
    } catch (const std::exception& error) {
        abortJob(error.what());
    } catch (...) {
        abortJob("Unknown error\n");
    }
}

int runMpiProgram(int argc, char** argv, const std::function<int(int, char**)>& body)
{
    MPI_Init(&argc, &argv);
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    // Set before the body runs, so that its first log message already finds the rank.
    setLogRank(rank);
    const int code = runOnAllRanks([&] { return body(argc, argv); });
    MPI_Finalize();
    return code;
}

} // namespace tessaro::pdesolver::mpi
