#include "tools/fftsolver/driver/Logger.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessaro::fft {

Logger stdoutLogger(STDOUT_FILENO);
Logger stderrLogger(STDERR_FILENO);
std::string stderrFilePath;
std::atomic<bool> runFinished{false};

namespace {

constexpr std::size_t pipeBufferSize = 4096;
constexpr std::size_t consolePiece = 4096;

// The two signals that the sigwait thread takes; every other thread keeps
// them blocked.
sigset_t windUpSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// The C stream's buffer into the pipe, unless another thread holds the
// stream: a fatal signal must not wait on a lock.
void flushUnlessHeld(std::FILE* stream)
{
    if (ftrylockfile(stream) != 0)
        return;
    fflush_unlocked(stream);
    funlockfile(stream);
}

void onFatalSignal(int)
{
    flushUnlessHeld(stdout);
    flushUnlessHeld(stderr);
    stderrLogger.stopFromSignal(2000);
    stdoutLogger.stopFromSignal(2000);
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

}  // namespace

Logger::Logger(int descriptor) : m_descriptor(descriptor), m_savedDescriptor(descriptor) {}

Logger::~Logger()
{
    stop();
    if (m_copyFile)
        std::fclose(m_copyFile);
}

void Logger::setCopyFile(const std::string& path)
{
    if (m_copyFile)
        std::fclose(m_copyFile);
    m_copyFile = std::fopen(path.c_str(), "w+");
}

void Logger::start()
{
    if (m_active.load())
        return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        std::cerr << "Could not create new pipes to redirect the file descriptor with number " << m_descriptor
                  << std::endl;
        return;
    }
    fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(pipeBufferSize));
    // The console copy must not leak into programs the solver starts.
    const int saved = fcntl(m_descriptor, F_DUPFD_CLOEXEC, 0);
    if (saved < 0 || dup2(ends[1], m_descriptor) < 0) {
        if (saved >= 0)
            close(saved);
        close(ends[0]);
        close(ends[1]);
        std::cerr << "Could not duplicate the file descriptor with number " << m_descriptor
                  << ", hence it will not be redirected" << std::endl;
        return;
    }
    m_savedDescriptor.store(saved);
    m_pipeRead.store(ends[0]);
    m_pipeWrite.store(ends[1]);
    m_copyDone.store(false);
    m_active.store(true);

    // The copying thread inherits the mask: SIGINT and SIGTERM stay with
    // the sigwait thread.
    const sigset_t blocked = windUpSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    m_copyThread = std::thread(&Logger::copyLoop, this, ends[0]);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void Logger::stop()
{
    if (!m_active.load())
        return;
    const int saved = m_savedDescriptor.load();
    // Putting the console back closes the write end that stood in its
    // place; with the other write end closed the thread reads to the end.
    dup2(saved, m_descriptor);
    const int writeEnd = m_pipeWrite.exchange(-1);
    if (writeEnd >= 0)
        close(writeEnd);
    if (m_copyThread.joinable())
        m_copyThread.join();
    const int readEnd = m_pipeRead.exchange(-1);
    if (readEnd >= 0)
        close(readEnd);
    m_savedDescriptor.store(m_descriptor);
    close(saved);
    if (m_copyFile) {
        std::fclose(m_copyFile);
        m_copyFile = nullptr;
    }
    m_active.store(false);
}

void Logger::stopFromSignal(int waitMilliseconds)
{
    if (!m_active.load())
        return;
    dup2(m_savedDescriptor.load(), m_descriptor);
    const int writeEnd = m_pipeWrite.exchange(-1);
    if (writeEnd >= 0)
        close(writeEnd);
    const timespec tick{0, 10 * 1000 * 1000};
    for (int waited = 0; waited < waitMilliseconds && !m_copyDone.load(); waited += 10)
        nanosleep(&tick, nullptr);
}

void Logger::copyLoop(int readEnd)
{
    char buffer[8192];
    for (;;) {
        const ssize_t count = read(readEnd, buffer, sizeof(buffer) - 1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        writeRaw(buffer, static_cast<std::size_t>(count));
        if (m_copyFile) {
            std::fwrite(buffer, 1, static_cast<std::size_t>(count), m_copyFile);
            // A fatal signal leaves no time to flush.
            std::fflush(m_copyFile);
        }
    }
    m_copyDone.store(true);
}

void Logger::writeRaw(const char* bytes, std::size_t count)
{
    // Only the first process speaks to the console.
    if (m_consoleGone.load() || mpiRank() != 0)
        return;
    const int console = m_savedDescriptor.load();
    std::size_t written = 0;
    while (written < count) {
        const std::size_t piece = std::min(consolePiece, count - written);
        const ssize_t n = write(console, bytes + written, piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The reader of the console has gone: give it up, never loop.
            m_consoleGone.store(true);
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

void Logger::writeToConsole(const std::string& text)
{
    writeRaw(text.data(), text.size());
}

void startStreamRedirection(const ParameterFile& deck, const std::string& deckPath,
                            const std::vector<std::string>& inputs)
{
    checkRunFileNames(streamFileNamesOf(deck), deckPath, inputs);
    stderrFilePath = stderrFileName(deck);
    stdoutLogger.setCopyFile(stdoutFileName(deck));
    stderrLogger.setCopyFile(stderrFilePath);
    stdoutLogger.start();
    stderrLogger.start();
}

void onExit()
{
    // Never destroyed: the sigwait thread may still take it during exit.
    static std::mutex* const windUpMutex = new std::mutex;
    static bool done = false;
    const std::lock_guard<std::mutex> lock(*windUpMutex);
    if (done)
        return;
    done = true;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    stderrLogger.stop();
    stdoutLogger.stop();
    struct stat status;
    if (!stderrFilePath.empty() && stat(stderrFilePath.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size == 0)
        unlink(stderrFilePath.c_str());
    if (runFinished.load())
        mpiFinalize();
}

void registerExitHandler()
{
    std::atexit(onExit);
}

void installSignalHandlers()
{
    std::signal(SIGPIPE, SIG_IGN);

    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND;
    sigaction(SIGSEGV, &fatal, nullptr);
    sigaction(SIGABRT, &fatal, nullptr);

    const sigset_t set = windUpSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int signal = 0;
        while (sigwait(&set, &signal) != 0) {
        }
        onExit();
        // The main thread is still running: no static destruction under it.
        _exit(signal);
    }).detach();
}

}  // namespace tessaro::fft
