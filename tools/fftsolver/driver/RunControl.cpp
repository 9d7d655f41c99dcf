/*
 * Manages the files a run leaves in its folder: the output lock, the restart states and the
 * numbered result series. The series are walked upwards from index 0, and each ends at its first
 * missing index, so a gap hides whatever lies behind it. countFinishedSteps finds how far a
 * previous run came, and resumeStep turns that number into the first step to compute.
 * removeOldOutputs walks the same series to delete them, sparing the files its caller wants to
 * keep.
 */
#include "tools/fftsolver/driver/RunControl.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/output/VtiReader.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tessaro::fft {

namespace {

namespace fs = std::filesystem;

// Only regular files go: a name that came out empty must never take the
// folder with it.
bool removeFile(const std::string& path)
{
    // With the error code a missing or unreadable path gives false instead of an exception.
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error))
        return false;
    // True only when a file was really deleted, which the walks over numbered files use as their
    // sign to go on.
    return fs::remove(path, error);
}

bool exists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

// base without extension, the load-case suffix, "_" index unless -1, "." ext.
std::string seriesName(const std::string& folder, const std::string& base, int loadCase, int index,
                       const std::string& extension)
{
    // Folder "out/", base "res.zur", load case 0, index 2 and extension "zur" give
    // "out/res_xx_2.zur". Load case -1 adds no suffix.
    std::string name = folder + removeExtension(base) + loadCaseSuffix(loadCase);
    if (index >= 0)
        name += "_" + toString(index);
    return name + "." + extension;
}

// The pieces of a removed PVTI master, up to the first missing one.
void removePieces(const std::string& pvti)
{
    // The pieces of "res_3.pvti" are "res_3_0.vti", "res_3_1.vti" and so on.
    for (int n = 0;; ++n) {
        if (!removeFile(removeExtension(pvti) + "_" + toString(n) + ".vti"))
            return;
    }
}

using Keep = std::function<bool(const std::string&)>;

// False for a missing file even if the predicate would name it, so a walk that goes on while files
// are kept still comes to an end.
bool kept(const Keep& keep, const std::string& path)
{
    return keep && exists(path) && keep(path);
}

void removeWithPieces(const std::string& name, const std::string& extension, const Keep& keep)
{
    if (kept(keep, name))
        return;
    // The pieces go only after their master has gone. Without a master nothing tells that they
    // belong to this series.
    if (removeFile(name) && extension == "pvti")
        removePieces(name);
}

// The single names, then the numbered series of the kinds, each kind
// dropped at its first missing index.
void removeSeries(const std::string& folder, const std::string& base, int loadCase,
                  const std::vector<std::string>& extensions, const Keep& keep)
{
    if (base.empty())
        return;
    for (const std::string& e : extensions)
        removeWithPieces(seriesName(folder, base, loadCase, -1, e), e, keep);
    // One flag for each extension, since the kinds may differ in length. With vtk files 0 to 1 and
    // vti files 0 to 3, vtk drops out at index 2 and the walk ends at index 4.
    std::vector<bool> alive(extensions.size(), true);
    for (int k = 0;; ++k) {
        bool any = false;
        for (std::size_t i = 0; i < extensions.size(); ++i) {
            if (!alive[i])
                continue;
            const std::string name = seriesName(folder, base, loadCase, k, extensions[i]);
            // Presence is tested before the removal, so a file that is kept carries the walk on
            // just like a deleted one.
            if (!exists(name)) {
                alive[i] = false;
                continue;
            }
            removeWithPieces(name, extensions[i], keep);
            any = true;
        }
        if (!any)
            return;
    }
}

bool singleStatic(const Keywords& keywords)
{
    return keywords.isTimeStepTypeNone();
}

// A run with a single static step writes the matrix under its plain name, and there k has no
// effect.
std::string stepMatrixName(const Keywords& keywords, const std::string& folder, int k)
{
    const std::string name = folder + keywords.getEffectiveMatrixFilename();
    return singleStatic(keywords) ? name : numberedFileName(name, k);
}

void removeIgnoringOutcome(const std::string& path)
{
    std::error_code error;
    if (fs::is_regular_file(path, error))
        fs::remove(path, error);
}

}  // namespace

// Only the existence of the file counts, so it stays empty. The folder is joined without a
// separator and must bring its own.
void createOutputLock(const std::string& folder)
{
    std::ofstream lock(folder + "outputLock", std::ios::out | std::ios::trunc);
}

void removeOutputLock(const std::string& folder)
{
    if (fileExists(folder + "outputLock"))
        removeIgnoringOutcome(folder + "outputLock");
}

void removeRestartFiles(const KeywordsElasticity& keywords, const RestartCleanup& run)
{
    // A run without a restart name made no restart file, and its empty name
    // would end a finished run at the extension test.
    if (keywords.getSaveRestartFile().empty())
        return;
    // The cases below decide which companion files the solves can have written. The single solve,
    // load case -1, is handled first, then the separate load cases.
    const std::string formulation = keywords.getProblemFormulation();
    const std::string loadType = keywords.getTypeOfMacroscopicLoadPolarizationEigenstrain();
    const bool polarizationLike = formulation == "Polarization" || formulation == "Eigenstrain";
    const bool loadIsPolarization = loadType == "Polarization" || loadType == "Eigenstrain";
    const bool loadIsStrainStress = loadType == "Strain" || loadType == "Stress";
    auto restart = [&](int loadCase, Companion companion) {
        removeIgnoringOutcome(getRestartFileName(keywords, loadCase, companion));
    };

    if (keywords.getNumberOfTimeSteps() > 1 || !keywords.isMacroscopicLoadZero() || run.eigenstrainOrThermal) {
        restart(-1, Companion::None);
        if (!run.allLinear) {
            restart(-1, Companion::StrainStress);
            if ((polarizationLike && loadIsPolarization) || formulation == "DeformationGradient")
                restart(-1, Companion::StressStrain);
        }
        // Stands outside the linearity test: a polarization or eigenstrain solve loaded by strain
        // or stress has this companion for linear laws too.
        if (polarizationLike && loadIsStrainStress)
            restart(-1, Companion::StressStrain);
    }
    // Cases 0 to 6 are the ones that loadCaseSuffix has a suffix for.
    for (int i = 0; i <= 6; ++i) {
        if (!keywords.computeLoadCase(i))
            continue;
        restart(i, Companion::None);
        // The marker's name passes through a broadcast, so all processes have to come here for the
        // same load cases.
        removeIgnoringOutcome(getFinishedFileName(keywords, i, Companion::None));
        if (!run.allLinearInGeometry) {
            restart(i, Companion::StrainStress);
            // Unlike the single solve's, a finite-strain load case's
            // stress-strain companion is left in place.
            if (polarizationLike && loadIsPolarization)
                restart(i, Companion::StressStrain);
        }
        if (polarizationLike && loadIsStrainStress)
            restart(i, Companion::StressStrain);
    }
}

// With files for steps 0 to 2 the loop stops at k = 3 with count 4, and the result is 3. A lock
// lowers it to 2. With no files the count is 1, which gives 0, or -1 with a lock.
int countFinishedSteps(const KeywordsElasticity& keywords, const std::string& folder)
{
    const std::string zurBase = keywords.getWriteZurFilename();
    const std::string vtkBase = keywords.getSolutionVtkFileName();
    struct Kind
    {
        // Refers to zurBase or vtkBase above, which must outlive the array.
        const std::string& base;
        const char* extension;
        bool alive;
    };
    std::array<Kind, 4> kinds{Kind{zurBase, "zur", !zurBase.empty()}, Kind{vtkBase, "vtk", !vtkBase.empty()},
                              Kind{vtkBase, "vti", !vtkBase.empty()}, Kind{vtkBase, "pvti", !vtkBase.empty()}};
    int count = 0;
    for (int k = 0;; ++k) {
        bool any = false;
        for (Kind& kind : kinds) {
            if (!kind.alive)
                continue;
            // A kind that misses one step is out for good, so a series that starts later than step
            // 0 adds nothing. The longest unbroken series decides the number.
            kind.alive = exists(seriesName(folder, kind.base, -1, k, kind.extension));
            any = any || kind.alive;
        }
        count = k + 1;
        if (!any)
            break;
    }
    // Every file takes its name whole, so nothing of the interrupted step
    // needs deleting: the step is written again, each file replacing its
    // predecessor.
    if (fileExists(folder + "outputLock"))
        --count;
    return count - 1;
}

void removeOldOutputs(const KeywordsElasticity& keywords, const std::string& folder, const Keep& keep)
{
    // For files outside a series, where nothing depends on whether the removal worked.
    const auto removeUnkept = [&keep](const std::string& path) {
        if (!kept(keep, path))
            removeIgnoringOutcome(path);
    };
    if (!keywords.getResampledGeometryFilename().empty())
        removeUnkept(folder + keywords.getResampledGeometryFilename());
    if (!keywords.getEffectiveMatrixFilename().empty()) {
        if (singleStatic(keywords))
            removeUnkept(stepMatrixName(keywords, folder, 0));
        else
            for (int k = 0; kept(keep, stepMatrixName(keywords, folder, k)) ||
                            removeFile(stepMatrixName(keywords, folder, k));
                 ++k) {
            }
    }
    // "tst.vtk" is one extension here, appended whole after the index as in "shape_0.tst.vtk".
    const std::vector<std::string> zur{"zur"}, vtk{"vtk", "vti", "pvti"},
        deformed{"tst", "tst.vtk", "vtk", "vti", "pvti"};
    const std::string zurBase = keywords.getWriteZurFilename();
    const std::string vtkBase = keywords.getSolutionVtkFileName();
    const std::string deformedBase = keywords.getDeformedGeometryFilename();
    removeSeries(folder, zurBase, -1, zur, keep);
    removeSeries(folder, vtkBase, -1, vtk, keep);
    removeSeries(folder, deformedBase, -1, deformed, keep);
    for (int i = 0; i <= 6; ++i) {
        if (!keywords.computeLoadCase(i))
            continue;
        removeSeries(folder, zurBase, i, zur, keep);
        removeSeries(folder, vtkBase, i, vtk, keep);
    }
    for (int i = 0; i <= 6; ++i)
        if (keywords.computeLoadCase(i))
            removeSeries(folder, deformedBase, i, deformed, keep);
}

std::string vtiStepFileName(const KeywordsElasticity& keywords, const std::string& folder, int step)
{
    return replaceExtension(folder + keywords.getSolutionVtkFileName(), "vti", step, singleStatic(keywords));
}

int resumeStep(const KeywordsElasticity& keywords, const std::string& folder, int finished,
               const std::string& solutionFieldName, const std::function<bool(const std::string&)>& accepted,
               bool fromKeptState)
{
    const int steps = keywords.getNumberOfTimeSteps();
    // The count may be 0 or -1 when nothing usable was found, and equal to steps when the run was
    // complete. All of these start afresh. With 10 steps and 4 finished, the files of step 3 are
    // examined and the run goes on at step 4.
    if (steps <= 1 || finished <= 0 || finished >= steps)
        return 0;
    if (extensionOf(keywords.getSolutionVtkFileName()) != "vti" || solutionFieldName != "Strain")
        return 0;
    const std::string last = vtiStepFileName(keywords, folder, finished - 1);
    // Either a single VTI file or a PVTI master of the same stem proves that the step was written.
    if (!fileExists(last) && !fileExists(removeExtension(last) + ".pvti"))
        return 0;
    // The fields then come from the kept solution, so the contents of the VTI file do not matter.
    if (fromKeptState)
        return finished;
    if (!vtiFileHasField(last, "Strain") || !vtiFileHasField(last, "Stress"))
        return 0;
    // Asked last, so the predicate only sees a file that holds both fields.
    if (accepted && !accepted(last))
        return 0;
    return finished;
}

}  // namespace tessaro::fft
