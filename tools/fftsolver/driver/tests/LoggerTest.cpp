/*
 * Spawns the program STREAM_CHILD once or more per test and checks what it leaves behind: the
 * console files, the copy files and the way it ended. A test builds a ChildRun, sets its options
 * if needed and calls run(), which returns only once the child has ended, so the files are read
 * after the child's last write. Folders are relative to the working directory, and each run has a
 * folder of its own so that no test reads another's output.
 */
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;

// Runs the stream child in its own run folder with the console streams
// going to files (or standard output to a pipe nobody reads); returns its
// exit code, or 1000 + the signal that ended it.
struct ChildRun
{
    ChildRun(fs::path f, std::string m, std::string d = {})
        : folder(std::move(f)), mode(std::move(m)), deckText(std::move(d))
    {
    }

    fs::path folder;
    std::string mode;
    // Handed to the child as its last argument; run() itself never writes a deck file.
    std::string deckText;
    // Not to be combined with signalWhenReady, which looks for its cue in console.out, a file this
    // option does not create.
    bool consoleClosed = false;
    // 0 sends no signal.
    int signalWhenReady = 0;

    int run()
    {
        fs::create_directories(folder);
        const std::string deck = (folder / "deck.pde").string();
        std::vector<std::string> args{STREAM_CHILD, mode, deck, deckText};
        // These pointers reach into the strings of args, so args must stay unchanged until the
        // spawn is done.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int console[2] = {-1, -1};
        if (consoleClosed) {
            EXPECT_EQ(pipe(console), 0);
            posix_spawn_file_actions_adddup2(&actions, console[1], STDOUT_FILENO);
            // Were the child to keep this read end, it would count as a reader of its own pipe,
            // and its writes would block once the pipe was full instead of failing.
            posix_spawn_file_actions_addclose(&actions, console[0]);
        } else {
            // O_TRUNC matters beyond tidiness: a "ready" left by an earlier run in the same folder
            // would release the signal too early.
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "console.out").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "console.err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // Closed only after the spawn, since the child inherits its write end from here. With the
        // last read end gone, its writes raise SIGPIPE or fail with EPIPE.
        if (consoleClosed) {
            close(console[0]);
            close(console[1]);
        }
        if (spawned != 0)
            return -1;
        // A signal sent at once could reach the child before it is prepared for it. After 30
        // seconds without the cue the signal is sent all the same.
        if (signalWhenReady != 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (readFile(folder / "console.out").find("ready\n") == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kill(pid, signalWhenReady);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // Exit codes end at 255, so the two ranges cannot meet: an exit with 15 gives 15, death by
        // signal 15 gives 1015.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
};

TEST(StreamRedirection, ErrorFileExistsOnlyWhenSomethingWasWritten)
{
    ChildRun quiet{"quiet", "quiet"};
    EXPECT_EQ(quiet.run(), 0);
    EXPECT_EQ(readFile("quiet/stdout.txt"), "log line\n");
    EXPECT_EQ(readFile("quiet/console.out"), "log line\n");
    EXPECT_FALSE(fs::exists("quiet/error.txt"));

    ChildRun failing{"failing", "error"};
    EXPECT_EQ(failing.run(), 1);
    EXPECT_EQ(readFile("failing/error.txt"), "bad thing\n");
    EXPECT_EQ(readFile("failing/console.err"), "bad thing\n");
    EXPECT_EQ(readFile("failing/stdout.txt"), "log line\n");
}

TEST(StreamRedirection, DeckNamesTheCopyFiles)
{
    ChildRun named{"named", "error", "output:StdoutFile log.txt\noutput:StderrFile errors.txt\n"};
    EXPECT_EQ(named.run(), 1);
    EXPECT_EQ(readFile("named/log.txt"), "log line\n");
    EXPECT_EQ(readFile("named/errors.txt"), "bad thing\n");
    EXPECT_FALSE(fs::exists("named/stdout.txt"));
    EXPECT_FALSE(fs::exists("named/error.txt"));

    // A copy file in a folder that does not exist: the console is unchanged
    // and nothing is said.
    ChildRun missing{"missing", "quiet", "output:StdoutFile nowhere/log.txt\n"};
    EXPECT_EQ(missing.run(), 0);
    EXPECT_EQ(readFile("missing/console.out"), "log line\n");
    EXPECT_EQ(readFile("missing/console.err"), "");
    EXPECT_FALSE(fs::exists("missing/nowhere"));
}

TEST(StreamRedirection, CopyFilesNamingTheDeckOrAnInputAreRefusedBeforeAnyFileOpens)
{
    const struct {
        const char* folder;
        const char* deckText;
        const char* message;
    } cases[] = {{"ontoDeck", "output:StdoutFile deck.pde\n", "deck.pde of output/StdoutFile names the deck"},
                 {"ontoInput", "output:StderrFile structure.tst\n", "of output/StderrFile names the input"},
                 {"outside", "output:StdoutFile ../stolen.txt\n", "../stolen.txt of output/StdoutFile leaves"}};
    for (const auto& c : cases) {
        fs::create_directories(c.folder);
        // The deck text travels as an argument, so the file on disk can hold a marker; if it is
        // intact afterwards, nothing truncated or overwrote it.
        tessaro::testing::writeFile(fs::path(c.folder) / "deck.pde", "deck");
        tessaro::testing::writeFile(fs::path(c.folder) / "structure.tst", "voxels");
        ChildRun refused{c.folder, "quiet", c.deckText};
        EXPECT_EQ(refused.run(), 1) << c.folder;
        EXPECT_EQ(readFile(fs::path(c.folder) / "deck.pde"), "deck");
        EXPECT_EQ(readFile(fs::path(c.folder) / "structure.tst"), "voxels");
        EXPECT_FALSE(fs::exists(fs::path(c.folder) / "stdout.txt")) << c.folder;
        // "../stolen.txt" seen from the run folder is this path in the working directory.
        EXPECT_FALSE(fs::exists("stolen.txt"));
        EXPECT_NE(readFile(fs::path(c.folder) / "console.err").find(c.message), std::string::npos) << c.folder;
    }
}

TEST(StreamRedirection, ProgressLinesGoToTheConsoleOnly)
{
    ChildRun progress{"progress", "progress"};
    EXPECT_EQ(progress.run(), 0);
    EXPECT_NE(readFile("progress/console.out").find("###PROGRESS### 50\n"), std::string::npos);
    EXPECT_EQ(readFile("progress/stdout.txt"), "log line\n");
}

// Must equal, byte for byte, what the child writes in mode "big". Letters step by 7 modulo 26 (a,
// h, o, ...), and each block of 4096 bytes shifts them by one more: byte 4096 is 'v', where the
// plain step would give 'u'.
std::string bigPattern()
{
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return "log line\n" + bytes;
}

TEST(StreamRedirection, OneMebibyteWrittenJustBeforeExitArrivesWhole)
{
    ChildRun big{"big", "big"};
    EXPECT_EQ(big.run(), 0);
    const std::string expected = bigPattern();
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both megabyte strings on a
    // mismatch.
    EXPECT_TRUE(readFile("big/stdout.txt") == expected);
    EXPECT_TRUE(readFile("big/console.out") == expected);
    EXPECT_EQ(fs::file_size("big/stdout.txt"), expected.size());
}

TEST(StreamRedirection, ConsoleThatWentAwayIsGivenUp)
{
    // Nobody reads the console: the run neither hangs nor dies of SIGPIPE,
    // and the log is still whole.
    ChildRun orphan{"orphan", "big"};
    orphan.consoleClosed = true;
    EXPECT_EQ(orphan.run(), 0);
    EXPECT_TRUE(readFile("orphan/stdout.txt") == bigPattern());
}

TEST(StreamRedirection, SigtermAndSigintEndWithTheirNumberAfterTheNormalWindUp)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        const fs::path folder = "signal" + std::to_string(signal);
        ChildRun signalled{folder, "signal"};
        signalled.signalWhenReady = signal;
        // The bare number, not 1000 more, shows that the child exited by itself rather than being
        // killed.
        EXPECT_EQ(signalled.run(), signal);
        // The unflushed tail came out and the empty error copy was removed.
        EXPECT_EQ(readFile(folder / "stdout.txt"), "log line\ntail");
        // Searched rather than compared whole, because the console also holds the "ready" line.
        EXPECT_NE(readFile(folder / "console.out").find("tail"), std::string::npos);
        EXPECT_FALSE(fs::exists(folder / "error.txt"));
    }
}

TEST(StreamRedirection, AbortStillLeavesTheCopies)
{
    ChildRun aborted{"aborted", "abort"};
    // abort() runs no exit handlers or static destructors, so the tail checked below cannot depend
    // on those.
    EXPECT_EQ(aborted.run(), 1000 + SIGABRT);
    EXPECT_EQ(readFile("aborted/stdout.txt"), "log line\ntail");
    EXPECT_EQ(readFile("aborted/console.out"), "log line\ntail");
    EXPECT_EQ(readFile("aborted/error.txt"), "about to abort\n");
    EXPECT_EQ(readFile("aborted/console.err"), "about to abort\n");
}

}  // namespace
