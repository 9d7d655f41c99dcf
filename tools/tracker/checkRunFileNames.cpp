#include "tools/tracker/checkRunFileNames.h"

#include "modules/particles/ParticleSimulationInput.h"
#include "tools/tracker/Error.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace tessaro::tracker {

namespace {

namespace fs = std::filesystem;

// Two names of one file: the same path once resolved, or two links to it.
bool sameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    const fs::path ca = fs::weakly_canonical(fs::absolute(a, ec), ec);
    const fs::path cb = fs::weakly_canonical(fs::absolute(b, ec), ec);
    if (!ca.empty() && ca == cb)
        return true;
    std::error_code eq;
    return fs::equivalent(a, b, eq);
}

// Whether name stays below folder once "." and ".." are resolved, both as
// written and with links resolved, so that a run folder reached through a
// link still holds the names spelled through it.
bool insideFolder(const fs::path& name, const fs::path& folder)
{
    const auto within = [](const fs::path& path, const fs::path& base) {
        auto p = path.begin();
        for (auto b = base.begin(); b != base.end(); ++b, ++p) {
            if (b->empty())
                continue;  // the trailing separator of a folder name
            if (p == path.end() || *p != *b)
                return false;
        }
        return p != path.end() && !p->empty();
    };
    std::error_code ec;
    const fs::path absolute = fs::absolute(name, ec).lexically_normal();
    if (within(absolute, fs::absolute(folder, ec).lexically_normal()))
        return true;
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    const fs::path base = fs::weakly_canonical(folder, ec);
    return !resolved.empty() && !base.empty() && within(resolved, base);
}

using Named = std::pair<const char*, std::string>;

}  // namespace

void checkRunFileNames(const ParticleSimulationInput& input, const std::string& deckPath)
{
    std::vector<Named> inputs = {{"GeometryFileName", input.geometryFileName.toStdString()},
                                 {"InitialParticlesFileName", input.initialParticlesFileName.toStdString()}};
    if (!input.diffusionOnly)
        inputs.emplace_back("MomentsFileName", input.momentsFileName.toStdString());
    if (input.withDerozuv)
        inputs.emplace_back("DerozuvFileName", input.derozuvFileName.toStdString());
    if (input.usePassThroughModel)
        inputs.emplace_back("VolumeFractionFileName", input.volumeFractionFileName.toStdString());
    if (input.useParticleMotionUDF)
        inputs.emplace_back("ParticleMotionUDFFileName", input.particleMotionUDFFileName.toStdString());

    std::vector<Named> outputs = {{"ParticlesFileName", input.particlesFileName.toStdString()}};
    if (input.storeCollisions)
        outputs.emplace_back("CollisionsFileName", input.collisionsFileName.toStdString());
    if (input.storeTrajectories)
        outputs.emplace_back("TrajectoriesFileName", input.trajectoriesFileName.toStdString());

    std::error_code ec;
    const fs::path runFolder = fs::current_path(ec);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto& [key, name] = outputs[i];
        const std::string named = "Output file '" + name + "' (" + key + ")";
        if (name.empty())
            throw Error("Output file name " + std::string(key) + " is empty in the deck " + deckPath +
                        "; a file name inside the run folder is expected.");
        if (!insideFolder(name, runFolder))
            throw Error(named + " lies outside the run folder " + runFolder.string() +
                        "; a name inside it is expected.");
        if (sameFile(name, deckPath))
            throw Error(named + " is the deck " + deckPath + " of this run; a file of its own is expected.");
        for (const auto& [inputKey, inputName] : inputs)
            if (!inputName.empty() && sameFile(name, inputName))
                throw Error(named + " is the input file '" + inputName + "' (" + inputKey +
                            ") of this run; a file of its own is expected.");
        for (std::size_t j = 0; j < i; ++j)
            if (sameFile(name, outputs[j].second))
                throw Error(named + " is also the output file of " + outputs[j].first +
                            "; a file of its own is expected.");
    }
}

}  // namespace tessaro::tracker
