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

// Why the deck cannot run under its name: it is the "stop" file of the
// current folder, which a program with a stop file (withStopFile) deletes as
// a leftover of an earlier run, or its "error.txt", which the program's failure report replaces and the
// desktop application takes for one, e.g. "the deck /r/stop is the stop
// file of the run folder; a deck of another name is expected". Empty when
// neither. Checked before a leftover stop file is deleted.
std::string reservedDeckNameProblem(const std::filesystem::path& deck, bool withStopFile);

// Why the stop file stop, which the program deletes as a leftover of an
// earlier run, cannot go: it is one of the inputs, e.g. "input file stop
// (InputFileName) is the stop file of the run folder; a file of another name
// is expected". Empty when none is.
std::string staleStopProblem(const std::filesystem::path& stop, const std::vector<RunFile>& inputs);

// Marks the deck, the inputs and the outputs as files that the program's own
// clean-up and error report leave alone (keepRunFile).
void keepRunFiles(const std::vector<RunFile>& outputs, const std::filesystem::path& deck,
                  const std::vector<RunFile>& inputs);

}  // namespace tessaro
