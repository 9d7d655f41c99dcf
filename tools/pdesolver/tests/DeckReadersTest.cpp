/*
 * Tests how a deck of key and value pairs turns into solver settings, by running the scripted
 * program on tiny decks and reading what it prints. The run helper fills a fresh folder with the
 * deck, a 2 x 1 x 2 structure and a Beta file, starts the program and returns its exit code and
 * output. The line and printed helpers then pick single "[DEBUG]" lines out of that output, above
 * all the "record:" lines with grid, voxels and solver variant. Tests of the resistivity container
 * set up their folders themselves, as the container must be written through TufFile.
 */
#include "tools/pdesolver/DeckReaders.h"

#include "tools/pdesolver/tests/ProgramRun.h"

#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;
using testing::Deck;
using testing::ProgramResult;
using testing::runProgram;

// x = 0: pore, material 1 (z = 0, 1); x = 1: material 2, pore. Linear
// voxel order (x fastest): 0 2 1 0.
const std::string structure2x1x2 = "2 1 2\n0 1\n2 0\n";

// Base deck for the flow tests; each test derives its own variant through with. The round values
// make the expected numbers easy to work out by hand: a voxel length of 1e-6, a density of 1000
// and a pressure difference of 1.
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
    {"ScriptPrintRecord", "1"},
};

// Base deck for the scalar equations. It names beta.txt, which run writes into the folder, and its
// tolerance type ExplicitJump decides which check interval applies in the concentration tests.
const Deck heatDeck = {
    {"Equation", "HEAT"},
    {"GeometryDescriptionFile", "s.leS"},
    {"MaxIterationNumber", "10"},
    {"StoppingTolerance", "1e-3"},
    {"StoppingToleranceType", "ExplicitJump"},
    {"MaterialBetaFile", "beta.txt"},
    {"ComputationDirection", "z"},
    {"ScriptPrintRecord", "1"},
};

// Built from simpleDeck during static initialisation, so it has to stay below it in this file.
// Material 1 gets a permeability of 1e-12, the square of the voxel length, which makes its scaled
// inverse permeability exactly 1.
const Deck brinkmanDeck = simpleDeck.with("Equation", "STOKES_BRINKMAN_DUROZOZUV")
                              .with("PermeableVoxelInfo", "1, 1e-12")
                              .with("KappaAverageType", "HARMONIC");

// The name is also the folder name, and the folder is emptied first, so output of an earlier run
// cannot satisfy a check. Calls that share a name, such as the loop over mirror letters, replace
// each other's files.
ProgramResult run(const std::string& name, const Deck& deck,
                  const std::vector<std::pair<std::string, std::string>>& files = {})
{
    const fs::path folder = testDir() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeFile(folder / "d.pde", deck.text());
    writeFile(folder / "s.leS", structure2x1x2);
    writeFile(folder / "beta.txt", "Materials 3\nBeta0 1.5\nBeta1 2\nBeta2 4\n");
    // Extra files are written last so that they can replace the defaults; the Potential run swaps
    // in its own s.leS this way.
    for (const auto& [file, content] : files)
        writeFile(folder / file, content);
    return runProgram(TESSARO_SCRIPTED_RUN_PROGRAM, folder, {"d.pde"});
}

// The rest of the printed line that starts with prefix; empty when none.
std::string line(const ProgramResult& r, const std::string& prefix)
{
    // The first match counts. A bare "record: " therefore returns the first record line, the one
    // with direction, flags and grid.
    const std::size_t at = r.out.find("[DEBUG] " + prefix);
    if (at == std::string::npos)
        return {};
    // The 8 is the length of "[DEBUG] ". If the output ends without a newline, find gives npos and
    // substr stops at the end of the text.
    const std::size_t begin = at + 8 + prefix.size();
    return r.out.substr(begin, r.out.find('\n', begin) - begin);
}

bool printed(const ProgramResult& r, const std::string& text)
{
    // The tag in front and the newline behind make this a match on the whole line, so text with
    // something extra after it does not count.
    return r.out.find("[DEBUG] " + text + "\n") != std::string::npos;
}

TEST(DeckReadersTest, RestartDefaultReplacesTheLastExtension)
{
    EXPECT_EQ(replaceExtension("out.v1.vap", ".ejr"), "out.v1.ejr");
    // The dot belongs to the folder name, so the ending is appended instead of cutting the path at
    // "run".
    EXPECT_EQ(replaceExtension("run.d/out", ".vap"), "run.d/out.vap");
    EXPECT_EQ(replaceExtension("out", ".ejr"), "out.ejr");
    // A name of 3000 characters must come through whole, which rules out a short fixed-size
    // buffer.
    const std::string longName = std::string(3000, 'a') + ".hht";
    EXPECT_EQ(replaceExtension(longName, ".ejr"), std::string(3000, 'a') + ".ejr");
}

TEST(DeckReadersTest, SimpleDefaultsAndVariants)
{
    const ProgramResult plain = run("SimpleDefaults", simpleDeck.with("StoppingToleranceType", "residual")
                                                          .with("SolutionOutputFile", "out.v1.vap"));
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // The deck does not name a solver type, and the printed line says that the default was used.
    EXPECT_TRUE(printed(plain, "DurozoZUVSolverType           : SIMPLE (builtin default)"));
    EXPECT_TRUE(printed(plain, "StoppingToleranceType         : residual"));
    // Residual: five check points by default; no error-bound criterion.
    EXPECT_EQ(line(plain, "record: variant "),
              "0 relaxations 0.5 0.8 checkPoints 5 checkInterval 10 permeabilityCheckInterval 1 errorCriteria 0 "
              "heatMode -1 saveRestart 'out.v1.vap'");

    const ProgramResult corrected = run("SimpleC", simpleDeck.with("DurozoZUVSolverType", "simplec")
                                                       .with("UseErrorBound", "true")
                                                       .with("StoppingErrorBound", "0.002"));
    ASSERT_EQ(corrected.exitCode, 0) << corrected.err;
    // The lower-case word selects variant 1, with relaxations 0.8 and 1 instead of 0.5 and 0.8.
    // The tolerance type is Permeability again, which brings 100 check points instead of 5. With
    // no solution file in the deck the restart name stays empty.
    EXPECT_EQ(line(corrected, "record: variant "),
              "1 relaxations 0.8 1 checkPoints 100 checkInterval 10 permeabilityCheckInterval 1 errorCriteria 1 "
              "heatMode -1 saveRestart ''");

    const ProgramResult unknown = run("SimpleUnknown", simpleDeck.with("DurozoZUVSolverType", "PISO")
                                                           .with("VelocityInterpolation", "CENTRE"));
    ASSERT_EQ(unknown.exitCode, 0) << unknown.err;
    // Unknown words quietly take their fallbacks.
    EXPECT_EQ(unknown.out.find("PISO is no known value"), std::string::npos) << unknown.out;
    EXPECT_EQ(unknown.out.find("CENTRE is no known value"), std::string::npos) << unknown.out;
    // The first 18 characters hold the variant number and the first relaxation; both equal those
    // of the SIMPLE default above.
    EXPECT_EQ(line(unknown, "record: variant ").substr(0, 18), "0 relaxations 0.5 ");
}

TEST(DeckReadersTest, UpwindIsAKnownDiscretisationAndOnlyOtherWordsWarn)
{
    // "Upwind" is the word the desktop writes for the default scheme.
    const ProgramResult upwind = run("Upwind", simpleDeck.with("DiscretizationType", "Upwind"));
    ASSERT_EQ(upwind.exitCode, 0) << upwind.err;
    EXPECT_EQ(upwind.out.find("no known value"), std::string::npos) << upwind.out;
    // Unlike an unknown solver type or interpolation, an unknown scheme does print a warning, yet
    // the run still ends with exit code 0.
    const ProgramResult typo = run("PowerLow", simpleDeck.with("DiscretizationType", "PowerLow"));
    ASSERT_EQ(typo.exitCode, 0) << typo.err;
    EXPECT_NE(typo.out.find("PowerLow is no known value of DiscretizationType"), std::string::npos) << typo.out;
}

TEST(DeckReadersTest, NumericalViscosityAndForces)
{
    // U = sqrt(1 / 0.01 / 1000 / 2); viscosity 1e-3 / U / 1e-6 / 1000; the
    // flow-axis force is then 0.01 by construction.
    const ProgramResult pressure = run("Viscosity", simpleDeck);
    ASSERT_EQ(pressure.exitCode, 0) << pressure.err;
    char expected[64];
    // With U = sqrt(0.05), about 0.2236, this comes to about 4.47214. The format has to match the
    // program's own, since printed compares text and not numbers.
    std::snprintf(expected, sizeof expected, "Numerical viscosity is %7.5e", 1e-3 / std::sqrt(0.05) / 1e-6 / 1000);
    EXPECT_TRUE(printed(pressure, expected));
    EXPECT_TRUE(printed(pressure, "Numerical scalar forces are 0.00000e+00 0.00000e+00 1.00000e-02"));

    // A fixed mean velocity replaces the pressure difference: 1000 * 0.01 * 2 * 0.1^2.
    const ProgramResult velocity = run("MeanVelocity", simpleDeck.with("MeanVelocity", "0.1"));
    ASSERT_EQ(velocity.exitCode, 0) << velocity.err;
    // The printed line keeps the 1 from the deck, while the record further down carries the
    // derived 0.2. The two have to be checked apart.
    EXPECT_TRUE(printed(velocity, "Used pressure difference:   1.00000000e+00"));
    // Here U is the given 0.1, so the viscosity is 1e-3 / 0.1 / 1e-6 / 1000 = 10.
    EXPECT_TRUE(printed(velocity, "Numerical viscosity is 1.00000e+01"));
    EXPECT_TRUE(printed(velocity, "Numerical scalar forces are 0.00000e+00 0.00000e+00 1.00000e-02"));
    EXPECT_NE(line(velocity, "record: voxelLength ").find("pressureDifference 0.2 "), std::string::npos);
}

TEST(DeckReadersTest, LengthsFromBoxelLengths)
{
    // VoxelLength is passed as nullopt so that the three boxel lengths supply the scale.
    const ProgramResult r = run("Boxels", simpleDeck.with("VoxelLength", std::nullopt)
                                              .with("FlowDirection", "x")
                                              .with("BoxelLengthX", "2e-6")
                                              .with("BoxelLengthY", "1e-6")
                                              .with("BoxelLengthZ", "1e-6")
                                              .with("SlipLength", "1e-6"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The length along x, also the flow axis here, becomes the voxel length 2e-6. The other
    // lengths are given relative to it: 1e-6 / 2e-6 = 0.5 for y, z and the slip length.
    EXPECT_EQ(line(r, "record: voxelLength "), "2e-06 boxel 1 0.5 0.5 pressureDifference 1 slipLength 0.5");
}

TEST(DeckReadersTest, MirrorAxisLetters)
{
    struct Case
    {
        const char* value;
        const char* record;
    };
    // The recorded mirror code is 1 for x, 2 for y and 0 for none, and the mirrored axis doubles
    // in the grid. "xz" mirrors x alone, so x grows from 2 to 4 and z stays at 2. The capital "X"
    // is not taken as an axis.
    const std::vector<Case> cases = {
        {"y", "direction 2 mirror 2 symmetric 000 noSlip 000 vinPout 000 grid 2 2 2"},
        {"xz", "direction 2 mirror 1 symmetric 000 noSlip 000 vinPout 000 grid 4 1 2"},
        {"X", "direction 2 mirror 0 symmetric 000 noSlip 000 vinPout 000 grid 2 1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const ProgramResult r = run("Mirror", simpleDeck.with("MirrorDomain", c.value));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(line(r, "record: "), c.record);
        // Any other letter quietly means no mirror.
        EXPECT_EQ(r.out.find("no axis letter"), std::string::npos) << r.out;
    }
    // The mirrored run uses twice the pressure difference, on a reflected grid.
    const ProgramResult y = run("MirrorY", simpleDeck.with("MirrorDomain", "y"));
    EXPECT_NE(line(y, "record: voxelLength ").find("pressureDifference 2 "), std::string::npos);
    // With y mirrored, each x row appears twice in its z plane: 02 02 for z = 0 and 10 10 for z =
    // 1.
    EXPECT_EQ(line(y, "record: voxels "), "02021010");
}

TEST(DeckReadersTest, MaterialsDecideThePoreSpace)
{
    struct Case
    {
        const char* name;
        Deck deck;
        const char* voxels;
    };
    // The starting voxels are 0 2 1 0, and a changed digit shows which material was reassigned.
    // Pore turns material 1 into 0, and a solid material 0 turns into 1, so 0210 becomes 1211. If
    // fluids are named, a pore material joins the pore space when its fluid is the deck's Fluid:
    // Air with Air gives 0200, Water with Air leaves 0210.
    const std::vector<Case> cases = {
        {"Default", simpleDeck, "0210"},
        {"PoreMaterial", simpleDeck.with("Material01:MaterialType", "Pore"), "0200"},
        // "Pore" is compared exactly.
        {"LowerCasePore", simpleDeck.with("Material01:MaterialType", "pore"), "0210"},
        {"SolidZero", simpleDeck.with("Material00:MaterialType", "Solid"), "1211"},
        {"OtherFluid", simpleDeck.with("Material01:MaterialType", "Pore")
                           .with("Fluid", "Air")
                           .with("Material01:Fluid", "Water")
                           .with("Material00:Fluid", "Air"),
         "0210"},
        {"SameFluid", simpleDeck.with("Material01:MaterialType", "Pore")
                          .with("Fluid", "Air")
                          .with("Material01:Fluid", "Air"),
         "0200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult r = run(c.name, c.deck);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(line(r, "record: voxels "), c.voxels);
    }
}

TEST(DeckReadersTest, LayersAndWallsFrameTheStructure)
{
    // Wall layer before x, one inlet and two outlet layers along z; the
    // inlet layer is pore across the wall too.
    const ProgramResult r = run("Layers", simpleDeck.with("AddInletOut", "true")
                                              .with("InletLength", "1")
                                              .with("OutletLength", "2")
                                              .with("TangentialBoundaryX", "NoSlip"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The wall takes x from 2 to 3, and the three layers take z from 2 to 5.
    EXPECT_EQ(line(r, "record: "), "direction 2 mirror 0 symmetric 000 noSlip 100 vinPout 000 grid 3 1 5");
    // Read in rows of three: 000 is the inlet, 102 and 110 are the structure behind the wall voxel
    // 1, and 000 000 is the outlet.
    EXPECT_EQ(line(r, "record: voxels "), "000102110000000");

    const ProgramResult fixed = run("FixedWall", simpleDeck.with("TangentialBoundaryX", "NoSlipFixedSize"));
    ASSERT_EQ(fixed.exitCode, 0) << fixed.err;
    // The fixed-size wall overwrites the plane x = 0 instead of adding one, so 02 10 becomes 12 10
    // and the grid does not grow.
    EXPECT_EQ(line(fixed, "record: voxels "), "1210");

    // VinPout with an empty first plane: the inlet velocity is the unit.
    const ProgramResult vinPout = run("VinPout", simpleDeck.with("NormalBoundaryZ", "VinPout")
                                                     .with("MeanVelocity", "0.3")
                                                     .with("AddInletOut", "true")
                                                     .with("InletLength", "1"));
    ASSERT_EQ(vinPout.exitCode, 0) << vinPout.err;
    // The inlet layer 00 comes first, followed by the unchanged structure 02 10. No outlet length
    // is given, and no outlet layer appears.
    EXPECT_EQ(line(vinPout, "record: voxels "), "000210");
}

TEST(DeckReadersTest, ScalarEquationKeys)
{
    // Symmetric x doubles the grid by reflection for the scalar equations.
    const ProgramResult heat = run("Heat", heatDeck.with("TangentialBoundaryX", "Symmetric"));
    ASSERT_EQ(heat.exitCode, 0) << heat.err;
    EXPECT_EQ(line(heat, "record: "), "direction 2 mirror 0 symmetric 100 noSlip 000 vinPout 000 grid 4 1 2");
    // Each x row is followed by its reflection: 02 becomes 0220 and 10 becomes 1001.
    EXPECT_EQ(line(heat, "record: voxels "), "02201001");
    EXPECT_EQ(line(heat, "record: materialTable"), " 1.500000 2.000000 4.000000");

    // Only materials present in the structure print their Beta.
    const ProgramResult potential = run("Potential", heatDeck.with("Equation", "POTENTIAL"),
                                        {{"s.leS", "1 1 2\n0 2\n"}});
    ASSERT_EQ(potential.exitCode, 0) << potential.err;
    EXPECT_TRUE(printed(potential, "Beta( 0)                      : 1.50000e+00"));
    EXPECT_TRUE(printed(potential, "Beta( 2)                      : 4.00000e+00"));
    // The structure of this run holds materials 0 and 2, so the Beta of material 1 is absent from
    // the output although the file lists it.
    EXPECT_EQ(potential.out.find("Beta( 1)"), std::string::npos);
    EXPECT_NE(line(potential, "record: variant ").find("heatMode 1 "), std::string::npos);

    // The interval of 25 takes effect with the tolerance type Diffusivity2. The next run keeps
    // ExplicitJump from heatDeck, stays at the interval 10 and does not even mention the key.
    const ProgramResult concentration = run("Concentration", heatDeck.with("Equation", "CONCENTRATION")
                                                                 .with("StoppingToleranceType", "Diffusivity2")
                                                                 .with("DiffusivityCheckInterval", "25"));
    ASSERT_EQ(concentration.exitCode, 0) << concentration.err;
    EXPECT_NE(line(concentration, "record: variant ").find("checkInterval 25 "), std::string::npos);
    const ProgramResult jump = run("ConcentrationJump", heatDeck.with("Equation", "CONCENTRATION")
                                                            .with("DiffusivityCheckInterval", "25"));
    ASSERT_EQ(jump.exitCode, 0) << jump.err;
    EXPECT_NE(line(jump, "record: variant ").find("checkInterval 10 "), std::string::npos);
    EXPECT_EQ(jump.out.find("DiffusivityCheckInterval"), std::string::npos);

    const ProgramResult diffusion = run("Diffusion", heatDeck.with("Equation", "DIFFUSION")
                                                         .with("WriteJumpsToFile", "true")
                                                         .with("SolutionOutputFile", "c.hht"));
    ASSERT_EQ(diffusion.exitCode, 0) << diffusion.err;
    EXPECT_TRUE(printed(diffusion, "WriteJumpsToFile              : true"));
    const std::string table = line(diffusion, "record: materialTable");
    // The table starts with 1 and 0, not with the 1.5 and 2 of beta.txt, so this equation does not
    // take its values from that file. The 18 characters cover two entries of a space and eight
    // digits or points each.
    EXPECT_EQ(table.substr(0, 18), " 1.000000 0.000000");
    // Each entry is led by one space, so counting spaces counts the entries: 256.
    EXPECT_EQ(std::count(table.begin(), table.end(), ' '), 256);
    // The restart name comes from the solution file with its ending replaced, c.hht to c.ejr. In
    // the flow run above the .vap name was kept as it was.
    EXPECT_NE(line(diffusion, "record: variant ").find("heatMode 2 saveRestart 'c.ejr'"), std::string::npos);
}

TEST(DeckReadersTest, SurfaceCharges)
{
    const Deck electro = {
        {"Equation", "DEROZUV"},          {"GeometryDescriptionFile", "s.leS"}, {"DirichletBoundaryOffset", "2"},
        {"VoxelLength", "1e-6"},          {"Permittivity", "1"},                {"ScriptPrintRecord", "1"},
    };
    // The charge record has 16 entries, one per material number. The general key fills them all,
    // entry 0 included.
    std::string all;
    for (int i = 0; i < 16; ++i)
        all += " 0.500000";
    const ProgramResult uniform = run("ChargeAll", electro.with("SurfaceChargeDensity", "0.5"));
    ASSERT_EQ(uniform.exitCode, 0) << uniform.err;
    EXPECT_EQ(line(uniform, "record: surfaceCharge"), all);

    // The material key sets just entry 3. The 0.7 given for material 0 must not show up, so entry
    // 0 is expected to be zero.
    std::string one;
    for (int i = 0; i < 16; ++i)
        one += i == 3 ? " 0.200000" : " 0.000000";
    const ProgramResult single = run("ChargeOne", electro.with("Material03:SurfaceChargeDensity", "0.2")
                                                      .with("Material00:SurfaceChargeDensity", "0.7"));
    ASSERT_EQ(single.exitCode, 0) << single.err;
    EXPECT_EQ(line(single, "record: surfaceCharge"), one);
    EXPECT_TRUE(printed(single, "InsulationColors              : 0,14 (builtin default)"));
}

TEST(DeckReadersTest, PermeableVoxelsAveragedOntoFaces)
{
    // Voxel 2 (material 1) gets h^2 / 1e-12 = 1; the others stay 0. Lower
    // neighbours wrap, unless a symmetric plane bounds the axis.
    struct Case
    {
        const char* name;
        Deck deck;
        const char* x;
        const char* y;
        const char* z;
    };
    // Values are inverse permeabilities, listed per voxel for the face towards its lower
    // neighbour. Voxels 2 and 3 are neighbours in x, voxels 0 and 2 in z. Averaging 1 with an open
    // 0 gives 0.5 for harmonic, 0 for arithmetic and 1 for minimum, because the means are taken
    // over permeabilities, where an open voxel is infinite. The y axis has one plane, so a voxel
    // meets itself and keeps its value. With a symmetric x plane voxel 2 has no lower neighbour
    // and keeps 1.
    const std::vector<Case> cases = {
        {"Harmonic", brinkmanDeck, " 0 0 0.5 0.5", " 0 0 1 0", " 0.5 0 0.5 0"},
        {"Arithmetic", brinkmanDeck.with("KappaAverageType", "arithmetic"), " 0 0 0 0", " 0 0 1 0", " 0 0 0 0"},
        {"Geometric", brinkmanDeck.with("KappaAverageType", "GEOMETRIC"), " 0 0 1 1", " 0 0 1 0", " 1 0 1 0"},
        {"Minimum", brinkmanDeck.with("KappaAverageType", "MINIMUM"), " 0 0 1 1", " 0 0 1 0", " 1 0 1 0"},
        {"SymmetricX",
         brinkmanDeck.with("KappaAverageType", "ARITHMETIC").with("TangentialBoundaryX", "Symmetric"),
         " 0 0 1 0", " 0 0 1 0", " 0 0 0 0"},
        // The file wins over the inline list: one record, voxel 3, (2, 3, 4).
        {"KappaFile", brinkmanDeck.with("KappaAverageType", "MINIMUM").with("FlowResistivityFile", "k.bin"),
         " 0 0 2 2", " 0 0 0 3", " 0 4 0 4"},
        // Beside an open voxel the face takes the square root of the other value.
        {"GeometricKappaFile", brinkmanDeck.with("KappaAverageType", "GEOMETRIC").with("FlowResistivityFile", "k.bin"),
         " 0 0 1.414213562 1.414213562", " 0 0 0 3", " 0 2 0 2"},
        // The container is told by its exact lower-case ending only.
        {"UpperCaseEnding", brinkmanDeck.with("KappaAverageType", "MINIMUM").with("FlowResistivityFile", "k.TFR"),
         " 0 0 2 2", " 0 0 0 3", " 0 4 0 4"},
        // Voxel 1 (material 2) gets h^2 / 4e-12 = 0.25.
        {"TwoPairs",
         brinkmanDeck.with("KappaAverageType", "MINIMUM").with("PermeableVoxelInfo", "1, 1e-12, 2, 4e-12"),
         " 0.25 0.25 1 1", " 0 0.25 1 0", " 1 0.25 1 0.25"},
    };
    // The explicit length is needed because the literal contains zero bytes, at which the plain
    // string constructor would stop.
    std::string record("\x03\x00\x00\x00", 4);
    for (double v : {2.0, 3.0, 4.0}) {
        char bytes[8];
        // The doubles are copied in the byte order of the machine that runs the test, and the
        // program reading them runs on that same machine.
        std::memcpy(bytes, &v, 8);
        record += std::string(bytes, 8);
    }
    const std::string kappaFile = std::string("\x02\x00\x01\x00\x02\x00\x01\x00\x00\x00", 10) + record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both names get the same bytes. The k.TFR case thus shows that the capital ending is read
        // like k.bin and not as a container.
        const ProgramResult r = run(c.name, c.deck, {{"k.bin", kappaFile}, {"k.TFR", kappaFile}});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The prefix ends without a space, so the expected strings begin with one.
        EXPECT_EQ(line(r, "record: kinvFace0"), c.x);
        EXPECT_EQ(line(r, "record: kinvFace1"), c.y);
        EXPECT_EQ(line(r, "record: kinvFace2"), c.z);
    }
    const ProgramResult inline_ = run("InlineVoxels", brinkmanDeck);
    EXPECT_TRUE(printed(inline_, "permeable voxel colors and  permeabilities: 1, 1e-12"));
    // Material 1 is permeable and counts as pore, so its voxel changes from 1 to 0 and 0210
    // becomes 0200.
    EXPECT_EQ(line(inline_, "record: voxels "), "0200");
}

// A flow-resistivity container of 2 x 1 x nz float voxels with three
// entries each; the voxel at (0, 0, 1) holds r, 2 r, 3 r.
void writeResistivity(const fs::path& name, int nx, int voxelsWritten, float r)
{
    // The ASSERT lines below leave just this helper. A caller goes on after a failure here, though
    // the test is already marked as failed.
    TufFile tuf(name.string());
    tuf.setVersion("TFR1");
    // The header size and the number of voxels written are chosen apart. A full file needs nx * 1
    // * 2 voxels, which is 4 for nx = 2 and 6 for nx = 3; writing 3 for nx = 2 gives a file that
    // ends too early.
    tuf.put("Nx", std::to_string(nx));
    tuf.put("Ny", "1");
    tuf.put("Nz", "2");
    tuf.put("Image1:Types", "float,float,float");
    tuf.put("EntriesOfImages", "3");
    tuf.put("Info:Viscosity", "2e-3");
    tuf.put("VoxelLength", "1e-6");
    std::FILE* file = tuf.open(TufFile::writeMode);
    ASSERT_NE(file, nullptr) << tuf.getErrorMessage();
    for (int i = 0; i < voxelsWritten; ++i) {
        const float zero[3] = {0, 0, 0};
        const float values[3] = {r, 2 * r, 3 * r};
        // With x running fastest and nx = 2, index 2 is the voxel (0, 0, 1). For nx = 3 it is a
        // different voxel, but those files are used to provoke the size error, where the values do
        // not matter.
        std::fwrite(i == 2 ? values : zero, sizeof(float), 3, file);
    }
    ASSERT_TRUE(tuf.close());
}

TEST(DeckReadersTest, ResistivityContainerPlacedAfterTheInletLayer)
{
    // The folder is set up by hand because run empties its folder first and would delete a
    // container written before the call.
    const fs::path folder = testDir() / "Tfr";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // r h^2 / viscosity = 2e9 * 1e-12 / 2e-3 = 1.
    writeResistivity(folder / "k.tfr", 2, 4, 2e9f);
    // The container lacks the inlet layer, so the program has to shift its voxels by one plane in
    // z. Minimum averaging keeps the single filled voxel easy to trace.
    const Deck deck = brinkmanDeck.with("FlowResistivityFile", "k.tfr")
                          .with("KappaAverageType", "MINIMUM")
                          .with("AddInletOut", "true")
                          .with("InletLength", "1");
    writeFile(folder / "d.pde", deck.text());
    writeFile(folder / "s.leS", structure2x1x2);
    const ProgramResult r = runProgram(TESSARO_SCRIPTED_RUN_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(printed(r, "Material KappaInv file        : k.tfr"));
    // Rows of two: the inlet 00, then 02, then 00, where the voxel of material 1 has become pore
    // because the container gives it a resistivity.
    EXPECT_EQ(line(r, "record: voxels "), "000200");
    // The filled voxel is now number 4, at (0, 0, 2). Its x value 1 also reaches voxel 5, whose
    // lower neighbour it is. The viscosity 2e-3 comes from the file; the 1e-3 of the deck would
    // give 2.
    EXPECT_EQ(line(r, "record: kinvFace0"), " 0 0 0 0 1 1");
    EXPECT_EQ(line(r, "record: kinvFace1"), " 0 0 0 0 2 0");
    // The z value 3 sits at voxel 4 and, through the wrap, at voxel 0 in the inlet plane.
    EXPECT_EQ(line(r, "record: kinvFace2"), " 3 0 0 0 3 0");

    struct Broken
    {
        int nx;
        int voxels;
        const char* message;
    };
    // The nz=3 in the message is the file's 2 planes plus the inlet layer, so both sides are
    // compared at the size of the framed grid. The second file has the right size in its header
    // but holds 3 of 4 voxels.
    for (const Broken& b : {Broken{3, 6, "Error reading k.tfr: found nx=3 ny=1 nz=3 in file, but expected nx=2 ny=1 "
                                         "nz=3.\n"},
                            Broken{2, 3, "Error reading k.tfr: the file is shorter than its header says.\n"}}) {
        SCOPED_TRACE(b.message);
        writeResistivity(folder / "k.tfr", b.nx, b.voxels, 2e9f);
        // Without this, an error.txt left by the previous broken file could pass for the output of
        // this run.
        fs::remove(folder / "error.txt");
        const ProgramResult broken = runProgram(TESSARO_SCRIPTED_RUN_PROGRAM, folder, {"d.pde"});
        EXPECT_EQ(broken.exitCode, 1);
        EXPECT_EQ(broken.err, b.message);
        EXPECT_EQ(broken.errorTxt, b.message);
    }
}

// The container holds the unmirrored half; the upper half along the mirror
// axis takes the values of its mirror image, and those voxels become pore too.
TEST(DeckReadersTest, ResistivityContainerIsMirroredWithTheStructure)
{
    const fs::path folder = testDir() / "TfrMirror";
    fs::remove_all(folder);
    fs::create_directories(folder);
    writeResistivity(folder / "k.tfr", 2, 4, 2e9f);
    // The flow axis itself is mirrored here, so the grid is 2 x 1 x 4 while the container still
    // has 2 planes.
    const Deck deck = brinkmanDeck.with("FlowResistivityFile", "k.tfr")
                          .with("KappaAverageType", "MINIMUM")
                          .with("MirrorDomain", "z");
    writeFile(folder / "d.pde", deck.text());
    writeFile(folder / "s.leS", structure2x1x2);
    const ProgramResult r = runProgram(TESSARO_SCRIPTED_RUN_PROGRAM, folder, {"d.pde"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Voxel (0, 0, 1) holds (1, 2, 3); its mirror image is (0, 0, 2).
    EXPECT_EQ(line(r, "record: voxels "), "02000002");
    // Voxels 2 and 4 carry the values, and each shares its x face value 1 with its neighbour in
    // the row, which fills entries 2 to 5.
    EXPECT_EQ(line(r, "record: kinvFace0"), " 0 0 1 1 1 1 0 0");
    EXPECT_EQ(line(r, "record: kinvFace1"), " 0 0 2 0 2 0 0 0");

    // The file's extent along the mirror axis counts twice.
    writeResistivity(folder / "k.tfr", 3, 6, 2e9f);
    const ProgramResult broken = runProgram(TESSARO_SCRIPTED_RUN_PROGRAM, folder, {"d.pde"});
    EXPECT_EQ(broken.exitCode, 1);
    // The 2 planes of the file are reported as nz=4, so x is the axis on which found and expected
    // differ.
    EXPECT_EQ(broken.err, "Error reading k.tfr: found nx=3 ny=1 nz=4 in file, but expected nx=2 ny=1 nz=4.\n");
}

} // namespace
} // namespace tessaro::pdesolver
