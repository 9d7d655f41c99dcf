#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tessaro
