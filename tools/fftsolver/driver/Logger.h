#pragma once

#include "tools/fftsolver/input/ParameterFile.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::fft {

// Redirects one descriptor (standard output or error) through a pipe: a
// copying thread passes every byte on to the console descriptor the stream
// had before and appends it to the copy file. Stopping restores the
// descriptor and closes the pipe's write ends, so the thread copies up to
// the pipe's end and nothing written before the stop is lost.
class Logger
{
public:
    explicit Logger(int descriptor);
    virtual ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Opens the path with mode "w+"; when it cannot be opened there is no
    // copy file and no message.
    void setCopyFile(const std::string& path);
    void start();
    void stop();
    bool isActive() const { return m_active.load(); }

    // Straight to the console, never into the copy file. After a console
    // write error the console is given up: later writes are dropped.
    void writeRaw(const char* bytes, std::size_t count);
    void writeToConsole(const std::string& text);

    // For the fatal-signal handler: async-signal-safe. Restores the
    // descriptor, closes the write ends and waits at most the given time for
    // the copying thread to reach the pipe's end.
    void stopFromSignal(int waitMilliseconds);

private:
    void copyLoop(int readEnd);

    const int m_descriptor;
    std::atomic<int> m_savedDescriptor;
    std::atomic<int> m_pipeRead{-1};
    std::atomic<int> m_pipeWrite{-1};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_copyDone{true};
    std::atomic<bool> m_consoleGone{false};
    std::thread m_copyThread;
    std::FILE* m_copyFile = nullptr;
};

extern Logger stdoutLogger;
extern Logger stderrLogger;
// The standard-error copy file, deleted at exit when it stayed empty.
extern std::string stderrFilePath;
// Set by the entry on a normal end.
extern std::atomic<bool> runFinished;

// Copy files named by the deck ("output/StdoutFile", "output/StderrFile" in
// the run folder), then standard output and standard error redirected. The
// names are checked first (checkRunFileNames against the deck and the
// inputs known so far): a name that leaves the run folder or names one of
// them is fatal before any file opens.
void startStreamRedirection(const ParameterFile& deck, const std::string& deckPath,
                            const std::vector<std::string>& inputs);

// The wind-up of every end, normal or by SIGINT/SIGTERM; runs once (a second
// caller waits for the first to finish): flushes the C streams, stops the
// standard-error and then the standard-output redirection and removes an
// empty standard-error copy.
void onExit();
// Registers onExit with the C exit handlers.
void registerExitHandler();

// Ignores SIGPIPE, installs the fatal-signal handler for SIGSEGV and SIGABRT
// and hands SIGINT and SIGTERM to a thread of their own that runs onExit and
// ends the process with the signal number. Call before any other thread
// starts, so that every thread keeps the two blocked.
void installSignalHandlers();

}  // namespace tessaro::fft
