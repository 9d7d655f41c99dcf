/*
 * Checks that an output file is replaced whole or not at all: writes go to a temporary beside the
 * target, and commit puts it in the target's place. Each test works in a folder named after itself
 * that holds an earlier result, and compares the complete list of file names afterwards, so a
 * leftover temporary shows up as well as a wrongly deleted file. Child processes supply what the
 * test process cannot have itself, a file-size limit and the id of a writer that has ended. That
 * id matters because temporaries carry their writer's process id in their names.
 */
#include "core/TSUtilityLib/ReplacementFile.h"

#include "core/TSUtilityLib/RunFilePaths.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::testDir;
using testing::writeFile;

std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Sets up a target that already reads "previous", so a test can tell an untouched file from a
// replaced one.
class ReplacementFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = testDir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder);
        target = folder / "result.tsr";
        writeFile(target, "previous");
    }
    QString targetName() const { return QString::fromStdString(target.string()); }

    fs::path folder;
    fs::path target;
};

TEST_F(ReplacementFileTest, ReplacesTheTargetOnlyOnCommit)
{
    {
        // Goes out of scope without a commit, which must drop the temporary and leave the target
        // alone.
        ReplacementFile file(targetName());
        ASSERT_NE(file.stream(), nullptr) << file.errorString().toStdString();
        EXPECT_TRUE(file.write("half written"));
    }
    EXPECT_EQ(readFile(target), "previous");
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"result.tsr"});

    ReplacementFile file(targetName());
    ASSERT_TRUE(file.write("new content"));
    EXPECT_EQ(readFile(target), "previous");
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(file.error(), 0);
    EXPECT_EQ(readFile(target), "new content");
    EXPECT_EQ(namesIn(folder), std::set<std::string>{"result.tsr"});
}

// A full disk stood in for by a file-size limit in a child process: the
// buffered bytes fail only when they go out, and then nothing may be renamed
// over the old file. A limit above the size shows the same child succeeding.
TEST_F(ReplacementFileTest, AFailedWriteKeepsTheOldFileWholeAndLeavesNoTemporary)
{
    const std::string content(64 * 1024, 'x');
    struct Case
    {
        rlim_t limit;
        int exitCode;
        const char* expected;
    };
    // The content is 65536 bytes: a limit of 0 lets nothing through, 1000 stops partway and 1 <<
    // 20 leaves room. A null expected text stands for the full content.
    const Case cases[] = {{0, 3, "previous"}, {1000, 3, "previous"}, {1 << 20, 0, nullptr}};
    for (const Case& c : cases) {
        writeFile(target, "previous");
        // The limit applies to the process that sets it, so only the child is restricted and the
        // parent can write the target again for the next case.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // By default this signal ends the process; when it is ignored, the write fails with
            // EFBIG instead, and the error can be reported.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{c.limit, c.limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ReplacementFile file(targetName());
            const bool written = file.write(QByteArray::fromStdString(content));
            // The child leaves through _exit, which runs no destructors, so the temporary must
            // already be gone when commit returns. The exit code is 0 if both write and commit
            // succeeded, 3 for EFBIG and 4 for anything else.
            const bool committed = file.commit();
            ::_exit(committed && written ? 0 : file.error() == EFBIG ? 3 : 4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // False if a signal ended the child, in which case there would be no exit code to compare.
        ASSERT_TRUE(WIFEXITED(status)) << c.limit;
        EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.limit;
        EXPECT_EQ(readFile(target), c.expected ? std::string(c.expected) : content) << c.limit;
        EXPECT_EQ(namesIn(folder), std::set<std::string>{"result.tsr"}) << c.limit;
    }
}

// The id of a process that has ended (-1 when none could be made).
pid_t deadProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    // Waiting also reaps the child; until then its id would still belong to a process entry and
    // would not count as gone.
    if (child < 0 || ::waitpid(child, nullptr, 0) != child)
        return -1;
    return child;
}

// A run killed while writing leaves its temporary; the next write of the same
// target removes it once its writer process is gone, and only then.
TEST_F(ReplacementFileTest, TemporariesOfDeadWritersGoWhenTheTargetIsNextWritten)
{
    const std::string dead = std::to_string(deadProcessId());
    ASSERT_NE(dead, "-1");
    const std::string alive = std::to_string(::getpid());
    const std::string stale = "result.tsr.tmp" + dead + "_deadbeef";
    // In order: a temporary whose writer, this test, still runs; a name without the process id and
    // tag; a different suffix; and a dead writer's temporary for another target.
    const std::set<std::string> kept = {"result.tsr.tmp" + alive + "_00000001", "result.tsr.tmp0123abcd",
                                        "result.tsr.Ab12Cd", "other.tsr.tmp" + dead + "_00000002"};
    writeFile(folder / stale, "partial");
    for (const std::string& name : kept)
        writeFile(folder / name, "partial");

    ReplacementFile file(targetName());
    ASSERT_TRUE(file.write("new"));
    ASSERT_TRUE(file.commit());
    std::set<std::string> expected = kept;
    expected.insert("result.tsr");
    EXPECT_EQ(namesIn(folder), expected);
}

// Only names spelled as the writer spells its temporaries are candidates; a
// file of that very form that the run's deck names stays as well.
TEST_F(ReplacementFileTest, FilesThatOnlyResembleTemporariesOfDeadWritersStay)
{
    const std::string dead = std::to_string(deadProcessId());
    ASSERT_NE(dead, "-1");
    const std::string stale = "result.tsr.tmp" + dead + "_0badcafe";
    // The form is the target name, ".tmp", the process id, an underscore and eight lower-case hex
    // digits. The names break it by letters that are not hex, seven or nine digits, capitals, a
    // leading zero or plus sign before the id, or an added extension. The last one fits exactly
    // and stays only because it is registered below.
    const std::set<std::string> kept = {
        "result.tsr.tmp4000000_g.tst",           "result.tsr.tmp4000000_s.hht",
        "result.tsr.tmp" + dead + "_deadbee",    "result.tsr.tmp" + dead + "_deadbeef0",
        "result.tsr.tmp" + dead + "_DEADBEEF",   "result.tsr.tmp0" + dead + "_deadbeef",
        "result.tsr.tmp+" + dead + "_deadbeef",  "result.tsr.tmp" + dead + "_deadbeef.tst",
        "result.tsr.tmp" + dead + "_1234567g",   "result.tsr.tmp" + dead + "_12345678"};
    writeFile(folder / stale, "partial");
    for (const std::string& name : kept)
        writeFile(folder / name, "deck data");
    keepRunFile(folder / ("result.tsr.tmp" + dead + "_12345678"));

    ReplacementFile file(targetName());
    ASSERT_TRUE(file.write("new"));
    ASSERT_TRUE(file.commit());
    std::set<std::string> expected = kept;
    expected.insert("result.tsr");
    EXPECT_EQ(namesIn(folder), expected);

    // A writer with a fixed tag removes its own kind only.
    writeFile(folder / ("result.tsr.tmp" + dead + "_unsorted"), "partial");
    writeFile(folder / ("result.tsr.tmp" + dead + "_unsorted.tpp"), "deck data");
    // With the tag given, a name must end in exactly "_unsorted", so the .tpp file stays, and so
    // do the names with hex tags.
    ReplacementFile::removeStaleTemporaries(targetName(), QStringLiteral("unsorted"));
    // The list of kept files outlives this test's objects, so it is emptied here for the tests
    // that follow.
    clearKeptRunFiles();
    expected.insert("result.tsr.tmp" + dead + "_unsorted.tpp");
    EXPECT_EQ(namesIn(folder), expected);
}

TEST_F(ReplacementFileTest, ATargetThatCannotBeReplacedIsReported)
{
    // Without the folder no temporary can be created, so the stream is null from the start, and
    // write and commit return false.
    ReplacementFile missing(QString::fromStdString((folder / "missing" / "x.tsr").string()));
    EXPECT_EQ(missing.stream(), nullptr);
    EXPECT_FALSE(missing.write("x"));
    EXPECT_FALSE(missing.commit());
    EXPECT_EQ(missing.error(), ENOENT);

    // A folder under the target's name does not hinder the temporary, so writing succeeds and only
    // commit fails.
    fs::create_directory(folder / "busy.tps");
    ReplacementFile busy(QString::fromStdString((folder / "busy.tps").string()));
    ASSERT_TRUE(busy.write("x"));
    EXPECT_FALSE(busy.commit());
    EXPECT_FALSE(busy.errorString().isEmpty());
    // The object is still alive here, so the failed commit itself removed the temporary, not the
    // destructor.
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"busy.tps", "result.tsr"}));
}

}  // namespace
}  // namespace tessaro
