#pragma once

#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

// Macro pieces of the desktop application's adaptive-tree commands, shared
// by the program tests that run them through the dispatcher and the real
// solver.
namespace tessaro::ramixdesktop {

inline constexpr double kPi = 3.14159265358979323846;

inline const QString kAir = QStringLiteral("    <Material00>\n      Type Fluid\n      Name Manual\n"
                                           "      <FluidProperties>\n        Density 1.2\n        Viscosity 1.8e-05\n"
                                           "      </FluidProperties>\n    </Material00>\n");
inline const QString kChosenAir = QStringLiteral("    <ChosenFluid>\n      Fluid Manual\n      Density 1.2\n"
                                                 "      Viscosity 1.8e-05\n    </ChosenFluid>\n");

// Material 1 solid.
inline QString solidMaterials()
{
    return "  <ConstituentMaterials>\n" + kAir
           + "    <Material01>\n      Type Solid\n      Name Manual\n    </Material01>\n" + kChosenAir
           + "  </ConstituentMaterials>\n";
}

// Material id a porous medium of isotropic permeability k (m^2) filled with the air.
inline QString porousMaterials(int id, double k)
{
    const QString block = QStringLiteral("Material%1").arg(id, 2, 10, QLatin1Char('0'));
    return "  <ConstituentMaterials>\n" + kAir + "    <" + block
           + ">\n      Type Porous\n      Name Manual\n      Fluid Manual\n      <FluidProperties>\n"
             "        Density 1.2\n        Viscosity 1.8e-05\n      </FluidProperties>\n      <Permeability>\n"
             "        Type Isotropic\n        Permeability "
           + QString::number(k, 'g', 17) + "\n      </Permeability>\n    </" + block + ">\n" + kChosenAir
           + "  </ConstituentMaterials>\n";
}

// One adaptive-tree command along x on threads workers; extra holds further
// "SolverData" lines.
inline QString ramixBlock(const QString& command, const QString& name, bool estimate, const QString& extra,
                          const QString& materials, int threads)
{
    return "Hydrelo:" + command + " {\n  EstimateMemory " + QString::number(int(estimate))
           + "\n  <SolverData>\n    FileName " + name
           + ".tsr\n    DirectionEnabledX 1\n    DirectionEnabledY 0\n    DirectionEnabledZ 0\n"
             "    AddInletOutlet 0\n    ExperimentIO PressureDrop\n    PressureDifference 0.02\n"
             "    NormalBcType Periodic\n    UseErrorBound true\n"
           + extra + "    <Parallelization>\n      Mode LOCAL_THREADS\n      NumberOfThreads "
           + QString::number(threads) + "\n    </Parallelization>\n  </SolverData>\n" + materials + "}\n";
}

// The refinement a user asks for to resolve the flow, not only the walls:
// three refinements of the cells whose gradients pass 5 % of the largest.
inline const QString kRefined = QStringLiteral("    ErrorBound 0.001\n    Refinement MANUAL\n"
                                               "    NumberOfRefinements 3\n    Threshold 0.05\n");

// The macro file Run.tmc of the commands in folder.
inline void writeMacro(const QString& folder, const QString& commands)
{
    QFile macro(folder + "/Run.tmc");
    EXPECT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    const QString text = "<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n" + commands + "</Macro>\n";
    macro.write(text.toUtf8());
}

// The desktop application in command-line mode on that macro, its settings
// in folder/settings.
inline testing::AppProgramRun runMacro(const QString& folder, const QString& commands, int timeoutMs)
{
    writeMacro(folder, commands);
    return testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "Run.tmc"},
                                  folder + "/settings", timeoutMs);
}

inline QString makeFolder(const char* name)
{
    const QString folder = QString::fromStdString((testing::testDir() / name).string());
    QDir().mkpath(folder);
    return folder;
}

// An nx x ny x nz structure of material 0 and the materials that solid
// gives (each a manual solid), 1 um voxels.
inline bool writeStructure(const QString& path, int nx, int ny, int nz,
                           const std::function<int(int, int, int)>& material)
{
    VG grid;
    grid.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                grid.set(x, y, z, static_cast<unsigned char>(material(x, y, z)));
    grid.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Manual");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(path);
    tst.setConstituentMaterials(materials);
    return tst.writeStructure(grid, 1e-6);
}

inline bool writeStructure(const QString& path, int n, const std::function<int(int, int, int)>& material)
{
    return writeStructure(path, n, n, n, material);
}

inline QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace tessaro::ramixdesktop
