/*
 * Tests the commands that export a raw volume, a triangulation or a scene include file, and the
 * loading of a structure with its materials. A test puts its input into the singletons TS and
 * SettingsStore or into a FakeView installed as SceneExportHost, builds a command with command()
 * and block(), and checks its message or the files it leaves in the project folder. Settings put
 * for one command stay for the next, so the order of steps within a test matters. Reading back
 * with Python libraries comes last, because a missing library ends the test as skipped.
 */
#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/generalcommands/LoadFileCmd.h"
#include "app/generalcommands/SaveCmd.h"
#include "app/generalcommands/SaveTUFAsRAWCmd.h"
#include "app/generalcommands/SaveTriangulationCmd.h"
#include "app/generalcommands/SceneExportHost.h"
#include "modules/materialdb/MaterialDataBase.h"
#include "structure/fields/VolumeField.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "structure/mesh/MeshList.h"

#include <QFileInfo>
#include <QProcess>

#include <filesystem>

namespace tessaro {
namespace {

// Runs a Python snippet in the project folder; sys.argv[1:] are the
// arguments. Empty text on success, else its error output.
QString runPython(const QString& folder, const QString& code, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(TESSARO_PYTHON), QStringList{QStringLiteral("-c"), code} + arguments);
    // The limit is in milliseconds, so one minute. The wait also returns false when the
    // interpreter could not be started at all, so that case gives the same text as a hang.
    if (!process.waitForFinished(60000))
        return QStringLiteral("python did not finish");
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString::fromUtf8(process.readAllStandardError());
    return QString();
}

bool pythonImports(const char* module)
{
    // Without numpy every other module counts as missing too, and no process is started.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        return false;
    QProcess process;
    process.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral("import ") + module});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A view with a scene file writer that records its calls and a triangulation
// the test fills.
class FakeView : public SceneExportHost
{
public:
    bool writeSceneInclude(const QString& path) override
    {
        // The path is recorded before the result is returned, so a refused call shows up in the
        // list as well.
        includePaths << path;
        return includeResult;
    }
    // Hands out the list itself, not a copy: a command can take the parts out, and the tests see
    // whether it put them back.
    Triangulation& triangulation() override { return parts; }
    // Gives each material and channel a colour that can be told apart: material 2 yields 34, 254,
    // 253. The red value stays within 255 up to material 15.
    int materialColor(int material, int channel) const override { return channel == 0 ? 17 * material : 255 - channel; }

    QStringList includePaths;
    bool includeResult = true;
    Triangulation parts;
};

// count triangles of edge length edge (metres) side by side along x at
// height z, normal +z, for one material.
std::unique_ptr<STMesh<double>> strip(int count, unsigned material, double edge, double z)
{
    using V = Vec3<double>;
    STLmesh<double> soup;
    for (int i = 0; i < count; ++i) {
        // Triangles start two edge lengths apart and are one wide, so neighbours share no corner.
        // With edge 1e-3 and count 3 they start at x = 0, 2e-3 and 4e-3, and the strip ends at
        // 5e-3.
        const double x = 2.0 * edge * double(i);
        soup.addTriangle(Triangle<double>(V(x, 0, z), V(x + edge, 0, z), V(x, edge, z)), -1);
    }
    auto mesh = std::make_unique<STMesh<double>>(soup);
    mesh->material = static_cast<std::uint16_t>(material);
    return mesh;
}

class StructureFileCommandsTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first; the volume fields are then cleared because TS is one
        // instance for the whole process and could still hold those of an earlier test.
        DefaultsProjectTest::SetUp();
        addGeneralCommands();
        TS::instance().clearVolumeFields();
    }
    void TearDown() override
    {
        // The installed FakeView is a local of the test body and is already destroyed here, so the
        // host pointer must be dropped before anything else uses it.
        SceneExportHost::install(nullptr);
        TS::instance().clearVolumeFields();
    }

    // The command as a macro line would run it: its block in the current
    // settings, read, checked and run.
    static std::unique_ptr<Cmd> command(const char* name, const SettingsMap& block)
    {
        // The prefix makes the block's short keys land under the command's name, and it is reset
        // so that later absolute keys are not moved below it. Keys the block leaves out keep the
        // value an earlier command of the same test gave them.
        SettingsMap& current = SettingsStore::instance().current;
        current.setPrefix(QString::fromLatin1(name));
        current.merge(&block);
        current.resetPrefix();
        return createCmd(QString::fromLatin1(name));
    }

    // Keys are relative to the command and values are plain text, as in a macro file; flags are
    // therefore given as "true" or "false".
    static SettingsMap block(std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        SettingsMap map;
        for (const auto& [key, value] : entries)
            map.put(QString::fromLatin1(key), QString::fromLatin1(value));
        return map;
    }

    // A failed prepare() stops here without executing, and the reason can then be read from the
    // command's error message.
    static bool runs(Cmd& cmd) { return cmd.prepare(true) && cmd.execute(); }
};

TEST_F(StructureFileCommandsTest, NewCommandsAreRegisteredWithBuiltInDefaults)
{
    for (const char* name : {"Tessaro:SaveTUFAsRAW", "Tessaro:SaveTriangulationFile"}) {
        auto cmd = createCmd(QString::fromLatin1(name));
        // Stops the test on a null command, since the next lines dereference it.
        ASSERT_NE(cmd, nullptr) << name;
        EXPECT_EQ(cmd->getName().toStdString(), name);
        EXPECT_EQ(cmd->modifiesStructure(), 0);
        // The triangulation command reports no use of the view although it gets its parts from
        // one: it reaches them through SceneExportHost and reports the lack of them itself.
        EXPECT_FALSE(cmd->usesView());
    }
    SettingsMap& defaults = SettingsStore::instance().builtinDefaults;
    for (const char* key : {"Tessaro:SaveTUFAsRAW:FileName", "Tessaro:SaveTUFAsRAW:FieldName",
                            "Tessaro:SaveTriangulationFile:FileName"})
        EXPECT_EQ(defaults.getString(QString::fromLatin1(key)), "") << key;
    EXPECT_FALSE(defaults.getBool("Tessaro:SaveTriangulationFile:WriteASCII"));
    EXPECT_FALSE(defaults.getBool("Tessaro:SaveTriangulationFile:WriteMultipleFiles"));
}

TEST_F(StructureFileCommandsTest, RawVolumeChecksItsFieldAndNames)
{
    struct Case
    {
        const char* file;
        const char* field;
        bool withField;
        const char* error;
    };
    // Each case spoils one thing only, so that the expected message can come from no other check:
    // no field at all, a field of another name, an empty file name, an empty field name.
    const Case cases[] = {
        {"t.raw", "Temperature", false, "No volume field loaded."},
        {"t.raw", "Pressure", true, "No scalar volume field with 'FieldName' Pressure loaded."},
        {"", "Temperature", true, "No 'FileName' given."},
        {"t.raw", "", true, "No 'FieldName' given."},
    };
    for (const Case& c : cases) {
        // Every case starts without fields, so the result does not depend on the order of the
        // table.
        TS::instance().clearVolumeFields();
        if (c.withField) {
            auto field = std::make_unique<VolumeField>(2, 2, 2, VolumeField::CENTERED);
            field->setName(QStringLiteral("Temperature"));
            TS::instance().setVolumeField(std::move(field), 3);
        }
        auto cmd = command("Tessaro:SaveTUFAsRAW", block({{"FileName", c.file}, {"FieldName", c.field}}));
        EXPECT_FALSE(cmd->prepare(true)) << c.file << " " << c.field;
        EXPECT_EQ(cmd->getErrorMessage(), c.error) << c.file << " " << c.field;
    }
    // Only prepare() ran above, and a rejected command must not have created the file.
    EXPECT_FALSE(QFileInfo::exists(project + "/t.raw"));

}

TEST_F(StructureFileCommandsTest, RawVolumeReadsIntoNumpyWithTheFieldsSizes)
{
    constexpr int nx = 5, ny = 4, nz = 3;
    auto field = std::make_unique<VolumeField>(nx, ny, nz, VolumeField::CENTERED);
    field->setName(QStringLiteral("Temperature"));
    // x runs fastest, then y, then z. Every voxel gets its own value, so swapped axes would be
    // noticed: (4, 3, 2) sits at index 4 + 5 * (3 + 4 * 2) = 59 and holds 234.25. All values are
    // exact in a float, which allows comparing for equality later.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                field->values[x + nx * (y + ny * z)] = float(x) + 10.0f * float(y) + 100.0f * float(z) + 0.25f;
    TS::instance().setVolumeField(std::move(field), 7);

    auto cmd = command("Tessaro:SaveTUFAsRAW", block({{"FileName", "field.raw"}, {"FieldName", "Temperature"}}));
    ASSERT_TRUE(runs(*cmd)) << cmd->getErrorMessage().toStdString();
    // Four bytes per voxel and no header: 5 * 4 * 3 * 4 = 240 bytes.
    EXPECT_EQ(QFileInfo(project + "/field.raw").size(), qint64(nx * ny * nz * 4));

    // A file that cannot be opened fails the command and leaves nothing behind.
    auto blocked = command("Tessaro:SaveTUFAsRAW", block({{"FileName", "nofolder/field.raw"}}));
    // The block names no field; "Temperature" is still in the current settings from the command
    // before, so the run gets past the name checks and fails at opening the file.
    EXPECT_FALSE(runs(*blocked));
    EXPECT_EQ(blocked->getErrorMessage(), "Could not write file '" + project + "/nofolder/field.raw'.");
    EXPECT_FALSE(QFileInfo::exists(project + "/nofolder"));

    // Skipping returns from the test, but the checks above have already counted; only the
    // comparison of the values is left out.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available to " << TESSARO_PYTHON;
    // The shape is given as (nz, ny, nx) because numpy's last axis runs fastest by default, which
    // matches x in the file. The type '<f4' demands little-endian 4-byte floats.
    const QString problem = runPython(project, QStringLiteral(R"(
import sys, numpy as np
nx, ny, nz = map(int, sys.argv[2:5])
v = np.fromfile(sys.argv[1], dtype='<f4').reshape(nz, ny, nx)
z, y, x = np.meshgrid(np.arange(nz), np.arange(ny), np.arange(nx), indexing='ij')
assert np.array_equal(v, (x + 10 * y + 100 * z + 0.25).astype(np.float32)), v
)"),
                                      {"field.raw", QString::number(nx), QString::number(ny), QString::number(nz)});
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

// Goes from no host, to a host without parts, to a host with one part, so that each message is met
// in turn; the first two situations give the same one.
TEST_F(StructureFileCommandsTest, TriangulationNeedsOneInTheView)
{
    auto none = command("Tessaro:SaveTriangulationFile", block({{"FileName", "s.stl"}}));
    EXPECT_FALSE(none->prepare(true));
    EXPECT_EQ(none->getErrorMessage(), "No triangulation to export.");

    FakeView view;
    SceneExportHost::install(&view);
    auto empty = command("Tessaro:SaveTriangulationFile", block({{"FileName", "s.stl"}}));
    EXPECT_FALSE(empty->prepare(true));
    EXPECT_EQ(empty->getErrorMessage(), "No triangulation to export.");

    // With a part in the view, the empty name is the only thing left to complain about.
    view.parts.push_back(strip(1, 1, 1e-3, 0.0));
    auto nameless = command("Tessaro:SaveTriangulationFile", block({{"FileName", ""}}));
    EXPECT_FALSE(nameless->prepare(true));
    EXPECT_EQ(nameless->getErrorMessage(), "No file name given.");

    // The suffix is compared exactly: capitals write nothing and succeed.
    auto capitals = command("Tessaro:SaveTriangulationFile", block({{"FileName", "s.STL"}}));
    EXPECT_TRUE(runs(*capitals)) << capitals->getErrorMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(project + "/s.STL"));
    EXPECT_EQ(view.parts.size(), 1u);

    // A file that cannot be written fails the command, in every format.
    for (const char* name : {"nofolder/s.stl", "nofolder/s.wrl", "nofolder/s.obj"}) {
        auto blocked = command("Tessaro:SaveTriangulationFile", block({{"FileName", name}}));
        EXPECT_FALSE(runs(*blocked)) << name;
        EXPECT_TRUE(blocked->getErrorMessage().startsWith("Could not write file '")) << name;
        // The same part serves all three formats, so a write that lost it would make the next
        // round fail with a different message.
        EXPECT_EQ(view.parts.size(), 1u) << "the parts go back to the view also after a failure";
    }
}

TEST_F(StructureFileCommandsTest, TriangulationFilesCarryTheCadUnitAndReadBack)
{
    FakeView view;
    SceneExportHost::install(&view);
    view.parts.push_back(strip(2, 1, 1e-3, 0.0));
    view.parts.push_back(strip(3, 2, 1e-3, 2e-3));
    // The strips are built in metres; with this unit the files must hold them multiplied by 1000,
    // so an edge of 1e-3 is written as 1.
    SettingsStore::instance().current.put("Emitrex:CAD:Unit", "mm");

    auto ascii = command("Tessaro:SaveTriangulationFile",
                         block({{"FileName", "a.stl"}, {"WriteASCII", "true"}, {"WriteMultipleFiles", "false"}}));
    ASSERT_TRUE(runs(*ascii)) << ascii->getErrorMessage().toStdString();
    // The parts go back to the view after the write.
    ASSERT_EQ(view.parts.size(), 2u);
    EXPECT_EQ(view.parts[1]->material, 2);

    // A plain reading of the ASCII file: five facets, coordinates in mm.
    QFile file(project + "/a.stl");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int facets = 0;
    double maxX = 0.0, maxZ = 0.0;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Collapsing the white space removes the indentation, so the keyword is the first field.
        // An empty line still yields one empty field, which keeps first() valid, and "endfacet" is
        // not counted because the whole word is compared.
        const QStringList fields = QString::fromLatin1(raw).simplified().split(QLatin1Char(' '));
        if (fields.first() == QLatin1String("facet"))
            ++facets;
        if (fields.first() == QLatin1String("vertex") && fields.size() == 4) {
            maxX = std::max(maxX, fields[1].toDouble());
            maxZ = std::max(maxZ, fields[3].toDouble());
        }
    }
    EXPECT_EQ(facets, 5);
    // The longer strip sets both limits: its third triangle spans x from 4 to 5 mm, and it lies at
    // z = 2 mm.
    EXPECT_NEAR(maxX, 5.0, 1e-4);
    EXPECT_NEAR(maxZ, 2.0, 1e-4);

    auto split = command("Tessaro:SaveTriangulationFile",
                         block({{"FileName", "b.stl"}, {"WriteASCII", "false"}, {"WriteMultipleFiles", "true"}}));
    ASSERT_TRUE(runs(*split));
    // One file per part: b_1 takes the strip of two triangles and b_2 that of three, which the
    // meshio check below confirms by counting.
    EXPECT_TRUE(QFileInfo::exists(project + "/b_1.stl"));
    EXPECT_TRUE(QFileInfo::exists(project + "/b_2.stl"));
    auto obj = command("Tessaro:SaveTriangulationFile", block({{"FileName", "c.obj"}}));
    ASSERT_TRUE(runs(*obj));
    // The material file holds the view's colour of material 2 (34, 254, 253).
    QFile mtl(project + "/c.mtl");
    ASSERT_TRUE(mtl.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString materials = QString::fromLatin1(mtl.readAll());
    // Colours are written as fractions of 255: 34 / 255 = 0.1333333, 254 / 255 = 0.9960784 and 253
    // / 255 = 0.9921569.
    EXPECT_TRUE(materials.contains("newmtl 2\nKa 1.333333e-01 9.960784e-01 9.921569e-01\n")) << materials.toStdString();
    // The OBJ faces are numbered through the file: 5 faces over 2 + 3 strips.
    QFile objFile(project + "/c.obj");
    ASSERT_TRUE(objFile.open(QIODevice::ReadOnly | QIODevice::Text));
    int vertices = 0, faces = 0, highest = 0;
    for (const QByteArray& line : objFile.readAll().split('\n')) {
        if (line.startsWith("v "))
            ++vertices;
        if (line.startsWith("f ")) {
            ++faces;
            // The corner numbers of a face are separated by commas; trimming removes the blanks
            // around them before the conversion.
            for (const QByteArray& n : line.mid(2).split(','))
                highest = std::max(highest, n.trimmed().toInt());
        }
    }
    EXPECT_EQ(faces, 5);
    // OBJ counts vertices from 1 through the whole file, so the last vertex has the number of "v"
    // lines. If numbering started again with the second part, the highest index would stay below
    // that.
    EXPECT_EQ(highest, vertices);

    if (!pythonImports("meshio"))
        GTEST_SKIP() << "meshio is not available to " << TESSARO_PYTHON;
    // The binary files are checked here for the first time beyond their existence. The highest z
    // tells the parts apart: 0 for b_1, 2 mm for b_2 and for the file holding both.
    const QString problem = runPython(project, QStringLiteral(R"(
import sys, meshio, numpy as np
for name, faces in (('a.stl', 5), ('b_1.stl', 2), ('b_2.stl', 3)):
    mesh = meshio.read(name)
    n = sum(len(c.data) for c in mesh.cells if c.type == 'triangle')
    assert n == faces, (name, n)
    top = mesh.points.max(axis=0)
    assert abs(top[2] - (0 if name == 'b_1.stl' else 2)) < 1e-4, (name, top)
)"),
                                      {});
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

TEST_F(StructureFileCommandsTest, SceneIncludeIsWrittenByTheViewWhereOneExists)
{
    auto vg = std::make_unique<VG>();
    vg->resize(2, 2, 2);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);

    // No host is installed yet, so the command must name the missing view instead of writing
    // anything.
    auto without = command("Tessaro:SaveFile", block({{"FileName", "scene.inc"}}));
    EXPECT_FALSE(runs(*without));
    EXPECT_EQ(without->getErrorMessage(), "Saving '.inc' files needs the 3D view, which this run does not have.");

    FakeView view;
    SceneExportHost::install(&view);
    auto with = command("Tessaro:SaveFile", block({{"FileName", "scene.inc"}}));
    EXPECT_TRUE(runs(*with)) << with->getErrorMessage().toStdString();
    ASSERT_EQ(view.includePaths.size(), 1);
    // Only the file name is compared, so the test does not fix which folder the command puts in
    // front.
    EXPECT_EQ(QFileInfo(view.includePaths[0]).fileName(), "scene.inc");

    view.includeResult = false;
    auto refused = command("Tessaro:SaveFile", block({{"FileName", "scene.inc"}}));
    EXPECT_FALSE(runs(*refused));
    // The fake also recorded the refused call, so the last entry is exactly the path the message
    // must name.
    EXPECT_EQ(refused->getErrorMessage(), "Could not write file '" + view.includePaths.last() + "'.");
}

// The loaded file's materials replace the global block that the solve
// commands read, checked against the data base: a known name gets its
// data-base properties, an unknown one becomes "Manual".
TEST_F(StructureFileCommandsTest, LoadedMaterialsGoIntoTheGlobalBlock)
{
    // A data base of one material. Its conductivity of 1.25 appears nowhere else in the test, so
    // finding it later proves that the value came from here.
    const auto dataBase = testing::testDir() / "StructureFileDataBase";
    std::filesystem::create_directories(dataBase);
    testing::writeFile(dataBase / "Glass.txt",
                       "<Header>\nRelease 2017\n</Header>\n<Description>\n</Description>\n<Material>\nType Solid\n"
                       "Solid:Parameter None\nSolid:Density 2500\nThermal:Parameter None\nThermal:Type Isotropic\n"
                       "Thermal:Conductivity 1.25\n</Material>\n");
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    startup.resetPrefix();
    startup.put(QStringLiteral("MaterialDataBase:Path"), QString::fromStdString(dataBase.string()));
    // Marks the data base as not loaded, so that it is read from the folder just set and not kept
    // from an earlier use.
    setMaterialDataBaseLoaded(false);

    auto vg = std::make_unique<VG>();
    vg->resize(4, 1, 1);
    vg->set(1, 0, 0, 1);
    vg->set(2, 0, 0, 2);
    vg->gatherStatistics();
    // One name the data base knows and one it does not; the voxels set above use both materials.
    // The remaining entries are filled as manual solids so that the whole list is defined before
    // it is written.
    VolumeFileTST::MaterialList materials;
    materials[0].setPore();
    materials[1].makeSolid(QStringLiteral("Glass"));
    materials[2].makeSolid(QStringLiteral("Unobtainium"));
    for (std::size_t i = 3; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST writer(project + "/m.tst");
    writer.setConstituentMaterials(materials);
    ASSERT_TRUE(writer.writeStructure(*vg, 2e-6));

    SettingsMap& current = SettingsStore::instance().current;
    // Stale values that the load has to replace. If it only filled gaps, "Steel" and 50 would
    // survive and the checks below would fail.
    current.put("ConstituentMaterials:Material01:Name", "Steel");
    current.put("ConstituentMaterials:Material01:ThermalConductivity:Beta", 50.0);
    auto load = command("Tessaro:LoadFile", block({{"FileName", "m.tst"}}));
    ASSERT_TRUE(runs(*load)) << load->getErrorMessage().toStdString();

    EXPECT_EQ(current.getString("ConstituentMaterials:Material01:Name"), "Glass");
    EXPECT_DOUBLE_EQ(current.getDouble("ConstituentMaterials:Material01:ThermalConductivity:Beta"), 1.25);
    EXPECT_EQ(current.getString("ConstituentMaterials:Material02:Name"), "Manual");
    EXPECT_EQ(TS::instance().getConstituentMaterial(1).solidName, "Glass");
    EXPECT_EQ(TS::instance().getConstituentMaterial(2).solidName, "Manual");
    // The solve commands see the same block through their assignment.
    EXPECT_EQ(current.getString("Caldovar:SolveCalorvo:ConstituentMaterials:Material01:Name"), "Glass");
    // The load must leave the prefix empty, or the absolute keys of later commands would end up
    // below it.
    EXPECT_EQ(current.currentPrefix(), "");

    // Undoes the path and marks the data base as not loaded again, so that the next test does not
    // work with this one's single material.
    startup.remove(QStringLiteral("MaterialDataBase:Path"));
    setMaterialDataBaseLoaded(false);
}

}  // namespace
}  // namespace tessaro
