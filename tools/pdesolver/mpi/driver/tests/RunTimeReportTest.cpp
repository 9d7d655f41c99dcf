#include "tools/pdesolver/mpi/driver/RunTimeReport.h"

#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

const std::string longName(1024, 'n'); // arrives without a terminator

// Rank r: "A" everywhere, "B" (no label) on rank 0 only, "C" on the others
// only, "D" on rank 0 and the last rank, the 1024-character name everywhere.
std::vector<TimingRow> rowsOf(int r, int size)
{
    std::vector<TimingRow> rows;
    rows.push_back({"A", "LA", r + 1.5, std::uint64_t(r + 1)});
    if (r == 0)
        rows.push_back({"B", std::nullopt, 2.0, 4});
    if (r > 0)
        rows.push_back({"C", "LC", 7.0, 1});
    if (r == 0 || (size > 1 && r == size - 1))
        rows.push_back({"D", "LD", 0.25 * (r + 1), 2});
    rows.push_back({longName, std::nullopt, 3.0, 1});
    return rows;
}

std::string f(const char* format, double v)
{
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

TEST(RunTimeReportTest, RootGathersEveryProcessesSecondsByName)
{
    const int rank = worldRank();
    const int size = worldSize();
    const GatheredTimes gathered = gatherRunTimes(rowsOf(rank, size));
    if (rank != 0) {
        EXPECT_TRUE(gathered.empty());
        return;
    }
    std::vector<double> a, c, d(static_cast<std::size_t>(size), 0.0), b(static_cast<std::size_t>(size), 0.0);
    for (int r = 0; r < size; ++r) {
        a.push_back(r + 1.5);
        c.push_back(r == 0 ? 0.0 : 7.0);
    }
    b[0] = 2.0;
    d[0] = 0.25;
    d.back() = 0.25 * size;
    GatheredTimes expected = {{"A", a}, {"B", b}, {"D", d}, {longName, std::vector<double>(std::size_t(size), 3.0)}};
    if (size > 1)
        expected["C"] = c;
    EXPECT_EQ(gathered, expected);
}

TEST(RunTimeReportTest, LinesShowOwnLabelsAndOnRootEveryProcess)
{
    const int rank = worldRank();
    const int size = worldSize();
    const std::vector<TimingRow> rows = rowsOf(rank, size);
    std::string expected;
    char line[256];
    for (const TimingRow& row : rows)
        if (row.label) {
            std::snprintf(line, sizeof line, "  %-30s %12.3f [s]\n", ("Runtime:" + *row.label).c_str(), row.seconds);
            expected += line;
        }
    if (rank == 0) {
        std::string a, d;
        for (int r = 0; r < size; ++r) {
            a += (r ? ", " : "") + f("%12.3f", r + 1.5);
            d += (r ? ", " : "") + f("%12.3f", r == 0 ? 0.25 : (r == size - 1 ? 0.25 * size : 0.0));
        }
        expected += "  Runtime:MPI:LA                " + std::string(" ") + a + " [s]\n";
        expected += "  Runtime:MPI:LD                " + std::string(" ") + d + " [s]\n";
    }
    EXPECT_EQ(runTimeLines(rows), expected);
}

TEST(RunTimeReportTest, LinesOfAnyLengthStayWhole)
{
    const int rank = worldRank();
    const int size = worldSize();
    // As long as the line of a run on a few hundred processes.
    const std::string label(3000, 'L');
    const std::vector<TimingRow> rows = {{"A", label, rank + 1.0, 1}};
    std::string expected = "  Runtime:" + label + " " + f("%12.3f", rank + 1.0) + " [s]\n";
    if (rank == 0) {
        std::string values;
        for (int r = 0; r < size; ++r)
            values += (r ? ", " : "") + f("%12.3f", r + 1.0);
        expected += "  Runtime:MPI:" + label + " " + values + " [s]\n";
    }
    EXPECT_EQ(runTimeLines(rows), expected);
}

TEST(RunTimeReportTest, ProfilingTableHasEveryEntryWithProcessSecondsOnRoot)
{
    const int rank = worldRank();
    const int size = worldSize();
    const std::string table = profilingTable(rowsOf(rank, size));
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < table.size();) {
        const std::size_t end = table.find('\n', start);
        lines.push_back(table.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), rowsOf(rank, size).size());
    if (rank != 0) {
        EXPECT_EQ(lines[0], ">>> " + std::string("A [LA]") + std::string(54, ' ') + " -- " + f("%12.3f", rank + 1.5) +
                                "s (       " + std::to_string(rank + 1) + " calls)");
        return;
    }
    std::string processes = "  ||  MPI processes: [ ";
    for (int r = 0; r < size; ++r)
        processes += f("%10.3f", r == 0 ? 2.0 : 0.0) + " ";
    processes += " ]";
    EXPECT_EQ(lines[1], ">>> B" + std::string(59, ' ') + " -- " + f("%12.3f", 2.0) + "s (       4 calls)" + processes);
}

} // namespace
} // namespace tessaro::pdesolver::mpi
