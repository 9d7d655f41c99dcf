/*
 * Checks two solver wrappers from the outside by setting their public members, calling them and
 * comparing the settings maps, the files and the argument lists that come out. Tests share a
 * fixture that empties a folder of their own and makes it the process's working folder, so
 * relative names such as run.cff resolve there. The reader tests go the other way: they write
 * small result files by hand and check the tensors, averages and logs parsed from them. Tests of
 * whole runs put a short shell script first on PATH, so no real solver is needed. PATH, the
 * working folder, the settings store and the hosts file belong to the process, so tests changing
 * them put them back, and two tests must not run at once in one process.
 */
#include "modules/elasticity/solvers/KestraneSolver.h"
#include "modules/elasticity/solvers/KestraneConductivitySolver.h"
#include "modules/elasticity/solvers/ObjectOrientationFile.h"
#include "modules/elasticity/solvers/UmatFiles.h"

#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/TestDir.h"
#include "core/TSTufLib/TufFile.h"
#include "structure/grid/VG.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/Domain.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::readFile;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// Resolves the key from the root of the map, such as input:Scheme. The prefix is reset on a copy,
// so the deck passed in stays as it was and can be asked again.
QString deckValue(const SettingsMap& deck, const QString& key)
{
    SettingsMap copy = deck;
    copy.resetPrefix();
    return copy.getString(key);
}

// Only the first modulus and the first ratio carry a value. With thermal expansion switched off,
// the material file test can count on a block of exactly three lines. Other tests take this law
// and change its type afterwards, so it also serves as the base for orthotropic and user laws.
MaterialLaw isotropic(double e, double nu)
{
    MaterialLaw law;
    law.reset();
    law.setAllowThermalExpansion(false);
    law.setYoungsModuli({e, 0, 0});
    law.setPoissonRatios({nu, 0, 0});
    return law;
}

// Every test works in its own folder below the test directory.
class KestraneSolverTest : public ::testing::Test
{
protected:
    // The folder name joins suite and test name, so two tests never share one. Both the working
    // folder and the solver's project folder point to it; a test that needs them apart has to move
    // them itself.
    void SetUp() override
    {
        Config::instance();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = testDir() / (std::string(info->test_suite_name()) + "_" + info->name());
        // Leftovers of an earlier run would spoil the tests that expect a file to be absent.
        // Removing a folder that does not exist is no error, so the first run passes here too.
        fs::remove_all(folder);
        // Creates the test folder along with bin, which holds the fake programs of the tests that
        // change PATH.
        fs::create_directories(folder / "bin");
        QDir::setCurrent(QString::fromStdString(folder.string()));
        solver.projectFolder = QString::fromStdString(folder.string());
        solver.baseName = QStringLiteral("run");
    }

    // Gives all voxels the same material ID and hands the solver a plain pointer to the grid. The
    // fixture stays the owner, and since grid and pointer are replaced together, a second call
    // leaves no stale pointer in the solver.
    void setStructure(int nx, int ny, int nz, std::uint8_t material)
    {
        grid = std::make_unique<VG>();
        grid->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    grid->set(x, y, z, material);
        // Has to follow the last change of a voxel. Tests that set single voxels later call it
        // again before they ask the solver about volume fractions or present materials.
        grid->gatherStatistics();
        solver.structure = grid.get();
        solver.voxelLength = 1e-6;
    }

    fs::path folder;
    KestraneSolver solver;
    // Owns the voxels that the fixture's solver, and the extra solvers some tests create, merely
    // point to.
    std::unique_ptr<VG> grid;
};

// --- load block ---

struct LoadCase
{
    // The members down to the temperatures are settings for the solver; those from the evolution
    // on are the entries expected in the map.
    const char* name;
    const char* loadType;
    const char* deformation;
    const char* experiment;
    const char* lateral;
    const char* direction;
    const char* timeStepMode;
    // One row per time step. The loop puts the rows into the stresses for a Force load and into
    // the strains otherwise. Strains are in percent, so 5 turns into 0.05 for small and 1.05 for
    // large deformation, while stresses are taken as they stand.
    std::vector<std::vector<double>> steps;
    std::vector<double> times;
    std::vector<double> temperatures;
    const char* evolution;
    const char* load;
    const char* temperature;
    // The expected state of the flag that writeLoadBlock sets. It is false for the zero case
    // alone: a temperature change without any strain already counts as a load.
    bool loaded;
};

// Runs the table below through writeLoadBlock and compares the four entries that describe the
// load, its course over time and the flag.
TEST_F(KestraneSolverTest, LoadBlockFollowsLoadTypeDeformationAndTimeSteps)
{
    // In a time series a row starts with its time, and an unloaded row for time 0 is put in front,
    // so steps at times 1 and 2 give three rows. Large deformation writes nine values with the
    // unit matrix added: a strain of 2 % at time 2 becomes 2,1.02,0,0,0,1,0,0,0,1. In the confined
    // force series along Y the stress 2 is added to the unit entry of XX and gives 3, while YY
    // stays 0.
    const std::vector<LoadCase> cases = {
        {"zero", "Path", "Small", "ComplexLoad", "Free", "Z", "OneStep", {{0, 0, 0, 0, 0, 0}}, {1}, {0},
         "Zero", "", "", false},
        {"large path", "Path", "Large", "ComplexLoad", "Free", "Z", "OneStep", {{5, 0, 0, 0, 0, 0}}, {1}, {0},
         "Constant", "1.05,0,0,0,1,0,0,0,1", "0", true},
        {"small path", "Path", "Small", "ComplexLoad", "Free", "Z", "OneStep", {{5, 0, 0, 0, 0, 0}}, {1}, {0},
         "Constant", "0.05,0,0,0,0,0", "0", true},
        {"series", "Path", "Large", "ComplexLoad", "Free", "Z", "TimeSeries",
         {{1, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0, 0}}, {1, 2}, {0, 10},
         "LinearInterpolation", "0,1,0,0,0,1,0,0,0,1;1,1.01,0,0,0,1,0,0,0,1;2,1.02,0,0,0,1,0,0,0,1",
         "0,0;1,0;2,10", true},
        {"confined force", "Force", "Large", "Uniaxial", "Confined", "X", "OneStep", {{2, 0, 0, 0, 0, 0}}, {1},
         {0}, "Constant", "2,0,0,0,1,0,0,0,1", "0", true},
        {"temperature only", "Path", "Small", "ComplexLoad", "Free", "Z", "OneStep", {{0, 0, 0, 0, 0, 0}}, {1},
         {3}, "Constant", "0,0,0,0,0,0", "3", true},
        // Uniaxial: a free path keeps only the unit stretch of its direction,
        // a confined force adds it to the two other directions.
        {"free uniaxial series", "Path", "Large", "Uniaxial", "Free", "Y", "TimeSeries",
         {{0, 1, 0, 0, 0, 0, 0, 0, 0}}, {1}, {0}, "LinearInterpolation",
         "0,0,0,0,0,1,0,0,0,0;1,0,0,0,0,1.01,0,0,0,0", "0,0;1,0", true},
        {"confined uniaxial series", "Force", "Large", "Uniaxial", "Confined", "Y", "TimeSeries",
         {{2, 0, 0, 0, 0, 0, 0, 0, 0}}, {1}, {0}, "LinearInterpolation",
         "0,1,0,0,0,0,0,0,0,1;1,3,0,0,0,0,0,0,0,1", "0,0;1,0", true},
        // Shear XY of 1 % lands in the row-order entry XY (index 1).
        {"large shear", "Path", "Large", "ComplexLoad", "Free", "Z", "OneStep", {{0, 0, 0, 0, 0, 1, 0, 0, 0}}, {1},
         {0}, "Constant", "1,0.01,0,0,1,0,0,0,1", "0", true},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new solver per case keeps the settings of one row from leaking into the next.
        KestraneSolver s;
        s.loadType = QLatin1String(c.loadType);
        s.deformationType = QLatin1String(c.deformation);
        s.experiment = QLatin1String(c.experiment);
        s.tangentialBC = QLatin1String(c.lateral);
        s.loadDirection = QLatin1String(c.direction);
        s.timeStepMode = QLatin1String(c.timeStepMode);
        (s.loadType == QLatin1String("Force") ? s.stresses : s.strains) = c.steps;
        s.times = c.times;
        s.temperatureIncrements = c.temperatures;
        SettingsMap map;
        // The flag is reset by the call, whatever it held before.
        bool loaded = !c.loaded;
        s.writeLoadBlock(map, loaded);
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(map.getString(QStringLiteral("MacroscopicLoadType")), QLatin1String(c.evolution));
        EXPECT_EQ(map.getString(QStringLiteral("MacroscopicLoad")), QLatin1String(c.load));
        EXPECT_EQ(map.getString(QStringLiteral("MacroscopicTemperatureChange")), QLatin1String(c.temperature));
        EXPECT_EQ(map.getString(QStringLiteral("SolverTimeStepType")),
                  QLatin1String(std::string(c.timeStepMode) == "OneStep" ? "None" : "UserDefined"));
    }
}

// The step itself is zero here, which shows that the increments are written whether or not there
// is a load.
TEST_F(KestraneSolverTest, LoadBlockWritesTheStrainIncrementAsAFractionAndTheOthersAsGiven)
{
    KestraneSolver s;
    s.loadType = QStringLiteral("Path");
    s.deformationType = QStringLiteral("Small");
    s.timeStepMode = QStringLiteral("OneStep");
    s.strains = {{0, 0, 0, 0, 0, 0}};
    s.times = {1};
    s.temperatureIncrements = {0};
    s.strainIncrement = 5;
    s.stressIncrement = 3;
    s.temperatureIncrement = 2;
    SettingsMap map;
    bool loaded = true;
    s.writeLoadBlock(map, loaded);
    // Strain increments are entered in percent like the strains, so 5 is written as 0.05. Stress 3
    // and temperature 2 pass through without scaling.
    EXPECT_EQ(map.getString(QStringLiteral("MacroscopicStrainIncrement")), "0.05");
    EXPECT_EQ(map.getString(QStringLiteral("MacroscopicStressIncrement")), "3");
    EXPECT_EQ(map.getString(QStringLiteral("MacroscopicTemperatureChangeIncrement")), "2");
    // A single step needs no list of times, so the entry holds the word NONE even though times has
    // one value.
    EXPECT_EQ(map.getString(QStringLiteral("SolverTimeSteps")), "NONE");
}

// --- deck ---

struct FormulationCase
{
    // The rows with variant 0 expect Strain as the primary unknown; the one with variant 1 expects
    // Stress.
    int variant;
    const char* loadType;
    const char* deformation;
    const char* experiment;
    const char* lateral;
    const char* direction;
    const char* primary;
    const char* formulation;
    // Follows the deformation type: StrainList for Small, DeformationGradientList for Large.
    const char* listKey;
    const char* listValue;
};

TEST_F(KestraneSolverTest, DeckProblemFormulationByVariantAndLoad)
{
    // A uniaxial experiment gives the Mixed formulation and a list of tensor components. The free
    // path along Y lists the load direction itself, YY, while the confined force along Z lists the
    // two directions across it, XX,YY. A complex load leaves the list empty, and load type and
    // deformation then pick the formulation: a Force load gives Stress for Small and FirstPK for
    // Large.
    const std::vector<FormulationCase> cases = {
        {0, "Path", "Large", "Uniaxial", "Free", "Y", "Strain", "Mixed", "DeformationGradientList", "YY"},
        {0, "Force", "Large", "Uniaxial", "Confined", "Z", "Strain", "Mixed", "DeformationGradientList", "XX,YY"},
        {0, "Force", "Small", "ComplexLoad", "Free", "Z", "Strain", "Stress", "StrainList", ""},
        {0, "Path", "Large", "ComplexLoad", "Free", "Z", "Strain", "DeformationGradient", "DeformationGradientList",
         ""},
        {0, "Force", "Large", "ComplexLoad", "Free", "Z", "Strain", "FirstPK", "DeformationGradientList", ""},
        {1, "Stress", "Small", "ComplexLoad", "Free", "Z", "Stress", "Stress", "StrainList", ""},
    };
    setStructure(2, 2, 2, 1);
    for (const FormulationCase& c : cases) {
        SCOPED_TRACE(std::string(c.loadType) + " " + c.deformation + " " + c.experiment);
        // The fixture's solver is reused, so the loop has to assign every setting that varies
        // between rows.
        solver.variant = c.variant;
        solver.loadType = QLatin1String(c.loadType);
        solver.deformationType = QLatin1String(c.deformation);
        solver.experiment = QLatin1String(c.experiment);
        solver.tangentialBC = QLatin1String(c.lateral);
        solver.loadDirection = QLatin1String(c.direction);
        const SettingsMap deck = solver.deckMap(false, false);
        EXPECT_EQ(deckValue(deck, QStringLiteral("input:PrimaryUnknown")), QLatin1String(c.primary));
        EXPECT_EQ(deckValue(deck, QStringLiteral("input:ProblemFormulation")), QLatin1String(c.formulation));
        // The key has to be in the deck even when its list is empty, so its presence is checked
        // apart from its value.
        EXPECT_TRUE(SettingsMap(deck).contains(QStringLiteral("input:") + QLatin1String(c.listKey)));
        EXPECT_EQ(deckValue(deck, QStringLiteral("input:") + QLatin1String(c.listKey)), QLatin1String(c.listValue));
    }
}

// Compares the raw text first, because indentation, block tags and order matter to what reads the
// deck, and then reads the file back through the map.
TEST_F(KestraneSolverTest, DeckIsWrittenInBlocksWithItsFilesAndFlags)
{
    setStructure(2, 2, 2, 1);
    solver.structureName = QStringLiteral("structure42");
    // The arguments are tolerance, iteration limit and run time limit, as the checks for 0.0001,
    // 250 and 2 further down show.
    solver.setStoppingCriteria(0.0001, 250, 2);
    solver.loadCaseList = QStringLiteral("1,2,3,4,5,6");
    // The first flag adds the orientation file to the deck. The second one is for user laws and
    // would add the Fortran compiler, which is why the deck must not mention FortranCompiler
    // below.
    solver.writeDeck(true, false);
    const std::string text = readFile(folder / "run.pde");
    // A key line: its indentation, the key, a run of blanks, the value.
    auto holds = [&text](const std::string& indent, const std::string& key, const std::string& value) {
        // The value goes into the pattern unescaped. A dot in a file name therefore matches any
        // character, and a value with characters such as a plus sign or brackets would need
        // escaping first. The line breaks at both ends make sure that a whole line matches, not
        // the tail of a longer key or the start of a longer value.
        return std::regex_search(text, std::regex("\n" + indent + key + " +" + value + "\n"));
    };
    // The map's block form: the top level indented by two blanks.
    EXPECT_TRUE(std::regex_search(text, std::regex("^  Equation +ELASTICITY\n  <input>\n"))) << text;
    EXPECT_NE(text.find("\n  </input>\n  <output>\n"), std::string::npos) << text;
    // The closing line has two blanks, nine characters of tag and a line break, which makes 12.
    // Nothing may follow it.
    EXPECT_EQ(text.substr(text.size() - 12), "  </output>\n");
    EXPECT_TRUE(holds("    ", "GeometryDescriptionFile", "structure42.tst")) << text;
    EXPECT_TRUE(holds("    ", "OrientationDescriptionFile", "run.tof"));
    EXPECT_NE(text.find("\n    <MaterParamValues>\n"), std::string::npos) << text;
    EXPECT_TRUE(holds("      ", "MaterParamFile", "run.cff"));
    EXPECT_TRUE(holds("      ", "EModulUnit", "GPa"));
    EXPECT_NE(text.find("\n    </MaterParamValues>\n"), std::string::npos);
    EXPECT_TRUE(holds("    ", "MaxRunTime", "2"));
    EXPECT_TRUE(holds("    ", "MaxIterationNumber", "250")) << text;
    EXPECT_TRUE(holds("    ", "StoppingTolerance", "0.0001")) << text;
    EXPECT_TRUE(holds("    ", "CoordinateSystem", "1,0,0,0,1,0,0,0,1"));
    EXPECT_TRUE(holds("    ", "Resampling", "Symmetry"));
    EXPECT_TRUE(holds("    ", "WriteZurFile", "0"));
    EXPECT_TRUE(holds("    ", "WriteEffectiveMatrix", "1"));
    EXPECT_TRUE(holds("    ", "SaveRestartFile", "run.zuz"));
    EXPECT_TRUE(holds("    ", "ComputeLoadCaseList", "1,2,3,4,5,6"));
    EXPECT_EQ(text.find("SolutionVtkFileName"), std::string::npos);
    EXPECT_EQ(text.find("FortranCompiler"), std::string::npos);
    EXPECT_NE(text.find("SolutionOutputFile"), std::string::npos);
    // Keys in the order first put: the load block leads the input block.
    EXPECT_LT(text.find("TypeOfDeformation"), text.find("GeometryDescriptionFile"));
    // Only the order counts here, not the neighbours. A missing first key yields npos, the largest
    // position there is, and fails the comparison.
    EXPECT_LT(text.find("GeometryDescriptionFile"), text.find("<MaterParamValues>"));
    EXPECT_LT(text.find("</MaterParamValues>"), text.find("BoxelLengthX"));

    // The deck reads back into the values it was written from.
    SettingsMap back;
    ASSERT_TRUE(back.readFile(QString::fromStdString((folder / "run.pde").string())));
    // The test sets no load, and the deck states that as the load type Zero.
    EXPECT_EQ(back.getString(QStringLiteral("input:MacroscopicLoadType")), QStringLiteral("Zero"));
    EXPECT_EQ(back.getString(QStringLiteral("output:StdoutFile")), QStringLiteral("run.log"));

    // A deck that cannot be written stops the run with the map's message.
    solver.baseName = QString::fromStdString((folder / "missing" / "run").string());
    // EXPECT_THROW would not give access to the message, hence the try block. Reaching ADD_FAILURE
    // means that no exception came; the other tests that check a message use the same form.
    try {
        solver.writeDeck(false, false);
        ADD_FAILURE() << "written";
    } catch (const CmdError& e) {
        EXPECT_TRUE(e.getMessage().startsWith(QStringLiteral("Could not save file '"))) << e.getMessage().toStdString();
    }
}

// The conductivity run's deck: fixed values around its files, stopping
// values and thread count, every key in its place.
TEST_F(KestraneSolverTest, ConductivityDeckHoldsItsFixedValuesInOrder)
{
    // Only the names, voxel length, stopping values and threads are set. No structure is given, so
    // writing this deck must not need one.
    KestraneConductivitySolver conductivity;
    conductivity.baseName = QStringLiteral("heat");
    conductivity.structureName = QStringLiteral("structure7");
    conductivity.voxelLength = 2e-6;
    conductivity.setStoppingCriteria(0.0005, 300, 3);
    conductivity.parallel.setMode(LOCAL_THREADS);
    // Comes back as NumberOfThreads 3 in the deck.
    conductivity.parallel.setNumberOfThreads(3);
    conductivity.writeDeck(true);
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile(QString::fromStdString((folder / "heat.pde").string())));
    // Keys carry their full path, and the rows stand in the order the deck must have. A key added
    // to the deck has to be added here at the same place, or both the line count and the following
    // rows fail.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Equation", "ELASTICITY"},
        {"input:TypeOfDeformation", "Large"},
        {"input:MacroscopicLoadType", "Constant"},
        {"input:SolverTimeStepType", "None"},
        {"input:SolverTimeSteps", "0,1"},
        {"input:MacroscopicStrainIncrement", "0"},
        {"input:MacroscopicStressIncrement", "0"},
        {"input:MacroscopicDeformationGradientIncrement", "0.0"},
        {"input:MacroscopicLoad", "2,0,0,0,2,0,0,0,2"},
        {"input:MacroscopicTemperatureChangeIncrement", "0"},
        {"input:MacroscopicTemperatureChange", "0"},
        {"input:GeometryDescriptionFile", "structure7.tst"},
        {"input:OrientationDescriptionFile", "heat.tof"},
        {"input:MaxRunTime", "3"},
        {"input:MaxIterationNumber", "300"},
        {"input:CheckIntervallLength", "2"},
        {"input:StoppingTolerance", "0.0005"},
        {"input:MaterParamValues:MaterParamFile", "heat.cff"},
        {"input:MaterParamValues:EModulUnit", "GPa"},
        {"input:BoxelLengthX", "2e-06"},
        {"input:BoxelLengthY", "2e-06"},
        {"input:BoxelLengthZ", "2e-06"},
        {"input:BoxelUnits", "K"},
        {"input:WriteDeformedGeometry", "0"},
        {"input:DeformedGeometryFileName", ""},
        {"input:IterativeMethod", "CG"},
        {"input:FluidColor", "0"},
        {"input:PrimaryUnknown", "Strain"},
        {"input:ProblemFormulation", "DeformationGradient"},
        {"input:DeformationGradientList", ""},
        {"input:CoordinateSystem", "1,0,0,0,1,0,0,0,1"},
        {"input:EstimateMemory", "0"},
        {"input:NumberOfThreads", "3"},
        {"input:MethodList", "VOX"},
        {"input:DeformPeriodicX", "0"},
        {"input:DeformPeriodicY", "0"},
        {"input:DeformPeriodicZ", "0"},
        {"input:Scheme", "Discretized"},
        {"input:FiniteDifference", "StaggeredGrid"},
        {"input:TikhonovRegularization", "0"},
        {"input:TikhonovRegularizationAlpha", "0"},
        {"output:AverageInternalVariables", "1"},
        {"output:SaveRestartFile", "heat.zuz"},
        {"output:WriteSolutionVtk", "0"},
        {"output:SolutionVtkFileName", "heat.vtk"},
        {"output:WriteEffectiveMatrix", "0"},
        {"output:EffectiveMatrixFileName", "effectiveMatrix.krf"},
        {"output:EquivalencePrinciple", "EnergyAndStrain"},
        {"output:WriteZurFile", "1"},
        {"output:SolutionOutputFile", "heat.zur"},
        {"output:ComputeLoadCaseList", ""},
        {"output:DisplacementComponents", "X,Y,Z"},
        {"output:StressComponents", ""},
        {"output:StrainComponents", ""},
        {"output:InternalVariables", "0"},
        {"output:Verbose", "0"},
        {"output:AverageStrainStress", "1"},
        {"output:Resampling", "Mass"},
        {"output:ComputeThermalExpansion", "0"},
        {"output:WriteComputationalCosts", "1"},
        {"output:StdoutFile", "heat.log"},
        {"output:StderrFile", "error.txt"},
        {"output:ScaleTemperature", "1"},
        {"output:TemperatureDiff", "1,1,1"},
    };
    // In this flat form a line holds one full key, a blank and the value, so lines and table rows
    // can be compared one to one.
    QStringList lines = deck.toText(false, false).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Stops the test on a different number of lines, as the loop below indexes the lines by table
    // row and would run past the end.
    ASSERT_EQ(lines.size(), qsizetype(expected.size())) << deck.toText(false, false).toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QString line = lines[qsizetype(i)];
        // An entry with an empty value may come without a blank; the whole line is then the key.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString key = blank < 0 ? line : line.left(blank);
        EXPECT_EQ(key.toStdString(), expected[i].first) << i;
        EXPECT_EQ(deck.getString(key).toStdString(), expected[i].second) << expected[i].first;
    }

    // Writes over the same heat.pde. Without the flag the orientation entry has to vanish while
    // the rest, such as the run time limit, stays.
    conductivity.writeDeck(false);
    SettingsMap plain;
    ASSERT_TRUE(plain.readFile(QString::fromStdString((folder / "heat.pde").string())));
    EXPECT_FALSE(plain.contains(QStringLiteral("input:OrientationDescriptionFile")));
    EXPECT_TRUE(plain.contains(QStringLiteral("input:MaxRunTime")));
}

// The solvers take every value as it stands: a "//" must not come back in
// quotes, nor a quote go missing from a name.
TEST_F(KestraneSolverTest, DeckAndMaterialValuesReachTheSolversVerbatim)
{
    // Looks for the line in the text form instead of asking for the value, because quotes added on
    // writing would show there and could be taken off again by a getter. The line must match
    // completely, from the full key to the last character.
    auto holdsLine = [](const SettingsMap& map, const QString& line) {
        SettingsMap copy = map;
        copy.resetPrefix();
        return copy.toText(false, false).split(QLatin1Char('\n')).contains(line);
    };
    setStructure(2, 2, 2, 1);
    solver.structureName = QStringLiteral("shared//structure");
    // The deck adds the ending .tst to the structure name and leaves the double slash in the
    // middle alone.
    EXPECT_TRUE(holdsLine(solver.deckMap(false, false),
                          QStringLiteral("input:GeometryDescriptionFile shared//structure.tst")));
    solver.baseName = QStringLiteral("runs//a");
    EXPECT_TRUE(holdsLine(solver.analyticDeckMap(), QStringLiteral("input:InputTadFile runs//a.tad")));

    MaterialLaw law;
    law.reset();
    law.setType(MaterialLawType::UMAT);
    law.setUmatFile(QStringLiteral("/laws//law.f"));
    // The quotes are part of the name and have to arrive in the material file unchanged.
    law.setMaterialLawName(QStringLiteral("law\"2\""));
    // The index is the material ID and becomes the suffix of the keys, here NameMaterialLaw3.
    solver.mechanicalProperties[3].setCurrent(law);
    const SettingsMap materials = solver.materialFileMap();
    EXPECT_TRUE(holdsLine(materials, QStringLiteral("NameMaterialLaw3 law\"2\"")))
        << materials.toText(false, false).toStdString();

    KestraneConductivitySolver conductivity;
    conductivity.structureName = QStringLiteral("shared//structure");
    EXPECT_TRUE(holdsLine(conductivity.deckMap(false),
                          QStringLiteral("input:GeometryDescriptionFile shared//structure.tst")));
}

// Covers both outcomes of the search on PATH: the full path of the first gfortran goes into the
// deck, and a PATH without one is an error.
TEST_F(KestraneSolverTest, UserLawDeckNamesTheCompilerFoundOnThePath)
{
    setStructure(2, 2, 2, 1);
    const fs::path compiler = folder / "bin" / "gfortran";
    writeFile(compiler, "#!/bin/sh\n");
    // The execute permission makes the text file count as a program. It does nothing when run; the
    // test is only about its path.
    fs::permissions(compiler, fs::perms::owner_all);
    const QByteArray oldPath = qgetenv("PATH");
    // Placed in front, so that this file wins over a compiler installed on the machine.
    qputenv("PATH", QByteArray((folder / "bin").c_str()) + ':' + oldPath);
    EXPECT_EQ(deckValue(solver.deckMap(false, true), QStringLiteral("input:FortranCompiler")),
              QString::fromStdString(compiler.string()));
    // The folder none does not exist and the old PATH is left out, so no gfortran can be found,
    // not even an installed one.
    qputenv("PATH", QByteArray((folder / "none").c_str()));
    try {
        solver.deckMap(false, true);
        ADD_FAILURE() << "no compiler accepted";
    } catch (const CmdError& e) {
        EXPECT_TRUE(e.getMessage().contains(QStringLiteral("'gfortran'"))) << e.getMessage().toStdString();
    }
    // The environment outlives the test, so the saved value has to go back for the tests that
    // follow.
    qputenv("PATH", oldPath);
}

// The order inside solve() matters here: the values of the deck and of the material file have to
// be checked before either file appears.
TEST_F(KestraneSolverTest, UnreadableValuesAreRefusedBeforeAnyFileIsWritten)
{
    setStructure(2, 2, 2, 1);
    struct Case
    {
        const char* name;
        // Puts a single unreadable value into an otherwise usable solver. It is a std::function
        // because one of the cases captures the fixture.
        std::function<void(KestraneSolver&)> spoil;
        // The key the error message has to name, so that a user can find the setting at fault.
        const char* key;
    };
    const std::vector<Case> cases = {
        {"hash in deck", [](KestraneSolver& s) { s.iterativeMethod = QStringLiteral("CG#1"); }, "input:IterativeMethod"},
        {"line break in deck", [](KestraneSolver& s) { s.scheme = QStringLiteral("Basic\nEquation x"); },
         "input:Scheme"},
        {"blank in material file",
         [this](KestraneSolver& s) {
             // The law file has to exist, so that the blank in the law's name is the reason for
             // the refusal and not a missing file.
             writeFile(folder / "law.f", "law");
             MaterialLaw law;
             law.reset();
             law.setType(MaterialLawType::UMAT);
             law.setUmatFile(QString::fromStdString((folder / "law.f").string()));
             law.setMaterialLawName(QStringLiteral("my law"));
             // The grid holds material 1 only, so material 3 has no voxels. Its block goes into
             // the material file all the same, and its values are checked like the others.
             s.mechanicalProperties[3].setCurrent(law);
         },
         "NameMaterialLaw3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new solver per case, so that the message can come from one spoilt value only.
        KestraneSolver s;
        s.projectFolder = solver.projectFolder;
        s.baseName = QStringLiteral("spoilt");
        s.structure = grid.get();
        c.spoil(s);
        try {
            // No fake dispatcher is on PATH, as the refusal has to come before anything is
            // started.
            s.solve();
            ADD_FAILURE() << "accepted";
        } catch (const CmdError& e) {
            EXPECT_TRUE(e.getMessage().contains(QLatin1String(c.key))) << e.getMessage().toStdString();
        }
        // Both files are checked in all cases: a bad value in the deck must also keep the material
        // file from being written, and the other way round.
        EXPECT_FALSE(fs::exists(folder / "spoilt.cff"));
        EXPECT_FALSE(fs::exists(folder / "spoilt.pde"));
    }
}

// Four voxels in a row make the fractions easy to follow: three keep ID 0 and one gets ID 2.
TEST_F(KestraneSolverTest, AnalyticDeckCarriesVolumeFractionsAndMethods)
{
    setStructure(4, 1, 1, 0);
    grid->set(0, 0, 0, 2);
    grid->gatherStatistics();
    solver.methodList = QStringLiteral("Voigt,Reuss");
    // Without a domain the matrix colour falls back to 0.
    EXPECT_EQ(deckValue(solver.analyticDeckMap(), QStringLiteral("input:MatrixColor")), QStringLiteral("0"));
    // The matrix material ID of the structure's domain, as an older
    // analytic-object file gave it.
    Domain domain;
    domain.legacyMaterialID = 3;
    // The solver gets a pointer to a local object, so the domain has to live until the deck has
    // been built.
    solver.orientationDomain = &domain;
    const SettingsMap deck = solver.analyticDeckMap();
    EXPECT_EQ(deckValue(deck, QStringLiteral("input:MatrixColor")), QStringLiteral("3"));
    // One entry for each of the 16 material IDs: 3 of 4 voxels give 0.75 at index 0, and 1 of 4
    // gives 0.25 at index 2. The matrix colour 3 does not shift the fractions.
    EXPECT_EQ(deckValue(deck, QStringLiteral("input:VolumeFractions")),
              QStringLiteral("0.75,0,0.25,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    EXPECT_EQ(deckValue(deck, QStringLiteral("input:InputTadFile")), QStringLiteral("run.tad"));
    EXPECT_EQ(deckValue(deck, QStringLiteral("input:MethodList")), QStringLiteral("Voigt,Reuss"));
    EXPECT_EQ(deckValue(deck, QStringLiteral("output:EffectiveMatrixFileName")), QStringLiteral("effectiveMatrix.krf"));
}

// Only material 2 is set. The other 15 IDs must get a block as well, numbered from 0 to 15.
TEST_F(KestraneSolverTest, MaterialFileHasOneBlockPerMaterialId)
{
    solver.mechanicalProperties[2].setCurrent(isotropic(3.5, 0.25));
    solver.writeMaterialFile();
    SettingsMap back;
    ASSERT_TRUE(back.readFile(QStringLiteral("run.cff")));
    EXPECT_EQ(back.getString(QStringLiteral("Materials")), QStringLiteral("16"));
    EXPECT_EQ(back.getString(QStringLiteral("Type2")), QStringLiteral("Isotropic"));
    EXPECT_DOUBLE_EQ(back.getDouble(QStringLiteral("Young2")), 3.5);
    EXPECT_DOUBLE_EQ(back.getDouble(QStringLiteral("Poisson2")), 0.25);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(back.contains(QStringLiteral("Type") + QString::number(i))) << i;
    // Lines in the order written, each key in a field of 30 characters and
    // one blank before the value; the isotropic block has three lines.
    const std::string text = readFile(folder / "run.cff");
    // Type0 has 5 characters, so 25 blanks fill the field and one more separates it from the
    // value. A key of more than 30 characters would make the unsigned difference wrap, so the
    // helper is for shorter keys only.
    auto lead = [](const std::string& key) { return key + std::string(30 - key.size(), ' ') + " "; };
    auto line = [&lead](const std::string& key, const std::string& value) { return lead(key) + value + "\n"; };
    // Searching backwards from position 0 can match at the start of the text only, which makes
    // this a test of how the file begins.
    EXPECT_EQ(text.rfind(line("Materials", "16") + lead("Type0"), 0), 0u) << text.substr(0, 80);
    // Ending the pattern with the start of Type3 proves that no further line, such as one for
    // thermal expansion, slips into the block of material 2.
    EXPECT_NE(text.find("\n" + line("Type2", "Isotropic") + line("Young2", "3.5") + line("Poisson2", "0.25") +
                        lead("Type3")),
              std::string::npos)
        << text;
}

// The heat laws get one numbered block per material ID too, with key names of their own.
TEST_F(KestraneSolverTest, ConductivityMaterialFileHasOneHeatBlockPerMaterialId)
{
    KestraneConductivitySolver conductivity;
    conductivity.baseName = QStringLiteral("heat");
    conductivity.conductivities[1].setIsotropic(2.5);
    conductivity.conductivities[4].setOrthotropic(1.0, 2.0, 3.0);
    conductivity.writeMaterialFile();
    SettingsMap back;
    ASSERT_TRUE(back.readFile(QStringLiteral("heat.cff")));
    EXPECT_EQ(back.getString(QStringLiteral("Materials")), QStringLiteral("16"));
    // There is no isotropic heat type in the file. An isotropic conductivity is written as a
    // transverse isotropic one with the same value, here 2.5, along and across the axis.
    EXPECT_EQ(back.getString(QStringLiteral("Type1")), QStringLiteral("TransverseIsotropicHeat"));
    EXPECT_DOUBLE_EQ(back.getDouble(QStringLiteral("ConductivityInDirection1")), 2.5);
    EXPECT_DOUBLE_EQ(back.getDouble(QStringLiteral("ConductivityOrthogonal1")), 2.5);
    EXPECT_EQ(back.getString(QStringLiteral("Type4")), QStringLiteral("OrthotropicHeat"));
    // The three orthotropic values are given in the order X, Y, Z, so the third one has to land in
    // the Z entry.
    EXPECT_DOUBLE_EQ(back.getDouble(QStringLiteral("ConductivityZ4")), 3.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(back.contains(QStringLiteral("Type") + QString::number(i))) << i;
}

// --- output selection and coordinate system ---

TEST_F(KestraneSolverTest, CoordinateSystemRotatesInTheLoadPlane)
{
    // The expected text lists the matrix row by row, with numbers of up to six significant digits.
    struct Case
    {
        const char* direction;
        const char* plane;
        double angle;
        const char* expected;
    };
    // The row of the load direction turns towards the second letter of the plane. For Z, ZX and 30
    // degrees the third row becomes 0.5,0,0.866025, which is sine and cosine of the angle, and the
    // first row turns with it. The axis not named in the plane keeps its unit row. At 90 degrees
    // the cosine comes out as 6.12323e-17 in floating point and is written like that, not rounded
    // to 0.
    const std::vector<Case> cases = {
        {"Y", "YZ", 0.0, "1,0,0,0,1,0,0,0,1"},
        {"X", "XY", 90.0, "6.12323e-17,1,0,-1,6.12323e-17,0,0,0,1"},
        {"Z", "ZX", 30.0, "0.866025,0,-0.5,0,1,0,0.5,0,0.866025"},
        {"Z", "ZY", 30.0, "1,0,0,0,0.866025,-0.5,0,0.5,0.866025"},
        {"Y", "YX", 30.0, "0.866025,-0.5,0,0.5,0.866025,0,0,0,1"},
    };
    for (const Case& c : cases) {
        solver.loadDirection = QLatin1String(c.direction);
        solver.loadPlane = QLatin1String(c.plane);
        solver.loadAngle = c.angle;
        EXPECT_EQ(solver.coordinateSystem(), QLatin1String(c.expected)) << c.direction << c.plane << c.angle;
    }
}

// An index stands for a place in the list of component names: for stresses 0 is X and 6 is Mises,
// for displacements 0 is X and 2 is Z.
TEST_F(KestraneSolverTest, ComponentListsNameTheSetFlags)
{
    solver.setOutputFlag(KestraneSolver::StressOutput, 0, true);
    solver.setOutputFlag(KestraneSolver::StressOutput, 6, true);
    solver.setOutputFlag(KestraneSolver::DisplacementOutput, 0, true);
    solver.setOutputFlag(KestraneSolver::DisplacementOutput, 2, true);
    // The limit depends on the kind of output. Index 6 is fine for stresses above, while 4 is
    // already too large for displacements. Negative indices are refused as well.
    EXPECT_THROW(solver.setOutputFlag(KestraneSolver::DisplacementOutput, 4, true), std::out_of_range);
    EXPECT_THROW(solver.setOutputFlag(KestraneSolver::StrainOutput, -1, true), std::out_of_range);
    EXPECT_EQ(solver.stressComponents(), QStringLiteral("X,Mises"));
    EXPECT_EQ(solver.displacementComponents(), QStringLiteral("X,Z"));
    EXPECT_EQ(solver.strainComponents(), QString());
    EXPECT_TRUE(solver.writesFieldFile());

    // A solver without any flag writes no field file. State variables alone are enough to need
    // one, although the three component lists stay empty.
    KestraneSolver onlyInternal;
    EXPECT_FALSE(onlyInternal.writesFieldFile());
    onlyInternal.stateVariables = true;
    EXPECT_TRUE(onlyInternal.writesFieldFile());
    EXPECT_EQ(onlyInternal.stressComponents() + onlyInternal.strainComponents() + onlyInternal.displacementComponents(),
              QString());
}

// --- readers ---

TEST_F(KestraneSolverTest, EffectiveMatrixRowsOfEnabledLoadCases)
{
    // The number at the end of a key is the load case. The values are short rows that hold the
    // enabled components only, one entry is nan, and load cases 5 and 6 are left out.
    writeFile(folder / "effectiveMatrix.krf",
              "Matrix:Stiffness:Strain:1 1,2,3\n"
              "Matrix:Stiffness:Strain:2 4,nan,6\n"
              "Matrix:Stiffness:Strain:3 7,8,9\n"
              "Matrix:Stiffness:Strain:4 1,0,0,0,0,0\n");
    // Load case n fills column n-1, and its values spread over the enabled rows, here 0, 2 and 4.
    // Row 1,2,3 of load case 1 thus gives c[0][0]=1, c[2][0]=2 and c[4][0]=3. The nan of load case
    // 2 reads as 0, and so do the load cases without a row.
    const ElaTensor c = solver.readEffectiveMatrix(QStringLiteral("Stiffness:Strain"),
                                                   {true, false, true, false, true, false});
    const double expected[6][6] = {{1, 4, 7, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, {2, 0, 8, 0, 0, 0},
                                   {0, 0, 0, 0, 0, 0}, {3, 6, 9, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    for (int r = 0; r < 6; ++r)
        for (int col = 0; col < 6; ++col)
            EXPECT_EQ(c[r][col], expected[r][col]) << r << "," << col;
}

// Differs from the effective matrix in how gaps are read: a load case without a row gives NaN
// here, not 0, so a bound that was not computed can be told from a zero.
TEST_F(KestraneSolverTest, BoundMatrixKeysAreColumnsAndMissingOnesNaN)
{
    writeFile(folder / "effectiveMatrix.krf", "Matrix:Stiffness:Voigt:2 1,2,3,4,5,6\n");
    const ElaTensor c = solver.readBoundMatrix(QStringLiteral("Stiffness"), QStringLiteral("Voigt"));
    for (int r = 0; r < 6; ++r) {
        // The row of load case 2 is column 1 of the tensor, so its values 1 to 6 run down the
        // rows.
        EXPECT_EQ(c[r][1], r + 1);
        EXPECT_TRUE(std::isnan(c[r][0]));
        // isnan does not look at the sign, so the negative sign of the NaN is checked by itself.
        EXPECT_TRUE(std::signbit(c[r][0]));
    }
    fs::remove(folder / "effectiveMatrix.krf");
    // A missing file is an error, unlike a missing key.
    EXPECT_THROW(solver.readBoundMatrix(QStringLiteral("Stiffness"), QStringLiteral("Voigt")), CmdError);
}

TEST_F(KestraneSolverTest, ThermalTensorsWithoutExpansionRows)
{
    writeFile(folder / "effectiveMatrix.krf",
              "Matrix:ThermalStress:1 1,2,3\nMatrix:ThermalStress:2 4,5,6\nMatrix:ThermalStress:3 7,8,9\n");
    std::vector<double> stress;
    std::vector<double> expansion;
    // The three stress rows are joined in the order of their numbers to nine values. The expansion
    // stays empty instead of being filled with zeros, so a caller can tell that the file had none.
    solver.readThermalTensors(stress, expansion);
    EXPECT_EQ(stress, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(expansion.empty());
}

// The first entry of the results stands for the unloaded state and has no file. Files are counted
// from 0, so effectiveMatrix_0.krf belongs to entry 1 and effectiveMatrix_1.krf to entry 2.
TEST_F(KestraneSolverTest, AveragesOfATimeSeriesStartUnloaded)
{
    solver.timeStepMode = QStringLiteral("TimeSeries");
    solver.deformationType = QStringLiteral("Large");
    solver.timePoints = {0, 0.5, 1};
    writeFile(folder / "effectiveMatrix_0.krf",
              "Parameter:Scalar:TemperatureChange 5\n"
              "Matrix:AverageDeformationGradient:1 1,0,0\nMatrix:AverageDeformationGradient:2 0,1,0\n"
              "Matrix:AverageDeformationGradient:3 0,0,1\nVector:AverageGreenLagrangeStrain 0.1,0.2\n"
              "Scalar:VonMisesStrainStress:AverageVonMisesGreenLagrangeStrain 0.3\n");
    // Holds a single row on purpose, so that the defaults for absent keys show in entry 2.
    writeFile(folder / "effectiveMatrix_1.krf", "Matrix:AverageDeformationGradient:1 1.5,0,0\n");
    std::vector<std::vector<double>> e, f, s, p, c;
    std::vector<double> t;
    solver.readAverages(e, f, s, p, c, t);
    ASSERT_EQ(e.size(), 3u);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(e[0], std::vector<double>(8, 0.0));
    EXPECT_EQ(f[0], std::vector<double>(9, 0.0));
    // Entry 0 is the unloaded state, 5 comes from the first file, and the second file has no
    // temperature, which reads as 0.
    EXPECT_EQ(t, (std::vector<double>{0, 5, 0}));
    // The unit matrix is taken off the deformation gradient, so the undeformed state in the first
    // file gives nine zeros.
    EXPECT_EQ(f[1], std::vector<double>(9, 0.0));
    // Six components come first, padded with zeros after the two that are given; the von Mises
    // value 0.3 follows at index 6.
    EXPECT_EQ(e[1], (std::vector<double>{0.1, 0.2, 0, 0, 0, 0, 0.3, 0}));
    EXPECT_DOUBLE_EQ(f[2][0], 0.5);
    // An absent row reads as 0 before the unit matrix is taken off, so YY gives 0 - 1 = -1. XX in
    // the line above is 1.5 - 1 = 0.5.
    EXPECT_DOUBLE_EQ(f[2][4], -1.0);
    EXPECT_EQ(c[1].size(), 8u);
}

// The result is indexed by time entry, then material ID, then variable in the order of the law's
// internal names.
TEST_F(KestraneSolverTest, InternalVariablesOfPresentUserLawsOnly)
{
    setStructure(2, 2, 2, 1);
    MaterialLaw umat = isotropic(1.0, 0.3);
    umat.setType(MaterialLawType::UMAT);
    umat.setInternalNames({QStringLiteral("damage"), QStringLiteral("slip")});
    solver.mechanicalProperties[1].setCurrent(umat);
    solver.mechanicalProperties[4].setCurrent(umat);  // no voxels
    writeFile(folder / "effectiveMatrix.krf", "Scalar:InternalVariables:Averagedamage_1 0.25\n"
                                              "Scalar:InternalVariables:Averagedamage_4 9\n");
    std::vector<std::vector<std::vector<double>>> averages;
    solver.readInternalVariables(averages);
    ASSERT_EQ(averages.size(), 1u);
    ASSERT_EQ(averages[0].size(), 16u);
    // The value for damage comes from the file, and slip, which has no key there, reads as 0.
    EXPECT_EQ(averages[0][1], (std::vector<double>{0.25, 0.0}));
    // Material 4 has the same law and even a value in the file, but no voxels, so its list stays
    // empty.
    EXPECT_TRUE(averages[0][4].empty());

    solver.timeStepMode = QStringLiteral("TimeSeries");
    solver.timePoints = {0, 1};
    writeFile(folder / "effectiveMatrix_0.krf", "Scalar:InternalVariables:Averageslip_1 2\n");
    averages.clear();
    solver.readInternalVariables(averages);
    ASSERT_EQ(averages.size(), 2u);
    // As with the averages, entry 0 is the unloaded state with zeros, and the file numbered 0
    // fills entry 1.
    EXPECT_EQ(averages[0][1], (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(averages[1][1], (std::vector<double>{0.0, 2.0}));
}

TEST_F(KestraneSolverTest, LogsOfMpiProcessesAreMerged)
{
    // Only the first process reports memory, while both report a run time, so the merge of each
    // kind can be seen on its own.
    const std::string log0 = "<LogMap>\n<Memory>\nEstimate 100\nReal 50\n</Memory>\n<Runtime>\nTotal 3 [s]\n"
                             "</Runtime>\n</LogMap>\n";
    const std::string log1 = "<LogMap>\n<Runtime>\nTotal 4 [s]\n</Runtime>\n</LogMap>\n";
    writeFile(folder / "run_p0.log", log0);
    writeFile(folder / "run_p1.log", log1);
    solver.parallel.setMode(LOCAL_MPI);
    solver.parallel.setNumberOfProcesses(2);
    SettingsMap merged = solver.readLog();
    EXPECT_EQ(merged.getString(QStringLiteral("NumberOfProcesses")), QStringLiteral("2"));
    // The estimate of one process is multiplied by the number of processes: 100 * 2 = 200. The
    // second log has no memory block that could have added to it.
    EXPECT_DOUBLE_EQ(merged.getDouble(QStringLiteral("Computation:Memory:Estimate")), 200.0);
    // Run times are not added up but listed in process order, without their unit.
    EXPECT_EQ(merged.getString(QStringLiteral("Computation:Runtime:MPI:Total")), QStringLiteral("3,4"));

    // Only two of four logs exist now. They are not merged: the number of processes is missing,
    // and the estimate stays at the 100 of a single log.
    solver.parallel.setNumberOfProcesses(4);
    SettingsMap partial = solver.readLog();
    EXPECT_FALSE(partial.contains(QStringLiteral("NumberOfProcesses")));
    EXPECT_DOUBLE_EQ(partial.getDouble(QStringLiteral("Computation:Memory:Estimate")), 100.0);
}

TEST_F(KestraneSolverTest, SmallValuesAreCleaned)
{
    // The limit lies between 5e-13 and 2e-12 and applies to the magnitude, so the small negative
    // value keeps its place and sign.
    EXPECT_EQ(cleanSmallValues({5e-13, -2e-12, 1.0}), (std::vector<double>{0.0, -2e-12, 1.0}));
}

// --- user material files ---

TEST_F(KestraneSolverTest, UmatFilesAreFoundInOrderAndMissingOnesAllReported)
{
    const fs::path dataBase = folder / "db";
    const fs::path project = folder / "project";
    const fs::path work = folder / "work";
    fs::create_directories(dataBase);
    fs::create_directories(project);
    fs::create_directories(work);
    // The settings store is shared by the whole process, so the entry is removed again at the end
    // of the test.
    SettingsStore::instance().startupSettings.put(QStringLiteral("MaterialDataBase:Path"),
                                                  QString::fromStdString(dataBase.string()));
    // The three files share a name but differ in content, so the content read back tells which one
    // was taken.
    writeFile(dataBase / "law.f", "database");
    writeFile(project / "law.f", "project");
    writeFile(work / "law.f", "stale");
    // The fixture makes working and project folder the same. They are set apart here so that a
    // copy from one to the other can be seen.
    QDir::setCurrent(QString::fromStdString(work.string()));
    solver.projectFolder = QString::fromStdString(project.string());
    MaterialLaw umat;
    umat.reset();
    umat.setType(MaterialLawType::UMAT);
    umat.setUmatFile(QStringLiteral("law.f"));
    solver.mechanicalProperties[1].setCurrent(umat);
    // A file of that name already in the working folder is kept as it is.
    EXPECT_TRUE(findAndCopyUmatFiles(solver));
    EXPECT_EQ(readFile(work / "law.f"), "stale");
    // Otherwise the data base wins over the project folder.
    fs::remove(work / "law.f");
    EXPECT_TRUE(findAndCopyUmatFiles(solver));
    EXPECT_EQ(readFile(work / "law.f"), "database");
    // The working folder is the project folder: its own file is not replaced.
    QDir::setCurrent(QString::fromStdString(project.string()));
    EXPECT_TRUE(findAndCopyUmatFiles(solver));
    EXPECT_EQ(readFile(project / "law.f"), "project");
    QDir::setCurrent(QString::fromStdString(work.string()));

    umat.setUmatFile(QStringLiteral("missing.f"));
    solver.mechanicalProperties[2].setCurrent(umat);
    // Two materials share the missing file, while material 1 still uses law.f, which is found.
    // Both have to be reported in the same error, in the order of their IDs, and not just the
    // first.
    solver.mechanicalProperties[5].setCurrent(umat);
    try {
        findAndCopyUmatFiles(solver);
        ADD_FAILURE() << "missing files accepted";
    } catch (const CmdError& e) {
        const QStringList lines = e.getMessage().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // An ASSERT, because the next checks access both lines by index.
        ASSERT_EQ(lines.size(), 2) << e.getMessage().toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("The UMAT file 'missing.f' for Material2 does not exist."));
        EXPECT_TRUE(lines[1].contains(QStringLiteral("Material5")));
    }
    SettingsStore::instance().startupSettings.remove(QStringLiteral("MaterialDataBase:Path"));
}

TEST_F(KestraneSolverTest, UmatFileOfTheSettingsFolderIsFoundByItsLastComponent)
{
    const fs::path umatFolder = fs::path(Config::instance().settingsFolder().toStdString()) / "UMAT";
    fs::create_directories(umatFolder);
    writeFile(umatFolder / "deep.f", "umat folder");
    MaterialLaw umat;
    umat.reset();
    umat.setType(MaterialLawType::UMAT);
    // The file lies directly in the UMAT folder, without the folder sub. It has to be found by
    // deep.f alone and is copied under that short name.
    umat.setUmatFile(QStringLiteral("sub/deep.f"));
    solver.mechanicalProperties[0].setCurrent(umat);
    EXPECT_TRUE(findAndCopyUmatFiles(solver));
    EXPECT_EQ(readFile(folder / "deep.f"), "umat folder");
    // Removed by hand, since SetUp empties the folder of the current test only.
    fs::remove(umatFolder / "deep.f");

    // Without any user law there is nothing to copy, which is reported by false and not by an
    // exception.
    KestraneSolver none;
    EXPECT_FALSE(findAndCopyUmatFiles(none));
}

// --- run ---

TEST_F(KestraneSolverTest, SolveRunsTheDispatcherWithTheDeck)
{
    setStructure(3, 3, 3, 1);
    solver.mechanicalProperties[1].setCurrent(isotropic(1.0, 0.3));
    solver.structureName = QStringLiteral("structure7");
    // The fake records its arguments and the files it was given.
    const fs::path fake = folder / "bin" / "Dovuvazo2017-ROD64";
    // Runs in the working folder, so its two text files appear there. The listing is taken while
    // the program runs and thus proves which files existed at that moment. The last line imitates
    // the memory message that the wrapper looks for.
    writeFile(fake, "#!/usr/bin/env bash\n"
                    "echo \"$@\" > args.txt\n"
                    "ls > files.txt\n"
                    "echo '###EstimatedMemoryRequirement### 12.5 MB'\n");
    fs::permissions(fake, fs::perms::owner_all);
    const QByteArray oldPath = qgetenv("PATH");
    // The fake goes first so that it is the one found. The old PATH stays behind it, because the
    // script needs env to find bash.
    qputenv("PATH", QByteArray((folder / "bin").c_str()) + ':' + oldPath);
    solver.estimateMemory = true;
    solver.parallel.setMode(LOCAL_MPI);
    solver.parallel.setNumberOfProcesses(4);
    solver.solve();
    qputenv("PATH", oldPath);
    // The fourth entry is the number of processes, 4 here and 1 for the sequential run below. The
    // program itself receives the deck name alone, as args.txt shows.
    EXPECT_EQ(solver.lastArguments,
              (QStringList{"local", "kestraneVOX", "run.pde", "4", "1", "machines.txt"}));
    EXPECT_EQ(readFile(folder / "args.txt"), "run.pde\n");
    const std::string files = readFile(folder / "files.txt");
    EXPECT_NE(files.find("run.cff"), std::string::npos);
    EXPECT_NE(files.find("structure7.tst"), std::string::npos);
    // The message gives the need of one process: 12.5 MB * 4 processes = 50 MB. The unit is kept
    // apart from the number.
    EXPECT_DOUBLE_EQ(solver.estimatedMemory, 50.0);
    EXPECT_EQ(solver.estimatedMemoryUnit, QStringLiteral("MB"));

    // Uses the same fake and grid but leaves the parallel settings at their defaults, which must
    // mean one process.
    KestraneSolver sequential;
    sequential.projectFolder = solver.projectFolder;
    sequential.baseName = QStringLiteral("seq");
    sequential.structure = grid.get();
    qputenv("PATH", QByteArray((folder / "bin").c_str()) + ':' + oldPath);
    sequential.solve();
    qputenv("PATH", oldPath);
    EXPECT_EQ(sequential.lastArguments, (QStringList{"local", "kestraneVOX", "seq.pde", "1", "1", "machines.txt"}));
}

// A cluster whose node-file variable is "NONE" yields no host list: both
// wrappers hand the dispatcher "SCRIPT" in place of the machine file.
TEST_F(KestraneSolverTest, ClusterWithoutHostListPassesScript)
{
    setStructure(2, 2, 2, 1);
    // Written to where the configuration expects the hosts file, outside the solver's control. It
    // is deleted again below, so that later tests do not see this cluster.
    writeFile(Config::instance().getHostsFile().toStdString(),
              "NumberOfClusters 1\n<Cluster1>\nName plain\nNodeFileEnvVar NONE\n</Cluster1>\n");
    const fs::path fake = folder / "bin" / "Dovuvazo2017-ROD64";
    writeFile(fake, "#!/usr/bin/env bash\nexit 0\n");
    fs::permissions(fake, fs::perms::owner_all);
    ParallelData cluster;
    cluster.setMode(CLUSTER);
    cluster.setClusterName(QStringLiteral("plain"));
    cluster.setNumberOfNodes(1);
    cluster.setProcessesPerNode(1);

    KestraneConductivitySolver thermal;
    thermal.projectFolder = solver.projectFolder;
    thermal.baseName = QStringLiteral("heat");
    thermal.structure = grid.get();
    thermal.voxelLength = 1e-6;
    // Both wrappers get the same cluster data, so a difference in their arguments would come from
    // the wrappers themselves.
    solver.parallel = cluster;
    thermal.parallel = cluster;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray((folder / "bin").c_str()) + ':' + oldPath);
    // Only the arguments count here, not whether the stand-in run succeeds.
    for (const auto& run : {std::function<void()>([&] { solver.solve(); }),
                            std::function<void()>([&] { thermal.solve(); })}) {
        // A CmdError is let through on purpose, so the arguments have to be recorded even when the
        // run ends in an error.
        try {
            run();
        } catch (const CmdError&) {
        }
    }
    qputenv("PATH", oldPath);
    QFile::remove(Config::instance().getHostsFile());
    // value() returns an empty string for a list that is too short, so a missing argument fails
    // the comparison instead of ending the program.
    EXPECT_EQ(solver.lastArguments.value(5), QStringLiteral("SCRIPT")) << solver.lastArguments.join(' ').toStdString();
    EXPECT_EQ(thermal.lastArguments.value(5), QStringLiteral("SCRIPT")) << thermal.lastArguments.join(' ').toStdString();
    EXPECT_EQ(solver.lastArguments.value(1), QStringLiteral("kestraneVOX"));
    EXPECT_EQ(thermal.lastArguments.value(1), QStringLiteral("kestraneVOX"));
}

// An analytic run the command's checks did not allow runs the voxel build:
// its script, its deck and the structure file, no object file.
TEST_F(KestraneSolverTest, AnalyticRunWithoutPermissionRunsTheVoxelBuild)
{
    setStructure(2, 2, 2, 1);
    const fs::path fake = folder / "bin" / "Dovuvazo2017-ROD64";
    writeFile(fake, "#!/usr/bin/env bash\nls > files.txt\n");
    fs::permissions(fake, fs::perms::owner_all);
    bool objectsWritten = false;
    // Records whether the solver asks for the analytic object file, without writing one.
    solver.analyticObjectWriter = [&](const QString&) { objectsWritten = true; };
    solver.variant = KestraneSolver::AF;
    solver.analyticApproximationAllowed = false;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray((folder / "bin").c_str()) + ':' + oldPath);
    solver.solve();
    qputenv("PATH", oldPath);
    // The solver switches its own variant during the run, so code that looks at it afterwards sees
    // the build that was really used.
    EXPECT_EQ(solver.variant, int(KestraneSolver::VOX));
    EXPECT_EQ(solver.lastArguments.value(1), QStringLiteral("kestraneVOX"));
    EXPECT_FALSE(objectsWritten);
    const std::string files = readFile(folder / "files.txt");
    // No structure name was set, so the structure file gets the name dummy.tst, and the deck has
    // to name that same file.
    EXPECT_NE(files.find("dummy.tst"), std::string::npos) << files;
    EXPECT_EQ(files.find("run.tad"), std::string::npos) << files;
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile(QString::fromStdString((folder / "run.pde").string()), false));
    EXPECT_EQ(deckValue(deck, QStringLiteral("input:GeometryDescriptionFile")), QStringLiteral("dummy.tst"));
}

// An orientation is needed for a law that has one, but only when its
// material ID has voxels.
TEST_F(KestraneSolverTest, OrientationIsNeededOnlyForLawsOfPresentMaterials)
{
    setStructure(2, 2, 2, 1);
    MaterialLaw orthotropic = isotropic(1.0, 0.3);
    orthotropic.setType(MaterialLawType::Orthotropic);
    solver.mechanicalProperties[1].setCurrent(isotropic(1.0, 0.3));
    solver.mechanicalProperties[2].setCurrent(orthotropic);
    // Material 2 has an orthotropic law, but all voxels still belong to material 1.
    EXPECT_FALSE(solver.orientationNeeded());
    // One voxel is enough to make material 2 present, once the statistics have been gathered
    // again.
    grid->set(1, 1, 1, 2);
    grid->gatherStatistics();
    EXPECT_TRUE(solver.orientationNeeded());
}

TEST_F(KestraneSolverTest, FailingSolverIsACommandError)
{
    setStructure(2, 2, 2, 1);
    const fs::path fake = folder / "bin" / "Dovuvazo2017-ROD64";
    // Fails with a message in error.txt and exit code 1. The test asks only for the exception, not
    // for its text.
    writeFile(fake, "#!/usr/bin/env bash\necho 'Deck broken' > error.txt\nexit 1\n");
    fs::permissions(fake, fs::perms::owner_all);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray((folder / "bin").c_str()) + ':' + oldPath);
    // The macro catches the exception, so the line that restores PATH is reached.
    EXPECT_THROW(solver.solve(), CmdError);
    qputenv("PATH", oldPath);
}

// A given file name is looked up in the folder passed in, and the copy takes the run's base name,
// here run.tof.
TEST_F(KestraneSolverTest, GivenOrientationFileIsCopiedOrReported)
{
    fs::create_directories(folder / "start");
    writeFile(folder / "start" / "given.tof", "tof");
    solver.useOrientationFile = true;
    solver.orientationFileName = QStringLiteral("given.tof");
    solver.prepareOrientationFile(QString::fromStdString((folder / "start").string()));
    EXPECT_EQ(readFile(folder / "run.tof"), "tof");
    // An older copy is replaced.
    writeFile(folder / "start" / "given.tof", "new");
    solver.prepareOrientationFile(QString::fromStdString((folder / "start").string()));
    EXPECT_EQ(readFile(folder / "run.tof"), "new");

    solver.orientationFileName = QStringLiteral("nothing.tof");
    try {
        solver.prepareOrientationFile(QString::fromStdString((folder / "start").string()));
        ADD_FAILURE() << "missing file accepted";
    } catch (const CmdError& e) {
        // The message shows the full path that was tried, so the user can see where the file was
        // looked for.
        EXPECT_EQ(e.getMessage(), QStringLiteral("The given tof-file name ")
                                   + QString::fromStdString((folder / "start" / "nothing.tof").string())
                                   + QStringLiteral(" does not exist."));
    }
}

TEST_F(KestraneSolverTest, OrientationFileFromObjectsCoversTheirVoxels)
{
    // A box over x < 2 of a 4^3 domain, its axes turned; material 2 inside,
    // 3 outside.
    setStructure(4, 4, 4, 2);
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 2; x < 4; ++x)
                grid->set(x, y, z, 3);
    grid->gatherStatistics();
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 4, 4, 4, 1e-6, {true, true, true});
    // The box's third axis is the cross product of the two given ones and points along x. With the
    // centre at x = 1e-6 and a length of 2e-6 it spans x from 0 to 2e-6, while the edges of 4e-6
    // fill y and z.
    BoxTAD box({1e-6, 2e-6, 2e-6}, {0, 1, 0}, {0, 0, 1}, 4e-6, 4e-6, 2e-6, 0.0, 0);
    solver.orientationDomain = &domain;
    solver.orientationObjects = {&box};
    MaterialLaw orthotropic = isotropic(1.0, 0.3);
    orthotropic.setType(MaterialLawType::Orthotropic);
    // Only material 2 needs an orientation for now. Material 3 lies outside the box, which is
    // allowed as long as its law has none.
    solver.mechanicalProperties[2].setCurrent(orthotropic);
    solver.prepareOrientationFile(QString::fromStdString(folder.string()));

    TufFile tof((folder / "run.tof").string());
    ASSERT_NE(tof.open(TufFile::readMode), nullptr) << tof.getErrorMessage();
    EXPECT_EQ(tof.getVersionTag(), "tof1");
    EXPECT_STREQ(tof.get("Image1:ObjectSystem", ""), "TP1P2");
    EXPECT_EQ(tof.getLong("Nz", 0), 4);
    // Three angles per voxel: 64 voxels give 192 values.
    std::vector<float> angles(4 * 4 * 4 * 3);
    ASSERT_EQ(std::fread(angles.data(), sizeof(float), angles.size(), tof.getFile()), angles.size());
    tof.close();
    double phi = 0;
    double theta = 0;
    double psi = 0;
    // The centre of voxel (1, 2, 3) lies half a voxel beyond its indices. The box has the same
    // axes everywhere, so these angles hold for its other voxels too.
    ASSERT_TRUE(box.orientationAt({1.5e-6, 2.5e-6, 3.5e-6}, phi, theta, psi));
    // Guards the test itself: if the angles were zero, a file full of zeros would pass the checks
    // below.
    EXPECT_GT(std::fabs(phi) + std::fabs(theta) + std::fabs(psi), 0.1);
    // x runs fastest and z slowest. Voxel (1, 2, 3) is number 1 + 4 * (2 + 4 * 3) = 57, so its
    // angles start at index 171.
    auto at = [&](int x, int y, int z) { return 3 * std::size_t(x + 4 * (y + 4 * z)); };
    EXPECT_FLOAT_EQ(angles[at(1, 2, 3)], float(phi));
    EXPECT_FLOAT_EQ(angles[at(1, 2, 3) + 1], float(theta));
    EXPECT_FLOAT_EQ(angles[at(0, 0, 0) + 2], float(psi));
    // Voxels outside the box get zeros in the file.
    EXPECT_EQ(angles[at(2, 1, 1)], 0.0f);
    EXPECT_EQ(angles[at(3, 3, 3) + 1], 0.0f);

    // A material needing an orientation outside every object is refused.
    solver.mechanicalProperties[3].setCurrent(orthotropic);
    try {
        solver.prepareOrientationFile(QString::fromStdString(folder.string()));
        ADD_FAILURE() << "uncovered material accepted";
    } catch (const CmdError& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Not all voxels of material 3 have an orientation ."));
    }
    // Of several such materials the highest is named.
    grid->set(3, 3, 3, 7);
    // Needed for the new material 7 to count as present. Materials 3 and 7 are now both uncovered.
    grid->gatherStatistics();
    solver.mechanicalProperties[7].setCurrent(orthotropic);
    try {
        solver.prepareOrientationFile(QString::fromStdString(folder.string()));
        ADD_FAILURE() << "uncovered materials accepted";
    } catch (const CmdError& e) {
        EXPECT_EQ(e.getMessage(), QStringLiteral("Not all voxels of material 7 have an orientation ."));
    }
}

// The angles of a voxel that a periodic axis wraps over a face are those of
// the object it belongs to; an object without axes of its own is refused.
TEST_F(KestraneSolverTest, OrientationFileFollowsObjectsOverPeriodicFaces)
{
    setStructure(4, 4, 4, 2);
    // Axes turned (x is the box's third axis), centred on the face x = 0 and
    // reaching one voxel to either side of it.
    BoxTAD box({0, 2e-6, 2e-6}, {0, 1, 0}, {0, 0, 1}, 2e-6, 2e-6, 2e-6, 0.0, 0);
    double phi = 0;
    double theta = 0;
    double psi = 0;
    // The centre of voxel (0, 1, 1), on the inner side of the face, where the box lies with or
    // without a period.
    ASSERT_TRUE(box.orientationAt({0.5e-6, 1.5e-6, 1.5e-6}, phi, theta, psi));
    ASSERT_GT(std::fabs(phi) + std::fabs(theta) + std::fabs(psi), 0.1);
    // Writes and reads the file once per choice of periodic axes. The name angles.tof is reused,
    // so the second call replaces the first file.
    auto angles = [&](const std::array<bool, 3>& periodic) {
        Domain domain;
        domain.setByVoxelNumber({0, 0, 0}, 4, 4, 4, 1e-6, periodic);
        std::bitset<16> covered;
        QString error;
        EXPECT_TRUE(writeObjectOrientationFile(QStringLiteral("angles.tof"), *grid, domain, {&box}, covered, error))
            << error.toStdString();
        TufFile tof((folder / "angles.tof").string());
        std::vector<float> values(4 * 4 * 4 * 3);
        EXPECT_NE(tof.open(TufFile::readMode), nullptr) << tof.getErrorMessage();
        EXPECT_EQ(std::fread(values.data(), sizeof(float), values.size(), tof.getFile()), values.size());
        tof.close();
        return values;
    };
    auto at = [](int x, int y, int z) { return 3 * std::size_t(x + 4 * (y + 4 * z)); };
    const std::vector<float> wrapped = angles({true, false, false});
    // The box spans x from -1e-6 to 1e-6. The part below 0 returns at the far side of the domain,
    // so voxel layers 0 and 3 carry the same angles.
    for (int x : {0, 3}) {
        EXPECT_FLOAT_EQ(wrapped[at(x, 1, 2)], float(phi)) << x;
        EXPECT_FLOAT_EQ(wrapped[at(x, 1, 2) + 1], float(theta)) << x;
        EXPECT_FLOAT_EQ(wrapped[at(x, 2, 1) + 2], float(psi)) << x;
    }
    // Layer 1 starts just where the box ends, so it keeps zeros.
    EXPECT_EQ(wrapped[at(1, 1, 1) + 1], 0.0f);
    // Without the period the box ends at the face.
    const std::vector<float> cut = angles({false, false, false});
    EXPECT_FLOAT_EQ(cut[at(0, 1, 2) + 1], float(theta));
    EXPECT_EQ(cut[at(3, 1, 2) + 1], 0.0f);

    const double a = 1e-6;
    // The corners are offsets of half an edge from the centre, which gives a cube with an edge of
    // 2e-6.
    ConvexPolyhedronTAD cube({2e-6, 2e-6, 2e-6}, {{-a, -a, -a}, {a, -a, -a}, {-a, a, -a}, {a, a, -a},
                                                  {-a, -a, a}, {a, -a, a}, {-a, a, a}, {a, a, a}});
    ASSERT_FALSE(cube.providesOrientation());
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 4, 4, 4, 1e-6, {true, true, true});
    std::bitset<16> covered;
    QString error;
    // The box in front of the cube does provide an orientation; one object without it is enough to
    // refuse the whole list.
    EXPECT_FALSE(writeObjectOrientationFile(QStringLiteral("cube.tof"), *grid, domain, {&box, &cube}, covered, error));
    EXPECT_EQ(error, QStringLiteral("The tad-object with type ") + cube.typeName()
                         + QStringLiteral(" does not provide an orientation.\n"));
    // The refusal leaves no file behind, so a later step cannot pick up a partly filled one.
    EXPECT_FALSE(fs::exists(folder / "cube.tof"));
}

}  // namespace
}  // namespace tessaro
