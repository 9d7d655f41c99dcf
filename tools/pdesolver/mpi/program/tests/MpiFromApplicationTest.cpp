#include "core/results/ResultInfo.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace tessaro {
namespace {

// The desktop application in command-line mode, offscreen, in the folder; the
// dispatcher's mpirun takes the root, oversubscription and leak-check
// settings from this environment.
QString runMacro(const QString& folder, const QString& macro, int& exitCode)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSARO_SETTINGS_DIR", folder + "/settings");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("OMPI_ALLOW_RUN_AS_ROOT", "1");
    environment.insert("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    environment.insert("OMPI_MCA_rmaps_base_oversubscribe", "1");
    environment.insert("OMP_NUM_THREADS", "1");
    // The MPI library keeps allocations past its end, which a sanitizer
    // build's leak checker would report as the solver's.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(TESSARO_APP_PROGRAM), {"-s", macro});
    EXPECT_TRUE(process.waitForFinished(280000));
    exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

void writeMacro(const QString& file, const QString& body)
{
    QFile macro(file);
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName s.tst\n}\n"
                 + body + "</Macro>\n")
                    .toUtf8());
}

QString parallelization(int processes)
{
    if (processes == 1)
        return "    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n";
    return QString("    <Parallelization>\n      Mode LOCAL_MPI\n      NumberOfProcesses %1\n"
                   "    </Parallelization>\n")
        .arg(processes);
}

// Files of the folder tree whose names end in the text.
QStringList filesEndingIn(const QString& folder, const QString& ending)
{
    QStringList found;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (file.endsWith(ending))
            found << file;
    }
    return found;
}

// 10 x 9 x 7 voxels (10 planes on 4 processes do not divide evenly), a fifth
// of them solid at random but a pore channel along x that keeps the flow open.
VG randomStructure()
{
    VG grid;
    grid.resize(10, 9, 7);
    std::mt19937 generator(55);
    std::bernoulli_distribution solid(0.2);
    for (int z = 0; z < 7; ++z)
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 10; ++x)
                grid.set(x, y, z, (y == 4 && z == 3) || (y == 2 && z == 5) ? 0 : (solid(generator) ? 1 : 0));
    grid.gatherStatistics();
    return grid;
}

class MpiFromApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("mpirun")).isEmpty())
            GTEST_SKIP() << "mpirun is not installed";
        ASSERT_TRUE(QFileInfo::exists(QFileInfo(QString::fromUtf8(TESSARO_APP_PROGRAM)).absolutePath()
                                      + "/TS2017PdeSolver64MsMpi"));
    }

    // A fresh folder holding the random structure with the given materials.
    QString folderWith(const char* name, const VolumeFileTST::MaterialList& materials)
    {
        const QString folder = QString::fromStdString((testing::testDir() / name).string());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + "/settings/MaterialDataBase");
        VolumeFileTST tst(folder + "/s.tst");
        tst.setConstituentMaterials(materials);
        EXPECT_TRUE(tst.writeStructure(randomStructure(), 1e-6));
        return folder;
    }
};

// The flow command in LOCAL_MPI mode starts the MPI solver through the
// dispatcher's "local" mode (mpirun -np N) and gives the permeability of the
// sequential run; ranks 1 to N-1 keep their own log files.
TEST_F(MpiFromApplicationTest, FlowCommandOnSeveralProcessesGivesTheSequentialPermeability)
{
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Manual");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    const QString folder = folderWith("flow", materials);
    const QString block =
        "Hydrelo:SolveDurozoZUVStokes {\n  <SolverData>\n    DirectionEnabledX 1\n    DirectionEnabledY 0\n"
        "    DirectionEnabledZ 0\n    AddInletOutlet false\n    UseResidual true\n    Residual 1e-10\n"
        "    UseTolerance false\n    UseErrorBound false\n    MaxNumberOfIterations 200000\n    FileName %1.tsr\n%2"
        "  </SolverData>\n  <ConstituentMaterials>\n    <Material00>\n      Type Fluid\n      Name Manual\n"
        "      <FluidProperties>\n        Density 1.2\n        Viscosity 1.8e-05\n      </FluidProperties>\n"
        "    </Material00>\n    <ChosenFluid>\n      Fluid Manual\n      Density 1.2\n      Viscosity 1.8e-05\n"
        "    </ChosenFluid>\n  </ConstituentMaterials>\n}\n";
    QString body;
    for (int processes : {1, 2, 4})
        body += block.arg(QString("P%1").arg(processes), parallelization(processes));
    writeMacro(folder + "/Flow.tmc", body);

    int code = -1;
    const QString output = runMacro(folder, "Flow.tmc", code);
    ASSERT_EQ(code, 0) << output.toStdString();

    double expected = 0.0;
    for (int processes : {1, 2, 4}) {
        SCOPED_TRACE(processes);
        const QString run = QString("P%1").arg(processes);
        const ResultInfo info(folder + "/" + run + ".tsr");
        ASSERT_TRUE(info.isValid()) << output.toStdString();
        SettingsMap results = info.getResultMap();
        const double permeability = results.getDouble("Permeability11");
        if (processes == 1) {
            expected = permeability;
            EXPECT_GT(expected, 0.0);
        }
        EXPECT_NEAR(permeability, expected, 1e-4 * expected);
        // Rank r > 0 logs to "<log>_p<r>.log" beside the deck; no rank beyond.
        for (int rank = 1; rank < 5; ++rank) {
            const QStringList logs = filesEndingIn(folder + "/" + run, QString("_p%1.log").arg(rank));
            EXPECT_EQ(logs.size(), rank < processes ? 1 : 0) << rank << " " << logs.join(' ').toStdString();
        }
    }
}

// One material data-base entry of a solid with an isotropic conductivity.
void writeSolid(const QString& folder, const QString& name, double conductivity)
{
    QFile file(folder + "/settings/MaterialDataBase/" + name + ".txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(QStringLiteral("<Header>\nRelease 2017\n</Header>\n<Description>\n</Description>\n<Material>\n"
                              "Type Solid\nSolid:Parameter None\nSolid:Density 1000\nThermal:Parameter None\n"
                              "Thermal:Type Isotropic\nThermal:Conductivity %1\n</Material>\n")
                   .arg(conductivity)
                   .toUtf8());
}

// The conductivity command in LOCAL_MPI mode on 4 processes runs the MPI heat
// solver through "zezizudo_parallel" and gives the sequential conductivity.
TEST_F(MpiFromApplicationTest, ConductivityCommandOnFourProcessesGivesTheSequentialConductivity)
{
    VolumeFileTST::MaterialList materials;
    materials[0].makeSolid("Glass");
    materials[1].makeSolid("Copper");
    for (std::size_t i = 2; i < materials.size(); ++i)
        materials[i].setManualSolid();
    const QString folder = folderWith("heat", materials);
    writeSolid(folder, "Glass", 2.0);
    writeSolid(folder, "Copper", 30.0);
    const QString block = "Caldovar:SolveCalorvo {\n  <SolverData>\n    UseResidual true\n    Residual 1e-12\n"
                          "    UseTolerance true\n    MaxNumberOfIterations 5000\n    DirectionEnabledX 1\n"
                          "    DirectionEnabledY 0\n    DirectionEnabledZ 0\n    FileName %1.tsr\n%2"
                          "  </SolverData>\n}\n";
    writeMacro(folder + "/Heat.tmc", block.arg("P1", parallelization(1)) + block.arg("P4", parallelization(4)));

    int code = -1;
    const QString output = runMacro(folder, "Heat.tmc", code);
    ASSERT_EQ(code, 0) << output.toStdString();
    const ResultInfo serial(folder + "/P1.tsr");
    const ResultInfo parallel(folder + "/P4.tsr");
    ASSERT_TRUE(serial.isValid() && parallel.isValid()) << output.toStdString();
    const double expected = serial.getResultMap().getDouble("Conductivity11");
    // Between the harmonic and the arithmetic mean, away from both.
    EXPECT_GT(expected, 2.5);
    EXPECT_LT(expected, 25.0);
    EXPECT_NEAR(parallel.getResultMap().getDouble("Conductivity11"), expected, 1e-6 * expected);
    EXPECT_EQ(filesEndingIn(folder + "/P4", "_p3.log").size(), 1);
}

}  // namespace
}  // namespace tessaro
