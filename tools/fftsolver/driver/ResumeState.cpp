/*
 * Saves the solver state of a step to raw files next to the restart file and loads it again when a
 * later run resumes. Every file name grows from resumeSolutionFile, so writing, checking, reading
 * and deleting agree on the names as long as they are given the same keywords and step. For one
 * step writeResumeState comes first and keepStepStart may follow. On resume, resumeStateExists is
 * asked before readResumeState, and restoreStepStart ends the sequence. Functions that take a
 * resumeStep read the files of resumeStep - 1, while the others take the step itself.
 */
#include "tools/fftsolver/driver/ResumeState.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/fields/ElasticityHyperelasticityImage.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/Keywords.h"
#include "tools/fftsolver/materials/MaterialVector.h"
#include "tools/fftsolver/materials/NonlinearElasticMaterial.h"

#include <filesystem>
#include <system_error>

namespace tessaro::fft {

// With the restart file "run.zuz", step 3 gives "run_3.zuz" behind the run folder. A restart name
// that does not end in zuz ends the run inside getRestartFileName.
std::string resumeSolutionFile(const Keywords& keywords, int step)
{
    return removeExtension(getRestartFileName(keywords, -1, Companion::None)) + "_" + std::to_string(step) + ".zuz";
}

namespace {

// Built on the solution's name, so step 3 of "run.zuz" gives "run_3_auxiliary.zuz".
std::string auxiliaryFile(const Keywords& keywords, int step)
{
    return removeExtension(resumeSolutionFile(keywords, step)) + "_auxiliary.zuz";
}

// Laws that are not NonlinearElasticMaterial keep no strains here and are passed over by the cast.
template <typename Visit>
void forStrainLaws(const MaterialVector& materials, Visit&& visit)
{
    for (DiscretizedElasticMaterial* law : materials.collectMaterials())
        if (auto* nonlinear = dynamic_cast<NonlinearElasticMaterial*>(law))
            visit(*nonlinear);
}

}  // namespace

void writeResumeState(const Keywords& keywords, int step, ElasticityHyperelasticityImage& solution,
                      const MaterialVector& materials, const PolarizationResumeState& polarization)
{
    const std::string file = resumeSolutionFile(keywords, step);
    solution.writeToFile(file);
    if (polarization.auxiliary)
        polarization.auxiliary->writeToFile(auxiliaryFile(keywords, step));
    // The laws get the solution's file name and derive their own names from it, so reading must
    // pass the same one.
    if (polarization.lawStrains)
        forStrainLaws(materials, [&](NonlinearElasticMaterial& law) { law.writeStrainStates(file); });
    materials.writeInternalVariables(file);
}

// Replaces the auxiliary file that writeResumeState wrote for the same step, so it has to run
// after it. The other way round, the older field would stay on disk.
void keepStepStart(const Keywords& keywords, int step, const MaterialVector& materials,
                   const PolarizationResumeState& polarization)
{
    if (polarization.auxiliary)
        polarization.auxiliary->writeToFile(auxiliaryFile(keywords, step));
    const std::string file = resumeSolutionFile(keywords, step);
    if (polarization.lawStrains)
        forStrainLaws(materials, [&](NonlinearElasticMaterial& law) { law.writeStartStrain(file); });
}

// Reads the laws' strains only, because the auxiliary field has already come back through
// readResumeState.
void restoreStepStart(const Keywords& keywords, int resumeStep, const MaterialVector& materials,
                      const PolarizationResumeState& polarization)
{
    const std::string file = resumeSolutionFile(keywords, resumeStep - 1);
    if (polarization.lawStrains)
        forStrainLaws(materials, [&](NonlinearElasticMaterial& law) { law.readStartStrain(file); });
}

bool resumeStateExists(const Keywords& keywords, int resumeStep, const MaterialVector& materials,
                       bool withAuxiliary, bool lawStrains)
{
    // Step 0 has no predecessor whose files could be read.
    if (resumeStep < 1)
        return false;
    const std::string file = resumeSolutionFile(keywords, resumeStep - 1);
    if (!std::filesystem::exists(file))
        return false;
    if (withAuxiliary && !std::filesystem::exists(auxiliaryFile(keywords, resumeStep - 1)))
        return false;
    // Resuming at step 1 needs only the solution of step 0. Resuming at step 2 needs those of
    // steps 1 and 0.
    if (resumeStep > 1 && !std::filesystem::exists(resumeSolutionFile(keywords, resumeStep - 2)))
        return false;
    for (const std::string& set : materials.internalVariableFiles(file))
        if (!std::filesystem::exists(set))
            return false;
    // The visitor cannot leave the loop over the laws early, so the result is gathered in a flag.
    // Once it is false, no further file is looked up.
    bool strainsKept = true;
    if (lawStrains)
        forStrainLaws(materials, [&](NonlinearElasticMaterial& law) {
            for (const std::string& name : law.strainStateFiles(file))
                strainsKept = strainsKept && std::filesystem::exists(name);
            // An empty name means that the law has no start strain file, which does not count as
            // missing.
            const std::string start = law.startStrainFile(file);
            strainsKept = strainsKept && (start.empty() || std::filesystem::exists(start));
        });
    return strainsKept;
}

void readResumeState(const Keywords& keywords, int resumeStep, ElasticityHyperelasticityImage& solution,
                     ElasticityHyperelasticityImage* previous, const MaterialVector& materials,
                     const PolarizationResumeState& polarization)
{
    const std::string file = resumeSolutionFile(keywords, resumeStep - 1);
    solution.readFromFile(file);
    if (polarization.auxiliary)
        polarization.auxiliary->readFromFile(auxiliaryFile(keywords, resumeStep - 1));
    if (polarization.lawStrains)
        forStrainLaws(materials, [&](NonlinearElasticMaterial& law) { law.readStrainStates(file); });
    // Step 0 was solved against the previous field as created: zeros.
    if (previous && resumeStep > 1)
        previous->readFromFile(resumeSolutionFile(keywords, resumeStep - 2));
    materials.readInternalVariables(file);
}

// The solution of step s serves a resume at s + 1 as the solution and one at s + 2 as the previous
// field, so it may go only when neither is wanted any more. The strain files are tried without
// asking whether the run kept them, as failed removals are ignored.
void removeResumeState(const Keywords& keywords, int step, const MaterialVector& materials)
{
    const std::string file = resumeSolutionFile(keywords, step);
    std::error_code ignored;
    for (const std::string& set : materials.internalVariableFiles(file))
        std::filesystem::remove(set, ignored);
    forStrainLaws(materials, [&](NonlinearElasticMaterial& law) {
        for (const std::string& name : law.strainStateFiles(file))
            std::filesystem::remove(name, ignored);
        const std::string start = law.startStrainFile(file);
        if (!start.empty())
            std::filesystem::remove(start, ignored);
    });
    std::filesystem::remove(file, ignored);
    std::filesystem::remove(auxiliaryFile(keywords, step), ignored);
}

}  // namespace tessaro::fft
