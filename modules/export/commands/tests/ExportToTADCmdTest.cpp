#include "modules/export/commands/ExportToTADCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "modules/export/cad/CadExportHost.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

#include <cstdint>
#include <map>

namespace tessaro {
namespace {

using V = Vec3<double>;

class ExportToTADCmdTest : public testing::DefaultsProjectTest
{
protected:
    // Four spheres of materials 1, 3, 1, 3 at x = 1..4 um in a 10 um domain.
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        auto vg = std::make_unique<VG>();
        vg->resize(10, 10, 10);
        TS::instance().setVG(std::move(vg), 1e-6);
        std::vector<std::unique_ptr<BaseTAD>> objects;
        for (int i = 1; i <= 4; ++i)
            objects.push_back(std::make_unique<SphereTAD>(V(i * 1e-6, 5e-6, 5e-6), 0.5e-6));
        auto domain = std::make_unique<Domain>();
        domain->setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1e-6, {true, false, false});
        setCurrentTad(std::move(objects), {1, 3, 1, 3}, std::move(domain), 0);
    }
    void TearDown() override
    {
        QDir::setCurrent(project);
        setCurrentTad({}, {}, nullptr, 2);
        TS::instance().deleteVG();
    }
    static void set(const char* key, const QString& value)
    {
        SettingsStore::instance().current.put(QStringLiteral("Emitrex:TAD:") + QLatin1String(key), value);
    }
    // The x positions of the objects of the written file and its domain length.
    static std::vector<double> reread(const QString& path, double& length)
    {
        TadFile file(path);
        EXPECT_TRUE(file.open(1, Release2017)) << file.getErrorMessage().toStdString();
        std::vector<double> xs;
        for (int i = 0; i < file.numberOfObjects(); ++i)
            if (auto o = file.readObject(i))
                xs.push_back(o->position().x);
        const auto domain = file.domain();
        length = domain ? domain->lengths().x : 0.0;
        file.close();
        return xs;
    }
};

// A range and one material select positions 2 to 4 of material 3: the
// spheres at 2 and 4 um; the domain travels along.
TEST_F(ExportToTADCmdTest, WritesTheChosenObjectsWithTheDomain)
{
    set("ExportAnalytic", "true");
    set("ExportObjectNumber", "true");
    set("TadStartNumber", "2");
    set("TadEndNumber", "4");
    set("OnlyOneMaterialID", "true");
    set("MaterialID", "3");
    ExportToTADCmd cmd;
    ASSERT_TRUE(cmd.prepare(false) && cmd.execute()) << cmd.getErrorMessage().toStdString();
    double length = 0.0;
    const std::vector<double> xs = reread(project + "/ExportTAD/ExportTAD.tad", length);
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_DOUBLE_EQ(xs[0], 2e-6);
    EXPECT_DOUBLE_EQ(xs[1], 4e-6);
    EXPECT_DOUBLE_EQ(length, 10e-6);
}

TEST_F(ExportToTADCmdTest, ChecksAndOlderKeys)
{
    struct Case
    {
        const char* key;
        const char* value;
        const char* error;
    } cases[] = {
        {"ExportAnalytic", "false", "Nothing selected for export."},
        {"TadEndNumber", "5", "The start number and the end number must be smaller than the number of tad-objects."},
        {"TadEndNumber", "0", "The start number is not allowed to be larger than the end number."},
        {"TadStartNumber", "0", "The start number must be larger than zero."},
        {"ExportParticles", "true", "No active particles to export."},
    };
    for (const Case& c : cases) {
        SettingsStore::instance().current = SettingsStore::instance().builtinDefaults;
        set("ExportAnalytic", "true");
        set("ExportObjectNumber", "true");
        set("TadStartNumber", "1");
        set("TadEndNumber", "4");
        set(c.key, QLatin1String(c.value));
        ExportToTADCmd cmd;
        EXPECT_FALSE(cmd.prepare(false)) << c.key;
        EXPECT_EQ(cmd.getErrorMessage(), QLatin1String(c.error)) << c.key;
    }
    SettingsMap old;
    ASSERT_TRUE(old.readString(QStringLiteral("ExportSolids true\nOnlyOneColor true\nColor 7\n")));
    ExportToTADCmd legacy(false);
    legacy.setRelease(Release2012R2);
    legacy.readParameters(old);
    EXPECT_TRUE(legacy.exportAnalytic);
    EXPECT_TRUE(legacy.onlyOneMaterialID);
    EXPECT_EQ(legacy.materialID, 7);
    EXPECT_EQ(legacy.name(), QStringLiteral("Emitrex:TADToTAD"));

    // Each release reads its own names for the material choice; writing
    // back always gives the current ones.
    struct Older
    {
        int release;
        const char* map;
    } olders[] = {
        {Release2013, "ExportAnalytic true\nExportSolids false\nOnlyOneColor true\nColor 7\nOnlyOneMaterial false\n"},
        {Release2014, "ExportAnalytic true\nOnlyOneMaterial true\nMaterial 7\nOnlyOneColor false\nColor 2\n"},
        {Release2015, "ExportAnalytic true\nOnlyOneMaterialID true\nMaterialID 7\nMaterial 2\n"},
    };
    for (const Older& o : olders) {
        SettingsMap in;
        ASSERT_TRUE(in.readString(QLatin1String(o.map)));
        ExportToTADCmd cmd;
        cmd.setRelease(o.release);
        cmd.readParameters(in);
        EXPECT_TRUE(cmd.exportAnalytic) << o.release;
        EXPECT_TRUE(cmd.onlyOneMaterialID) << o.release;
        EXPECT_EQ(cmd.materialID, 7) << o.release;
        SettingsMap out;
        cmd.writeParameters(out);
        for (const char* key : {"ExportAnalytic", "OnlyOneMaterialID", "MaterialID"})
            EXPECT_TRUE(out.contains(QLatin1String(key))) << key;
        for (const char* key : {"ExportSolids", "OnlyOneColor", "Color", "OnlyOneMaterial", "Material"})
            EXPECT_FALSE(out.contains(QLatin1String(key))) << key;
    }
}

// The second name keeps its own parameters and has no built-in file name.
TEST_F(ExportToTADCmdTest, SecondNameReadsItsOwnParameters)
{
    set("ExportAnalytic", "true");
    ExportToTADCmd other(false);
    EXPECT_FALSE(other.prepare(false));
    EXPECT_EQ(other.getErrorMessage(), QStringLiteral("Nothing selected for export."));
    EXPECT_TRUE(other.getResultFileName().isEmpty());

    SettingsMap& current = SettingsStore::instance().current;
    current.put(QStringLiteral("Emitrex:TADToTAD:ExportAnalytic"), QStringLiteral("true"));
    current.put(QStringLiteral("Emitrex:TADToTAD:ResultFileName"), QStringLiteral("Other.tsr"));
    ExportToTADCmd named(false);
    ASSERT_TRUE(named.prepare(false) && named.execute()) << named.getErrorMessage().toStdString();
    double length = 0.0;
    EXPECT_EQ(reread(project + "/Other/Other.tad", length).size(), 4u);
}

// Only the last extension of the result file name gives way to ".tad".
TEST_F(ExportToTADCmdTest, TwoDotNameKeepsItsInnerDot)
{
    set("ExportAnalytic", "true");
    set("ResultFileName", "Run.A.tsr");
    ExportToTADCmd cmd;
    ASSERT_TRUE(cmd.prepare(false) && cmd.execute()) << cmd.getErrorMessage().toStdString();
    double length = 0.0;
    EXPECT_EQ(reread(project + "/Run.A/Run.A.tad", length).size(), 4u);
}

// What a view shows: particles in metres, trajectories found by ID with
// their pieces and radius samples in voxel units, streamlines in voxel units.
class ShownView final : public CadExportHost
{
public:
    struct Trajectory
    {
        std::vector<std::vector<Vec3<float>>> pieces;
        std::vector<float> radii;
    };

    int materialColor(int, int) const override { return 0; }
    void previewMeshes(MeshList<double>, double) override {}
    bool hasParticles() const override { return particles; }
    void shownSpheres(std::vector<Vec3<float>>& p, std::vector<float>& r, std::vector<Vec3<float>>& c) const override
    {
        p = positions;
        r = radii;
        c.assign(positions.size(), Vec3<float>(1, 0, 0));
    }
    void shownTrajectoryIds(std::vector<std::uint64_t>& ids, std::vector<Vec3<float>>& c) const override
    {
        ids = shownIds;
        c.assign(ids.size(), Vec3<float>(0, 1, 0));
    }
    bool trajectoryPolylines(std::uint64_t id, std::vector<std::vector<Vec3<float>>>& pieces,
                             std::vector<float>& sampleRadii) const override
    {
        // Stands for a Cancel pressed while this trajectory is written.
        if (id == cancelAt)
            ProgressData::instance().requestCancel();
        const auto it = trajectories.find(id);
        if (it == trajectories.end())
            return false;
        pieces = it->second.pieces;
        sampleRadii = it->second.radii;
        return true;
    }
    bool hasStreamlines() const override { return !lines.empty(); }
    std::vector<std::vector<V>> streamlines() const override { return lines; }

    bool particles = true;
    std::vector<Vec3<float>> positions;
    std::vector<float> radii;
    std::vector<std::uint64_t> shownIds;
    std::map<std::uint64_t, Trajectory> trajectories;
    std::uint64_t cancelAt = ~std::uint64_t(0);
    std::vector<std::vector<V>> lines;
};

std::vector<V> alongX(std::initializer_list<double> xs)
{
    std::vector<V> points;
    for (const double x : xs)
        points.emplace_back(x, 5.0, 5.0);
    return points;
}

// Streamlines follow the analytic objects as curved fibres of material 14 in
// metres: a point joins only farther than one diameter (2 voxels) from the
// last one taken, and a fibre needs two segments. Of four lines only the
// quarter-voxel one becomes a fibre: 0 - 2.25 - 4.5 - 6.75 - 9 voxels.
TEST_F(ExportToTADCmdTest, ShownStreamlinesFollowTheObjectsAsFibres)
{
    set("ExportAnalytic", "true");
    set("ExportStreamlines", "true");
    set("StreamlineDiameter", "2e-6");
    ExportToTADCmd refused;
    EXPECT_FALSE(refused.prepare(false));
    EXPECT_EQ(refused.getErrorMessage(), QStringLiteral("No active streamlines to export."));

    ShownView view;
    std::vector<V> fine;
    for (int k = 0; k <= 36; ++k)
        fine.emplace_back(0.25 * k, 5.0, 5.0);
    view.lines = {alongX({0, 1, 2}), fine, alongX({0, 3}), alongX({4})};
    CadExportHost::install(&view);
    ExportToTADCmd cmd;
    const bool ran = cmd.prepare(false) && cmd.execute();
    CadExportHost::install(nullptr);
    ASSERT_TRUE(ran) << cmd.getErrorMessage().toStdString();

    TadFile file(project + "/ExportTAD/ExportTAD.tad");
    ASSERT_TRUE(file.open(1, Release2017)) << file.getErrorMessage().toStdString();
    ASSERT_EQ(file.numberOfObjects(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(dynamic_cast<SphereTAD*>(file.readObject(i).get()), nullptr) << i;
    const std::unique_ptr<BaseTAD> object = file.readObject(4);
    const auto* fibre = dynamic_cast<const CurvedFiberTAD*>(object.get());
    ASSERT_NE(fibre, nullptr);
    EXPECT_EQ(file.loadObjectBlock(4), 14);
    EXPECT_EQ(fibre->getObjects().size(), 4u);
    EXPECT_NEAR(fibre->radius(), 1e-6, 1e-15);
    EXPECT_NEAR(fibre->position().x, 4.5e-6, 1e-12);
    file.close();

    // Without a structure there is no geometry to place them in.
    TS::instance().deleteVG();
    set("ExportAnalytic", "false");
    CadExportHost::install(&view);
    ExportToTADCmd noGeometry;
    EXPECT_FALSE(noGeometry.prepare(false));
    CadExportHost::install(nullptr);
    EXPECT_EQ(noGeometry.getErrorMessage(), QStringLiteral("No geometry in memory to export."));
}

// The objects of a written file after the analytic ones, with their blocks'
// material IDs.
struct Written
{
    std::unique_ptr<BaseTAD> object;
    int material = 0;
};

std::vector<Written> shownObjects(const QString& path, int analytic)
{
    TadFile file(path);
    EXPECT_TRUE(file.open(1, Release2017)) << file.getErrorMessage().toStdString();
    std::vector<Written> written;
    for (int i = analytic; i < file.numberOfObjects(); ++i)
        written.push_back({file.readObject(i), file.loadObjectBlock(i)});
    file.close();
    return written;
}

// The joints of a fibre: its start, then the end of every segment.
std::vector<V> joints(const BaseTAD* object)
{
    std::vector<V> points;
    const auto* fibre = dynamic_cast<const CurvedFiberTAD*>(object);
    if (!fibre || fibre->numberOfSegments() == 0)
        return points;
    points.push_back(fibre->segment(0).getStartPoint());
    for (int i = 0; i < fibre->numberOfSegments(); ++i)
        points.push_back(fibre->segment(i).getEndPoint());
    return points;
}

void expectJoints(const BaseTAD* object, const std::vector<V>& expected)
{
    const std::vector<V> points = joints(object);
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Trajectory points are scaled in single precision.
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-12) << i;
        EXPECT_NEAR(points[i].z, expected[i].z, 1e-12) << i;
    }
}

std::vector<Vec3<float>> floatsAlongX(float from, float step, int count, float y = 5.0f)
{
    std::vector<Vec3<float>> points;
    for (int k = 0; k < count; ++k)
        points.emplace_back(from + step * float(k), y, 5.0f);
    return points;
}

class ExportToTADShownTest : public ExportToTADCmdTest
{
protected:
    void SetUp() override
    {
        ExportToTADCmdTest::SetUp();
        CadExportHost::install(&view);
    }
    void TearDown() override
    {
        CadExportHost::install(nullptr);
        ExportToTADCmdTest::TearDown();
    }
    QString written() const { return project + "/ExportTAD/ExportTAD.tad"; }
    ShownView view;
};

// After the four analytic spheres come the shown particles as spheres, the
// trajectories and then the streamlines as fibres, all of material 14 and in
// metres (1 um voxels). Fixed diameter 2 um: radius 1 um, a point joins only
// farther than 2 um from the last one taken, a fibre needs two segments. The
// first trajectory crossed a periodic side: its piece of 0.3 voxel steps up
// to 9 becomes a fibre 0 - 2.1 - 4.2 - 6.3 - 8.4 um, its one-point and
// one-segment pieces add nothing; the second (an ID past 32 bits) goes
// 0 - 3 - 6 um along y, the final point 1.9 um on dropped.
TEST_F(ExportToTADShownTest, ShownParticlesAndTrajectoriesFollowTheObjects)
{
    set("ExportAnalytic", "true");
    set("ExportParticles", "true");
    set("ExportTrajectories", "true");
    set("TrajectoryDiameterMode", "FixedDiameter");
    set("TrajectoryDiameter", "2e-6");
    set("ExportStreamlines", "true");
    set("StreamlineDiameter", "2e-6");
    view.positions = {Vec3<float>(1e-6f, 2e-6f, 3e-6f), Vec3<float>(7.5e-6f, 0.5e-6f, 9e-6f)};
    view.radii = {0.25e-6f, 1.5e-6f};
    const std::uint64_t big = (std::uint64_t(1) << 40) + 3;
    view.shownIds = {5, big};
    view.trajectories[5] = {{floatsAlongX(0, 0.3f, 31), {Vec3<float>(4, 4, 4)}, floatsAlongX(0, 3, 2)}, {0.1f}};
    std::vector<Vec3<float>> alongY;
    for (float y : {0.0f, 1.0f, 1.9f, 3.0f, 4.5f, 6.0f, 7.9f})
        alongY.emplace_back(2.0f, y, 5.0f);
    view.trajectories[big] = {{alongY}, {}};
    view.lines = {alongX({0, 2.5, 5})};
    ExportToTADCmd cmd;
    ASSERT_TRUE(cmd.prepare(false) && cmd.execute()) << cmd.getErrorMessage().toStdString();

    const std::vector<Written> objects = shownObjects(written(), 4);
    ASSERT_EQ(objects.size(), 5u);
    for (const Written& w : objects)
        EXPECT_EQ(w.material, 14);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* sphere = dynamic_cast<const SphereTAD*>(objects[i].object.get());
        ASSERT_NE(sphere, nullptr) << i;
        // The file keeps ten significant digits.
        EXPECT_NEAR(sphere->position().x, double(view.positions[i].x), 1e-15) << i;
        EXPECT_NEAR(sphere->position().y, double(view.positions[i].y), 1e-15) << i;
        EXPECT_NEAR(sphere->position().z, double(view.positions[i].z), 1e-15) << i;
        EXPECT_NEAR(sphere->radius(), double(view.radii[i]), 1e-15) << i;
    }
    expectJoints(objects[2].object.get(), {V(0, 5e-6, 5e-6), V(2.1e-6, 5e-6, 5e-6), V(4.2e-6, 5e-6, 5e-6),
                                           V(6.3e-6, 5e-6, 5e-6), V(8.4e-6, 5e-6, 5e-6)});
    expectJoints(objects[3].object.get(), {V(2e-6, 0, 5e-6), V(2e-6, 3e-6, 5e-6), V(2e-6, 6e-6, 5e-6)});
    for (std::size_t i = 2; i < 4; ++i)
        EXPECT_NEAR(objects[i].object->radius(), 1e-6, 1e-15) << i;
    expectJoints(objects[4].object.get(), {V(0, 5e-6, 5e-6), V(2.5e-6, 5e-6, 5e-6), V(5e-6, 5e-6, 5e-6)});
}

// Sized by its particle, a trajectory takes its first radius sample (voxel
// units) as radius and twice that as spacing; one without samples is left
// out. A shown ID the trajectory set does not hold fails the run, and the
// file keeps what was written before.
TEST_F(ExportToTADShownTest, TrajectoriesSizedByTheirParticles)
{
    set("ExportTrajectories", "true");
    set("TrajectoryDiameterMode", "ParticleDiameter");
    set("TrajectoryDiameter", "8e-6");
    view.shownIds = {1, 2};
    view.trajectories[1] = {{floatsAlongX(0, 1.5f, 4)}, {0.5f, 0.75f}};
    view.trajectories[2] = {{floatsAlongX(0, 1.5f, 4, 7.0f)}, {}};
    ExportToTADCmd cmd;
    ASSERT_TRUE(cmd.prepare(false) && cmd.execute()) << cmd.getErrorMessage().toStdString();
    std::vector<Written> objects = shownObjects(written(), 0);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NEAR(objects[0].object->radius(), 0.5e-6, 1e-15);
    expectJoints(objects[0].object.get(),
                 {V(0, 5e-6, 5e-6), V(1.5e-6, 5e-6, 5e-6), V(3e-6, 5e-6, 5e-6), V(4.5e-6, 5e-6, 5e-6)});

    QDir::setCurrent(project);
    view.shownIds = {1, 7};
    ExportToTADCmd unknown;
    ASSERT_TRUE(unknown.prepare(false));
    EXPECT_FALSE(unknown.execute());
    EXPECT_EQ(unknown.getErrorMessage(), QStringLiteral("No trajectory with the ID 7."));
    EXPECT_EQ(shownObjects(written(), 0).size(), 1u);
}

// A Cancel while the trajectories are written stops the run before the next
// one and before the streamlines; the file is closed with what was written.
TEST_F(ExportToTADShownTest, CancelKeepsWhatWasWritten)
{
    set("ExportParticles", "true");
    set("ExportTrajectories", "true");
    set("ExportStreamlines", "true");
    set("TrajectoryDiameterMode", "FixedDiameter");
    set("TrajectoryDiameter", "1e-6");
    set("StreamlineDiameter", "1e-6");
    view.positions = {Vec3<float>(1e-6f, 1e-6f, 1e-6f)};
    view.radii = {1e-6f};
    view.shownIds = {1, 2};
    view.trajectories[1] = {{floatsAlongX(0, 2, 4)}, {}};
    view.trajectories[2] = view.trajectories[1];
    view.cancelAt = 1;
    view.lines = {alongX({0, 2, 4, 6})};
    ExportToTADCmd cmd;
    ASSERT_TRUE(cmd.prepare(false));
    EXPECT_FALSE(cmd.execute());
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("cancelled"));
    const std::vector<Written> objects = shownObjects(written(), 0);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_NE(dynamic_cast<const SphereTAD*>(objects[0].object.get()), nullptr);
    EXPECT_EQ(joints(objects[1].object.get()).size(), 4u);
}

// Particles and trajectories are refused while the view shows none (no host,
// or a particle display without data) and without a structure to place them.
TEST_F(ExportToTADShownTest, RefusedWithoutShownParticlesOrGeometry)
{
    const struct
    {
        const char* key;
        bool host;
        bool particles;
        bool structure;
        const char* error;
    } cases[] = {
        {"ExportParticles", false, true, true, "No active particles to export."},
        {"ExportTrajectories", false, true, true, "No active particles to export."},
        {"ExportParticles", true, false, true, "No active particles to export."},
        {"ExportTrajectories", true, false, true, "No active particles to export."},
        {"ExportParticles", true, true, false, "No geometry in memory to export."},
        {"ExportTrajectories", true, true, false, "No geometry in memory to export."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.host ? " host" : "") + (c.particles ? " particles" : ""));
        SettingsStore::instance().current = SettingsStore::instance().builtinDefaults;
        set(c.key, "true");
        CadExportHost::install(c.host ? &view : nullptr);
        view.particles = c.particles;
        if (c.structure) {
            auto vg = std::make_unique<VG>();
            vg->resize(10, 10, 10);
            TS::instance().setVG(std::move(vg), 1e-6);
        } else {
            TS::instance().deleteVG();
        }
        ExportToTADCmd cmd;
        EXPECT_FALSE(cmd.prepare(false));
        EXPECT_EQ(cmd.getErrorMessage(), QLatin1String(c.error));
    }
}

}  // namespace
}  // namespace tessaro
