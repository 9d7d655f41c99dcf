#include "modules/export/cad/commands/ExportToCADCmd.h"

#include "modules/export/cad/CadExportHost.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/SettingsStore.h"
#include "core/startup/tests/LogCapture.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiberChainTAD.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <numbers>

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

// The voxels of a material and their face neighbours.
// The surfaces close outside the grid, so the dilation also takes the layer
// around it.
long dilatedCount(const VG& vg, int material)
{
    long n = 0;
    const int d[7][3] = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int z = -1; z <= vg.nz(); ++z)
        for (int y = -1; y <= vg.ny(); ++y)
            for (int x = -1; x <= vg.nx(); ++x) {
                bool near = false;
                for (const auto& o : d) {
                    const int i = x + o[0], j = y + o[1], k = z + o[2];
                    near = near || (vg.contains(i, j, k) && vg.get(i, j, k) == material);
                }
                n += near;
            }
    return n;
}

class ExportToCADCmdTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        set("ExportAnalytic", "false");
        set("ExportVoxels", "true");
        set("Unit", "m");
    }
    void TearDown() override
    {
        QDir::setCurrent(project);
        TS::instance().deleteVG();
    }
    static void set(const QString& key, const QString& value)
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
        set("ExportAnalytic", c.key.startsWith("Analytic") ? "true" : "false");
        set("ExportVoxels", "true");
        set(c.key, c.value);
        if (c.value == "ONE")
            set("Voxels:MaterialID", "16");
        ExportToCADCmd cmd;
        EXPECT_FALSE(cmd.prepare(false));
        EXPECT_EQ(cmd.getErrorMessage(), c.error);
    }
    TS::instance().deleteVG();
    ExportToCADCmd cmd;
    SettingsStore::instance().current = SettingsStore::instance().builtinDefaults;
    set("ExportAnalytic", "false");
    set("ExportVoxels", "true");
    EXPECT_FALSE(cmd.prepare(false));
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("No geometry in memory to export."));
}

// Five objects in memory: the number range is checked against their count
// (equal passes) before its order and its start; the size-dependent quality
// takes the range of their radii, (0, 0) without objects.
TEST_F(ExportToCADCmdTest, ObjectNumbersAndRadiusRangeFollowTheObjectsInMemory)
{
    TS::instance().setVG(block(), kH);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    for (const double r : {3e-6, 2e-6, 5e-6, 4e-6, 2.5e-6})
        objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(11e-6, 11e-6, 11e-6), r));
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 22, 22, 22, kH, {false, false, false});
    setCurrentTad(std::move(objects), {1, 1, 1, 1, 1}, std::move(domain), 0);

    const struct
    {
        unsigned start, end;
        const char* error;  // empty: accepted
    } cases[] = {
        {5, 5, ""},
        {1, 6, "The start number and the end number must be smaller than the number of tad-objects."},
        {6, 5, "The start number and the end number must be smaller than the number of tad-objects."},
        {4, 3, "The start number is not allowed to be larger than the end number."},
        {0, 3, "The start number must be larger than zero."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << ".." << c.end);
        ExportToCADCmd cmd;
        cmd.exportAnalytic = true;
        cmd.exportObjectNumber = true;
        cmd.tadStartNumber = c.start;
        cmd.tadEndNumber = c.end;
        cmd.unit = QStringLiteral("m");
        cmd.fileFormat = QStringLiteral("stl");
        EXPECT_EQ(cmd.checkPreconditions(), *c.error == '\0');
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.error);
    }

    ExportToCADCmd sized;
    sized.qualityMode = QStringLiteral("SizeDependent");
    EXPECT_TRUE(sized.adjustParameters());
    EXPECT_DOUBLE_EQ(sized.radiusMin, 2e-6);
    EXPECT_DOUBLE_EQ(sized.radiusMax, 5e-6);
    setCurrentTad({}, {}, nullptr, 2);
    sized.radiusMin = sized.radiusMax = 1.0;
    EXPECT_TRUE(sized.adjustParameters());
    EXPECT_EQ(sized.radiusMin, 0.0);
    EXPECT_EQ(sized.radiusMax, 0.0);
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
            set("Voxels:STLMode", QString::number(mode));
            set("Voxels:ExportMode", "SOLID");
            set("Voxels:Kernel", "1");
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
                else if (mode == 2) {
                    EXPECT_GT(volume, voxels);
                    EXPECT_LT(volume, double(dilatedCount(vg, material)) * kH * kH * kH);
                }
                else
                    EXPECT_NEAR(volume, voxels, (material == 1 && f.files.size() == 1 ? 0.005 : 0.01) * voxels);
            }
            QDir::setCurrent(project);
            QDir(project + "/ExportCAD").removeRecursively();
        }
    }
}

// One surface, three formats: the unit scales the coordinates and is named in
// the STL header; OBJ (meshio and VTK) and VRML (VTK's importer) hold the
// triangles of the STL file.
TEST_F(ExportToCADCmdTest, FormatsAgreeAndTheUnitScales)
{
    if (!peerAvailable())
        GTEST_SKIP() << "meshio or vtk is not available to " << TESSARO_PYTHON;
    TS::instance().setVG(block(), kH);
    useMaterials();
    set("Voxels:ExportMode", "SOLID");
    set("Unit", "mm");
    const char* formats[] = {"stl", "obj", "wrl"};
    QStringList paths;
    for (const char* format : formats) {
        set("FileFormat", QLatin1String(format));
        ExportToCADCmd cmd;
        ASSERT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
        paths << result(QStringLiteral("ExportCAD.") + QLatin1String(format));
        QDir::setCurrent(project);
    }
    const QByteArray header = bytes(paths[0]).left(80);
    EXPECT_TRUE(header.startsWith("STL file by Tessaro 2017, build ")) << header.constData();
    EXPECT_TRUE(header.contains(", unit = mm\n")) << header.constData();
    EXPECT_TRUE(QFileInfo::exists(result("ExportCAD.mtl")));
    const QJsonObject peers = readWithPeers(paths);
    const QJsonObject stl = peers.value(paths[0]).toObject();
    const QJsonObject obj = peers.value(paths[1]).toObject();
    const QJsonObject wrl = peers.value(paths[2]).toObject();
    // The block ends at 21 voxels of 1 micron: 0.021 mm.
    EXPECT_NEAR(stl.value("max").toDouble(), 0.021, 1e-9);
    EXPECT_NEAR(obj.value("max").toDouble(), 0.021, 1e-9);
    const double volume = 8000.0 * 1e-9;  // 20^3 voxels of (1e-3 mm)^3
    for (const QJsonObject& e : {stl, obj, wrl}) {
        EXPECT_EQ(e.value("vtk").toInt(), stl.value("meshio").toInt());
        EXPECT_NEAR(e.value("vtkVolume").toDouble(), volume, 0.005 * volume);
    }
    EXPECT_EQ(obj.value("meshio").toInt(), stl.value("meshio").toInt());
    EXPECT_EQ(obj.value("bad").toInt(), 0);
}

// A converted format writes the VRML file and hands its name and the target's
// to the converter through the dispatcher, in this order; without a converter
// the run fails with the dispatcher's text and the VRML file stays.
TEST_F(ExportToCADCmdTest, ConvertedFormatsRunTheConverterOnTheVrmlFile)
{
    TS::instance().setVG(block(), kH);
    set("FileFormat", "x_t");
    set("Voxels:STLMode", "0");
    const QByteArray path = qgetenv("PATH");
    {
        ExportToCADCmd cmd;
        EXPECT_FALSE(runExport(cmd));
        EXPECT_TRUE(cmd.getErrorMessage().contains("'vodaziz'")) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(cmd.getErrorMessage().contains("not installed")) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(QFileInfo::exists(result("ExportCAD.wrl")));
    }
    QDir::setCurrent(project);
    const QString fakes = project + QStringLiteral("/fakes");
    put(fakes + "/vodaziz", "#!/bin/sh\nprintf '%s\\n' \"$@\" > vodaziz-arguments.txt\n");
    QFile(fakes + "/vodaziz").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", fakes.toUtf8() + ":" + path);
    // "vrml" is not the own "wrl": it is converted too.
    for (const char* format : {"x_t", "vrml"}) {
        SCOPED_TRACE(format);
        set("FileFormat", QLatin1String(format));
        QFile::remove(result("vodaziz-arguments.txt"));
        ExportToCADCmd cmd;
        const bool ok = runExport(cmd);
        QDir::setCurrent(project);
        EXPECT_TRUE(ok) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(QFileInfo::exists(result("ExportCAD.wrl")));
        EXPECT_EQ(bytes(result("vodaziz-arguments.txt")), QByteArray("ExportCAD.wrl\nExportCAD.") + format + "\n");
    }
    qputenv("PATH", path);
}

// Pore 0 and solids 1 and 3: "SOLID" exports 1 and 3, "ALL" also 0, and
// "ONE" with an absent 2 still writes its empty file.
TEST_F(ExportToCADCmdTest, ExportModesPickTheirMaterials)
{
    TS::instance().setVG(structure(6, [](int x, int, int) { return static_cast<unsigned char>(x < 2 ? 0 : x < 4 ? 1 : 3); }),
                         kH);
    useMaterials();
    set("Voxels:STLMode", "0");
    set("Voxels:MaterialID", "2");
    const struct
    {
        const char* mode;
        QStringList files;
    } cases[] = {
        {"SOLID", {"ExportCAD_1.stl", "ExportCAD_3.stl"}},
        {"ALL", {"ExportCAD_0.stl", "ExportCAD_1.stl", "ExportCAD_3.stl"}},
        {"ONE", {"ExportCAD.stl"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QDir(project + "/ExportCAD").removeRecursively();
        set("Voxels:ExportMode", QLatin1String(c.mode));
        ExportToCADCmd cmd;
        EXPECT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
        QDir::setCurrent(project);
        EXPECT_EQ(QDir(project + "/ExportCAD").entryList({"*.stl"}, QDir::Files, QDir::Name), c.files);
        for (const QString& file : c.files)
            EXPECT_EQ(bytes(result(file)).size() > 84, file != "ExportCAD.stl") << file.toStdString();
    }
}

TEST_F(ExportToCADCmdTest, AFileThatCannotBeWrittenFailsTheExport)
{
    TS::instance().setVG(block(), kH);
    useMaterials();
    set("Voxels:ExportMode", "SOLID");
    set("Voxels:STLMode", "0");
    // A folder where the file should go cannot be opened for writing.
    QDir().mkpath(result("ExportCAD.stl"));
    ExportToCADCmd cmd;
    EXPECT_FALSE(runExport(cmd));
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("Could not write file '") + result("ExportCAD.stl") + "'.");
}

TEST_F(ExportToCADCmdTest, OneMaterialAndInvalidModes)
{
    TS::instance().setVG(ball(), kH);
    set("Voxels:ExportMode", "ONE");
    set("Voxels:MaterialID", "5");
    set("Voxels:STLMode", "0");
    ExportToCADCmd absent;
    ASSERT_TRUE(runExport(absent)) << absent.getErrorMessage().toStdString();
    // Nothing to triangulate: an empty file is still written.
    EXPECT_EQ(bytes(result("ExportCAD.stl")).size(), 84);
    QDir::setCurrent(project);
    set("Voxels:STLMode", "7");
    set("Voxels:MaterialID", "1");
    ExportToCADCmd bad;
    EXPECT_FALSE(runExport(bad));
    EXPECT_EQ(bad.getErrorMessage(), QStringLiteral("cancelled"));
}

// The grid helpers and the triangulations are the command's: they take the
// grid geometry, the shrink offset and, in mode "ONE", the voxel MaterialID
// from it.
TEST_F(ExportToCADCmdTest, VoxelSurfaceStepsTakeTheCommandsSettings)
{
    TS::instance().setVG(structure(3, [](int x, int y, int z) {
                             return static_cast<unsigned char>(x == 1 && y == 1 && z == 1 ? 4 : 0);
                         }),
                         kH);
    ExportToCADCmd cmd;
    cmd.readStructureGrid();
    EXPECT_EQ(cmd.nx, 3u);
    EXPECT_EQ(cmd.voxelLength, kH);
    std::size_t count = 99;
    const std::unique_ptr<VG32> labels = cmd.createLabelGrid({0, 4}, count);
    ASSERT_TRUE(labels);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ExportToCADCmd::labelAt(*labels, 1, 1, 1), 4);
    EXPECT_EQ(ExportToCADCmd::labelAt(*labels, 3, -1, 0), -2);
    EXPECT_EQ(ExportToCADCmd::labelAt(*labels, 0, -1, 0), -6);
    EXPECT_TRUE(cmd.isUniformBlock(*labels, 4, 2, 2, 2));
    EXPECT_FALSE(cmd.isUniformBlock(*labels, 4, 3, 2, 2));
    // Beyond the command's doubled grid nothing is read.
    cmd.nx = 1;
    EXPECT_FALSE(cmd.isUniformBlock(*labels, 0, 2, 0, 0));
    cmd.nx = 3;
    EXPECT_TRUE(cmd.isUniformBlock(*labels, 0, 4, 0, 0));

    cmd.stlShrinkOffset = 0.45;
    const Vec3<double> corner = cmd.shrunkCellCorner(2, 3, -1);
    EXPECT_NEAR(corner.x, 1.05 * kH, 1e-18);
    EXPECT_NEAR(corner.y, 1.95 * kH, 1e-18);
    EXPECT_NEAR(corner.z, -0.05 * kH, 1e-18);

    FacetList square;
    EXPECT_TRUE(cmd.triangulateSquare(*labels, 4, square));
    EXPECT_EQ(square.size(), 12u);
    FacetList round;
    EXPECT_TRUE(cmd.triangulateRound(*labels, 4, round));
    EXPECT_EQ(round.size(), 8u);
    FacetList none;
    EXPECT_FALSE(cmd.triangulateSmooth(nullptr, 4, none));
    EXPECT_TRUE(cmd.getErrorMessage().isEmpty());

    FacetList loop;
    EXPECT_TRUE(cmd.triangulateMultiMaterial(*labels, 4, loop, 4));
    EXPECT_FALSE(loop.empty());
    // Mode "ONE" triangulates the current voxel MaterialID, not the loop's.
    cmd.voxelExportMode = ExportToCADCmd::ExportOne;
    cmd.voxelMaterialID = 5;
    FacetList one;
    EXPECT_TRUE(cmd.triangulateMultiMaterial(*labels, 4, one, 4));
    EXPECT_TRUE(one.empty());
}

// A view that records what it is asked to show.
class RecordingView : public CadExportHost
{
public:
    int materialColor(int material, int channel) const override { return channel == 0 ? 17 * material : 0; }
    void previewMeshes(MeshList<double> meshes, double scale) override
    {
        shown = std::move(meshes);
        shownScale = scale;
        ++calls;
    }
    MeshList<double> shown;
    double shownScale = 0.0;
    int calls = 0;
};

// The command's own domain cut takes the domain in memory; its preview hands
// the parts to the view at the voxel length, and fails without a view.
TEST_F(ExportToCADCmdTest, DomainCutAndPreviewAreTheCommands)
{
    TS::instance().setVG(structure(10, [](int, int, int) { return static_cast<unsigned char>(0); }), kH);
    Domain* domain = TS::instance().getDomain();
    ASSERT_NE(domain, nullptr);
    domain->periodic = {true, false, false};
    const SphereTAD sphere(Vec3<double>(9.5 * kH, 5 * kH, 5 * kH), 2 * kH);
    FacetList facets;
    sphere.triangulate(facets, 4);
    ExportToCADCmd cmd;
    const auto pieces = cmd.cutToDomain(facets, 3);
    ASSERT_EQ(pieces.size(), 2u);
    for (const auto& piece : pieces)
        for (std::uint16_t label : piece->labels)
            EXPECT_EQ(label, 3);

    MeshList<double> none;
    EXPECT_FALSE(cmd.previewMeshes(std::move(none)));
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("No 3D view to show the preview in."));
    RecordingView view;
    CadExportHost::install(&view);
    MeshList<double> parts;
    parts.addMesh(std::make_unique<STMesh<double>>());
    EXPECT_TRUE(cmd.previewMeshes(std::move(parts)));
    CadExportHost::install(nullptr);
    EXPECT_EQ(view.calls, 1);
    EXPECT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shownScale, kH);
}

// The command's STL writers name the file after its result and take its
// ASCII choice and unit.
TEST_F(ExportToCADCmdTest, FacetGroupsAreWrittenUnderTheResultName)
{
    ExportToCADCmd cmd;
    cmd.setResultFileName(QStringLiteral("Groups.tsr"));
    cmd.unit = QStringLiteral("mm");
    cmd._lengthScaling = 1000.0;
    cmd.writeASCII = true;
    FacetGroups groups;
    groups.groups.resize(2);
    groups.groups[0].push_back(makeFacet(Vec3<double>(0, 0, 0), Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0)));
    groups.groups[1].push_back(makeFacet(Vec3<double>(0, 0, 1), Vec3<double>(1, 0, 1), Vec3<double>(0, 1, 1)));
    ASSERT_TRUE(cmd.writeFacetGroupsSTL(groups));
    EXPECT_TRUE(groups.groups.empty());
    const QString path = cmd.getResultName() + QStringLiteral(".stl");
    const QByteArray text = bytes(path);
    EXPECT_TRUE(text.startsWith("solid 0\n")) << path.toStdString();
    EXPECT_EQ(text.count("facet normal"), 2);
    EXPECT_TRUE(text.contains("vertex 1.000000e+003 0.000000e+000 1.000000e+003")) << text.constData();
    EXPECT_TRUE(text.endsWith(", unit = mm\n"));

    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(Vec3<double>(0, 0, 0), Vec3<double>(1, 0, 0), Vec3<double>(0, 1, 0)), 7);
    cmd.writeASCII = false;
    ASSERT_TRUE(cmd.writeStlFile({&soup}));
    EXPECT_EQ(bytes(path).size(), 84 + 50);
}

// A preview hands the surfaces in the view's colours to the view and writes
// nothing, nor starts the converter (there is none here); without a view it
// fails.
TEST_F(ExportToCADCmdTest, PreviewShowsTheSurfacesInsteadOfWritingThem)
{
    TS::instance().setVG(ball(), kH);
    set("FileFormat", "x_t");
    ExportToCADCmd lonely(true);
    EXPECT_FALSE(runExport(lonely));
    EXPECT_EQ(lonely.getErrorMessage(), QStringLiteral("No 3D view to show the preview in."));

    RecordingView view;
    CadExportHost::install(&view);
    ExportToCADCmd cmd(true);
    const bool ok = runExport(cmd);
    CadExportHost::install(nullptr);
    ASSERT_TRUE(ok) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(view.calls, 1);
    ASSERT_EQ(view.shown.size(), 2u);
    EXPECT_EQ(view.shown.getMesh(0)->material, 1);
    EXPECT_EQ(view.shown.getMesh(1)->material, 2);
    ASSERT_GE(view.shown.colors.size(), 3u);
    EXPECT_DOUBLE_EQ(view.shown.colors[2].x, 34.0 / 255.0);
    EXPECT_DOUBLE_EQ(view.shownScale, kH);
    EXPECT_FALSE(QFileInfo::exists(project + "/ExportCAD"));
}

// The triangle count of a binary STL file.
quint32 stlCount(const QByteArray& file)
{
    if (file.size() < 84)
        return 0;
    quint32 n = 0;
    for (int i = 3; i >= 0; --i)
        n = n << 8 | static_cast<unsigned char>(file[80 + i]);
    return n;
}

class ExportToCADObjectsTest : public ExportToCADCmdTest
{
protected:
    // A sphere of radius 3 um through the +x face of a 10 um box, periodic in
    // x, and two objects that cannot be meshed.
    void SetUp() override
    {
        ExportToCADCmdTest::SetUp();
        TS::instance().setVG(structure(10, [](int, int, int) { return static_cast<unsigned char>(0); }), kH);
        std::vector<std::unique_ptr<BaseTAD>> objects;
        objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(9e-6, 5e-6, 5e-6), 3e-6));
        objects.push_back(std::make_unique<SurfaceTAD>());
        objects.push_back(std::make_unique<SurfaceTAD>());
        auto domain = std::make_unique<Domain>();
        domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, kH, {true, false, false});
        setCurrentTad(std::move(objects), {1, 2, 2}, std::move(domain), 0);
        set("ExportAnalytic", "true");
        set("ExportVoxels", "false");
    }
    void TearDown() override
    {
        setCurrentTad({}, {}, nullptr, 2);
        ExportToCADCmdTest::TearDown();
    }
    quint32 exportedTriangles(const char* mode)
    {
        set("Analytic:AnalyticExportMode", QLatin1String(mode));
        ExportToCADCmd cmd;
        EXPECT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
        // Both unmeshable objects are of one type: named once.
        EXPECT_EQ(cmd.warningText, QStringLiteral("Errors for the following tad-types: Surface."));
        QDir::setCurrent(project);
        return stlCount(bytes(result("ExportCAD.stl")));
    }
};

// Size-dependent quality interpolates between the pair by the radius and
// truncates; a fixed mode takes the first. The meshed copy of an object is
// brought into the box along a periodic axis only, the object itself stays.
TEST_F(ExportToCADObjectsTest, QualityBySizeAndPeriodicPlacementOfTheMeshedCopy)
{
    ExportToCADCmd cmd;
    const SphereTAD small(Vec3<double>(5e-6, 5e-6, 5e-6), 2.5e-6);
    const InfiniteFiberTAD fibre(Vec3<double>(5e-6, 5e-6, 5e-6), Vec3<double>(0, 0, 1),
                                 std::make_unique<CircularFiberProfile>(2.5e-6));
    cmd.qualityMode = QStringLiteral("Fixed");
    cmd.ellipsoidQuality1 = 4;
    cmd.ellipsoidQuality2 = 10;
    cmd.fiberQuality1 = 3;
    cmd.fiberQuality2 = 9;
    EXPECT_EQ(cmd.getEllipsoidQuality(small), 4);
    EXPECT_EQ(cmd.getFiberQuality(fibre), 3);
    cmd.qualityMode = QStringLiteral("SizeDependent");
    struct Case
    {
        double rmin, rmax;
        int q1, q2, expected;
    };
    // t = 0.5 for one radius; t = 0.75 for 2.5 in [1, 3].
    for (const Case& c : {Case{2.5e-6, 2.5e-6, 4, 10, 7}, Case{2.5e-6, 2.5e-6, 10, 4, 7},
                          Case{1e-6, 3e-6, 4, 10, 8}, Case{1e-6, 3e-6, 10, 4, 5}}) {
        cmd.radiusMin = c.rmin;
        cmd.radiusMax = c.rmax;
        cmd.ellipsoidQuality1 = c.q1;
        cmd.ellipsoidQuality2 = c.q2;
        EXPECT_EQ(cmd.getEllipsoidQuality(small), c.expected) << c.rmin << " " << c.q1 << " " << c.q2;
    }

    // The box is 10 um, periodic in x only: a centre 1.5 lengths beyond the
    // upper x and y faces comes back by two lengths in x and stays in y.
    const SphereTAD far(Vec3<double>(25e-6, 25e-6, 5e-6), 1e-6);
    const FacetList facets = cmd.triangulateObject(far, 8);
    ASSERT_FALSE(facets.empty());
    Vec3<double> mean(0, 0, 0);
    double n = 0.0;
    for (const Facet& f : facets)
        for (const Vec3<double>& p : f.corners) {
            mean = Vec3<double>(mean.x + p.x, mean.y + p.y, mean.z + p.z);
            n += 1.0;
        }
    EXPECT_NEAR(mean.x / n, 5e-6, 1e-7);
    EXPECT_NEAR(mean.y / n, 25e-6, 1e-7);
    EXPECT_NEAR(mean.z / n, 5e-6, 1e-7);
    EXPECT_EQ(far.position().x, 25e-6);
}

// Cut to the periodic domain the sphere gains two caps; the core's objects
// stay as they were.
TEST_F(ExportToCADObjectsTest, ObjectsAreMeshedWholeOrCutAndFailuresNamedOnce)
{
    const quint32 whole = exportedTriangles("Unprocessed");
    EXPECT_GT(whole, 0u);
    const quint32 cut = exportedTriangles("CutToDomain");
    EXPECT_GT(cut, whole);
    ASSERT_EQ(getTadObjects().size(), 3u);
    EXPECT_EQ(getTadObjects()[0]->position(), Vec3<double>(9e-6, 5e-6, 5e-6));
    // The sphere clipped to the box plus the pore space around it.
    EXPECT_GT(exportedTriangles("PartitionOfUnity"), whole);
}

double meshVolume(const STMesh<double>& mesh)
{
    double v = 0.0;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        Vec3<double> a, b, c;
        mesh.getTriangle(f, a, b, c);
        v += (a.x * (b.y * c.z - b.z * c.y) + a.y * (b.z * c.x - b.x * c.z) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
    return v;
}

// Two overlapping spheres inside a 10 um box of 10 voxels (fewer than the 16
// voxels a box cell takes): each sphere's own part, their common lens with
// the overlap material, and the pore space fill the box without overlapping.
TEST_F(ExportToCADCmdTest, PartitionOfUnityFillsTheBoxWithObjectOverlapAndPoreRegions)
{
    TS::instance().setVG(structure(10, [](int, int, int) { return static_cast<unsigned char>(0); }), kH);
    const double r = 2.5e-6;
    const Vec3<double> a(4.03e-6, 5.02e-6, 4.97e-6), b(5.41e-6, 5.13e-6, 5.07e-6);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::make_unique<SphereTAD>(a, r));
    objects.push_back(std::make_unique<SphereTAD>(b, r));
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, kH, {false, false, false});
    domain->OverlapMaterialID = 7;
    setCurrentTad(std::move(objects), {1, 2}, std::move(domain), 0);
    set("ExportAnalytic", "true");
    set("ExportVoxels", "false");
    set("Analytic:AnalyticExportMode", "PartitionOfUnity");
    // Fine enough that the polyhedra's volumes come near the spheres'.
    set("Analytic:EllipsoidQuality1", "4");

    RecordingView view;
    CadExportHost::install(&view);
    ExportToCADCmd cmd(true);
    const bool ok = runExport(cmd);
    CadExportHost::install(nullptr);
    setCurrentTad({}, {}, nullptr, 2);
    ASSERT_TRUE(ok) << cmd.getErrorMessage().toStdString();
    ASSERT_EQ(view.shown.size(), 4u);
    const int materials[4] = {1, 2, 7, 0};
    double volumes[4];
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view.shown.getMesh(i)->material, materials[i]) << i;
        volumes[i] = meshVolume(*view.shown.getMesh(i));
        EXPECT_GT(volumes[i], 0.0) << i;
    }
    const double box = 1e-15;
    EXPECT_NEAR(volumes[0] + volumes[1] + volumes[2] + volumes[3], box, 1e-9 * box);
    const double d = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    const double lens = std::numbers::pi * (4.0 * r + d) * (2.0 * r - d) * (2.0 * r - d) / 12.0;
    const double sphere = 4.0 / 3.0 * std::numbers::pi * r * r * r;
    EXPECT_NEAR(volumes[2], lens, 0.03 * lens);
    EXPECT_NEAR(volumes[0], sphere - lens, 0.02 * (sphere - lens));
    EXPECT_NEAR(volumes[0], volumes[1], 0.01 * volumes[0]);
    EXPECT_NEAR(volumes[3], box - 2.0 * sphere + lens, 0.01 * box);
}

// Objects and voxels in one run share one file: the STL count covers both,
// and the VRML file holds the objects' own shapes followed by the voxel
// surface.
TEST_F(ExportToCADObjectsTest, SeveralKindsShareOneFile)
{
    set("Analytic:AnalyticExportMode", "Unprocessed");
    const quint32 objects = exportedTriangles("Unprocessed");
    TS::instance().getVG()->set(0, 0, 0, 1);
    TS::instance().getVG()->gatherStatistics();
    useMaterials();
    set("ExportVoxels", "true");
    set("Voxels:ExportMode", "SOLID");
    set("Voxels:STLMode", "0");
    const quint32 both = exportedTriangles("Unprocessed");
    EXPECT_EQ(both, objects + 12u);

    set("FileFormat", "wrl");
    ExportToCADCmd cmd;
    ASSERT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
    const QByteArray vrml = bytes(result("ExportCAD.wrl"));
    EXPECT_TRUE(vrml.startsWith("#VRML V2.0 utf8\n"));
    const int sphere = vrml.indexOf("Sphere { radius");
    const int faces = vrml.indexOf("IndexedFaceSet");
    EXPECT_GE(sphere, 0);
    EXPECT_GT(faces, sphere);
    EXPECT_EQ(vrml.count("#VRML"), 1);
}

// Combined objects of added parts become their parts, a finite fibre a
// polyline of segments no longer than 2r, an infinite fibre a polyline ending
// 2r beyond the box; other objects are copied as they are. The number range
// picks positions start - 1 to end - 1.
TEST_F(ExportToCADObjectsTest, PreparationSplitsCombinationsAndDividesFibres)
{
    const double r = 0.5e-6;
    const Vec3<double> x(1, 0, 0), y(0, 1, 0);
    auto added = std::make_unique<CombinedObjectTAD>(Vec3<double>(5e-6, 5e-6, 5e-6), 1.0, x, y);
    auto subtracted = std::make_unique<CombinedObjectTAD>(Vec3<double>(5e-6, 5e-6, 5e-6), 1.0, x, y);
    for (int i = 0; i < 3; ++i)
        added->addObject(std::make_unique<SphereTAD>(Vec3<double>(i * 1e-6, 0, 0), r), true);
    subtracted->addObject(std::make_unique<SphereTAD>(Vec3<double>(0, 0, 0), 2 * r), true);
    subtracted->addObject(std::make_unique<SphereTAD>(Vec3<double>(0, 0, 0), r), false);
    std::vector<std::unique_ptr<BaseTAD>> objects;
    objects.push_back(std::move(added));
    objects.push_back(std::move(subtracted));
    objects.push_back(std::make_unique<SphereTAD>(Vec3<double>(2e-6, 2e-6, 2e-6), r));
    objects.push_back(std::make_unique<FiniteFiberTAD>(Vec3<double>(1e-6, 5e-6, 5e-6), Vec3<double>(6e-6, 5e-6, 5e-6),
                                                       0, 0, std::make_unique<CircularFiberProfile>(r)));
    objects.push_back(std::make_unique<InfiniteFiberTAD>(Vec3<double>(5e-6, 5e-6, 5e-6), x,
                                                         std::make_unique<CircularFiberProfile>(r)));
    auto domain = std::make_unique<Domain>();
    domain->setByVoxelNumber(Vec3<double>(0, 0, 0), 10, 10, 10, kH, {false, false, false});
    setCurrentTad(std::move(objects), {4, 5, 6, 7, 8}, std::move(domain), 0);

    ExportToCADCmd all;
    ASSERT_TRUE(all.prepareObjects());
    EXPECT_EQ(all.preparedMaterialIds, (std::vector<int>{4, 4, 4, 5, 6, 7, 8}));
    ASSERT_EQ(all.preparedObjects.size(), 7u);
    EXPECT_TRUE(all.preparedObjects[3]->typeName().startsWith("Combi"));
    const auto* finite = dynamic_cast<const FiberChainTAD*>(all.preparedObjects[5]);
    ASSERT_NE(finite, nullptr) << all.preparedObjects[5]->typeName().toStdString();
    EXPECT_EQ(finite->getPoints().size(), 6u);  // 5 um in segments of at most 1 um
    const auto* infinite = dynamic_cast<const FiberChainTAD*>(all.preparedObjects[6]);
    ASSERT_NE(infinite, nullptr) << all.preparedObjects[6]->typeName().toStdString();
    EXPECT_NEAR(infinite->getPoints().front().x, -2 * r, 1e-12);
    EXPECT_NEAR(infinite->getPoints().back().x, 10e-6 + 2 * r, 1e-12);

    ExportToCADCmd range;
    range.exportObjectNumber = true;
    range.tadStartNumber = 2;
    range.tadEndNumber = 4;
    {
        tessaro::testing::LogCapture log;
        ASSERT_TRUE(range.prepareObjects());
        EXPECT_NE(log.text().find("Start-Index = 1, End-Index = 4.\n"), std::string::npos) << log.text();
    }
    EXPECT_EQ(range.preparedMaterialIds, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(getTadObjects().size(), 5u);
    EXPECT_TRUE(getTadObjects()[3]->typeName().contains("Short")) << getTadObjects()[3]->typeName().toStdString();

    // A Cancel seen before the first object prepares nothing and closes the level.
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("outer"), 1);
    progress.requestCancel();
    ExportToCADCmd cancelled;
    EXPECT_FALSE(cancelled.prepareObjects());
    EXPECT_EQ(cancelled.getErrorMessage(), QStringLiteral("cancelled"));
    EXPECT_TRUE(cancelled.preparedObjects.empty());
    EXPECT_TRUE(cancelled.preparedMaterialIds.empty());
    EXPECT_EQ(progress.levelCount(), 1);
    progress.pop();
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// A view that shows what a test gives it: particles in metres, trajectories
// and streamlines as polylines in voxel units.
class ShownItemsView : public RecordingView
{
public:
    struct Trajectory
    {
        std::vector<std::vector<Vec3<float>>> pieces;
        std::vector<float> radii;
    };

    bool hasParticles() const override { return particles; }
    void shownSpheres(std::vector<Vec3<float>>& p, std::vector<float>& r, std::vector<Vec3<float>>& c) const override
    {
        p = positions;
        r = radii;
        c = colours;
    }
    void shownTrajectoryIds(std::vector<std::uint64_t>& ids, std::vector<Vec3<float>>& c) const override
    {
        ids.clear();
        c.clear();
        for (const auto& [id, colour] : shownTrajectories) {
            ids.push_back(id);
            c.push_back(colour);
        }
    }
    bool trajectoryPolylines(std::uint64_t id, std::vector<std::vector<Vec3<float>>>& pieces,
                             std::vector<float>& sampleRadii) const override
    {
        const auto it = trajectories.find(id);
        if (it == trajectories.end())
            return false;
        pieces = it->second.pieces;
        sampleRadii = it->second.radii;
        return true;
    }
    bool hasStreamlines() const override { return !lines.empty(); }
    std::vector<std::vector<Vec3<double>>> streamlines() const override { return lines; }

    bool particles = false;
    std::vector<Vec3<float>> positions;
    std::vector<float> radii;
    std::vector<Vec3<float>> colours;
    std::vector<std::pair<std::uint64_t, Vec3<float>>> shownTrajectories;
    std::map<std::uint64_t, Trajectory> trajectories;
    std::vector<std::vector<Vec3<double>>> lines;
};

// Positive for a closed surface with outward normals.
double signedVolume(const STMesh<double>& mesh)
{
    double v = 0.0;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        Vec3<double> a, b, c;
        mesh.face(f)->corners(a, b, c);
        v += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
    return v;
}

// Directed edges of the faces that break a closed, consistently wound
// surface: each must occur once, and its reverse once.
std::size_t openEdges(const STMesh<double>& mesh)
{
    std::map<std::pair<std::int64_t, std::int64_t>, int> directed;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        const ST_Face<double>& face = *mesh.face(f);
        const std::int64_t p[3] = {face.point1(), face.point2(), face.point3()};
        for (int k = 0; k < 3; ++k)
            ++directed[{p[k], p[(k + 1) % 3]}];
    }
    std::size_t bad = 0;
    for (const auto& [edge, n] : directed) {
        const auto twin = directed.find({edge.second, edge.first});
        bad += n != 1 || twin == directed.end() || twin->second != 1;
    }
    return bad;
}

class ExportToCADShownTest : public ExportToCADCmdTest
{
protected:
    void SetUp() override
    {
        ExportToCADCmdTest::SetUp();
        TS::instance().setVG(block(), kH);
        set("ExportVoxels", "false");
        CadExportHost::install(&view);
    }
    void TearDown() override
    {
        CadExportHost::install(nullptr);
        ExportToCADCmdTest::TearDown();
    }
    ShownItemsView view;
};

// Each refusal names its reason: nothing shown in the view, a format the
// spheres and tubes have no output in, or a preview of STL particles.
TEST_F(ExportToCADShownTest, RefusalsNameTheirReason)
{
    view.particles = true;
    view.positions = {Vec3<float>(0, 0, 0)};
    view.radii = {1e-6f};
    view.colours = {Vec3<float>(1, 0, 0)};
    const struct
    {
        const char* key;
        const char* format;
        bool withView;
        bool preview;
        const char* error;
    } cases[] = {
        {"ExportParticles", "stl", false, false, "no active particles to export!"},
        {"ExportTrajectories", "wrl", false, false, "no active particles to export!"},
        {"ExportStreamlines", "wrl", true, false, "No active streamlines to export."},
        {"ExportParticles", "obj", true, false, "particle export only supported for .wrl and .stl!"},
        {"ExportTrajectories", "obj", true, false, "trajectory export only supported for .wrl and .stl!"},
        {"ExportParticles", "stl", true, true, "preview for trajectories not yet implemented"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.format);
        CadExportHost::install(c.withView ? &view : nullptr);
        for (const char* key : {"ExportParticles", "ExportTrajectories", "ExportStreamlines"})
            set(key, QLatin1String(key) == QLatin1String(c.key) ? "true" : "false");
        set("FileFormat", c.format);
        ExportToCADCmd cmd(c.preview);
        EXPECT_FALSE(runExport(cmd));
        EXPECT_EQ(cmd.getErrorMessage(), QLatin1String(c.error));
    }
    // Streamlines to OBJ, with streamlines shown.
    CadExportHost::install(&view);
    view.lines = {{Vec3<double>(0, 0, 0), Vec3<double>(5, 0, 0)}};
    set("ExportParticles", "false");
    set("ExportStreamlines", "true");
    set("FileFormat", "obj");
    ExportToCADCmd cmd;
    EXPECT_FALSE(runExport(cmd));
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("streamline export only supported for .wrl and .stl!"));
    EXPECT_FALSE(QFileInfo::exists(result("ExportCAD.obj")));
}

// The three steps answer by their own names, also outside a run: a format
// they have no output in is refused before anything is read or written.
TEST_F(ExportToCADShownTest, EachShownItemStepRefusesAFormatWithoutOutput)
{
    ExportToCADCmd cmd;
    const struct
    {
        bool (ExportToCADCmd::*step)(const QString&);
        const char* error;
    } cases[] = {
        {&ExportToCADCmd::exportParticles, "particle export only supported for .wrl and .stl!"},
        {&ExportToCADCmd::exportTrajectories, "trajectory export only supported for .wrl and .stl!"},
        {&ExportToCADCmd::exportStreamlines, "streamline export only supported for .wrl and .stl!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_FALSE((cmd.*c.step)(QStringLiteral(".obj")));
        EXPECT_EQ(cmd.getErrorMessage(), QLatin1String(c.error));
    }
    EXPECT_FALSE(QFileInfo::exists(result("ExportCAD.obj")));
}

// A preview of STL tubes writes nothing and says so in the log, each step in
// its own words, each on a line of its own (the logger adds no line end).
TEST_F(ExportToCADShownTest, PreviewOfStlTubesOnlyLogsItsNotice)
{
    ExportToCADCmd cmd(true);
    const struct
    {
        bool (ExportToCADCmd::*step)(const QString&);
        const char* logged;
    } cases[] = {
        {&ExportToCADCmd::exportTrajectories, "Preview for trajectories not available!\n"},
        {&ExportToCADCmd::exportStreamlines, "Preview for Streamlines not available\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        tessaro::testing::LogCapture log;
        EXPECT_TRUE((cmd.*c.step)(QStringLiteral(".stl")));
        EXPECT_EQ(log.text(), std::string(c.logged));
    }
    EXPECT_FALSE(QFileInfo::exists(result("ExportCAD.stl")));
}

// Shown particles, trajectories and streamlines lie in the structure's
// frame: without a structure there is nothing to place them in.
TEST_F(ExportToCADShownTest, ShownItemsNeedAStructure)
{
    view.particles = true;
    view.lines = {{Vec3<double>(0, 0, 0), Vec3<double>(5, 0, 0)}};
    TS::instance().deleteVG();
    for (const char* key : {"ExportParticles", "ExportTrajectories", "ExportStreamlines"}) {
        SCOPED_TRACE(key);
        for (const char* other : {"ExportParticles", "ExportTrajectories", "ExportStreamlines"})
            set(other, QLatin1String(other) == QLatin1String(key) ? "true" : "false");
        set("FileFormat", "wrl");
        ExportToCADCmd cmd;
        EXPECT_FALSE(runExport(cmd));
        EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("No geometry in memory to export."));
    }
}

// A streamline takes a point only when it is farther than one diameter from
// the last point taken, and needs two segments to be drawn: of three lines
// only the last one becomes a tube, from 0 to 5.5 voxels (the final point at
// 6.5 is dropped), of radius one voxel, closed and outward, in blue.
TEST_F(ExportToCADShownTest, StreamlineTubesSkipNearPointsAndShortLines)
{
    const auto line = [](std::initializer_list<double> xs) {
        std::vector<Vec3<double>> points;
        for (double x : xs)
            points.emplace_back(x, 5.0, 5.0);
        return points;
    };
    view.lines = {line({0, 1, 2}), line({0, 3}), line({0, 1.5, 3, 5.5, 6.5}), line({9})};
    set("ExportStreamlines", "true");
    set("StreamlineDiameter", "2e-6");
    set("StreamlineQuality", "16");
    set("FileFormat", "wrl");
    ExportToCADCmd cmd(true);
    ASSERT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
    ASSERT_EQ(view.shown.size(), 1u);
    const STMesh<double>& tube = *view.shown.getMesh(0);
    EXPECT_NEAR(tube.getMin().x, 0.0, 1e-12);
    EXPECT_NEAR(tube.getMax().x, 5.5 * kH, 1e-12);
    EXPECT_LE(tube.getMax().y, 6.0 * kH * (1 + 1e-9));
    EXPECT_GE(tube.getMax().y, 5.0 * kH + std::cos(M_PI / 16) * kH);
    // A regular 16-gon prism of circumradius 1 voxel.
    EXPECT_EQ(openEdges(tube), 0u);
    const double prism = 0.5 * 16 * std::sin(2 * M_PI / 16) * kH * kH * 5.5 * kH;
    EXPECT_NEAR(signedVolume(tube), prism, 1e-3 * prism);
    const Vec3<double>& colour = view.shown.colors.at(tube.material);
    EXPECT_EQ(colour, Vec3<double>(0, 0, 1));
}

// A trajectory split at a periodic boundary gives one tube per piece, all in
// its colour; a piece of one point is skipped. The fixed diameter sets the
// radius; otherwise the first radius sample in voxels does, and a trajectory
// without samples is skipped. IDs keep all 64 bits: the second one shares
// the first one's low half. An ID the view has no trajectory for fails.
TEST_F(ExportToCADShownTest, TrajectoryTubesTakeTheirRadiusAndColour)
{
    const auto piece = [](double x0) {
        return std::vector<Vec3<float>>{Vec3<float>(x0, 8, 8), Vec3<float>(x0 + 3, 8, 8),
                                        Vec3<float>(x0 + 6, 8, 8)};
    };
    constexpr std::uint64_t kHigh = (std::uint64_t(1) << 32) + 7;
    view.particles = true;
    view.shownTrajectories = {{7, Vec3<float>(1.0f, 0.5f, 0.0f)}, {kHigh, Vec3<float>(0, 1, 0)}};
    view.trajectories[7] = {{piece(0), piece(10), {Vec3<float>(20, 8, 8)}}, {0.5f, 2.0f}};
    view.trajectories[kHigh] = {{piece(0)}, {}};
    set("ExportTrajectories", "true");
    set("TrajectoryQuality", "8");
    set("FileFormat", "wrl");

    const auto tubeVolume = [&](const char* mode, std::size_t parts) {
        set("TrajectoryDiameterMode", mode);
        set("TrajectoryDiameter", "2e-6");
        view.calls = 0;
        ExportToCADCmd cmd(true);
        EXPECT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(view.calls, 1);
        EXPECT_EQ(view.shown.size(), parts);
        if (view.shown.size() == 0)
            return 0.0;
        const STMesh<double>& tubes = *view.shown.getMesh(0);
        EXPECT_EQ(view.shown.colors.at(tubes.material), Vec3<double>(1.0, 0.5, 0.0));
        EXPECT_NEAR(tubes.getMax().x, 16 * kH, 1e-12);
        EXPECT_EQ(openEdges(tubes), 0u);
        return signedVolume(tubes);
    };
    // Fixed: radius 1 voxel, both trajectories; the green one is its own part.
    const double fixed = tubeVolume("FixedDiameter", 2);
    const double octagonPrisms = 2 * (0.5 * 8 * std::sin(2 * M_PI / 8)) * kH * kH * 6 * kH;
    EXPECT_NEAR(fixed, octagonPrisms, 1e-3 * octagonPrisms);
    // From the samples: radius 0.5 voxel, a quarter of the volume; the
    // trajectory without samples is left out.
    const double sampled = tubeVolume("FromTrajectory", 1);
    EXPECT_NEAR(sampled, 0.25 * fixed, 1e-6 * fixed);

    view.shownTrajectories.push_back({kHigh + 4, Vec3<float>(0, 0, 1)});
    set("TrajectoryDiameterMode", "FixedDiameter");
    ExportToCADCmd cmd(true);
    EXPECT_FALSE(runExport(cmd));
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("No trajectory with the ID 4294967307."));
}

// Each shown particle becomes the sphere of the chosen quality n, the
// subdivided octahedron of 8 * 4^n faces and 4^(n+1) + 2 points, closed and
// outward, at its centre and radius; particles of one colour share a part.
// At quality 4 the inscribed surface holds the sphere's volume within 1 %
// (0.59 % less), at quality 3 it does not (2.3 % less).
TEST_F(ExportToCADShownTest, ParticlesBecomeClosedSpheresOfTheChosenQuality)
{
    view.particles = true;
    view.positions = {Vec3<float>(5e-6f, 5e-6f, 5e-6f), Vec3<float>(15e-6f, 5e-6f, 5e-6f),
                      Vec3<float>(5e-6f, 15e-6f, 5e-6f)};
    view.radii = {2e-6f, 3e-6f, 1.5e-6f};
    view.colours = {Vec3<float>(1, 0, 0), Vec3<float>(0, 1, 0), Vec3<float>(1, 0, 0)};
    set("ExportParticles", "true");
    set("FileFormat", "wrl");
    set("Analytic:AnalyticExportMode", "CutToDomain");
    const auto ball = [](double r) { return 4.0 / 3.0 * std::numbers::pi * r * r * r; };
    const struct
    {
        int quality;
        double deficit;  // of the inscribed surface, below the ball's volume
    } cases[] = {{4, 0.00587}, {3, 0.02320}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        set("ParticleQuality", QString::number(c.quality));
        ExportToCADCmd cmd(true);
        ASSERT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
        ASSERT_EQ(view.shown.size(), 2u);
        const std::size_t faces = 8u << (2 * c.quality);
        const std::size_t points = (std::size_t(4) << (2 * c.quality)) + 2;
        for (std::size_t k = 0; k < 2; ++k) {
            const STMesh<double>& part = *view.shown.getMesh(k);
            const Vec3<double> colour = view.shown.colors.at(part.material);
            const bool red = colour == Vec3<double>(1, 0, 0);
            ASSERT_TRUE(red || colour == Vec3<double>(0, 1, 0));
            const std::size_t spheres = red ? 2 : 1;
            EXPECT_EQ(part.faceCount(), spheres * faces);
            EXPECT_EQ(part.pointCount(), spheres * points);
            EXPECT_EQ(openEdges(part), 0u);
            const double exact = red ? ball(2e-6) + ball(1.5e-6) : ball(3e-6);
            const double volume = signedVolume(part);
            EXPECT_NEAR(volume / exact, 1.0 - c.deficit, 1e-4);
            EXPECT_EQ(std::abs(volume / exact - 1.0) <= 0.01, c.quality >= 4);
            if (!red) {
                // The points lie on the sphere: the box is the ball's.
                EXPECT_NEAR(part.getMin().x, 12e-6, 1e-11);
                EXPECT_NEAR(part.getMax().z, 8e-6, 1e-11);
            }
        }
    }
}

// Particles join the voxel surface in one binary STL file whose count covers
// both; the file stays closed and outward, and encloses the voxels and the
// two spheres.
TEST_F(ExportToCADShownTest, ParticlesShareTheStlFileOfTheVoxels)
{
    if (!peerAvailable())
        GTEST_SKIP() << "meshio or vtk is not available to " << TESSARO_PYTHON;
    set("ExportVoxels", "true");
    set("FileFormat", "stl");
    set("WriteASCII", "false");
    set("Voxels:STLMode", "0");
    set("Voxels:ExportMode", "ONE");
    set("Voxels:MaterialID", "1");
    ExportToCADCmd voxelsOnly;
    ASSERT_TRUE(runExport(voxelsOnly)) << voxelsOnly.getErrorMessage().toStdString();
    QFile first(result("ExportCAD.stl"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const quint32 voxelTriangles = stlCount(first.readAll());
    first.close();

    view.particles = true;
    view.positions = {Vec3<float>(30e-6f, 10e-6f, 10e-6f), Vec3<float>(40e-6f, 10e-6f, 10e-6f)};
    view.radii = {3e-6f, 3e-6f};
    view.colours = {Vec3<float>(1, 0, 0), Vec3<float>(0, 1, 0)};
    set("ExportParticles", "true");
    set("ParticleQuality", "3");
    ExportToCADCmd cmd;
    ASSERT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
    const QString path = result("ExportCAD.stl");
    const QJsonObject peers = readWithPeers({path});
    const QJsonObject entry = peers.value(path).toObject();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const quint32 total = stlCount(file.readAll());
    EXPECT_GT(total, voxelTriangles);
    EXPECT_EQ(entry.value("meshio").toInt(), static_cast<int>(total));
    EXPECT_EQ(entry.value("vtk").toInt(), static_cast<int>(total));
    EXPECT_EQ(entry.value("bad").toInt(), 0);
    const double voxels = 8000 * kH * kH * kH;
    const double spheres = 2 * 4.0 / 3.0 * M_PI * 27e-18;
    const double volume = entry.value("vtkVolume").toDouble();
    EXPECT_LT(volume, voxels + spheres);
    EXPECT_GT(volume, voxels + 0.9 * spheres);
    EXPECT_NEAR(entry.value("signed").toDouble(), volume, 1e-6 * volume);
}

// Unprocessed to VRML, the particles are VRML spheres in their colours
// appended after the voxel shapes and a second set of header lines.
TEST_F(ExportToCADShownTest, UnprocessedParticlesBecomeVrmlSpheres)
{
    set("ExportVoxels", "true");
    set("FileFormat", "wrl");
    set("Analytic:AnalyticExportMode", "Unprocessed");
    view.particles = true;
    view.positions = {Vec3<float>(30e-6f, 10e-6f, 10e-6f)};
    view.radii = {3e-6f};
    view.colours = {Vec3<float>(0, 1, 0)};
    set("ExportParticles", "true");
    ExportToCADCmd cmd;
    ASSERT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
    QFile file(result("ExportCAD.wrl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.count("#VRML V2.0 utf8"), 2);
    const qsizetype sphere = text.indexOf("geometry Sphere { radius 3.000000e-06 }");
    ASSERT_GE(sphere, 0);
    EXPECT_GT(sphere, text.lastIndexOf("#VRML V2.0 utf8"));
    EXPECT_GT(sphere, text.lastIndexOf("IndexedFaceSet"));
    EXPECT_EQ(text.count("geometry Sphere"), 1);
    EXPECT_TRUE(text.contains("diffuseColor 0.000000e+00 1.000000e+00 0.000000e+00"));
}

// To VRML every item is its own shape, written by its step in turn: the
// particles create the file with its header, the trajectories add header
// lines of their own, the streamlines (appending) none; a trajectory split
// at a periodic face gives a shape per piece in its colour.
TEST_F(ExportToCADShownTest, VrmlStepsWriteItemByItemWithTheirHeaders)
{
    view.particles = true;
    view.positions = {Vec3<float>(5e-6f, 5e-6f, 5e-6f), Vec3<float>(15e-6f, 5e-6f, 5e-6f),
                      Vec3<float>(5e-6f, 15e-6f, 5e-6f)};
    view.radii = {2e-6f, 3e-6f, 1.5e-6f};
    view.colours = {Vec3<float>(1, 0, 0), Vec3<float>(0, 1, 0), Vec3<float>(1, 0, 0)};
    const auto piece = [](double x0) {
        return std::vector<Vec3<float>>{Vec3<float>(x0, 8, 8), Vec3<float>(x0 + 3, 8, 8),
                                        Vec3<float>(x0 + 6, 8, 8)};
    };
    view.shownTrajectories = {{7, Vec3<float>(1.0f, 0.5f, 0.0f)}};
    view.trajectories[7] = {{piece(0), piece(10), {Vec3<float>(20, 8, 8)}}, {0.5f, 2.0f}};
    std::vector<Vec3<double>> line;
    for (double x : {0.0, 1.5, 3.0, 5.5, 6.5})
        line.emplace_back(x, 5.0, 5.0);
    view.lines = {line, {Vec3<double>(9, 5, 5)}};
    set("FileFormat", "wrl");
    set("Analytic:AnalyticExportMode", "CutToDomain");
    set("ExportParticles", "true");
    set("ParticleQuality", "1");
    set("ExportTrajectories", "true");
    set("TrajectoryQuality", "8");
    set("TrajectoryDiameterMode", "FixedDiameter");
    set("TrajectoryDiameter", "2e-6");
    set("ExportStreamlines", "true");
    set("StreamlineDiameter", "2e-6");
    set("StreamlineQuality", "16");
    ExportToCADCmd cmd;
    ASSERT_TRUE(runExport(cmd)) << cmd.getErrorMessage().toStdString();
    QFile file(result("ExportCAD.wrl"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_EQ(text.count("#VRML V2.0 utf8"), 2);
    EXPECT_EQ(text.count("IndexedFaceSet"), 3 + 2 + 1);
    const qsizetype second = text.lastIndexOf("#VRML V2.0 utf8");
    EXPECT_EQ(text.left(second).count("IndexedFaceSet"), 3);
    EXPECT_EQ(text.mid(second).count("diffuseColor 1.000000e+00 5.000000e-01 0.000000e+00"), 2);
    EXPECT_GT(text.lastIndexOf("diffuseColor 0.000000e+00 0.000000e+00 1.000000e+00"),
              text.lastIndexOf("diffuseColor 1.000000e+00 5.000000e-01 0.000000e+00"));

    // Streamlines alone create the file and give it its header.
    set("ExportParticles", "false");
    set("ExportTrajectories", "false");
    ExportToCADCmd lines;
    ASSERT_TRUE(runExport(lines)) << lines.getErrorMessage().toStdString();
    QFile again(result("ExportCAD.wrl"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    const QByteArray only = again.readAll();
    EXPECT_EQ(only.count("#VRML V2.0 utf8"), 1);
    EXPECT_EQ(only.count("IndexedFaceSet"), 1);
}

}  // namespace
}  // namespace tessaro
