#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tessaro {
namespace {

// The desktop application in command-line mode: a macro loads a slit
// structure (plates of one voxel every nine along x, gap w = 8 voxels of
// 1 µm) and runs the relative permeability with an empty block, so every
// parameter comes from the built-in defaults: the SIMPLE-FFT solver with its
// velocity inlet. The state full of the non-wetting phase has the slit's
// permeability phi w^2 / 12, phi = 8/9.
TEST(TwoPhaseProgramTest, RelativePermeabilityMacroRunsFromTheBuiltInDefaults)
{
    const QString folder = QString::fromStdString((testing::testDir() / "slit").string());
    QDir().mkpath(folder);
    VG slit;
    slit.resize(9, 2, 24);
    for (int z = 0; z < 24; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 9; ++x)
                slit.set(x, y, z, x == 0 ? 1 : 0);
    slit.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Air");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(folder + "/slit.tst");
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(slit, 1e-6));

    QFile macro(folder + "/RelPerm.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                "Tessaro:LoadFile {\n  FileName slit.tst\n}\n"
                "Imbuvar:RelativePermeability {\n}\n</Macro>\n");
    macro.close();

    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "RelPerm.tmc"}, folder + "/settings", 240000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Successfully executed Imbuvar:RelativePermeability."))
        << run.output.toStdString();

    const ResultInfo info(folder + "/RelPermeability.tsr");
    ASSERT_TRUE(info.isValid()) << run.output.toStdString();
    EXPECT_EQ(info.getInputMap().getString("Solver"), "DurozoZUV");
    SettingsMap results = info.getResultMap();
    EXPECT_EQ(results.getDoubleVector("SaturationNWP"), (std::vector<double>{1.0, 0.0}));
    const std::vector<double> full = results.getDoubleVector("RelativePermeabilityNWP1");
    ASSERT_EQ(full.size(), 9u);
    const double w = 8e-6;
    const double exact = 8.0 / 9.0 * w * w / 12.0;
    EXPECT_NEAR(full[8], exact, 0.02 * exact);
}

// Tubes of radii 4, 7 and 11 voxels along z in solid 1 (squared distance to
// the axis at most R^2); `only` keeps one of them open. Written as a .tst
// for the program and as raw bytes (x fastest) for the Python checks.
bool tubeOpen(int x, int y, int only)
{
    const int radii[3] = {4, 7, 11};
    const int centresX[3] = {6, 20, 41};
    for (int t = 0; t < 3; ++t) {
        const int dx = x - centresX[t], dy = y - 12;
        if ((only < 0 || only == t) && dx * dx + dy * dy <= radii[t] * radii[t])
            return true;
    }
    return false;
}

void writeTubes(const QString& folder, const QString& name, int only)
{
    VG grid;
    grid.resize(54, 25, 8);
    std::string bytes;
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 54; ++x) {
                const unsigned char id = tubeOpen(x, y, only) ? 0 : 1;
                grid.set(x, y, z, id);
                bytes.push_back(char(id));
            }
    grid.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Air");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(folder + '/' + name + ".tst");
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(grid, 1e-6));
    std::ofstream((folder + '/' + name + ".raw").toStdString(), std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

std::string capillaryPressure(int mode, const char* file, bool waterInvades)
{
    const std::string pore = waterInvades ? "Air" : "Water";
    const std::string invading = waterInvades ? "Water" : "Air";
    return "Imbuvar:CapillaryPressure {\n  Mode " + std::to_string(mode) +
           "\n  CurvatureMethod Classic\n  FileName " + file +
           "\n  NeighborhoodMode 26\n"
           "  NonWettingPhaseReservoir 0,0,0,0,1,0\n  WettingPhaseReservoir 0,0,0,0,0,1\n"
           "  SaturationRadiusEnabled 0\n  SaturationRadiusMin 1\n  SaturationRadiusMax 10\n"
           "  ExtendDomain false\n  MinimalPressure 150\n  StepSize 1\n  WriteAllTstFiles false\n"
           "  <ConstituentMaterials>\n    <Material00>\n      Type Fluid\n      Name " + pore +
           "\n    </Material00>\n    <Material01>\n      Type Solid\n      Name Manual\n    </Material01>\n"
           "    ContactAngleMode CONSTANT_CA\n    ContactAngle 40\n    SurfaceTension 0.07275\n"
           "    <InvadingFluid>\n      Fluid " + invading + "\n      Wettability " +
           (waterInvades ? "Wetting" : "NonWetting") + "\n    </InvadingFluid>\n"
           "    <ReplacedFluid>\n      Fluid " + pore + "\n    </ReplacedFluid>\n  </ConstituentMaterials>\n}\n";
}

// A relative property command on the structure loaded last; `wetting` picks
// the states, `solver` and `solverKeys` add the command's own keys.
std::string relative(const char* command, const std::string& wetting, const char* file, const std::string& solver,
                     const std::string& solverKeys)
{
    return std::string(command) + " {\n"
           "  <ConstituentMaterials>\n    <Material00>\n      Type Fluid\n      Name Water\n    </Material00>\n"
           "    <Material01>\n      Type Solid\n      Name Manual\n    </Material01>\n"
           "    <InvadingFluid>\n      Fluid Air\n      Wettability NonWetting\n    </InvadingFluid>\n"
           "    <ReplacedFluid>\n      Fluid Water\n    </ReplacedFluid>\n  </ConstituentMaterials>\n"
           "  <WettingParameters>\n" + wetting +
           "    WettingPhaseEnabled 0\n    NonWettingPhaseEnabled 1\n  </WettingParameters>\n" + solver +
           "  <SolverParameters>\n    UseResidual 1\n    Residual 1e-9\n    MaxNumberOfIterations 20000\n"
           "    MaximalSolverRunTime 1\n    DirectionEnabledX 0\n    DirectionEnabledY 0\n    DirectionEnabledZ 1\n" +
           solverKeys + "    FileName " + file +
           "\n    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n  </SolverParameters>\n}\n";
}

// One macro runs Drainage I and Imbibition I on the bundle of three tubes
// (non-wetting reservoir at z-), the dynamic saturation from z-, and with
// the state of the drainage step that fills the widest tube, the relative
// permeability (EJ) and diffusivity; the widest tube alone gives that
// tube's own permeability. bundle_results.py reads the result files and
// checks the Young-Laplace jumps, the imbibition order, the breakthrough,
// k_r against the tube's share and the relative diffusivity against the
// saturation.
TEST(TwoPhaseProgramTest, BundleCurvesAndRelativePropertiesMeetTheirKnownAnswersInPython)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import numpy, scipy.ndimage"}) != 0)
        GTEST_SKIP() << "numpy and scipy are not available to " << TESSARO_PYTHON;
    const QString folder = QString::fromStdString((testing::testDir() / "bundle").string());
    QDir().mkpath(folder);
    writeTubes(folder, "Bundle", -1);
    writeTubes(folder, "Tube", 2);

    double tube = 0.0, pore = 0.0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 54; ++x) {
            pore += tubeOpen(x, y, -1);
            tube += tubeOpen(x, y, 2);
        }
    char share[32];
    std::snprintf(share, sizeof share, "%.12f", tube / pore);
    const std::string dir = folder.toStdString() + '/';
    const std::string fromDrainage = "    FromFile 1\n    SaturationResultFile " + dir +
                                     "Drainage.tsr\n    SaturationMode MANUAL\n    Saturation " + share + "\n";
    const std::string permeabilityStop = "    RelativeStoppingCriterion 0\n";
    const std::string macro =
        "<Header>\n  Release 2017\n</Header>\n<Macro>\n"
        "Tessaro:LoadFile {\n  FileName Bundle.tst\n}\n" +
        capillaryPressure(3, "Drainage.tsr", false) + capillaryPressure(0, "Imbibition.tsr", true) +
        "Imbuvar:DynamicSaturation {\n  FileName DynSat.tsr\n  ContactAngle 30\n  SurfaceTension 0.07\n"
        "  Direction 5\n}\n" +
        relative("Imbuvar:RelativePermeability", fromDrainage, "RelPerm.tsr", "  Solver EJ\n", permeabilityStop) +
        relative("Imbuvar:RelativeDiffusivity", fromDrainage, "RelDiff.tsr", "", "    MirrorVolume 0\n") +
        "Tessaro:LoadFile {\n  FileName Tube.tst\n}\n" +
        relative("Imbuvar:RelativePermeability", "    FromFile 0\n    SaturationMode MANUAL\n    Saturation 0.5\n", "Tube.tsr",
                 "  Solver EJ\n", permeabilityStop) +
        "</Macro>\n";
    QFile file(folder + "/Bundle.tmc");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(macro.c_str());
    file.close();

    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                              {"-s", "Bundle.tmc"}, folder + "/settings", 280000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const char* command : {"Imbuvar:CapillaryPressure", "Imbuvar:DynamicSaturation",
                                "Imbuvar:RelativePermeability", "Imbuvar:RelativeDiffusivity"})
        EXPECT_TRUE(run.output.contains(QStringLiteral("Successfully executed %1.").arg(command)))
            << command << '\n' << run.output.toStdString();

    const testing::AppProgramRun check = testing::runPythonCheck(
        python, QStringLiteral("modules/twophase/commands/tests/bundle_results.py"), {folder}, 120000);
    EXPECT_EQ(check.exitCode, 0);
}

}  // namespace
}  // namespace tessaro
