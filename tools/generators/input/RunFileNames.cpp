#include "tools/generators/input/RunFileNames.h"

#include <system_error>

namespace tessaro {

namespace fs = std::filesystem;

fs::path RunFile::path() const
{
    const fs::path given(name);
    return (given.is_absolute() ? given : folder / given).lexically_normal();
}

bool sameRunFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    if (!ca.empty() && ca == cb)
        return true;
    std::error_code eq;
    return fs::equivalent(a, b, eq);
}

bool insideRunFolder(const fs::path& path, const fs::path& folder)
{
    const auto within = [](const fs::path& p, const fs::path& base) {
        auto it = p.begin();
        for (auto b = base.begin(); b != base.end(); ++b, ++it) {
            if (b->empty())
                continue; // the trailing separator of a folder name
            if (it == p.end() || *it != *b)
                return false;
        }
        return it != p.end() && !it->empty();
    };
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec).lexically_normal();
    if (within(absolute, fs::absolute(folder, ec).lexically_normal()))
        return true;
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    const fs::path base = fs::weakly_canonical(folder, ec);
    return !resolved.empty() && !base.empty() && within(resolved, base);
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
        if (!insideRunFolder(path, out.folder))
            return "output file " + named(out) + " lies outside the run folder " + out.folder.string() +
                   "; a name inside it is expected";
        if (sameRunFile(path, deck))
            return "output file " + named(out) + " is the deck " + deck.string() +
                   " of this run; a file of its own is expected";
        for (const RunFile& in : inputs) {
            if (!in.name.empty() && sameRunFile(path, in.path()))
                return "output file " + named(out) + " is the input file " + named(in) +
                       " of this run; a file of its own is expected";
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (!outputs[j].name.empty() && sameRunFile(path, outputs[j].path()))
                return "output file " + named(out) + " is also the output file " + named(outputs[j]) +
                       "; a file of its own is expected";
        }
    }
    return {};
}

}  // namespace tessaro
