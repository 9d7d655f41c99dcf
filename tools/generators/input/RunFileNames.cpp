#include "tools/generators/input/RunFileNames.h"

#include "core/TSUtilityLib/RunFilePaths.h"

namespace tessaro {

namespace fs = std::filesystem;

fs::path RunFile::path() const
{
    const fs::path given(name);
    return (given.is_absolute() ? given : folder / given).lexically_normal();
}

std::string runOutputProblem(const std::vector<RunFile>& outputs, const fs::path& deck,
                             const std::vector<RunFile>& inputs)
{
    const auto named = [](const RunFile& f) { return f.name + " (" + f.key + ")"; };
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const RunFile& out = outputs[i];
        if (out.name.empty())
            continue;
        const fs::path path = out.path();
        if (!insideFolder(path, out.folder))
            return "output file " + named(out) + " lies outside the run folder " + out.folder.string() +
                   "; a name inside it is expected";
        if (sameFile(path, deck))
            return "output file " + named(out) + " is the deck " + deck.string() +
                   " of this run; a file of its own is expected";
        for (const RunFile& in : inputs) {
            if (!in.name.empty() && sameFile(path, in.path()))
                return "output file " + named(out) + " is the input file " + named(in) +
                       " of this run; a file of its own is expected";
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (!outputs[j].name.empty() && sameFile(path, outputs[j].path()))
                return "output file " + named(out) + " is also the output file " + named(outputs[j]) +
                       "; a file of its own is expected";
        }
    }
    return {};
}

std::string reservedDeckNameProblem(const fs::path& deck, bool withStopFile)
{
    std::error_code ec;
    const std::string name = fs::absolute(deck, ec).string();
    if (withStopFile && sameFile(deck, "stop"))
        return "the deck " + name + " is the stop file of the run folder; a deck of another name is expected";
    if (sameFile(deck, "error.txt"))
        return "the deck " + name + " is the run's error report error.txt; a deck of another name is expected";
    return {};
}

std::string staleStopProblem(const fs::path& stop, const std::vector<RunFile>& inputs)
{
    for (const RunFile& in : inputs) {
        if (!in.name.empty() && sameFile(in.path(), stop))
            return "input file " + in.name + " (" + in.key +
                   ") is the stop file of the run folder; a file of another name is expected";
    }
    return {};
}

void keepRunFiles(const std::vector<RunFile>& outputs, const fs::path& deck, const std::vector<RunFile>& inputs)
{
    keepRunFile(deck);
    for (const auto* files : {&outputs, &inputs}) {
        for (const RunFile& f : *files) {
            if (!f.name.empty())
                keepRunFile(f.path());
        }
    }
}

}  // namespace tessaro
