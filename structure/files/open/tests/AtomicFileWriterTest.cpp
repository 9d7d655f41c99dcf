/*
 * Checks that AtomicFileWriter puts new content in place of a target only on commit. Each test
 * starts from a fixture folder holding one file with the text "previous", writes through the
 * writer's stream, then reads the target and counts the files left in the folder. A count of 1
 * shows that no temporary file stayed behind. One test kills a writer in a forked child to leave
 * such a file on purpose.
 */
#include "structure/files/open/AtomicFileWriter.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

namespace tessaro {
namespace {

using testing::readFile;
using testing::testDir;
using testing::writeFile;

int filesIn(const std::filesystem::path& folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

class AtomicFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder carries the name of the running test, so filesIn counts no files made by
        // another test of this fixture.
        folder = testDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder);
        target = folder / "grid.leS";
        writeFile(target, "previous");
    }
    QString targetName() const { return QString::fromStdString(target.string()); }

    std::filesystem::path folder;
    std::filesystem::path target;
};

TEST_F(AtomicFileWriterTest, ReplacesTheTargetOnCommit)
{
    AtomicFileWriter writer(targetName());
    ASSERT_NE(writer.stream(), nullptr);
    std::fputs("new content", writer.stream());
    // Until commit the old text must still be readable under the target's name.
    EXPECT_EQ(readFile(target), "previous");
    EXPECT_TRUE(writer.commit());
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(filesIn(folder), 1);
}

TEST_F(AtomicFileWriterTest, KeepsThePreviousFileWhenNotCommitted)
{
    {
        AtomicFileWriter writer(targetName());
        ASSERT_NE(writer.stream(), nullptr);
        std::fputs("half written", writer.stream());
    }
    EXPECT_EQ(readFile(target), "previous");
    EXPECT_EQ(filesIn(folder), 1);
}

// A writer killed before its commit leaves its temporary beside the target;
// the next writer of the target removes it.
TEST_F(AtomicFileWriterTest, TheNextWriteRemovesTheTemporaryOfAKilledWriter)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // SIGKILL ends the child without running destructors, so its writer cannot clean up, and
        // the child never goes on into the parent's checks below.
        AtomicFileWriter writer(targetName());
        std::fputs("half written", writer.stream());
        std::fflush(writer.stream());
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The two files are the target and the temporary of the killed child.
    ASSERT_EQ(filesIn(folder), 2);
    EXPECT_EQ(readFile(target), "previous");

    AtomicFileWriter writer(targetName());
    ASSERT_NE(writer.stream(), nullptr);
    std::fputs("new content", writer.stream());
    EXPECT_TRUE(writer.commit());
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(filesIn(folder), 1);
}

TEST_F(AtomicFileWriterTest, ReportsFailureWhenTheTemporaryFileCannotBeMade)
{
    AtomicFileWriter writer(QString::fromStdString((folder / "missing" / "x.leS").string()));
    EXPECT_EQ(writer.stream(), nullptr);
    EXPECT_FALSE(writer.commit());
    // The writer must not create the absent parent folder either.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

}  // namespace
}  // namespace tessaro
