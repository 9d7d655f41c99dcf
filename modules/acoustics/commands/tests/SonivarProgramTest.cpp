#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

namespace tessaro {
namespace {

// The desktop application in command-line mode runs both absorber models on
// slit pores (plates normal to x, gap w = 12 voxels of 10 µm, so that a
// 25 mm layer absorbs across the audible band); acoustics_results.py reads
// the result files and compares them with the exact slit values
// (sigma = 12 mu / (phi w^2), alpha_inf = 1, alpha_0 = 6/5, Lambda = Lambda'
// = w) and the Johnson-Champoux-Allard absorption of the layer from the
// command's five parameters with the one from the exact values. The slits
// are 256 voxels long: the solver averages the squared velocity over its
// 16-voxel inflow layer too, which pulls alpha_0 below 6/5 by 1.4 % here.
TEST(SonivarProgramTest, SlitPoreParametersAndTheirAbsorptionMeetTheExactValuesInPython)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import numpy"}) != 0)
        GTEST_SKIP() << "numpy is not available to " << TESSARO_PYTHON;
    const QString folder = QString::fromStdString((testing::testDir() / "sonivarprogram").string());
    QDir().mkpath(folder);
    const int w = 12;
    VG slits;
    slits.resize(w + 1, 2, 512);
    for (int z = 0; z < slits.nz(); ++z)
        for (int y = 0; y < slits.ny(); ++y)
            for (int x = 0; x <= w; ++x)
                slits.set(x, y, z, x == 0 ? 1 : 0);
    slits.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Air");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(folder + "/slits.tst");
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(slits, 1e-5));

    const auto block = [](const char* command, const char* file) {
        return std::string(command) + " {\n  <FlowSolverData>\n    <Parallelization>\n      Mode SEQUENTIAL\n"
               "    </Parallelization>\n    UseResidual false\n    Tolerance 1e-5\n    UseTolerance true\n"
               "    MaxNumberOfIterations 20000\n    MaximalSolverRunTime 1\n    RestartSaveIntervalTime 6\n"
               "    DirectionEnabledZ 1\n    FileName " + file + "\n  </FlowSolverData>\n"
               "  <ConstituentMaterials>\n    Temperature 293.15\n    <Material00>\n      Type Fluid\n"
               "      Name Manual\n      <FluidProperties>\n        Density 1.2\n        Viscosity 1.8e-5\n"
               "      </FluidProperties>\n    </Material00>\n    <Material01>\n      Type Solid\n"
               "      Name Manual\n    </Material01>\n    <ChosenFluid>\n      Fluid Manual\n      Density 1.2\n"
               "      Viscosity 1.8e-5\n    </ChosenFluid>\n  </ConstituentMaterials>\n}\n";
    };
    QFile macro(folder + "/Sonivar.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:LoadFile {\n  FileName slits.tst\n}\n" +
                 block("Sonivar:AllardJohnson", "AJ.tsr") + block("Sonivar:DelaneyBazley", "DB.tsr") + "</Macro>\n")
                    .c_str());
    macro.close();

    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                              {"-s", "Sonivar.tmc"}, folder + "/settings", 280000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const char* command : {"Sonivar:AllardJohnson", "Sonivar:DelaneyBazley"})
        EXPECT_TRUE(run.output.contains(QStringLiteral("Successfully executed %1.").arg(command)))
            << command << '\n' << run.output.toStdString();

    const testing::AppProgramRun check = testing::runPythonCheck(
        python, QStringLiteral("modules/acoustics/commands/tests/acoustics_results.py"),
        {folder, QString::number(w)}, 60000);
    EXPECT_EQ(check.exitCode, 0);
}

}  // namespace
}  // namespace tessaro
