#pragma once

#include <functional>
#include <string>

namespace tessaro::fft {

class KeyWordsTessaro;

// The writers of a step's result files, as the solution field provides
// them; an empty function writes nothing.
struct StepOutputWriters
{
    std::function<void(const std::string& zurName)> writeZur;
    std::function<void(const std::string& vtkName, bool vti)> writeVtk;
    std::function<void(const std::string& deformedGeometryName)> deformGeometry;
    std::function<void(const std::string& zurName, const std::string& deformedGeometryName)> writeDeformedZur;
    std::function<void(const std::string& vtkName, bool vti, const std::string& deformedGeometryName)>
        writeDeformedVtk;
    // The step averages of the effective-matrix file.
    std::function<void()> writeAverages;
};

// The names of a step's (or, with a load case 0..6, a load case's) result
// files in the run folder. VTK files are ".vti" when the deck's VTK name
// ends in "vti", legacy ".vtk" otherwise; numbered unless the run has a
// single static step.
struct StepOutputNames
{
    std::string zur;
    std::string vtk;
    bool vti = false;
    std::string deformedGeometry;
};
StepOutputNames stepOutputNames(const KeyWordsTessaro& keywords, int step, bool hht, int loadCase = -1);

// The outputs of step n, under the output lock: ZUR, VTK or VTI, the
// deformed geometry, the result files on the deformed geometry (named with
// "_deformed" before the extension), the record file's removal, the
// averages. The lock stays until the step loop has given the step's
// effective-matrix file its name (runStepLoop).
void writeStepOutputs(const KeyWordsTessaro& keywords, int step, bool hht, const StepOutputWriters& writers);

// The outputs of load case i of a pure homogenisation run: the same files
// with the load case's suffix, no lock and no averages.
void writeLoadCaseOutputs(const KeyWordsTessaro& keywords, int step, int loadCase, bool hht,
                          const StepOutputWriters& writers);

}  // namespace tessaro::fft
