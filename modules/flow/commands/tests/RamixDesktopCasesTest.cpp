#include "core/results/ResultInfo.h"
#include "modules/flow/commands/tests/RamixDesktopMacros.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace tessaro::ramixdesktop::cases {
namespace {

// Known flows and the failures a user meets, each run by the desktop
// application from a macro: it loads a generated structure, its command
// writes the deck, the dispatcher starts the real solver, and the test
// reads the command's result file.

constexpr double kVoxel = 1e-6;

SettingsMap resultMap(const QString& folder, const QString& name)
{
    const ResultInfo info(folder + "/" + name + ".tsr");
    EXPECT_TRUE(info.isValid()) << name.toStdString();
    return info.getResultMap();
}

// The macro command that writes the expert settings file, which the
// adaptive-tree command reads just before it runs: values under its name.
QString expertSettings(const QString& command, const std::vector<std::pair<QString, QString>>& values)
{
    QString text = "Tessaro:SetExpertSettings {\n  NumberOfParameters " + QString::number(values.size()) + "\n";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += QStringLiteral("  Key%1 Hydrelo:%2:%3\n  Value%1 %4\n")
                    .arg(i + 1)
                    .arg(command, values[i].first, values[i].second);
    return text + "}\n";
}

// A regular grid to a tight error bound: the discrete answer of the voxels.
const QString kRegular = QStringLiteral("    ErrorBound 0.0001\n    GridType RegularGrid\n    Refinement DISABLED\n");

// Plane Poiseuille flow along x between "NoSlip" sides across y, periodic
// along z: a gap of h = 32 voxels, 4 voxels along the flow and along z.
// All pore, so phi = 1 and k = h^2/12; the scheme puts the wall half a cell
// beyond the face velocities, which gives (h^2 + 2)/12, 0.2 % above. The
// expert settings select both block forms and both index widths (the deck
// of each run holds them); the four runs give the same permeability.
TEST(RamixDesktopCasesTest, SlitBetweenNoSlipSidesGivesThePlatePermeabilityForEveryBlockFormAndIndexWidth)
{
    const QString folder = makeFolder("slit");
    const int h = 32;
    ASSERT_TRUE(writeStructure(folder + "/slit.tst", 4, h, 4, [](int, int, int) { return 0; }));
    struct Variant
    {
        const char* name;
        const char* sparse;
        const char* longIndex;
    };
    const Variant variants[] = {
        {"FullShort", "0", "0"}, {"SparseShort", "1", "0"}, {"FullLong", "0", "1"}, {"SparseLong", "1", "1"}};
    QString macro = "Tessaro:LoadFile {\n  FileName slit.tst\n}\n";
    for (const Variant& v : variants)
        macro += expertSettings("SolveRamixStokes", {{"UseSparseBlocks", v.sparse}, {"UseLongIndex", v.longIndex}})
                 + ramixBlock("SolveRamixStokes", v.name, false, kRegular + "    TangentialBcYInX NoSlip\n",
                              solidMaterials(), 2);
    const testing::AppProgramRun run = runMacro(folder, macro, 280000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    const double plates = h * h / 12.0 * kVoxel * kVoxel;
    const double discrete = (h * h + 2) / 12.0 * kVoxel * kVoxel;
    double first = 0.0;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        const QString deck = readText(folder + "/" + v.name + "/" + v.name + "_x.pde");
        EXPECT_TRUE(deck.contains(QRegularExpression(QStringLiteral("\nUseSparseBlocks +%1\n").arg(v.sparse))))
            << deck.toStdString();
        EXPECT_TRUE(deck.contains(QRegularExpression(QStringLiteral("\nUseLongIndex +%1\n").arg(v.longIndex))))
            << deck.toStdString();
        SettingsMap r = resultMap(folder, v.name);
        const double k = r.getDouble("Permeability11");
        EXPECT_NEAR(k, plates, 0.01 * plates);
        EXPECT_NEAR(k, discrete, 1e-3 * discrete);
        EXPECT_LT(std::abs(r.getDouble("Permeability21")), 1e-3 * k);
        EXPECT_LT(std::abs(r.getDouble("Permeability31")), 1e-3 * k);
        if (first == 0.0)
            first = k;
        EXPECT_NEAR(k, first, 1e-3 * first) << "the block forms and index widths agree";
    }
}

// Flow along x through a square duct of side a = 32 voxels, "NoSlip" across
// y and z, 4 voxels along the flow: k = phi (a^2/12) (1 - (192/pi^5) sum over
// odd n of tanh(n pi/2)/n^5) with phi = 1, within 2 %.
TEST(RamixDesktopCasesTest, SquareDuctGivesItsSeriesPermeability)
{
    const QString folder = makeFolder("duct");
    const int a = 32;
    ASSERT_TRUE(writeStructure(folder + "/duct.tst", 4, a, a, [](int, int, int) { return 0; }));
    const testing::AppProgramRun run =
        runMacro(folder,
                 "Tessaro:LoadFile {\n  FileName duct.tst\n}\n"
                     + ramixBlock("SolveRamixStokes", "Duct", false,
                                  kRegular + "    TangentialBcYInX NoSlip\n    TangentialBcZInX NoSlip\n",
                                  solidMaterials(), 2),
                 280000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    double sum = 0.0;
    for (int n = 1; n < 200; n += 2)
        sum += std::tanh(n * kPi / 2.0) / std::pow(n, 5);
    const double series = a * a / 12.0 * (1.0 - 192.0 / std::pow(kPi, 5) * sum) * kVoxel * kVoxel;
    EXPECT_NEAR(series / (a * a * kVoxel * kVoxel), 0.03514, 1e-5) << "the series itself";
    SettingsMap r = resultMap(folder, "Duct");
    const double k = r.getDouble("Permeability11");
    EXPECT_NEAR(k, series, 0.02 * series);
    EXPECT_LT(std::abs(r.getDouble("Permeability21")), 1e-3 * k);
    EXPECT_LT(std::abs(r.getDouble("Permeability31")), 1e-3 * k);
}

// A simple-cubic array of spheres at solid fraction 0.125 in a 32^3 unit
// cell (R = 9.93 voxels): k = 2 R^2 / (9 phi_s K) with the published
// periodic-array drag K = 4.292, within 2 %, on the refined tree and on the
// regular grid; no cross flow by symmetry.
TEST(RamixDesktopCasesTest, DiluteSphereArrayGivesThePublishedDrag)
{
    const QString folder = makeFolder("dilute");
    const int n = 32;
    const double solid = 0.125;
    const double radius = std::cbrt(3.0 * solid * n * n * n / (4.0 * kPi));
    ASSERT_TRUE(writeStructure(folder + "/spheres.tst", n, [&](int x, int y, int z) {
        const double dx = x + 0.5 - n / 2.0;
        const double dy = y + 0.5 - n / 2.0;
        const double dz = z + 0.5 - n / 2.0;
        return dx * dx + dy * dy + dz * dz < radius * radius ? 1 : 0;
    }));
    const testing::AppProgramRun run =
        runMacro(folder,
                 "Tessaro:LoadFile {\n  FileName spheres.tst\n}\n"
                     + ramixBlock("SolveRamixStokes", "Refined", false, kRefined, solidMaterials(), 2)
                     + ramixBlock("SolveRamixStokes", "Regular", false, kRegular, solidMaterials(), 2),
                 280000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const double published = 2.0 * radius * radius / (9.0 * solid * 4.292) * kVoxel * kVoxel;
    for (const char* name : {"Refined", "Regular"}) {
        SCOPED_TRACE(name);
        SettingsMap r = resultMap(folder, name);
        const double k = r.getDouble("Permeability11");
        EXPECT_NEAR(k, published, 0.02 * published);
        EXPECT_LT(std::abs(r.getDouble("Permeability21")), 1e-3 * k);
        EXPECT_LT(std::abs(r.getDouble("Permeability31")), 1e-3 * k);
    }
}

// The value of a key line of the solver's result key file (from column 41).
QString keyFileValue(const QString& text, const QString& key)
{
    for (const QString& line : text.split('\n'))
        if (line.startsWith(key + ' '))
            return line.mid(40).trimmed();
    return QString();
}

// The unshare options under which this process may mount a tmpfs in a
// mount namespace of its own: plain as root, through a user namespace
// otherwise; empty when neither is allowed here.
QStringList mountNamespaceOptions(const QString& probeFolder)
{
    QDir().mkpath(probeFolder);
    for (const QStringList& options :
         {QStringList{"--mount"}, QStringList{"--user", "--map-root-user", "--mount"}}) {
        QProcess probe;
        probe.start("unshare", options + QStringList{"sh", "-c", "mount -t tmpfs -o size=64k none \"$1\"", "sh",
                                                       probeFolder});
        if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return options;
    }
    return {};
}

// The desktop application on the macro staged in folder/staged, run inside
// a mount namespace of its own in folder/run, a tmpfs of sizeKB: the staged
// files are copied in (the tmpfs hides what the mount point held), the
// application starts in the background ($app) while the shell lines of
// meanwhile run, and the folder is copied to folder/out before the
// namespace ends. Settings stay outside the tmpfs.
testing::AppProgramRun runOnTmpfs(const QString& folder, const QStringList& unshare, int sizeKB,
                                  const QString& meanwhile)
{
    const QString script = QStringLiteral("mount -t tmpfs -o size=%1k none \"$1\" || exit 97\n"
                                          "cp -a \"$2\"/. \"$1\"/ || exit 98\n"
                                          "cd \"$1\" || exit 99\n"
                                          "\"$4\" -s Run.tmc &\n"
                                          "app=$!\n")
                               .arg(sizeKB)
                           + meanwhile
                           + QStringLiteral("wait $app\n"
                                            "code=$?\n"
                                            "rm -f filler\n"
                                            "cp -a \"$1\"/. \"$3\"/\n"
                                            "exit $code\n");
    QDir().mkpath(folder + "/run");
    QDir().mkpath(folder + "/out");
    return testing::runAppProgram("unshare", folder,
                                  unshare
                                      + QStringList{"sh", "-c", script, "sh", folder + "/run", folder + "/staged",
                                                    folder + "/out", QString::fromUtf8(TESSARO_APP_PROGRAM)},
                                  folder + "/settings", 280000);
}

// The slit of 32^3 voxels on the regular grid, staged for runOnTmpfs; its
// velocity/pressure file takes 32^3 x 16 + 2048 bytes = 514 KB.
QString stageDiskSlit(const QString& folder)
{
    const QString staged = folder + "/staged";
    QDir().mkpath(staged);
    EXPECT_TRUE(writeStructure(staged + "/slit.tst", 32, [](int, int, int) { return 0; }));
    writeMacro(staged, "Tessaro:LoadFile {\n  FileName slit.tst\n}\n"
                           + ramixBlock("SolveRamixStokes", "Vap", false, kRegular + "    TangentialBcYInX NoSlip\n",
                                        solidMaterials(), 2));
    return staged;
}

// A tmpfs of 256 KB cannot take the field file from the start: the solver
// refuses the run before it builds the tree (it asks for (32^3 + 256) x 16
// bytes), and the command fails with that text.
TEST(RamixDesktopCasesTest, TooLittleDiskAtTheStartRefusesTheRun)
{
    const QString folder = makeFolder("diskstart");
    const QStringList unshare = mountNamespaceOptions(folder + "/probe");
    if (unshare.isEmpty())
        GTEST_SKIP() << "no mount namespace with a tmpfs may be made here (unshare --mount refused)";
    stageDiskSlit(folder);
    const testing::AppProgramRun run = runOnTmpfs(folder, unshare, 256, QString());
    EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
    const qsizetype failure = run.output.indexOf("Failure while executing Hydrelo:SolveRamixStokes:");
    ASSERT_GE(failure, 0) << run.output.toStdString();
    EXPECT_GT(run.output.indexOf("Computation not feasible due to lack of disk space", failure), failure)
        << run.output.toStdString();
    EXPECT_EQ(readText(folder + "/out/Vap/error.old"), "Computation not feasible due to lack of disk space");
    EXPECT_FALSE(QFileInfo::exists(folder + "/out/Vap/Vap_x.vap"));
    const ResultInfo info(folder + "/out/Vap.tsr");
    EXPECT_FALSE(info.isValid() && info.getResultMap().contains("Permeability11"));
}

// The start passes (a tmpfs of 2 MB), then, once the solver iterates,
// another program takes all but 256 KB: the structure, the deck, the log
// and both result files still fit, the field file does not. The solver's
// disk check refuses it with a warning and goes on: its key file holds the
// permeability and "VolumeFieldNotSaved" 2, the run ends normally, and the
// desktop imports both and adds its disk warning to the report.
TEST(RamixDesktopCasesTest, DiskFilledDuringTheSolveLeavesOutTheFieldFileWithAWarning)
{
    const QString folder = makeFolder("diskfull");
    const QStringList unshare = mountNamespaceOptions(folder + "/probe");
    if (unshare.isEmpty())
        GTEST_SKIP() << "no mount namespace with a tmpfs may be made here (unshare --mount refused)";
    stageDiskSlit(folder);
    const testing::AppProgramRun run = runOnTmpfs(
        folder, unshare, 2048,
        "while kill -0 $app 2>/dev/null && ! grep -qs 'Ramix it' Vap/Vap_x.log; do sleep 0.05; done\n"
        "dd if=/dev/zero of=filler bs=1024 count=$(($(df -k --output=avail . | tail -1) - 256)) 2>/dev/null\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString out = folder + "/out";
    EXPECT_TRUE(run.output.contains("Warning: Not enough disk space available to write Vap_x.vap!"))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Successfully executed Hydrelo:SolveRamixStokes.")) << run.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + "/Vap/Vap_x.vap")) << "the disk was filled only after the file was written";
    EXPECT_TRUE(readText(out + "/Vap/warning.txt").contains("Not enough disk space available to write Vap_x.vap"));

    const int h = 32;
    const double discrete = (h * h + 2) / 12.0 * kVoxel * kVoxel;
    const QString keys = readText(out + "/Vap/Vap_x.txt");
    EXPECT_EQ(keyFileValue(keys, "VolumeFieldNotSaved"), "2") << keys.toStdString();
    EXPECT_NEAR(keyFileValue(keys, "PhysicalFlowPermeabilitiesX").toDouble(), discrete, 1e-3 * discrete);

    const ResultInfo info(out + "/Vap.tsr");
    ASSERT_TRUE(info.isValid()) << run.output.toStdString();
    SettingsMap r = info.getResultMap();
    EXPECT_NEAR(r.getDouble("Permeability11"), discrete, 1e-3 * discrete);
    EXPECT_EQ(r.getInt("VolumeFieldNotSavedX"), 2);
    EXPECT_TRUE(info.getInfoPage().contains("!!! Volume field .vap file is not written due to not enough disk !!!"))
        << info.getInfoPage().toStdString();
}

// The desktop application started on a macro whose solve only a stop file
// can end (no error bound, an iteration limit out of reach); the test
// writes "stop" into the deck's folder once the solver iterates. The solver
// removes the file, ends without any result action (no result keys, no
// field file) and exits normally; its results file holds only the
// convergence history written while it iterated. The desktop must not read
// that as a permeability of 0: the command fails with the text that the
// solver wrote no results, reports no success, and its result file holds
// no permeability and says the run is unfinished. The deck, structure and
// log of the run stay.
TEST(RamixDesktopCasesTest, AStopFileEndsTheSolveWithoutResultsAndTheCommandFails)
{
    const QString folder = makeFolder("stop");
    const int n = 32;
    ASSERT_TRUE(writeStructure(folder + "/slit.tst", n, [](int, int, int) { return 0; }));
    QString block =
        ramixBlock("SolveRamixStokes", "Stop", false, kRegular + "    TangentialBcYInX NoSlip\n", solidMaterials(), 2);
    block.replace("UseErrorBound true",
                  "UseErrorBound false\n    UseMaxIterations true\n    MaxNumberOfIterations 1000000000");
    writeMacro(folder, "Tessaro:LoadFile {\n  FileName slit.tst\n}\n" + block);

    QProcess app;
    testing::startAppProgram(app, QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "Run.tmc"},
                             folder + "/settings");
    ASSERT_TRUE(app.waitForStarted());
    const QString deck = folder + "/Stop";
    QString output;
    QElapsedTimer clock;
    clock.start();
    // Its iteration lines reach the console and the log.
    while (!output.contains("Ramix it") && !readText(deck + "/Stop_x.log").contains("Ramix it")
           && app.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        app.waitForReadyRead(200);
        output += QString::fromUtf8(app.readAll());
    }
    ASSERT_NE(app.state(), QProcess::NotRunning) << "ended before the stop:\n" << output.toStdString();
    {
        QFile stop(deck + "/stop");
        ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    }
    const bool ended = app.waitForFinished(120000);
    output += QString::fromUtf8(app.readAll());
    if (!ended) {
        app.kill();
        app.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the stop file did not end the run:\n" << output.toStdString();
    ASSERT_EQ(app.exitStatus(), QProcess::NormalExit);

    EXPECT_TRUE(output.contains("Stopfile found! Exiting gracefully ..")) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(deck + "/stop")) << "the solver removes the file it has seen";
    // The criteria's history is all the solver's results file holds.
    const QString history = readText(deck + "/Stop_x.txt");
    EXPECT_TRUE(history.startsWith("ConvergenceNames")) << history.toStdString();
    EXPECT_FALSE(history.contains("PhysicalFlowPermeabilitiesX")) << "no result key file after a stop";
    EXPECT_FALSE(history.contains("VolumeFieldNotSaved"));
    EXPECT_FALSE(QFileInfo::exists(deck + "/Stop_x.vap")) << "no field file after a stop";
    for (const char* kept : {"/Stop_x.pde", "/Stop_x.tst", "/Stop_x.log"})
        EXPECT_TRUE(QFileInfo::exists(deck + kept)) << kept;

    EXPECT_NE(app.exitCode(), 0) << output.toStdString();
    EXPECT_FALSE(output.contains("Successfully executed Hydrelo:SolveRamixStokes.")) << output.toStdString();
    const qsizetype failure = output.indexOf("Failure while executing Hydrelo:SolveRamixStokes:");
    ASSERT_GE(failure, 0) << output.toStdString();
    EXPECT_GT(output.indexOf("The solver wrote no results into 'Stop_x.txt': the run was stopped or ended early.",
                             failure),
              failure)
        << output.toStdString();
    const ResultInfo info(folder + "/Stop.tsr");
    ASSERT_TRUE(info.isValid());
    EXPECT_FALSE(info.getResultMap().contains("Permeability11"));
    EXPECT_TRUE(info.getInfoPage().startsWith("Solver run unfinished")) << info.getInfoPage().toStdString();
}

}  // namespace
}  // namespace tessaro::ramixdesktop::cases
