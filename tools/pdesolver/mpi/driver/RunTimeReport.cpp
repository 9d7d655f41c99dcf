#include "tools/pdesolver/mpi/driver/RunTimeReport.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

namespace {

constexpr int runTimeTag = 1;
constexpr std::size_t nameBytes = 1024;
constexpr std::size_t recordBytes = nameBytes + sizeof(double);

std::string formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A run-time line of any length: the values of many processes outgrow a
// fixed buffer.
std::string runTimeLine(const std::string& label, const std::string& values)
{
    const int length = std::snprintf(nullptr, 0, "  %-30s %s [s]\n", label.c_str(), values.c_str());
    std::vector<char> line(static_cast<std::size_t>(length) + 1);
    std::snprintf(line.data(), line.size(), "  %-30s %s [s]\n", label.c_str(), values.c_str());
    return line.data();
}

} // namespace

GatheredTimes gatherRunTimes(const std::vector<TimingRow>& own)
{
    const int rank = worldRank();
    const int size = worldSize();
    GatheredTimes gathered;
    if (rank != 0) {
        int count = static_cast<int>(own.size());
        MPI_Send(&count, 1, MPI_INT, 0, runTimeTag, MPI_COMM_WORLD);
        std::array<char, recordBytes> record{};
        for (const TimingRow& row : own) {
            record.fill(0);
            std::memcpy(record.data(), row.name.data(), std::min(row.name.size(), nameBytes));
            std::memcpy(record.data() + nameBytes, &row.seconds, sizeof(double));
            MPI_Send(record.data(), static_cast<int>(recordBytes), MPI_BYTE, 0, runTimeTag, MPI_COMM_WORLD);
        }
        return gathered;
    }
    const auto blank = std::vector<double>(static_cast<std::size_t>(size), 0.0);
    for (const TimingRow& row : own)
        gathered.try_emplace(row.name, blank).first->second[0] = row.seconds;
    std::array<char, recordBytes> record{};
    for (int r = 1; r < size; ++r) {
        int count = 0;
        MPI_Recv(&count, 1, MPI_INT, r, runTimeTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        for (int i = 0; i < count; ++i) {
            MPI_Recv(record.data(), static_cast<int>(recordBytes), MPI_BYTE, r, runTimeTag, MPI_COMM_WORLD,
                     MPI_STATUS_IGNORE);
            // A name of 1024 characters arrives without its terminator.
            const std::string name(record.data(), strnlen(record.data(), nameBytes));
            double seconds = 0.0;
            std::memcpy(&seconds, record.data() + nameBytes, sizeof(double));
            gathered.try_emplace(name, blank).first->second[static_cast<std::size_t>(r)] = seconds;
        }
    }
    return gathered;
}

std::string runTimeLines(const std::vector<TimingRow>& own)
{
    std::string text;
    for (const TimingRow& row : own) {
        if (row.label)
            text += runTimeLine("Runtime:" + *row.label, formatted("%12.3f", row.seconds));
    }
    const GatheredTimes gathered = gatherRunTimes(own);
    if (gathered.empty())
        return text;
    for (const TimingRow& row : own) {
        if (!row.label)
            continue;
        std::string values;
        if (const auto it = gathered.find(row.name); it != gathered.end()) {
            for (std::size_t r = 0; r < it->second.size(); ++r)
                values += (r ? ", " : "") + formatted("%12.3f", it->second[r]);
        }
        text += runTimeLine("Runtime:MPI:" + *row.label, values);
    }
    return text;
}

std::string profilingTable(const std::vector<TimingRow>& own)
{
    const GatheredTimes gathered = gatherRunTimes(own);
    std::string text;
    for (const TimingRow& row : own) {
        std::string name = row.name;
        if (row.label)
            name += " [" + *row.label + "]";
        std::string suffix;
        if (!gathered.empty()) {
            suffix = "  ||  MPI processes: [ ";
            if (const auto it = gathered.find(row.name); it != gathered.end())
                for (double seconds : it->second)
                    suffix += formatted("%10.3f", seconds) + " ";
            suffix += " ]";
        }
        std::vector<char> line(name.size() + suffix.size() + 128);
        std::snprintf(line.data(), line.size(), ">>> %-60s -- %12.3fs (%8llu calls)%s\n", name.c_str(), row.seconds,
                      static_cast<unsigned long long>(row.calls), suffix.c_str());
        text += line.data();
    }
    return text;
}

void printRunTimeLines(const std::vector<TimingRow>& own)
{
    const std::string text = runTimeLines(own);
    if (!text.empty())
        logMessage("%s", text.c_str());
}

void printProfilingTable(const std::vector<TimingRow>& own)
{
    const std::string text = profilingTable(own);
    // One line at a time: the debug level marks each line it prints.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1);
        logDebug("%s", text.substr(start, end + 1 - start).c_str());
        start = end + 1;
    }
}

void printRunTimeLines()
{
    withTimingTable([](const std::vector<TimingRow>& own) { printRunTimeLines(own); });
}

void printProfilingTable()
{
    withTimingTable([](const std::vector<TimingRow>& own) { printProfilingTable(own); });
}

} // namespace tessaro::pdesolver::mpi
