#pragma once

#include "tools/fftsolver/input/FatalInputError.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessaro::fft::testing {

// What a body did in a forked child process: the refusal it threw (exit code
// and message), its own run time and how far the child's peak resident memory
// rose above what it held when the body started (the test process's pages
// are in both). The child holds only the forking thread, so the body must not
// enter an OpenMP region.
struct ChildRun
{
    bool exited = false;
    bool refused = false;
    int exitCode = 0;
    std::string message;
    double seconds = 0;
    long memoryKb = 0;
};

// Resident memory now, in KiB.
inline long residentKb()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

inline ChildRun runInChild(const std::function<void()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string report = "none\n";
        const long before = residentKb();
        const auto start = std::chrono::steady_clock::now();
        try {
            body();
        } catch (const FatalInputError& e) {
            report = std::to_string(e.exitCode()) + "\n" + e.what();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        report = std::to_string(seconds) + " " + std::to_string(usage.ru_maxrss - before) + "\n" + report;
        const ssize_t written = ::write(fds[1], report.data(), report.size());
        ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 3);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildRun run;
    run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const std::size_t first = report.find('\n'), second = report.find('\n', first + 1);
    if (!run.exited || first == std::string::npos || second == std::string::npos)
        return run;
    std::sscanf(report.c_str(), "%lf %ld", &run.seconds, &run.memoryKb);
    const std::string code = report.substr(first + 1, second - first - 1);
    run.refused = code != "none";
    if (run.refused) {
        run.exitCode = std::stoi(code);
        run.message = report.substr(second + 1);
    }
    return run;
}

}  // namespace tessaro::fft::testing
