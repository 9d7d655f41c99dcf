#include "tools/tracker/checkRunFileNames.h"

#include "core/TSUtilityLib/RunFilePaths.h"
#include "modules/particles/ParticleSimulationInput.h"
#include "tools/tracker/Error.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace tessaro::tracker {

namespace {

namespace fs = std::filesystem;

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

    // The result sort's clean-up of stale temporaries leaves what the deck names.
    keepRunFile(deckPath);
    for (const auto* files : {&inputs, &outputs})
        for (const auto& [key, name] : *files)
            keepRunFile(name);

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
