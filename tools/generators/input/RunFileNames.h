#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessaro {

// A file that a generator run reads or writes, as its deck names it: the key
// (or, for a fixed name, what the file is) and the name, absolute or relative
// to folder, the absolute run folder that the program resolves it against.
struct RunFile
{
    std::string key;
    std::string name;
    std::filesystem::path folder;

    std::filesystem::path path() const;
};

// The first reason why the outputs of a run cannot be written without harm,
// checked before the run opens any of them: an output that lies outside its
// run folder, that is the deck, one of the inputs or another output. The
// text names the file and its key, e.g. "output file ../x.tad
// (SolutionOutputFile) lies outside the run folder /r; a name inside it is
// expected". Empty when there is none; empty names are left to their writers.
std::string runOutputProblem(const std::vector<RunFile>& outputs, const std::filesystem::path& deck,
                             const std::vector<RunFile>& inputs);

}  // namespace tessaro
