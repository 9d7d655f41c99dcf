/*
 * Starts the built desktop application as a separate process on a macro and checks its output, its
 * exit code and the files it leaves. Each test works in its own folder, which holds the macro, the
 * settings and the results, so the user's settings stay out of play. The first test shows that the
 * application finds its helper programs by itself, the second that a solve uses the materials of a
 * structure loaded just before. Both use structures whose effective value is known in closed form.
 */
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

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The desktop application in command-line mode runs the example macro: an
// empty 8^3 structure of one pore material, then a diffusion run in z. A
// single material conducts with its own coefficient. The application runs
// from the build tree's programs folder and finds the dispatcher and the
// solver there, with no build folder on PATH.
TEST(SolveProgramTest, MacroRunsTheDiffusionSolveOnTheCommandLine)
{
    const QString program = QString::fromUtf8(TESSARO_APP_PROGRAM);
    const QString binFolder = QDir::cleanPath((QString::fromUtf8(TESSARO_BINARY_DIR) + QStringLiteral("/bin")));
    // The helpers are looked for beside the application, so these checks make a wrong build layout
    // fail here and not later as an unclear solver error.
    ASSERT_EQ(QFileInfo(program).absolutePath(), binFolder);
    ASSERT_TRUE(QFileInfo::exists(binFolder + "/TS2017PdeSolver64"));
    ASSERT_TRUE(QFileInfo::exists(binFolder + "/TS2017_externals.sh"));

    const QString folder = QString::fromStdString((testing::testDir() / "program").string());
    QDir().mkpath(folder);
    const QString macro = folder + "/DiffusionExample.tmc";
    // QFile::copy does not overwrite, so a macro left by an earlier run has to go first.
    QFile::remove(macro);
    ASSERT_TRUE(QFile::copy((QString::fromUtf8(TESSARO_SOURCE_DIR) + QStringLiteral("/app/main/examples/DiffusionExample.tmc")), macro));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSARO_SETTINGS_DIR", folder + "/settings");
    // Lets the Qt application run on machines without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QStringList path;
    const QString buildRoot = QDir::cleanPath(QString::fromUtf8(TESSARO_BINARY_DIR));
    for (const QString& entry : environment.value("PATH").split(':', Qt::SkipEmptyParts)) {
        const QString clean = QDir::cleanPath(entry);
        // The slash after the build root keeps a sibling apart: with the root /a/build,
        // /a/build/bin is dropped but /a/build2 stays.
        if (clean != buildRoot && !clean.startsWith(buildRoot + '/'))
            path << entry;
    }
    environment.insert("PATH", path.join(':'));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    // Error output joins standard output, so the failure messages below show both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {"-s", "DiffusionExample.tmc"});
    // This is false after 60 seconds and also when the program cannot be started.
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    // The exit code means something only after a normal exit, so the status is checked first.
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("\nSuccessfully executed Osmivar:SimulateDiffusion.\n")) << output.toStdString();

    const ResultInfo info(folder + "/Diffusion.tsr");
    ASSERT_TRUE(info.isValid()) << output.toStdString();
    EXPECT_EQ(info.getCommandName(), "Osmivar:SimulateDiffusion");
    EXPECT_EQ(info.getNZ(), 8);
    SettingsMap results = info.getResultMap();
    // The allowed deviation of 2e-14 is a relative 1e-9.
    EXPECT_NEAR(results.getDouble("Diffusivity33"), 2e-5, 2e-14);
    EXPECT_EQ(results.getString("StoppingCriteriaZ"), "tolerance");
    EXPECT_FALSE(results.contains("Diffusivity11"));
}


// One material data-base entry of a solid with an isotropic conductivity.
void writeSolid(const QString& folder, const QString& name, double conductivity)
{
    // The file name is the material's name, by which the structure's materials are set up below.
    QFile file(folder + "/" + name + ".txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(QStringLiteral("<Header>\nRelease 2017\n</Header>\n<Description>\n</Description>\n<Material>\n"
                              "Type Solid\nSolid:Parameter None\nSolid:Density 1000\nThermal:Parameter None\n"
                              "Thermal:Type Isotropic\nThermal:Conductivity %1\n</Material>\n")
                   .arg(conductivity)
                   .toUtf8());
}

// A macro makes a structure of steel, then loads a structure file whose
// layers are glass (k = 2, z < 4) and copper (k = 8) and solves for the
// conductivity: the solve must see the loaded materials, so along the layers
// it gives the arithmetic mean 5 and across them the harmonic mean 3.2.
TEST(SolveProgramTest, HeatSolveAfterLoadingAStructureUsesItsMaterials)
{
    const QString folder = QString::fromStdString((testing::testDir() / "loaded").string());
    // Lies below the folder passed as TESSARO_SETTINGS_DIR, so the started application finds these
    // three materials.
    const QString dataBase = folder + "/settings/MaterialDataBase";
    QDir().mkpath(dataBase);
    writeSolid(dataBase, "Glass", 2.0);
    writeSolid(dataBase, "Copper", 8.0);
    writeSolid(dataBase, "Steel", 50.0);

    VG layers;
    layers.resize(8, 8, 8);
    // Four layers of each material, so both have a volume share of one half: along the layers (2 +
    // 8) / 2 = 5, across them 2 / (1/2 + 1/8) = 3.2.
    for (int z = 0; z < 8; ++z)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                layers.set(x, y, z, z < 4 ? 0 : 1);
    layers.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeSolid("Glass");
    materials[1].makeSolid("Copper");
    // The slots that no voxel uses are filled too, so that no entry of the list is left as
    // constructed.
    for (std::size_t i = 2; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(folder + "/layers.tst");
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(layers, 1e-6));

    QFile macro(folder + "/LoadAndSolve.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    // The solve block names no materials, so they must come from the structure in memory. Steel
    // with k = 50 is there first; if it were still used after loading, the results would be far
    // from 5 and 3.2. The small residual is needed for the narrow limits checked below.
    macro.write("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                "Tessaro:MakeEmptyGeometry {\n  <Domain>\n    VoxelLength 1e-06\n    DomainMode VoxelNumber\n"
                "    NX 8\n    NY 8\n    NZ 8\n    <Material>\n      Name Steel\n      Type Solid\n"
                "      Information\n    </Material>\n  </Domain>\n}\n"
                "Tessaro:LoadFile {\n  FileName layers.tst\n}\n"
                "Caldovar:SolveCalorvo {\n  <SolverData>\n    UseResidual true\n    Residual 1e-11\n"
                "    UseTolerance true\n    MaxNumberOfIterations 2000\n    DirectionEnabledX 1\n"
                "    DirectionEnabledY 0\n    DirectionEnabledZ 1\n    FileName Heat.tsr\n  </SolverData>\n}\n"
                "</Macro>\n");
    // Closing writes out the buffered text before the other process reads the file.
    macro.close();

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TESSARO_SETTINGS_DIR", folder + "/settings");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Here the solver's folder is put on PATH, unlike in the first test, which checks the search
    // without it.
    environment.insert("PATH", QString::fromUtf8(TESSARO_PDESOLVER_DIR) + ':' + environment.value("PATH"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromUtf8(TESSARO_APP_PROGRAM), {"-s", "LoadAndSolve.tmc"});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString output = QString::fromUtf8(process.readAll());
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << output.toStdString();

    const ResultInfo info(folder + "/Heat.tsr");
    ASSERT_TRUE(info.isValid()) << output.toStdString();
    SettingsMap results = info.getResultMap();
    EXPECT_NEAR(results.getDouble("Conductivity11"), 5.0, 5e-9);
    EXPECT_NEAR(results.getDouble("Conductivity33"), 3.2, 5e-9);
    // The input part of the result file records the materials the solve was given, so a wrong one
    // shows up here by name.
    SettingsMap input = info.getInputMap();
    EXPECT_EQ(input.getString("ConstituentMaterials:Material00:Name"), "Glass");
    EXPECT_EQ(input.getString("ConstituentMaterials:Material01:Name"), "Copper");
    EXPECT_DOUBLE_EQ(input.getDouble("ConstituentMaterials:Material01:ThermalConductivity:Beta"), 8.0);

    // The material files of the solver's decks carry the loaded conductivities.
    QStringList decks;
    for (QDirIterator it(folder + "/Heat", {"*.pde"}, QDir::Files); it.hasNext();)
        decks << it.next();
    // One deck for each enabled direction, x and z.
    ASSERT_EQ(decks.size(), 2);
    for (const QString& deck : decks) {
        SettingsMap deckMap;
        ASSERT_TRUE(deckMap.readFile(deck, false)) << deck.toStdString();
        SettingsMap coefficients;
        // The deck refers to its coefficient file by a name relative to the run folder; following
        // that entry checks the very file the solver is pointed to.
        ASSERT_TRUE(coefficients.readFile(folder + "/Heat/" + deckMap.getString("MaterialBetaFile"), false));
        EXPECT_DOUBLE_EQ(coefficients.getDouble("Beta0"), 2.0) << deck.toStdString();
        EXPECT_DOUBLE_EQ(coefficients.getDouble("Beta1"), 8.0) << deck.toStdString();
    }
}

}  // namespace
}  // namespace tessaro
