#include "tools/pdesolver/SignalWindUp.h"

#include "core/TSUtilityLib/Logger.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace tessaro::pdesolver {

namespace {

// How long a signal waits for the solve's stop check before the process
// ends without it: one iteration of the largest runs, well inside the grace
// time the desktop application gives before it kills its child.
constexpr int graceMilliseconds = 10000;

std::atomic<int> pending{0};
std::atomic<bool> inSolve{false};
// Set by whoever prints the wind-up message and ends the run: the signal
// thread or the main thread after the solve, never both.
std::atomic<bool> claimed{false};
std::atomic<bool> noticed{false};

sigset_t windUpSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

const char* signalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "signal";
}

void endNow(int signal)
{
    if (claimed.exchange(true))
        return;
    logDebug("Solver run ended by signal %d (%s); no results are written.\n", signal, signalName(signal));
    std::fflush(nullptr);
    // The main thread is still running: no exit handlers or static
    // destructors under it.
    _exit(signal);
}

void takeSignals(sigset_t set)
{
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    int none = 0;
    pending.compare_exchange_strong(none, signal);
    const timespec tick{0, 10 * 1000 * 1000};
    for (int waited = 0; inSolve.load() && !claimed.load() && waited < graceMilliseconds; waited += 10)
        nanosleep(&tick, nullptr);
    endNow(pending.load());
}

} // namespace

void installSignalWindUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const sigset_t set = windUpSignals();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread(takeSignals, set).detach();
    });
}

int pendingWindUpSignal()
{
    return pending.load();
}

bool takeWindUpSignal()
{
    const int signal = pending.load();
    if (signal == 0)
        return false;
    if (!noticed.exchange(true)) {
        logDebug("###############################\n");
        logDebug("Warning: user interrupt:\n");
        logDebug("Signal %d (%s) received.\n", signal, signalName(signal));
        logDebug("Gracefully exiting.\n");
        logDebug("###############################\n");
    }
    return true;
}

int windUpAfterSolve()
{
    const int signal = pending.load();
    if (claimed.exchange(true)) {
        // The signal thread is ending the process.
        for (;;)
            pause();
    }
    logDebug("Solver run ended by signal %d (%s) after its solve; no results are written.\n", signal,
             signalName(signal));
    return signal;
}

SolveWindUpScope::SolveWindUpScope()
{
    inSolve.store(true);
}

SolveWindUpScope::~SolveWindUpScope()
{
    inSolve.store(false);
}

} // namespace tessaro::pdesolver
