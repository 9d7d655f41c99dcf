/*
 * Turns an error found on some or all processes into a CollectiveError on each of them, with the
 * text logged on rank 0. The check first reduces the failure flags, so a run without errors costs
 * one small collective; after a failure the fixed-length messages are gathered and joined. The
 * file query uses the same principle: rank 0 looks and the others take its answer.
 */
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace tessaro::pdesolver::mpi {

CollectiveError::~CollectiveError() = default;

namespace {

constexpr std::size_t messageLength = 1024;
constexpr std::size_t reportLength = 9999;

} // namespace

void mpiCheckError(int rank, int failed, const char* format, ...)
{
    int failures = 0;
    // Reduced to 0 or 1 so that the sum counts processes: raw values such as 1 and -1 would cancel
    // to 0 and hide both failures.
    int local = failed != 0 ? 1 : 0;
    MPI_Allreduce(&local, &failures, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    if (failures == 0)
        return;

    // Zero-filled, so a process without a failure sends an empty text, which rank 0 skips.
    char message[messageLength] = {};
    if (failed != 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, messageLength, format, args);
        va_end(args);
    }
    const int processCount = worldSize();
    std::vector<char> all;
    if (rank == 0)
        all.resize(messageLength * static_cast<std::size_t>(processCount));
    MPI_Gather(message, static_cast<int>(messageLength), MPI_CHAR, all.data(), static_cast<int>(messageLength),
               MPI_CHAR, 0, MPI_COMM_WORLD);

    if (rank != 0)
        throw CollectiveError(std::string(message));

    std::string report;
    for (int i = 0; i < processCount; ++i) {
        const char* text = all.data() + messageLength * static_cast<std::size_t>(i);
        if (text[0] == '\0')
            continue;
        char line[messageLength + 32];
        std::snprintf(line, sizeof line, "Proc %d error: %s\n", i, text);
        // A line that does not fit is left out whole and the loop goes on: at 9900 characters a
        // 200-character line is skipped, but a later one of 60 still goes in.
        if (report.size() + std::char_traits<char>::length(line) > reportLength)
            continue;
        report += line;
    }
    // With exit on error off logError only writes; the processes still end.
    try {
        logError("%s", report.c_str());
    } catch (const FatalError& error) {
        throw CollectiveError(std::string(error.what()));
    }
    throw CollectiveError(report);
}

void failOnEveryRank(int rank, const char* format, ...)
{
    char text[messageLength] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, messageLength, format, args);
    va_end(args);
    if (rank != 0)
        throw CollectiveError(std::string(text));
    try {
        logError("%s", text);
    } catch (const FatalError& error) {
        throw CollectiveError(std::string(error.what()));
    }
    throw CollectiveError(std::string(text));
}

bool fileExistsOnRoot(const std::string& path)
{
    int exists = 0;
    if (worldRank() == 0) {
        // With the error code a failed query gives false instead of throwing, so rank 0 still
        // reaches the broadcast the others wait in.
        std::error_code ec;
        exists = std::filesystem::is_regular_file(path, ec) ? 1 : 0;
    }
    MPI_Bcast(&exists, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return exists != 0;
}

} // namespace tessaro::pdesolver::mpi
