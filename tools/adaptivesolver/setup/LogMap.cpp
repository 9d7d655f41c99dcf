#include "tools/adaptivesolver/setup/LogMap.h"

#include "tools/adaptivesolver/setup/Conversions.h"

#include <iostream>

namespace tessaro::Ramix {

Logger::Logger(std::streambuf* console)
    : console_(console)
{
}

void Logger::open(const std::string& path)
{
    if (file_.is_open()) {
        file_.close();
    }
    file_.open(path, std::ios::out | std::ios::trunc);
    if (file_.is_open()) {
        file_.clear();
    }
}

Logger::int_type Logger::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    if (console_ != nullptr) {
        console_->sputc(ch);
    }
    if (file_.is_open()) {
        file_.rdbuf()->sputc(ch);
    }
    return c;
}

int Logger::sync()
{
    if (console_ != nullptr) {
        console_->pubsync();
    }
    if (file_.is_open()) {
        file_.rdbuf()->pubsync();
    }
    return 0;
}

void openLogFile(const std::string& path)
{
    // Never removed: the log stream lives until the process ends.
    static Logger* logger = nullptr;
    if (logger == nullptr) {
        logger = new Logger(std::cout.rdbuf());
        std::cout.rdbuf(logger);
        std::cout.clear();
    }
    logger->open(path);
}

SettingsNode& logMap()
{
    static SettingsNode map;
    return map;
}

void setLogValue(const std::string& key, const std::string& value) { logMap().valueRef(key) = value; }

void printKeyValue(const std::string& key, const std::string& value)
{
    const std::size_t blanks = key.size() < 60 ? 60 - key.size() : 1;
    std::cout << key << std::string(blanks, ' ') << value << std::endl;
}

void logValue(const std::string& key, const std::string& value)
{
    printKeyValue(key, value);
    setLogValue(key, value);
}

std::string logMapValue(const std::string& key, const std::string& defaultValue)
{
    return logMap().value(key, defaultValue);
}

namespace {

std::string categoryKey(const std::string& prefix, const std::string& category, const std::string& item)
{
    return prefix + category + (category.empty() ? "" : ":") + item;
}

}  // namespace

void logMemory(const std::string& item, const std::string& category, std::uint64_t elementSize, std::uint64_t count)
{
    const std::uint64_t bytes = elementSize * count;
    setLogValue(categoryKey("Debug:Type:", category, item), toString(elementSize));
    setLogValue(categoryKey("Debug:Memory:", category, item), toString(bytes));
    if (!category.empty()) {
        const std::string key = "Memory:" + category;
        setLogValue(key, toString(fromString<std::uint64_t>(logMapValue(key, "0")) + bytes));
    }
}

void recordDebugMemory(const std::string& item, const std::string& category, std::uint64_t bytes)
{
    setLogValue(categoryKey("Debug:Memory:", category, item), toString(bytes));
}

std::uint64_t logMemoryTotal()
{
    for (const auto& entry : logMap().children()) {
        if (entry->name().find("Debug:Type") != std::string::npos) {
            printKeyValue(entry->name(), entry->nodeValue());
        }
    }
    std::uint64_t sum = 0;
    for (const auto& entry : logMap().children()) {
        if (entry->name().find("Debug:Memory") != std::string::npos) {
            printKeyValue(entry->name(), entry->nodeValue());
            sum += fromString<std::uint64_t>(entry->nodeValue());
        }
    }
    logValue("Memory:TotalEstimate", toString(sum));
    return sum;
}

void writeLogMap()
{
    std::cout << "<LogMap>" << std::endl;
    for (const auto& entry : logMap().children()) {
        const std::string& key = entry->name();
        std::string unit = "[1]";
        std::string shown = entry->nodeValue();
        if (key.find("Memory") != std::string::npos) {
            shown = toString(static_cast<double>(fromString<std::uint64_t>(shown)) * 0.0009765625);
            unit = "[KB]";
        } else if (key.find("Runtime") != std::string::npos) {
            unit = "[s]";
        } else if (key.find("Type") != std::string::npos) {
            unit = "[B]";
        }
        const std::size_t keyBlanks = key.size() < 60 ? 60 - key.size() : 1;
        const std::size_t unitBlanks = shown.size() < 14 ? 14 - shown.size() : 0;
        std::cout << key << std::string(keyBlanks, ' ') << shown << ' ' << std::string(unitBlanks, ' ') << unit
                  << std::endl;
    }
    std::cout << "</LogMap>" << std::endl;
}

}  // namespace tessaro::Ramix
