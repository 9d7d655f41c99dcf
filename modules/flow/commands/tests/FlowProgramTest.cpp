#include "core/results/ResultInfo.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The desktop application in command-line mode: a macro loads a plates
// structure (gaps of 12 voxels, period 13) and runs both flow commands through
// the dispatcher and the console solver. Along the plates the permeability
// is that of plane Poiseuille flow, phi h^2 a^2 / 12; across them no path.
TEST(FlowProgramTest, MacroRunsBothFlowSolversOnAPlatesStructure)
{
    const QString folder = QString::fromStdString((testing::testDir() / "plates").string());
    QDir().mkpath(folder);
    const int h = 12;
    const double a = 2e-6;
    VG plates;
    plates.resize(4, 4, h + 1);
    for (int z = 0; z <= h; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                plates.set(x, y, z, z == h ? 1 : 0);
    plates.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Manual");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(folder + "/plates.tst");
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(plates, a));

    const QString solverData =
        "  <SolverData>\n    DirectionEnabledX 1\n    DirectionEnabledY 1\n    DirectionEnabledZ 1\n"
        "    AddInletOutlet false\n    UseResidual true\n    Residual 1e-9\n    UseTolerance false\n"
        "    MaxNumberOfIterations 200000\n    FileName %1.tsr\n%2    <Parallelization>\n      Mode SEQUENTIAL\n"
        "    </Parallelization>\n  </SolverData>\n"
        "  <ConstituentMaterials>\n    <Material00>\n      Type Fluid\n      Name Manual\n"
        "      <FluidProperties>\n        Density 1.2\n        Viscosity 1.8e-05\n      </FluidProperties>\n"
        "    </Material00>\n    <ChosenFluid>\n      Fluid Manual\n      Density 1.2\n      Viscosity 1.8e-05\n"
        "    </ChosenFluid>\n  </ConstituentMaterials>\n";
    QFile macro(folder + "/Plates.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName plates.tst\n}\n"
                 "Hydrelo:SolveDORizize {\n"
                 + solverData.arg("EJ", "")
                 + "}\nHydrelo:SolveDurozoZUVStokes {\n" + solverData.arg("DZ", "    UseErrorBound false\n") + "}\n</Macro>\n")
                    .toUtf8());
    macro.close();

    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "Plates.tmc"}, folder + "/settings", 240000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Successfully executed Hydrelo:SolveDORizize.")) << run.output.toStdString();

    const double expected = double(h) / (h + 1) * h * h * a * a / 12.0;
    for (const char* name : {"EJ", "DZ"}) {
        SCOPED_TRACE(name);
        const ResultInfo info(folder + "/" + name + ".tsr");
        ASSERT_TRUE(info.isValid()) << run.output.toStdString();
        SettingsMap results = info.getResultMap();
        EXPECT_NEAR(results.getDouble("Permeability11"), expected, 0.02 * expected);
        EXPECT_NEAR(results.getDouble("Permeability22"), expected, 0.02 * expected);
        EXPECT_EQ(results.getInt("FlowPossibleZ"), 0);
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + name + "/" + name + "_z.pde"));
    }
}

}  // namespace
}  // namespace tessaro
