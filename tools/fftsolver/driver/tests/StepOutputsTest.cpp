/*
 * Checks which files writeStepOutputs and writeLoadCaseOutputs ask for, under what names and in
 * what order. Recorder supplies writers that note their arguments instead of writing fields,
 * together with whether the file outputLock existed at that moment. One writer also leaves a
 * deformData.bin behind, so that its removal can be observed. Both files are looked up in the
 * working directory, so a test has to remove a lock that is left before the next call.
 */
#include "tools/fftsolver/driver/StepOutputs.h"

#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

namespace fs = std::filesystem;

// Both solution files are switched on here. A case turns one off by putting its own key in front,
// because the first of repeated keys wins.
const char* const kKeys = "input:GeometryDescriptionFile structure.tst\n"
                          "input:BoxelLengthX 1e-06\ninput:BoxelLengthY 1e-06\ninput:BoxelLengthZ 1e-06\n"
                          "input:BoxelUnits m\ninput:MaterParamValues:EModulUnit GPa\noutput:Verbose 0\n"
                          "input:IterativeMethod CG\ninput:MaxIterationNumber 250\ninput:MaxRunTime 24\n"
                          "input:StoppingTolerance 1e-05\ninput:EstimateMemory 0\ninput:Scheme StaggeredGrid\n"
                          "output:SaveRestartFile restart.zuz\noutput:EffectiveMatrixFileName matrix.krf\n"
                          "output:SolutionOutputFile res.zur\n"
                          "output:StressComponents X\noutput:StrainComponents X\n"
                          "output:DisplacementComponents L\noutput:EquivalencePrinciple Energy\n"
                          "output:WriteSolutionVtk 1\noutput:WriteZurFile 1\ninput:MethodList VOX\n"
                          "input:ProblemFormulation Strain\ninput:MacroscopicLoadType Constant\n"
                          "input:DeformedGeometryFileName deformed.tst\n";

// Five times, hence four steps. With this in the deck the file names carry the step number;
// without it they stay plain.
const char* const kSteps = "input:SolverTimeStepType UserDefined\ninput:SolverTimeSteps 0,1,2,3,4\n";

// Every writer call with its names, and whether the lock existed then.
struct Recorder
{
    std::vector<std::string> calls;
    // Looks for the lock during the call, not afterwards, so the note shows whether the lock was
    // already there when the writer ran.
    void note(const std::string& what)
    {
        calls.push_back(what + (fs::exists("outputLock") ? " [locked]" : ""));
    }
    StepOutputWriters writers()
    {
        StepOutputWriters w;
        w.writeZur = [this](const std::string& n) { note("zur " + n); };
        w.writeVtk = [this](const std::string& n, bool vti) { note(std::string(vti ? "vti " : "vtk ") + n); };
        // Creates the record file before noting the call, as something for the output routines to
        // clean up.
        w.deformGeometry = [this](const std::string& n) {
            std::ofstream("deformData.bin").put('x');
            note("deform " + n);
        };
        w.writeDeformedZur = [this](const std::string& n, const std::string& g) { note("dzur " + n + " " + g); };
        // The VTI flag is left out of the note; the extension in the name already shows the
        // choice.
        w.writeDeformedVtk = [this](const std::string& n, bool, const std::string& g) {
            note("dvtk " + n + " " + g);
        };
        // The expected lists say plain "averages", so the deformation records must be deleted
        // before the averages are written, not just by the end of the step.
        w.writeAverages = [this] {
            note(std::string("averages") + (fs::exists("deformData.bin") ? " with records" : ""));
        };
        return w;
    }
};

KeyWordsTessaro keywordsWith(const std::string& extra)
{
    return KeyWordsTessaro(parseKeyValueDeck(extra + kKeys));
}

TEST(StepOutputsTest, StepFilesInOrderUnderTheLock)
{
    setRunFolder("");
    struct Case
    {
        const char* what;
        std::string keys;
        std::vector<std::string> calls;
    };
    // The step number goes before the extension and "_deformed" after the number: res.vti becomes
    // res_3.vti and res_3_deformed.vti. The deformed geometry comes before the deformed fields,
    // which are given its name. An extension other than .vti is replaced, so result.dat becomes
    // result_3.vtk.
    const Case cases[] = {
        {"step 3 of a run with VTI files and deformed fields",
         std::string(kSteps) + "output:SolutionVtkFileName res.vti\ninput:WriteDeformedGeometry 1\n"
                               "input:WriteDeformedSolutionFields 1\n",
         {"zur res_3.zur [locked]", "vti res_3.vti [locked]", "deform deformed_3.tst [locked]",
          "dzur res_3_deformed.zur deformed_3.tst [locked]", "dvtk res_3_deformed.vti deformed_3.tst [locked]",
          "averages [locked]"}},
        {"legacy VTK for any other extension, deformation without the fields",
         std::string(kSteps) + "output:SolutionVtkFileName result.dat\ninput:WriteDeformedGeometry 1\n",
         {"zur res_3.zur [locked]", "vtk result_3.vtk [locked]", "deform deformed_3.tst [locked]",
          "averages [locked]"}},
        {"a single static step: plain names",
         "output:SolutionVtkFileName res.vti\noutput:WriteZurFile 0\n",
         {"vti res.vti [locked]", "averages [locked]"}},
    };
    for (const Case& c : cases) {
        Recorder r;
        // Step 3 is passed for the static deck too, where it must not show up in the names.
        writeStepOutputs(keywordsWith(c.keys), 3, false, r.writers());
        EXPECT_EQ(r.calls, c.calls) << c.what;
        // The step loop removes it once the step's effective-matrix file has its name.
        EXPECT_TRUE(fs::exists("outputLock")) << c.what;
        // Without this the next case would find the old lock, and its calls would be noted as
        // locked even if writeStepOutputs had set none.
        fs::remove("outputLock");
        EXPECT_FALSE(fs::exists("deformData.bin")) << c.what;
    }
    // With the third argument true the solution file gets the extension .hht in place of .zur,
    // while the step number is added as before.
    Recorder hht;
    writeStepOutputs(keywordsWith(std::string(kSteps) + "output:SolutionVtkFileName res.vti\noutput:WriteSolutionVtk 0\n"),
                     1, true, hht.writers());
    EXPECT_EQ(hht.calls, (std::vector<std::string>{"zur res_1.hht [locked]", "averages [locked]"}));
    fs::remove("outputLock");
}

TEST(StepOutputsTest, LoadCaseFilesCarryTheirSuffixWithoutLockOrAverages)
{
    setRunFolder("");
    Recorder r;
    // Step 0, load case 6: the thermal case has the suffix "_te". Since this deck has no step
    // list, no number follows it.
    writeLoadCaseOutputs(keywordsWith("output:SolutionVtkFileName res.vti\ninput:WriteDeformedGeometry 1\n"
                                      "input:WriteDeformedSolutionFields 1\n"),
                         0, 6, false, r.writers());
    EXPECT_EQ(r.calls, (std::vector<std::string>{"zur res_te.zur", "vti res_te.vti", "deform deformed_te.tst",
                                                 "dzur res_te_deformed.zur deformed_te.tst",
                                                 "dvtk res_te_deformed.vti deformed_te.tst"}));
    EXPECT_FALSE(fs::exists("deformData.bin"));
    // Step 2, load case 1: the case suffix comes before the step number, so res.zur turns into
    // res_yy_2.zur. A VTK name without an extension gets .vtk.
    const StepOutputNames names = stepOutputNames(keywordsWith(std::string(kSteps) + "output:SolutionVtkFileName res\n"),
                                                  2, false, 1);
    EXPECT_EQ(names.vtk, "res_yy_2.vtk");
    EXPECT_EQ(names.zur, "res_yy_2.zur");
}

}  // namespace
}  // namespace tessaro::fft
