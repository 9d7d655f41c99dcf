/*
 * Turns the process's timer table into two text reports, one at debug level and one at message
 * level. Each print function takes its own snapshot, passes it through gatherStepTimes and formats
 * the outcome line by line. In the gathering, ranks above 0 only send and rank 0 only receives,
 * one source after the other, so both sides must keep the same order: first a count, then that
 * many fixed-size records.
 */
#include "tools/tracker/StepStatistics.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/tracker/Communicator.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tessaro::tracker {

namespace {

// Counts and records travel under the same tag, so only their order tells rank 0 which is which.
constexpr int stepTimesTag = 1;
// A step's message text in a zero-filled field, then its seconds.
constexpr std::size_t stepTextBytes = 1024;
constexpr std::size_t stepMessageBytes = stepTextBytes + sizeof(double);

}  // namespace

double stepSeconds(const TimerTableEntry& record)
{
    // The division comes before the conversion and drops the last 100-ns digit: a total of
    // 12345678 becomes 1234567 microseconds, or 1.234567 s.
    return static_cast<double>(record.total / 10) * 1e-6;
}

std::map<std::string, std::vector<double>> gatherStepTimes(Communicator& comm,
                                                           const std::vector<TimerTableEntry>& records)
{
    std::map<std::string, std::vector<double>> gathered;
    if (!comm.exchangesMessages())
        return gathered;
    const int processes = comm.size();
    if (comm.rank() > 0) {
        const std::int32_t count = static_cast<std::int32_t>(records.size());
        Communicator::Request request = comm.startSend(&count, sizeof count, 0, stepTimesTag);
        // A send is waited for before its request variable is reused and before the buffer it
        // reads from goes out of scope.
        comm.wait(request);
        for (const TimerTableEntry& record : records) {
            char message[stepMessageBytes] = {};
            // Longer names are cut to 1024 bytes. A name that fills the field leaves no
            // terminating zero, which is why rank 0 measures the text with strnlen.
            std::memcpy(message, record.name.data(), std::min(record.name.size(), stepTextBytes));
            const double seconds = stepSeconds(record);
            std::memcpy(message + stepTextBytes, &seconds, sizeof seconds);
            request = comm.startSend(message, sizeof message, 0, stepTimesTag);
            comm.wait(request);
        }
        return gathered;
    }
    for (const TimerTableEntry& record : records) {
        std::vector<double> seconds(static_cast<std::size_t>(processes), 0.0);
        // Slot 0 is rank 0's own time; the other slots stay 0 unless a record arrives from that
        // rank.
        seconds[0] = stepSeconds(record);
        gathered.emplace(record.name, std::move(seconds));
    }
    for (int source = 1; source < processes; ++source) {
        std::int32_t count = 0;
        comm.receive(&count, sizeof count, source, stepTimesTag);
        for (std::int32_t m = 0; m < count; ++m) {
            char message[stepMessageBytes];
            comm.receive(message, sizeof message, source, stepTimesTag);
            const std::string text(message, strnlen(message, stepTextBytes));
            double seconds = 0.0;
            std::memcpy(&seconds, message + stepTextBytes, sizeof seconds);
            // An existing entry is left as it is and only the source's slot is written. With three
            // processes, a step that only rank 2 ran, for 1.5 s, ends as 0, 0, 1.5.
            auto [it, inserted] = gathered.try_emplace(text, std::vector<double>(static_cast<std::size_t>(processes), 0.0));
            it->second[static_cast<std::size_t>(source)] = seconds;
        }
    }
    return gathered;
}

std::vector<std::string> stepReportLines(const std::vector<TimerTableEntry>& records,
                                         const std::map<std::string, std::vector<double>>& gathered)
{
    std::vector<std::string> lines;
    // Lines follow the order of the records, so a step that only other ranks ran is in the map but
    // gets no line.
    for (const TimerTableEntry& record : records) {
        std::string text = record.name;
        if (record.hasDetail)
            text += " [" + record.detail + "]";
        std::string suffix;
        if (!gathered.empty()) {
            suffix = "  ||  MPI processes: [ ";
            if (auto it = gathered.find(record.name); it != gathered.end())
                for (double seconds : it->second)
                    suffix += formattedText("%10.3f", seconds) + " ";
            suffix += " ]";
        }
        lines.push_back(formattedText(">>> %-60s -- %12.3fs (%8llu calls)%s\n", text.c_str(), stepSeconds(record),
                                static_cast<unsigned long long>(record.calls), suffix.c_str()));
    }
    return lines;
}

std::vector<std::string> logMapLines(const std::vector<TimerTableEntry>& records,
                                     const std::map<std::string, std::vector<double>>& gathered)
{
    std::vector<std::string> lines;
    for (const TimerTableEntry& record : records) {
        if (!record.hasDetail)
            continue;
        const std::string key = "Runtime:" + record.detail;
        lines.push_back(formattedText("  %-30s %12.3f [s]\n", key.c_str(), stepSeconds(record)));
    }
    if (gathered.empty())
        return lines;
    // A second pass keeps the "Runtime:MPI:" lines together behind all "Runtime:" lines.
    for (const TimerTableEntry& record : records) {
        if (!record.hasDetail)
            continue;
        std::string values;
        if (auto it = gathered.find(record.name); it != gathered.end())
            for (std::size_t i = 0; i < it->second.size(); ++i)
                values += (i ? ", " : "") + formattedText("%12.3f", it->second[i]);
        const std::string key = "Runtime:MPI:" + record.detail;
        lines.push_back(formattedText("  %-30s %s [s]\n", key.c_str(), values.c_str()));
    }
    return lines;
}

void printStepReport(Communicator& comm)
{
    const std::vector<TimerTableEntry> records = timerTableSnapshot();
    const auto gathered = gatherStepTimes(comm, records);
    // The lines carry their own newline and are printed through "%s", so a percent sign in a step
    // name is not read as a format.
    for (const std::string& line : stepReportLines(records, gathered))
        logDebug("%s", line.c_str());
}

void printLogMap(Communicator& comm)
{
    const std::vector<TimerTableEntry> records = timerTableSnapshot();
    // Both halves of the block come from one snapshot; the exchange is made
    // by every process even though only rank 0 prints its result.
    std::vector<std::string> lines = logMapLines(records, {});
    const auto gathered = gatherStepTimes(comm, records);
    // The new list holds both halves of the block, so it replaces the first one. Ranks above 0 got
    // an empty map and keep the plain lines.
    if (!gathered.empty())
        lines = logMapLines(records, gathered);
    for (const std::string& line : lines)
        logMessage("%s", line.c_str());
}

}  // namespace tessaro::tracker
