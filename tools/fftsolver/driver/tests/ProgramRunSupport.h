#pragma once

// Running the solver program on a deck in tests.

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessaro::fft::testing {

// Runs the solver program (SOLVER_PROGRAM of the test target) on the deck,
// its console streams going to console.out and console.err in the folder;
// returns the exit code, 1000 + the signal when it was killed, -1 when it
// could not start.
inline int runSolverDeck(const std::filesystem::path& folder, const std::filesystem::path& deck)
{
    std::string program = SOLVER_PROGRAM, argument = deck.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder / "console.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (folder / "console.err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// The relative error of the first iteration of the second step in a run's
// log ("Timestep = 2" then "Iteration 0 - relative Error = "), or -1 when
// the log has none.
inline double firstErrorOfStep2(const std::string& log)
{
    const std::size_t step = log.find("Timestep = 2");
    const std::string tag = "Iteration 0 - relative Error = ";
    const std::size_t at = step == std::string::npos ? step : log.find(tag, step);
    return at == std::string::npos ? -1.0 : std::stod(log.substr(at + tag.size()));
}

// The keys of a ".pde" deck ("section:part:part value" lines) as an ".xml"
// deck: the elements below their first part, with the material blocks inline.
inline std::string xmlDeckOf(const std::string& keyLines, const std::string& materialBlocks)
{
    std::istringstream keys(keyLines);
    std::string line;
    std::map<std::string, std::string> sections;
    while (std::getline(keys, line)) {
        const std::string path = line.substr(0, line.find(' ')), value = line.substr(line.find(' ') + 1);
        std::vector<std::string> parts;
        std::istringstream split(path);
        for (std::string part; std::getline(split, part, ':');)
            parts.push_back(part);
        std::string element = value;
        for (std::size_t i = parts.size(); i-- > 1;)
            element = "<" + parts[i] + ">" + element + "</" + parts[i] + ">";
        sections[parts[0]] += element;
    }
    sections["input"] += "<MaterialData><MaterParamFile>unused.xml</MaterParamFile><Material>" + materialBlocks +
                         "</Material></MaterialData>";
    std::string xml = "<kestrane>";
    for (const auto& [section, elements] : sections)
        xml += "<" + section + ">" + elements + "</" + section + ">";
    return xml + "</kestrane>";
}

// The keys "a:b:c value" as nested elements, keys sharing a path in one
// element (the first of repeated keys wins), with the material blocks inline.
struct XmlElement
{
    std::string value;
    std::map<std::string, XmlElement> children;
};

inline std::string xmlOf(const std::map<std::string, XmlElement>& elements)
{
    std::string out;
    for (const auto& [name, element] : elements)
        out += "<" + name + ">" + element.value + xmlOf(element.children) + "</" + name + ">";
    return out;
}

inline std::string xmlDeck(const std::string& keyLines, const std::string& materialBlocks)
{
    XmlElement root;
    std::istringstream keys(keyLines);
    for (std::string line; std::getline(keys, line);) {
        XmlElement* at = &root;
        std::istringstream path(line.substr(0, line.find(' ')));
        for (std::string part; std::getline(path, part, ':');)
            at = &at->children[part];
        // The first of repeated keys wins.
        if (at->value.empty())
            at->value = line.substr(line.find(' ') + 1);
    }
    root.children["input"].children["MaterialData"].value =
        "<MaterParamFile>unused.xml</MaterParamFile><Material>" + materialBlocks + "</Material>";
    return "<kestrane>" + xmlOf(root.children) + "</kestrane>";
}

}  // namespace tessaro::fft::testing
