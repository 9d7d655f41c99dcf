#include "core/results/ResultInfo.h"
#include "modules/flow/commands/tests/RamixDesktopMacros.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::ramixdesktop {
namespace {

// The desktop application in command-line mode runs the adaptive-tree
// solver's commands from macros: each command writes its deck, the
// dispatcher starts the real solver, and the application reads the results
// back into its result file.

// 64^3 voxels of 1 um, periodic: straight circular fibres 6 um thick and
// 60 um long, isotropic, up to 10 % solid (material 1); a fixed seed.
const QString kFibres = QStringLiteral(
    "Nemavo:CreateTAD {\n"
    "<Domain>\nDomainMode VoxelNumber\nNX 64\nNY 64\nNZ 64\nVoxelLength 1e-06\nPeriodicX true\n"
    "PeriodicY true\nPeriodicZ true\nOverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n"
    "</Material>\n</Domain>\n"
    "MaximalTime 60\nOverlapMode AllowOverlap\nStoppingCriterion SolidVolumePercentage\n"
    "SolidVolumePercentage 10\nRandomSeed 2017\nSaveStructure false\nResultFileName Fibres.tsr\n"
    "NumberOfGenerators 1\n"
    "<Generator1>\n<Material>\nName Glass\nType Solid\n</Material>\nProbability 1\n"
    "SpecificWeight 2.58\nType ShortCircularFiberGenerator\nUseDTex false\n"
    "DiameterLengthCoupling false\nIsRounded false\n"
    "<DiameterDistribution>\nType 0\nValue 6e-06\n</DiameterDistribution>\n"
    "<LengthDistribution>\nType 0\nValue 6e-05\n</LengthDistribution>\n"
    "<OrientationDistribution>\nType Isotropic\n</OrientationDistribution>\n"
    "<CenterDistribution>\nType 0\n</CenterDistribution>\n</Generator1>\n}\n");

// The explicit-jump solver along x on the voxels, four threads, "EJ.tsr".
QString explicitJump()
{
    return QStringLiteral(
               "Hydrelo:SolveDORizize {\n  <SolverData>\n    FileName EJ.tsr\n    DirectionEnabledX 1\n"
               "    DirectionEnabledY 0\n    DirectionEnabledZ 0\n    AddInletOutlet false\n    ExperimentIO PressureDrop\n"
               "    PressureDifference 0.02\n    UseResidual true\n    Residual 1e-7\n    UseTolerance false\n"
               "    MaxNumberOfIterations 200000\n    <Parallelization>\n      Mode LOCAL_THREADS\n      NumberOfThreads 4\n"
               "    </Parallelization>\n  </SolverData>\n")
           + solidMaterials() + "}\n";
}

// The generated fibre structure along x: the adaptive tree, refined during
// the solve, and the explicit-jump solver on the voxels agree on the
// permeability within 2 %, and the tree needs fewer cells than the pore
// voxels. The run keeps its files: the settings file of the deck holds the
// solver's settings tree (golden file, with the deck's folder as @P@), and
// the solver's log ends with the log map that the application imports
// under the direction.
TEST(RamixDesktopProgramTest, FibreStructureAgreesWithTheExplicitJumpSolver)
{
    const QString folder = makeFolder("fibres");
    const testing::AppProgramRun run = runMacro(
        folder, kFibres + ramixBlock("SolveRamixStokes", "Tree", false, kRefined, solidMaterials(), 4) + explicitJump(),
        290000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    ASSERT_TRUE(run.output.contains("Successfully executed Hydrelo:SolveRamixStokes.")) << run.output.toStdString();
    ASSERT_TRUE(run.output.contains("Successfully executed Hydrelo:SolveDORizize.")) << run.output.toStdString();

    const ResultInfo tree(folder + "/Tree.tsr");
    const ResultInfo voxels(folder + "/EJ.tsr");
    ASSERT_TRUE(tree.isValid());
    ASSERT_TRUE(voxels.isValid());
    SettingsMap treeResults = tree.getResultMap();
    SettingsMap voxelResults = voxels.getResultMap();
    const double k = treeResults.getDouble("Permeability11");
    const double reference = voxelResults.getDouble("Permeability11");
    ASSERT_GT(reference, 0.0);
    EXPECT_NEAR(k, reference, 0.02 * reference);
    const double cells = treeResults.getDouble("NumberOfCellsX");
    EXPECT_GT(cells, 0.0);
    EXPECT_LT(cells, 0.9 * 64 * 64 * 64) << "fewer cells than pore voxels";
    EXPECT_FALSE(QFileInfo::exists(folder + "/Tree/error.txt"));

    const QString deckFolder = folder + "/Tree";
    QString expected = readText(QString::fromUtf8(TESSARO_SOURCE_DIR)
                                + "/modules/flow/commands/tests/data/RamixFibreSettings.xml");
    ASSERT_FALSE(expected.isEmpty());
    expected.replace("@P@", deckFolder);
    EXPECT_EQ(readText(deckFolder + "/Tree_x.xml").toStdString(), expected.toStdString());

    const QString log = readText(deckFolder + "/Tree_x.log");
    ASSERT_TRUE(log.endsWith("</LogMap>\n")) << log.right(200).toStdString();
    const QString block = log.mid(log.lastIndexOf("<LogMap>\n"));
    const auto logged = [&](const char* key) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("\n%1 +([0-9.e+-]+) ").arg(QLatin1String(key))).match(block);
        EXPECT_TRUE(m.hasMatch()) << key;
        return m.captured(1).toDouble();
    };
    SettingsMap imported = tree.getLogMap();
    EXPECT_EQ(imported.getDouble("Computation:Iterations:X"), logged("Iterations"));
    EXPECT_EQ(imported.getDouble("Computation:Iterations:X"), treeResults.getDouble("IterationsX"));
    EXPECT_EQ(imported.getDouble("Computation:NumberOfCells:X"), logged("NumberOfCells"));
    EXPECT_EQ(imported.getDouble("Computation:NumberOfCells:X"), cells);
}

// The same comparison with the preset refinement, "ENABLED": its first
// refinement grows the tree by less than its growth preset and is not
// kept, so the tree stays as the geometry built it: voxels at the fibres
// and in the open cells beside them, coarser cells between them.
TEST(RamixDesktopProgramTest, PresetRefinementOfTheFibreStructureAgreesWithTheExplicitJumpSolver)
{
    const QString folder = makeFolder("fibrespreset");
    const testing::AppProgramRun run = runMacro(
        folder,
        kFibres
            + ramixBlock("SolveRamixStokes", "Tree", false, "    ErrorBound 0.001\n    Refinement ENABLED\n",
                         solidMaterials(), 4)
            + explicitJump(),
        290000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const ResultInfo tree(folder + "/Tree.tsr");
    const ResultInfo voxels(folder + "/EJ.tsr");
    ASSERT_TRUE(tree.isValid());
    ASSERT_TRUE(voxels.isValid());
    const double reference = voxels.getResultMap().getDouble("Permeability11");
    ASSERT_GT(reference, 0.0);
    EXPECT_NEAR(tree.getResultMap().getDouble("Permeability11"), reference, 0.02 * reference);
}

// Known answers through the four commands, one macro:
// - a simple-cubic array of spheres, solid fraction 0.343 in a 32^3 unit
//   cell (R = 13.9 voxels): k = 2 R^2 / (9 phi_s K) with the published
//   periodic-array drag K = 15.4, within 2 %, on the refined tree and on
//   the regular grid;
// - a slit of H = 16 voxels between "NoSlip" walls filled with a porous
//   material of permeability K = 16 voxel^2: k = K (1 - (2 sqrt(K) / H)
//   tanh(H / (2 sqrt(K)))) within 2 % (the desktop writes the
//   resistivity file from the material);
// - Navier-Stokes and Navier-Stokes-Brinkman at Re <= 1e-3 give the
//   Stokes and Stokes-Brinkman permeabilities of the same grid within
//   0.1 %, on the sphere array in a 16^3 cell and on the slit; around the
//   spheres the flow is not parallel, so the convective terms do act.
TEST(RamixDesktopProgramTest, AnalyticFlowsThroughTheDesktopCommands)
{
    const QString folder = makeFolder("analytic");
    const int n = 32;
    const double radius = std::cbrt(3.0 * 0.343 * n * n * n / (4.0 * kPi));
    // A sphere of solid fraction 0.343 in the middle of an m^3 cell.
    const auto writeSpheres = [](const QString& path, int m) {
        const double r = std::cbrt(3.0 * 0.343 * m * m * m / (4.0 * kPi));
        return writeStructure(path, m, [&](int x, int y, int z) {
            const double dx = x + 0.5 - m / 2.0;
            const double dy = y + 0.5 - m / 2.0;
            const double dz = z + 0.5 - m / 2.0;
            return dx * dx + dy * dy + dz * dz < r * r ? 1 : 0;
        });
    };
    ASSERT_TRUE(writeSpheres(folder + "/spheres.tst", n));
    // The convection comparison on a coarser cell: Navier-Stokes needs
    // several times the Stokes sweeps.
    ASSERT_TRUE(writeSpheres(folder + "/small.tst", 16));
    const int h = 16;
    ASSERT_TRUE(writeStructure(folder + "/slit.tst", h, [](int, int, int) { return 2; }));
    const double voxel = 1e-6;
    const double porous = 16.0 * voxel * voxel;

    const QString regular = QStringLiteral("    ErrorBound 0.0001\n    GridType RegularGrid\n    Refinement DISABLED\n");
    // The through-path check is skipped for the slit: it counts a porous
    // material as passable only when its fluid is named as the chosen one,
    // which a manual fluid never is (its label gets a number).
    const QString walls = regular + "    TangentialBcYInX NoSlip\n    DoNotAnalyzeGeometry true\n";
    const QString spheres = solidMaterials();
    const QString medium = porousMaterials(2, porous);
    const int threads = 2;
    const testing::AppProgramRun run = runMacro(
        folder,
        "Tessaro:LoadFile {\n  FileName spheres.tst\n}\n"
            + ramixBlock("SolveRamixStokes", "Spheres", false, kRefined, spheres, threads)
            + ramixBlock("SolveRamixStokes", "SpheresRegular", false, regular, spheres, threads)
            + "Tessaro:LoadFile {\n  FileName small.tst\n}\n"
            + ramixBlock("SolveRamixStokes", "Small", false, regular, spheres, threads)
            + ramixBlock("SolveRamixNavierStokes", "SmallNavier", false, regular, spheres, threads)
            + "Tessaro:LoadFile {\n  FileName slit.tst\n}\n"
            + ramixBlock("SolveRamixStokesBrinkman", "Slit", false, walls, medium, threads)
            + ramixBlock("SolveRamixNavierStokesBrinkman", "SlitNavier", false, walls, medium, threads),
        290000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    const auto results = [&](const char* name) {
        const ResultInfo info(folder + "/" + name + ".tsr");
        EXPECT_TRUE(info.isValid()) << name << "\n" << run.output.toStdString();
        return info.getResultMap();
    };
    const double published = 2.0 * radius * radius / (9.0 * 0.343 * 15.4) * voxel * voxel;
    const double s = std::sqrt(porous) / (h * voxel);
    const double brinkman = porous * (1.0 - 2.0 * s * std::tanh(1.0 / (2.0 * s)));
    struct Known
    {
        const char* name;
        double k;
    };
    for (const Known& c : {Known{"Spheres", published}, Known{"SpheresRegular", published}, Known{"Slit", brinkman}}) {
        SCOPED_TRACE(c.name);
        SettingsMap r = results(c.name);
        EXPECT_NEAR(r.getDouble("Permeability11"), c.k, 0.02 * c.k);
        EXPECT_LT(std::abs(r.getDouble("Permeability21")), 1e-3 * c.k) << "no cross flow by symmetry";
    }
    for (const auto& [stokes, navier] : {std::pair{"Small", "SmallNavier"}, std::pair{"Slit", "SlitNavier"}}) {
        SCOPED_TRACE(navier);
        SettingsMap a = results(stokes);
        SettingsMap b = results(navier);
        ASSERT_TRUE(b.contains("ReynoldsNumberX"));
        EXPECT_LE(b.getDouble("ReynoldsNumberX"), 1e-3);
        EXPECT_GT(b.getDouble("ReynoldsNumberX"), 0.0);
        const double k = a.getDouble("Permeability11");
        EXPECT_NEAR(b.getDouble("Permeability11"), k, 1e-3 * k);
    }
}

// Estimate-only runs on the fibre structure, four threads, with and without
// the Brinkman term (the fibres then a porous medium whose resistivity file
// the desktop writes): each solver run prints, in order, the banner, the
// deck, the thread line, the equation, the partitions, the domain, the tree
// building and its level lines, whose counts add up to the last node count,
// and the estimates; its output ends with the log map. The disk need is
// (64^3 + 256) x 16 bytes = 4100 KB, the solve memory 1.1 times the log
// map's total estimate, and the application reports both. The run leaves
// no result and no error file.
TEST(RamixDesktopProgramTest, EstimateRunsReportTheSolversFigures)
{
    const QString folder = makeFolder("estimates");
    const testing::AppProgramRun run =
        runMacro(folder,
                 kFibres + ramixBlock("SolveRamixStokes", "Stokes", true, kRefined, solidMaterials(), 4)
                     + ramixBlock("SolveRamixStokesBrinkman", "Brinkman", true, kRefined, porousMaterials(1, 1e-13), 4),
                 290000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QStringList solverRuns = run.output.split("Ramix-Solver [");
    ASSERT_EQ(solverRuns.size(), 3) << run.output.toStdString();

    struct Case
    {
        const char* name;
        const char* equation;
    };
    double stokesCells = 0.0;
    for (const Case& c : {Case{"Stokes", "Equation Stokes"}, Case{"Brinkman", "Equation Stokes-Brinkman"}}) {
        SCOPED_TRACE(c.name);
        const QString text = solverRuns[c.name == std::string("Stokes") ? 1 : 2];
        const QStringList lines = text.split('\n');
        ASSERT_GT(lines.size(), 8);
        EXPECT_TRUE(lines[0].endsWith("] Tessaro")) << lines[0].toStdString();
        EXPECT_EQ(lines[1], QString("execute %1_x.pde").arg(c.name));
        EXPECT_EQ(lines[2], "Maximal_Number_of_Threads \t4");
        EXPECT_EQ(lines[3], c.equation);
        EXPECT_EQ(lines[4], "parallel_domain (0,0,0)(4,4,4)");
        const auto at = [&](const QString& line) { return lines.indexOf(line); };
        const qsizetype domain = at("domain (0,0,0)(64,64,64)");
        const qsizetype level0 = at("Level 0 \t1");
        const qsizetype disk = at("###EstimatedDiskSpace### 4100 KB");
        const qsizetype logMap = at("<LogMap>");
        EXPECT_GT(domain, 4);
        EXPECT_GT(level0, domain);
        EXPECT_GT(disk, level0 + 6);
        EXPECT_GT(logMap, disk);
        ASSERT_GT(level0, 0) << text.toStdString();
        double lastNodes = 0.0;
        for (qsizetype i = domain; i < level0; ++i)
            if (lines[i].startsWith("Number_of_Nodes "))
                lastNodes = lines[i].mid(16).toDouble();
        double nodes = 0.0;
        for (int l = 0; l <= 6; ++l) {
            const QString head = QString("Level %1 \t").arg(l);
            ASSERT_TRUE(lines[level0 + l].startsWith(head)) << lines[level0 + l].toStdString();
            nodes += lines[level0 + l].mid(head.size()).toDouble();
        }
        EXPECT_EQ(nodes, lastNodes);

        // The log map closes the solver's output; the application's report follows.
        const qsizetype logEnd = at("</LogMap>");
        ASSERT_GT(logEnd, logMap);
        EXPECT_TRUE(lines[logEnd + 1].isEmpty());
        const QString block = lines.mid(logMap, logEnd - logMap + 1).join('\n');
        const auto number = [](const QString& from, const QString& pattern) {
            const QRegularExpressionMatch m = QRegularExpression(pattern).match(from);
            EXPECT_TRUE(m.hasMatch()) << pattern.toStdString();
            return m.captured(1).toDouble();
        };
        const double total = number(block, "\nMemory:TotalEstimate +([0-9.]+) +\\[KB\\]");
        const double memory = number(text, "###EstimatedMemoryRequirement### (\\d+) KB");
        EXPECT_EQ(memory, std::floor(1.1 * total));
        const double cells = number(block, "\nNumberOfCells +(\\d+) ");
        if (stokesCells == 0.0)
            stokesCells = cells;
        else
            EXPECT_GT(cells, stokesCells) << "the porous fibres hold cells of their own";
        EXPECT_NEAR(number(text, "Solver Estimate</td>\n<td align=right>([0-9.]+) MB"), memory / 1024, 0.005);
        EXPECT_NEAR(number(text.mid(text.indexOf("Disk-Space:")), "<td>Estimate</td>\n<td align=right>([0-9.]+) MB"),
                    4100.0 / 1024, 0.005);
        EXPECT_TRUE(text.contains(QString("Successfully executed Hydrelo:SolveRamix%1.")
                                      .arg(c.name == std::string("Stokes") ? "Stokes" : "StokesBrinkman")));
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + c.name + ".tsr"));
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + c.name));
    }
    EXPECT_TRUE(QDir(folder).entryList({"error.txt"}, QDir::Files).isEmpty());
}

// A deck the solver refuses: its message reaches "error.txt" and the
// application shows exactly that text as the command's error, after the
// solver's own console line; the run fails and leaves no permeability.
TEST(RamixDesktopProgramTest, ARefusedDeckShowsTheSolversErrorFileAsTheCommandsError)
{
    const QString folder = makeFolder("refused");
    ASSERT_TRUE(writeStructure(folder + "/open.tst", 16, [](int, int y, int) { return y < 4 ? 1 : 0; }));
    QString block = ramixBlock("SolveRamixStokes", "Refused", false, kRefined, solidMaterials(), 1);
    block.replace("PressureDifference 0.02", "PressureDifference 0");
    const testing::AppProgramRun run =
        runMacro(folder, "Tessaro:LoadFile {\n  FileName open.tst\n}\n" + block, 120000);
    EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
    const QString text = run.output;
    const auto console = text.indexOf("Error: PressureDrop must not be zero!");
    const auto failure = text.indexOf("Failure while executing Hydrelo:SolveRamixStokes:");
    ASSERT_GE(console, 0) << text.toStdString();
    ASSERT_GT(failure, console) << text.toStdString();
    EXPECT_TRUE(text.indexOf(QRegularExpression("Error description:\\s*\\n\\s*PressureDrop must not be zero\\s*\\n"),
                             failure) > failure)
        << text.toStdString();
    EXPECT_FALSE(text.contains("Successfully executed Hydrelo:SolveRamixStokes."));
    // The application keeps the solver's file as error.old once it has shown it.
    EXPECT_EQ(readText(folder + "/Refused/error.old"), "PressureDrop must not be zero");
    EXPECT_FALSE(QFileInfo::exists(folder + "/Refused/error.txt"));
    const ResultInfo result(folder + "/Refused.tsr");
    EXPECT_FALSE(result.isValid() && result.getResultMap().contains("Permeability11"));
}

}  // namespace
}  // namespace tessaro::ramixdesktop
