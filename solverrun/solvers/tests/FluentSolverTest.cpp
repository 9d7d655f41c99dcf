/*
 * Tests how FluentSolver turns the text report and exported field of a CFD program into flow
 * results, a conductivity and a .vap velocity file. The fixture puts a small shell script first on
 * the PATH, so the complete run needs no real program; other tests write the report or field by
 * hand and call the reading methods directly. All names are relative to the project folder, which
 * SetUp makes the current directory, and the solvers use the structure held by the shared TS
 * instance.
 */
#include "solverrun/solvers/FluentSolver.h"

#include "app/commands/CmdError.h"
#include "app/core/TS.h"
#include "core/startup/Config.h"
#include "core/TSTufLib/TufFile.h"
#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"

#include <QDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace tessaro {
namespace {

namespace fs = std::filesystem;
using tessaro::testing::testDir;
using tessaro::testing::writeFile;

// A 2 x 2 x 3 pore structure of 1 µm voxels with one solid voxel at (1, 1, 1).
// The fake CFD program prints the report and exports a field of
// p = 1, (u, v, w) = (0.1, 0.2, 0.3) in every cell of the node option.
class Fluent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config::instance();
        project = testDir() / "project";
        const fs::path bin = testDir() / "bin";
        fs::create_directories(project);
        fs::create_directories(bin);
        // The fake program's folder goes first, so that it is found before an installed program of
        // the same name.
        qputenv("PATH", QByteArray(bin.c_str()) + ':' + qgetenv("PATH"));
        auto vg = std::make_unique<VG>();
        vg->resize(2, 2, 3);
        vg->set(1, 1, 1, 1);
        vg->gatherStatistics();
        TS& core = TS::instance();
        core.setVG(std::move(vg), 1e-6);
        core.setProjectFolder(QString::fromStdString(project.string()));
        QDir::setCurrent(QString::fromStdString(project.string()));

        // The fourth argument is the journal file; without its .jou ending it gives the name of
        // the .dat export. The loops write 3 * 3 * 4 = 36 rows, one more per axis than the
        // structure has cells. The report is taken from the current directory.
        writeFile(bin / "fluent", R"(#!/usr/bin/env bash
base="${4%.jou}"
cat report.txt
echo "x,y,z,p,u,v,w" > "$base.dat"
for k in 0 1 2 3; do for j in 0 1 2; do for i in 0 1 2; do
  echo "0,$i.5e-06,$j.5e-06,$k.5e-06,1,0.1,0.2,0.3" >> "$base.dat"
done; done; done
)");
        // Without the execute permission the script could not be started.
        fs::permissions(bin / "fluent", fs::perms::owner_all);
    }

    static std::string threeTables(const char* velocityZ)
    {
        const std::string gradientTail = "p1 p2 p3 p4 p5 -1000 " + std::string(55, 'x');
        return "(display length_z)\n   3e-06\nVolume-Weighted Average\n x-velocity Net 0.001\n"
               "Volume-Weighted Average\n y-velocity Net 0.002\nVolume-Weighted Average\n z-velocity Net "
               + std::string(velocityZ) + "\nreport " + gradientTail + "\n;### output results\n";
    }

    fs::path project;
};

// The report gives 0.02 along z where 0.01 is prescribed, so the results are scaled by 0.5: x
// drops from 0.001 to 0.0005, and the pressure difference is 1000 * 3e-6 * 0.5 = 0.0015.
// Permeability z is then 0.01 * 1.84e-5 / 500 = 3.68e-10, and the resistivity 50000.
TEST_F(Fluent, ThreeTableReportRescalesToThePrescribedVelocity)
{
    writeFile(project / "report.txt", threeTables("0.02"));
    FluentSolver solver(0);
    solver.baseName = QStringLiteral("Cfd");
    solver.prescribedMeanVelocity = 0.01;
    Solver::runFluent(solver);

    const double mu = 1.84e-5;
    const double dp = 1000 * 3e-6 * 0.5;
    EXPECT_DOUBLE_EQ(solver.FlowSolver::meanVelocity[0], 0.0005);
    EXPECT_DOUBLE_EQ(solver.FlowSolver::meanVelocity[2], 0.01);
    EXPECT_DOUBLE_EQ(solver.pressureDifferenceResult, dp);
    EXPECT_DOUBLE_EQ(solver.permeability[2], 0.01 * mu / (dp / 3e-6));
    EXPECT_DOUBLE_EQ(solver.permeability[1], 0.001 * mu / (dp / 3e-6));
    EXPECT_DOUBLE_EQ(solver.flowResistivity, mu / solver.permeability[2]);

    TufFile vap(QString::fromStdString((project / "Cfd.vap").string()));
    std::FILE* stream = vap.openTyped(TufFile::readMode, "VAP1");
    ASSERT_NE(stream, nullptr) << vap.getErrorMessage();
    EXPECT_STREQ(vap.get("VoxelLength"), "1e-06,1e-06,1e-06");
    EXPECT_STREQ(vap.get("FlowDirection"), "BottomToTopZ");
    EXPECT_STREQ(vap.get("NameOfCreator"), "ExportFluent");
    EXPECT_STREQ(vap.get("Nz"), "3");
    // 12 voxels with three velocity components and one pressure each; the pressures start at 12 *
    // 3 = 36.
    std::vector<double> data(12 * 4);
    ASSERT_EQ(std::fread(data.data(), sizeof(double), data.size(), vap.seekToImage(1)), data.size());
    // Voxel (0, 0, 0): the exported velocity; pressure 1 plus dp (n - c - 1) / n.
    EXPECT_DOUBLE_EQ(data[0], 0.1);
    EXPECT_DOUBLE_EQ(data[2], 0.3);
    // Index 7, the solid voxel (1, 1, 1); its velocity and pressure must be zero although the
    // export holds values there.
    const std::size_t solid = 1 + 2 * (1 + 2 * 1);
    EXPECT_EQ(data[3 * solid + 2], 0.0);
    // Layer 0 of 3 gains two thirds of the pressure difference, 1 + 0.0015 * 2 / 3 = 1.001. Voxel
    // 8 lies in the last layer and gains nothing.
    EXPECT_DOUBLE_EQ(data[36 + 0], 1 + dp * 2 / 3);
    EXPECT_DOUBLE_EQ(data[36 + 8], 1.0);
    EXPECT_EQ(data[36 + solid], 0.0);
    vap.close();
}

// With six averages the first three are velocities and the last three permeabilities, in the
// current and in the older wording. Four averages fit no known form: the results stay 0 without an
// error about the report.
TEST_F(Fluent, ReportForms)
{
    std::string six = "Some text\n";
    for (int i = 1; i <= 6; ++i)
        six += "Volume-Weighted Average\n  quantity   Net " + std::to_string(i) + "e-3\n";
    std::string old = "The Journalfile is for Fluent 6.2\n";
    for (int i = 1; i <= 6; ++i)
        old += "Volume-weighted average = " + std::to_string(i) + ".5\n";
    std::string four;
    for (int i = 1; i <= 4; ++i)
        four += "Volume-Weighted Average\n Net 7\n";
    struct Case
    {
        std::string report;
        double velocityX;
        double permeabilityZ;
    };
    const Case cases[] = {{six, 1e-3, 6e-3}, {old, 1.5, 6.5}, {four, 0, 0}};
    for (const Case& c : cases) {
        writeFile(project / "Cfd.out", c.report);
        FluentSolver solver(0);
        solver.baseName = QStringLiteral("Cfd");
        solver.prescribedPressureDifference = 0.5;
        // A field with only a header makes the import fail after the report has been parsed, so
        // the exception is expected and the results can still be checked.
        writeFile(project / "Cfd.dat", "header\n");
        try {
            solver.readFlowReport();
        } catch (const CmdError&) {
            // The field export is too short; the report is parsed by then.
        }
        EXPECT_DOUBLE_EQ(solver.FlowSolver::meanVelocity[0], c.velocityX);
        EXPECT_DOUBLE_EQ(solver.permeability[2], c.permeabilityZ);
        EXPECT_DOUBLE_EQ(solver.pressureDifferenceResult, 0.5);
    }

    // A report without a single average is rejected as a whole, and the message names the file.
    writeFile(project / "Cfd.out", "nothing useful\n");
    FluentSolver invalid(0);
    invalid.baseName = QStringLiteral("Cfd");
    try {
        invalid.readFlowReport();
        FAIL() << "no error";
    } catch (const CmdError& error) {
        EXPECT_EQ(error.getMessage(), QStringLiteral("The results file \"Cfd.out\" is not valid."));
    }
}

TEST_F(Fluent, ConductivityReportAndFieldSize)
{
    writeFile(project / "Heat.out", "vol-avg of temperature\n  Net 2.75\n");
    FluentSolver heat(1);
    heat.baseName = QStringLiteral("Heat");
    heat.readConductivityReport();
    EXPECT_DOUBLE_EQ(heat.conductivityResult, 2.75);

    // Without the node option 12 lines fit; 13 do not.
    FluentSolver flow(0);
    flow.baseName = QStringLiteral("Field");
    // Now one row per cell is expected, 2 * 2 * 3 = 12, instead of the 36 of the node option.
    flow.periodic = false;
    std::string lines = "header\n";
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
                lines += "0," + std::to_string(i) + ".5e-06," + std::to_string(j) + ".5e-06," + std::to_string(k)
                         + ".5e-06,2,0,0,1\n";
    writeFile(project / "Field.dat", lines);
    flow.importFieldData();
    EXPECT_TRUE(fs::exists(project / "Field.vap"));
    // The extra row has the same eight fields as the others, so only the number of rows can cause
    // the error.
    writeFile(project / "Field.dat", lines + "0,0,0,0,0,0,0,0\n");
    try {
        flow.importFieldData();
        FAIL() << "no error";
    } catch (const CmdError& error) {
        EXPECT_EQ(error.getMessage(), QStringLiteral("The size of geometry in Field.dat is not right. \n"));
    }
}

TEST_F(Fluent, VelocityFileWritesTheVoxelLengthWithSixDigits)
{
    // Without the node option: 2 x 2 x 3 cells, the solid one at (1, 1, 1).
    FluentSolver solver(0);
    solver.baseName = QStringLiteral("Digits");
    solver.periodic = false;
    solver.flowDirection = 0;
    // Replaces the 1e-6 taken from the core; the header must round it to six digits, 1.23457e-06.
    solver.voxelLength = 1.23456789e-6;
    const std::size_t cells = 12;
    std::vector<double> u(cells), v(cells, 0.5), w(cells, 0.25), p(cells);
    for (std::size_t i = 0; i < cells; ++i) {
        // Every cell gets its own velocity and pressure, so a wrong order in the file would show.
        u[i] = double(i);
        p[i] = 100.0 + double(i);
    }
    solver.writeVelocityFile(u, v, w, p);

    TufFile vap(QString::fromStdString((project / "Digits.vap").string()));
    std::FILE* stream = vap.openTyped(TufFile::readMode, "VAP1");
    ASSERT_NE(stream, nullptr) << vap.getErrorMessage();
    EXPECT_STREQ(vap.get("VoxelLength"), "1.23457e-06,1.23457e-06,1.23457e-06");
    EXPECT_STREQ(vap.get("FlowDirection"), "LeftToRightX");
    EXPECT_STREQ(vap.get("EntriesOfImages"), "3,1");
    std::vector<double> data(cells * 4);
    ASSERT_EQ(std::fread(data.data(), sizeof(double), data.size(), vap.seekToImage(1)), data.size());
    // Velocities interleaved per voxel, x fastest; then the pressures.
    EXPECT_EQ(data[3 * 5 + 0], 5.0);
    EXPECT_EQ(data[3 * 5 + 1], 0.5);
    EXPECT_EQ(data[3 * 5 + 2], 0.25);
    // Voxel 7 is the solid one, yet its pressure comes back as 107: writeVelocityFile stores what
    // it is given, and solid voxels are cleared before it is called.
    EXPECT_EQ(data[3 * cells + 7], 107.0);
    vap.close();
}

}  // namespace
}  // namespace tessaro
