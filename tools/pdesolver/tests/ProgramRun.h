#pragma once

#include "core/testsupport/TestDir.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::pdesolver::testing {

// What one solver process left behind.
struct ProgramResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
    std::string errorTxt; // "error.txt" of the folder, empty when none
};

// Runs program in folder with the given arguments and waits for it.
inline ProgramResult runProgram(const char* program, const std::filesystem::path& folder,
                                const std::vector<std::string>& arguments)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    QStringList args;
    for (const std::string& a : arguments)
        args << QString::fromStdString(a);
    process.start(QString::fromUtf8(program), args);
    ProgramResult result;
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    result.errorTxt = tessaro::testing::readFile(folder / "error.txt");
    return result;
}

// A deck as ordered key/value lines, so that a case can change one key.
class Deck
{
public:
    Deck(std::initializer_list<std::pair<std::string, std::string>> lines)
        : m_lines(lines)
    {
    }

    // Replaces the key's value, or appends the key; nullopt removes it.
    Deck with(const std::string& key, std::optional<std::string> value) const
    {
        Deck copy = *this;
        for (auto it = copy.m_lines.begin(); it != copy.m_lines.end(); ++it) {
            if (it->first == key) {
                if (value)
                    it->second = *value;
                else
                    copy.m_lines.erase(it);
                return copy;
            }
        }
        if (value)
            copy.m_lines.emplace_back(key, *value);
        return copy;
    }

    std::string text() const
    {
        std::string t;
        for (const auto& [key, value] : m_lines)
            t += key + " " + value + "\n";
        return t;
    }

private:
    std::vector<std::pair<std::string, std::string>> m_lines;
};

} // namespace tessaro::pdesolver::testing
