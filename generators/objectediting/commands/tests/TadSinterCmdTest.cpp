#include "generators/objectediting/commands/TadSinterCmd.h"

#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "core/resources/BuiltinDefaults.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"
#include "structure/objects/TriangleTAD.h"
#include "structure/voxelizer/VoxelStacks.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace tessaro {
namespace {

using V = Vec3<double>;

// Spheres of the given radii (voxels, h = 1) in a periodic 40^3 pore domain,
// installed as the objects in memory with their structure.
void installSpheres(const std::vector<std::pair<V, double>>& spheres, std::vector<int> ids = {})
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 40, 40, 40, 1.0, {true, true, true});
    ConstituentMaterial pore;
    pore.setPore();
    d.setMatrixMaterial(pore);
    std::vector<std::unique_ptr<BaseTAD>> list;
    for (const auto& s : spheres)
        list.push_back(std::make_unique<SphereTAD>(s.first, s.second));
    ids.resize(list.size(), 1);
    TadGeometry g(d, std::move(ids), list);
    QString error;
    ASSERT_TRUE(g.voxelizeAsCurrent(false, error)) << error.toStdString();
}

SettingsMap sinterParameters(const QString& mode, double target, bool interface)
{
    SettingsMap map;
    map.put(QStringLiteral("SinterMode"), mode);
    map.put(QStringLiteral("Shrinkage"), target);
    map.put(QStringLiteral("ExceedSVP"), target);
    map.put(QStringLiteral("MarkInterfaceVoxels"), interface);
    map.put(QStringLiteral("RandomSeed"), 2);
    map.put(QStringLiteral("TadMode"), 1);
    ConstituentMaterial manual;
    manual.setManualSolid();
    manual.write(map, QStringLiteral("Material"));
    return map;
}

bool sinter(SettingsMap map, QString& error)
{
    TadSinterCmd cmd;
    const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
    error = cmd.getErrorMessage();
    return ok;
}

std::int64_t solidVoxels(const VG& vg)
{
    std::int64_t n = 0;
    for (int z = 0; z < vg.nz(); ++z)
        for (int y = 0; y < vg.ny(); ++y)
            for (int x = 0; x < vg.nx(); ++x)
                n += vg.get(x, y, z) != 0;
    return n;
}

class TadSinterCmdTest : public ::testing::Test
{
protected:
    // The core becomes the structure host on first use.
    void SetUp() override { TS::instance(); }
    void TearDown() override { TS::instance().clearTAD(); }
};


TEST_F(TadSinterCmdTest, ShrinkageTenTakesTwentyTwoStepsAndGrowsAnIsolatedSphere)
{
    const double r = 8.0;
    const V c(20.3, 20.1, 19.7);
    installSpheres({{c, r}});
    QString error;
    ASSERT_TRUE(sinter(sinterParameters(QStringLiteral("Shrinkage"), 10, false), error)) << error.toStdString();
    double e = 1.0;
    for (int k = 0; k < 22; ++k)
        e *= 0.9950248756218907;
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), e);
    // Step 1 voxelizes the sphere as it is; 21 steps grow it.
    double grown = r;
    for (int k = 1; k < 22; ++k)
        grown *= 1.005;
    const double expected = 4.0 / 3.0 * std::numbers::pi * grown * grown * grown;
    const std::int64_t voxels = solidVoxels(*TS::instance().getVG());
    EXPECT_NEAR(double(voxels) / expected, 1.0, 0.02);
    // Exactly the voxel centres of the grown sphere.
    std::int64_t inside = 0;
    for (int z = 0; z < 40; ++z)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const double dx = x + 0.5 - c.x, dy = y + 0.5 - c.y, dz = z + 0.5 - c.z;
                inside += dx * dx + dy * dy + dz * dz <= grown * grown;
            }
    EXPECT_NEAR(double(voxels), double(inside), 2.0);
}

TEST_F(TadSinterCmdTest, GrainCentresMoveTogetherByTheRelativeSize)
{
    // Two grains that never touch: each keeps its voxel centroid, so in
    // length units their distance is the old one times E.
    const V a(10.3, 19.6, 20.2), b(28.7, 21.1, 19.4);
    installSpheres({{a, 5.0}, {b, 5.0}});
    QString error;
    ASSERT_TRUE(sinter(sinterParameters(QStringLiteral("Shrinkage"), 10, false), error)) << error.toStdString();
    const VG& vg = *TS::instance().getVG();
    V sum[2] = {V(0, 0, 0), V(0, 0, 0)};
    double count[2] = {0, 0};
    for (int z = 0; z < 40; ++z)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (vg.get(x, y, z) != 0) {
                    const int g = x < 20 ? 0 : 1;
                    sum[g].x += x + 0.5, sum[g].y += y + 0.5, sum[g].z += z + 0.5;
                    count[g] += 1;
                }
    ASSERT_GT(count[0], 0);
    ASSERT_GT(count[1], 0);
    const double e = std::pow(0.9950248756218907, 22);
    const double h = TS::instance().getVoxelLength();
    EXPECT_DOUBLE_EQ(h, e);
    const double dx = sum[1].x / count[1] - sum[0].x / count[0];
    const double dy = sum[1].y / count[1] - sum[0].y / count[0];
    const double dz = sum[1].z / count[1] - sum[0].z / count[0];
    const double before = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz) * h, before * e, 0.05 * before * (1 - e));
}

TEST_F(TadSinterCmdTest, NeckOfTwoTouchingSpheresGrowsWithTheShrinkage)
{
    std::int64_t last = -1;
    for (double shrinkage : {1.0, 3.0, 6.0, 10.0}) {
        installSpheres({{V(14, 20, 20), 6.0}, {V(26, 20, 20), 6.0}});
        QString error;
        ASSERT_TRUE(sinter(sinterParameters(QStringLiteral("Shrinkage"), shrinkage, false), error))
            << error.toStdString();
        // The neck: the solid voxels of the contact plane.
        const VG& vg = *TS::instance().getVG();
        std::int64_t neck = 0;
        for (int z = 0; z < 40; ++z)
            for (int y = 0; y < 40; ++y)
                neck += vg.get(19, y, z) != 0;
        EXPECT_GT(neck, last) << shrinkage;
        last = neck;
    }
}

TEST_F(TadSinterCmdTest, InterfaceVoxelsLieOnTheHigherLabelOnly)
{
    // Labels 2 | 3 side by side in a non-periodic row, empty around.
    VG32 labels(4, 1, 1);
    labels.set(1, 0, 0, 2);
    labels.set(2, 0, 0, 3);
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 4, 1, 1, 1.0, {false, false, false});
    EXPECT_FALSE(TadSinterCmd::isInterfaceVoxel(labels, d, 0, 0, 0));  // empty, label 0
    EXPECT_TRUE(TadSinterCmd::isInterfaceVoxel(labels, d, 1, 0, 0));   // next to pore
    EXPECT_TRUE(TadSinterCmd::isInterfaceVoxel(labels, d, 2, 0, 0));
    // Periodic in x and filled: only the higher label marks the boundary.
    VG32 full(2, 1, 1);
    full.set(0, 0, 0, 2);
    full.set(1, 0, 0, 3);
    Domain p;
    p.setByVoxelNumber(V(0, 0, 0), 2, 1, 1, 1.0, {true, false, false});
    EXPECT_FALSE(TadSinterCmd::isInterfaceVoxel(full, p, 0, 0, 0));
    EXPECT_TRUE(TadSinterCmd::isInterfaceVoxel(full, p, 1, 0, 0));
}

TEST_F(TadSinterCmdTest, ObjectsAreCheckedInListOrder)
{
    // A triangle (no orientation) before a surface (not resizable): with the
    // orientation file asked for, the triangle names the failure; without it
    // the surface does.
    installSpheres({{V(20, 20, 20), 5}});
    Domain d = *TS::instance().getDomain();
    std::vector<std::unique_ptr<BaseTAD>> list;
    list.push_back(std::make_unique<TriangleTAD>(V(20, 20, 20), V(18, 18, 20), V(22, 18, 20), V(20, 22, 20), 1.0,
                                                 V(0, 0, 1)));
    list.push_back(std::make_unique<SurfaceTAD>());
    TadGeometry g(d, {1, 1}, list);
    g.setAsCurrent(0, nullptr);
    SettingsMap map = sinterParameters(QStringLiteral("Shrinkage"), 10, false);
    map.put(QStringLiteral("Orientation"), true);
    map.put(QStringLiteral("TOFFileName"), QStringLiteral("never.tof"));
    QString error;
    EXPECT_FALSE(sinter(map, error));
    EXPECT_EQ(error, QStringLiteral("The tad-object with type ") + TriangleTAD().typeName() +
                         QStringLiteral(" does not provide an orientation.\n"));
    map.put(QStringLiteral("Orientation"), false);
    EXPECT_FALSE(sinter(map, error));
    EXPECT_EQ(error, "TAD file contained non-resizeable objects.");
}

TEST_F(TadSinterCmdTest, RefusesBadModesAndFullShrinkage)
{
    struct Case
    {
        const char* mode;
        double target;
        const char* message;
    };
    const Case cases[] = {
        {"shrinkage", 10, "The 'SinterMode' must be 'SolidVolumePercentage' or 'Shrinkage'."},
        {"Shrinkage", 100, "The 'Shrinkage' must be below 100 %."},
    };
    for (const Case& c : cases) {
        TadSinterCmd cmd;
        SettingsMap map = sinterParameters(QString::fromLatin1(c.mode), c.target, false);
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_FALSE(cmd.checkParameters());
        EXPECT_EQ(cmd.getErrorMessage().toStdString(), c.message);
    }
    TadSinterCmd empty;
    SettingsMap map = sinterParameters(QStringLiteral("Shrinkage"), 10, false);
    TS::instance().clearTAD();
    empty.readParameters(map);
    EXPECT_FALSE(empty.checkPreconditions());
    EXPECT_EQ(empty.getErrorMessage().toStdString(), "No TAD data in memory.");
}

TEST_F(TadSinterCmdTest, BuiltinBlockShrinksByTwentyPercent)
{
    installSpheres({{V(20, 20, 20), 5.0}});
    SettingsMap map;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(map, error)) << error.toStdString();
    map.setPrefix(QStringLiteral("Psammel:SinterTAD"));
    TadSinterCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.checkParameters()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    // The spheres use ID 1: the interface takes the first free one.
    EXPECT_EQ(cmd.interfaceMaterialID(), 2);
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    EXPECT_LE(TS::instance().getVoxelLength(), 0.8);
    EXPECT_GT(TS::instance().getVoxelLength(), 0.8 * 0.9950248756218907);
    EXPECT_GT(TS::instance().getVG()->voxelCount(2), 0u);
}

// A target already met before the first step: no step runs, nothing is
// voxelized and the voxel length stays the domain's.
TEST_F(TadSinterCmdTest, ZeroTargetRunsNoStep)
{
    for (const char* mode : {"SolidVolumePercentage", "Shrinkage"}) {
        installSpheres({{V(20, 20, 20), 8.0}});
        QString error;
        ASSERT_TRUE(sinter(sinterParameters(QString::fromLatin1(mode), 0.0, true), error)) << error.toStdString();
        ASSERT_NE(TS::instance().getVG(), nullptr);
        EXPECT_EQ(TS::instance().getVG()->nx(), 40) << mode;
        EXPECT_EQ(solidVoxels(*TS::instance().getVG()), 0) << mode;
        EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 1.0) << mode;
        TS::instance().clearTAD();
    }
}

// From a file: the objects are imported into the command's own domain, not
// the file's, and the structure is replaced rather than backed up.
TEST_F(TadSinterCmdTest, FileModeSintersInTheCommandsDomain)
{
    const double h = 1e-6;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("grain.tad"));
    Domain fileDomain;
    fileDomain.setByVoxelNumber(V(0, 0, 0), 16, 16, 16, h, {true, true, true});
    ConstituentMaterial pore;
    pore.setPore();
    fileDomain.setMatrixMaterial(pore);
    std::vector<ConstituentMaterial> materials(16);
    materials[0].setPore();
    for (std::size_t i = 1; i < 16; ++i)
        materials[i].setManualSolid();
    SphereTAD grain(V(8.3 * h, 8.1 * h, 7.9 * h), 4.0 * h);
    QString error;
    ASSERT_TRUE(writeTadFileWithObjects(file, Release2017, error, fileDomain, {&grain}, {3}, materials))
        << error.toStdString();

    Domain own;
    own.setByVoxelNumber(V(0, 0, 0), 24, 20, 18, h, {true, true, true});
    own.setMatrixMaterial(pore);
    SettingsMap map = sinterParameters(QStringLiteral("Shrinkage"), 1.0, false);
    map.put(QStringLiteral("TadMode"), 0);
    map.put(QStringLiteral("TADFileName"), file);
    own.write(map, PresentRelease, QStringLiteral("automatic"));
    TadSinterCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_EQ(cmd.modifiesStructure(), 2);
    ASSERT_TRUE(cmd.checkParameters() && cmd.checkPreconditions() && cmd.run()) << cmd.getErrorMessage().toStdString();
    const VG& vg = *TS::instance().getVG();
    EXPECT_EQ(vg.nx(), 24);
    EXPECT_EQ(vg.ny(), 20);
    EXPECT_EQ(vg.nz(), 18);
    // 0.995^3 is the first power not above 0.99.
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), h * std::pow(0.9950248756218907, 3));
    // Step 1 and two grown steps: radius 4 x 1.005^2 voxels.
    const double r = 4.0 * 1.005 * 1.005;
    EXPECT_NEAR(double(vg.voxelCount(3)) / (4.0 / 3.0 * std::numbers::pi * r * r * r), 1.0, 0.1);
    EXPECT_EQ(solidVoxels(vg), std::int64_t(vg.voxelCount(3)));
}

TEST_F(TadSinterCmdTest, TargetPercentageStopsAfterTheStepThatReachesIt)
{
    installSpheres({{V(20, 20, 20), 8.0}});
    QString error;
    // The sphere alone holds about 3.4 % of the domain.
    ASSERT_TRUE(sinter(sinterParameters(QStringLiteral("SolidVolumePercentage"), 1.0, false), error));
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 0.9950248756218907);
}

// A grain gains no voxel in some steps (the next voxel centres lie a few
// steps of 1.005 further out); the growth goes on to the target anyway. The
// stopping step is the first whose sphere, of radius r 1.005^(k-1), holds
// more than the target's share of the voxel centres.
TEST_F(TadSinterCmdTest, TargetPercentageIsReachedAcrossStepsThatAddNoVoxel)
{
    const V c(20.5, 20.5, 20.5);
    const double r = 5.01;
    installSpheres({{c, r}});
    const double target = 1.0;  // 640 of the 64000 voxels; the sphere starts with 515
    int expectedSteps = 0;
    int stepsWithoutNewVoxel = 0;
    std::int64_t previous = -1;
    for (double grown = r;; grown *= 1.005) {
        ++expectedSteps;
        std::int64_t inside = 0;
        for (int z = -8; z <= 8; ++z)
            for (int y = -8; y <= 8; ++y)
                for (int x = -8; x <= 8; ++x)
                    inside += x * x + y * y + z * z <= grown * grown;
        stepsWithoutNewVoxel += inside == previous;
        previous = inside;
        if (100.0 * double(inside) / 64000.0 > target)
            break;
    }
    ASSERT_GT(stepsWithoutNewVoxel, 5);
    QString error;
    ASSERT_TRUE(sinter(sinterParameters(QStringLiteral("SolidVolumePercentage"), target, false), error))
        << error.toStdString();
    EXPECT_EQ(expectedSteps, 16);
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), std::pow(0.9950248756218907, expectedSteps));
    EXPECT_EQ(solidVoxels(*TS::instance().getVG()), previous);

    // With every grain excluded nothing can grow: the run ends after step 1.
    TS::instance().clearTAD();
    installSpheres({{c, r}});
    SettingsMap map = sinterParameters(QStringLiteral("SolidVolumePercentage"), 50.0, false);
    map.put(QStringLiteral("ExcludeType"), true);
    map.put(QStringLiteral("TypeToExclude"), QStringLiteral("Sphere"));
    ASSERT_TRUE(sinter(map, error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 0.9950248756218907);
    EXPECT_EQ(solidVoxels(*TS::instance().getVG()), 515);
}

// An excluded grain is voxelized once at its own size and never grown, by
// its material ID or by its type; the others still grow around it. A label
// grid whose suffix is not exactly "t32" is written as text.
TEST_F(TadSinterCmdTest, ExcludedGrainsKeepTheirFirstVoxelsAndOtherSuffixesWriteText)
{
    struct Case
    {
        const char* key;
        const char* idKey;
        bool byType;
    };
    for (const Case c : {Case{"ExcludeMaterialID", "MaterialIDToExclude", false}, Case{"ExcludeType", "TypeToExclude", true}}) {
        installSpheres({{V(10, 20, 20), 5.0}, {V(30, 20, 20), 5.0}}, {1, 2});
        const std::uint64_t first1 = TS::instance().getVG()->voxelCount(1);
        const std::uint64_t first2 = TS::instance().getVG()->voxelCount(2);
        ASSERT_GT(first2, 400u);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("grains.T32"));
        SettingsMap map = sinterParameters(QStringLiteral("Shrinkage"), 5.0, false);
        map.put(QString::fromLatin1(c.key), true);
        if (c.byType)
            map.put(QString::fromLatin1(c.idKey), QStringLiteral("Sphere"));
        else
            map.put(QString::fromLatin1(c.idKey), 2);
        map.put(QStringLiteral("WriteVG32"), true);
        map.put(QStringLiteral("VG32OutputFileName"), file);
        QString error;
        ASSERT_TRUE(sinter(map, error)) << error.toStdString();
        const VG& vg = *TS::instance().getVG();
        EXPECT_EQ(vg.voxelCount(2), first2) << c.key;
        if (c.byType)
            EXPECT_EQ(vg.voxelCount(1), first1);
        else
            EXPECT_GT(vg.voxelCount(1), first1 + 50);  // 552 grow to 624
        QFile text(file);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_EQ(text.readLine(), QByteArray("40 40 40\n")) << c.key;
        text.close();
        const VG32 labels(file);
        std::uint64_t second = 0;
        for (int z = 0; z < labels.nz(); ++z)
            for (int y = 0; y < labels.ny(); ++y)
                for (int x = 0; x < labels.nx(); ++x)
                    second += labels.get(x, y, z) == 2;
        EXPECT_EQ(second, first2) << c.key;
        TS::instance().clearTAD();
    }
}

// Every voxel of a grain holds the angles its object gives at its reference
// point; a hollow sphere, whose centre lies outside it, and the interface
// voxels (label n + 1) hold zeros.
TEST_F(TadSinterCmdTest, OrientationFileHoldsEachGrainsAnglesAtItsReferencePoint)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), 40, 40, 40, 1.0, {true, true, true});
    ConstituentMaterial pore;
    pore.setPore();
    d.setMatrixMaterial(pore);
    std::vector<std::unique_ptr<BaseTAD>> list;
    const double s = std::sqrt(0.5);
    list.push_back(std::make_unique<EllipsoidTAD>(V(12, 20, 20), V(s, s, 0), V(0, 0, 1), 8.0, 4.0, 3.0));
    list.push_back(std::make_unique<HollowSphereTAD>(V(30, 20, 20), 6.0, 3.0));
    double expected[3] = {0, 0, 0};
    ASSERT_TRUE(list[0]->orientationAt(list[0]->position(), expected[0], expected[1], expected[2]));
    ASSERT_NE(expected[0] * expected[0] + expected[1] * expected[1] + expected[2] * expected[2], 0.0);
    double unused[3];
    ASSERT_FALSE(list[1]->orientationAt(list[1]->position(), unused[0], unused[1], unused[2]));
    TadGeometry g(d, {1, 2}, list);
    QString error;
    ASSERT_TRUE(g.voxelizeAsCurrent(false, error)) << error.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tof = dir.filePath(QStringLiteral("grains.tof"));
    const QString les = dir.filePath(QStringLiteral("grains.leS"));
    SettingsMap map = sinterParameters(QStringLiteral("Shrinkage"), 2.0, true);
    map.put(QStringLiteral("Orientation"), true);
    map.put(QStringLiteral("TOFFileName"), tof);
    map.put(QStringLiteral("WriteVG32"), true);
    map.put(QStringLiteral("VG32OutputFileName"), les);
    ASSERT_TRUE(sinter(map, error)) << error.toStdString();

    const VG32 labels(les);
    ASSERT_EQ(labels.nx(), 40);
    QFile file(tof);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 dataBytes = 40 * 40 * 40 * 12;
    ASSERT_GT(file.size(), dataBytes);
    ASSERT_TRUE(file.seek(file.size() - dataBytes));
    const QByteArray data = file.read(dataBytes);
    ASSERT_EQ(data.size(), dataBytes);
    std::int64_t counts[4] = {0, 0, 0, 0};
    for (int z = 0; z < 40; ++z)
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const std::uint32_t l = labels.get(x, y, z);
                ASSERT_LE(l, 3u);
                ++counts[l];
                float angles[3];
                std::memcpy(angles, data.constData() + 12 * (x + 40 * (y + 40 * z)), 12);
                for (int a = 0; a < 3; ++a)
                    ASSERT_EQ(angles[a], l == 1 ? float(expected[a]) : 0.0f) << l << " " << x << " " << y << " " << z;
            }
    EXPECT_GT(counts[1], 100);
    EXPECT_GT(counts[2], 100);
    EXPECT_GT(counts[3], 100);
}

// A block of 2014 names the interface ID itself, here the grains' own ID 1.
// With interfaces not marked no voxel is an interface voxel, so the written
// label grid keeps every grain's label instead of turning the grains into
// interface voxels.
TEST_F(TadSinterCmdTest, UnmarkedInterfacesLeaveTheGrainLabelsOfAnInterfaceID)
{
    installSpheres({{V(10, 20, 20), 5.0}, {V(30, 20, 20), 5.0}});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("grains.t32"));
    SettingsMap map;
    map.put(QStringLiteral("ExceedSVF"), 1.0);
    map.put(QStringLiteral("MarkInterfaceVoxels"), false);
    map.put(QStringLiteral("Material"), 1);
    map.put(QStringLiteral("WriteVG32"), true);
    map.put(QStringLiteral("VG32OutputFileName"), file);
    map.put(QStringLiteral("RandomSeed"), 2);
    map.put(QStringLiteral("TadMode"), 1);
    TadSinterCmd cmd;
    cmd.setRelease(Release2014);
    ASSERT_TRUE(cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run())
        << cmd.getErrorMessage().toStdString();
    double h = 0.0;
    const VG32 labels(file, h);
    std::int64_t counts[4] = {0, 0, 0, 0};
    for (int z = 0; z < labels.nz(); ++z)
        for (int y = 0; y < labels.ny(); ++y)
            for (int x = 0; x < labels.nx(); ++x)
                ++counts[std::min<std::uint32_t>(labels.get(x, y, z), 3)];
    // Each grain keeps its voxelized ball; nothing is labelled as interface.
    EXPECT_GT(counts[1], 400);
    EXPECT_EQ(counts[1], counts[2]);
    EXPECT_EQ(counts[3], 0);
}

// The interface record goes to the core under the interface ID only when
// interfaces are marked: unmarked, no voxel carries it, and an ID that a
// grain carries (a "2014" block names it freely) would lose its material.
TEST_F(TadSinterCmdTest, InterfaceRecordIsStoredOnlyForMarkedInterfaces)
{
    TS& core = TS::instance();
    // Without a host the record goes nowhere; uninstalled on every exit.
    ConstituentMaterialsHost::install(&core);
    const std::unique_ptr<void, void (*)(void*)> uninstall(
        &core, [](void*) { ConstituentMaterialsHost::install(nullptr); });
    ConstituentMaterial porous;
    porous.setManualPorous();
    ConstituentMaterial manual;
    manual.setManualSolid();
    struct Case
    {
        bool mark;
        int release;
        int id;  // the interface ID: grains carry 1, 2 is free
        bool stored;
    };
    for (const Case c : {Case{true, Release2018, 2, true}, Case{false, Release2014, 1, false}}) {
        installSpheres({{V(10, 20, 20), 5.0}, {V(30, 20, 20), 5.0}});
        core.setConstituentMaterial(c.id, porous);
        SettingsMap map = sinterParameters(QStringLiteral("SolidVolumePercentage"), 1.0, c.mark);
        map.put(QStringLiteral("ExceedSVF"), 1.0);
        if (c.release < Release2015)
            map.put(QStringLiteral("Material"), c.id);
        TadSinterCmd cmd;
        cmd.setRelease(c.release);
        ASSERT_TRUE(cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run())
            << cmd.getErrorMessage().toStdString();
        ASSERT_NE(core.getVG(), nullptr);
        EXPECT_GT(core.getVG()->voxelCount(c.id), 0) << c.mark;
        EXPECT_EQ(core.getConstituentMaterial(c.id) == manual, c.stored) << c.mark;
        EXPECT_EQ(core.getConstituentMaterial(c.id) == porous, !c.stored) << c.mark;
    }
}

}  // namespace
}  // namespace tessaro
