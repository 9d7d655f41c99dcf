#include "tools/fftsolver/driver/RunFiles.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/FileNames.h"
#include "tools/fftsolver/input/Keywords.h"
#include "tools/fftsolver/input/KeywordsElasticity.h"
#include "tools/fftsolver/output/ReplacedFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tessaro::fft {

namespace {

std::string& runFolderText()
{
    static std::string folder;
    return folder;
}

// Start of the last path component.
std::size_t nameStart(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// The dot before the extension, searched in the last component only.
std::size_t lastDot(const std::string& path)
{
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

std::string restartBase(const std::string& saveRestartFile, int loadCase, Companion companion)
{
    return outputPrefix() + removeExtension(saveRestartFile) + loadCaseSuffix(loadCase) + companionSuffix(companion);
}

bool leavesFolder(const std::string& name)
{
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(begin, end - begin, "..") == 0 && end - begin == 2)
            return true;
        begin = end + 1;
    }
    return false;
}

bool sameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path pa = fs::absolute(fs::path(a), error).lexically_normal();
    const fs::path pb = fs::absolute(fs::path(b), error).lexically_normal();
    if (pa == pb)
        return true;
    return fs::exists(pa, error) && fs::exists(pb, error) && fs::equivalent(pa, pb, error);
}

}  // namespace

const std::array<const char*, 7> loadCaseSuffixes{"_xx", "_yy", "_zz", "_yz", "_xz", "_xy", "_te"};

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
    if (loadCase == -1)
        return {};
    if (loadCase < 0 || loadCase > 6)
        fatalInputError("Load case " + toString(loadCase) + " has no file name suffix (0 to 6 have)");
    return loadCaseSuffixes[static_cast<std::size_t>(loadCase)];
}

std::string stopFileName()
{
    return inRunFolder("stop");
}

std::string outputLockFileName()
{
    return inRunFolder("outputLock");
}

std::string runLockFileName()
{
    return inRunFolder("runLock");
}

std::string stdoutFileName(const ParameterFile& deck)
{
    return inRunFolder(readParameter(deck, "output/StdoutFile", true, "stdout.txt", "value", "values"));
}

std::string stderrFileName(const ParameterFile& deck)
{
    return inRunFolder(readParameter(deck, "output/StderrFile", true, "error.txt", "value", "values"));
}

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

std::string restartFileName(const std::string& saveRestartFile, int loadCase, Companion companion)
{
    const std::string extension = extensionOf(saveRestartFile);
    if (extension == "zur")
        fatalInputError("Saving in ZUR format for restart is not supported anymore...");
    if (extension != "zuz")
        fatalInputError("Restart is supported only for zuz files.");
    return restartBase(saveRestartFile, loadCase, companion) + ".zuz";
}

std::string finishedFileName(const std::string& saveRestartFile, int loadCase, Companion companion)
{
    return restartBase(saveRestartFile, loadCase, companion) + ".finished";
}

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

void openEffectiveMatrixFile(std::ofstream& out, const Keywords& keywords, int step,
                             const std::function<void(std::ostream&, int)>& writeHeading)
{
    if (out.is_open())
        return;
    const std::string name = effectiveMatrixFileName(keywords, step);
    out.open(temporaryFileName(name), std::ios::out | std::ios::trunc);
    if (!out.is_open())
        fatalInputError(name + " can not be opened ");
    out.precision(keywords.getEffectiveMatrixPrecision());
    if (writeHeading)
        writeHeading(out, step + 1);
}

void commitEffectiveMatrixFile(std::ofstream& out, const Keywords& keywords, int step)
{
    if (!out.is_open())
        return;
    const std::string name = effectiveMatrixFileName(keywords, step);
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

void discardEffectiveMatrixFile(std::ofstream& out, const Keywords& keywords, int step)
{
    if (!out.is_open())
        return;
    out.close();
    discardTemporary(effectiveMatrixFileName(keywords, step));
}

void checkRunFileNames(const std::vector<std::pair<std::string, std::string>>& written,
                       const std::string& deckPath, const std::vector<std::string>& inputs)
{
    for (const auto& [key, value] : written) {
        if (leavesFolder(value))
            fatalInputError("The file name " + value + " of " + key + " leaves the run folder");
        const std::string name = inRunFolder(value);
        if (sameFile(name, deckPath))
            fatalInputError("The file name " + value + " of " + key + " names the deck");
        for (const std::string& input : inputs) {
            if (!input.empty() && sameFile(name, input))
                fatalInputError("The file name " + value + " of " + key + " names the input " + input);
        }
    }
}

std::vector<std::pair<std::string, std::string>> streamFileNamesOf(const ParameterFile& deck)
{
    const std::size_t folderLength = outputPrefix().size();
    return {{"output/StdoutFile", stdoutFileName(deck).substr(folderLength)},
            {"output/StderrFile", stderrFileName(deck).substr(folderLength)}};
}

std::vector<std::pair<std::string, std::string>> runFileNamesOf(const Keywords& keywords, const ParameterFile& deck)
{
    const std::string folder = outputPrefix();
    auto relative = [&folder](const std::string& name) { return name.substr(folder.size()); };
    std::vector<std::pair<std::string, std::string>> names = streamFileNamesOf(deck);
    names.emplace_back("stop", "stop");
    names.emplace_back("outputLock", "outputLock");
    names.emplace_back("runLock", "runLock");
    const std::string restart = keywords.getSaveRestartFile();
    const bool restartNamed = !restart.empty();
    for (int loadCase = -1; restartNamed && loadCase <= 6; ++loadCase) {
        for (int c = 0; c <= 2; ++c) {
            const auto companion = static_cast<Companion>(c);
            names.emplace_back("output/SaveRestartFile", relative(finishedFileName(restart, loadCase, companion)));
            if (extensionOf(restart) == "zuz")
                names.emplace_back("output/SaveRestartFile",
                                   relative(restartFileName(restart, loadCase, companion)));
        }
    }
    const std::string result = keywords.getWriteZurFilename();
    for (int loadCase = -1; !result.empty() && loadCase <= 6; ++loadCase) {
        for (const bool hht : {false, true})
            names.emplace_back("output/SolutionOutputFile", relative(resultFileName(result, 0, hht, loadCase, true)));
    }
    if (!keywords.getEffectiveMatrixFilename().empty())
        names.emplace_back("output/EffectiveMatrixFileName", keywords.getEffectiveMatrixFilename());
    // Written, and deleted by a fresh start's clean-up.
    if (!keywords.getExportSolutionVtkFileName().empty())
        names.emplace_back("output/SolutionVtkFileName", keywords.getExportSolutionVtkFileName());
    if (!keywords.getResampledGeometryFilename().empty())
        names.emplace_back("input/Mesh/ResampledGeometryFilename", keywords.getResampledGeometryFilename());
    if (const auto* elasticity = dynamic_cast<const KeywordsElasticity*>(&keywords);
        elasticity && !elasticity->getDeformedGeometryFilename().empty())
        names.emplace_back("input/DeformedGeometryFileName", elasticity->getDeformedGeometryFilename());
    return names;
}

}  // namespace tessaro::fft
