#include "tools/pdesolver/mpi/core/CollectiveChecks.h"

#include "core/testsupport/TestDir.h"
#include "tools/pdesolver/mpi/core/CollectiveError.h"
#include "tools/pdesolver/mpi/core/MpiProgram.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaro::pdesolver::mpi {
namespace {

// The text every process reaches from the check; "" when none was thrown.
template <typename F>
std::string collectiveErrorOf(F&& f)
{
    try {
        f();
    } catch (const CollectiveError& error) {
        return std::string("thrown:") + error.what();
    }
    return "";
}

TEST(CollectiveChecksTest, ReturnsWhenNoProcessFailed)
{
    EXPECT_EQ(collectiveErrorOf([] { mpiCheckError(worldRank(), 0, "never %d", 1); }), "");
}

TEST(CollectiveChecksTest, RootReportsEveryFailingProcessAndAllRaise)
{
    // The odd ranks fail, and the last one whatever its parity.
    const int rank = worldRank();
    const int last = worldSize() - 1;
    auto fails = [last](int r) { return r % 2 == 1 || r == last; };
    const std::string text = collectiveErrorOf([&] { mpiCheckError(rank, fails(rank) ? 1 : 0, "plane %d short", rank * 10); });
    ASSERT_EQ(text.rfind("thrown:", 0), 0u) << "rank " << rank << " did not raise";
    if (rank == 0) {
        std::string expected = "thrown:";
        for (int r = 0; r <= last; ++r)
            if (fails(r))
                expected += "Proc " + std::to_string(r) + " error: plane " + std::to_string(r * 10) + " short\n";
        EXPECT_EQ(text, expected);
    }
}

TEST(CollectiveChecksTest, FailureWithoutTextLeavesNoLineButStillRaises)
{
    const int rank = worldRank();
    const int last = worldSize() - 1;
    const std::string text = collectiveErrorOf([&] { mpiCheckError(rank, rank == last ? 1 : 0, "%s", ""); });
    EXPECT_EQ(text, "thrown:") << "rank " << rank;
}

TEST(CollectiveChecksTest, LongMessageIsCutTo1023Characters)
{
    const int rank = worldRank();
    const std::string longText(2000, 'x');
    const std::string text = collectiveErrorOf([&] { mpiCheckError(rank, rank == 0 ? 1 : 0, "%s", longText.c_str()); });
    if (rank == 0) {
        EXPECT_EQ(text, "thrown:Proc 0 error: " + std::string(1023, 'x') + "\n");
    }
}

// A fault all processes found alike: no communication, the same error on all.
TEST(CollectiveChecksTest, FaultFoundAlikeRaisesOnEveryProcess)
{
    const int rank = worldRank();
    const std::string text = collectiveErrorOf([&] { failOnEveryRank(rank, "layer %d is closed\n", 4); });
    EXPECT_EQ(text, "thrown:layer 4 is closed\n") << "rank " << rank;
}

// The boundary of a rank program: a collective error ends every process with
// 1; rank 0 alone writes "error.txt" (each rank works in its own folder).
TEST(CollectiveChecksTest, BoundaryEndsEveryProcessWithOneAndRootWritesErrorFile)
{
    std::filesystem::remove("error.txt");
    const int rank = worldRank();
    const int last = worldSize() - 1;
    const int code = runOnAllRanks([&] {
        mpiCheckError(rank, rank == last ? 1 : 0, "%s file does not exist!\n", "a.vap");
        return 0;
    });
    EXPECT_EQ(code, 1) << "rank " << rank;
    EXPECT_EQ(runOnAllRanks([] { return 3; }), 3);
    const bool written = std::filesystem::exists("error.txt");
    if (rank == 0) {
        ASSERT_TRUE(written);
        EXPECT_EQ(testing::readFile("error.txt"),
                  "Proc " + std::to_string(last) + " error: a.vap file does not exist!\n\n");
    } else {
        EXPECT_FALSE(written);
    }
    std::filesystem::remove("error.txt");
}

TEST(CollectiveChecksTest, FileExistsAsRankZeroSeesIt)
{
    // Every rank works in its own folder: only rank 0's holds the file.
    std::filesystem::create_directory("folder");
    if (worldRank() == 0)
        testing::writeFile("only_on_root.txt", "x");
    EXPECT_TRUE(fileExistsOnRoot("only_on_root.txt"));
    EXPECT_FALSE(fileExistsOnRoot("missing.txt"));
    EXPECT_FALSE(fileExistsOnRoot("folder"));
}

} // namespace
} // namespace tessaro::pdesolver::mpi
