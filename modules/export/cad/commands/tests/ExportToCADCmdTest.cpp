#include "modules/export/cad/commands/ExportToCADCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

// Reads each mesh file with meshio and with VTK's reader (STL, OBJ) or
// importer (VRML); prints per file the triangle counts of both, the directed
// edges that break a closed consistently wound surface, the signed volume
// (positive for outward normals) and VTK's enclosed volume.
const char* const kPeerScript = R"(
import sys, json, numpy as np, meshio, vtk
from vtk.util.numpy_support import vtk_to_numpy
def vtk_poly(path):
    if path.endswith('.wrl'):
        imp = vtk.vtkVRMLImporter(); imp.SetFileName(path); imp.Update()
        app = vtk.vtkAppendPolyData()
        actors = imp.GetRenderer().GetActors(); actors.InitTraversal()
        for _ in range(actors.GetNumberOfItems()):
            app.AddInputData(actors.GetNextActor().GetMapper().GetInput())
        app.Update(); return app.GetOutput()
    r = vtk.vtkSTLReader() if path.endswith('.stl') else vtk.vtkOBJReader()
    r.SetFileName(path); r.Update(); return r.GetOutput()
out = {}
for path in sys.argv[1:]:
    poly = vtk_poly(path)
    tri = vtk.vtkTriangleFilter(); tri.SetInputData(poly); tri.Update()
    mass = vtk.vtkMassProperties(); mass.SetInputData(tri.GetOutput()); mass.Update()
    entry = {'vtk': int(poly.GetNumberOfPolys()), 'vtkVolume': mass.GetVolume()}
    if not path.endswith('.wrl'):
        m = meshio.read(path)
        cells = np.vstack([c.data for c in m.cells if c.type == 'triangle'])
        pts = np.asarray(m.points, dtype=float)
        key = np.round(pts / np.abs(pts).max() * 1e7).astype(np.int64)
        _, ids = np.unique(key, axis=0, return_inverse=True)
        t = ids.reshape(-1)[cells]
        entry['meshio'] = int(len(cells))
        edges = {}
        for a, b, c in t:
            for e in ((a, b), (b, c), (c, a)):
                edges[e] = edges.get(e, 0) + 1
        entry['bad'] = sum(1 for e, n in edges.items() if n != 1 or edges.get((e[1], e[0]), 0) != 1)
        p = pts[cells]
        entry['signed'] = float(np.einsum('ij,ij->i', p[:, 0], np.cross(p[:, 1], p[:, 2])).sum() / 6)
        entry['max'] = float(pts.max())
    out[path] = entry
print(json.dumps(out))
)";

bool peerAvailable()
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        return false;
    QProcess p;
    p.start(QStringLiteral(TESSARO_PYTHON), {QStringLiteral("-c"), QStringLiteral("import meshio, vtk")});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QJsonObject readWithPeers(const QStringList& files)
{
    QProcess p;
    p.start(QStringLiteral(TESSARO_PYTHON), QStringList{QStringLiteral("-c"), QLatin1String(kPeerScript)} + files);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

constexpr double kH = 1e-6;

std::unique_ptr<VG> structure(int n, const std::function<unsigned char(int, int, int)>& label)
{
    auto vg = std::make_unique<VG>();
    vg->resize(n, n, n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                vg->set(x, y, z, label(x, y, z));
    vg->gatherStatistics();
    return vg;
}

// A 20^3 block of material 1 with one layer of pore around it.
std::unique_ptr<VG> block()
{
    return structure(22, [](int x, int y, int z) {
        const auto in = [](int v) { return v >= 1 && v <= 20; };
        return static_cast<unsigned char>(in(x) && in(y) && in(z) ? 1 : 0);
    });
}

// A voxel ball of radius 10 (material 1) in material 2.
std::unique_ptr<VG> ball()
{
    return structure(24, [](int x, int y, int z) {
        const double dx = x + 0.5 - 12, dy = y + 0.5 - 12, dz = z + 0.5 - 12;
        return static_cast<unsigned char>(dx * dx + dy * dy + dz * dz <= 100.0 ? 1 : 2);
    });
}

class ExportToCADCmdTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        put("ExportAnalytic", "false");
        put("ExportVoxels", "true");
        put("Unit", "m");
    }
    void TearDown() override
    {
        QDir::setCurrent(project);
        TS::instance().deleteVG();
    }
    static void put(const QString& key, const QString& value)
    {
        SettingsStore::instance().current.put(QStringLiteral("Emitrex:CAD:") + key, value);
    }
    // Material 0 is pore, every other one solid.
    static void useMaterials()
    {
        std::vector<ConstituentMaterial> materials(16);
        materials[0].setPore();
        for (std::size_t m = 1; m < 16; ++m)
            materials[m].makeSolid(QStringLiteral("Manual"));
        TS::instance().setConstituentMaterials(materials);
    }
    static bool runExport(ExportToCADCmd& cmd) { return cmd.prepare(false) && cmd.execute(); }
    QString result(const QString& name) const { return project + QStringLiteral("/ExportCAD/") + name; }
};

TEST_F(ExportToCADCmdTest, DefaultsRoundTripAndOlderReleasesUseTheirKeys)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.push(QStringLiteral("Emitrex:CAD"));
    ExportToCADCmd cmd;
    ASSERT_TRUE(cmd.readParameters(current));
    current.resetPrefix();
    EXPECT_EQ(cmd.fileFormat, QStringLiteral("stl"));
    EXPECT_EQ(cmd.stlMode, 3);
    EXPECT_EQ(cmd.analyticExportMode, 1);
    EXPECT_EQ(cmd.voxelExportMode, ExportToCADCmd::ExportAll);
    EXPECT_EQ(cmd.getResultFileName(), QStringLiteral("ExportCAD.tsr"));
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    ExportToCADCmd again;
    ASSERT_TRUE(again.readParameters(written));
    SettingsMap rewritten;
    again.writeParameters(rewritten);
    EXPECT_EQ(written.toText(false, true), rewritten.toText(false, true));
    EXPECT_FALSE(written.contains(QStringLiteral("Voxels:Kernel")));
    EXPECT_FALSE(written.contains(QStringLiteral("Voxels:MaterialID")));

    SettingsMap old;
    ASSERT_TRUE(old.readString(QStringLiteral("<Analytic>\nFiberQuality 10\nEllipsoidQuality 1\nCutToDomain true\n"
                                              "OnlyOneColor true\nColor 4\n</Analytic>\n<Voxels>\nExportMode ONE\n"
                                              "Color 3\nSTLMode 2\nKernel 1\n</Voxels>\n")));
    ExportToCADCmd legacy;
    legacy.setRelease(Release2013);
    ASSERT_TRUE(legacy.readParameters(old));
    EXPECT_EQ(legacy.fiberQuality1, 10);
    EXPECT_EQ(legacy.fiberQuality2, 10);
    EXPECT_EQ(legacy.ellipsoidQuality1, 1);
    EXPECT_EQ(legacy.ellipsoidQuality2, 1);
    EXPECT_EQ(legacy.qualityMode, QStringLiteral("Fixed"));
    EXPECT_EQ(legacy.particleQuality, 1);
    EXPECT_EQ(legacy.trajectoryQuality, 10);
    EXPECT_EQ(legacy.streamlineQuality, 10);
    EXPECT_EQ(legacy.analyticExportMode, 1);
    EXPECT_TRUE(legacy.onlyOneMaterialID);
    EXPECT_EQ(legacy.analyticMaterialID, 4);
    EXPECT_EQ(legacy.voxelExportMode, ExportToCADCmd::ExportOne);
    EXPECT_EQ(legacy.voxelMaterialID, 3);
    EXPECT_EQ(legacy.kernel, 1);

    SettingsMap lower;
    ASSERT_TRUE(lower.readString(QStringLiteral("<Voxels>\nExportMode solid\n</Voxels>\n")));
    ExportToCADCmd solid;
    solid.readParameters(lower);
    EXPECT_EQ(solid.voxelExportMode, ExportToCADCmd::ExportAll);

    QString unit = QStringLiteral("inch");
    EXPECT_EQ(ExportToCADCmd::getLengthUnit(unit), 1.0);
    EXPECT_EQ(unit, QStringLiteral("m"));
    unit = QStringLiteral("micron");
    EXPECT_EQ(ExportToCADCmd::getLengthUnit(unit), 1e6);
    EXPECT_EQ(ExportToCADCmd::parseExportMode(QStringLiteral("PartitionOfUnity")), 2);
    EXPECT_EQ(ExportToCADCmd::parseExportMode(QStringLiteral("cuttodomain")), 0);
}

TEST_F(ExportToCADCmdTest, ChecksRefuseWithTheirTexts)
{
    TS::instance().setVG(block(), kH);
    struct Case
    {
        QString key, value, error;
    } cases[] = {
        {"Analytic:FiberQuality2", "3", "The minimal value for the 'FiberQuality' is 4."},
        {"Analytic:QualityMode", "fixed", "The 'QualityMode' must be 'Fixed' or 'SizeDependent'."},
        {"ExportAnalytic", "true", "No tad-data in memory to export."},
        {"Voxels:ExportMode", "ONE", "The 'MaterialID' of the voxel export must lie between 0 and 15."},
        {"ExportTrajectories", "true", "no active particles to export!"},
        {"ExportStreamlines", "true", "No active streamlines to export."},
        {"Unit", "cm", "The unit must be m, mm or micron."},
        {"FileFormat", "ply", "The file format ply is not supported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        SettingsStore::instance().current = SettingsStore::instance().builtinDefaults;
        put("ExportAnalytic", c.key.startsWith("Analytic") ? "true" : "false");
        put("ExportVoxels", "true");
        put(c.key, c.value);
        if (c.value == "ONE")
            put("Voxels:MaterialID", "16");
        ExportToCADCmd cmd;
        EXPECT_FALSE(cmd.prepare(false));
        EXPECT_EQ(cmd.getErrorMessage(), c.error);
    }
    TS::instance().deleteVG();
    ExportToCADCmd cmd;
    SettingsStore::instance().current = SettingsStore::instance().builtinDefaults;
    put("ExportAnalytic", "false");
    put("ExportVoxels", "true");
    EXPECT_FALSE(cmd.prepare(false));
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("No geometry in memory to export."));
}

// Every surface type of both fixtures: meshio and VTK read the same triangle
// counts, every surface is closed and wound outward, and it encloses the
// voxel volume (exactly for square faces).
TEST_F(ExportToCADCmdTest, VoxelSurfacesAreClosedOutwardAndEncloseTheVoxels)
{
    if (!peerAvailable())
        GTEST_SKIP() << "meshio or vtk is not available to " << TESSARO_PYTHON;
    struct Fixture
    {
        const char* name;
        std::function<std::unique_ptr<VG>()> make;
        QStringList files;
    } fixtures[] = {
        {"block", block, {"ExportCAD.stl"}},
        {"ball", ball, {"ExportCAD_1.stl", "ExportCAD_2.stl"}},
    };
    for (const Fixture& f : fixtures) {
        TS::instance().setVG(f.make(), kH);
        useMaterials();
        const VG& vg = *TS::instance().getVG();
        for (int mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(std::string(f.name) + " mode " + std::to_string(mode));
            put("Voxels:STLMode", QString::number(mode));
            put("Voxels:ExportMode", "SOLID");
            put("Voxels:Kernel", "1");
            ExportToCADCmd cmd;
            ASSERT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
            QStringList paths;
            for (const QString& file : f.files)
                paths << result(file);
            const QJsonObject peers = readWithPeers(paths);
            for (const QString& path : paths) {
                SCOPED_TRACE(path.toStdString());
                const QJsonObject e = peers.value(path).toObject();
                const int material = f.files.size() == 1 ? 1 : path.endsWith("_1.stl") ? 1 : 2;
                const double voxels = double(vg.voxelCount(material)) * kH * kH * kH;
                EXPECT_GT(e.value("meshio").toInt(), 0);
                EXPECT_EQ(e.value("meshio").toInt(), e.value("vtk").toInt());
                EXPECT_EQ(e.value("bad").toInt(), 0);
                EXPECT_GT(e.value("signed").toDouble(), 0.0);
                const double volume = e.value("vtkVolume").toDouble();
                if (mode == 0)
                    EXPECT_NEAR(volume, voxels, 1e-6 * voxels);
                else if (mode == 2)
                    EXPECT_NEAR(volume, voxels, 0.2 * voxels);
                else
                    EXPECT_NEAR(volume, voxels, (material == 1 && f.files.size() == 1 ? 0.005 : 0.01) * voxels);
            }
            QDir::setCurrent(project);
            QDir(project + "/ExportCAD").removeRecursively();
        }
    }
}

}  // namespace
}  // namespace tessaro
