#include "tools/adaptivesolver/setup/RuntimeTimer.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/LogMap.h"

#include <exception>
#include <iostream>

namespace tessaro::Ramix {

namespace {

void addSeconds(const std::string& key, double seconds)
{
    setLogValue(key, toString(fromString<double>(logMapValue(key, "0")) + seconds));
}

}  // namespace

RuntimeTimer::RuntimeTimer(std::string name)
    : RuntimeTimer(std::move(name), std::string())
{
}

RuntimeTimer::RuntimeTimer(std::string name, std::string category)
    : name_(std::move(name))
    , category_(std::move(category))
    , unwinding_(std::uncaught_exceptions())
{
    start();
}

RuntimeTimer::~RuntimeTimer()
{
    if (!stopped_ && std::uncaught_exceptions() == unwinding_) {
        try {
            stop();
        } catch (...) {
            // A destructor never throws; the stop line is lost at worst.
        }
    }
}

void RuntimeTimer::start()
{
    stopped_ = false;
    if (!name_.empty()) {
        std::cout << "start(" << name_ << ")" << std::endl;
    }
    start_ = std::chrono::steady_clock::now();
}

std::int64_t RuntimeTimer::stop()
{
    stopped_ = true;
    const std::int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    const double seconds = static_cast<double>(ms) / 1000.0;
    if (name_.empty()) {
        return ms;
    }
    std::cout << "stop (" << name_ << ") " << ms << " msec used" << std::endl;
    if (category_ == "Other") {
        addSeconds("Debug:Runtime:" + name_, seconds);
    } else if (!category_.empty()) {
        addSeconds("Runtime:" + category_, seconds);
        addSeconds("Debug:Runtime:" + category_ + ":" + name_, seconds);
    }
    return ms;
}

}  // namespace tessaro::Ramix
