#include "tools/adaptivesolver/setup/RunFileNames.h"

#include "tools/adaptivesolver/setup/Reporting.h"

#include <filesystem>
#include <system_error>

namespace tessaro::Ramix {

namespace fs = std::filesystem;

namespace {

fs::path lexical(const std::string& path)
{
    std::error_code ec;
    return fs::absolute(fs::path(path), ec).lexically_normal();
}

fs::path resolved(const std::string& path)
{
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(lexical(path), ec);
    return ec ? fs::path() : p;
}

bool below(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) {
            continue;  // the trailing separator of a folder name
        }
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return p != path.end() && !p->empty();
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b)
{
    if (lexical(a) == lexical(b)) {
        return true;
    }
    const fs::path ra = resolved(a);
    if (!ra.empty() && ra == resolved(b)) {
        return true;
    }
    std::error_code ec;
    return fs::equivalent(fs::path(a), fs::path(b), ec);
}

bool insideFolder(const std::string& path, const std::string& folder)
{
    if (below(lexical(path), lexical(folder))) {
        return true;
    }
    const fs::path p = resolved(path);
    const fs::path f = resolved(folder);
    return !p.empty() && !f.empty() && below(p, f);
}

void checkRunFileNames(const std::string& deckPath, const std::string& runFolder, const std::vector<RunFile>& inputs,
                       const std::vector<RunFile>& outputs)
{
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const RunFile& out = outputs[i];
        const std::string head = "The file name " + out.path + " of " + out.key;
        reportError(!insideFolder(out.path, runFolder), head + " leaves the run folder " + runFolder);
        reportError(sameFile(out.path, deckPath), head + " names the deck " + deckPath);
        for (const RunFile& in : inputs) {
            reportError(sameFile(out.path, in.path), head + " names the input " + in.path + " of " + in.key);
        }
        for (std::size_t j = 0; j < i; ++j) {
            reportError(outputs[j].key != out.key && sameFile(out.path, outputs[j].path),
                        head + " names the file that " + outputs[j].key + " writes");
        }
    }
}

}  // namespace tessaro::Ramix
