#pragma once

// Running the analytic solver program in tests, and looking at the folders
// it may write.

#include "core/testsupport/TestDir.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessaro::fft::testing {

// Starts the program with the arguments, its console streams going to
// console.out and console.err in the folder; returns its process id, or -1
// when it could not start.
inline pid_t startAnalyticProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                                  const std::string& program)
{
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "console.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "console.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Waits for a started program; returns its exit code, or 1000 plus the
// signal that ended it.
inline int waitForProgram(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Runs the program as startAnalyticProgram does and waits for it; returns
// what waitForProgram returns, or -1 when it could not start.
inline int runAnalyticProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                              const std::string& program)
{
    const pid_t pid = startAnalyticProgram(folder, arguments, program);
    return pid < 0 ? -1 : waitForProgram(pid);
}

// Every file below the folder with its bytes.
inline std::map<std::string, std::string> filesOf(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = tessaro::testing::readFile(entry.path());
    return files;
}

// The names directly in the folder.
inline std::set<std::string> entriesOf(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace tessaro::fft::testing
