/*
 * Runs the scripted solver program in separate processes and judges it by exit code, standard
 * output, standard error and the files it leaves. A case starts from one of the base decks,
 * changes keys through with(), and passes the text to prepareFolder(), which builds a fresh
 * directory for the run. runProgram() starts the program there and collects the results. The
 * "Script..." keys steer what the run does in its phases, so that timing, memory figures and
 * failures can be provoked without real equations being solved. Folder names come from the cases,
 * and reusing a name discards the earlier folder.
 */
#include "tools/pdesolver/tests/ProgramRun.h"

#include "core/TSUtilityLib/SystemInfo.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;
using testing::Deck;
using testing::ProgramResult;
using testing::runProgram;

// The macro is set by the build and gives the path of the program to start.
const char* const scripted = TESSARO_SCRIPTED_RUN_PROGRAM;

// x = 0: pore, material 1 (z = 0, 1); x = 1: material 2, pore.
const std::string structure2x1x2 = "2 1 2\n0 1\n2 0\n";

// Builds the bytes of a binary structure file: four magic characters, four zero bytes, nx, ny and
// nz as 32-bit numbers, then the runs as given. A run is a pair of bytes, length and material
// value, along z. The magic must have at least four characters, because exactly four are copied.
// Runs that hold zero bytes must be passed as a std::string with an explicit length, or the text
// would end at the first zero.
std::string tst(int nx, int ny, int nz, const std::string& runs, const char* magic = "tst1")
{
    std::string bytes(magic, 4);
    bytes += std::string(4, '\0');
    for (int n : {nx, ny, nz}) {
        // The lowest byte goes first: 258 becomes 02 01 00 00. Shifting makes the result
        // independent of the byte order of the machine running the test.
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>((n >> (8 * b)) & 0xff);
    }
    return bytes + runs;
}

// A deck that a run accepts as it stands, so a case that changes one key fails because of that
// key. The file names match what prepareFolder() writes.
const Deck heatDeck = {
    {"Equation", "HEAT"},
    {"GeometryDescriptionFile", "s.leS"},
    {"MaxIterationNumber", "10"},
    {"StoppingTolerance", "1e-3"},
    {"StoppingToleranceType", "ExplicitJump"},
    {"MaterialBetaFile", "beta.txt"},
    {"ComputationDirection", "z"},
};

// Built from heatDeck at start-up. Objects of one source file are initialized in the order of
// their definition, so a derived deck has to stay below the deck it copies. The nullopt removes
// the Beta file key, which this equation is run without.
const Deck diffusionDeck = heatDeck.with("Equation", "DIFFUSION").with("MaterialBetaFile", std::nullopt);

const Deck simpleDeck = {
    {"Equation", "STOKES_DUROZOZUV"},
    {"GeometryDescriptionFile", "s.leS"},
    {"MaxIterationNumber", "10"},
    {"StoppingTolerance", "1e-3"},
    {"StoppingToleranceType", "Permeability"},
    {"FlowDirection", "z"},
    {"VoxelLength", "1e-6"},
    {"PhysicalViscosity", "1e-3"},
    {"PhysicalDensity", "1000"},
    {"PressureDifference", "1"},
};

// Shares the flow keys of simpleDeck but selects another solver, which has its own checks: the
// cases below expect it to refuse VinPout outright, while simpleDeck gets as far as asking for the
// inlet velocity.
const Deck stokesDeck = simpleDeck.with("Equation", "STOKES");
// Adds a permeability for material 1, which occurs in the structure, and the averaging type. The
// Brinkman cases remove or change one of these, or add a FlowResistivityFile.
const Deck brinkmanDeck = simpleDeck.with("Equation", "STOKES_BRINKMAN_DUROZOZUV")
                              .with("PermeableVoxelInfo", "1, 1e-12")
                              .with("KappaAverageType", "HARMONIC");

// Has no iteration limit or tolerance, since the electrostatic run does not need these keys.
const Deck electroDeck = {
    {"Equation", "DEROZUV"},
    {"GeometryDescriptionFile", "s.leS"},
    {"DirichletBoundaryOffset", "2"},
    {"VoxelLength", "1e-6"},
    {"Permittivity", "1"},
    {"SurfaceChargeDensity", "0.5"},
};

// A folder with the deck "d.pde", the structure "s.leS", a Beta file and any
// extra files of the case.
fs::path prepareFolder(const std::string& name, const std::string& deck,
                       const std::vector<std::pair<std::string, std::string>>& files = {})
{
    // The old folder is removed first, because an error.txt, run.log or stop file left by an
    // earlier test run would otherwise be taken for a result of this one.
    const fs::path folder = testDir() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(folder / "d.pde", deck);
    writeFile(folder / "s.leS", structure2x1x2);
    writeFile(folder / "beta.txt", "Materials 3\nBeta0 1.5\nBeta1 2\nBeta2 4\n");
    // Written last, so that an extra file can replace a standard one: a case that lists beta.txt
    // gets its own text instead of the three Beta values above.
    for (const auto& [file, content] : files)
        writeFile(folder / file, content);
    return folder;
}

// The deck is passed by its bare name because runProgram() makes the folder the working directory.
// The relative structure and Beta file names in the deck are found the same way.
ProgramResult runDeck(const std::string& name, const std::string& deck,
                      const std::vector<std::pair<std::string, std::string>>& files = {})
{
    return runProgram(scripted, prepareFolder(name, deck, files), {"d.pde"});
}

// One faulty deck and the complete text expected for it. The name also becomes the name of the run
// folder, so it should be unique and valid as a directory name. Most cases leave out files, which
// then defaults to an empty list.
struct BrokenDeck
{
    const char* name;
    std::string deck;
    std::string message;
    std::vector<std::pair<std::string, std::string>> files = {};
};

// The message is compared as a whole, not searched for, so any extra output on standard error
// fails the case too. Where a deck could break several rules, the expected message also fixes
// which check comes first: an unknown tolerance name, for example, is first turned into Physics
// and then refused under that name.
TEST(SolverRunTest, BrokenDecksEndWithTheirMessageOnStandardErrorAndInErrorTxt)
{
    // The block names the reporting line, which moves with the code.
    const std::string vozo = "\nVOZO-ERROR on line N of file EJs_field\n";
    // Replaces just the digits; the file name and the rest of the block are still compared.
    // Messages without such a block pass through unchanged, so the function can be applied to
    // every case.
    const auto lineFree = [](const std::string& text) {
        return std::regex_replace(text, std::regex("VOZO-ERROR on line [0-9]+ of file"), "VOZO-ERROR on line N of file");
    };
    // For RunPastNz, runs of length 1 and 2 add up to 3 while nz is 2. With Materials 2 the Beta
    // file covers materials 0 and 1, so its Beta2 line does not help material 2. The k.bin files
    // start with three 16-bit sizes and a 32-bit record count, followed by records of 28 bytes
    // that begin with a voxel index. The 2 x 1 x 2 structure has indices 0 to 3, so index 4 lies
    // outside; a count of 2 with 28 bytes of data is one record short.
    const std::vector<BrokenDeck> cases = {
        {"NoEquation", heatDeck.with("Equation", std::nullopt).text(), "solverInput error: no key Equation\n"},
        {"NavierStokesWithoutSuffix", heatDeck.with("Equation", "NAVIERSTOKES").text(),
         "Error in solver: could not find defined solver name\n"},
        {"LowerCaseEquation", heatDeck.with("Equation", "heat").text(),
         "Error in solver: could not find defined solver name\n"},
        {"NoGeometry", heatDeck.with("GeometryDescriptionFile", std::nullopt).text(),
         "solverInput error: no key GeometryDescriptionFile\n"},
        {"ZeroIterations", heatDeck.with("MaxIterationNumber", "0").text(),
         "solverInput error: maximum number of iterations is <= 0\n"},
        {"IterationsNotANumber", heatDeck.with("MaxIterationNumber", "10x").text(),
         "solverInput error: value '10x' of key MaxIterationNumber is not an integer\n"},
        {"ToleranceNotANumber", heatDeck.with("StoppingTolerance", "1e-3;").text(),
         "solverInput error: value '1e-3;' of key StoppingTolerance is not a number\n"},
        {"NoRunTime", heatDeck.with("MaxRunTime", "0").text(), "solverInput error: maximum run time is <= 0\n"},
        {"NoRestartInterval", heatDeck.with("RestartSaveIntervalTime", "-5").text(),
         "solverInput error: Restart Save Interval Time is < 0\n"},
        {"ZeroTolerance", heatDeck.with("StoppingTolerance", "0").text(),
         "solverInput error: stopping tolerance is <= 0\n"},
        {"HeatWithDiffusivity", heatDeck.with("StoppingToleranceType", "Diffusivity").text(),
         "Diffusivity is not right StoppingToleranceType!\n"},
        {"StokesWithResidual", stokesDeck.with("StoppingToleranceType", "residual").text(),
         "Residual is not right StoppingToleranceType!\n"},
        // An unknown name stands for "Physics", which a heat run does not allow.
        {"UnknownToleranceType", heatDeck.with("StoppingToleranceType", "Exact").text(),
         "Physics is not right StoppingToleranceType!\n"},
        {"NoCriterion", heatDeck.with("UseTolerance", "false").text(),
         "At least one stopping criterion must be chosen.\n"},
        {"MirrorWithDirichlet", heatDeck.with("MirrorDomain", "x").with("DirichletBoundary", "y").text(),
         "Mirror Domain can not co-exist with Dirichlet boundary condition!\n"},
        {"NoThreads", heatDeck.with("NumberOfThreads", "0").text(), "solverInput error: number of CPUs is <= 0\n"},
        {"MissingProjectDirectory", heatDeck.with("ProjectDirectory", "/nonexistent/project").text(),
         "Error in solver: project directory /nonexistent/project cannot be entered!\n"},
        {"LogIsTheDeck", heatDeck.with("LogFileName", "d.pde").text(),
         "Error in solver: log file d.pde is an input file of this run!\n"},
        {"LogIsTheStructure", heatDeck.with("LogFileName", "./s.leS").text(),
         "Error in solver: log file ./s.leS is an input file of this run!\n"},
        // Structure files.
        {"MissingStructure", heatDeck.with("GeometryDescriptionFile", "none.tst").text(),
         vozo + "couldn't open input file: none.tst\n\n"},
        {"UnknownStructureFormat", heatDeck.with("GeometryDescriptionFile", "s.txt").text(),
         "s_field::read error: unknown file format: .txt\n"},
        {"NoExtension", heatDeck.with("GeometryDescriptionFile", "st").text(),
         "s_field::read error: irregular filename format\n"},
        {"WrongMagic", heatDeck.with("GeometryDescriptionFile", "b.tst").text(),
         vozo + "wrong magic (tst1 expected) in structure file: b.tst\n\n",
         {{"b.tst", tst(1, 1, 2, std::string("\x02\x00", 2), "tst2")}}},
        {"ShortBody", heatDeck.with("GeometryDescriptionFile", "b.tst").text(),
         vozo + "structure file ends early: b.tst\n\n", {{"b.tst", tst(2, 1, 2, std::string("\x02\x00", 2))}}},
        {"RunPastNz", heatDeck.with("GeometryDescriptionFile", "b.tst").text(),
         vozo + "run past nz at x = 0, y = 0 in structure file: b.tst\n\n",
         {{"b.tst", tst(1, 1, 2, std::string("\x01\x00\x02\x01", 4))}}},
        {"ValueAbove15", heatDeck.with("GeometryDescriptionFile", "b.tst").text(),
         vozo + "material value 16 above 15 in structure file: b.tst\n\n",
         {{"b.tst", tst(1, 1, 2, std::string("\x02\x10", 2))}}},
        {"TextValueAbove15", heatDeck.with("GeometryDescriptionFile", "b.leS").text(),
         vozo + "material value 16 at 0, 0, 1 is not within 0 to 15 in: b.leS\n\n", {{"b.leS", "1 1 2\n0 16\n"}}},
        {"TextTooShort", heatDeck.with("GeometryDescriptionFile", "b.leS").text(),
         vozo + "could not read value from s-field: 0, 0, 1\n\n", {{"b.leS", "1 1 2\n0\n"}}},
        // Scalar equations.
        {"HeatWithoutDifference", heatDeck.with("U0", "1").with("U1", "1").text(),
         "No temperature difference between inlet and outlet! \n"},
        {"HeatWithoutBetaFile", heatDeck.with("MaterialBetaFile", "none.txt").text(),
         "solverInput error for HEAT: Material Beta file not found\n"},
        {"HeatWithBetaFileSyntaxError", heatDeck.text(),
         "solverInput error for HEAT: Material Beta file beta.txt cannot be read: Syntax error in map: "
         "missing </Block>\n",
         {{"beta.txt", "Materials 3\n<Block>\n"}}},
        {"HeatWithoutBetaOfUsedMaterial", heatDeck.text(),
         "solverInput error for HEAT: no Beta1 for material 1 in beta.txt\n",
         {{"beta.txt", "Materials 3\nBeta0 1\nBeta2 4\n"}}},
        {"HeatWithTooFewMaterials", heatDeck.text(),
         "solverInput error for HEAT: no Beta2 for material 2 in beta.txt\n",
         {{"beta.txt", "Materials 2\nBeta0 1\nBeta1 2\nBeta2 4\n"}}},
        {"HeatUpperCaseDirection", heatDeck.with("ComputationDirection", "Z").text(),
         "solverInput error for HEAT: Heat gradient direction is not set\n"},
        {"HeatNoSlip", heatDeck.with("TangentialBoundaryX", "NoSlip").text(),
         "No-slip in normal boundary is not supported yet!\n"},
        {"HeatCheckInterval", heatDeck.with("StoppingToleranceType", "ThermalConductivity")
                                  .with("ConductivityCheckInterval", "0")
                                  .text(),
         "solverInput error: Conductivity Check Interval <= 0\n"},
        {"HeatCheckPoints", heatDeck.with("NumberOfCheckPoints", "0").text(), "solverInput error: Check Points <= 0\n"},
        {"HeatNegativeBoxel", heatDeck.with("BoxelLengthY", "-1").text(),
         "solverInput error for Stokes: BoxelLengthX, BoxelLengthY, and BoxelLengthZ must be > 0 \n"},
        {"DiffusionWithoutDifference", diffusionDeck.with("U1", "0").text(),
         "No concentration difference between inlet and outlet! \n"},
        {"DiffusionWithoutDirection", diffusionDeck.with("ComputationDirection", "w").text(),
         "solverInput error for DIFFUSION: Diffusion gradient direction is not set\n"},
        {"DiffusionCheckInterval", diffusionDeck.with("StoppingToleranceType", "Diffusivity")
                                       .with("DiffusivityCheckInterval", "-1")
                                       .text(),
         "solverInput error: Diffusivity Check Interval <= 0\n"},
        // Electrostatics.
        {"ElectroWithoutCharge", electroDeck.with("SurfaceChargeDensity", std::nullopt).text(),
         "Error in reading SurfaceChargeDensity. \n"},
        {"ElectroZeroOffset", electroDeck.with("DirichletBoundaryOffset", "0").text(),
         "solverInput error for DEROZUV: DirichletBoundaryOffset <= 0\n"},
        {"ElectroZeroVoxelLength", electroDeck.with("VoxelLength", "0").text(),
         "solverInput error for DEROZUV: VoxelLength must be > 0 \n"},
        {"ElectroZeroPermittivity", electroDeck.with("Permittivity", "0").text(),
         "solverInput error for DEROZUV: Permittivity must be > 0 \n"},
        {"ElectroNoPermittivity", electroDeck.with("Permittivity", std::nullopt).text(),
         "solverInput error: no key Permittivity\n"},
        // Flow equations.
        {"FlowWithoutDirection", simpleDeck.with("FlowDirection", "w").text(), "Wrong input of direction: -1\n"},
        {"StokesVinPout", stokesDeck.with("NormalBoundaryZ", "VinPout").text(),
         "VinPout boundary condition not available for EJ\n"},
        {"VinPoutWithoutVelocity", simpleDeck.with("NormalBoundaryZ", "VinPout").text(),
         "The inlet velocity is not given!\n"},
        {"VinPoutWithoutEmptyLayer", simpleDeck.with("NormalBoundaryZ", "VinPout").with("MeanVelocity", "0.1").text(),
         "Empty layers in Z direction required for VinPout b.c.!\n"},
        {"ZeroMeanVelocity", simpleDeck.with("MeanVelocity", "0").text(),
         "solverInput error: MeanVelocity must be > 0\n"},
        {"NegativeInlet", simpleDeck.with("AddInletOut", "true").with("InletLength", "-2").text(),
         "solverInput error: InletLength and OutletLength must not be < 0\n"},
        {"SimpleCheckPoints", simpleDeck.with("NumberOfCheckPoints", "0").text(),
         "solverInput error: Check Points <= 0\n"},
        {"StokesCheckPoints", stokesDeck.with("NumberOfCheckPoints", "0").text(),
         "solverInput error: Check Points <= 0\n"},
        {"RestartFactorZero", simpleDeck.with("LoadRestartFile", "r.vap").with("RestartScaleFactor", "0").text(),
         "Rescaling factor for restart cannot be zero!\n"},
        {"PermeabilityCheckInterval", simpleDeck.with("PermeabilityCheckInterval", "0").text(),
         "solverInput error: Permeability Check Interval <= 0\n"},
        {"VoxelAndBoxelLengths", simpleDeck.with("BoxelLengthX", "1e-6")
                                     .with("BoxelLengthY", "1e-6")
                                     .with("BoxelLengthZ", "1e-6")
                                     .text(),
         "solverInput error for STOKES: VoxelLength conflicts with BoxelLengths! \n"},
        {"NoLength", simpleDeck.with("VoxelLength", std::nullopt).text(),
         "solverInput error for STOKES: no key VoxelLength or BoxelLength required for batch mode\n"},
        {"NegativeVoxelLength", simpleDeck.with("VoxelLength", "-1e-6").text(),
         "solverInput error for STOKES: VoxelLength must be > 0 \n"},
        {"ZeroViscosity", simpleDeck.with("PhysicalViscosity", "0").text(),
         "solverInput error for STOKES: physicalViscosity must be > 0 \n"},
        {"NoDensity", simpleDeck.with("PhysicalDensity", std::nullopt).text(),
         "solverInput error: no key PhysicalDensity\n"},
        {"ZeroPressureDifference", simpleDeck.with("PressureDifference", "0").text(),
         "solverInput error for STOKES: PressureDifference must be nonzero\n"},
        {"NegativeSlip", simpleDeck.with("SlipLength", "-0.1").text(),
         "solverInput error: FractionalSlipFactor is < 0\n"},
        {"EmptyStructure", simpleDeck.with("GeometryDescriptionFile", "p.leS").text(),
         "For this empty structure, the velocity would be infinity!\n", {{"p.leS", "1 1 2\n0 0\n"}}},
        {"NegativeIntermediateResult", simpleDeck.with("WriteIntermediateResult", "-1").text(),
         "WriteIntermediateResult must be greater than zero!\n"},
        {"MirrorOnSymmetricAxis",
         simpleDeck.with("MirrorDomain", "x").with("TangentialBoundaryX", "Symmetric").text(),
         "Normal and tangential boundary conditions cannot be set to the one direction at the same time!\n"},
        {"NavierStokesFixedVelocityPeriodic",
         simpleDeck.with("Equation", "NAVIERSTOKES_DUROZOZUV").with("MeanVelocity", "0.1").text(),
         "For Navier-Stokes with fixed velocity, it cannot be peroidic bounday condition!\n"},
        {"NavierStokesPressureDropVinPout",
         simpleDeck.with("Equation", "NAVIERSTOKES_DUROZOZUV")
             .with("GeometryDescriptionFile", "v.leS")
             .with("NormalBoundaryZ", "VinPout")
             .with("EstimateMemoryOnly", "true")
             .text(),
         "For Navier-Stokes with fixed pressure drop, it cannot be VinPout bounday condition.\n",
         {{"v.leS", "1 1 2\n0 1\n"}}},
        // Flow resistivity of the Brinkman equations.
        {"BrinkmanWithoutResistivity", brinkmanDeck.with("PermeableVoxelInfo", std::nullopt).text(),
         "###solverInput: no key for BRINKMAN, Stokes or Navier-Stokes equations are solved!###\n"},
        {"BrinkmanUnknownAverage", brinkmanDeck.with("KappaAverageType", "MEDIAN").text(),
         "KappaAverageType is not valid!\n"},
        {"BrinkmanZeroPermeability", brinkmanDeck.with("PermeableVoxelInfo", "1, 0").text(),
         "solverInput error: permeabilities in PermeableVoxelInfo must be > 0\n"},
        {"BrinkmanMissingKappaFile", brinkmanDeck.with("FlowResistivityFile", "k.bin").text(),
         "solverInput error: Material KappaInv file not found\n"},
        {"BrinkmanKappaFileOfOtherGrid", brinkmanDeck.with("FlowResistivityFile", "k.bin").text(),
         "Error happens when reading kinv file!\n",
         {{"k.bin", std::string("\x02\x00\x01\x00\x01\x00\x00\x00\x00\x00", 10)}}},
        {"BrinkmanKappaIndexOutside", brinkmanDeck.with("FlowResistivityFile", "k.bin").text(),
         "Error reading k.bin: a voxel index lies outside the structure.\n",
         {{"k.bin", std::string("\x02\x00\x01\x00\x02\x00\x01\x00\x00\x00", 10) + std::string("\x04\x00\x00\x00", 4)
                        + std::string(24, '\0')}}},
        {"BrinkmanKappaFileTooShort", brinkmanDeck.with("FlowResistivityFile", "k.bin").text(),
         "Error reading k.bin: the file size does not match its record count.\n",
         {{"k.bin", std::string("\x02\x00\x01\x00\x02\x00\x02\x00\x00\x00", 10) + std::string(28, '\0')}}},
    };
    for (const BrokenDeck& c : cases) {
        // Adds the case name to each failure reported inside the loop, as the expectations
        // themselves do not show which deck was run.
        SCOPED_TRACE(c.name);
        const ProgramResult r = runDeck(c.name, c.deck, c.files);
        // runProgram() reports -1 when the process did not start, ran too long or crashed, so a
        // value of 1 also proves an orderly exit.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(lineFree(r.err), c.message);
        EXPECT_EQ(lineFree(r.errorTxt), c.message);
    }
}

TEST(SolverRunTest, CommandLineErrorsEndWithExitCodeOne)
{
    // The deck exists in the folder but is not named on the command line, so the first run shows
    // that the program does not look for one by itself.
    const fs::path folder = prepareFolder("CommandLine", heatDeck.text());
    const char* const message = "Solver expects configuration file as an argument.\n";
    const ProgramResult none = runProgram(scripted, folder, {});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, message);
    EXPECT_EQ(none.errorTxt, message);
    const ProgramResult missing = runProgram(scripted, folder, {"missing.pde"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Error in solver: input file missing.pde not found!\n");
    // Both runs use the same folder. Equality here means that the second run replaced the
    // error.txt of the first instead of appending to it.
    EXPECT_EQ(missing.errorTxt, missing.err);
}

// Output lines without their clock readings: dates and seconds differ
// between two runs of one deck.
std::string withoutClock(const std::string& out)
{
    // Drops whole lines by marker: "(S)" stands in the banners that carry a date, "Runtime" in
    // LogMap lines such as "  Runtime:Input", and " s)" and ">>>" in lines with measured times. A
    // new kind of output line with a time in it needs a marker here, or the comparison of two runs
    // becomes unstable.
    std::string kept;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        // The line break is kept as part of the line. A last line without one ends at the end of
        // the text, and the loop then stops because start equals the size.
        end = end == std::string::npos ? out.size() : end + 1;
        const std::string line = out.substr(start, end - start);
        if (line.find("(S)") == std::string::npos && line.find("Runtime") == std::string::npos &&
            line.find(" s)") == std::string::npos && line.find(">>>") == std::string::npos)
            kept += line;
        start = end;
    }
    return kept;
}

// A deck map parsed from the file's text goes through the same input phase
// as the file itself: the same record, the same messages, the same errors.
TEST(SolverRunTest, ParsedDeckMapRunsAsTheDeckFile)
{
    struct Case
    {
        const char* name;
        std::string deck;
        int exitCode;
    };
    // Two decks run to the end and two fail, one on the equation name and one on the structure
    // file, so both normal output and error reports are compared. ParsedHeat also writes a log
    // file, which the other three decks do not name.
    const Case cases[] = {
        {"ParsedSimple", simpleDeck.with("ScriptPrintRecord", "1").text(), 0},
        {"ParsedHeat", heatDeck.with("ScriptPrintRecord", "1").with("LogFileName", "run.log").text(), 0},
        {"ParsedUnknownEquation", heatDeck.with("Equation", "HOT").text(), 1},
        {"ParsedNoStructure", heatDeck.with("GeometryDescriptionFile", "none.leS").text(), 1},
    };
    for (const Case& c : cases) {
        // Separate folders keep the error.txt and run.log of one run from being overwritten by, or
        // mistaken for, those of the other.
        const fs::path fileFolder = prepareFolder(std::string(c.name) + "File", c.deck);
        const fs::path mapFolder = prepareFolder(std::string(c.name) + "Map", c.deck);
        const ProgramResult fromFile = runProgram(scripted, fileFolder, {"d.pde"});
        const ProgramResult fromMap = runProgram(scripted, mapFolder, {"--parsed-deck", "d.pde"});
        EXPECT_EQ(fromFile.exitCode, c.exitCode) << c.name << fromFile.err;
        EXPECT_EQ(fromMap.exitCode, c.exitCode) << c.name << fromMap.err;
        EXPECT_EQ(fromMap.err, fromFile.err) << c.name;
        EXPECT_EQ(fromMap.errorTxt, fromFile.errorTxt) << c.name;
        if (c.exitCode == 0) {
            // The comparisons below would also hold for two empty texts. Requiring the script's
            // line shows that something is left after filtering and that the run got as far as
            // initSolver(). The log is searched along with the output because one of the decks
            // names a log file.
            const std::string kept = withoutClock(fromMap.out) + withoutClock(readFile(mapFolder / "run.log"));
            EXPECT_NE(kept.find("script: solver of code"), std::string::npos) << c.name;
        } else {
            // The same guard for the failing decks: two empty error files would be equal as well.
            EXPECT_FALSE(fromMap.errorTxt.empty()) << c.name;
        }
        EXPECT_EQ(withoutClock(fromMap.out), withoutClock(fromFile.out)) << c.name;
        EXPECT_EQ(withoutClock(readFile(mapFolder / "run.log")), withoutClock(readFile(fileFolder / "run.log")))
            << c.name;
    }
}

TEST(SolverRunTest, AllocationFailureIsReportedAsSuch)
{
    // The key makes solve() request a Vector of 2^60 values, far more than memory can provide. The
    // failure therefore comes after the input phase, in the middle of a run.
    const ProgramResult r = runDeck("Exhaust", heatDeck.with("ScriptExhaustMemory", "1").text());
    EXPECT_EQ(r.exitCode, 1);
    // This message ends without a line break, unlike the messages of the input checks.
    EXPECT_EQ(r.err, "Could not allocate enough memory.");
    EXPECT_EQ(r.errorTxt, r.err);
    // A run that fails in the solve must not print the finish banner.
    EXPECT_EQ(r.out.find("finished at"), std::string::npos);
}

TEST(SolverRunTest, CompleteRunPrintsBannerLogMapAndFinish)
{
    // The script returns 3000000 from solve() as the memory figure and 42 from writeResults() as
    // the iteration count. It opens three timer scopes and holds two vectors of 1000 values. The
    // 20 ms sleep in both initSolver() and solve() gives the phase marks a distance that the
    // script can check.
    const Deck deck = simpleDeck.with("ScriptMemoryBytes", "3000000")
                          .with("ScriptIterations", "42")
                          .with("ScriptTimedSolves", "3")
                          .with("ScriptVectorCount", "2")
                          .with("ScriptVectorLength", "1000")
                          .with("ScriptPhaseMilliseconds", "20");
    const ProgramResult r = runDeck("Complete", deck.text());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(testDir() / "Complete" / "error.txt"));
    EXPECT_NE(r.out.find("[DEBUG] No log file specified!\n"), std::string::npos);
    EXPECT_NE(r.out.find("[DEBUG] # DAR-Evudiv(S) for Windows, Edition 2017               #\n"), std::string::npos);
    EXPECT_NE(r.out.find("[DEBUG] # Revision:   21112                                     #\n"), std::string::npos);
    EXPECT_NE(r.out.find("[DEBUG] RUZerori warning: no working directory specified in input file.\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("[DEBUG] # SFTS(S): after init              "), std::string::npos);
    // Each phase starts counting where the previous one ended.
    EXPECT_NE(r.out.find("[DEBUG] script: phase mark at solve past input\n"), std::string::npos);
    // The script prints this when the mark has moved by at least its own 20 ms sleep since solve()
    // began. A longer run on a busy machine therefore does not disturb the test.
    EXPECT_NE(r.out.find("[DEBUG] script: results written, phase mark past solve\n"), std::string::npos);

    // The LogMap block, unprefixed, in its fixed order.
    const std::size_t begin = r.out.find("<LogMap>\n");
    const std::size_t end = r.out.find("</LogMap>\n");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // Holds the opening tag and the lines up to the closing tag, which is not included. Since the
    // tag comes first, the first name is found at a position above 0, as the order check below
    // needs.
    const std::string block = r.out.substr(begin, end - begin);
    std::size_t last = 0;
    // The blanks before and after a name keep it from matching inside another one: "
    // Runtime:SolveFFT " is not found in the Runtime:SolveNotFFT line.
    for (const char* name : {"  Runtime:Input ", "  Memory ", "  Runtime:SolveTotal ", "  Runtime:SolveFFT ",
                             "  Runtime:SolveNotFFT ", "  Runtime:Output ", "  Iterations "}) {
        const std::size_t at = block.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        // Each name has to stand after the one before it, so changing the order of the lines fails
        // even when all of them are present.
        EXPECT_GT(at, last) << name;
        last = at;
    }
    // 3000000 / 1024 gives 2929.69 in six significant digits.
    EXPECT_NE(block.find("  Memory                    2929.69                   [KB]\n"), std::string::npos);
    EXPECT_NE(block.find("  Iterations                    42                        \n"), std::string::npos);

    // Timing and memory tables, then the finish banner.
    EXPECT_NE(r.out.find("[DEBUG] >>> FFTVolume::applyPoisson()"), std::string::npos);
    // One call for each scope that ScriptTimedSolves opened; the scopes share a name and are
    // counted in one row.
    EXPECT_NE(r.out.find("(       3 calls)\n"), std::string::npos);
    // 1000 values of 8 bytes are 8000 bytes or 7.8 KB, rounded to 8. The total is rounded from
    // 16000 bytes, which is 15.6 KB and prints as 16.
    EXPECT_NE(r.out.find("[DEBUG] !!! | Vector                            |          8 KB |\n"), std::string::npos);
    EXPECT_NE(r.out.find("[DEBUG] !!! | Total per process                 |         16 KB |\n"), std::string::npos);
    EXPECT_NE(r.out.find("[DEBUG] # SFTS(S) finished at "), std::string::npos);
    // The LogMap block must be closed before the memory table starts.
    EXPECT_LT(end, r.out.find("Memory statistics (peak size)"));

    // Everything but the LogMap block is a debug line.
    const std::string outside = r.out.substr(0, begin) + r.out.substr(end + std::strlen("</LogMap>\n"));
    std::size_t lineStart = 0;
    while (lineStart < outside.size()) {
        const std::size_t lineEnd = outside.find('\n', lineStart);
        const std::string text = outside.substr(lineStart, lineEnd - lineStart);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. An empty line outside the block would fail it as well.
        EXPECT_EQ(text.rfind("[DEBUG] ", 0), 0u) << text;
        lineStart = lineEnd == std::string::npos ? outside.size() : lineEnd + 1;
    }
}

TEST(SolverRunTest, ElectrostaticRunHasNeitherMemoryNorIterationsLine)
{
    // A memory figure of 0 comes from solve(), and without a ScriptIterations key writeResults()
    // returns 0. Both lines are left out when they have no figure to show.
    const ProgramResult r = runDeck("Electro", electroDeck.with("ScriptMemoryBytes", "0").text());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::size_t begin = r.out.find("<LogMap>");
    const std::size_t end = r.out.find("</LogMap>");
    // A tag that is not found gives npos, the largest value, so a lost opening tag stops the test
    // here before substr() is called with it.
    ASSERT_LT(begin, end);
    const std::string block = r.out.substr(begin, end - begin);
    EXPECT_NE(block.find("Runtime:Output"), std::string::npos);
    EXPECT_EQ(block.find("Memory"), std::string::npos);
    EXPECT_EQ(block.find("Iterations"), std::string::npos);
    // The electrostatic run reads none of the iteration keys.
    EXPECT_EQ(r.out.find("MaxIterationNumber"), std::string::npos);
}

TEST(SolverRunTest, EstimateOnlyRunPrintsOnlyTheFinishBanner)
{
    // A results file is named although the run must not get as far as writing results.
    const ProgramResult r = runDeck("Estimate", heatDeck.with("EstimateMemoryOnly", "true").with("ResultsFileName", "r.txt").text());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("[DEBUG] This is only for memory estimation!\n"), std::string::npos);
    EXPECT_EQ(r.out.find("</LogMap>"), std::string::npos);
    // writeResults() prints this text, so its absence shows that the output phase was skipped,
    // along with the LogMap block, the timing rows and the memory table.
    EXPECT_EQ(r.out.find("script: results written"), std::string::npos);
    EXPECT_EQ(r.out.find(">>> "), std::string::npos);
    EXPECT_EQ(r.out.find("Memory statistics"), std::string::npos);
    EXPECT_NE(r.out.find("[DEBUG] # EJH(S) finished at "), std::string::npos);
}

TEST(SolverRunTest, StaleStopFileIsRemovedBeforeTheStructureIsRead)
{
    // An empty file is enough, as it is the file's presence that counts.
    const fs::path folder = prepareFolder("Stop", heatDeck.text(), {{"stop", ""}});
    const ProgramResult r = runProgram(scripted, folder, {"d.pde"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string notice = "[DEBUG] ##################################################\n"
                               "[DEBUG] Removing file ?stop? in current working directory.\n"
                               "[DEBUG] Assuming it was left from a previous run.\n"
                               "[DEBUG] Create it again to terminate the solver execution.\n"
                               "[DEBUG] ##################################################\n";
    const std::size_t at = r.out.find(notice);
    ASSERT_NE(at, std::string::npos);
    // The notice has to come before the structure's size is printed. A stop file created while a
    // large structure is being read is then not taken for a stale one.
    EXPECT_LT(at, r.out.find("Voxels in x-direction"));
    // Printed by initSolver(), which looks for the file itself: it was gone before the solver was
    // built, not just by the end of the run.
    EXPECT_NE(r.out.find("stop file absent"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "stop"));
}

TEST(SolverRunTest, LogFileIsTruncatedInPlaceAndHoldsTheRun)
{
    // The deck is read in the start folder, and the run then moves to the project folder. Both
    // folders hold a structure and a Beta file, so the relative names can be opened after the
    // change; the empty deck in the project folder is not used.
    const fs::path project = prepareFolder("LogProject", "");
    const fs::path start = prepareFolder("LogStart", heatDeck.with("ProjectDirectory", project.string())
                                                         .with("LogFileName", "run.log")
                                                         .with("GeometryDescriptionFile", "s.leS")
                                                         .text());
    writeFile(project / "run.log", "left from an earlier run\n");
    struct stat before {};
    // Taken before the run, to compare the file's identity afterwards.
    ASSERT_EQ(::stat((project / "run.log").c_str(), &before), 0);

    const ProgramResult r = runProgram(scripted, start, {"d.pde"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("[DEBUG] Log file name: run.log\n"), std::string::npos);
    EXPECT_EQ(r.out.find("RUZerori warning"), std::string::npos);
    struct stat after {};
    ASSERT_EQ(::stat((project / "run.log").c_str(), &after), 0);
    // An equal inode number means that the file was emptied and written again, not deleted and
    // replaced. A program that already has the log open goes on seeing the same file.
    EXPECT_EQ(before.st_ino, after.st_ino);
    const std::string log = readFile(project / "run.log");
    EXPECT_EQ(log.find("left from an earlier run"), std::string::npos);
    // The name line must be the first text in the log, so output starts going to the file no later
    // than that line.
    EXPECT_EQ(log.rfind("[DEBUG] Log file name: run.log\n", 0), 0u);
    // The tag directly follows a line break: the block has no debug prefix in the log file either.
    EXPECT_NE(log.find("\n<LogMap>\n"), std::string::npos);
    EXPECT_NE(log.find("[DEBUG] # EJH(S) finished at "), std::string::npos);
}

TEST(SolverRunTest, ErrorsAfterProjectDirectoryLandThere)
{
    const fs::path project = prepareFolder("ErrProject", "");
    // The iteration limit is checked after the project directory has been entered, so this error
    // is reported from there.
    const fs::path start = prepareFolder(
        "ErrStart", heatDeck.with("ProjectDirectory", project.string()).with("MaxIterationNumber", "0").text());
    const ProgramResult r = runProgram(scripted, start, {"d.pde"});
    EXPECT_EQ(r.exitCode, 1);
    // Read directly from the project folder, because the errorTxt of the result comes from the
    // folder where the process was started.
    EXPECT_EQ(readFile(project / "error.txt"), "solverInput error: maximum number of iterations is <= 0\n");
    EXPECT_FALSE(fs::exists(start / "error.txt"));
}

TEST(SolverRunTest, ThreadsAboveProcessorCountWarnAndRun)
{
    // The count is far above what a machine is expected to have, so both the warning and the
    // bounded count must appear, and the run must still succeed.
    const ProgramResult r = runDeck("Threads", heatDeck.with("NumberOfThreads", "100000").text());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("[DEBUG] Warning: Number of Threads (100000) for computations\n"
                         "[DEBUG]     is larger than number of avaiable threads ("),
              std::string::npos);
    // Tens of thousands of threads crash the threading runtime: such a count is bounded.
    EXPECT_NE(r.out.find("the run uses "), std::string::npos) << r.out;

    // Eight times the processors (64 on 8) warns and runs with the count asked for.
    const int eightTimes = 8 * static_cast<int>(std::max(processorCount(), 1u));
    const ProgramResult eight = runDeck("ThreadsEightTimes", heatDeck.with("NumberOfThreads", std::to_string(eightTimes)).text());
    ASSERT_EQ(eight.exitCode, 0) << eight.err;
    EXPECT_NE(eight.out.find("[DEBUG] Warning: Number of Threads (" + std::to_string(eightTimes) + ") for computations\n"),
              std::string::npos);
    // The bound must not apply yet at this count, so the line that announces a reduced number of
    // threads has to be absent.
    EXPECT_EQ(eight.out.find("the run uses "), std::string::npos) << eight.out;
}

} // namespace
} // namespace tessaro::pdesolver
