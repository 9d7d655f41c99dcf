#include "modules/export/commands/ExportToTADCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "modules/export/cad/CadExportHost.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"
#include "structure/tadfile/TadFile.h"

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
}

// The streamlines a view shows, given as polylines in voxel units.
class ShownStreamlines final : public CadExportHost
{
public:
    int materialColor(int, int) const override { return 0; }
    void previewMeshes(MeshList<double>, double) override {}
    bool hasStreamlines() const override { return true; }
    std::vector<std::vector<V>> streamlines() const override { return lines; }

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

    ShownStreamlines view;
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

}  // namespace
}  // namespace tessaro
