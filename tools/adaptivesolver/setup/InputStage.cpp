#include "tools/adaptivesolver/setup/InputStage.h"

#include "tools/adaptivesolver/setup/ConfigurationSelection.h"
#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/FieldDescriptor.h"
#include "tools/adaptivesolver/setup/FileReplacement.h"
#include "tools/adaptivesolver/setup/LogMap.h"
#include "tools/adaptivesolver/setup/MaterialTable.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/RunFileNames.h"
#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/setup/SolverSettings.h"
#include "tools/adaptivesolver/setup/StructureExtents.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace tessaro::Ramix {

namespace {

// The four boxes along the flow axis a: inlet layer, structure, outlet
// layer, the domain over all three. Sums are formed in 64 bits and refused,
// naming the file, when the domain would leave what the tree's
// power-of-two hull holds in signed 16 bits.
void placeBoxes(const Box& extents, const std::string& file, bool centre, InputValues& v)
{
    const int a = static_cast<int>(v.axis);
    const std::int64_t n = extents.upper[a];
    const std::int64_t length = n + v.inlet + v.outlet;
    std::ostringstream message;
    message << "The structure file " << file << " with inlet length " << v.inlet << " and outlet length "
            << v.outlet << " gives a domain of " << length
            << " voxels along the flow axis; it must lie between 1 and 16384";
    reportError(v.inlet < 0 || v.outlet < 0 || length < 1 || length > kMaxExtent, message.str());

    v.structure = v.domain = v.inletBox = v.outletBox = extents;
    const auto i = static_cast<std::int16_t>(v.inlet);
    v.structure.lower[a] = i;
    v.structure.upper[a] = static_cast<std::int16_t>(n + v.inlet);
    v.domain.lower[a] = 0;
    v.domain.upper[a] = static_cast<std::int16_t>(length);
    v.inletBox.lower[a] = 0;
    v.inletBox.upper[a] = i;
    v.outletBox.lower[a] = static_cast<std::int16_t>(n + v.inlet);
    v.outletBox.upper[a] = static_cast<std::int16_t>(length);
    if (!centre) {
        return;
    }
    const auto shift = centringShift(v.domain);
    for (Box* box : {&v.structure, &v.domain, &v.inletBox, &v.outletBox}) {
        for (int k = 0; k < 3; ++k) {
            box->lower[k] = static_cast<std::int16_t>(box->lower[k] + shift[static_cast<std::size_t>(k)]);
            box->upper[k] = static_cast<std::int16_t>(box->upper[k] + shift[static_cast<std::size_t>(k)]);
        }
    }
}

// The face entries of the three axes, lower face first, then "dir",
// "inlet", "outlet" and "domain", as tagged text.
std::string boundaryText(const SettingsNode& deck, InputValues& v)
{
    SettingsNode node;
    for (int axis = 0; axis < 3; ++axis) {
        const std::string lower = toString(faceDirection(2 * axis));
        const std::string upper = toString(faceDirection(2 * axis + 1));
        if (axis == static_cast<int>(v.axis)) {
            const std::string type = deck.value("FlowBoundary", "Periodic");
            v.inflowOutflow = type == "VinPout";
            node.addChild(lower, type + "In");
            node.addChild(upper, type + "Out");
        } else {
            const std::string type = deck.value("TangentialBoundary" + axisLetter(axis), "Periodic");
            node.addChild(lower, type);
            node.addChild(upper, type);
        }
    }
    node.addChild("dir", toString(static_cast<std::uint64_t>(v.axis)));
    node.addChild("inlet", toString(v.inlet));
    node.addChild("outlet", toString(v.outlet));
    node.addChild("domain", toString(v.domain));
    return toString(node);
}

std::string restartPressure(const std::string& restartFile)
{
    std::string value = readFileValue(restartFile, "PressureDrop", "0.0");
    for (const char* key : {"PressureDifference", "Info:PressureDifference", "PressureDropOutput"}) {
        value = readFileValue(restartFile, key, value);
    }
    return value;
}

void refinementPresets(const SettingsNode& deck, InputValues& v)
{
    const std::string mode = deck.value("Refinement", "DISABLED");
    if (mode == "ENABLED") {
        v.growth = v.navier || v.brinkman ? 0.15 : 0.3;
        v.threshold = v.navier ? 0.05 : (v.brinkman ? 0.15 : 0.3);
        v.refinements = 10;
        return;
    }
    v.growth = 0.0;
    v.threshold = fromString<double>(deck.value("Threshold", "0.15"));
    v.refinements = mode == "MANUAL" ? fromString<std::uint64_t>(deck.value("NumberOfRefinements", "0")) : 0;
}

std::string withoutLast(const std::string& text, std::size_t count)
{
    return text.size() >= count ? text.substr(0, text.size() - count) : text;
}

// The deck's file name with its last extension replaced (run.pde gives
// run + the extension).
std::string deckSibling(const std::string& deckPath, const std::string& extension)
{
    const std::string name = baseName(deckPath);
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + extension;
}

// The deck's ProjectDirectory, or the working folder when it names none.
std::string projectFolder(const SettingsNode& deck)
{
    const std::string project = deck.value("ProjectDirectory", "");
    return project.empty() ? std::string(".") : project;
}

// The settings file beside the log: the log's name with "xml" for its last
// three characters (FlowSolver.log gives FlowSolver.xml). The characters
// are taken from the file name only, so a short name gets ".xml" appended;
// without a log name the settings file is named after the deck.
std::string settingsFileName(const std::string& projectPrefix, const std::string& logName,
                             const std::string& deckPath)
{
    if (logName.empty()) {
        return projectPrefix + deckSibling(deckPath, "xml");
    }
    const std::string file = baseName(logName);
    return projectPrefix + (file.size() > 3 ? withoutLast(logName, 3) + "xml" : logName + ".xml");
}

// What the run reads and what it writes, by the keys that name them; the
// check refuses the deck before any file is opened for writing.
void checkFileNames(const SettingsNode& deck, const std::string& deckPath, const InputValues& v,
                    const std::string& structureFile, const std::string& settingsFile)
{
    std::vector<RunFile> inputs{{"GeometryDescriptionFile", structureFile}};
    if (v.restart) {
        const std::string restart = deck.value("LoadRestartFile", "");
        inputs.push_back({"LoadRestartFile", restart});
        // The layer fields a restart reads beside it.
        const std::string stem = withoutLast(restart, 4);
        if (v.inlet > 0) {
            inputs.push_back({"LoadRestartFile", stem + ".ivap"});
        }
        if (v.outlet > 0) {
            inputs.push_back({"LoadRestartFile", stem + ".ovap"});
        }
    }
    if (const std::string resistivity = deck.value("FlowResistivityFile", ""); !resistivity.empty()) {
        inputs.push_back({"FlowResistivityFile", v.projectPrefix + resistivity});
    }

    std::vector<RunFile> outputs;
    if (!deck.value("ResultsFileName", "").empty()) {
        // With the temporaries of its writer and of the pressure rescaling.
        for (const char* suffix : {"", ".part", ".tmp"}) {
            outputs.push_back({"ResultsFileName", v.resultsFile + suffix});
        }
    }
    const bool keep = !v.discard;
    // Each written with its temporary, which the writer renames over it.
    const auto withTemporary = [&outputs](const char* key, const std::string& path) {
        outputs.push_back({key, path});
        outputs.push_back({key, temporaryNameOf(path)});
    };
    if (!deck.value("SolutionOutputFile", "").empty() && (keep || v.writeStructure)) {
        withTemporary("SolutionOutputFile", v.fieldFile);
    }
    // Derived from the field file's name even when that is empty.
    if (keep && v.inlet > 0) {
        withTemporary("SolutionOutputFile", v.inletFile);
    }
    if (keep && v.outlet > 0) {
        withTemporary("SolutionOutputFile", v.outletFile);
    }
    if (!deck.value("LogFileName", "").empty()) {
        outputs.push_back({"LogFileName", v.projectPrefix + deck.value("LogFileName", "")});
    }
    withTemporary("LogFileName", settingsFile);
    // Removed when it ends the run.
    outputs.push_back({"stop", v.projectPrefix + "stop"});

    if (v.writeStructure) {
        // The tree picture takes the structure file's name, which is what
        // the desktop application reads; it may replace only the copy the
        // desktop writes for the run, named after the deck.
        const std::string picture = outputFileName(structureFile, "tst");
        const std::string copy = v.projectPrefix + deckSibling(deckPath, "tst");
        if (sameFile(picture, structureFile)) {
            reportError(!sameFile(structureFile, copy),
                        "WriteStructure 1 writes the tree picture over the structure file " + structureFile
                            + " of GeometryDescriptionFile, which is not the run's own copy " + copy);
            inputs.erase(inputs.begin());
        }
        withTemporary("WriteStructure", picture);
    }
    checkRunFileNames(deckPath, v.projectPrefix, inputs, outputs);
}

}  // namespace

void readInput(std::ifstream& deckFile, const std::string& deckPath)
{
    const SettingsNode deck(deckFile);
    InputValues v;

    v.threads = std::max(fromString<std::uint64_t>(deck.value("NumberOfProcesses", "1")),
                         fromString<std::uint64_t>(deck.value("NumberOfThreads", "1")));
    // A run that computes nothing must not end as a success.
    reportError(v.threads == 0, "NumberOfThreads must not be zero");
    std::cout << "Maximal_Number_of_Threads \t" << v.threads << std::endl;

    const std::string equation = deck.value("Equation", "");
    v.navier = equation.find("NAVIER") != std::string::npos;
    v.brinkman = equation.find("BRINKMAN") != std::string::npos;

    v.inlet = fromString<std::int16_t>(deck.value("InletLength", "0"));
    v.outlet = fromString<std::int16_t>(deck.value("OutletLength", "0"));

    // Without a project folder the run's files are those of the folder it was
    // started in, not of the file system's root.
    const std::string project = projectFolder(deck);
    v.projectPrefix = project + "/";
    const std::string structureFile = v.projectPrefix + deck.value("GeometryDescriptionFile", "");
    const Box extents = readStructureExtents(structureFile);
    const std::string direction = deck.value("FlowDirection", "");
    v.axis = static_cast<std::uint32_t>(axisFromLetter(direction));
    // Without the key the flow runs along z as its default.
    reportWarning(deck.hasChild("FlowDirection") && direction != "x" && direction != "y" && direction != "z",
                  "FlowDirection \"" + direction + "\" of the deck " + deckPath
                      + " is not one of x, y, z; the flow runs along z");
    placeBoxes(extents, structureFile, parseBool(deck.value("ShiftToCenter", "true")), v);

    v.meanVelocity = deck.hasChild("MeanVelocity");
    v.estimateOnly = deck.value("EstimateMemoryOnly", "0") != "0";
    v.optimise = deck.value("Optimization", "1") != "0";
    v.writeStructure = deck.value("WriteStructure", "0") == "1";

    v.restart = deck.hasChild("LoadRestartFile");
    const std::string restartFile = deck.value("LoadRestartFile", "");
    if (v.restart) {
        std::ifstream restart(restartFile);
        reportError(!restart, "Can not find restart file " + restartFile);
    }

    const std::string pressure = v.meanVelocity && v.restart ? restartPressure(restartFile)
                                                             : deck.value("PressureDifference", "1.0");
    v.pressure = fromString<double>(pressure);
    reportError(v.pressure == 0.0, "PressureDrop must not be zero");

    v.fieldFile = v.projectPrefix + deck.value("SolutionOutputFile", "");
    v.resultsFile = v.projectPrefix + deck.value("ResultsFileName", "");
    v.inletFile = withoutLast(v.fieldFile, 4) + ".ivap";
    v.outletFile = withoutLast(v.fieldFile, 4) + ".ovap";

    v.boundaryText = boundaryText(deck, v);

    const MaterialTable materials(deck);
    v.materialsText = toString(materials);

    v.discard = deck.value("DiscardTemporaryFiles", "0") == "1";
    const std::string settingsFile =
        settingsFileName(v.projectPrefix, deck.value("LogFileName", ""), deckPath);
    checkFileNames(deck, deckPath, v, structureFile, settingsFile);
    // Coarser levels below the finest; a negative count would put the
    // coarsest level below the finest one. A text that is no number reads
    // as 0, as every number of the deck does.
    const std::string levels = deck.value("Levels", "0");
    reportError(fromString<std::int16_t>(levels) < 0,
                "Levels of the deck " + deckPath + " must not be negative, not " + levels);
    // The margin, in voxels, within which a cell beside the structure is
    // refined; a negative one leaves the cells at the walls unsplit.
    const std::string distance = deck.value("InterfaceDistance", "1");
    reportError(fromString<std::int16_t>(distance) < 0,
                "InterfaceDistance of the deck " + deckPath + " must not be negative, not " + distance);
    // A negative length turns every permeability and mean velocity round;
    // 0 and a text that is no number are refused with the terms.
    const std::string voxelLength = deck.value("VoxelLength", "1");
    reportError(fromString<double>(voxelLength) < 0.0,
                "VoxelLength of the deck " + deckPath + " must be above 0, not " + voxelLength);
    v.debug = deck.value("Debug", "0") == "1";
    refinementPresets(deck, v);
    const double relaxation = fromString<double>(deck.value("Relaxation", "1.0"));
    v.relaxationVelocity =
        scaleVector(fromString<Vector3>("(" + deck.value("RelaxationVelocity", "1.0,1.0,1.0") + ")"), relaxation);
    v.relaxationPressure = fromString<double>(deck.value("RelaxationPressure", "1.0")) * relaxation;
    v.equalization = deck.value("Equalization", "0") == "1" && v.navier && v.inflowOutflow;

    SettingsNode root;
    composeSettings(deck, v, root);

    const std::string logFile = v.projectPrefix + deck.value("LogFileName", "");
    openLogFile(logFile);

    SettingsNode top;
    const SettingsNode& equationNode =
        top.addChild(equationName(v.navier, v.brinkman, v.equalization), toString(root));
    {
        // A settings file that cannot be opened is not written and the run
        // goes on; one that fails once begun ends the run, the old one kept.
        const std::string temporary = temporaryNameOf(settingsFile);
        std::ofstream file(temporary, std::ios::out | std::ios::trunc);
        if (file) {
            top.writeTagged(file, "");
            file.close();
            reportError(!replaceWithTemporary(temporary, settingsFile, !file.fail()),
                        "Could not write " + settingsFile);
        }
    }

    if (!v.estimateOnly && !v.discard) {
        const auto required = static_cast<std::uint64_t>(v.domain.volume() + 256) * 16;
        reportError(!enoughDiskSpace(projectFolder(deck), required),
                    "Computation not feasible due to lack of disk space");
    }

    const bool longIndex =
        parseBool(deck.value("UseLongIndex", "0")) || static_cast<double>(v.domain.volume()) > 9e9;
    const bool sparseBlocks = parseBool(deck.value("UseSparseBlocks", "1"));
    selectConfiguration(longIndex, sparseBlocks, equationNode);

    writeLogMap();
}

void runDeck(const std::string& path)
{
    keepRunFile(path);
    // A deck that is not run is a failure, not an exit code 0 that the
    // caller would take for a finished run.
    std::ifstream file(path);
    std::error_code ec;
    reportError(!file || std::filesystem::is_directory(path, ec), "could not open " + path);
    std::cout << "execute " << path << std::endl;
    reportError(path.find(".pde") == std::string::npos, "The input deck name must contain .pde");
    readInput(file, path);
}

std::string bannerLine() { return std::string("Ramix-Solver [") + __DATE__ + " " + __TIME__ + "] Tessaro"; }

std::string usageLine() { return "Syntax error! use \"Ramix filename\""; }

int runProgram(int argc, char** argv)
{
    try {
        std::cout << bannerLine() << std::endl;
        // Fatal, so that a wrong call is not taken for a finished run.
        reportError(argc != 2, usageLine());
        runDeck(argv[1]);
        return 0;
    } catch (const FatalError&) {
        return 1;
    } catch (const std::exception& e) {
        try {
            reportError(true, e.what());
        } catch (const FatalError&) {
        }
        return 1;
    } catch (...) {
        try {
            reportError(true, "Unknown failure");
        } catch (const FatalError&) {
        }
        return 1;
    }
}

std::string zeroPad(std::int32_t value, int digits)
{
    std::string text;
    std::int64_t power = 1;
    for (int k = 0; k < digits; ++k) {
        if (value < power) {
            text += "0";
        }
        power *= 10;
    }
    if (value > 0) {
        text += std::to_string(value);
    }
    return text;
}

int axisFromLetter(const std::string& text)
{
    if (text == "x") {
        return 0;
    }
    return text == "y" ? 1 : 2;
}

std::string axisLetter(int axis)
{
    static const char* const letters[] = {"X", "Y", "Z", "W"};
    return letters[axis & 3];
}

std::string directionName(int axis)
{
    static const char* const names[] = {"LeftToRightX", "FrontToBackY", "BottomToTopZ"};
    return names[axis < 0 || axis > 2 ? 2 : axis];
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tessaro::Ramix
