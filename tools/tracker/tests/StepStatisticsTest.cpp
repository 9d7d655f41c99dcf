/*
 * Checks how timer records become seconds, report lines and log-map lines, and how the ranks of a
 * job gather their seconds on rank 0. Most records are built by hand, and a scripted communicator
 * plays one rank at a time, so the multi-rank cases run in a single process. The map from
 * gatherStepTimes holds one value per rank for each step and goes on to stepReportLines and
 * logMapLines; an empty map leaves out their per-rank parts. The last case takes its records from
 * TimerScope objects through the shared timer table.
 */
#include "tools/tracker/StepStatistics.h"

#include "tools/tracker/Communicator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro::tracker {
namespace {

TimerTableEntry stepRecord(const std::string& name, const char* key, std::int64_t total, std::uint64_t calls)
{
    TimerTableEntry record;
    record.name = name;
    record.hasDetail = key != nullptr;
    // A std::string must not be assigned from a null pointer, so a step without a key keeps an
    // empty detail and hasDetail false.
    if (key)
        record.detail = key;
    record.total = total;
    record.calls = calls;
    return record;
}

// A process of an MPI job for the gather: what it sends is recorded, what it
// receives comes from a script of whole messages.
class ScriptedCommunicator final : public Communicator
{
public:
    ScriptedCommunicator(int rank, int size) : m_rank(rank), m_size(size) {}
    bool exchangesMessages() const override { return true; }
    int rank() const override { return m_rank; }
    int size() const override { return m_size; }
    void broadcast(void*, std::size_t, int) override {}
    void barrier() override {}
    std::int64_t maximum(std::int64_t value) override { return value; }
    Request startSend(const void* data, std::size_t bytes, int destination, int tag) override
    {
        // The bytes are copied at once, so the checks still hold after the sender reuses or frees
        // its buffer.
        sent.push_back({destination, tag, std::string(static_cast<const char*>(data), bytes)});
        return static_cast<Request>(sent.size());
    }
    void wait(Request& request) override { request = noRequest; }
    void receive(void* data, std::size_t bytes, int source, int tag) override
    {
        // Throwing ends a gather that asks for too much; returning would leave the caller's buffer
        // unfilled.
        if (script.empty())
            throw std::runtime_error("nothing more to receive");
        const Message message = script.front();
        script.pop_front();
        EXPECT_EQ(message.peer, source);
        EXPECT_EQ(message.tag, tag);
        // The size must match before the copy, since memcpy trusts it for both buffers. ASSERT_EQ
        // returns from this function only, so after a mismatch the caller runs on with its data
        // untouched.
        ASSERT_EQ(message.bytes.size(), bytes);
        std::memcpy(data, message.bytes.data(), bytes);
    }
    bool probe(int, int&, std::size_t&) override { return false; }
    [[noreturn]] void abortRun(int) override { std::abort(); }

    struct Message
    {
        int peer;
        int tag;
        std::string bytes;
    };
    std::vector<Message> sent;
    std::deque<Message> script;

private:
    int m_rank;
    int m_size;
};

ScriptedCommunicator::Message countMessage(int source, std::int32_t count)
{
    return {source, 1, std::string(reinterpret_cast<const char*>(&count), sizeof count)};
}

ScriptedCommunicator::Message stepMessage(int source, const std::string& text, double seconds)
{
    // The message is a 1024-byte text field followed by an 8-byte double, 1032 in all. Zero
    // filling ends the text, which must fit the field because its length is not checked here.
    std::string bytes(1032, '\0');
    std::memcpy(bytes.data(), text.data(), text.size());
    std::memcpy(bytes.data() + 1024, &seconds, sizeof seconds);
    return {source, 1, bytes};
}

TEST(StepStatisticsTest, SecondsAreWholeMicrosecondsOfTheTicks)
{
    // A tick is 100 ns, and ticks short of a whole microsecond are dropped: 12,345,679 ticks give
    // 1,234,567 microseconds, and 19 ticks give 1.
    EXPECT_DOUBLE_EQ(stepSeconds(stepRecord("a", nullptr, 12'345'679, 1)), 1.234567);
    EXPECT_DOUBLE_EQ(stepSeconds(stepRecord("a", nullptr, 19, 1)), 1e-6);
    EXPECT_EQ(stepSeconds(stepRecord("a", nullptr, 9, 1)), 0.0);
}

TEST(StepStatisticsTest, SingleProcessReportsEndAfterTheCallsAndListOnlyKeyedSteps)
{
    const std::vector<TimerTableEntry> records = {stepRecord("Reading the deck", "Input", 12'345'679, 1),
                                                  stepRecord("Simulating particles", nullptr, 25'000'000, 3)};
    const std::vector<std::string> report = stepReportLines(records, {});
    ASSERT_EQ(report.size(), 2u);
    // The label is padded to 60 characters, of which "Reading the deck [Input]" takes 24. The
    // seconds are rounded to three decimals here, so 1.234567 prints as 1.235.
    EXPECT_EQ(report[0], ">>> " + std::string("Reading the deck [Input]") + std::string(60 - 24, ' ') +
                             " --        1.235s (       1 calls)\n");
    EXPECT_EQ(report[1], ">>> Simulating particles" + std::string(60 - 20, ' ') + " --        2.500s (       3 calls)\n");

    const std::vector<std::string> map = logMapLines(records, {});
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0], "  Runtime:Input" + std::string(30 - 13, ' ') + "        1.235 [s]\n");
}

TEST(StepStatisticsTest, RankZeroMergesEveryRankInOrderAndReportsItsOwnSteps)
{
    // Three processes: "Input" ran on 0 and 2, "Output" on 0 and 1, and
    // "Sorting" only on 1 and 2, so rank 0's reports leave it out.
    ScriptedCommunicator comm(0, 3);
    // Each rank's count must come directly before that many step messages, because receive only
    // ever takes the front of the script.
    comm.script = {countMessage(1, 2), stepMessage(1, "Output", 0.5), stepMessage(1, "Sorting", 4.0),
                   countMessage(2, 2), stepMessage(2, "Input", 2.25), stepMessage(2, "Sorting", 5.0)};
    const std::vector<TimerTableEntry> records = {stepRecord("Input", "Input", 10'000'000, 1),
                                                  stepRecord("Output", "Output", 30'000'000, 2)};
    const auto gathered = gatherStepTimes(comm, records);
    EXPECT_TRUE(comm.script.empty());
    EXPECT_TRUE(comm.sent.empty());
    ASSERT_EQ(gathered.size(), 3u);
    // The index is the rank, and a rank that never ran the step keeps 0.0: "Input" has 1.0 from
    // rank 0's own 10,000,000 ticks, nothing from rank 1 and 2.25 from rank 2.
    EXPECT_EQ(gathered.at("Input"), (std::vector<double>{1.0, 0.0, 2.25}));
    EXPECT_EQ(gathered.at("Output"), (std::vector<double>{3.0, 0.5, 0.0}));
    EXPECT_EQ(gathered.at("Sorting"), (std::vector<double>{0.0, 4.0, 5.0}));

    const std::vector<std::string> report = stepReportLines(records, gathered);
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0], ">>> " + std::string("Input [Input]") + std::string(60 - 13, ' ') +
                             " --        1.000s (       1 calls)  ||  MPI processes: [      1.000      0.000      2.250  ]\n");

    const std::vector<std::string> map = logMapLines(records, gathered);
    // Rank 0's two keyed steps give two plain lines, then two MPI lines in the same order, so the
    // MPI lines start at index 2.
    ASSERT_EQ(map.size(), 4u);
    EXPECT_EQ(map[2], "  Runtime:MPI:Input" + std::string(30 - 17, ' ') +
                          "        1.000,        0.000,        2.250 [s]\n");
    EXPECT_EQ(map[3].substr(0, 21), "  Runtime:MPI:Output ");
}

// A job of many processes: every rank's seconds and the line's end stay,
// however long the line gets.
TEST(StepStatisticsTest, LinesOfManyProcessesAreWhole)
{
    const int processes = 400;
    const std::vector<TimerTableEntry> records = {stepRecord("Input", "Input", 10'000'000, 1)};
    const std::map<std::string, std::vector<double>> gathered = {{"Input", std::vector<double>(processes, 1.5)}};

    const std::vector<std::string> report = stepReportLines(records, gathered);
    ASSERT_EQ(report.size(), 1u);
    // Each rank adds 11 characters, so 400 ranks need 4400 for the values alone, and a fixed line
    // buffer of a few kilobytes would cut the text.
    std::string ranks;
    for (int i = 0; i < processes; ++i)
        ranks += "     1.500 ";
    EXPECT_EQ(report[0], ">>> Input [Input]" + std::string(60 - 13, ' ') + " --        1.000s (       1 calls)" +
                             "  ||  MPI processes: [ " + ranks + " ]\n");

    const std::vector<std::string> map = logMapLines(records, gathered);
    ASSERT_EQ(map.size(), 2u);
    std::string values;
    for (int i = 0; i < processes; ++i)
        values += (i ? ", " : "") + std::string("       1.500");
    EXPECT_EQ(map[1], "  Runtime:MPI:Input" + std::string(30 - 17, ' ') + " " + values + " [s]\n");
}

TEST(StepStatisticsTest, OtherRanksSendTheirCountThenOneFieldPerStep)
{
    ScriptedCommunicator comm(2, 3);
    const std::string longText(1100, 'x');
    const std::vector<TimerTableEntry> records = {stepRecord("Input", "Input", 22'500'000, 1),
                                                  stepRecord(longText, nullptr, 10, 1)};
    // A rank other than 0 only sends, so its own map stays empty. The script is empty too, and any
    // receive would throw.
    EXPECT_TRUE(gatherStepTimes(comm, records).empty());
    ASSERT_EQ(comm.sent.size(), 3u);
    for (const auto& message : comm.sent) {
        EXPECT_EQ(message.peer, 0);
        EXPECT_EQ(message.tag, 1);
    }
    std::int32_t count = 0;
    ASSERT_EQ(comm.sent[0].bytes.size(), sizeof count);
    std::memcpy(&count, comm.sent[0].bytes.data(), sizeof count);
    EXPECT_EQ(count, 2);

    const std::string& first = comm.sent[1].bytes;
    ASSERT_EQ(first.size(), 1032u);
    // The explicit length 6 keeps the terminating zero in the expected string; without it the
    // literal would stop after "Input".
    EXPECT_EQ(first.substr(0, 6), std::string("Input\0", 6));
    EXPECT_EQ(first.substr(5, 1019), std::string(1019, '\0'));
    double seconds = 0.0;
    std::memcpy(&seconds, first.data() + 1024, sizeof seconds);
    EXPECT_DOUBLE_EQ(seconds, 2.25);
    // A text longer than the field is cut to it.
    EXPECT_EQ(comm.sent[2].bytes.substr(0, 1024), std::string(1024, 'x'));
}

TEST(StepStatisticsTest, SingleProcessGathersNothing)
{
    SerialCommunicator comm;
    EXPECT_TRUE(gatherStepTimes(comm, {stepRecord("Input", "Input", 10, 1)}).empty());
}

TEST(StepStatisticsTest, TimerScopesFeedTheSnapshotInNameOrder)
{
    // The timer table outlives a single test, so it is emptied first to keep steps timed earlier
    // out of the counts, and again at the end.
    clearTimerTable();
    // The scope is the whole loop body, so it is destroyed on each pass and adds three calls to
    // one record.
    for (int i = 0; i < 3; ++i)
        TimerScope scope("Reading the deck", "Input");
    { TimerScope scope("Unkeyed step"); }
    const std::vector<TimerTableEntry> records = timerTableSnapshot();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "Reading the deck");
    EXPECT_TRUE(records[0].hasDetail);
    EXPECT_EQ(records[0].detail, "Input");
    EXPECT_EQ(records[0].calls, 3u);
    EXPECT_FALSE(records[1].hasDetail);
    // Of the two records only the keyed one gets a log-map line.
    EXPECT_EQ(logMapLines(records, {}).size(), 1u);
    clearTimerTable();
}

}  // namespace
}  // namespace tessaro::tracker
