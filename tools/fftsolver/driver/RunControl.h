#pragma once

#include <functional>
#include <string>

namespace tessaro::fft {

class Keywords;
class KeywordsElasticity;

// The marker "outputLock" in a folder (the run folder, separator included,
// or "" for the working folder) exists while a step writes its result
// files; a run killed in between leaves it behind.
void createOutputLock(const std::string& folder);
void removeOutputLock(const std::string& folder);

// What the run knows when it cleans up its restart states.
struct RestartCleanup
{
    // Every law of the single solve is linear / every law present in the
    // geometry is (the load cases ask the second question).
    bool allLinear = true;
    bool allLinearInGeometry = true;
    // Eigenstrains, eigenstresses or thermal expansion load the run.
    bool eigenstrainOrThermal = false;
};

// Deletes the restart states (".zuz") and the load cases' ".finished"
// markers the solves of the run left behind; missing files are no error.
// The single solve's states exist only for a run of several steps, a load
// or an eigen- or thermal strain.
void removeRestartFiles(const KeywordsElasticity& keywords, const RestartCleanup& run);

// The number of steps whose result files a previous run finished: the
// leading steps present in one of the ZUR, VTK, VTI or PVTI series that
// existed from step 0 on. A lock left behind drops the last of them (it is
// written again; nothing is deleted): -1 when nothing exists and the lock
// does.
int countFinishedSteps(const KeywordsElasticity& keywords, const std::string& folder);

// Deletes what a previous run may have left: the resampled geometry, the
// effective-matrix series, the result files single and numbered (PVTI
// masters with their pieces), the deformed geometries and the load-case
// variants of both. Only regular files are removed; empty names are skipped.
// A file that `keep` names stays (with the pieces of a PVTI master) and
// counts as present for the walk along its series: a fresh run calls this
// at its end with the files it wrote, so that old results go only once new
// ones have replaced them.
void removeOldOutputs(const KeywordsElasticity& keywords, const std::string& folder,
                      const std::function<bool(const std::string&)>& keep = nullptr);

// The resume decision for a run whose previous run finished `finished`
// steps: resume at that step only for a run of several steps with
// 0 < finished < steps, VTI result files, a "Strain" solution field and a
// VTI file of step finished - 1 that holds "Strain" and "Stress" and that
// `accepted` (the material table's judgement; empty: accepted) takes.
// A run that resumes from the solution it kept beside its restart file
// (`fromKeptState`) needs of that VTI file only that it exists.
// Returns the first step: `finished`, or 0 for a fresh start.
int resumeStep(const KeywordsElasticity& keywords, const std::string& folder, int finished,
               const std::string& solutionFieldName, const std::function<bool(const std::string&)>& accepted,
               bool fromKeptState = false);

// The name of step k's VTI result file (numbered unless the run has a
// single static step).
std::string vtiStepFileName(const KeywordsElasticity& keywords, const std::string& folder, int step);

}  // namespace tessaro::fft
