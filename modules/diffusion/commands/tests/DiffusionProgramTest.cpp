/*
 * Runs the diffusion commands end to end in the real application and leaves the judgement to a
 * Python script. The test builds small voxel structures, stores each one both for the program and
 * as plain bytes for Python, and writes one macro that loads them in turn and computes on them.
 * The application runs that macro in a separate process, and the script then reads the result
 * files from the same folder. Without a Python that has numpy and scipy the test is skipped.
 */
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tessaro {
namespace {

// Writes the structure as a .tst for the program and as raw bytes (x fastest)
// for the Python checks.
void writeStructure(const QString& folder, const QString& name, int nx, int ny, int nz,
                    const std::function<int(int, int, int)>& id)
{
    // Grid and bytes are filled in the same loop, so that both files describe the same voxels. The
    // raw file has one byte per voxel and no header, so the reader must know nx, ny and nz.
    VG grid;
    grid.resize(nx, ny, nz);
    std::string bytes;
    bytes.reserve(std::size_t(nx) * ny * nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                grid.set(x, y, z, static_cast<unsigned char>(id(x, y, z)));
                bytes.push_back(static_cast<char>(id(x, y, z)));
            }
    grid.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Air");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(folder + '/' + name + ".tst");
    tst.setConstituentMaterials(materials);
    // A failed assertion here leaves this helper only. The calling test goes on and is marked as
    // failed.
    ASSERT_TRUE(tst.writeStructure(grid, 1e-6));
    std::ofstream((folder + '/' + name + ".raw").toStdString(), std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

// One insulating sphere in the middle of a 24^3 cell of the given solid
// fraction: the periodic cell of a simple cubic array.
std::function<int(int, int, int)> sphereCell(double solidFraction)
{
    const double n = 24.0;
    // Solves (4/3) pi r^3 = fraction * n^3 for r. A fraction of 0.1 gives r = 6.91 voxels and 0.3
    // gives 9.97, both below half the cell, 12, so neighbouring spheres of the array do not touch.
    const double radius = std::cbrt(3.0 * solidFraction / (4.0 * M_PI)) * n;
    // Captures by value, because the returned function outlives this call and its locals.
    return [=](int x, int y, int z) {
        // Distances are taken from voxel centres. The 24 centres lie symmetrically about 12, so
        // the voxel sphere is the same along x, y and z.
        const double dx = x + 0.5 - n / 2, dy = y + 0.5 - n / 2, dz = z + 0.5 - n / 2;
        return dx * dx + dy * dy + dz * dz < radius * radius ? 1 : 0;
    };
}

// Straight fibres of radius 2.5 voxels through random points, lying mostly
// across z like a nonwoven's (porosity about 0.71).
std::vector<bool> fibres(int n)
{
    // The fixed seed repeats the same fibres on every run with one standard library. The
    // distribution's algorithm is left to the library, so another one may place them differently.
    std::mt19937 random(59);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Fibre
    {
        double p[3];
        double d[3];
    };
    std::vector<Fibre> lines;
    for (int i = 0; i < 80; ++i) {
        const double angle = 2 * M_PI * unit(random);
        // The z part lies between -0.2 and 0.2 beside a unit vector in the x-y plane, so a fibre
        // is tilted by at most about 11 degrees.
        double d[3] = {std::cos(angle), std::sin(angle), 0.4 * (unit(random) - 0.5)};
        const double norm = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A braced list is evaluated from left to right, so the random draws have a defined order.
        // Adding or moving a draw changes all the fibres after it.
        lines.push_back({{n * unit(random), n * unit(random), n * unit(random)},
                         {d[0] / norm, d[1] / norm, d[2] / norm}});
    }
    std::vector<bool> solid(std::size_t(n) * n * n, false);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                for (const Fibre& f : lines) {
                    const double r[3] = {x + 0.5 - f.p[0], y + 0.5 - f.p[1], z + 0.5 - f.p[2]};
                    const double along = r[0] * f.d[0] + r[1] * f.d[1] + r[2] * f.d[2];
                    // Pythagoras: the squared distance to the axis is |r|^2 less the squared part
                    // along the fibre, which needs d to have length 1. For r = (3, 4, 0) and d =
                    // (1, 0, 0) it is 25 - 9 = 16, above 6.25, so the voxel stays pore.
                    const double dist2 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - along * along;
                    if (dist2 < 2.5 * 2.5) {
                        solid[(std::size_t(z) * n + y) * n + x] = true;
                        break;
                    }
                }
    return solid;
}

const char* materials = "  <ConstituentMaterials>\n    <ChosenFluid>\n      Fluid Manual\n    </ChosenFluid>\n"
                        "    <Material00>\n      Type Fluid\n      Name Manual\n    </Material00>\n"
                        "    <Material01>\n      Type Solid\n      Name Manual\n    </Material01>\n"
                        "  </ConstituentMaterials>\n";

// The directions go into the block as they are, so each of their lines must end with a line break.
// The material section covers IDs 0 and 1, the two that the structures here use.
std::string laplace(const std::string& file, const std::string& directions)
{
    return "Osmivar:LaplaceDiffusion {\n  FileName " + file + "\n" + directions +
           "  UseResidual true\n  Residual 1e-10\n  Tolerance 0.0001\n  UseTolerance true\n"
           "  MaxNumberOfIterations 20000\n  MaximalSolverRunTime 1 [h]\n  RestartSaveIntervalTime 6 [h]\n"
           "  ConcentrationIn 1\n  ConcentrationOut 0\n"
           "  TangentialBcYInX Periodic\n  TangentialBcZInX Periodic\n  TangentialBcXInY Periodic\n"
           "  TangentialBcZInY Periodic\n  TangentialBcXInZ Periodic\n  TangentialBcYInZ Periodic\n"
           "  <Parallelization>\n    Mode SEQUENTIAL\n  </Parallelization>\n" +
           materials + "}\n";
}

std::string load(const std::string& name)
{
    return "Tessaro:LoadFile {\n  FileName " + name + ".tst\n}\n";
}

// The desktop application in command-line mode runs one macro of Laplace
// diffusion on plates, sphere arrays and fibres, a free-molecular walk in a
// square channel and Bosanquet's combination of the channel's two results;
// diffusion_results.py reads the result files and compares them with the
// known answers (plates: porosity and no path across; spheres:
// Hashin-Shtrikman; fibres: a scipy face-conductance solve; channel:
// Cauchy's mean chord and the square channel's Knudsen diffusivity).
TEST(DiffusionProgramTest, MacroResultsMeetTheirKnownAnswersInPython)
{
    const QString python = QStringLiteral(TESSARO_PYTHON);
    // The empty path is tested first, so that no process is started for it. A Python that cannot
    // start also returns a nonzero code and leads to the skip.
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import numpy, scipy.sparse.linalg"}) != 0)
        GTEST_SKIP() << "numpy and scipy are not available to " << TESSARO_PYTHON;
    const QString folder = QString::fromStdString((testing::testDir() / "diffusionprogram").string());
    QDir().mkpath(folder);

    writeStructure(folder, "Plates", 8, 8, 16, [](int x, int, int) { return x == 0 ? 1 : 0; });
    writeStructure(folder, "Spheres10", 24, 24, 24, sphereCell(0.1));
    writeStructure(folder, "Spheres30", 24, 24, 24, sphereCell(0.3));
    const int n = 64;
    const std::vector<bool> solid = fibres(n);
    writeStructure(folder, "Fibres", n, n, n,
                   [&](int x, int y, int z) { return solid[(std::size_t(z) * n + y) * n + x] ? 1 : 0; });
    // The walk's walls are voxel faces: a square channel of side 32, periodic
    // along z.
    writeStructure(folder, "Channel", 33, 33, 4, [](int x, int y, int) { return x == 32 || y == 32 ? 1 : 0; });

    const std::string all = "  DirectionEnabledX 1\n  DirectionEnabledY 1\n  DirectionEnabledZ 1\n";
    const std::string z = "  DirectionEnabledX 0\n  DirectionEnabledY 0\n  DirectionEnabledZ 1\n";
    const std::string dir = folder.toStdString() + '/';
    // Each load replaces the structure, so a computation must follow its own load. The channel
    // comes last because its Laplace run, walk and combination must share one structure. The
    // travel distance of 0.0096 m is 300 times the channel's side of 32 voxels of 1e-6 m.
    const std::string macro =
        "<Header>\n  Release 2017\n</Header>\n<Macro>\n" + load("Plates") +
        laplace("Plates.tsr", "  DirectionEnabledX 1\n  DirectionEnabledY 0\n  DirectionEnabledZ 1\n") +
        load("Spheres10") + laplace("Spheres10.tsr", all) + load("Spheres30") + laplace("Spheres30.tsr", all) +
        load("Fibres") + laplace("Fibres.tsr", z) + load("Channel") + laplace("Laplace.tsr", z) +
        "Osmivar:KnudsenDiffusion {\n  FileName Walk.tsr\n  NumberOfWalks 20000\n  RandomSeed 11\n"
        "  TravelDistanceMode 1\n  TravelDistance 0.0096 [m]\n  TrajectoriesFile 0\n" + materials + "}\n"
        "Osmivar:BosanquetApproximation {\n  FileName Bosanquet.tsr\n  LaplaceFileName " + dir + "Laplace.tsr\n"
        "  KnudsenFileName " + dir + "Walk.tsr\n}\n</Macro>\n";
    QFile file(folder + "/Diffusion.tmc");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(macro.c_str());
    // The macro must be flushed and closed before the other process opens it.
    file.close();

    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                              {"-s", "Diffusion.tmc"}, folder + "/settings", 280000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const char* command : {"Osmivar:LaplaceDiffusion", "Osmivar:KnudsenDiffusion", "Osmivar:BosanquetApproximation"})
        EXPECT_TRUE(run.output.contains(QStringLiteral("Successfully executed %1.").arg(command)))
            << command << '\n' << run.output.toStdString();

    const testing::AppProgramRun check = testing::runPythonCheck(
        python, QStringLiteral("modules/diffusion/commands/tests/diffusion_results.py"), {folder}, 120000);
    EXPECT_EQ(check.exitCode, 0);
}

}  // namespace
}  // namespace tessaro
