#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tessaro::Ramix {

// A scoped stopwatch. A named timer prints "start(name)" and
// "stop (name) <ms> msec used" and adds its seconds to the log map: to
// "Debug:Runtime:name" in the category "Other", to "Runtime:category" and
// "Debug:Runtime:category:name" otherwise; an empty category records
// nothing, an empty name makes a silent stopwatch.
class RuntimeTimer {
public:
    explicit RuntimeTimer(std::string name);
    RuntimeTimer(std::string name, std::string category);
    ~RuntimeTimer();

    RuntimeTimer(const RuntimeTimer&) = delete;
    RuntimeTimer& operator=(const RuntimeTimer&) = delete;

    void start();
    std::int64_t stop();

private:
    std::chrono::steady_clock::time_point start_;
    std::string name_;
    std::string category_;
    bool stopped_ = false;
    // Exceptions in flight at construction: a timer that a fatal error
    // unwinds writes no stop line, so the error stays the last line.
    int unwinding_ = 0;
};

}  // namespace tessaro::Ramix
