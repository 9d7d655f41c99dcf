#pragma once

// What a run keeps beside its restart file after each step so that a later
// run resumes it exactly: the result files hold the fields and the laws'
// variables as 32-bit floats only, laws with memory need them in full, and
// step files with a selection of the strain or stress components hold no
// full strain at all.

#include <string>

namespace tessaro::fft {

class ElasticityHyperelasticityImage;
class Keywords;
class MaterialVector;

// "<restart file stem>_<step>.zuz": the raw field of the step's solution.
// The laws' committed sets go beside it ("<stem>_<step>_<set>_<colour>.zuz")
// as they stand when the step has been solved, that is before the step's own
// solution is committed.
std::string resumeSolutionFile(const Keywords& keywords, int step);

// What a polarization or eigenstrain run keeps besides: the general scheme's auxiliary
// field, carried from step to step ("<stem>_<step>_auxiliary.zuz"), and the
// laws' committed and current strains, which its laws commit from
// ("<stem>_<step>_CommittedStrain_<colour>.zuz", "..._CurrentStrain_...").
struct PolarizationResumeState
{
    ElasticityHyperelasticityImage* auxiliary = nullptr;
    bool lawStrains = false;
};

void writeResumeState(const Keywords& keywords, int step, ElasticityHyperelasticityImage& solution,
                      const MaterialVector& materials, const PolarizationResumeState& polarization = {});

// A run resumes at step k from the files of step k - 1 and the solution of
// step k - 2 (the previous step's field of step k - 1; none for k = 1).
// The auxiliary field and the laws' current strains of step k as step
// k + 1 starts from them: the step's load cases move them after its state
// was written. The strains are read back once the resumed solution is
// committed (restoreStepStart).
void keepStepStart(const Keywords& keywords, int step, const MaterialVector& materials,
                   const PolarizationResumeState& polarization);
void restoreStepStart(const Keywords& keywords, int resumeStep, const MaterialVector& materials,
                      const PolarizationResumeState& polarization);

// With withAuxiliary the auxiliary field's file is needed too.
bool resumeStateExists(const Keywords& keywords, int resumeStep, const MaterialVector& materials,
                       bool withAuxiliary = false, bool lawStrains = false);

// Reads the solution of step k - 1, the previous step's field (when the run
// keeps one and k > 1) and the laws' committed sets; the caller then commits
// the solution of step k - 1, as the uninterrupted run does before step k.
// A missing or short file ends the run.
void readResumeState(const Keywords& keywords, int resumeStep, ElasticityHyperelasticityImage& solution,
                     ElasticityHyperelasticityImage* previous, const MaterialVector& materials,
                     const PolarizationResumeState& polarization = {});

// Deletes the files of one step (those that exist).
void removeResumeState(const Keywords& keywords, int step, const MaterialVector& materials);

}  // namespace tessaro::fft
