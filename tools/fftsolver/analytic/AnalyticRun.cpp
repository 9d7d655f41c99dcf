#include "tools/fftsolver/analytic/AnalyticRun.h"

#include "core/results/BuildInfo.h"
#include "tools/fftsolver/analytic/AnalyticEstimates.h"
#include "tools/fftsolver/analytic/AnalyticInputChecks.h"
#include "tools/fftsolver/analytic/KeyWordsTessaroAF.h"
#include "tools/fftsolver/analytic/TadMicrostructure.h"
#include "tools/fftsolver/driver/Logger.h"
#include "tools/fftsolver/driver/RunFiles.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/input/KeyWordsTessaro.h"
#include "tools/fftsolver/input/ParameterFile.h"
#include "tools/fftsolver/materials/MaterialVector.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

namespace tessaro::fft {

namespace {

void logHeader()
{
    std::cout << "## Log file for Kestrane-AF" << std::endl;
    std::cout << "## Precision: Double" << std::endl;
    std::cout << "## Revision:  " << BuildInfo::revision() << std::endl;
    std::cout << "## Built on:  " << BuildInfo::buildDate() << std::endl;
    std::cout << std::endl;
}

void removeFile(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
}

// The files the run writes or deletes against the deck, the analytic-object
// file and the material file, before any of them is opened: the rule of
// the voxel solver, with this program's joining of names to the folder.
void checkAnalyticFileNames(const ParameterFile& deck, const std::string& deckPath)
{
    const std::string folder = deckFolderOf(deckPath);
    const auto value = [&deck](const char* key, const char* fallback) {
        return readParameter(deck, key, true, fallback, "value", "values");
    };
    std::vector<std::string> inputs;
    for (const char* key :
         {"input/InputTadFile", "input/MaterParamValues/MaterParamFile", "input/MaterialData/MaterParamFile"})
        if (const std::string name = value(key, ""); !name.empty())
            inputs.push_back(inDeckFolder(folder, name));
    std::vector<RunFileName> written{{"output/StdoutFile", value("output/StdoutFile", "stdout.txt"), {}},
                                     {"output/StderrFile", value("output/StderrFile", "error.txt"), {}},
                                     {"stop", "stop", {}}};
    if (const std::string matrix = value("output/EffectiveMatrixFileName", ""); !matrix.empty())
        written.push_back({"output/EffectiveMatrixFileName", matrix, {}});
    checkRunFileNames(written, deckPath, inputs,
                      [&folder](const std::string& name) { return inDeckFolder(folder, name); });
}

int runDeck(const std::string& deckPath)
{
    const std::string folder = deckFolderOf(deckPath);
    const ParameterFile deck = openParameterFile(deckPath, "kestrane");

    checkAnalyticFileNames(deck, deckPath);
    stdoutLogger.setCopyFile(
        inDeckFolder(folder, readParameter(deck, "output/StdoutFile", true, "stdout.txt", "value", "values")));
    stderrLogger.setCopyFile(
        inDeckFolder(folder, readParameter(deck, "output/StderrFile", true, "error.txt", "value", "values")));
    // The desktop looks for "error.txt" whatever the deck names: that is
    // the file an empty run must not leave behind.
    stderrFilePath = folder + "error.txt";
    stdoutLogger.start();
    stderrLogger.start();
    registerExitHandler();
    logHeader();

    if (std::filesystem::exists(folder + "stop"))
        removeFile(folder + "stop");

    const KeyWordsTessaroAF keywords(deck);
    // Every key was read and each missing one reported: nothing can be
    // computed without them.
    if (!keywords.missingKeys().empty())
        return 1;
    requireValidDeckValues(keywords, deckPath);
    const std::string matrixFilePath = inDeckFolder(folder, keywords.effectiveMatrixFileName());
    removeOldEffectiveMatrixFile(keywords, folder);
    if (keywords.getNoisy())
        keywords.print(std::cout);

    requireMaterialParameterFileKey(deck, deckPath);
    // The laws keep the address of the keyword set: it must outlive the table.
    const KeyWordsTessaro lawKeywords;
    const MaterialElasticVector table(deckPath, deck, nullptr, nullptr, lawKeywords, nullptr, nullptr, folder);
    // Only the phases with a volume fraction are asked: a law the table
    // holds but the run does not use cannot spoil the bounds.
    table.checkAnalyticBounds(keywords.needsVoigtReussBounds(), keywords.volumeFractions);
    requireLawsOfPhases(keywords, table, deck, deckPath);
    requireCompressiblePhases(keywords, table, deck, deckPath);
    if (!keywords.useAnyMethod())
        return 0;

    std::ofstream matrixFile(matrixFilePath, std::ios::app);
    if (!matrixFile) {
        std::cerr << matrixFilePath << " can not be opened " << std::endl;
        return 1;
    }
    const TadMicrostructure objects(inDeckFolder(folder, keywords.inputTadFile));
    const AnalyticModel model{table, keywords.volumeFractions, keywords.matrixColor, objects};
    writeRequestedEstimates(matrixFile, keywords, model);
    return 0;
}

}  // namespace

std::string deckFolderOf(const std::string& deckPath)
{
    std::size_t cut = deckPath.rfind('/');
    if (cut == std::string::npos)
        cut = deckPath.rfind('\\');
    return cut == std::string::npos ? std::string() : deckPath.substr(0, cut + 1);
}

std::string inDeckFolder(const std::string& folder, const std::string& name)
{
    return !name.empty() && name[0] == '/' ? name : folder + name;
}

int runAnalyticProgram(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "") << " xml-file" << std::endl;
        return 1;
    }
    installSignalHandlers();
    int code = 0;
    try {
        code = runDeck(argv[1]);
    } catch (const FatalInputError& e) {
        std::cerr << e.what() << std::endl;
        code = e.exitCode();
    } catch (const std::bad_alloc&) {
        std::cerr << "Memory allocation failed. You do not have enough free memory. Please close some "
                     "applications and try again."
                  << std::endl;
        code = 1;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        code = 1;
    }
    // Stops both copies; an empty standard-error copy goes with them.
    onExit();
    runFinished = true;
    return code;
}

}  // namespace tessaro::fft
