/*
 * Builds the names of the files a run reads and writes, and checks before the run that no output
 * would overwrite an input or leave the run folder. The run folder is process-wide state set by
 * setRunFolder, which has to be called before any name is built, since a name made earlier would
 * lack the prefix. Names are put together in a fixed order: folder, stem, load-case suffix,
 * companion suffix or step number, extension. The effective-matrix file is written under a
 * temporary name and takes its final name only on commit. checkRunFileNames works on the list from
 * runFileNamesOf and knows derived names by their pattern, so a change to the naming must be
 * carried over to both.
 */
#include "tools/fftsolver/driver/RunFiles.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/Keywords.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/kernels/ProcessLayer.h"
#include "tools/fftsolver/output/ReplacedFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tessaro::fft {

namespace {

// Empty until setRunFolder is called, which makes names relative to the working folder.
std::string& runFolderText()
{
    static std::string folder;
    return folder;
}

// Start of the last path component.
std::size_t nameStart(const std::string& path)
{
    // Both separators count on every platform. A path without one starts its name at 0.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// The dot before the extension, searched in the last component only.
std::size_t lastDot(const std::string& path)
{
    // In "out.d/result" the dot at 3 lies before the name's start at 6, so the file has no
    // extension.
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < nameStart(path) ? std::string::npos : dot;
}

std::string companionSuffix(Companion companion)
{
    switch (companion) {
    case Companion::StrainStress: return "_correspondingStrainStressTensor";
    case Companion::StressStrain: return "_correspondingStressStrainTensor";
    case Companion::None: break;
    }
    return {};
}

// "state.zuz" with load case 3 and StrainStress gives the stem
// "state_yz_correspondingStrainStressTensor" behind the run folder. The callers add the extension.
std::string restartBase(const std::string& saveRestartFile, int loadCase, Companion companion)
{
    return outputPrefix() + removeExtension(saveRestartFile) + loadCaseSuffix(loadCase) + companionSuffix(companion);
}

// Looks for a whole component "..", so "a..b" passes while "a/../b" is refused even though it
// would end up inside.
bool leavesFolder(const std::string& name)
{
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(begin, end - begin, "..") == 0 && end - begin == 2)
            return true;
        // For the last component this is size + 1, which ends the loop.
        begin = end + 1;
    }
    return false;
}

namespace fs = std::filesystem;

// Works on the text alone and follows no links, so it also serves files that do not exist yet.
fs::path lexicalPath(const std::string& path)
{
    std::error_code error;
    return fs::absolute(fs::path(path), error).lexically_normal();
}

// Equal paths match even when no file exists. Otherwise both must exist, and equivalent then finds
// one file reached by two names, for example through a link.
bool sameFile(const std::string& a, const std::string& b)
{
    const fs::path pa = lexicalPath(a), pb = lexicalPath(b);
    if (pa == pb)
        return true;
    std::error_code error;
    return fs::exists(pa, error) && fs::exists(pb, error) && fs::equivalent(pa, pb, error);
}

// Compares component by component, since a plain prefix test would take "/run2/x" for a file
// inside "/run".
bool insideFolder(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        // A trailing separator gives an empty last component.
        if (f->empty() && std::next(f) == folder.end())
            break;
        if (p == path.end() || *p != *f)
            return false;
    }
    // Something must be left after the folder's components, so the folder itself does not count as
    // inside.
    return p != path.end() && !p->empty();
}

// Spelled out as ranges so that the result does not depend on the locale.
bool isTagCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether the path is the stem followed by "_" tags and "." + one of the
// extensions.
bool derivedFrom(const std::string& path, const std::string& stem, const std::vector<std::string>& extensions)
{
    // For the stem "/r/res" the path "/r/res_xx_3.zur" matches: the tags "_xx" and "_3" are
    // skipped and "zur" is looked up. "/r/result.zur" fails, because "u" follows the stem and not
    // a tag or a dot.
    if (stem.empty() || path.size() <= stem.size() || path.compare(0, stem.size(), stem) != 0)
        return false;
    std::size_t i = stem.size();
    // An underscore needs at least one tag character behind it, so "res_.zur" is no derived name.
    while (i + 1 < path.size() && path[i] == '_' && isTagCharacter(path[i + 1])) {
        ++i;
        while (i < path.size() && isTagCharacter(path[i]))
            ++i;
    }
    // If the tags reach the end of the path, i equals its size. The string then yields a null
    // character, and the test fails as it should.
    if (path[i] != '.')
        return false;
    // Takes all that follows the first dot after the tags, so "tst.vtk" is compared as one
    // extension.
    const std::string extension = path.substr(i + 1);
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

// The lexical form, and the one with the links of its existing part resolved.
std::vector<std::string> pathForms(const std::string& path)
{
    std::error_code error;
    const fs::path lexical = lexicalPath(path);
    std::vector<std::string> forms{lexical.string()};
    // Resolves links as far as the path exists and appends the rest unchanged, which suits names
    // of files still to be written.
    const fs::path resolved = fs::weakly_canonical(lexical, error);
    if (!error && resolved != lexical)
        forms.push_back(resolved.string());
    return forms;
}

// Input and stem may reach the same folder by different links, so each form of one is tried with
// each form of the other, at most four pairs.
bool familyNames(const std::string& input, const std::string& stemPath, const std::vector<std::string>& extensions)
{
    for (const std::string& in : pathForms(input))
        for (const std::string& stem : pathForms(stemPath))
            if (derivedFrom(in, stem, extensions))
                return true;
    return false;
}

// Registers a name together with the extensions its derived files can have. An empty name means
// that the output is switched off.
void addFamily(std::vector<RunFileName>& names, const std::string& key, const std::string& name,
               std::vector<std::string> extensions)
{
    if (name.empty())
        return;
    // The name's own extension: the step and load-case names keep it.
    const std::string own = extensionOf(name);
    if (std::find(extensions.begin(), extensions.end(), own) == extensions.end())
        extensions.push_back(own);
    names.push_back({key, name, std::move(extensions)});
}

}  // namespace

// The position is the load-case number: 0 is "_xx", 3 is "_yz" and 6 is "_te".
const std::array<const char*, 7> loadCaseSuffixes{"_xx", "_yy", "_zz", "_yz", "_xz", "_xy", "_te"};

// Keeps the folder part of the deck's path, which is put before names without adding a separator.
void setRunFolder(const std::string& deckPath)
{
    runFolderText() = directoryOf(deckPath);
}

const std::string& outputPrefix()
{
    return runFolderText();
}

std::string inRunFolder(const std::string& name)
{
    return outputPrefix() + name;
}

std::string loadCaseSuffix(int loadCase)
{
    // The single solve carries no suffix.
    if (loadCase == -1)
        return {};
    // Also guards the array access below against an index out of range.
    if (loadCase < 0 || loadCase > 6)
        fatalInputError("Load case " + toString(loadCase) + " has no file name suffix (0 to 6 have)");
    return loadCaseSuffixes[static_cast<std::size_t>(loadCase)];
}

namespace {

// A run-control file name, one for all processes.
std::string sharedName(const std::string& name)
{
    std::string shared;
    // Process 0 decides the name, so that all processes look at the same file. Being a broadcast,
    // it must be reached by all of them, and this holds for every function that returns a
    // sharedName.
    mpiBroadcastString(&shared, name, 0);
    return shared;
}

}  // namespace

std::string stopFileName()
{
    return sharedName(inRunFolder("stop"));
}

std::string outputLockFileName()
{
    return sharedName(inRunFolder("outputLock"));
}

std::string runLockFileName()
{
    return sharedName(inRunFolder("runLock"));
}

// The entry is optional in the deck, and "stdout.txt" stands in when it is absent.
std::string stdoutFileName(const ParameterFile& deck)
{
    return inRunFolder(readParameter(deck, "output/StdoutFile", true, "stdout.txt", "value", "values"));
}

std::string stderrFileName(const ParameterFile& deck)
{
    return inRunFolder(readParameter(deck, "output/StderrFile", true, "error.txt", "value", "values"));
}

// "C.txt" with k = 2 gives "C_2.txt". A name without extension still gets the dot, so "C" gives
// "C_2.".
std::string numberedFileName(const std::string& name, int k)
{
    const std::size_t dot = lastDot(name);
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    return base + "_" + toString(k) + "." + extension;
}

std::string deformedFileName(const std::string& name)
{
    const std::size_t dot = lastDot(name);
    if (dot == std::string::npos)
        return name + "_deformed.";
    return name.substr(0, dot) + "_deformed." + name.substr(dot + 1);
}

// The extension is tested before the name is built, and anything but zuz ends the run. The older
// zur format has its own message.
std::string restartFileName(const std::string& saveRestartFile, int loadCase, Companion companion)
{
    const std::string extension = extensionOf(saveRestartFile);
    if (extension == "zur")
        fatalInputError("Saving in ZUR format for restart is not supported anymore...");
    if (extension != "zuz")
        fatalInputError("Restart is supported only for zuz files.");
    return restartBase(saveRestartFile, loadCase, companion) + ".zuz";
}

// Called for the extension test alone, and the name is dropped. A wrong restart name thus ends the
// run here and not when the first state is saved.
void checkRestartFileName(const Keywords& keywords)
{
    restartFileName(keywords.getSaveRestartFile(), -1, Companion::None);
}

// Makes no extension test, unlike restartFileName, and the marker's name is the same on all
// processes.
std::string finishedFileName(const std::string& saveRestartFile, int loadCase, Companion companion)
{
    return sharedName(restartBase(saveRestartFile, loadCase, companion) + ".finished");
}

// "res.dat" with load case 0 and step 2 gives "res_xx_2.zur": the given extension is replaced, the
// suffix comes first and the step number last.
std::string resultFileName(const std::string& solutionOutputFile, int step, bool hht, int loadCase,
                           bool singleStaticStep)
{
    const std::string name =
        outputPrefix() + removeExtension(solutionOutputFile) + loadCaseSuffix(loadCase) + (hht ? ".hht" : ".zur");
    return singleStaticStep ? name : numberedFileName(name, step);
}

std::string deformedGeometryFileName(const std::string& deformedGeometryFile, int step, int loadCase,
                                     bool singleStaticStep)
{
    // The suffix goes before the extension: the writer picks its route by
    // the extension, which "deformed.tst_xx" would lose.
    const std::string path = outputPrefix() + deformedGeometryFile;
    const std::size_t dot = lastDot(path);
    // "deformed.tst" with load case 0 becomes "deformed_xx.tst" here and "deformed_xx_1.tst" for
    // step 1. The second substr keeps the dot.
    const std::string name = dot == std::string::npos
                                 ? path + loadCaseSuffix(loadCase)
                                 : path.substr(0, dot) + loadCaseSuffix(loadCase) + path.substr(dot);
    return singleStaticStep ? name : numberedFileName(name, step);
}

std::string effectiveMatrixFileName(const std::string& effectiveMatrixFile, int step, bool singleStaticStep)
{
    const std::string name = outputPrefix() + effectiveMatrixFile;
    return singleStaticStep ? name : numberedFileName(name, step);
}

std::string getRestartFileName(const Keywords& keywords, int loadCase, Companion companion)
{
    return restartFileName(keywords.getSaveRestartFile(), loadCase, companion);
}

std::string getFinishedFileName(const Keywords& keywords, int loadCase, Companion companion)
{
    return finishedFileName(keywords.getSaveRestartFile(), loadCase, companion);
}

// The overloads taking keywords fetch the name and let the time-step type decide whether it is
// numbered.
std::string resultFileName(const Keywords& keywords, int step, bool hht, int loadCase)
{
    return resultFileName(keywords.getWriteZurFilename(), step, hht, loadCase, keywords.isTimeStepTypeNone());
}

std::string deformedGeometryFileName(const KeywordsElasticity& keywords, int step, int loadCase)
{
    return deformedGeometryFileName(keywords.getDeformedGeometryFilename(), step, loadCase,
                                    keywords.isTimeStepTypeNone());
}

std::string effectiveMatrixFileName(const Keywords& keywords, int step)
{
    return effectiveMatrixFileName(keywords.getEffectiveMatrixFilename(), step, keywords.isTimeStepTypeNone());
}

// Deletes the file under its plain name only, while numbered ones are left to removeOldOutputs. An
// absolute name is used as it stands, and any other is joined to deckFolder, which must end in a
// separator.
void removeOldEffectiveMatrixFile(const Keywords& keywords, const std::string& deckFolder)
{
    const std::string name = keywords.getEffectiveMatrixFilename();
    if (name.empty())
        return;
    const std::string path = name[0] == '/' ? name : deckFolder + name;
    if (std::ifstream(path).good()) {
        std::error_code error;
        std::filesystem::remove(path, error);
    }
}

// Does nothing if the stream is already open, so it can be called before every write of a step and
// the heading still appears once.
void openEffectiveMatrixFile(std::ofstream& out, const Keywords& keywords, int step,
                             const std::function<void(std::ostream&, int)>& writeHeading)
{
    if (out.is_open())
        return;
    const std::string name = effectiveMatrixFileName(keywords, step);
    // The text goes to a temporary file, which leaves a result already under the final name
    // untouched until the commit.
    out.open(temporaryFileName(name), std::ios::out | std::ios::trunc);
    if (!out.is_open())
        fatalInputError(name + " can not be opened ");
    out.precision(keywords.getEffectiveMatrixPrecision());
    // Steps count from 0 inside the solver but from 1 in the heading.
    if (writeHeading)
        writeHeading(out, step + 1);
}

// Needs the same step as the call that opened the stream, because the temporary name is derived
// from it again. Without an open stream it does nothing.
void commitEffectiveMatrixFile(std::ofstream& out, const Keywords& keywords, int step)
{
    if (!out.is_open())
        return;
    const std::string name = effectiveMatrixFileName(keywords, step);
    // Closing writes out what is still buffered and can fail itself, so the stream is tested only
    // afterwards. That test also catches errors of earlier writes.
    out.close();
    if (!out) {
        discardTemporary(name);
        fatalInputError("The effective-matrix file of step " + std::to_string(step) + " could not be written (" +
                        name + ")");
    }
    if (!replaceByTemporary(name))
        fatalInputError("The effective-matrix file of step " + std::to_string(step) + " could not be written (" +
                        name + " can not be replaced)");
}

// Gives up a step's matrix: the temporary file is dropped and the final name is not touched.
void discardEffectiveMatrixFile(std::ofstream& out, const Keywords& keywords, int step)
{
    if (!out.is_open())
        return;
    out.close();
    discardTemporary(effectiveMatrixFileName(keywords, step));
}

// Ends the run at the first conflict. The names in written are as the deck gives them, and resolve
// turns them into paths, while the inputs and deckPath are compared as they are.
void checkRunFileNames(const std::vector<RunFileName>& written, const std::string& deckPath,
                       const std::vector<std::string>& inputs,
                       const std::function<std::string(const std::string&)>& resolve)
{
    // A deck named without a folder lies in the working folder, written as "." here.
    const fs::path folder = lexicalPath(directoryOf(deckPath).empty() ? std::string(".") : directoryOf(deckPath));
    for (const RunFileName& file : written) {
        const std::string& value = file.name;
        const std::string name = resolve(value);
        // Both tests are needed. The first refuses ".." anywhere in the text, and the second
        // catches names that lead elsewhere without it, such as an absolute path.
        if (leavesFolder(value) || !insideFolder(lexicalPath(name), folder))
            fatalInputError("The file name " + value + " of " + file.key + " leaves the run folder " +
                            folder.string());
        if (sameFile(name, deckPath))
            fatalInputError("The file name " + value + " of " + file.key + " names the deck");
        // The extension goes before resolving, since derived names continue the stem with tags.
        const std::string stem = resolve(removeExtension(value));
        for (const std::string& input : inputs) {
            if (input.empty())
                continue;
            if (sameFile(name, input))
                fatalInputError("The file name " + value + " of " + file.key + " names the input " + input);
            // An output "geo.zur" is refused if an input is called "geo_xx_1.zur", as a load case
            // could write that very name. An empty extension list marks a name from which nothing
            // is derived.
            if (!file.extensions.empty() && familyNames(input, stem, file.extensions))
                fatalInputError("The file name " + value + " of " + file.key + " names the input " + input +
                                " among the names the run derives from it");
        }
        if (!file.extensions.empty() && familyNames(deckPath, stem, file.extensions))
            fatalInputError("The file name " + value + " of " + file.key + " names the deck " + deckPath +
                            " among the names the run derives from it");
    }
}

std::vector<RunFileName> streamFileNamesOf(const ParameterFile& deck)
{
    // The two functions put the run folder in front, but the check expects names as the deck gives
    // them, so that length is cut off again.
    const std::size_t folderLength = outputPrefix().size();
    return {{"output/StdoutFile", stdoutFileName(deck).substr(folderLength), {}},
            {"output/StderrFile", stderrFileName(deck).substr(folderLength), {}}};
}

std::vector<std::string> runInputFilesOf(const ParameterFile& deck)
{
    std::vector<std::string> inputs;
    for (const char* key :
         {"input/GeometryDescriptionFile", "input/OrientationDescriptionFile", "input/MaterParamValues/MaterParamFile",
          "input/MaterialData/MaterParamFile", "input/Mesh/ExternalForceFile", "input/MaterialData/LoadStateFilename",
          "input/Mesh/VolumeInformationFile", "input/Mesh/NormalInformationFile", "input/Mesh/ReferenceSolutionFile",
          "input/Mesh/ReferenceGradientFile", "input/Mesh/ReferenceFluxFile"}) {
        // The entries are optional. One that is absent reads as empty and is left out of the list.
        const std::string name = readParameter(deck, key, true, "", "value", "values");
        if (!name.empty())
            inputs.push_back(inRunFolder(name));
    }
    return inputs;
}

std::vector<RunFileName> runFileNamesOf(const Keywords& keywords, const ParameterFile& deck)
{
    std::vector<RunFileName> names = streamFileNamesOf(deck);
    // These control files have fixed names, so only the names themselves are compared.
    names.push_back({"stop", "stop", {}});
    names.push_back({"outputLock", "outputLock", {}});
    names.push_back({"runLock", "runLock", {}});
    // Restart states, load-case markers, the resume states beside them and
    // the record of the inputs they belong to.
    addFamily(names, "output/SaveRestartFile", keywords.getSaveRestartFile(), {"zuz", "finished", "identity"});
    // Step and load-case files, and their "_deformed" companions.
    addFamily(names, "output/SolutionOutputFile", keywords.getWriteZurFilename(), {"zur", "hht"});
    addFamily(names, "output/SolutionVtkFileName", keywords.getSolutionVtkFileName(), {"vtk", "vti", "pvti"});
    // No extensions are listed because addFamily adds the name's own: "C.txt" covers "C_2.txt" as
    // well.
    addFamily(names, "output/EffectiveMatrixFileName", keywords.getEffectiveMatrixFilename(), {});
    // Not a family, so its empty list limits the check to the name itself.
    if (!keywords.getResampledGeometryFilename().empty())
        names.push_back({"input/Mesh/ResampledGeometryFilename", keywords.getResampledGeometryFilename(), {}});
    // The fresh start's clean-up deletes the deformed geometries under
    // these extensions, whatever the name's own.
    if (const auto* elasticity = dynamic_cast<const KeywordsElasticity*>(&keywords))
        addFamily(names, "input/DeformedGeometryFileName", elasticity->getDeformedGeometryFilename(),
                  {"tst", "tst.vtk", "vtk", "vti", "pvti"});
    return names;
}

}  // namespace tessaro::fft
