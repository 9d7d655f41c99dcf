/*
 * Takes a solver run from its deck to its finish report. Either constructor does the whole input
 * phase: applyDeck enters the project directory, opens the log and reads the run's keys, then
 * completeInput creates the equation's solver, reads the structure and initialises. The caller
 * then runs solveEquation and writeResults once each, in that order, and the destructor prints the
 * closing reports. phaseMark carries the end of one phase to the next, while logMap collects the
 * timing lines until writeResults closes and prints the block. Errors leave through logError as
 * exceptions, so a step may rely on the checks made before it.
 */
#include "tools/pdesolver/SolverRun.h"

#include "core/settings/vocabulary/KeyVocabularyText.h"
#include "tools/pdesolver/DeckInput.h"
#include "tools/pdesolver/DeckReaders.h"
#include "tools/pdesolver/LogMap.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/SignalWindUp.h"
#include "tools/pdesolver/StoppingCriteria.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/s_field.h"


#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RunFilePaths.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/TSUtilityLib/Timer.h"
#include "core/results/BuildInfo.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace tessaro::pdesolver {

namespace fs = std::filesystem;

namespace {

// The deck's name selects a row, and applyDeck copies its code into the run. From then on the bare
// number decides: stoppingToleranceTypeAllowed, checkRunFileNames, readRunKeys and initSolver all
// compare it, so a changed code has to be changed there too.
const std::array<EquationInfo, 11> equations = {{
    {"STOKES", 0, "EJS", "DORizize", true, 0, 0, -1},
    {"STOKES_BRINKMAN", 1, "EJSB", "DORizizeBrinkman", true, 1, 0, -1},
    {"HEAT", 2, "EJH", "RURore", false, 0, 0, 0},
    {"POTENTIAL", 3, "EJP", "EJPotential", false, 0, 0, 1},
    {"CONCENTRATION", 4, "EJCT", "EJConcentration", false, 0, 0, 3},
    {"DEROZUV", 5, "EJE", "EJDerozuv", false, 0, 0, -1},
    {"DIFFUSION", 6, "EJD", "EJDiffusion", false, 0, 0, 2},
    {"STOKES_DUROZOZUV", 7, "SFTS", "SFTStokes", true, 0, 0, -1},
    {"STOKES_BRINKMAN_DUROZOZUV", 8, "SFTSB", "SFTStokesBrinkman", true, 1, 0, -1},
    {"NAVIERSTOKES_DUROZOZUV", 9, "SFTNS", "SFTNavierStokes", true, 0, 1, -1},
    {"NAVIERSTOKES_BRINKMAN_DUROZOZUV", 10, "SFTNSB", "SFTNavierStokesBrinkman", true, 1, 1, -1},
}};

// The position in this list is the tolerance type's number, which stoppingToleranceTypeAllowed
// tests and readRunKeys stores. Reordering the names would change the meaning of both; a new name
// also needs the array size and the fallback index 7 checked.
const std::array<const char*, 8> toleranceTypeNames = {
    "ExplicitJump", "Residual", "Permeability", "ThermalConductivity",
    "ElectricConductivity", "Diffusivity", "Diffusivity2", "Physics"};

// The code of the DEROZUV row above, for which readRunKeys returns early.
constexpr int electrostaticCode = 5;

// Folds only the letters A to Z, so the result does not depend on the locale.
bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const unsigned char ca = static_cast<unsigned char>(*a);
        const unsigned char cb = static_cast<unsigned char>(*b);
        if ((ca >= 'A' && ca <= 'Z' ? ca - 'A' + 'a' : ca) != (cb >= 'A' && cb <= 'Z' ? cb - 'A' + 'a' : cb))
            return false;
    }
    // The loop stops at the end of the shorter text, so this last comparison tells a prefix from a
    // full match: "Diffusivity" against "Diffusivity2" compares the terminator with '2' and gives
    // false.
    return *a == *b;
}

std::string dateText()
{
    return Timer::dateText().toStdString();
}

const std::string hashLine57(57, '#');
const std::string hashLine72(72, '#');
const std::string hashLine67(67, '#');

} // namespace

const std::array<EquationInfo, 11>& equationTable()
{
    return equations;
}

// Case matters here, unlike for the tolerance type names: "STOKES" is found and "stokes" is not.
// The result points into the static table, so it stays valid and is not to be freed.
const EquationInfo* findEquation(const char* name)
{
    if (!name)
        return nullptr;
    for (const EquationInfo& e : equations) {
        if (std::strcmp(e.name, name) == 0)
            return &e;
    }
    return nullptr;
}

const std::array<const char*, 8>& stoppingToleranceTypeNames()
{
    return toleranceTypeNames;
}

// Type numbers are positions in toleranceTypeNames. HEAT, for example, takes 0 (ExplicitJump) and
// 3 (ThermalConductivity), so "Residual", type 1, is refused. Codes 7 to 10 take everything except
// ExplicitJump. Code 5 falls to the default, but readRunKeys returns before it would ask.
bool stoppingToleranceTypeAllowed(int equationCode, int type)
{
    switch (equationCode) {
    case 0: // STOKES
        return type != 1;
    case 1: // STOKES_BRINKMAN
        return true;
    case 2: // HEAT
        return type == 0 || type == 3;
    case 3: // POTENTIAL
        return type == 0 || type == 4;
    case 4: // CONCENTRATION
        return type == 0 || type == 6;
    case 6: // DIFFUSION
        return type == 0 || type == 5;
    case 7:
    case 8:
    case 9:
    case 10:
        return type != 0;
    default:
        return false;
    }
}

SolverRun::SolverRun(int argc, char** argv, const EquationRunFactory& factory)
{
    Timer::addRecord(QStringLiteral("<no description>"));
    // With the mark at 0, the first closePhase counts everything since the timer's start as input
    // time.
    phaseMark = 0.0;
    logMap = QStringLiteral("<LogMap>\n");

    readDeck(argc, argv);
    completeInput(factory);
}

// For a deck that is already parsed: it is copied, and deckName serves for the path and the
// messages. The variant is set in the initialiser list because applyDeck, printBanner and
// readRunKeys already ask it whether this is the MPI build.
SolverRun::SolverRun(const StringMap& parsedDeck, const std::string& deckName, const EquationRunFactory& factory,
                     DriverVariant variant)
    : m_variant(std::move(variant))
{
    Timer::addRecord(QStringLiteral("<no description>"));
    phaseMark = 0.0;
    logMap = QStringLiteral("<LogMap>\n");

    deck = parsedDeck;
    applyDeck(deckName.c_str());
    completeInput(factory);
}

// The second half of the input phase, shared by both constructors. The equation's solver is
// created before the structure is read, because it may read the structure itself, and the file
// names are checked before initSolver and the solve spend any time. An exception here leaves a
// constructor unfinished, so the destructor does not run and no finish report appears.
void SolverRun::completeInput(const EquationRunFactory& factory)
{
    readThreads();
    removeStaleStopFile();

    // An empty factory is allowed and leaves m_equationRun null, which ends in the same error as a
    // factory that knows no solver for the equation.
    if (factory)
        m_equationRun = factory(equation);
    if (!m_equationRun)
        logError("Error in solver: no solver for equation %s is built into this program\n", equationName.c_str());
    // Checked before the structure is read: a deck cut before this key would
    // otherwise run to the end and leave no result.
    if (m_equationRun && m_equationRun->writesResultsFile() && !estimateMemoryOnly && resultsFile.empty())
        logError("solverInput error: no key ResultsFileName in %s: the %s run writes its results file there\n",
                 deckPath.c_str(), equationName.c_str());

    readStructure();
    readEquationKeys();
    checkRunFileNames();
    initSolver();
    closePhase("Runtime:Input");
}

SolverRun::~SolverRun()
{
    // A destructor that lets an exception out terminates the process, so a failure while reporting
    // is swallowed below. The data is released first and in every case; the reports follow only
    // when m_reportOnFinish is set. The memory table can still be printed after the release, since
    // the tracker prints its saved copy of the peak.
    try {
        materialTable.clear();
        for (std::vector<double>& face : kinvFace)
            face.clear();
        structure.reset();
        m_equationRun.reset();
        errorCriteria.reset();
        input.reset();
        if (!m_reportOnFinish)
            return;
        if (!estimateMemoryOnly) {
            if (m_variant.printProfilingTable)
                m_variant.printProfilingTable();
            else
                printTimingTable();
            MemoryTracker::instance().printPeakStatistics();
        }
        logDebug("%s\n", hashLine67.c_str());
        logDebug("# %s(%s) finished at %s (%1.2e s)\n", shortName.c_str(), buildLetter(), dateText().c_str(),
                 Timer::elapsedSeconds());
        logDebug("%s\n", hashLine67.c_str());
        logDebug("\n");
    } catch (...) {
    }
}

void SolverRun::checkRunFileNames() const
{
    // What the run reads: none of it may be replaced by what it writes.
    std::vector<std::pair<const char*, std::string>> inputs = {
        {keys::text::GeometryDescriptionFile, geometryFile}, {keys::text::LoadRestartFile, loadRestartFile}};
    // These names are taken from the deck itself, and a key that is absent or empty adds nothing
    // to the list.
    for (const char* key : {keys::text::MaterialBetaFile, keys::text::FlowResistivityFile, "ForceFile"}) {
        if (const char* name = deck.get(key); name && *name)
            inputs.emplace_back(key, name);
    }
    // What it writes: the results, the solution with its restart and, for
    // the flow equations, the inlet and outlet companions beside it.
    std::vector<std::pair<const char*, std::string>> outputs = {{keys::text::ResultsFileName, resultsFile},
                                                                {keys::text::SolutionOutputFile, solutionOutputFile},
                                                                {keys::text::SaveRestartFile, saveRestartFile}};
    // The flow equations have the codes 0, 1 and 7 to 10; codes 2 to 6 have no companions. Both
    // companions are listed under the solution's key, so an error message names the key the user
    // can change.
    if (!solutionOutputFile.empty() && (equation <= 1 || equation >= 7)) {
        outputs.emplace_back(keys::text::SolutionOutputFile, replaceExtension(solutionOutputFile, ".ivap"));
        outputs.emplace_back(keys::text::SolutionOutputFile, replaceExtension(solutionOutputFile, ".ovap"));
    }
    std::error_code ec;
    const fs::path runFolder = fs::current_path(ec);
    // Each name passes the cheap comparisons first: inside the run folder, not the deck, not an
    // input. Only then is it tested for writing, so a name that would hit an input has been
    // refused before writeProblem sees it. An empty name means that the output was not requested.
    for (const auto& [key, name] : outputs) {
        if (name.empty())
            continue;
        if (!insideFolder(name, runFolder))
            logError("Error in solver: output file %s (%s) lies outside the run folder %s; a name inside it is "
                     "expected!\n",
                     name.c_str(), key, runFolder.c_str());
        // The deck is compared on its own because it has no key of its own and is therefore not in
        // the inputs list.
        if (sameFile(name, deckPath))
            logError("Error in solver: output file %s (%s) is the deck %s of this run; a file of its own is "
                     "expected!\n",
                     name.c_str(), key, deckPath.c_str());
        for (const auto& [inputKey, inputName] : inputs) {
            if (!inputName.empty() && sameFile(name, inputName))
                logError("Error in solver: output file %s (%s) is the input file %s (%s) of this run; a file of "
                         "its own is expected!\n",
                         name.c_str(), key, inputName.c_str(), inputKey);
        }
        // Found out now rather than after the whole solve; an estimate
        // writes none of them.
        if (const std::string problem = estimateMemoryOnly ? std::string() : writeProblem(name); !problem.empty())
            logError("Error in solver: output file %s (%s) cannot be written (%s); a name the run can write is "
                     "expected!\n",
                     name.c_str(), key, problem.c_str());
    }
}

void SolverRun::printTimestamp(const char* label) const
{
    // The seconds are the time since the timer's start, not the length of the phase that just
    // ended; closePhase gives that.
    logDebug("# %s(%s): after %-17s %s (%1.2e s)\n", shortName.c_str(), buildLetter(), label, dateText().c_str(),
             Timer::elapsedSeconds());
}

// Phases follow each other without a gap, since the end of one becomes the start of the next. If
// input ends at 3 s, the solve at 10 s and the output at 12 s, the lines show 3, 7 and 2.
// solveEquation moves the mark itself because it splits its time over several lines.
void SolverRun::closePhase(const char* runtimeName)
{
    const double now = Timer::elapsedSeconds();
    logRuntime(*this, QString::fromLatin1(runtimeName), now - phaseMark);
    phaseMark = now;
}

void SolverRun::readDeck(int argc, char** argv)
{
    if (argc < 2 || !argv || !argv[1]) {
        logError("Solver expects configuration file as an argument.\n");
        return;
    }
    const char* deckName = argv[1];
    std::FILE* file = std::fopen(deckName, "rb");
    if (!file) {
        logError("Error in solver: input file %s not found!\n", deckName);
        return;
    }
    deck.read(file, true);
    // The deck is fully in memory from here on, so the file is closed before applyDeck changes the
    // directory or raises an error.
    std::fclose(file);
    applyDeck(deckName);
}

void SolverRun::applyDeck(const char* deckName)
{
    std::error_code ec;
    // Made absolute before applyProjectDirectory changes the current folder. A relative deck name
    // would afterwards point to another place, and the later comparisons of output, log and stop
    // files with the deck would miss it.
    deckPath = fs::absolute(deckName, ec).string();
    input = std::make_unique<DeckInput>(deck, deckName, deckPath);
    keepRunFile(deckPath);

    applyProjectDirectory();
    // Its own failure report would replace it, and the launcher takes the
    // file for the report of a failed run.
    if (sameFile(deckPath, "error.txt"))
        logError("Error in solver: the deck %s is the run's error report error.txt; a deck of another name is "
                 "expected!\n",
                 deckPath.c_str());
    keepDeckFiles();
    openLogFile();
    printBanner();
    // Said here and not in applyProjectDirectory, because the log file is not open there yet.
    if (!deck.contains(keys::text::ProjectDirectory))
        logDebug("RUZerori warning: no working directory specified in input file.\n");

    // Every process reads the same deck, so all fail alike.
    if (m_variant.mpiBuild) {
        const int requestedProcesses = input->getInt("NumberOfProcesses", true);
        if (requestedProcesses != m_variant.startedProcesses)
            logError("%d MPI processes are requested but %d started\n", requestedProcesses,
                     m_variant.startedProcesses);
    }

    equationName = input->getString(keys::text::Equation, true);
    const EquationInfo* info = findEquation(equationName.c_str());
    // The launcher takes "error.txt" for a failed solve of a valid deck:
    // the MPI build ends on a name it lacks without one.
    if (m_variant.mpiBuild && (!info || (m_variant.acceptsEquation && !m_variant.acceptsEquation(equationName)))) {
        logMessage("Error in solver: could not find defined solver name\n");
        throw RunEnded(1);
    }
    // Outside the MPI build an unknown name is a fatal error like any other and goes through the
    // error report.
    if (!info) {
        logError("Error in solver: could not find defined solver name\n");
        return;
    }
    equation = info->code;
    shortName = info->shortName;
    solverName = info->solverName;
    brinkman = info->brinkman;
    navierStokes = info->navierStokes;
    heatMode = info->heatMode;

    // Needs the equation's code, which decides whether the iteration keys are read and which
    // tolerance types are accepted.
    readRunKeys();
}

void SolverRun::applyProjectDirectory()
{
    if (!deck.contains(keys::text::ProjectDirectory))
        return;
    projectDirectory = deck.get(keys::text::ProjectDirectory);
    // Every relative name, the "stop" file and "error.txt" refer to this
    // folder from here on, so a run in the wrong one must not go ahead.
    std::error_code ec;
    // The overload with an error code does not throw, so a failure becomes the message below, with
    // the folder's name in it.
    fs::current_path(fs::path(projectDirectory), ec);
    if (ec)
        logError("Error in solver: project directory %s cannot be entered!\n", projectDirectory.c_str());
}

// Settles where the log goes before anything is printed. All checks on the name come before the
// file is emptied, so a refused name leaves the file as it was. A key that is present but empty
// skips the checks and passes an empty name on to setLogFile.
void SolverRun::openLogFile()
{
    if (!deck.contains(keys::text::LogFileName)) {
        setLogFile("");
        setDebugToConsole(true);
        logDebug("No log file specified!\n");
        return;
    }
    logFileName = deck.get(keys::text::LogFileName);
    if (!logFileName.empty()) {
        std::error_code folderError;
        const fs::path runFolder = fs::current_path(folderError);
        if (!insideFolder(logFileName, runFolder))
            logError("Error in solver: output file %s (%s) lies outside the run folder %s; a name inside it is "
                     "expected!\n",
                     logFileName.c_str(), keys::text::LogFileName, runFolder.c_str());
        // The log is emptied before the run writes to it, which must not
        // destroy what the run is about to read.
        std::vector<fs::path> inputs = {fs::path(deckPath)};
        // Asked from the deck directly: readRunKeys, which fills the members with these names,
        // runs only after the log is open.
        for (const char* key : {keys::text::GeometryDescriptionFile, keys::text::LoadRestartFile,
                                keys::text::MaterialBetaFile, "ForceFile", keys::text::FlowResistivityFile}) {
            const char* name = deck.get(key);
            if (name && *name)
                inputs.emplace_back(name);
        }
        for (const fs::path& inputFile : inputs) {
            if (sameFile(logFileName, inputFile))
                logError("Error in solver: log file %s is an input file of this run!\n", logFileName.c_str());
        }
        // Nor may it be a file the run writes: a previous result named there
        // would be emptied before the run has produced a new one.
        std::vector<std::pair<std::string, std::string>> outputs;
        for (const char* key : {"SolutionOutputFile", "ResultsFileName", "SaveRestartFile"}) {
            const char* name = deck.get(key);
            if (name && *name)
                outputs.emplace_back(key, name);
        }
        if (const char* solution = deck.get("SolutionOutputFile"); solution && *solution) {
            // The default restart names and the inlet and outlet companions.
            for (const char* extension : {".ejr", ".vap"})
                outputs.emplace_back("SaveRestartFile", replaceExtension(solution, extension));
            for (const char* extension : {".ivap", ".ovap"})
                outputs.emplace_back("SolutionOutputFile", replaceExtension(solution, extension));
        }
        // The pair's first part is the key to show in the message; for the derived names it is the
        // key they stand for, although the deck may not contain it.
        for (const auto& [key, outputFile] : outputs) {
            if (sameFile(logFileName, outputFile))
                logError("Error in solver: log file %s is the output file %s (%s) of this run; a file of its own "
                         "is expected!\n",
                         logFileName.c_str(), outputFile.c_str(), key.c_str());
        }
        std::error_code ec;
        // A file that does not exist yet is not created here, so this opening test covers existing
        // files only.
        if (fs::exists(logFileName, ec)) {
            // Truncated in place: a link or the file's permissions stay. The
            // other processes of an MPI run write their own files and must
            // not empty rank 0's after it has begun; they open it without a
            // change, so that a file nobody can write fails them alike.
            const bool owner = LoggerPriv::instance().isMasterRank();
            const char* mode = owner ? "wb" : "ab";
            // A directory or a device gives a null pointer without being opened and so ends in the
            // same error as a file without write permission.
            std::FILE* log = fs::is_regular_file(logFileName, ec) ? std::fopen(logFileName.c_str(), mode) : nullptr;
            if (!log)
                logError("Error in solver: log file %s cannot be written!\n", logFileName.c_str());
            else
                std::fclose(log);
        }
    }
    setLogFile(logFileName.c_str());
    setDebugToConsole(true);
    logDebug("Log file name: %s\n", logFileName.c_str());
}

void SolverRun::printBanner() const
{
    // 1 + 55 + 1 = 57 characters, the width of hashLine57 above and below it.
    const std::string boxLine = "#" + std::string(55, ' ') + "#";
    logDebug("%s\n", hashLine57.c_str());
    logDebug("%s\n", boxLine.c_str());
    logDebug("# DAR-Evudiv(%s) for Windows, Edition %-6s             #\n", buildLetter(), BuildInfo::releaseText());
    logDebug("%s\n", boxLine.c_str());
    logDebug("# Build Date: %s                               #\n", __DATE__);
    logDebug("# Build Time: %s                                  #\n", __TIME__);
    logDebug("# Revision:   %-8s                                  #\n", BuildInfo::revision());
    logDebug("%s\n", boxLine.c_str());
    logDebug("%s\n", hashLine57.c_str());
    if (m_variant.mpiBuild)
        logDebug("# DAR-Evudiv(P) started at %s        \n", dateText().c_str());
    else
        logDebug("# DAR-Evudiv(S) started at %s          \n", dateText().c_str());
    logDebug("%s\n", hashLine57.c_str());
}

// Only the first character counts, and only in lower case: "y" gives 2, while "Y", an empty value
// or any other word gives 0. The codes start at 1 so that 0 can stand for no axis; code that needs
// an axis index subtracts 1, as halveMirroredDomain does.
int SolverRun::readAxisCode(const char* key)
{
    const char* value = input->getString(key, false, "");
    if (!value || !*value)
        return 0;
    switch (value[0]) {
    case 'x':
        return 1;
    case 'y':
        return 2;
    case 'z':
        return 3;
    default:
        return 0;
    }
}

// Copies the run's keys into members and checks their ranges, so that the solve can use them
// without testing again. The file names come first because the electrostatic run needs them too.
// What follows the early return keeps its default there, including estimateMemoryOnly and
// mirrorDomain.
void SolverRun::readRunKeys()
{
    geometryFile = input->getString(keys::text::GeometryDescriptionFile, true);
    solutionOutputFile = input->getString(keys::text::SolutionOutputFile, false, "");
    if (solutionOutputFile.empty())
        logDebug("Solution output file is not defined\n");
    resultsFile = input->getString(keys::text::ResultsFileName, false, "");
    if (resultsFile.empty())
        logDebug(m_variant.mpiBuild ? "Physical results output file not defined\n"
                                    : "Results output file not defined\n");

    // The electrostatic run has no iteration and keeps the defaults.
    if (equation == electrostaticCode)
        return;

    maxIterations = input->getInt(keys::text::MaxIterationNumber, true);
    if (maxIterations < 1)
        logError("solverInput error: maximum number of iterations is <= 0\n");
    maxRunTime = input->getDouble(keys::text::MaxRunTime, false, 864000.0);
    // Written as a negation so that NaN is refused too; maxRunTime <= 0 would let it pass. The two
    // checks below follow the same form.
    if (!(maxRunTime > 0))
        logError("solverInput error: maximum run time is <= 0\n");
    restartSaveInterval = input->getDouble(keys::text::RestartSaveIntervalTime, false, 21600.0);
    if (!(restartSaveInterval > 0))
        logError("solverInput error: Restart Save Interval Time is < 0\n");
    stoppingTolerance = input->getDouble(keys::text::StoppingTolerance, true);
    if (!(stoppingTolerance > 0))
        logError("solverInput error: stopping tolerance is <= 0\n");

    const char* typeName = input->getString(keys::text::StoppingToleranceType, true);
    // A name that matches none stands for "Physics".
    int type = 7;
    for (int i = 0; i < static_cast<int>(toleranceTypeNames.size()); ++i) {
        if (equalsIgnoringCase(typeName, toleranceTypeNames[static_cast<std::size_t>(i)])) {
            type = i;
            break;
        }
    }
    // A misspelt name has become type 7 by now. For an equation that does not take 7, such as
    // HEAT, the run therefore ends with a message that names "Physics" and not the word in the
    // deck.
    if (!stoppingToleranceTypeAllowed(equation, type))
        logError("%s is not right StoppingToleranceType!\n", toleranceTypeNames[static_cast<std::size_t>(type)]);
    else
        stoppingToleranceType = type;

    useTolerance = input->getBool(keys::text::UseTolerance, false, true);
    useMaxIterations = input->getBool(keys::text::UseMaxIterations, false, false);
    useMaxTime = input->getBool(keys::text::UseMaxTime, false, false);
    useErrorBound = input->getBool(keys::text::UseErrorBound, false, false);
    // UseTolerance defaults to true, so this is reached only when the deck switches it off and
    // switches on none of the other three.
    if (!useTolerance && !useMaxIterations && !useMaxTime && !useErrorBound)
        logError("At least one stopping criterion must be chosen.\n");

    loadRestartFile = input->getString(keys::text::LoadRestartFile, false, "");
    doNotSaveRestart = input->getBool("DoNotSaveRestart", false, false);
    input->getInt(keys::text::EstimateMemory, false, -1);
    estimateMemoryLimit = 10000000000ULL;
    estimateMemoryOnly = input->getBool(keys::text::EstimateMemoryOnly, false, false);
    if (estimateMemoryOnly)
        logDebug("This is only for memory estimation!\n");

    // Read for both builds, before the MPI build leaves; dirichletBoundary then keeps its default
    // there.
    mirrorDomain = readAxisCode(keys::text::MirrorDomain);
    // The MPI build's boxes are periodic: it has no Dirichlet boundary.
    if (m_variant.mpiBuild)
        return;
    dirichletBoundary = readAxisCode("DirichletBoundary");
    if (mirrorDomain != 0 && dirichletBoundary != 0)
        logError("Mirror Domain can not co-exist with Dirichlet boundary condition!\n");
}

void SolverRun::readThreads()
{
    numberOfThreads = input->getInt(keys::text::NumberOfThreads, false, 1);
    if (numberOfThreads < 1) {
        // The echo line above names the key and its value.
        logError("solverInput error: number of CPUs is <= 0\n");
        return;
    }
    const int available = static_cast<int>(processorCount());
    // Only a warning: a count above the processors is still used as given, up to the bound below.
    if (numberOfThreads > available) {
        logDebug("Warning: Number of Threads (%d) for computations\n", numberOfThreads);
        logDebug("    is larger than number of avaiable threads (%d)!\n", available);
    }
    // Tens of thousands of threads crash the threading runtime, so the count
    // is bounded, far above any count a run has use for.
    const int bound = std::max(8 * std::max(available, 1), 1024);
    if (numberOfThreads > bound) {
        logDebug("Warning: NumberOfThreads %d in %s is above %d (eight times the available threads, at least "
                 "1024, expected); the run uses %d threads.\n",
                 numberOfThreads, deckPath.c_str(), bound, bound);
        numberOfThreads = bound;
    }
    // Sets the default team size for the parallel regions that this thread starts from here on,
    // which is why completeInput reads the thread count before it creates the solver.
    omp_set_num_threads(numberOfThreads);
}

void SolverRun::keepDeckFiles() const
{
    // Relative names refer to the project directory, entered just before.
    for (const char* key : {keys::text::GeometryDescriptionFile, keys::text::LoadRestartFile,
                            keys::text::MaterialBetaFile, keys::text::FlowResistivityFile, "ForceFile",
                            keys::text::SolutionOutputFile, keys::text::ResultsFileName, keys::text::SaveRestartFile,
                            keys::text::LogFileName}) {
        if (const char* name = deck.get(key); name && *name)
            keepRunFile(name);
    }
}

// Runs after the project directory has been entered, so "stop" means the file in the run folder.
// The checks against the deck and the inputs come before the rank test, so that every process of
// an MPI run fails on them and not rank 0 alone.
void SolverRun::removeStaleStopFile()
{
    std::error_code ec;
    if (!fs::exists("stop", ec))
        return;
    // A file the run reads is no leftover, and would end the run at once.
    if (sameFile("stop", deckPath))
        logError("Error in solver: the deck %s is the stop file of the run folder; a deck of another name is "
                 "expected!\n",
                 deckPath.c_str());
    for (const char* key : {keys::text::GeometryDescriptionFile, keys::text::LoadRestartFile,
                            keys::text::MaterialBetaFile, keys::text::FlowResistivityFile, "ForceFile"}) {
        if (const char* name = deck.get(key); name && *name && sameFile("stop", name))
            logError("Error in solver: input file %s (%s) is the stop file of the run folder; a file of another "
                     "name is expected!\n",
                     name, key);
    }
    // The other processes of an MPI run leave it to rank 0: they share its
    // folder, and a notice in every log would repeat one removal.
    if (!LoggerPriv::instance().isMasterRank())
        return;
    fs::remove("stop", ec);
    logDebug("##################################################\n");
    logDebug("Removing file ?stop? in current working directory.\n");
    logDebug("Assuming it was left from a previous run.\n");
    logDebug("Create it again to terminate the solver execution.\n");
    logDebug("##################################################\n");
}

// Answers from the whole structure when the run holds it, otherwise from the summary left by a
// solver that read the structure itself. In the second case a number outside 0 to 255 counts as
// absent, as does everything while there is no summary.
bool SolverRun::materialPresent(int material) const
{
    if (structure)
        return structure->count(material) > 0;
    return structureSummarised && material >= 0 && material < 256
           && presentMaterials[static_cast<std::size_t>(material)];
}

bool SolverRun::structureAllPore() const
{
    if (structure)
        return structure->allPore();
    // Material 0 is the pore, so one present material from 1 to 255 settles the answer.
    for (int v = 1; v < 256; ++v)
        if (materialPresent(v))
            return false;
    // Without a summary the loop above finds nothing present, and the flag then turns that into
    // false instead of reporting an unread structure as all pore.
    return structureSummarised;
}

// axis is 0, 1 or 2 for x, y, z, not the code from readAxisCode, which starts at 1. The caller
// must keep to that range, since the summary is indexed with it directly.
bool SolverRun::structureFacePore(int axis) const
{
    if (structure)
        return axis == 0 ? structure->isFacePoreX() : axis == 1 ? structure->isFacePoreY() : structure->isFacePoreZ();
    return structureSummarised && firstLayerPore[static_cast<std::size_t>(axis)];
}

void SolverRun::readStructure()
{
    // A run that reads the structure itself sets nx, ny, nz and the summary.
    if (!m_equationRun || !m_equationRun->readStructure(*this)) {
        // The qualified name is needed: inside the class, readStructure alone would find this
        // method and not the free function. readEquationKeys and initSolver qualify their calls
        // for the same reason. After this call the structure is held whole, and the sizes come
        // from it.
        pdesolver::readStructure(*this);
        nx = static_cast<int>(structure->nx());
        ny = static_cast<int>(structure->ny());
        nz = static_cast<int>(structure->nz());
    }
    logDebug("Voxels in x-direction         : %d\n", nx);
    logDebug("Voxels in y-direction         : %d\n", ny);
    logDebug("Voxels in z-direction         : %d\n", nz);
    printTimestamp("reading data file");
}

void SolverRun::readEquationKeys()
{
    pdesolver::readEquationKeys(*this);
    logDebug("%s\n", hashLine72.c_str());
    printTimestamp("reading .pde file");
}

void SolverRun::initSolver()
{
    // The first name is the flag in the run, the qualified one the function that does the work.
    // The codes are those of the flow equations, the same set as in checkRunFileNames. It runs
    // before the solver's own initSolver, which receives the run with the result in place.
    if (computeNumericalViscosity && (equation == 0 || equation == 1 || (equation >= 7 && equation <= 10)))
        pdesolver::computeNumericalViscosity(*this);
    m_equationRun->initSolver(*this);
    printTimestamp("init");
}

// Must run before writeResults and after the input phase, whose end is the start of the time
// measured here. It leaves early with RunEnded when a signal is pending, and then neither the
// timing lines nor the results are produced.
void SolverRun::solveEquation()
{
    std::optional<TimerScope> timer;
    if (m_variant.mpiBuild)
        timer.emplace("Solver::solveEquation()", std::string("SolveTotal"));
    checkNavierStokesBoundaries(*this);
    double memory = 0.0;
    {
        // The inner block ends the scope as soon as the solve returns or throws. While it lives, a
        // signal is left to the solver's stop check; afterwards the signal thread may end the
        // process itself, and windUpAfterSolve settles which of the two threads does so.
        const SolveWindUpScope windUp;
        memory = m_equationRun->solve(*this);
    }
    // SIGINT or SIGTERM: the solve has saved its restart as for a stop
    // file; the run ends with the signal number and writes no results.
    if (pendingWindUpSignal() != 0)
        throw RunEnded(windUpAfterSolve());
    // A stopped run still ends as the design's runs do, with its results;
    // the log says that they are not converged ones.
    if (m_equationRun->stopped())
        logDebug("The run was stopped by the stop file before its stopping criteria were met "
                 "(StoppingCriteriaFlag 16); its results are those of the last iteration.\n");
    logMemory(*this, memory);
    printTimestamp("numerics");
    const double now = Timer::elapsedSeconds();
    // Counted from the end of the input phase, so the boundary check above is included.
    const double total = now - phaseMark;
    const double fft = timerSecondsOf("FFTVolume::applyPoisson()");
    // The MPI build reports the total and the FFT share through the labels
    // of their timers, with every process's value.
    if (!m_variant.mpiBuild) {
        logRuntime(*this, QStringLiteral("Runtime:SolveTotal"), total);
        logRuntime(*this, QStringLiteral("Runtime:SolveFFT"), fft);
    }
    // The part of the solve outside the FFT: 100 s in total with 70 s of FFT gives 30. Logged in
    // both builds, unlike the two lines above.
    logRuntime(*this, QStringLiteral("Runtime:SolveNotFFT"), total - fft);
    // Set by hand, because closePhase would add one more line for the same span.
    phaseMark = now;
}

void SolverRun::writeResults()
{
    // An estimate leaves before the block is closed, so its logMap is not printed either.
    if (estimateMemoryOnly)
        return;
    std::optional<TimerScope> timer;
    if (m_variant.mpiBuild)
        timer.emplace("Solver::writeResults()");
    const std::int64_t iterations = m_equationRun->writeResults(*this);
    printTimestamp("output");
    // Closed before the log block is printed, so the output time is part of that block.
    closePhase("Runtime:Output");
    logIterations(*this, iterations);
    // The variant's lines belong inside the block, so the text so far is printed first, then its
    // lines, then the closing tag. The tag is also added to logMap, which does not contain the
    // variant's own lines.
    if (m_variant.printRunTimeLines) {
        // Collective: every process prints its own block.
        logMessage("%s", logMap.toUtf8().constData());
        m_variant.printRunTimeLines();
        logMap += QStringLiteral("</LogMap>\n");
        logMessage("</LogMap>\n");
        return;
    }
    logMap += QStringLiteral("</LogMap>\n");
    // Passed through "%s" so that a percent sign in the text is not taken as a format.
    logMessage("%s", logMap.toUtf8().constData());
}

} // namespace tessaro::pdesolver
