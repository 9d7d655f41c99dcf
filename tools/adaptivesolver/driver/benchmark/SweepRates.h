#pragma once

// Timing helpers of the sweep benchmarks: rates of timed stretches and the
// thread-count lists of their command lines.

#include "tools/adaptivesolver/driver/benchmark/FibreTrees.h"

#include <time.h>

#include <sstream>
#include <string>
#include <vector>

namespace tessaro::Ramix::benchmark {

inline double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A timed stretch: cells per wall second, and CPU seconds per wall second
// (the threads kept busy; below the thread count on a shared machine).
struct Rate {
    double cells = 0.0;
    double busy = 0.0;
};

template <typename Body>
Rate timed(double cells, int runs, const Body& body)
{
    const double cpu = processSeconds();
    const auto start = Clock::now();
    for (int r = 0; r < runs; ++r) {
        body();
    }
    const double wall = seconds(start);
    return {cells * runs / wall, (processSeconds() - cpu) / wall};
}

// "1,2,4" as {1, 2, 4}.
inline std::vector<int> parseCounts(const char* text)
{
    std::vector<int> counts;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        counts.push_back(std::stoi(item));
    }
    return counts;
}

}  // namespace tessaro::Ramix::benchmark
