#include "tools/adaptivesolver/setup/RunFileNames.h"

#include "tools/adaptivesolver/setup/Reporting.h"

namespace tessaro::Ramix {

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
