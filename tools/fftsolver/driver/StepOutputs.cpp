/*
 * Works out the names of a step's or load case's result files and calls the writers the deck asks
 * for. Both public writers go through writeFiles, so steps and load cases differ in their names,
 * the lock and the averages, not in the order of the files.
 */
#include "tools/fftsolver/driver/StepOutputs.h"

#include "tools/fftsolver/driver/RunControl.h"
#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"

#include <filesystem>
#include <system_error>

namespace tessaro::fft {

namespace {

void removeRecordFile()
{
    // The error_code overloads do not throw, so a record file that is missing or can't be removed
    // doesn't stop the run.
    std::error_code error;
    const std::string name = inRunFolder("deformData.bin");
    if (std::filesystem::is_regular_file(name, error))
        std::filesystem::remove(name, error);
}

void writeFiles(const KeyWordsTessaro& keywords, const StepOutputNames& names, const StepOutputWriters& w)
{
    if (keywords.writeZur() && w.writeZur)
        w.writeZur(names.zur);
    if (keywords.writeVtk() && w.writeVtk)
        w.writeVtk(names.vtk, names.vti);
    const bool deform = keywords.getDeformGeometry();
    // The geometry comes before the result files on it, which are given its name. Those need both
    // the deformed geometry and the deformed fields switched on, besides their own format.
    if (deform && w.deformGeometry)
        w.deformGeometry(names.deformedGeometry);
    const bool deformedFields = deform && keywords.getWriteDeformedSolutionFields();
    if (deformedFields && keywords.writeZur() && w.writeDeformedZur)
        w.writeDeformedZur(deformedFileName(names.zur), names.deformedGeometry);
    if (deformedFields && keywords.writeVtk() && w.writeDeformedVtk)
        w.writeDeformedVtk(deformedFileName(names.vtk), names.vti, names.deformedGeometry);
    removeRecordFile();
}

}  // namespace

StepOutputNames stepOutputNames(const KeyWordsTessaro& keywords, int step, bool hht, int loadCase)
{
    StepOutputNames names;
    names.zur = resultFileName(keywords, step, hht, loadCase);
    const std::string base = inRunFolder(keywords.getSolutionVtkFileName());
    names.vti = extensionOf(base) == "vti";
    const char* extension = names.vti ? "vti" : "vtk";
    const bool single = keywords.isTimeStepTypeNone();
    // A negative load case stands for the step itself; 0 is already a real case.
    names.vtk = loadCase < 0 ? replaceExtension(base, extension, step, single)
                             : loadCaseFileName(loadCase, base, extension, step, single);
    names.deformedGeometry = deformedGeometryFileName(keywords, step, loadCase);
    return names;
}

void writeStepOutputs(const KeyWordsTessaro& keywords, int step, bool hht, const StepOutputWriters& writers)
{
    // Taken before the first file is written, so that a run killed halfway leaves the lock behind
    // as a sign of incomplete outputs.
    createOutputLock(outputPrefix());
    writeFiles(keywords, stepOutputNames(keywords, step, hht), writers);
    if (writers.writeAverages)
        writers.writeAverages();
}

void writeLoadCaseOutputs(const KeyWordsTessaro& keywords, int step, int loadCase, bool hht,
                          const StepOutputWriters& writers)
{
    writeFiles(keywords, stepOutputNames(keywords, step, hht, loadCase), writers);
}

}  // namespace tessaro::fft
