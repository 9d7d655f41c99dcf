/*
 * Starts the real program on macros that load a structure and export it into a folder without
 * write permission, then checks the exit code, the output and that no file appeared. The input
 * files are written first, while the project folder is still writable. blockOf then lets the
 * command classes write their own settings blocks, so the macros use the keys these classes read.
 * A table joins each export to its loader, block, target file and message, and a loop unlocks the
 * folder, writes the macro, locks the folder and runs the program.
 */
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "core/testsupport/AppProgramRun.h"
#include "modules/elasticity/solvers/CurrentLaw.h"
#include "core/startup/SettingsStore.h"
#include "modules/export/cad/commands/ExportToCADCmd.h"
#include "modules/export/commands/EmitrexQandOCmd.h"
#include "modules/export/commands/ExportAbaqusBeamsCmd.h"
#include "modules/export/commands/ExportAbaqusCmd.h"
#include "modules/export/commands/ExportAvizoCmd.h"
#include "modules/export/commands/ExportFluentCmd.h"
#include "modules/export/commands/ExportStackCmd.h"
#include "modules/export/commands/ExportToParasolidCmd.h"
#include "modules/export/commands/ExportToTADCmd.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/objects/Domain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using V = Vec3<double>;

// The whole block of a command: its built-in defaults with the given keys
// replaced, then whatever `adjust` sets on the command.
QString blockOf(Cmd& cmd, const std::vector<std::pair<QString, QString>>& keys = {},
                const std::function<void()>& adjust = {})
{
    // The store is shared by the whole process, so it starts again from the defaults for each
    // block and keys set for an earlier command cannot leak in. The prefix lets readParameters
    // find the keys that were put under the command's name, and it is reset afterwards so that it
    // does not affect later use of the store.
    SettingsStore& store = SettingsStore::instance();
    store.current = store.builtinDefaults;
    for (const auto& [key, value] : keys)
        store.current.put(cmd.getName() + ":" + key, value);
    store.current.setPrefix(cmd.getName());
    // EXPECT is used because a fatal assertion returns without a value, which a function returning
    // QString does not allow.
    EXPECT_TRUE(cmd.readParameters(store.current)) << cmd.getName().toStdString();
    store.current.resetPrefix();
    // This must come after readParameters, which would otherwise overwrite the fields set here
    // with the defaults.
    if (adjust)
        adjust();
    SettingsMap map;
    EXPECT_TRUE(cmd.writeParameters(map));
    return map.toText(true, false);
}

// Every export of a loaded structure and fibre set, run by the program from a
// macro in a project folder it cannot write: each fails with its own text,
// the program ends with exit code 1 and leaves no file. Root writes into
// read-only folders, so under root the program runs as the unprivileged user.
TEST(ExportProgramTest, ReadOnlyProjectFolderFailsEveryExport)
{
    const QString app = QString::fromUtf8(TESSARO_APP_PROGRAM);
    const bool privileged = ::geteuid() == 0;
    if (privileged) {
        // A build inside a folder only root may enter cannot be run so.
        QProcess probe;
        // The probe runs "test -x" on the program as user 65534, which fails when that user cannot
        // reach the file through its parent folders. A system without setpriv ends in the same
        // skip, because the process then never finishes normally.
        probe.start(QStringLiteral("setpriv"), {"--reuid=65534", "--regid=65534", "--clear-groups", "test", "-x", app});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "the unprivileged user cannot run " << app.toStdString();
    }
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // A temporary directory is open to its owner alone, so other users need read and search
    // permission here before the unprivileged user can reach the project below it.
    QFile::setPermissions(root.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QString project = root.path() + QStringLiteral("/project");
    const QString settings = root.path() + QStringLiteral("/settings");
    ASSERT_TRUE(QDir().mkpath(project));
    ASSERT_TRUE(QDir().mkpath(settings));
    // The settings folder stays writable for everyone, so the project folder is the only place
    // where the program is refused.
    QFile::setPermissions(settings, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);

    // A 4^3 grid with a 2^3 block of glass, and two fibres in a 20 um box.
    auto vg = std::make_unique<VG>();
    vg->resize(4, 4, 4);
    for (int z = 1; z < 3; ++z)
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 3; ++x)
                vg->set(x, y, z, 1);
    vg->gatherStatistics();
    // ID 0 is made a fluid and the rest solids, which fits the grid above: 8 voxels of ID 1
    // surrounded by 56 of ID 0.
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Manual");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(project + "/block.tst");
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(*vg, 1e-6));

    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), 20, 20, 20, 1e-6, {false, false, false});
    // The fibres run along x at z = 5 um and along y at z = 9 um. With a radius of 1 um each, the
    // 4 um between their axes keeps them apart.
    FiniteFiberTAD a(V(2e-6, 5e-6, 5e-6), V(12e-6, 5e-6, 5e-6), 0, 0, std::make_unique<CircularFiberProfile>(1e-6));
    FiniteFiberTAD b(V(5e-6, 2e-6, 9e-6), V(5e-6, 15e-6, 9e-6), 0, 0, std::make_unique<CircularFiberProfile>(1e-6));
    std::vector<ConstituentMaterial> tadMaterials(16);
    for (auto& m : tadMaterials)
        m.setPore();
    tadMaterials[1].makeSolid(QStringLiteral("Manual"));
    QString error;
    // The fibres are passed by address and stay owned by this function, and the list {1, 1} gives
    // both of them material 1.
    ASSERT_TRUE(writeTadFileWithObjects(project + "/fibres.tad", 2017, error, domain, {&a, &b}, {1, 1}, tadMaterials))
        << error.toStdString();

    // Blocks that pass every check of their command, so only the write fails.
    ASSERT_TRUE(testing::loadBuiltinDefaultsOnce());
    ExportAbaqusCmd abaqus;
    const QString abaqusBlock = blockOf(abaqus, {}, [&] {
        abaqus.fileName = project + QStringLiteral("/deck.inp");
        abaqus.loadCases = {true, false, false, false, false, false};
        // Both IDs of the block structure have voxels, so both need a defined isotropic law to get
        // past the command's own checks.
        for (int id : {0, 1}) {
            abaqus.materials[std::size_t(id)].makeSolid(QStringLiteral("Manual"));
            MaterialLaw& law = currentLaw(abaqus.mechanical[id]);
            law.setYoungsModuli({70e9, 70e9, 70e9});
            law.setPoissonRatios({0.3, 0.3, 0.3});
        }
    });
    ExportFluentCmd flow(0);
    // The file name ends in .jou, but the expected message is about the .msh file: the mesh is
    // what the command fails to open.
    const QString flowBlock = blockOf(flow, {}, [&] {
        flow.fileName = project + QStringLiteral("/flow.jou");
        flow.flowDirection = 2;
        flow.density = 1.2;
        flow.viscosity = 1.8e-5;
        flow.experimentIO = QStringLiteral("PressureDrop");
        flow.pressureDrop = true;
    });
    ExportToCADCmd cad;
    ExportAvizoCmd avizo;
    ExportStackCmd stack;
    ExportToParasolidCmd parasolid;
    ExportAbaqusBeamsCmd beams;
    EmitrexQandOCmd fibreFile;
    ExportToTADCmd tad;

    const QString voxels = QStringLiteral("Tessaro:LoadFile {\n  FileName block.tst\n}\n");
    const QString fibres = QStringLiteral("Tessaro:LoadTadFile {\n  TADFileName fibres.tad\n}\n");
    // The table fills this by position, so the order of the fields matters. The file is given
    // relative to the project folder and must not exist after the run.
    struct Case
    {
        QString load, command, block, file, message;
    };
    const auto unwritable = [&project](const char* name) {
        return QStringLiteral("Could not write file '") + project + "/" + name + "'.";
    };
    // Commands with a result file are stopped by its check before they run.
    const auto noResult = [](const char* name) { return QStringLiteral("Can not write result file '%1' in").arg(name); };
    // Grid exports load block.tst and fibre exports load fibres.tad. CAD, Stack and TAD have a
    // result file, so their expected text is about the .tsr although the file looked for
    // afterwards is the exported one.
    const Case cases[] = {
        {voxels, "Emitrex:CAD",
         blockOf(cad, {{"ExportVoxels", "true"}, {"ExportAnalytic", "false"}, {"Voxels:STLMode", "0"},
                       {"Voxels:ExportMode", "SOLID"}}),
         "ExportCAD/ExportCAD.stl", noResult("ExportCAD.tsr")},
        {voxels, "Emitrex:Abaqus", abaqusBlock, "deck.inp", unwritable("deck.inp")},
        {voxels, "Emitrex:FluentFlow", flowBlock, "flow.jou", "Fail to open .msh file."},
        // The volume writer reports the failure itself; the command adds no text.
        {voxels, "Emitrex:Avizo", blockOf(avizo, {{"FileName", project + "/block.am"}}), "block.am",
         "Unable to open AM file for writing!"},
        {voxels, "Emitrex:Stack", blockOf(stack, {{"ResultFileName", "ExportStack.tsr"}}), "ExportStack/Stack1.png",
         noResult("ExportStack.tsr")},
        {voxels, "Emitrex:Parasolid",
         blockOf(parasolid, {{"FileName", project + "/block.x_t"}, {"ParasolidMode", "0"}}), "block.x_t",
         unwritable("block.x_t")},
        {fibres, "Emitrex:AbaqusBeams", blockOf(beams, {{"FileName", project + "/beams.inp"}}), "beams.inp",
         unwritable("beams.inp")},
        {fibres, "Emitrex:QandO", blockOf(fibreFile, {{"FileName", project + "/fibres.bin"}}), "fibres.bin",
         unwritable("fibres.bin")},
        {fibres, "Emitrex:TAD", blockOf(tad, {{"ResultFileName", "ExportTAD.tsr"}, {"ExportAnalytic", "true"}}),
         "ExportTAD/ExportTAD.tad", noResult("ExportTAD.tsr")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        const QString macro = project + QStringLiteral("/export.tmc");
        // The pass before left the folder read-only, so write permission must come back before the
        // macro can be written again.
        QFile::setPermissions(project, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QFile file(macro);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The load command comes first in the macro, so the structure is in memory when the export
        // block after it runs. The text from blockOf supplies the lines between the braces.
        file.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n" + c.load + c.command + " {\n"
                    + c.block + "}\n</Macro>\n")
                       .toUtf8());
        file.close();
        // Read and search only, for the program and for the user it runs as.
        QFile::setPermissions(project, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther);
        // Under root, setpriv is the program started and the application with its arguments
        // follows as setpriv's own arguments. The macro name is relative in both branches because
        // the project folder is passed as the folder to run in.
        const testing::AppProgramRun run =
            privileged ? testing::runAppProgram(QStringLiteral("setpriv"),
                                                project,
                                                {"--reuid=65534", "--regid=65534", "--clear-groups", app, "-s",
                                                 "export.tmc"},
                                                settings, 60000)
                       : testing::runAppProgram(app, project, {"-s", "export.tmc"}, settings, 60000);
        const std::string output = run.output.toStdString();
        EXPECT_EQ(run.exitCode, 1) << output;
        // The text before the first blank is the loader's name, for example "Tessaro:LoadFile".
        // Requiring its success message shows that the input was read and that exit code 1 comes
        // from the export.
        const QString loader = c.load.section(QLatin1Char(' '), 0, 0);
        EXPECT_TRUE(run.output.contains("Successfully executed " + loader + ".")) << output;
        EXPECT_FALSE(run.output.contains("Successfully executed " + c.command + ".")) << output;
        EXPECT_TRUE(run.output.contains(c.message)) << output;
        EXPECT_FALSE(QFileInfo::exists(project + "/" + c.file)) << output;
    }
    // The owner gets write permission back so that the temporary directory can delete the
    // project's files when it goes out of scope.
    QFile::setPermissions(project, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
}  // namespace tessaro
