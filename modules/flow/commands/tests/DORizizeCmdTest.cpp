/*
 * Checks the flow command from its text settings through to the files and reports it leaves
 * behind. The fixture gives each test its own project folder and a pore-filled structure, and its
 * helpers put a settings block under the command's name in the shared settings store. A test then
 * either lets the command prepare itself from that store or reads a map directly, and compares
 * error texts, written keys, relabelled voxels or result values. Structure, current settings,
 * window mode, current directory and PATH are shared by the whole process, so a test that changes
 * the mode or PATH puts it back. Tests that run a solver call prepare before execute and then read
 * the result file from disk.
 */
#include "modules/flow/commands/DORizizeCmd.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/results/ResultPage.h"
#include "core/results/Release.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;

// The two names have two uses: they are the prefix under which a command's settings lie in the
// store, and the test tables compare against ej to decide which solver the command is built for.
const QString ej = "Hydrelo:SolveDORizize";
const QString durozo = "Hydrelo:SolveDurozoZUVStokes";

// A material of the inline fluid (density, viscosity) or a manual solid.
std::string fluid(int id, double density, double viscosity)
{
    // Two digits are the form of the block names, so ID 3 gives "Material03". The ten characters
    // and the terminator fit the 16 bytes.
    char block[16];
    std::snprintf(block, sizeof block, "Material%02d", id);
    char values[96];
    // %g keeps six significant digits, so 1.8e-5 is written as "1.8e-05" and reads back as the
    // same number. A value with more digits would be rounded here, and exact comparisons with it
    // would fail.
    std::snprintf(values, sizeof values, "Density %g\nViscosity %g\n", density, viscosity);
    return "<" + std::string(block) + ">\nType Fluid\nName Manual\n<FluidProperties>\n" + values
           + "</FluidProperties>\n</" + block + ">\n";
}

std::string solid(int id)
{
    char block[16];
    std::snprintf(block, sizeof block, "Material%02d", id);
    return "<" + std::string(block) + ">\nType Solid\nName Manual\n</" + block + ">\n";
}

// Air-like manual fluid in ID 0, solid ID 1.
const std::string airAndSolid = fluid(0, 1.2, 1.8e-5) + solid(1)
                                + "<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 1.8e-5\n</ChosenFluid>\n";

// Fixture for all the tests here. What SetUp prepares is a default: many tests replace the 8 x 8 x
// 8 structure, and the settings store is filled by each test that uses it.
class FlowCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests run without windows, so a question takes its default answer instead of waiting
        // for a user. answeringBoxes switches the windows on for the length of one call.
        Config::instance().setMode(false, false);
        // The counter is static because a new fixture object is built for each test. It gives the
        // folders flow1, flow2 and so on, so result files of one test cannot be found by the next.
        static int counter = 0;
        project = testDir() / ("flow" + std::to_string(++counter));
        fs::create_directories(project);
        static bool pathSet = false;
        // PATH belongs to the process and outlives the fixture, so the program folder is put in
        // front once. Doing it in each SetUp would add another copy per test.
        if (!pathSet) {
            qputenv("PATH", QByteArray(TESSARO_PDESOLVER_DIR) + ':' + qgetenv("PATH"));
            pathSet = true;
        }
        // ID 0 everywhere means all pore once airAndSolid gives ID 0 the chosen fluid.
        setStructure(8, 8, 8, [](int, int, int) { return 0; });
        setProjectFolder(QString::fromStdString(project.string()));
        // The current directory and the project folder are the same, so a relative name such as
        // "R.tsr" means the same file either way. The tests look for results below `project`.
        QDir::setCurrent(QString::fromStdString(project.string()));
    }

    // Builds a structure by asking `id` for the material of each voxel and makes it the current
    // one, replacing the structure before it. The voxel length is in metres, and the IDs used here
    // lie between 0 and 15.
    static void setStructure(int nx, int ny, int nz, const std::function<int(int, int, int)>& id,
                             double voxelLength = 1e-6)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
        // The statistics are gathered once all voxels are set, since they are counted from the
        // voxels, and before the structure is handed over.
        vg->gatherStatistics();
        // Ownership passes to TS here and `vg` is null afterwards, so later changes have to go
        // through a copy or a new call of setStructure.
        TS::instance().setVG(std::move(vg), voxelLength);
    }

    // The command's block as the built-in defaults would complete it: a
    // sequential run unless the block says otherwise.
    static void settings(const QString& command, std::string solverData, const std::string& materials)
    {
        // The search is for the opening tag in the plain text, so a test that brings its own
        // Parallelization block keeps it and does not get a second one.
        if (solverData.find("<Parallelization>") == std::string::npos)
            solverData += "<Parallelization>\nMode SEQUENTIAL\n</Parallelization>\n";
        // The store is one object for the process. It is cleared first, so keys left by the
        // previous case of a loop cannot fill in for keys this case leaves out.
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix(command);
        // Under the prefix the text lands at paths such as
        // "Hydrelo:SolveDORizize:SolverData:FileName". ASSERT_TRUE returns from the enclosing
        // function on failure, which GoogleTest allows in void functions, so this helper returns
        // nothing.
        ASSERT_TRUE(current.readString(QString::fromStdString("<SolverData>\n" + solverData + "</SolverData>\n"
                                                              "<ConstituentMaterials>\nTemperature 293.15\n"
                                                              + materials + "</ConstituentMaterials>\n")))
            << current.errorText().toStdString();
        // The prefix is taken off again. A test that calls readParameters itself sets it once
        // more, while prepare is called without one.
        current.resetPrefix();
    }

    // Shows the command's parameters through what it writes. The map starts empty, so each key in
    // it was put there by this call.
    static SettingsMap written(DORizizeCmd& command)
    {
        SettingsMap map;
        command.writeParameters(map);
        return map;
    }

    fs::path project;
};

// The expert settings are read, and so echoed in the debug log, key by key
// in the command's order, each kind of run only its own keys.
TEST_F(FlowCommand, ExpertSettingsAreReadInTheirOrderWithTheirDefaults)
{
    // Gathers all log text in one string. It is registered by address, so it has to stay alive
    // until removeLogCallback is called.
    struct Recorder : ILogCall
    {
        std::string text;
        void call(const char* t) override { text += t; }
    } recorder;
    const int id = addLogCallback(&recorder);
    setLogCallbacksEnabled(true);
    // The texts are compared as a whole, so the log may hold nothing but the key lines themselves.
    setNoDebugPrefix(true);
    // One kind of run and the exact text its expert settings give. The release is part of the case
    // because, like solver and equation, it can change which keys are read.
    struct Case
    {
        int solver;
        int equation;
        int release;
        const char* lines;
    };
    // The explicit-jump run reads six keys and starts from 10 check points, the DurozoZUV runs
    // from 100. Of these, the Navier-Stokes-Brinkman case ends with the Tfr, Forchheimer and
    // corner keys, the 2015 Stokes case with the Kinv keys. Spellings such as
    // "AutomaticRelaxtions" are the keys as the command knows them and must stay as they are.
    const Case cases[] = {
        {DORizizeCmd::EJ, DORizizeCmd::Stokes, Release2017,
         "NumberOfCheckPoints: 10 (default)\nEstimateForFFTW: 1 (default)\nFromShrunk: 0 (default)\n"
         "FromShrunkFileName:  (default)\nIntermediateResultIterations: 10 (default)\n"
         "RecordIntermediateResult: 0 (default)\n"},
        {DORizizeCmd::DurozoZUV, DORizizeCmd::NavierStokesBrinkman, Release2017,
         "NumberOfCheckPoints: 100 (default)\nEstimateForFFTW: 1 (default)\nFromShrunk: 0 (default)\n"
         "FromShrunkFileName:  (default)\nRestartScale: 0 (default)\nRestartScaleVFactor: 1 (default)\n"
         "RestartScalePFactor: 1 (default)\nFlowAngleZX: 0 (default)\nFlowAngleZY: 0 (default)\n"
         "UseTDMA: 0 (default)\nAddDivergencePeriodic: 0 (default)\nLoadTsf: 0 (default)\n"
         "TsfFileName:  (default)\nAutomaticRelaxtions: 0 (default)\nIntermediateResultIterations: 10 (default)\n"
         "RecordIntermediateResult: 0 (default)\nIntermediateResidualIterations: 10 (default)\n"
         "RecordIntermediateResidual: 0 (default)\nVinPoutNeumannP: 0 (default)\n"
         "Permeabilities:TfrInputMode: 0 (default)\nPermeabilities:TfrFileName:  (default)\n"
         "ForchheimerCoefficient: 0 (default)\nSharpCorner: 0 (default)\n"},
        {DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes, Release2015,
         "NumberOfCheckPoints: 100 (default)\nEstimateForFFTW: 1 (default)\nFromShrunk: 0 (default)\n"
         "FromShrunkFileName:  (default)\nRestartScale: 0 (default)\nRestartScaleVFactor: 1 (default)\n"
         "RestartScalePFactor: 1 (default)\nFlowAngleZX: 0 (default)\nFlowAngleZY: 0 (default)\n"
         "UseTDMA: 0 (default)\nAddDivergencePeriodic: 0 (default)\nLoadTsf: 0 (default)\n"
         "TsfFileName:  (default)\nAutomaticRelaxtions: 0 (default)\nIntermediateResultIterations: 10 (default)\n"
         "RecordIntermediateResult: 0 (default)\nIntermediateResidualIterations: 10 (default)\n"
         "RecordIntermediateResidual: 0 (default)\nVinPoutNeumannP: 0 (default)\n"
         "Permeabilities:KinvInputMode: 0 (default)\nPermeabilities:KinvFromFileName:  (default)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        DORizizeCmd command("Hydrelo", c.solver, c.equation);
        command.setRelease(c.release);
        // An empty map leaves each key to its default, which is why all the lines end in
        // "(default)".
        SettingsMap none;
        // The recorder only appends, so the text of the previous case and of setting up this
        // command is dropped just before the call under test.
        recorder.text.clear();
        command.readExpertSettings(none);
        EXPECT_EQ(recorder.text, c.lines);
    }
    // The callback goes before the recorder leaves its scope, or the logger would hold a dangling
    // pointer. The two switches are global and are set back for the tests that follow.
    removeLogCallback(id);
    setLogCallbacksEnabled(false);
    setNoDebugPrefix(false);
}

// Adjusting writes every block from the data base but the fluid, which the
// check compares; the permeability with the Brinkman equations.
TEST_F(FlowCommand, AdjustingWritesEveryBlockButTheFluid)
{
    // The material has a type and a name but no properties, so a property block found later cannot
    // have come from this text.
    const std::string unlisted = "<Material00>\nType Solid\nName Unlisted\n</Material00>\n";
    for (const int equation : {int(DORizizeCmd::Stokes), int(DORizizeCmd::StokesBrinkman)}) {
        SCOPED_TRACE(equation);
        settings(durozo, "DirectionEnabledX 1\nFileName F.tsr\n", unlisted);
        DORizizeCmd command("Hydrelo", DORizizeCmd::DurozoZUV, equation);
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(durozo);
        ASSERT_TRUE(command.readParameters(current));
        // Clearing the store after the command has read it leaves what adjustParameters writes as
        // the one source of the blocks looked for below.
        current.clear();
        ASSERT_TRUE(command.adjustParameters());
        const QString entry = "ConstituentMaterials:Material00:";
        for (const char* block : {"SolidProperties", "MechanicalProperties", "ThermalConductivity",
                                  "ElectricalConductivity", "DiffusionCoefficient"})
            EXPECT_TRUE(current.contains(entry + block)) << block;
        EXPECT_FALSE(current.contains(entry + "FluidProperties"));
        // One line covers both equations: the block must be there for StokesBrinkman and must be
        // missing for Stokes.
        EXPECT_EQ(current.contains(entry + "Permeability"), equation == DORizizeCmd::StokesBrinkman);
    }
}

// Tests a round trip: text is read by one command, written, read by a fresh command and written
// again, and both written texts must agree. A key that is written but not read back, or read under
// another name, shows as a difference.
TEST_F(FlowCommand, WritesParametersThatReadBackUnchanged)
{
    // Neighbouring keys get different values, such as 0.7, 0.6, 0.5 and 0.4 for the four
    // relaxations and 4 and 6 for the two lengths, so that swapped keys are noticed. "Foo" is a
    // boundary text outside the list.
    settings(durozo,
             "Tolerance 0.002\nResidual 0.003\nMaxNumberOfIterations 77\nMaximalSolverRunTime 5\nUseTolerance false\n"
             "UseResidual true\nUseMaxIterations true\nUseMaxTime true\nRestartSaveIntervalTime 2\n"
             "VelocityInterpolation 1\nDiscardTemporaryFiles true\nSolverType 1\nNormalBcType Symmetric\n"
             "ErrorBound 0.05\nUseErrorBound false\nSlipLength 1e-7\nCharLengthMode 3\nGivenCharLength 2e-5\n"
             "DirectionEnabledX 1\nDirectionEnabledY 0\nDirectionEnabledZ 1\nFileName F.tsr\nRestart false\n"
             "RestartFileName old.tsr\nRelaxationVelocity 0.7\nRelaxationPressure 0.6\n"
             "RelaxationVelocitySIMPLEC 0.5\nRelaxationPressureSIMPLEC 0.4\nTangentialBcYInX Symmetric\n"
             "TangentialBcZInX NoSlip\nTangentialBcXInY Foo\nTangentialBcZInY NoSlipFixedSize\n"
             "TangentialBcXInZ Periodic\nTangentialBcYInZ Periodic\nAddInletOutlet true\nInletLength 4\n"
             "OutletLength 6\nDoNotAnalyzeGeometry true\nPressureDifference 3\nMeanVelocity 0.2\nFlowRate 30\n"
             "FlowArea 50\nExperimentIO FlowRate\n<Grid>\nUseBoxels true\nBoxelLengthX 1e-06\nBoxelLengthY 2e-06\n"
             "BoxelLengthZ 3e-06\n</Grid>\n<Parallelization>\nMode LOCAL_THREADS\nNumberOfThreads 3\n"
             "</Parallelization>\n",
             airAndSolid);
    DORizizeCmd first("Hydrelo", DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes);
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(durozo);
    ASSERT_TRUE(first.readParameters(current));
    current.resetPrefix();
    SettingsMap map = written(first);
    EXPECT_EQ(map.getString("SolverData:FileName"), "F.tsr");
    EXPECT_EQ(map.getString("SolverData:NormalBcType"), "Symmetric");
    EXPECT_EQ(map.getString("SolverData:TangentialBcZInX"), "NoSlip");
    EXPECT_EQ(map.getString("SolverData:TangentialBcXInY"), "") << "a text not in the list";
    // Flags are written in two forms, this one as "true" and the directions as "1". The input
    // mixes both forms too, but the string comparisons here depend on the written one.
    EXPECT_EQ(map.getString("SolverData:DoNotAnalyzeGeometry"), "true");
    EXPECT_EQ(map.getString("SolverData:ExperimentIO"), "FlowRate");
    EXPECT_EQ(map.getString("SolverData:RelaxationPressureSIMPLEC"), "0.4");
    EXPECT_EQ(map.getString("SolverData:DirectionEnabledZ"), "1");
    EXPECT_EQ(map.getString("EstimateMemory"), "0");
    EXPECT_FALSE(map.contains("SolverData:DiscretizationType")) << "Stokes has no discretisation key";
    // The input chose plain "Manual". On writing, the fluid has its number, which is 1 because the
    // pair in ID 0 is the first inline pair.
    EXPECT_EQ(map.getString("ConstituentMaterials:ChosenFluid:Fluid"), "Manual1");
    EXPECT_DOUBLE_EQ(map.getDouble("ConstituentMaterials:Material00:FluidProperties:Viscosity"), 1.8e-5);

    // The second command is a new object, so all it writes comes from the map or from its own
    // defaults and not from the text read above.
    DORizizeCmd second("Hydrelo", DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes);
    ASSERT_TRUE(second.readParameters(map));
    EXPECT_EQ(written(second).toText(false, false), map.toText(false, false));

    // The explicit-jump command has no error bound and no relaxations.
    DORizizeCmd explicitJump("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
    // The map still holds the keys written by the DurozoZUV command. The explicit-jump command
    // accepts them on reading and leaves them out when it writes.
    ASSERT_TRUE(explicitJump.readParameters(map));
    SettingsMap ejMap = written(explicitJump);
    EXPECT_FALSE(ejMap.contains("SolverData:ErrorBound"));
    EXPECT_FALSE(ejMap.contains("SolverData:RelaxationVelocity"));

    // With the estimate switched on, the file name from the map, F.tsr, gives way to a fixed one,
    // and the name is not written back.
    map.put("EstimateMemory", 1);
    DORizizeCmd estimate("Hydrelo", DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes);
    ASSERT_TRUE(estimate.readParameters(map));
    EXPECT_EQ(estimate.getResultFileName(), "MemoryEstimate.tsr");
    EXPECT_FALSE(written(estimate).contains("SolverData:FileName"));
}

// Stored macros and result files keep the keys in the order they are
// written; the Navier-Stokes-Brinkman DurozoZUV command writes every one.
TEST_F(FlowCommand, WritesTheKeysInTheirOrder)
{
    // Nothing is read before writing, so the list shows that the full set of keys is written from
    // the command's initial state as well.
    DORizizeCmd command("Hydrelo", DORizizeCmd::DurozoZUV, DORizizeCmd::NavierStokesBrinkman);
    SettingsMap map = written(command);
    EXPECT_EQ(map.childNames(false), QStringList({"EstimateMemory", "SolverData", "ConstituentMaterials"}));
    // push goes one level down from the current place, so the later push of "Grid" means
    // "SolverData:Grid". resetPrefix leads back to the top before the materials are looked at.
    map.push("SolverData");
    EXPECT_EQ(map.childNames(false).join(' '),
              "Parallelization Tolerance MaxNumberOfIterations MaximalSolverRunTime UseTolerance UseMaxIterations "
              "UseMaxTime RestartSaveIntervalTime VelocityInterpolation DiscardTemporaryFiles SolverType "
              "NormalBcType DiscretizationType Residual UseResidual ErrorBound UseErrorBound SlipLength "
              "CharLengthMode GivenCharLength DirectionEnabledX DirectionEnabledY DirectionEnabledZ FileName "
              "Restart RestartFileName RelaxationVelocity RelaxationPressure RelaxationVelocitySIMPLEC "
              "RelaxationPressureSIMPLEC TangentialBcYInX TangentialBcZInX TangentialBcXInY TangentialBcZInY "
              "TangentialBcXInZ TangentialBcYInZ AddInletOutlet InletLength OutletLength DoNotAnalyzeGeometry "
              "PressureDifference MeanVelocity FlowRate FlowArea ExperimentIO Grid");
    map.push("Grid");
    EXPECT_EQ(map.childNames(false), QStringList({"UseBoxels", "BoxelLengthX", "BoxelLengthY", "BoxelLengthZ"}));
    map.resetPrefix();
    map.push("ConstituentMaterials");
    // All 16 material IDs are written, used or not, between the temperature and the chosen fluid.
    // The number is padded to two digits, so 7 gives "Material07".
    QStringList materials{"Temperature"};
    for (int i = 0; i < 16; ++i)
        materials << QString("Material%1").arg(i, 2, 10, QChar('0'));
    materials << "ChosenFluid";
    EXPECT_EQ(map.childNames(false), materials);
    map.push("ChosenFluid");
    EXPECT_EQ(map.childNames(false), QStringList({"Fluid", "Density", "Viscosity"}));
}

// Numbers go to distinct pairs of density and viscosity in the order of the IDs. ID 0 brings (1,
// 2) and gets number 1, ID 3 brings (3, 4) and gets number 2, and ID 5 repeats (1, 2) and so
// shares number 1.
TEST_F(FlowCommand, InlineFluidsAreLabelledByTheirValuePairs)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(QString::fromStdString(
        "<SolverData>\nFileName L.tsr\n</SolverData>\n<ConstituentMaterials>\n" + fluid(0, 1.0, 2.0) + fluid(3, 3.0, 4.0)
        + fluid(5, 1.0, 2.0) + "<ChosenFluid>\nFluid Manual\n</ChosenFluid>\n</ConstituentMaterials>\n")));
    DORizizeCmd command("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
    ASSERT_TRUE(command.readParameters(map));
    EXPECT_EQ(command.fluidLabels()[0], "Manual1");
    EXPECT_EQ(command.fluidLabels()[3], "Manual2");
    EXPECT_EQ(command.fluidLabels()[5], "Manual1");
    // The chosen fluid is given as "Manual" with neither number nor values, and it resolves to the
    // first inline fluid.
    EXPECT_EQ(command.chosenFluid(), "Manual1");
    // ID 1 has no block in the text and so has no fluid to be named after.
    EXPECT_EQ(command.fluidLabels()[1], "Undefined");
}

// Written without its number, the chosen fluid would come back as Manual1, as the test above
// shows, and the run would use the values of ID 0 instead of those of ID 3.
TEST_F(FlowCommand, AChosenInlineFluidKeepsItsNumberThroughWriteAndRead)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString(QString::fromStdString(
        "<SolverData>\nFileName L.tsr\n</SolverData>\n<ConstituentMaterials>\n" + fluid(0, 1.0, 2.0) + fluid(3, 3.0, 4.0)
        + "<ChosenFluid>\nFluid Manual2\n</ChosenFluid>\n</ConstituentMaterials>\n")));
    DORizizeCmd first("Hydrelo", DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes);
    ASSERT_TRUE(first.readParameters(map));
    ASSERT_EQ(first.chosenFluid(), "Manual2");
    SettingsMap out = written(first);
    EXPECT_EQ(out.getString("ConstituentMaterials:ChosenFluid:Fluid"), "Manual2");
    DORizizeCmd second("Hydrelo", DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes);
    ASSERT_TRUE(second.readParameters(out));
    EXPECT_EQ(second.chosenFluid(), "Manual2");
    EXPECT_EQ(second.fluidLabels()[3], "Manual2");
}

// Each block sets the release before reading, because the release decides how the old keys are
// understood. The outcome is checked through the keys the command writes today.
TEST_F(FlowCommand, ReadsTheKeysOfOlderReleases)
{
    // 2012R1, explicit jump: no inlet layers, all tangential boundaries
    // periodic, the added free space kept; the legacy fluid fills ID 0.
    {
        SettingsMap map;
        // AddInletOutlet, InletLength and TangentialBcYInX are set to values that must not
        // survive. The other keys must turn up under new names: MirrorVolume as a symmetric
        // NormalBcType, PressureEnabled false as ExperimentIO MeanVelocity, and Accuracy as
        // Residual.
        ASSERT_TRUE(map.readString("<SolverData>\nAccuracy 0.01\nAddedFreeSpace 7\nAddInletOutlet true\n"
                                   "InletLength 5\nTangentialBcYInX Symmetric\nMirrorVolume true\nPressureEnabled false\n"
                                   "FileName Old.tsr\n</SolverData>\n<Parameters>\nFluidViscosity 2e-5\n"
                                   "FluidDensity 1.1\n</Parameters>\n"));
        DORizizeCmd command("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
        command.setRelease(Release2012R1);
        ASSERT_TRUE(command.readParameters(map));
        SettingsMap out = written(command);
        EXPECT_EQ(out.getString("SolverData:AddInletOutlet"), "false");
        EXPECT_EQ(out.getInt("SolverData:InletLength"), 0);
        for (const char* k : {"YInX", "ZInX", "XInY", "ZInY", "XInZ", "YInZ"})
            EXPECT_EQ(out.getString(QStringLiteral("SolverData:TangentialBc") + k), "Periodic") << k;
        EXPECT_EQ(out.getString("SolverData:NormalBcType"), "Symmetric");
        EXPECT_EQ(out.getString("SolverData:ExperimentIO"), "MeanVelocity");
        EXPECT_EQ(out.getString("SolverData:UseTolerance"), "true");
        EXPECT_DOUBLE_EQ(out.getDouble("SolverData:Residual"), 0.01);
        // The old text has no material blocks. ID 0 is made the fluid from the legacy parameters,
        // ID 1 becomes a solid, and the temperature takes 293.15 because none is given.
        EXPECT_EQ(out.getString("ConstituentMaterials:Material00:Type"), "Fluid");
        EXPECT_DOUBLE_EQ(out.getDouble("ConstituentMaterials:Material00:FluidProperties:Density"), 1.1);
        EXPECT_EQ(out.getString("ConstituentMaterials:Material01:Type"), "Solid");
        EXPECT_DOUBLE_EQ(out.getDouble("ConstituentMaterials:Temperature"), 293.15);
        EXPECT_EQ(command.chosenFluid(), "Manual1");

        // The added free space is not written back, so its value shows in the
        // check that refuses a negative one.
        map.put("SolverData:AddedFreeSpace", -2);
        // The same command reads the changed map again and keeps its release, so AddedFreeSpace is
        // still understood. Reading succeeds, and the value is refused by the check alone.
        ASSERT_TRUE(command.readParameters(map));
        EXPECT_FALSE(command.checkPreconditions());
        EXPECT_EQ(command.getErrorMessage(), "Cannot add inflow region of negative size.");
    }
    // 2013, DurozoZUV: the symmetric mirror and a velocity inlet exclude each other.
    {
        SettingsMap map;
        ASSERT_TRUE(map.readString("<SolverData>\nMirrorVolume true\nVinPoutX true\n</SolverData>\n"));
        DORizizeCmd command("Hydrelo", DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes);
        command.setRelease(Release2013);
        // This conflict is thrown as a CmdError from readParameters and not reported by a false
        // return. ADD_FAILURE is reached when nothing is thrown, so a silent success fails the
        // test.
        try {
            command.readParameters(map);
            ADD_FAILURE() << "no error";
        } catch (const CmdError& e) {
            EXPECT_EQ(QString(e.what()), "MirrorVolume and VinPout cannot co-exist.");
        }
        // With the mirror off, the old flags map onto the new keys: a VinPout flag of a direction
        // becomes the one NormalBcType, SymmetricZInX becomes the boundary of Z in X, and YInX,
        // which has no flag, is periodic.
        ASSERT_TRUE(map.readString("<SolverData>\nMirrorVolume false\nVinPoutZ true\nSymmetricZInX true\n"
                                   "</SolverData>\n"));
        ASSERT_TRUE(command.readParameters(map));
        SettingsMap out = written(command);
        EXPECT_EQ(out.getString("SolverData:NormalBcType"), "VinPout");
        EXPECT_EQ(out.getString("SolverData:TangentialBcZInX"), "Symmetric");
        EXPECT_EQ(out.getString("SolverData:TangentialBcYInX"), "Periodic");
    }
    // 2014 Brinkman: one value gives an isotropic permeability, two values an
    // anisotropic one padded with zero, and the material becomes porous.
    {
        SettingsMap map;
        // The old Permeabilities block numbers its materials without padding, so Material1 becomes
        // Material01. Material 3 has no entry and must stay solid.
        ASSERT_TRUE(map.readString("<SolverData>\nFileName B.tsr\n</SolverData>\n<Parameters>\nFluidViscosity 1e-3\n"
                                   "FluidDensity 1000\nFluidTemperature 300\n</Parameters>\n<Permeabilities>\n"
                                   "Material1 3e-11\nMaterial2 1e-10,2e-10\n</Permeabilities>\n"));
        DORizizeCmd command("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::StokesBrinkman);
        command.setRelease(Release2014);
        ASSERT_TRUE(command.readParameters(map));
        SettingsMap out = written(command);
        EXPECT_EQ(out.getString("ConstituentMaterials:Material01:Type"), "Porous");
        EXPECT_EQ(out.getString("ConstituentMaterials:Material01:Permeability:Type"), "Isotropic");
        EXPECT_EQ(out.getString("ConstituentMaterials:Material02:Type"), "Porous");
        EXPECT_EQ(out.getString("ConstituentMaterials:Material02:Permeability:Type"), "Anisotropic");
        EXPECT_EQ(out.getString("ConstituentMaterials:Material03:Type"), "Solid");
        // The old FluidTemperature ends up as the temperature of all the constituent materials.
        EXPECT_DOUBLE_EQ(out.getDouble("ConstituentMaterials:Temperature"), 300.0);
    }
}

// Each case departs from acceptable settings in one point, so that the check meant is the one that
// fails. The texts are compared exactly, with their spelling and punctuation.
TEST_F(FlowCommand, FailedChecksGiveTheirTexts)
{
    struct Case
    {
        QString command;
        std::string solverData;
        std::string materials;
        QString message;
    };
    // Computes along Z alone. The tangential boundaries are kept apart from it, so that a case can
    // put its own faulty ones in their place.
    const std::string z = "DirectionEnabledZ 1\nFileName R.tsr\nNormalBcType Periodic\nAddInletOutlet false\n";
    const std::string tangential = "TangentialBcYInX Periodic\nTangentialBcZInX Periodic\nTangentialBcXInY Periodic\n"
                                   "TangentialBcZInY Periodic\nTangentialBcXInZ Periodic\nTangentialBcYInZ Periodic\n";
    const std::string ok = z + tangential;
    // ID 0 has the same density and viscosity as the chosen water but is an inline fluid. Equal
    // values do not make it the chosen fluid, so no material counts as set to it.
    const std::string waterSolid =
        fluid(0, 1000, 1e-3) + solid(1) + "<ChosenFluid>\nFluid Water\nDensity 1000\nViscosity 1e-3\n</ChosenFluid>\n";
    // The zero viscosity stands in both the material and the chosen fluid. The two still belong
    // together, and the run gets as far as the check of the values.
    const std::string zeroViscosity = fluid(0, 1.2, 0) + solid(1)
                                      + "<ChosenFluid>\nFluid Manual\nDensity 1.2\nViscosity 0\n</ChosenFluid>\n";
    // A flow area of 0 is refused for one command and -1 for the other, which shows that the bound
    // is strict and that both commands test it.
    const std::vector<Case> cases = {
        {ej, ok, waterSolid, "Set at least one material to the chosen fluid."},
        {ej, ok + "Restart true\nRestartFileName none.tsr\n", airAndSolid,
         "Chosen restart file 'none.tsr' does not exist."},
        {ej, z + "TangentialBcXInZ Sticky\nTangentialBcYInZ Periodic\n", airAndSolid,
         "TangentialBcXInZ must be in {Periodic,Symmetric,NoSlip,NoSlipFixedSize}"},
        {ej, tangential + "DirectionEnabledZ 1\nFileName R.tsr\nNormalBcType Symmetric\nAddInletOutlet true\n"
                          "InletLength 3\n",
         airAndSolid, "MirrorDomain and AddInletOutlet at the same time is not allowed!"},
        {ej, tangential + "DirectionEnabledZ 1\nFileName R.tsr\nNormalBcType VinPout\n", airAndSolid,
         "EJ-Solver donnot solve VinPout. Please choose DurozoZUV"},
        {ej, ok, zeroViscosity, "Viscosity and Density have to be >0"},
        {ej, ok + "CharLengthMode 3\nGivenCharLength 0\n", airAndSolid, "Characteristic length must be positive."},
        {ej, ok + "ExperimentIO FlowRate\nFlowArea 0\n", airAndSolid, "Flow area has to be > 0"},
        {"Hydrelo:SolveDurozoZUVStokes", ok + "ExperimentIO FlowRate\nFlowArea -1\n", airAndSolid,
         "Flow area has to be > 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        settings(c.command, c.solverData, c.materials);
        DORizizeCmd command("Hydrelo", c.command == ej ? DORizizeCmd::EJ : DORizizeCmd::DurozoZUV,
                            DORizizeCmd::Stokes);
        // prepare gets no map and takes its settings from the store, so the block only has to lie
        // under the name of the command being built.
        EXPECT_FALSE(command.prepare(false));
        EXPECT_EQ(command.getErrorMessage(), c.message);
    }

    // A velocity inlet needs empty inlet and outlet layers unless they are added.
    setStructure(8, 8, 8, [](int, int, int z) { return z == 0 ? 1 : 0; });
    // The solid layer is at z = 0 and AddInletOutlet is left out, so the inlet itself lacks an
    // empty layer. The outlet at z = 7 is pore.
    settings(durozo, tangential + "DirectionEnabledZ 1\nFileName R.tsr\nNormalBcType VinPout\n", airAndSolid);
    DORizizeCmd vinPout("Hydrelo", DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes);
    EXPECT_FALSE(vinPout.prepare(false));
    EXPECT_EQ(vinPout.getErrorMessage(), "An empty inlet region is required for VinPout boundary condition.");
    EXPECT_FALSE(vinPout.isInletLayerEmpty(2));
    EXPECT_TRUE(vinPout.isOutletLayerEmpty(2));
    EXPECT_FALSE(vinPout.isInletLayerEmpty(0)) << "the layer x = 0 cuts the solid layer";

    // The settings are good ones here, so the missing structure is the one reason to fail. The
    // next test gets a new structure from SetUp.
    TS::instance().deleteVG();
    settings(ej, ok, airAndSolid);
    DORizizeCmd noGeometry("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
    EXPECT_FALSE(noGeometry.prepare(false));
    EXPECT_EQ(noGeometry.getErrorMessage(), "No geometry in memory.");
}

// A tilted inflow belongs to runs along Z: with X alone the angles are
// refused and named with six significant digits.
TEST_F(FlowCommand, FlowAnglesNeedTheZDirection)
{
    // Boundaries are given for the X direction alone, as Z is switched off. The third case appends
    // its own "DirectionEnabledZ 1", and the later of two equal keys counts.
    const std::string x = "DirectionEnabledX 1\nDirectionEnabledZ 0\nFileName A.tsr\nNormalBcType Periodic\n"
                          "AddInletOutlet false\nTangentialBcYInX Periodic\nTangentialBcZInX Periodic\n";
    struct Case
    {
        std::string solverData;
        const char* angles;
        QString message;  // empty: accepted
    };
    // 0.1234567 is printed as 0.123457, which pins the six digits. Angles of 1e-10 in size count
    // as zero and pass without Z, and an angle of 0.5 passes as soon as Z is computed along with
    // X.
    const std::vector<Case> cases = {
        {x, "FlowAngleZX 0.1234567\nFlowAngleZY -2e-10\n",
         "The option of AngleZX or AngleZY is only for Z direction! _flowAngleZX = 0.123457_flowAngleZY = -2e-10"},
        {x, "FlowAngleZX 1e-10\nFlowAngleZY -1e-10\n", ""},
        {x + "DirectionEnabledZ 1\nTangentialBcXInZ Periodic\nTangentialBcYInZ Periodic\n", "FlowAngleZX 0.5\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angles);
        settings(durozo, c.solverData, airAndSolid);
        DORizizeCmd command("Hydrelo", DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes);
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(durozo);
        ASSERT_TRUE(command.readParameters(current));
        current.resetPrefix();
        // Expert settings come from a map of their own, without the command's prefix. They are
        // read after the parameters and before the check, which needs both the directions and the
        // angles.
        SettingsMap expert;
        ASSERT_TRUE(expert.readString(QString::fromLatin1(c.angles)));
        command.readExpertSettings(expert);
        EXPECT_EQ(command.checkPreconditions(), c.message.isEmpty());
        EXPECT_EQ(command.getErrorMessage(), c.message);
    }
}

// A restart file of another structure or command serves DurozoZUV, which
// does not test them, but not EJ; the result file itself serves neither.
TEST_F(FlowCommand, RestartFileMustFitTheStructureAndCommandForExplicitJump)
{
    const std::string ok = "DirectionEnabledZ 1\nFileName R.tsr\nNormalBcType Periodic\nAddInletOutlet false\n"
                           "TangentialBcXInZ Periodic\nTangentialBcYInZ Periodic\nRestart true\n";
    // Writes a result file that carries just a path, a command name and a structure hash. An
    // offset of 0 matches the current structure, and any other offset gives a hash that differs
    // from it.
    const auto restartFile = [this](const std::string& file, const QString& command, int hashOffset) {
        ResultPage page;
        page.resultFilePath = QString::fromStdString((project / file).string());
        page.commandName = command;
        page.hash = int(TS::instance().getStructureHash()) + hashOffset;
        ResultInfo info;
        info.setFromPage(page);
        QString error;
        ASSERT_TRUE(info.write(error)) << error.toStdString();
    };
    // other.tsr fails on the structure alone and foreign.tsr on the command alone. R.tsr fits the
    // explicit-jump command in both, so for it nothing but the clash with the result's name is
    // left to refuse.
    restartFile("other.tsr", ej, 1);
    restartFile("foreign.tsr", durozo, 0);
    restartFile("R.tsr", ej, 0);
    struct Case
    {
        QString command;
        std::string file;
        QString message;  // empty: accepted
    };
    const QString same = "Result .tsr File Name cannot be the same with Restart .tsr File Name. Please change!";
    // For DurozoZUV, other.tsr differs in both hash and command and is still accepted. The clash
    // of names is refused for both commands.
    const std::vector<Case> cases = {
        {ej, "other.tsr", "Restart file 'other.tsr' does not belong to current structure."},
        {durozo, "other.tsr", ""},
        {ej, "foreign.tsr", "Restart file 'foreign.tsr' does not belong to the same command."},
        {durozo, "foreign.tsr", ""},
        {ej, "R.tsr", same},
        {durozo, "R.tsr", same},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString() + " " + c.file);
        // The structure is not touched between the cases, so the hashes stored in the files above
        // stay valid for the whole loop.
        settings(c.command, ok + "RestartFileName " + c.file + "\n", airAndSolid);
        DORizizeCmd command("Hydrelo", c.command == ej ? DORizizeCmd::EJ : DORizizeCmd::DurozoZUV,
                            DORizizeCmd::Stokes);
        EXPECT_EQ(command.prepare(false), c.message.isEmpty());
        EXPECT_EQ(command.getErrorMessage(), c.message);
    }
}

// Answers every question box with `answer` and returns their texts.
QStringList answeringBoxes(unsigned answer, const std::function<void()>& action)
{
    QStringList boxes;
    // A modal box blocks `action` in its own event loop, and code after the call cannot reach it.
    // A timer still fires inside that loop and can answer the box from there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&boxes, answer] {
        // The cast gives null when no modal widget is open or when it is not a message box. The
        // tick then does nothing, and the next one looks again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes << box->windowTitle() + ": " + box->text();
        // done closes the box with the given answer as its result. The timer goes on, so several
        // boxes in a row are answered and recorded one by one.
        box->done(static_cast<int>(answer));
    });
    poll.start(10);
    // Questions become boxes only with the window mode on, so it covers just the action and is off
    // again before the function returns. An action that asks nothing gives an empty list.
    Config::instance().setMode(true, true);
    action();
    Config::instance().setMode(false, false);
    poll.stop();
    return boxes;
}

// The precondition check asks before no-slip sides with added layers and
// before a periodic run whose faces line up poorly; No cancels. An unknown
// boundary text of a direction not computed is no reason to refuse.
TEST_F(FlowCommand, PreconditionQuestionsCancelOnNo)
{
    const std::string z = "DirectionEnabledZ 1\nFileName Q.tsr\nNormalBcType Periodic\nTangentialBcYInZ Periodic\n";
    const QString periodic =
        "Hydrelo: In computation direction (Z) less than 50% (25%) of the pore-space connects for 'Periodic' "
        "boundary conditions, 'Symmetric' or 'Periodic' boundary conditions with a implicit in- or out-flow might "
        "be more accurate!\nDo you want to proceed with 'Periodic' boundary conditions?";
    const QString noSlip = "Hydrelo: You have chosen adding implicit inflow/outflow in the flow direction and "
                           "no-slip in the tangential direction, please be aware that no-slip boundary condition is "
                           "not applied in the implicitly added inflow/outflow region!\nDo you want to proceed?";
    struct Case
    {
        bool poorFaces;  // the last z layer is pore in a quarter of its positions only
        std::string solverData;
        QStringList boxes;
        QString message;  // empty: accepted
    };
    // The second case has the same poor faces as the first, but added layers lie between them, so
    // nothing is asked. The last case names an unknown boundary for X, which is not computed, and
    // must pass.
    const std::vector<Case> cases = {
        {true, z + "TangentialBcXInZ Periodic\nAddInletOutlet false\n", {periodic}, "Cancelled."},
        {true, z + "TangentialBcXInZ Periodic\nAddInletOutlet true\nInletLength 10\n", {}, ""},
        {false, z + "TangentialBcXInZ NoSlip\nAddInletOutlet true\nInletLength 3\n", {noSlip}, "Cancelled."},
        {false, z + "TangentialBcXInZ Periodic\nAddInletOutlet false\nTangentialBcYInX Sticky\n", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.solverData);
        const bool poor = c.poorFaces;
        // In the poor structure the layer z = 7 is solid from x = 2 on. Two of eight columns stay
        // pore, which is the 25% named in the question, while the face z = 0 is all pore.
        setStructure(8, 8, 8, [poor](int x, int, int z) { return poor && z == 7 && x >= 2 ? 1 : 0; });
        settings(ej, c.solverData, airAndSolid);
        DORizizeCmd command("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
        bool prepared = false;
        // `prepared` is set inside the lambda, so the return value of prepare is kept besides the
        // texts of the boxes.
        const QStringList boxes = answeringBoxes(MsgNo, [&] { prepared = command.prepare(false); });
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(prepared, c.message.isEmpty());
        EXPECT_EQ(command.getErrorMessage(), c.message);
    }
}

// For each axis the number of voxels that are really computed is split into primes, with added
// layers and mirroring counted in. An axis is listed when one of its primes is above 30.
TEST_F(FlowCommand, PrimeFactorQuestionListsTheSlowAxes)
{
    struct Case
    {
        std::array<int, 3> size;
        std::string boundaries;
        int direction;
        QString lines;
    };
    // The other axes have harmless sizes, 100 = 2 x 2 x 5 x 5 and 8 = 2 x 2 x 2, so exactly one
    // line is expected. In the last case YInX applies because the direction passed is 0, though
    // the settings enable Z.
    const std::vector<Case> cases = {
        // 62 + 10 + 10 inlet and outlet layers in z.
        {{100, 100, 62}, "AddInletOutlet true\nInletLength 10\nOutletLength 10\n", 2,
         "Number of voxels in Z-direction is 82 = 2 x 41.\n"},
        // A prime count across the flow asks too.
        {{31, 8, 8}, "", 2, "Number of voxels in X-direction is 31 = 31.\n"},
        // Symmetric doubles 17 to 34 = 2 x 17: nothing to ask.
        {{8, 17, 8}, "TangentialBcYInX Symmetric\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        setStructure(c.size[0], c.size[1], c.size[2], [](int, int, int) { return 0; });
        settings(ej, "DirectionEnabledZ 1\nFileName P.tsr\n" + c.boundaries, airAndSolid);
        DORizizeCmd command("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(ej);
        ASSERT_TRUE(command.readParameters(current));
        current.resetPrefix();
        bool stop = false;
        // A return of true means stop. The function is called directly with the flow axis, so the
        // parameters have to be read beforehand.
        const QStringList boxes = answeringBoxes(MsgNo, [&] { stop = command.checkPrimeFactors(c.direction); });
        if (c.lines.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_FALSE(stop);
            continue;
        }
        ASSERT_EQ(boxes.size(), 1);
        // The text is matched to the character, with the missing space after "30." and the line
        // breaks.
        EXPECT_EQ(boxes[0], "Hydrelo: " + c.lines
                                + "Prime factorization contains a number > 30.This will slow down the computation. "
                                  "Please consider to change the structure size or boundary settings.\n\nDo you still "
                                  "want to run the computation?\n('No' stops the solver and you can modify the "
                                  "structure size or the boundary settings.)\n");
        EXPECT_TRUE(stop) << "No stops";
        // Without a window the default, Yes, goes on.
        EXPECT_FALSE(command.checkPrimeFactors(c.direction));
    }
}

// A pore pocket closed by a solid shell does not reach the faces: it is
// relabelled with the highest unused ID, while the open channel stays.
TEST_F(FlowCommand, FlowPathTestMarksClosedPores)
{
    // The pore at (5, 5, 5) is surrounded by solid. The open channel is the slab x < 2, which runs
    // from face to face in y and z but touches only the lower face in x.
    setStructure(10, 10, 10, [](int x, int y, int z) {
        if (x >= 3 && x <= 7 && y >= 3 && y <= 7 && z >= 3 && z <= 7)
            return (x == 5 && y == 5 && z == 5) ? 0 : 1;
        return x < 2 ? 0 : 1;
    });
    settings(ej, "DirectionEnabledZ 1\nFileName C.tsr\n", airAndSolid);
    DORizizeCmd command("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(ej);
    ASSERT_TRUE(command.readParameters(current));
    current.resetPrefix();

    // The check relabels voxels in the structure it is given, so it works on copies and the
    // current structure stays usable for the next call.
    VG copy(*TS::instance().getVG());
    // This argument goes in and out. It starts one above the highest ID, 15, and comes back as the
    // ID used for closed pores. The structure holds IDs 0 and 1, so 15 is free.
    int closed = 16;
    EXPECT_TRUE(command.checkFlowPossible(2, copy, false, false, closed));
    EXPECT_EQ(closed, 15);
    EXPECT_EQ(copy.get(5, 5, 5), 15);
    EXPECT_EQ(copy.get(0, 0, 0), 0);
    EXPECT_EQ(TS::instance().getVG()->get(5, 5, 5), 0) << "the structure itself is untouched";

    // Closed faces across x cut the channel along x: it touches neither x face.
    VG walls(*TS::instance().getVG());
    // The previous call left 15 in the variable, so it has to be set back to 16 before each new
    // call.
    closed = 16;
    EXPECT_FALSE(command.checkFlowPossible(0, walls, true, true, closed));
    EXPECT_EQ(walls.get(0, 0, 0), 15) << "the channel reaches only the inflow face";
    // A full solid layer at z = 4 separates the two z faces. Pores that reach just one of them are
    // relabelled too, as there is no path through.
    setStructure(10, 10, 10, [](int, int, int z) { return z == 4 ? 1 : 0; });
    VG blocked(*TS::instance().getVG());
    closed = 16;
    EXPECT_FALSE(command.checkFlowPossible(2, blocked, false, false, closed));
    EXPECT_EQ(blocked.get(0, 0, 0), 15);

    // All pore: a path in every direction, with open or closed sides across it.
    setStructure(6, 5, 4, [](int, int, int) { return 0; });
    for (int d = 0; d < 3; ++d)
        for (const bool walls : {false, true}) {
            SCOPED_TRACE(std::to_string(d) + (walls ? " closed" : " periodic"));
            VG empty(*TS::instance().getVG());
            closed = 16;
            EXPECT_TRUE(command.checkFlowPossible(d, empty, walls, walls, closed));
            // The copy's statistics are taken again after the call, because the count must
            // describe the voxels as the check left them.
            empty.gatherStatistics();
            EXPECT_EQ(empty.voxelCount(0), 120u) << "nothing is relabelled";
        }
}

// A porous layer of an inline fluid carries the flow of the Brinkman
// equations: its fluid is named "Manual", the chosen fluid "Manual1".
TEST_F(FlowCommand, FlowPathTestPassesPorousMaterialsOfAnInlineFluid)
{
    // The layer z = 3 fills the whole cross-section, so a path exists only if the check lets the
    // flow through ID 1.
    setStructure(6, 6, 6, [](int, int, int z) { return z == 3 ? 1 : 0; });
    SettingsMap map;
    ASSERT_TRUE(map.readString("<SolverData>\nFileName P.tsr\nDirectionEnabledZ 1\n</SolverData>\n<Parameters>\n"
                               "FluidViscosity 1e-3\nFluidDensity 1000\n</Parameters>\n<Permeabilities>\n"
                               "Material1 3e-11\n</Permeabilities>\n"));
    DORizizeCmd command("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::StokesBrinkman);
    command.setRelease(Release2014);
    ASSERT_TRUE(command.readParameters(map));
    ASSERT_EQ(command.chosenFluid(), "Manual1");
    // Pore fluid and porous layer must carry the same label. Comparing the plain name "Manual"
    // with the chosen "Manual1" would make the layer look like a foreign fluid and close the path.
    ASSERT_EQ(command.fluidLabels()[1], "Manual1");

    VG copy(*TS::instance().getVG());
    int closed = 16;
    EXPECT_TRUE(command.checkFlowPossible(2, copy, false, false, closed));
    EXPECT_EQ(copy.get(0, 0, 3), 1) << "the porous layer is no closed pore";
}

// Post-processing for half the thickness in z halves row 3 and the mD value,
// doubles the resistivity and keeps the Gurley value.
TEST_F(FlowCommand, PostProcessingRescalesToTheNewThickness)
{
    // Y is left out so that row 2 of the tensor can show that a direction not computed stays
    // unscaled.
    settings(ej, "DirectionEnabledX 1\nDirectionEnabledZ 1\nFileName P.tsr\n", airAndSolid);
    DORizizeCmd command("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(ej);
    ASSERT_TRUE(command.readParameters(current));
    current.resetPrefix();

    SettingsMap results;
    // The diagonal gets 1e-12, 2e-12 and 3e-12 and the other entries 1e-14, so each row can be
    // told apart after scaling.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            results.put(QString("Permeability%1%2").arg(r).arg(c), r == c ? 1e-12 * r : 1e-14);
    for (const char* d : {"X", "Z"}) {
        results.put(QStringLiteral("MediaThicknessForPost") + d, 1e-4);
        results.put(QStringLiteral("PermeabilityInMD") + d, 1000.0);
        results.put(QStringLiteral("FlowResistivity") + d, 5e6);
        results.put(QStringLiteral("Gurley") + d, 0.25);
        results.put(QStringLiteral("PressureDrop") + d, 0.02);
    }
    command.setMediaThickness(0, 1e-4);
    command.setMediaThickness(1, 1e-4);
    // The results were computed for 1e-4, so the factor for Z is 5e-5 / 1e-4 = 0.5. X keeps its
    // thickness and must keep its values.
    command.setMediaThickness(2, 5e-5);
    // The call does more than return text: it rescales the values inside the map. Permeability33
    // goes from 3e-12 to 1.5e-12 and the resistivity from 5e6 to 1e7.
    const QString report = command.fullResultReport(results);
    EXPECT_DOUBLE_EQ(results.getDouble("Permeability33"), 1.5e-12);
    EXPECT_DOUBLE_EQ(results.getDouble("Permeability31"), 0.5e-14);
    EXPECT_DOUBLE_EQ(results.getDouble("Permeability11"), 1e-12);
    EXPECT_DOUBLE_EQ(results.getDouble("Permeability21"), 1e-14) << "row 2 is not enabled";
    EXPECT_DOUBLE_EQ(results.getDouble("PermeabilityInMDZ"), 500.0);
    EXPECT_DOUBLE_EQ(results.getDouble("FlowResistivityZ"), 1e7);
    EXPECT_DOUBLE_EQ(results.getDouble("GurleyZ"), 0.25);
    EXPECT_DOUBLE_EQ(results.getDouble("PermeabilityInMDX"), 1000.0);
    // The new thickness is stored with the values it belongs to. The next call then finds a factor
    // of 1, without which each report would scale the values again.
    EXPECT_DOUBLE_EQ(results.getDouble("MediaThicknessForPostZ"), 5e-5);
    EXPECT_TRUE(report.contains("<h3> Permeability tensor (unit: m<sup>2</sup>) </h3>\n"));
    EXPECT_TRUE(report.contains("<h3>Z-direction </h3>\n"));
    EXPECT_TRUE(report.contains("Gurley value:  0.25 s.<br>\n"));
    EXPECT_FALSE(report.contains("<h3>Y-direction </h3>"));

    // A second report with the same thickness changes nothing.
    command.fullResultReport(results);
    EXPECT_DOUBLE_EQ(results.getDouble("Permeability33"), 1.5e-12);
    EXPECT_DOUBLE_EQ(results.getDouble("GurleyZ"), 0.25);

    // A direction without a through path: the report is the no-flow line and
    // the tensor, with no section for any direction; the values are still
    // rescaled together.
    results.put("FlowPossibleX", 0);
    // The factor is taken from the stored 5e-5 and is again 0.5, so Permeability33 goes from
    // 1.5e-12 to 0.75e-12 and not to a quarter of it.
    command.setMediaThickness(2, 2.5e-5);
    const QString blocked = command.fullResultReport(results);
    EXPECT_TRUE(blocked.startsWith(
        "\n\n<b>No flow computed in X direction because no through path exists!</b>\n\n"
        "<h3> Permeability tensor (unit: m<sup>2</sup>) </h3>\n"))
        << blocked.toStdString();
    EXPECT_FALSE(blocked.contains("-direction </h3>")) << blocked.toStdString();
    EXPECT_DOUBLE_EQ(results.getDouble("Permeability33"), 0.75e-12);
    EXPECT_DOUBLE_EQ(results.getDouble("PermeabilityInMDZ"), 250.0);
    EXPECT_DOUBLE_EQ(results.getDouble("FlowResistivityZ"), 2e7);
    EXPECT_DOUBLE_EQ(results.getDouble("GurleyZ"), 0.25);

    // Y is not enabled, yet its zero thickness is refused as well, so the check does not depend on
    // the directions.
    command.setMediaThickness(1, 0.0);
    EXPECT_FALSE(command.checkPostProcessingParameters());
    EXPECT_EQ(command.getErrorMessage(), "The media thickness can not be zero");
}

// A Navier-Stokes report has no tensor table and no resistivity, mD or
// Gurley lines; a run stopped by its iteration count and without its volume
// field carries both warnings. A Stokes run that met its tolerance has the
// table and the lines and no warning.
TEST_F(FlowCommand, ReportLinesFollowTheEquationAndTheWayTheRunEnded)
{
    // The warnings are spelled out in full, with a closing row of 70 exclamation marks, because
    // the report must end with exactly these two texts.
    const QString accuracy = "<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!<br>\n"
                             "!!! Requested accuracy may not be reached!!!<br>\n"
                             + QString(70, '!') + "</b><br>\n";
    const QString disk = "<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!<br>\n"
                         "!!! Volume field .vap file is not written due to not enough disk !!!<br>\n"
                         + QString(70, '!') + "</b><br>\n";
    // `plainLines` says whether the tensor table and the lines for resistivity, mDarcy and Gurley
    // are expected. A `notSaved` other than 0 brings the warning about the volume field.
    const struct
    {
        DORizizeCmd::Equation equation;
        const char* stop;
        int notSaved;
        bool plainLines;
    } cases[] = {{DORizizeCmd::NavierStokes, "iterations", 2, false},
                 {DORizizeCmd::Stokes, "tolerance", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop);
        settings(durozo, "DirectionEnabledX 1\nFileName R.tsr\n", airAndSolid);
        DORizizeCmd command("Hydrelo", DORizizeCmd::DurozoZUV, c.equation);
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(durozo);
        ASSERT_TRUE(command.readParameters(current));
        current.resetPrefix();
        // The same thickness is stored in the results below, so the factor is 1 and the report
        // shows the numbers as they were put in.
        command.setMediaThickness(0, 1e-4);

        SettingsMap results;
        results.put("Permeability11", 2e-12);
        results.put("MediaThicknessForPostX", 1e-4);
        results.put("PressureDropX", "0.02");
        results.put("FlowResistivityX", 9e6);
        results.put("PermeabilityInMDX", 2026.5);
        results.put("GurleyX", 0.125);
        results.put("ReynoldsNumberX", 0.1);
        results.put("CharLengthX", 1e-5);
        results.put("StoppingCriteriaX", c.stop);
        results.put("IterationsX", "12");
        results.put("VolumeFieldNotSavedX", c.notSaved);
        const QString report = command.fullResultReport(results);

        EXPECT_TRUE(report.contains("<h3>X-direction </h3>\n")) << report.toStdString();
        EXPECT_TRUE(report.contains("Reynolds number 0.1 for characteristic length 1e-05 m.<br>\n"));
        EXPECT_TRUE(report.contains("---  Iterations: 12, Runtime: "));
        // Comparing with the flag tests both ways: the texts must be in the Stokes report and must
        // be missing from the Navier-Stokes one.
        EXPECT_EQ(report.contains("<h3> Permeability tensor (unit: m<sup>2</sup>) </h3>\n"), c.plainLines);
        EXPECT_EQ(report.contains("Flow resistivity:  9e+06 kg/(m<sup>3</sup>s).<br>\n"), c.plainLines);
        EXPECT_EQ(report.contains("Permeability:  2026.5 mDarcy.<br>\n"), c.plainLines);
        EXPECT_EQ(report.contains("Gurley value:  0.125 s.<br>\n"), c.plainLines);
        if (c.plainLines) {
            EXPECT_FALSE(report.contains("W A R N I N G"));
        } else {
            // The order counts as well: the accuracy warning comes first, the one about the disk
            // after it, and nothing follows.
            EXPECT_TRUE(report.endsWith(accuracy + disk)) << report.toStdString();
        }
    }
}

// Plates normal to z: gaps of h = 12 voxels, period h + 1, periodic, no
// inlet or outlet layers. Along x and y plane Poiseuille flow gives
// k = phi h^2 a^2 / 12 with phi = h / (h + 1); the second-order scheme with
// the walls on voxel faces solves it exactly up to its h^2 + 2 in place of
// h^2. Across the plates there is no through path.
TEST_F(FlowCommand, PlatesGivePlanePoiseuillePermeability)
{
    const int h = 12;
    const double a = 1e-6;
    // The plate is the top layer z = 12, and the periodic boundary makes it the lower wall of the
    // gap as well. Four voxels along x and y are enough because nothing changes in these
    // directions.
    setStructure(4, 4, h + 1, [h](int, int, int z) { return z == h ? 1 : 0; }, a);
    const double phi = double(h) / (h + 1);
    // With h = 12 this gives 12/13 x 144/12 x 1e-12, about 1.108e-11 m^2, and the discrete value
    // is about 1.123e-11. The gap of 1.4% fits the 2% allowed below. With h = 6 it would be 38/36,
    // or 5.6%, and the test would fail.
    const double expected = phi * h * h * a * a / 12.0;
    const double discrete = phi * (h * h + 2) * a * a / 12.0;
    // The residual of 1e-9 is the criterion in use. It is this tight because the permeability is
    // later compared with the discrete value to one part in a million.
    const std::string solverData =
        "DirectionEnabledX 1\nDirectionEnabledY 1\nDirectionEnabledZ 1\nAddInletOutlet false\nNormalBcType Periodic\n"
        "UseResidual true\nResidual 1e-9\nUseTolerance false\nTolerance 1e-9\nUseErrorBound false\n"
        "MaxNumberOfIterations 200000\nMaximalSolverRunTime 1\nRestartSaveIntervalTime 6\nPressureDifference 0.02\nExperimentIO PressureDrop\n"
        "TangentialBcYInX Periodic\nTangentialBcZInX Periodic\nTangentialBcXInY Periodic\nTangentialBcZInY Periodic\n"
        "TangentialBcXInZ Periodic\nTangentialBcYInZ Periodic\n";
    std::map<QString, double> k11;
    for (const QString& name : {ej, durozo}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = name == ej ? "EJ" : "DZ";
        settings(name, solverData + "FileName " + file.toStdString() + ".tsr\n", airAndSolid);
        DORizizeCmd command("Hydrelo", name == ej ? DORizizeCmd::EJ : DORizizeCmd::DurozoZUV, DORizizeCmd::Stokes);
        ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
        ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();
        // The values are read back from the file on disk, so the test covers the writing of
        // results along with the solver.
        const ResultInfo info(QString::fromStdString((project / (file.toStdString() + ".tsr")).string()));
        ASSERT_TRUE(info.isValid());
        SettingsMap results = info.getResultMap();
        const double kx = results.getDouble("Permeability11");
        const double ky = results.getDouble("Permeability22");
        EXPECT_NEAR(kx, expected, 0.02 * expected);
        EXPECT_NEAR(ky, expected, 0.02 * expected);
        EXPECT_NEAR(kx, discrete, 1e-6 * discrete);
        EXPECT_NEAR(results.getDouble("PermeabilityInMDX"), kx / 9.869233e-16, 1e-9 * kx / 9.869233e-16);
        // The length in this formula is the sample's extent along x, 4 voxels of 1e-6 m.
        EXPECT_NEAR(results.getDouble("GurleyX"), 2.3426e-9 * 4 * a / kx, 1e-6 * 2.3426e-9 * 4 * a / kx);
        // The plate spans the whole cross-section, so Z has no path. It gets permeability 0 and a
        // line in the report, and no solver deck is written for it, while X has its deck.
        EXPECT_EQ(results.getInt("FlowPossibleZ"), 0);
        EXPECT_EQ(results.getInt("FlowPossibleX"), 1);
        EXPECT_EQ(results.getDouble("Permeability33"), 0.0);
        EXPECT_FALSE(fs::exists(project / file.toStdString() / (file.toStdString() + "_z.pde")));
        EXPECT_TRUE(fs::exists(project / file.toStdString() / (file.toStdString() + "_x.pde")));
        EXPECT_TRUE(info.getInfoPage().contains("No flow computed in Z direction"));
        k11[name] = kx;
    }
    EXPECT_NEAR(k11[durozo], k11[ej], 0.01 * k11[ej]);

    // The mean velocity of the pressure-driven run drives the same flow.
    const ResultInfo first(QString::fromStdString((project / "EJ.tsr").string()));
    SettingsMap firstResults = first.getResultMap();
    const double velocity = firstResults.getDouble("AverageVelocityX1");
    // The added lines repeat keys that solverData already holds, and the later ones count. 17
    // significant digits carry the double through the text without loss.
    settings(ej,
             solverData + "DirectionEnabledY 0\nDirectionEnabledZ 0\nExperimentIO MeanVelocity\nMeanVelocity "
                 + QString::number(velocity, 'g', 17).toStdString() + "\nFileName V.tsr\n",
             airAndSolid);
    DORizizeCmd byVelocity("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
    ASSERT_TRUE(byVelocity.prepare(false)) << byVelocity.getErrorMessage().toStdString();
    ASSERT_TRUE(byVelocity.execute()) << byVelocity.getErrorMessage().toStdString();
    const ResultInfo second(QString::fromStdString((project / "V.tsr").string()));
    // In Stokes flow velocity and pressure drop are proportional, so driving with the measured
    // velocity must give back the same permeability.
    EXPECT_NEAR(second.getResultMap().getDouble("Permeability11"), k11[ej], 1e-3 * k11[ej]);

    // An estimate leaves no result file.
    settings(ej, solverData + "FileName E.tsr\n", airAndSolid);
    // The estimate switch lies beside the SolverData block and not in it, so it is put into the
    // store by its full path after settings has filled it.
    SettingsStore::instance().current.put(ej + ":EstimateMemory", 1);
    DORizizeCmd estimate("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
    ASSERT_TRUE(estimate.prepare(false)) << estimate.getErrorMessage().toStdString();
    ASSERT_TRUE(estimate.execute()) << estimate.getErrorMessage().toStdString();
    EXPECT_FALSE(fs::exists(project / "MemoryEstimate.tsr"));
    EXPECT_FALSE(fs::exists(project / "E.tsr"));
}

// Without an enabled direction no solver starts and the final file holds the
// report alone. A flow rate of 60 l/min over 100 cm^2 reaches the deck as
// 0.1 m/s; the solver's files are named in the results only while they are
// kept, and discarding them leaves the result folder empty.
TEST_F(FlowCommand, RunFollowsTheDirectionsTheFlowRateAndTheTemporaryFiles)
{
    // The solid wall at x = 3 leaves a channel three voxels wide that is open along z.
    setStructure(4, 4, 4, [](int x, int, int) { return x == 3 ? 1 : 0; });
    // 60 l/min are 1e-3 m^3/s, and over 100 cm^2 = 1e-2 m^2 that makes 0.1 m/s. X and Y are off,
    // and each run adds its own setting for Z.
    const std::string common =
        "AddInletOutlet false\nNormalBcType Periodic\nUseResidual true\nResidual 1e-6\nUseTolerance false\n"
        "Tolerance 1e-6\nUseErrorBound false\nMaxNumberOfIterations 20000\nMaximalSolverRunTime 1\n"
        "RestartSaveIntervalTime 6\nExperimentIO FlowRate\nFlowRate 60\nFlowArea 100\n"
        "TangentialBcYInX Periodic\nTangentialBcZInX Periodic\nTangentialBcXInY Periodic\nTangentialBcZInY Periodic\n"
        "TangentialBcXInZ Periodic\nTangentialBcYInZ Periodic\nDirectionEnabledX 0\nDirectionEnabledY 0\n";
    // An ASSERT in the lambda leaves just the lambda, so the blocks after each run test the result
    // file again with isValid.
    const auto run = [&](const std::string& extra, const std::string& stem) {
        settings(ej, common + extra + "FileName " + stem + ".tsr\n", airAndSolid);
        DORizizeCmd command("Hydrelo", DORizizeCmd::EJ, DORizizeCmd::Stokes);
        ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
        ASSERT_TRUE(command.execute()) << command.getErrorMessage().toStdString();
    };

    run("DirectionEnabledZ 0\n", "None");
    {
        const ResultInfo info(QString::fromStdString((project / "None.tsr").string()));
        ASSERT_TRUE(info.isValid());
        // The placeholder text stands in the file while a run is unfinished, so its absence shows
        // that the final report has replaced it.
        EXPECT_NE(info.getInfoPage(), "Solver run unfinished");
        EXPECT_FALSE(info.getInfoPage().startsWith("<b>Unfinished:</b>"));
        EXPECT_FALSE(info.getResultMap().contains("StoppingCriteriaX"));
        EXPECT_FALSE(fs::exists(project / "None" / "None_x.pde"));
        EXPECT_FALSE(fs::exists(project / "None" / "None_z.pde"));
    }

    run("DirectionEnabledZ 1\n", "Kept");
    {
        // The deck has the same format as the settings and can be read as a map. It is found in a
        // folder named after the result file.
        SettingsMap deck;
        ASSERT_TRUE(deck.readFile(QString::fromStdString((project / "Kept" / "Kept_z.pde").string())));
        EXPECT_NEAR(deck.getDouble("MeanVelocity"), 0.1, 1e-15);
        const ResultInfo info(QString::fromStdString((project / "Kept.tsr").string()));
        ASSERT_TRUE(info.isValid());
        SettingsMap results = info.getResultMap();
        EXPECT_EQ(results.getInt("FlowPossibleZ"), 1);
        // The file names are stored without their folder.
        EXPECT_EQ(results.getString("PdeSolutionFileZ"), "Kept_z.vap");
        EXPECT_EQ(results.getString("SolverResultFileZ"), "Kept_z.txt");
        // The factor 1000 turns cubic metres into litres, so a velocity of 0.1 m/s gives 100
        // litres per square metre and second.
        EXPECT_NEAR(results.getDouble("FlowRateUnitAreaZ"), 1000.0 * results.getDouble("AverageVelocityZ3"), 1e-9);
    }

    run("DirectionEnabledZ 1\nDiscardTemporaryFiles true\n", "Gone");
    {
        const ResultInfo info(QString::fromStdString((project / "Gone.tsr").string()));
        ASSERT_TRUE(info.isValid());
        SettingsMap results = info.getResultMap();
        EXPECT_EQ(results.getInt("FlowPossibleZ"), 1);
        // The permeability must survive although the solver's files are gone, so it has to be
        // taken from them before they are discarded.
        EXPECT_GT(results.getDouble("Permeability33"), 0.0);
        EXPECT_FALSE(results.contains("PdeSolutionFileZ"));
        EXPECT_FALSE(results.contains("SolverResultFileZ"));
        // Both outcomes are accepted, a folder that is gone and one that is left empty.
        EXPECT_TRUE(!fs::exists(project / "Gone") || fs::is_empty(project / "Gone"));
    }
}

// The MPI modes start the parallel scripts with the machine file. A stand-in
// mpirun records its call; without the MPI solver program the dispatcher's
// message is the command's error, and the result file stays a placeholder.
TEST_F(FlowCommand, MpiModeStartsTheParallelScriptsWithTheMachineFile)
{
    // The solid layer at z = 3 leaves X open, so the path test lets the run go on to the solver
    // start.
    setStructure(4, 4, 4, [](int, int, int z) { return z == 3 ? 1 : 0; });
    // The text brings its own Parallelization block, which keeps settings from adding the
    // sequential one.
    const std::string solverData =
        "DirectionEnabledX 1\nDirectionEnabledY 0\nDirectionEnabledZ 0\nAddInletOutlet false\nNormalBcType Periodic\n"
        "UseResidual true\nResidual 1e-6\nUseTolerance false\nTolerance 1e-6\nUseErrorBound false\n"
        "MaxNumberOfIterations 100\nMaximalSolverRunTime 1\nRestartSaveIntervalTime 6\nPressureDifference 0.02\n"
        "ExperimentIO PressureDrop\nTangentialBcYInX Periodic\nTangentialBcZInX Periodic\nTangentialBcXInY Periodic\n"
        "TangentialBcZInY Periodic\nTangentialBcXInZ Periodic\nTangentialBcYInZ Periodic\n"
        "<Parallelization>\nMode LOCAL_MPI\nNumberOfProcesses 2\n</Parallelization>\n";
    const fs::path fakes = project / "fakes";
    fs::create_directories(fakes);
    // Writes a bash script under the given name. The owner needs the right to execute it, or it
    // could not be started from PATH.
    const auto fake = [&fakes](const std::string& name, const std::string& body) {
        const fs::path path = fakes / name;
        std::FILE* file = std::fopen(path.string().c_str(), "w");
        ASSERT_NE(file, nullptr);
        const std::string text = "#!/usr/bin/env bash\n" + body;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        fs::permissions(path, fs::perms::owner_all);
    };
    // A missing file reads as empty text, so a script that did not run shows up in the comparisons
    // below and not as a crash.
    const auto read = [](const fs::path& path) {
        std::FILE* file = std::fopen(path.string().c_str(), "r");
        std::string text;
        if (!file)
            return text;
        char buffer[512];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
        return text;
    };
    // The script writes one argument per line into its working directory, which the test expects
    // to be the result folder. Its exit code 3 makes the run fail, and its message on the error
    // stream must reach the command's error text.
    fake("mpirun", "printf '%s\\n' \"$@\" > mpirun_args.txt\necho 'no ranks here' >&2\nexit 3\n");
    fake("TS2017PdeSolver64MsMpi", "exit 0\n");
    const QByteArray path = qgetenv("PATH");
    // The build's program folder, which the fixture puts on PATH, now holds
    // the MPI solver too: the case without it searches PATH without that folder.
    QByteArrayList withoutPrograms;
    for (const QByteArray& folder : path.split(':'))
        if (folder != QByteArray(TESSARO_PDESOLVER_DIR))
            withoutPrograms.append(folder);
    const QByteArray pathWithoutMpiSolver = withoutPrograms.join(':');

    struct Case
    {
        QString command;
        const char* script;
    };
    for (const Case& c : {Case{ej, "stokes_fi_parallel"}, Case{durozo, "durozozuv_parallel"}}) {
        SCOPED_TRACE(c.script);
        const std::string stem = c.command == ej ? "MpiEJ" : "MpiDZ";
        const fs::path folder = project / stem;
        for (const bool installed : {true, false}) {
            SCOPED_TRACE(installed ? "stand-ins on PATH" : "no MPI solver");
            // The run inherits the environment of this process, so changing PATH here decides
            // which programs it finds.
            qputenv("PATH", installed ? QByteArray(fakes.string().c_str()) + ':' + path : pathWithoutMpiSolver);
            // The same folder serves both passes. Without this removal the record of the first
            // pass would look like a start of mpirun in the second.
            fs::remove(folder / "mpirun_args.txt");
            settings(c.command, solverData + "FileName " + stem + ".tsr\n", airAndSolid);
            DORizizeCmd command("Hydrelo", c.command == ej ? DORizizeCmd::EJ : DORizizeCmd::DurozoZUV,
                                DORizizeCmd::Stokes);
            // Preparing succeeds in both passes. The failure comes from execute, where the
            // programs are started.
            ASSERT_TRUE(command.prepare(false)) << command.getErrorMessage().toStdString();
            EXPECT_FALSE(command.execute());
            const QString error = command.getErrorMessage();
            if (installed) {
                // mpirun got the machine file, the solvers' wait policy for the remote ranks, two
                // processes, the solver and the deck.
                const std::string args = read(folder / "mpirun_args.txt");
                EXPECT_EQ(args, "--hostfile\nmachines.txt\n-x\nOMP_WAIT_POLICY\n-np\n2\n"
                                    + (fakes / "TS2017PdeSolver64MsMpi").string()
                                    + "\n" + stem + "_x.pde\n");
                EXPECT_TRUE(error.contains("no ranks here")) << error.toStdString();
            } else {
                EXPECT_FALSE(fs::exists(folder / "mpirun_args.txt"));
                EXPECT_TRUE(error.contains(QString("the program 'TS2017PdeSolver64MsMpi' for script '%1' is not installed")
                                               .arg(c.script)))
                    << error.toStdString();
            }
            // The machine file is there in both passes, even when no MPI solver is found. It has
            // two lines, matching the two processes asked for.
            const std::string machines = read(folder / "machines.txt");
            EXPECT_EQ(std::count(machines.begin(), machines.end(), '\n'), 2) << machines;
            const ResultInfo info(QString::fromStdString((project / (stem + ".tsr")).string()));
            ASSERT_TRUE(info.isValid());
            // A failed run leaves a valid result file that still carries the placeholder and no
            // report.
            EXPECT_EQ(info.getInfoPage(), "Solver run unfinished");
        }
    }
    // SetUp prepares PATH just once per process, so the old value has to be put back here for the
    // tests that follow.
    qputenv("PATH", path);
}

}  // namespace
}  // namespace tessaro
