#include "tools/fftsolver/driver/ResumeState.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/Keywords.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <filesystem>
#include <system_error>

namespace tessaro::fft {

std::string resumeSolutionFile(const Keywords& keywords, int step)
{
    return removeExtension(getRestartFileName(keywords, -1, Companion::None)) + "_" + std::to_string(step) + ".zuz";
}

void writeResumeState(const Keywords& keywords, int step, ElasticityHyperelasticityImage& solution,
                      const MaterialVector& materials)
{
    const std::string file = resumeSolutionFile(keywords, step);
    solution.writeToFile(file);
    materials.writeInternalVariables(file);
}

bool resumeStateExists(const Keywords& keywords, int resumeStep, const MaterialVector& materials)
{
    if (resumeStep < 1)
        return false;
    const std::string file = resumeSolutionFile(keywords, resumeStep - 1);
    if (!std::filesystem::exists(file))
        return false;
    if (resumeStep > 1 && !std::filesystem::exists(resumeSolutionFile(keywords, resumeStep - 2)))
        return false;
    for (const std::string& set : materials.internalVariableFiles(file))
        if (!std::filesystem::exists(set))
            return false;
    return true;
}

void readResumeState(const Keywords& keywords, int resumeStep, ElasticityHyperelasticityImage& solution,
                     ElasticityHyperelasticityImage* previous, const MaterialVector& materials)
{
    const std::string file = resumeSolutionFile(keywords, resumeStep - 1);
    solution.readFromFile(file);
    // Step 0 was solved against the previous field as created: zeros.
    if (previous && resumeStep > 1)
        previous->readFromFile(resumeSolutionFile(keywords, resumeStep - 2));
    materials.readInternalVariables(file);
}

void removeResumeState(const Keywords& keywords, int step, const MaterialVector& materials)
{
    const std::string file = resumeSolutionFile(keywords, step);
    std::error_code ignored;
    for (const std::string& set : materials.internalVariableFiles(file))
        std::filesystem::remove(set, ignored);
    std::filesystem::remove(file, ignored);
}

}  // namespace tessaro::fft
