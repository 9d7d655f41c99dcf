#pragma once

#include "tools/adaptivesolver/setup/SettingsNode.h"

#include <cstdint>
#include <fstream>
#include <streambuf>
#include <string>

namespace tessaro::Ramix {

// The stream buffer of standard output once the log file is open: every
// character goes to the console buffer it replaced and into the log file.
// It has no put area, so each character reaches overflow at once.
class Logger : public std::streambuf {
public:
    explicit Logger(std::streambuf* console);

    void open(const std::string& path);

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    std::streambuf* console_;  // not owned
    std::ofstream file_;
};

// Installs the log stream on the first call, then (re)opens the log file;
// a file that cannot be opened leaves the console alone.
void openLogFile(const std::string& path);

// The process-wide log map: a flat ordered list of entries.
SettingsNode& logMap();
void setLogValue(const std::string& key, const std::string& value);
void logValue(const std::string& key, const std::string& value);
// One console line: the key, 60 minus its length blanks (at least one), the value.
void printKeyValue(const std::string& key, const std::string& value);
std::string logMapValue(const std::string& key, const std::string& defaultValue);

void logMemory(const std::string& item, const std::string& category, std::uint64_t elementSize, std::uint64_t count);
void recordDebugMemory(const std::string& item, const std::string& category, std::uint64_t bytes);
// Prints the type and memory entries and stores their byte sum as
// "Memory:TotalEstimate".
std::uint64_t logMemoryTotal();
// The "<LogMap>" block that ends every run.
void writeLogMap();

}  // namespace tessaro::Ramix
