#include "modules/export/cad/commands/ExportToCADCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "core/startup/SettingsStore.h"
#include "core/testsupport/AppProgramRun.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace tessaro {
namespace {

// A command-line run has no 3D view: the OBJ export still colours each
// material as the views would, from the colour options of the settings.
TEST(ExportCadProgramTest, CommandLineObjExportGivesEachMaterialItsDisplayColour)
{
    ASSERT_TRUE(testing::loadBuiltinDefaultsOnce());
    const QString project = QString::fromStdString(testing::testDir().string()) + QStringLiteral("/cadprogram");
    ASSERT_TRUE(QDir().mkpath(project));

    // A 3^3 grid in three slabs of the materials 1, 2 and 3.
    VG vg;
    vg.resize(3, 3, 3);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                vg.set(x, y, z, static_cast<unsigned char>(x + 1));
    vg.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Manual");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(project + "/three.tst");
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(vg, 1e-6));

    SettingsStore& store = SettingsStore::instance();
    store.current = store.builtinDefaults;
    ExportToCADCmd cad;
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"FileFormat", "obj"},
                                     {"ExportVoxels", "true"},
                                     {"ExportAnalytic", "false"},
                                     {"Voxels:STLMode", "0"},
                                     {"Voxels:ExportMode", "ALL"}})
        store.current.put(cad.getName() + ":" + key, QString::fromLatin1(value));
    store.current.setPrefix(cad.getName());
    ASSERT_TRUE(cad.readParameters(store.current));
    store.current.resetPrefix();
    SettingsMap block;
    ASSERT_TRUE(cad.writeParameters(block));

    QFile macro(project + "/cad.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly));
    macro.write(("<Header>\n  Release 2017\n</Header>\n<Macro>\nTessaro:LoadFile {\n  FileName three.tst\n}\n"
                 "Emitrex:CAD {\n" + block.toText(true, false) + "}\n</Macro>\n")
                    .toUtf8());
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), project,
                                                              {"-s", "cad.tmc"}, project + "/settings", 60000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    QFile mtl(project + "/ExportCAD/ExportCAD.mtl");
    ASSERT_TRUE(mtl.open(QIODevice::ReadOnly)) << run.output.toStdString();
    const QString text = QString::fromUtf8(mtl.readAll());
    std::map<int, QString> colours;
    const QRegularExpression entry(QStringLiteral("newmtl (\\d+)\\s+(?:[^\\n]*\\n)*?Kd ([^\\n]+)"));
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        colours[m.captured(1).toInt()] = m.captured(2).simplified();
    }
    ASSERT_EQ(colours.size(), 3u) << text.toStdString();
    // The built-in scheme's table, scaled to 0..1.
    for (int material = 1; material <= 3; ++material) {
        const QStringList rgb =
            store.builtinDefaults
                .getString(QStringLiteral("Tessaro:ColorOptions:MaterialColors:Material%1RGB").arg(material, 2, 10,
                                                                                                   QLatin1Char('0')))
                .split(QLatin1Char(','));
        ASSERT_EQ(rgb.size(), 3);
        const QStringList kd = colours[material].split(QLatin1Char(' '));
        ASSERT_EQ(kd.size(), 3) << colours[material].toStdString();
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(kd[c].toDouble(), rgb[c].toDouble() / 255.0, 1e-9) << "material " << material;
    }
    EXPECT_NE(colours[1], colours[2]);
    EXPECT_NE(colours[2], colours[3]);
    EXPECT_NE(colours[1], colours[3]);
}

}  // namespace
}  // namespace tessaro
