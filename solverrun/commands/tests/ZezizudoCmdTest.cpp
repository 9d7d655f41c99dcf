/*
 * Drives ZezizudoCmd in its thermal, electrical and diffusion modes, from reading and writing
 * parameters through the checks of prepare() to complete runs of an external solver program. Tests
 * of the checks and runs first fill the shared SettingsStore below the command's name, then
 * construct a command for the mode, call prepare() and, where a run is wanted, execute(), and read
 * the written file back through ResultInfo. Configuration, settings, structure, progress and
 * search path are shared by the whole process, so the fixture and the tests set or restore what
 * the next step depends on. Expected values of layered structures come from series and parallel
 * means, which are exact there.
 */
#include "solverrun/commands/ZezizudoCmd.h"

#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/results/ResultInfo.h"
#include "core/results/ResultPage.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// One material block of the 2017 form.
std::string material(int id, const std::string& type, const std::string& name, const std::string& property)
{
    // Two digits with a leading zero form the key: ID 5 gives "Material05", found later as
    // ConstituentMaterials:Material05.
    char block[16];
    std::snprintf(block, sizeof block, "Material%02d", id);
    // The closing tag follows the property text directly, so that text has to be empty or end with
    // a newline.
    return "<" + std::string(block) + ">\nType " + type + "\nName " + name + "\n" + property + "</" + block + ">\n";
}

// The body has to end with a newline, because the closing tag is appended right behind it.
std::string conductivity(const std::string& body)
{
    return "<ThermalConductivity>\n" + body + "</ThermalConductivity>\n";
}

std::string isotropic(double k)
{
    // std::to_string writes six fixed decimals, so 2.0 becomes "2.000000". That suits
    // conductivities near 1, but a value such as 2e-9 would turn into "0.000000".
    return conductivity("Type Isotropic\nBeta " + std::to_string(k) + "\n");
}

std::string diffusivity(double d)
{
    char text[32];
    // %g keeps small values: 2e-9 is written as "2e-09", where a fixed six-decimal form would lose
    // it.
    std::snprintf(text, sizeof text, "%g", d);
    return "<DiffusionCoefficient>\nDiffusivity " + std::string(text) + "\n</DiffusionCoefficient>\n";
}

// An 8^3 structure in a project folder; the real solver program is found on
// the search path through the dispatcher beside the test program.
class ZezizudoCommand : public ::testing::Test
{
protected:
    // googletest constructs a new fixture object for each test, so what has to outlast one test,
    // the folder counter and the search path flag, is held in static variables.
    void SetUp() override
    {
        // Questions are answered by their default in this mode instead of opening a box that would
        // wait for a user. The connectivity test switches window mode on for a single call and
        // comes back to this setting.
        Config::instance().setMode(false, false);
        static int counter = 0;
        // A new number for each test (project1, project2 and so on) keeps result files of one test
        // out of the next, which matters for the checks that a file does not exist.
        project = testDir() / ("project" + std::to_string(++counter));
        fs::create_directories(project);
        static bool pathSet = false;
        if (!pathSet) {
            // The solver folder goes in front so that its program is found before another one of
            // the same name. The flag keeps the folder from being prepended again with every test.
            qputenv("PATH", QByteArray(TESSARO_PDESOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        // The default structure is ID 0 throughout, so a test that keeps it needs a description of
        // material 0 only.
        setStructure([](int, int, int) { return 0; });
        setProjectFolder(QString::fromStdString(project.string()));
        // The working directory belongs to the process and would otherwise still be the project
        // folder of the preceding test.
        QDir::setCurrent(QString::fromStdString(project.string()));
    }

    // Asks the callback for the ID of each of the 512 voxels. The result is stored as unsigned
    // char, so IDs have to lie in 0 to 255.
    static void setStructure(const std::function<int(int, int, int)>& id)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(8, 8, 8);
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
        // The statistics are gathered before the structure is handed over, because the pointer is
        // moved from in the next step and is null afterwards.
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // The command's block below its name, then the materials block.
    static void settings(const std::string& command, const std::string& solverData, const std::string& materials)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // Clearing the whole store keeps keys of an earlier case from slipping into this one. It
        // also means that a test can add keys of its own only after this helper has run.
        current.clear();
        const QString name = QString::fromStdString(command);
        // The prefix places the text below the command's name, so FileName ends up as, for
        // example, "Caldovar:SolveCalorvo:SolverData:FileName".
        current.setPrefix(name);
        // Both texts are pasted between tags and have to be empty or end with a newline.
        // ASSERT_TRUE returns from the enclosing function, which is why this helper is void.
        ASSERT_TRUE(current.readString(QString::fromStdString("<SolverData>\n" + solverData + "</SolverData>\n"
                                                              "<ConstituentMaterials>\nTemperature 293.15\n" + materials
                                                              + "</ConstituentMaterials>\n")))
            << current.errorText().toStdString();
        // Without the reset, later accesses by full key would be looked up below the command's
        // name once more.
        current.resetPrefix();
    }

    static SettingsMap written(ZezizudoCmd& command)
    {
        // A fresh map makes sure that a key found in the result was written by the command itself
        // and is no leftover of the input.
        SettingsMap map;
        command.writeParameters(map);
        return map;
    }

    fs::path project;
};

// The residual bound of 1e-11 lies well below the relative 1e-9 to which the runs are compared, so
// the remaining error of the iteration does not show. The text ends with a newline so that a test
// can append its own keys.
const std::string exactRun =
    "UseResidual true\nResidual 1e-11\nUseTolerance true\nMaxNumberOfIterations 2000\nMaximalSolverRunTime 1\n"
    "RestartSaveIntervalTime 6\n";

TEST_F(ZezizudoCommand, WritesParametersThatReadBackUnchanged)
{
    // Several inputs are deliberately not in their written form: DirectionEnabledZ is 3 and must
    // come back as 1, "Foo" is no known boundary text and must come back empty, and
    // TangentialBcYInZ is left out altogether.
    settings("Caldovar:SolveVoltavar",
             "EstimateMemory 0\nTolerance 0.002\nResidual 0.003\nMaxNumberOfIterations 77\nMaximalSolverRunTime 5\n"
             "UseTolerance false\nUseResidual true\nUseMaxIterations true\nUseMaxTime true\n"
             "RestartSaveIntervalTime 2\nDiscardTemporaryFiles true\nMirrorVolume true\nWriteFlux true\n"
             "DirectionEnabledX 1\nDirectionEnabledY 0\nDirectionEnabledZ 3\nFileName Volt.tsr\nRestart false\n"
             "RestartFileName old.tsr\nPotentialIn 5\nPotentialOut 2\nTangentialBcYInX Symmetric\n"
             "TangentialBcZInX Foo\nTangentialBcXInY NoSlip\n<Grid>\nUseBoxels true\nBoxelLengthX 1e-06\n"
             "BoxelLengthY 2e-06\nBoxelLengthZ 3e-06\n</Grid>\n<Parallelization>\nMode LOCAL_THREADS\n"
             "NumberOfThreads 3\n</Parallelization>\n",
             material(0, "Solid", "Manual", "<ElectricalConductivity>\nType Isotropic\nBeta 7\n"
                                            "</ElectricalConductivity>\n"));
    ZezizudoCmd first(ZezizudoCmd::Electrical);
    SettingsMap& current = SettingsStore::instance().current;
    // readParameters() looks up its keys relative to the prefix. The map written by a command has
    // no command name in front, so the second command below reads it without a prefix.
    current.setPrefix("Caldovar:SolveVoltavar");
    ASSERT_TRUE(first.readParameters(current));
    current.resetPrefix();
    SettingsMap map = written(first);
    EXPECT_EQ(map.getString("SolverData:FileName"), "Volt.tsr");
    EXPECT_EQ(map.getString("SolverData:DirectionEnabledZ"), "1");
    EXPECT_EQ(map.getString("SolverData:TangentialBcYInX"), "Symmetric");
    EXPECT_EQ(map.getString("SolverData:TangentialBcZInX"), "") << "a text not in the list";
    EXPECT_EQ(map.getString("SolverData:TangentialBcXInY"), "NoSlip");
    EXPECT_EQ(map.getString("SolverData:TangentialBcYInZ"), "") << "an absent key";
    EXPECT_EQ(map.getString("SolverData:PotentialIn"), "5");
    EXPECT_EQ(map.getUnit("SolverData:PotentialIn"), "V");
    EXPECT_EQ(map.getUnit("SolverData:MaximalSolverRunTime"), "h");
    EXPECT_EQ(map.getString("SolverData:Grid:BoxelLengthZ"), "3e-06");
    EXPECT_EQ(map.getString("SolverData:Parallelization:Mode"), "LOCAL_THREADS");
    EXPECT_EQ(map.getDouble("ConstituentMaterials:Material00:ElectricalConductivity:Beta"), 7.0);
    EXPECT_FALSE(map.contains("ConstituentMaterials:Material01:ElectricalConductivity:Type"))
        << "undefined materials carry no property block";

    ZezizudoCmd second(ZezizudoCmd::Electrical);
    ASSERT_TRUE(second.readParameters(map));
    // Comparing the complete texts covers the keys that are not checked one by one above, and
    // their order as well. A key that is written but not read back would show up here if its value
    // differs from the default.
    EXPECT_EQ(written(second).toText(false, false), map.toText(false, false));

    // Estimating memory replaces the result name and leaves it out of the map.
    map.put("EstimateMemory", 1);
    // The folder and only the last suffix are dropped: "sub/Run.old.tsr" has the base "Run.old"
    // and yields "Run.old_MemoryEstimate.tsr".
    map.put("SolverData:FileName", "sub/Run.old.tsr");
    ZezizudoCmd estimate(ZezizudoCmd::Electrical);
    ASSERT_TRUE(estimate.readParameters(map));
    EXPECT_EQ(estimate.getResultFileName(), "Run.old_MemoryEstimate.tsr");
    EXPECT_FALSE(written(estimate).contains("SolverData:FileName"));
}

// The property block of each mode is read under the mode's own unit text,
// whatever unit the block carried, and written back with it.
TEST_F(ZezizudoCommand, PropertyBlocksCarryTheUnitOfTheMode)
{
    struct Case
    {
        int mode;
        const char* block;
        const char* body;
        const char* valueKey;
        const char* unit;
    };
    // The three inputs differ in how their unit relates to the mode: the thermal one is the same
    // unit in another spelling, the electrical one carries a thermal unit that must be replaced by
    // S/m, and the diffusion one has no unit and must receive m^2/s.
    const Case cases[] = {
        {ZezizudoCmd::Thermal, "ThermalConductivity", "Type Isotropic\nBeta 2 [W/(m K)]\n", "Beta", "W/(mK)"},
        {ZezizudoCmd::Electrical, "ElectricalConductivity", "Type Isotropic\nBeta 3 [W/(m K)]\n", "Beta", "S/m"},
        {ZezizudoCmd::Diffusion, "DiffusionCoefficient", "Diffusivity 4e-09\n", "Diffusivity", "m^2/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        const std::string block = std::string("<") + c.block + ">\n" + c.body + "</" + c.block + ">\n";
        SettingsMap map;
        // The text is read without a command name in front, which is the form readParameters()
        // expects when no prefix is set. Using ID 1 shows that the unit does not depend on the
        // block being the first material.
        ASSERT_TRUE(map.readString(QString::fromStdString(
            "<SolverData>\nDirectionEnabledZ 1\nFileName R.tsr\n</SolverData>\n<ConstituentMaterials>\n"
            "Temperature 293.15\n" + material(1, "Solid", "Manual", block) + "</ConstituentMaterials>\n")));
        ZezizudoCmd command(c.mode);
        ASSERT_TRUE(command.readParameters(map));
        const QString key = QStringLiteral("ConstituentMaterials:Material01:") + c.block + ':' + c.valueKey;
        SettingsMap out = written(command);
        // The key is asserted first, so that a missing block is reported as such and not as a
        // wrong unit.
        ASSERT_TRUE(out.contains(key));
        EXPECT_EQ(out.getUnit(key).toStdString(), c.unit);
    }
}

// Adjusting writes every block from the data base but the one of the mode,
// which the check compared and the run reads.
TEST_F(ZezizudoCommand, AdjustingWritesEveryBlockButTheModes)
{
    const std::pair<int, const char*> cases[] = {{ZezizudoCmd::Thermal, "ThermalConductivity"},
                                                 {ZezizudoCmd::Electrical, "ElectricalConductivity"},
                                                 {ZezizudoCmd::Diffusion, "DiffusionCoefficient"}};
    for (const auto& [mode, own] : cases) {
        SCOPED_TRACE(own);
        SettingsMap& current = SettingsStore::instance().current;
        // With an empty store, a block found afterwards can only come from adjustParameters(), and
        // the missing one was truly left out.
        current.clear();
        ZezizudoCmd command(mode);
        ASSERT_TRUE(command.adjustParameters());
        // Presence must equal "is not the mode's own block". For the thermal mode
        // ThermalConductivity has to be absent while the other five blocks are present.
        for (const char* block : {"SolidProperties", "FluidProperties", "MechanicalProperties", "ThermalConductivity",
                                  "ElectricalConductivity", "DiffusionCoefficient"})
            EXPECT_EQ(current.contains(QStringLiteral("ConstituentMaterials:Material00:") + block),
                      std::string(block) != own)
                << block;
    }
}

// The stopping criteria live in the explicit-jump record, but the command
// keeps its own key order (the residual pair after the file switches), which
// stored parameter sets carry; the record's write would order them otherwise.
TEST_F(ZezizudoCommand, FreshCommandWritesTheBuiltInStoppingKeysInItsOwnOrder)
{
    ZezizudoCmd command(ZezizudoCmd::Thermal);
    const SettingsMap map = written(command);
    QStringList stopping;
    // This list only selects keys, its own order has no meaning. The order under test is that of
    // the lines in the written text.
    const QStringList names{"Tolerance", "Residual", "MaxNumberOfIterations", "MaximalSolverRunTime",
                            "UseTolerance", "UseResidual", "UseMaxIterations", "UseMaxTime", "WriteFlux"};
    for (const QString& line : map.toText(false, false).split('\n')) {
        // A line reads like "SolverData:Tolerance 0.001", so the part before the first space is
        // the key, and a value with a unit behind it does not disturb the split.
        const QString key = line.section(' ', 0, 0);
        // "SolverData:" is 11 characters long, so mid(11) leaves the bare key, for example
        // "Tolerance".
        if (key.startsWith("SolverData:") && names.contains(key.mid(11)))
            stopping << line;
    }
    // List comparison is sensitive to order, so this fixes both the default values and the place
    // of Residual and UseResidual behind WriteFlux.
    EXPECT_EQ(stopping, QStringList({"SolverData:Tolerance 0.001", "SolverData:MaxNumberOfIterations 100000",
                                     "SolverData:MaximalSolverRunTime 240 [h]", "SolverData:UseTolerance true",
                                     "SolverData:UseMaxIterations false", "SolverData:UseMaxTime false",
                                     "SolverData:WriteFlux false", "SolverData:Residual 0.001",
                                     "SolverData:UseResidual false"}));
}

TEST_F(ZezizudoCommand, ReadsTheKeysOfOlderReleases)
{
    // One input as a given release would have stored it. The solverData text goes into the
    // SolverData block, the parameters text into a separate Parameters block, and the expected
    // keys are relative to SolverData.
    struct Case
    {
        int release;
        std::string solverData;
        std::string parameters;
        // Expected in the written 2017 form.
        std::vector<std::pair<QString, QString>> keys;
    };
    // The same text serves all three releases and holds keys that some of them must ignore.
    // Tolerance 9 is such a decoy: the expected Tolerance comes from Accuracy 0.05.
    const std::string common = "DirectionEnabledX 1\nFileName T.tsr\nAccuracy 0.05\nTolerance 9\nUseAccuracy false\n"
                               "StoppingCriterion 1\nUseMaxIterations true\nTemperatureIn 300\nTemperatureOut 280\n"
                               "WriteFlux true\nTangentialBcYInX Symmetric\n<Grid>\nUseBoxels true\n"
                               "BoxelLengthX 4e-06\n</Grid>\n";
    // The cases show where each release takes its values from. For 2015 UseAccuracy false gives
    // UseTolerance false, while 2014 ignores that key and UseMaxIterations too. The 2014 case
    // takes the boxel length 5e-06 from Parameters instead of 4e-06 from Grid, and leaves the
    // boundary at Periodic. The 2013 case expects the temperatures 1 and 0 and no flux, although
    // the text gives 300, 280 and true.
    const std::vector<Case> cases = {
        {Release2015, common, "",
         {{"Tolerance", "0.05"}, {"Residual", "0.05"}, {"UseTolerance", "false"}, {"UseResidual", "true"},
          {"UseMaxIterations", "true"}, {"TemperatureIn", "300"}, {"WriteFlux", "true"},
          {"TangentialBcYInX", "Symmetric"}, {"Grid:BoxelLengthX", "4e-06"}}},
        {Release2014, common,
         "Temperature 310\nMaterial0 Void\nBeta0 0.5\nMaterial1 Manual\nBeta1 2\nUseBoxels true\n"
         "BoxelLengthX 5e-06\n",
         {{"UseTolerance", "true"}, {"UseResidual", "true"}, {"UseMaxIterations", "false"}, {"TemperatureIn", "300"},
          {"WriteFlux", "true"}, {"TangentialBcYInX", "Periodic"}, {"Grid:BoxelLengthX", "5e-06"}}},
        {Release2013, common, "Temperature 310\nMaterial0 Void\nBeta0 0.5\n",
         {{"TemperatureIn", "1"}, {"TemperatureOut", "0"}, {"WriteFlux", "false"}, {"Tolerance", "0.05"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        SettingsMap map;
        ASSERT_TRUE(map.readString(QString::fromStdString("<SolverData>\n" + c.solverData + "</SolverData>\n<Parameters>\n"
                                                          + c.parameters + "</Parameters>\n")));
        ZezizudoCmd command(ZezizudoCmd::Thermal);
        // The release decides which keys are looked up, so it has to be set before the parameters
        // are read.
        command.setRelease(c.release);
        ASSERT_TRUE(command.readParameters(map));
        SettingsMap out = written(command);
        for (const auto& [key, value] : c.keys)
            EXPECT_EQ(out.getString("SolverData:" + key), value) << key.toStdString();
        // Up to 2014 the materials are numbered keys in the Parameters block: "Material0 Void"
        // with "Beta0 0.5" must become a Pore material with that conductivity. The given
        // temperature of 310 is expected for 2014 only, while 2013 yields 293.15. The comparison
        // relies on the release constants growing with the year.
        if (c.release <= Release2014) {
            EXPECT_EQ(out.getString("ConstituentMaterials:Material00:Type"), "Pore");
            EXPECT_DOUBLE_EQ(out.getDouble("ConstituentMaterials:Material00:ThermalConductivity:Beta"), 0.5);
            EXPECT_DOUBLE_EQ(out.getDouble("ConstituentMaterials:Temperature"),
                             c.release == Release2014 ? 310.0 : 293.15);
        }
    }
}

TEST_F(ZezizudoCommand, FailedChecksGiveTheirTexts)
{
    // A result file of another structure and one of another command.
    const auto resultFile = [this](const std::string& name, const QString& command, int hash) {
        ResultPage page;
        page.resultFilePath = QString::fromStdString((project / name).string());
        page.commandName = command;
        // Hash and grid size describe the structure the file belongs to. The size of 8 matches the
        // fixture's grid, so the hash alone decides whether a file fits.
        page.geometryKnown = true;
        page.hash = hash;
        page.nx = page.ny = page.nz = 8;
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        ASSERT_TRUE(info.write(error)) << error.toStdString();
    };
    const int hash = static_cast<int>(TS::instance().getStructureHash());
    // Each file is wrong in one respect only: this one has the right command but a hash that is
    // off by one, the next one has the right hash but another command. That way each reaches its
    // own message.
    resultFile("other.tsr", "Caldovar:SolveCalorvo", hash + 1);
    resultFile("flow.tsr", "Hydrelo:SolveFluent", hash);
    // A folder cannot be read as a result file.
    fs::create_directories(project / "folder.tsr");

    struct Case
    {
        // The number is both the constructor argument and the index into the names below: 0 is
        // thermal, 1 electrical and 2 diffusion.
        int mode;
        std::string solverData;
        std::string materials;
        QString message;
    };
    // A valid conductivity for the only ID in the structure, so that cases using it fail for the
    // reason under test and not for the material.
    const std::string k2 = material(0, "Solid", "Glass", isotropic(2.0));
    const std::string z = "DirectionEnabledZ 1\nFileName R.tsr\n";
    // Messages are compared in full, so they also fix which problem is reported first. In the case
    // with three boundary texts, Periodic passes and two others are unsupported, and
    // TangentialBcZInX is named before TangentialBcXInZ. The case without a material block reports
    // the name 'Undefined'. The two diffusion cases need no material, because their checks on
    // direction and boundary fail first.
    const std::vector<Case> cases = {
        {0, "FileName R.tsr\n", k2, "You need to chose at least one diffusion direction."},
        {2, "FileName R.tsr\n", "", "You need to chose at least one diffusion direction."},
        {0, z + "Restart true\nRestartFileName none.tsr\n", k2, "Chosen restart file 'none.tsr' does not exist."},
        {0, z + "Restart true\nRestartFileName folder.tsr\n", k2, "Could not read 'folder.tsr'"},
        {0, z + "Restart true\nRestartFileName other.tsr\n", k2,
         "Restart file 'other.tsr' does not belong to current structure."},
        {0, z + "Restart true\nRestartFileName flow.tsr\n", k2,
         "Restart file 'flow.tsr' does not belong to the same command."},
        {0, z + "DirectionEnabledX 1\nTangentialBcYInX Periodic\nTangentialBcZInX NoSlipFixedSize\n"
                "TangentialBcXInZ NoSlip\n",
         k2, "TangentialBcZInX is not supported!"},
        {2, z + "TangentialBcYInZ NoSlip\n", "", "TangentialBcYInZ is not supported!"},
        {0, z, material(0, "Solid", "Glass", conductivity("Type NotDefined\n")),
         "The conductivity of material 'Glass' is not defined."},
        {0, z, "", "The conductivity of material 'Undefined' is not defined."},
        {0, z, material(0, "Solid", "Glass", conductivity("Type OutOfRange\n")),
         "The temperature is out of the range for which the conductivity is defined for material 'Glass'."},
        {0, z,
         material(0, "Solid", "Glass",
                  conductivity("Type TransverseIsotropic\n<Beta>\nInDirection 2\nOrthogonal 1\n</Beta>\n")),
         "At the moment only constituent materials with isotropic conductivity are allowed in Calorvo.\n"
         "To use transversal isotropic or anisotropic conductivities, choose the Kestrane-Thermo solver."},
        {1, z,
         material(0, "Solid", "Glass",
                  "<ElectricalConductivity>\nType Orthotropic\n<Beta>\nInDirection 2\nOrthogonal1 1\nOrthogonal2 1\n"
                  "</Beta>\n</ElectricalConductivity>\n"),
         "At the moment one cannot use transversal isotropic or anisotropic conductivities in Voltavar."},
    };
    static const char* const names[3] = {"Caldovar:SolveCalorvo", "Caldovar:SolveVoltavar", "Osmivar:SimulateDiffusion"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The store is refilled and a new command constructed for each case, so neither parameters
        // nor an error text carry over from the case before.
        settings(names[c.mode], c.solverData, c.materials);
        ZezizudoCmd command(c.mode);
        EXPECT_FALSE(command.prepare(false));
        EXPECT_EQ(command.getErrorMessage(), c.message);
    }

    // This comes last because the cases above need the structure. The next test gets a new one
    // from SetUp().
    TS::instance().deleteVG();
    settings(names[0], z, k2);
    ZezizudoCmd noGeometry(ZezizudoCmd::Thermal);
    EXPECT_FALSE(noGeometry.prepare(false));
    EXPECT_EQ(noGeometry.getErrorMessage(), "No geometry created yet.");
}

TEST_F(ZezizudoCommand, ChecksOnlyWhatTheRunUses)
{
    struct Case
    {
        const char* why;
        int mode;
        std::string solverData;
        std::string materials;
    };
    // Valid for ID 0, the only ID in the default structure, so each case differs from an accepted
    // input in a single point.
    const std::string glass = material(0, "Solid", "Glass", isotropic(2.0));
    // The same flaws are refused where the run would use them: "NotDefined" fails for material 0
    // but not for material 5, and NoSlip fails in an enabled direction, while TangentialBcXInY
    // belongs to direction y, which is off here. An unknown boundary text such as "Sticky" counts
    // as no text at all. The diffusion case gives only a diffusivity and must not be asked for a
    // conductivity.
    const std::vector<Case> cases = {
        {"material 5 has no voxels", 0, "DirectionEnabledZ 1\nFileName R.tsr\n",
         glass + material(5, "Solid", "Wood", conductivity("Type NotDefined\n"))},
        {"a boundary text outside the list", 0, "DirectionEnabledX 1\nFileName R.tsr\nTangentialBcYInX Sticky\n",
         glass},
        {"a NoSlip boundary of a disabled direction", 0, "DirectionEnabledX 1\nFileName R.tsr\nTangentialBcXInY NoSlip\n",
         glass},
        {"diffusion reads no conductivity", 2, "DirectionEnabledZ 1\nFileName R.tsr\n",
         material(0, "Pore", "Manual", diffusivity(2e-9))},
    };
    static const char* const names[3] = {"Caldovar:SolveCalorvo", "Caldovar:SolveVoltavar", "Osmivar:SimulateDiffusion"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        settings(names[c.mode], c.solverData, c.materials);
        ZezizudoCmd command(c.mode);
        EXPECT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
    }
}

TEST_F(ZezizudoCommand, EstimateOnlyLeavesNoResult)
{
    settings("Osmivar:SimulateDiffusion", exactRun + "DirectionEnabledX 1\nDirectionEnabledZ 1\nFileName D.tsr\nConcentrationIn 1\n",
             material(0, "Pore", "Manual", diffusivity(2e-9)));
    // This has to follow settings(), which clears the store. The full key is needed because the
    // prefix has been reset by then, and the entry lies directly below the command's name, not
    // inside SolverData.
    SettingsStore::instance().current.put("Osmivar:SimulateDiffusion:EstimateMemory", 1);
    ZezizudoCmd command(ZezizudoCmd::Diffusion);
    ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
    EXPECT_EQ(command.getResultFileName(), "D_MemoryEstimate.tsr");
    ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();
    // Neither the replaced name nor the original one may leave anything behind, even though
    // execute() reports success.
    EXPECT_FALSE(fs::exists(project / "D_MemoryEstimate.tsr"));
    EXPECT_FALSE(fs::exists(project / "D_MemoryEstimate"));
    EXPECT_FALSE(fs::exists(project / "D.tsr"));
}

// Layers normal to x: IDs 0 and 1 with diffusivities 2e-9 and 8e-9. Across
// the layers the series (harmonic) mean, along them the parallel
// (arithmetic) mean.
TEST_F(ZezizudoCommand, DiffusionThroughALaminateGivesTheExactMeans)
{
    // Four layers of each ID give volume fractions of 0.5, the weights in the two means below.
    setStructure([](int x, int, int) { return x < 4 ? 0 : 1; });
    // In numbers: 0.5 / 2e-9 + 0.5 / 8e-9 = 2.5e8 + 6.25e7 = 3.125e8, and its inverse is 3.2e-9.
    // The arithmetic mean is 1e-9 + 4e-9 = 5e-9.
    const double harmonic = 1.0 / (0.5 / 2e-9 + 0.5 / 8e-9);
    const double arithmetic = 0.5 * 2e-9 + 0.5 * 8e-9;
    struct Case
    {
        const char* direction;
        // Row of the direction in the result matrix: 1 for X and 2 for Y, so the diagonal entries
        // are Diffusivity11 and Diffusivity22.
        int row;
        double expected;
        bool discard;
    };
    for (const Case& c : {Case{"X", 1, harmonic, false}, Case{"Y", 2, arithmetic, true}}) {
        SCOPED_TRACE(c.direction);
        // The direction is part of the file name, so the second run, which must leave its folder
        // empty or absent, does not meet the files kept by the first.
        const std::string file = std::string("D") + c.direction;
        settings("Osmivar:SimulateDiffusion",
                 exactRun + "ConcentrationIn 1\nDirectionEnabled" + c.direction + " 1\nFileName " + file
                     + ".tsr\nDiscardTemporaryFiles "
                     + (c.discard ? "true" : "false") + "\n",
                 material(0, "Pore", "Manual", diffusivity(2e-9)) + material(1, "Pore", "Manual", diffusivity(8e-9)));
        ZezizudoCmd command(ZezizudoCmd::Diffusion);
        ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
        ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();

        const ResultInfo info(QString::fromStdString((project / (file + ".tsr")).string()));
        ASSERT_TRUE(info.isValid());
        SettingsMap results = info.getResultMap();
        const QString row = "Diffusivity" + QString::number(c.row);
        // The bound is relative. An absolute one of 1e-9 would be about as large as the
        // diffusivities themselves and would prove nothing.
        EXPECT_NEAR(results.getDouble(row + QString::number(c.row)), c.expected, 1e-9 * c.expected);
        EXPECT_EQ(results.getUnit(row + "1"), "m^2/s");
        EXPECT_EQ(results.getString(QStringLiteral("StoppingCriteria") + c.direction), "tolerance");
        EXPECT_TRUE(results.contains(QStringLiteral("Iterations") + c.direction));
        EXPECT_FALSE(info.getInfoPage().startsWith("<b>Unfinished:</b>"));
        EXPECT_TRUE(info.getInfoPage().contains(QStringLiteral("<h3>") + c.direction + "-direction </h3>\n"));

        SettingsMap plots = info.getPostProcessingMap();
        const fs::path folder = project / file;
        // With discarding on, the results may not name files that are gone, and no plots are
        // offered. Whether the emptied folder itself remains is left open.
        if (c.discard) {
            EXPECT_FALSE(results.contains(QStringLiteral("SolverResultFile") + c.direction));
            EXPECT_FALSE(plots.contains("Plots:NumberOfPlots"));
            EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder));
        } else {
            // The names are made of the result's base name and the direction in lower case, and
            // the files lie in a folder named after the result: DX/DX_x.txt for DX.tsr.
            EXPECT_EQ(results.getString("SolverResultFileX"), "DX_x.txt");
            EXPECT_EQ(results.getString("PdeSolutionFileX"), "DX_x.hht");
            EXPECT_TRUE(fs::exists(folder / "DX_x.txt"));
            EXPECT_EQ(plots.getInt("Plots:NumberOfPlots"), 2);
            EXPECT_EQ(plots.getString("Plots:Plot1:PlotTitle"), "Layered Concentration X-Direction");
            EXPECT_EQ(plots.getString("Plots:Plot1:YAxisUnit"), "mol/m^3");
            // One x value for each of the eight voxel layers along the direction, counted from 1.
            EXPECT_EQ(plots.getString("Plots:Plot1:Graph1:XValues"), "1,2,3,4,5,6,7,8");
            EXPECT_EQ(plots.getString("Plots:Plot2:PlotTitle"), "Convergence X-Direction");
            EXPECT_EQ(plots.getString("Plots:Plot2:PlotGroup"), "Convergence");
        }
    }
}

// Layers normal to z: k = 2 below, an insulating layer (ID 2), k = 8 above.
// Along x and y the parallel mean (4 * 2 + 0 + 3 * 8) / 8 = 4; in z no path.
TEST_F(ZezizudoCommand, ThermalRunReportsTheDirectionWithoutPath)
{
    // The layers z = 0 to 3 get ID 0, z = 4 gets ID 2 and z = 5 to 7 get ID 1, that is 4, 1 and 3
    // layers as weights in the mean.
    setStructure([](int, int, int z) { return z < 4 ? 0 : z == 4 ? 2 : 1; });
    settings("Caldovar:SolveCalorvo",
             exactRun + "DirectionEnabledX 1\nDirectionEnabledY 1\nDirectionEnabledZ 1\nFileName Heat.tsr\n"
                        "TemperatureIn 294.15\nTemperatureOut 292.15\n",
             material(0, "Solid", "Manual", isotropic(2.0)) + material(1, "Solid", "Manual", isotropic(8.0))
                 + material(2, "Solid", "Manual", isotropic(0.0)));
    ZezizudoCmd command(ZezizudoCmd::Thermal);
    // A conductivity of 0 is a defined value, and a direction without a path is no error: both
    // calls have to succeed, and the other directions are still computed.
    ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
    ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();

    const ResultInfo info(QString::fromStdString((project / "Heat.tsr").string()));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    EXPECT_NEAR(results.getDouble("Conductivity11"), 4.0, 4e-9);
    EXPECT_NEAR(results.getDouble("Conductivity22"), 4.0, 4e-9);
    EXPECT_EQ(results.getUnit("Conductivity11"), "W/mK");
    // Comparing the text "0" tells a row that was filled in from a tiny number a solver run might
    // return. The missing iteration count confirms that no run took place for z.
    for (const char* k : {"Conductivity31", "Conductivity32", "Conductivity33"})
        EXPECT_EQ(results.getString(k), "0") << k;
    EXPECT_FALSE(results.contains("IterationsZ"));
    // The result file keeps the page without its leading blank lines.
    EXPECT_TRUE(info.getInfoPage().trimmed().startsWith(
        "<b>No conduction computed in z direction because no through path exists!</b><br>\n\n"
        "<h3> Thermal Conductivity [W/mK] </h3>\n"))
        << info.getInfoPage().toStdString();
    EXPECT_TRUE(fs::exists(project / "Heat" / "Heat_y.txt"));
    EXPECT_FALSE(fs::exists(project / "Heat" / "Heat_z.txt"));
    // The runs converge at once, so they record no convergence history.
    EXPECT_EQ(results.getInt("IterationsX"), 0);
    // One layered temperature plot each for x and y. There is none for z, which was not computed,
    // and no convergence plot, since there is no history to draw.
    EXPECT_EQ(info.getPostProcessingMap().getInt("Plots:NumberOfPlots"), 2);
    EXPECT_EQ(info.getPostProcessingMap().getString("Plots:Plot2:PlotTitle"), "Layered Temperature Y-Direction");
    EXPECT_EQ(info.getPostProcessingMap().getString("Plots:Plot2:YAxisUnit"), "K");
}

// Conducting ID 0 reaches both faces normal to z only where x < 2 (16 of the
// 64 lines); the insulating ID 1 covers the rest of the face z = 0, so the
// question comes up while a through path still exists.
TEST_F(ZezizudoCommand, ConnectivityQuestionAnsweredNoCancelsAndYesRuns)
{
    // Only the layer z = 0 holds ID 1, and only where x >= 2. The two free columns of x times
    // eight of y give the 16 lines, 16 / 64 = 25%, the figure quoted in the question.
    setStructure([](int x, int, int z) { return z == 0 && x >= 2 ? 1 : 0; });
    const std::string materials =
        material(0, "Solid", "Manual", isotropic(2.0)) + material(1, "Solid", "Manual", isotropic(0.0));
    const QString question =
        "Caldovar: In computation direction (Z) less than 50% (25%) of the conducting materials connect for "
        "'Periodic' boundary conditions, 'Dirichlet' boundary conditions might be more accurate!\n"
        "Do you want to proceed with 'Periodic' boundary conditions?";
    // "No" has to come first. Both rounds share the project folder, and the checks that Q and
    // Q.tsr do not exist would fail after the round that runs the solver.
    for (const unsigned answer : {unsigned(MsgNo), unsigned(MsgYes)}) {
        SCOPED_TRACE(answer == MsgNo ? "No" : "Yes");
        settings("Caldovar:SolveCalorvo",
                 exactRun + "DirectionEnabledZ 1\nFileName Q.tsr\nTemperatureIn 294.15\nTemperatureOut 292.15\n",
                 materials);
        ZezizudoCmd command(ZezizudoCmd::Thermal);

        // A real box in window mode, answered as soon as it is open.
        QStringList boxes;
        // The modal box blocks prepare() inside its own event loop, so the answer has to come from
        // a timer that this loop serves. It is declared after the list of boxes and thus destroyed
        // before it, so its callback cannot outlive the list it refers to.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&boxes, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No box yet, or one not shown yet: the next tick, 10 ms later, tries again.
            if (!box || !box->isVisible())
                return;
            // Title and text are recorded before the box is closed. Each box answered adds one
            // entry, so the comparison below also proves that exactly one question was asked.
            boxes << box->windowTitle() + ": " + box->text();
            // done() closes the box with the given value as its result code, without a click on a
            // button.
            box->done(static_cast<int>(answer));
        });
        poll.start(10);
        // Window mode is limited to this one call and is switched back before any assertion can
        // leave the loop body, so later steps and tests do not wait on a box.
        Config::instance().setMode(true, true);
        const bool prepared = command.prepare(false);
        Config::instance().setMode(false, false);
        poll.stop();

        EXPECT_EQ(boxes, QStringList{question});
        if (answer == MsgNo) {
            EXPECT_FALSE(prepared);
            EXPECT_EQ(command.getErrorMessage(), "Cancelled.");
            EXPECT_FALSE(fs::exists(project / "Q"));
            EXPECT_FALSE(fs::exists(project / "Q.tsr"));
            continue;
        }
        ASSERT_TRUE(prepared) << command.getErrorMessage().toStdString();
        ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();
        EXPECT_TRUE(fs::exists(project / "Q" / "Q_z.txt"));
        const ResultInfo info(QString::fromStdString((project / "Q.tsr").string()));
        ASSERT_TRUE(info.isValid());
        EXPECT_EQ(info.getResultMap().getString("StoppingCriteriaZ"), "tolerance");
        // The structure is not a plain stack of layers, so the means used elsewhere do not apply
        // and only a positive value is asked for.
        EXPECT_GT(info.getResultMap().getDouble("Conductivity33"), 0.0);
    }

    // Without a real box the default, Yes, answers.
    settings("Caldovar:SolveCalorvo", exactRun + "DirectionEnabledZ 1\nFileName Q.tsr\n", materials);
    ZezizudoCmd commandLine(ZezizudoCmd::Thermal);
    EXPECT_TRUE(commandLine.prepare(false)) << commandLine.getErrorMessage().toStdString();
}

// Layers normal to z with k = 2 and 8: along x and y the parallel mean 5,
// along z the series mean 1 / (0.5 / 2 + 0.5 / 8) = 3.2. The solver of
// direction y is held until the stop file appears; x and z run the real
// program.
TEST_F(ZezizudoCommand, CancelInTheSecondDirectionKeepsTheUnfinishedResultAndTheNextRunWorks)
{
    // Four layers of each ID along z, so x and y run along the layers and z runs across them.
    setStructure([](int, int, int z) { return z < 4 ? 0 : 1; });
    const std::string solverData =
        exactRun + "DirectionEnabledX 1\nDirectionEnabledY 1\nDirectionEnabledZ 1\nFileName Cut.tsr\n"
                   "TemperatureIn 294.15\nTemperatureOut 292.15\n";
    const std::string materials =
        material(0, "Solid", "Manual", isotropic(2.0)) + material(1, "Solid", "Manual", isotropic(8.0));
    const fs::path folder = project / "Cut";
    ProgressData& progress = ProgressData::instance();
    {
        const fs::path holding = testDir() / "holding";
        fs::create_directories(holding);
        writeFile(holding / "TS2017PdeSolver64",
                  "#!/usr/bin/env bash\n"
                  "case \"$1\" in\n"
                  // Ends by itself after 30 s, so that a missed cancel fails instead of hanging.
                  "  *_y.pde) for i in $(seq 600); do [ -e stop ] && exit 0; sleep 0.05; done; exit 3 ;;\n"
                  "esac\n"
                      + std::string("exec \"") + TESSARO_PDESOLVER_DIR + "/TS2017PdeSolver64\" \"$@\"\n");
        // The script can only be started as a program if its owner may execute it.
        fs::permissions(holding / "TS2017PdeSolver64", fs::perms::owner_all);
        const QByteArray path = qgetenv("PATH");
        // The folder goes in front of the real solver's folder, so the script is found first. The
        // old value is kept to be put back after the run.
        qputenv("PATH", QByteArray::fromStdString(holding.string()) + ':' + path);
        // Cancel once direction x is done and the run of y is under way.
        const QMetaObject::Connection watch = QObject::connect(&progress, &ProgressData::changed, [&progress] {
            // Level 0 counts the directions, so a current value of 1 means that x is finished, and
            // the title of level 1 names the file being solved. The count is tested first because
            // level 1 exists only while a run is under way.
            if (progress.levelCount() >= 2 && progress.level(0).current == 1
                && progress.level(1).title.contains("Cut_y.pde"))
                progress.requestCancel();
        });

        settings("Caldovar:SolveCalorvo", solverData, materials);
        ZezizudoCmd command(ZezizudoCmd::Thermal);
        ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
        // The outcome is stored so that the watcher is removed and the search path restored before
        // it is judged.
        const bool done = command.execute();
        // If the watcher stayed connected, it would cancel the second run below at the same point.
        QObject::disconnect(watch);
        qputenv("PATH", path);

        EXPECT_FALSE(done);
        EXPECT_EQ(command.getErrorMessage(), "Cancelled. Solver stopped.");
        // All progress levels must be closed after a cancel too, otherwise the next run would
        // start on top of leftover ones.
        EXPECT_EQ(progress.levelCount(), 0);
    }

    const ResultInfo unfinished(QString::fromStdString((project / "Cut.tsr").string()));
    ASSERT_TRUE(unfinished.isValid());
    EXPECT_TRUE(unfinished.getInfoPage().startsWith("<b>Unfinished:</b>")) << unfinished.getInfoPage().toStdString();
    SettingsMap partial = unfinished.getResultMap();
    // The direction finished before the cancel keeps its full result, here the parallel mean 0.5 *
    // 2 + 0.5 * 8 = 5.
    EXPECT_NEAR(partial.getDouble("Conductivity11"), 5.0, 5e-9);
    EXPECT_EQ(partial.getString("StoppingCriteriaX"), "tolerance");
    // Directions that were not finished have no entries at all. This differs from a direction
    // without a path, whose row is written as 0.
    for (const char* k : {"Conductivity21", "Conductivity22", "Conductivity31", "Conductivity33", "IterationsY",
                          "StoppingCriteriaY", "SolverResultFileY", "IterationsZ"})
        EXPECT_FALSE(partial.contains(k)) << k;
    // The files trace how far the run came: x has its output, y has its input but no output, and z
    // was not begun. The stop file is the one the held solver was waiting for.
    EXPECT_TRUE(fs::exists(folder / "Cut_x.txt"));
    EXPECT_TRUE(fs::exists(folder / "Cut_y.pde")) << "files already written stay";
    EXPECT_TRUE(fs::exists(folder / "stop"));
    EXPECT_FALSE(fs::exists(folder / "Cut_y.txt"));
    EXPECT_FALSE(fs::exists(folder / "Cut_z.pde"));

    // The same command again in this process: the cancel is forgotten.
    settings("Caldovar:SolveCalorvo", solverData, materials);
    // This run uses the same names in the same folder, with the old stop file still in it, and the
    // real solver again for y.
    ZezizudoCmd again(ZezizudoCmd::Thermal);
    ASSERT_TRUE(again.prepare(false)) << again.getErrorMessage().toStdString();
    ASSERT_TRUE(again.execute()) << again.getErrorMessage().toStdString();
    EXPECT_EQ(progress.levelCount(), 0);
    const ResultInfo finished(QString::fromStdString((project / "Cut.tsr").string()));
    ASSERT_TRUE(finished.isValid());
    // The file of the cancelled run must have been replaced, mark included, and the rows missing
    // there must now hold values.
    EXPECT_FALSE(finished.getInfoPage().contains("Unfinished"));
    SettingsMap results = finished.getResultMap();
    EXPECT_NEAR(results.getDouble("Conductivity11"), 5.0, 5e-9);
    EXPECT_NEAR(results.getDouble("Conductivity22"), 5.0, 5e-9);
    // Across the layers 0.5 / 2 + 0.5 / 8 = 0.3125, whose inverse is 3.2. The bound is again 1e-9
    // of the value.
    EXPECT_NEAR(results.getDouble("Conductivity33"), 3.2, 3.2e-9);
    EXPECT_FALSE(fs::exists(folder / "stop")) << "the solver removes an old stop file";
}

}  // namespace
}  // namespace tessaro
