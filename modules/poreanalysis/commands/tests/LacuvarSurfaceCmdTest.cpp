/*
 * Builds small voxel structures with known geometry, runs LacuvarSurfaceCmd on them and compares
 * the areas it reports with values worked out by hand. Each structure goes into the global TS
 * instance and the parameters into the global SettingsStore; the command picks both up, writes
 * surface.tsr, and the fixture reads that file back through ResultInfo. A structure therefore has
 * to be set before the run, and the global state is rebuilt per test. The last test leaves the
 * structure out and only reads and rewrites parameters.
 */
#include "modules/poreanalysis/commands/LacuvarSurfaceCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace tessaro {
namespace {

const QString kName = QStringLiteral("Lacuvar:EstimateSurface");
const double kH = 1e-6;

class LacuvarSurfaceCmdTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        // ID 0 gets material type 0, which the Pore mode selects, and IDs 1 to 15 get type 1. The
        // Pore and Solid runs depend on this split, while the modes that name IDs do not.
        ProjectTest::SetUp();
        for (int id = 0; id < 16; ++id) {
            ConstituentMaterial m = TS::instance().getConstituentMaterial(id);
            m.materialType = id == 0 ? 0 : 1;
            TS::instance().setConstituentMaterial(id, m);
        }
    }
    // TS::instance() outlives the single test, so the structure is dropped here and cannot reach
    // the next one.
    void TearDown() override { TS::instance().deleteVG(); }

    // Fills an n^3 box by calling fill(x, y, z) for every voxel and hands the grid over to TS with
    // voxel length kH. The result of fill is narrowed to unsigned char, so it should be a material
    // ID from 0 to 15.
    static void structure(int n, const std::function<int(int, int, int)>& fill)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(n, n, n);
        for (int z = 0; z < n; ++z)
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    vg->set(x, y, z, static_cast<unsigned char>(fill(x, y, z)));
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), kH);
    }

    QString run(const std::vector<std::pair<QString, QString>>& values, SettingsMap* result = nullptr)
    {
        // The settings are global, so clearing them keeps keys of an earlier run from leaking into
        // this one. The values of the test go in after the default file name and can override it.
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix(kName);
        current.put(QStringLiteral("ResultFileName"), QStringLiteral("surface.tsr"));
        for (const auto& [key, value] : values)
            current.put(key, value);
        current.resetPrefix();
        LacuvarSurfaceCmd cmd;
        // A failed prepare skips execute. Either failure returns the error text and leaves result
        // and m_report as they were, so an empty string means success.
        if (!cmd.prepare(false) || !cmd.execute())
            return cmd.getErrorMessage();
        ResultInfo info(project + QStringLiteral("/surface.tsr"));
        if (result)
            *result = info.getResultMap();
        m_report = info.getInfoPage();
        return QString();
    }

    QString m_report;
};

// ID 2 inside radius 20 of the centre of a 48^3 box of ID 0.
int ball(int x, int y, int z)
{
    // The + 0.5 measures from voxel centres. The centre 24 then lies on a voxel corner, which
    // makes the ball symmetric along each axis: x = 23 and x = 24 give -0.5 and 0.5.
    const double dx = x + 0.5 - 24, dy = y + 0.5 - 24, dz = z + 0.5 - 24;
    return dx * dx + dy * dy + dz * dz <= 400.0 ? 2 : 0;
}

TEST_F(LacuvarSurfaceCmdTest, VoxelBallGivesStaircaseAndSmoothAreas)
{
    structure(48, ball);
    const double sphere = 4 * M_PI * 400.0 * kH * kH;
    SettingsMap chosen, pore, solid;
    ASSERT_EQ(run({{"SurfaceMode", "ChosenMaterialID"}, {"MaterialID1", "2"}}, &chosen), QString());
    // Staircase faces: about 1.5 times the sphere.
    const double faces = chosen.getDouble("CountVoxelSurfaces:NumberOfVoxelSurfaces");
    // Seen along each of the six axis directions the staircase covers a disc of pi r^2, together 6
    // pi r^2 against 4 pi r^2 for the sphere, hence 1.5.
    EXPECT_NEAR(faces * kH * kH / sphere, 1.5, 0.05);
    EXPECT_DOUBLE_EQ(chosen.getDouble("CountVoxelSurfaces:SurfaceArea"), faces * kH * kH);
    // Area per box volume: faces * h^2 / (48^3 * h^3) leaves faces / h / 48^3.
    EXPECT_NEAR(chosen.getDouble("CountVoxelSurfaces:SpecificSurfaceArea"), faces / kH / (48.0 * 48 * 48), 1e-3);
    EXPECT_NEAR(chosen.getDouble("EstimateRealSurface:SurfaceArea"), sphere, 0.03 * sphere);
    EXPECT_TRUE(m_report.contains(QStringLiteral("Number of voxel surfaces: %1 <br>").arg(qint64(faces))));

    // Pore and Solid are one computation; BetweenMaterialIDs 0/2 and -1/2 the same interface.
    ASSERT_EQ(run({{"SurfaceMode", "Pore"}}, &pore), QString());
    ASSERT_EQ(run({{"SurfaceMode", "Solid"}}, &solid), QString());
    for (SettingsMap* m : {&pore, &solid}) {
        EXPECT_EQ(m->getDouble("CountVoxelSurfaces:NumberOfVoxelSurfaces"), faces);
        EXPECT_DOUBLE_EQ(m->getDouble("EstimateRealSurface:SurfaceArea"),
                         chosen.getDouble("EstimateRealSurface:SurfaceArea"));
    }
    // -1 stands for any ID. With only IDs 0 and 2 in the box, each of these pairs, in either
    // order, has to find the one interface.
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{{"0", "2"}, {"-1", "2"}, {"2", "-1"}, {"-1", "-1"}}) {
        SCOPED_TRACE(std::string(a) + " " + b);
        SettingsMap between;
        ASSERT_EQ(run({{"SurfaceMode", "BetweenMaterialIDs"}, {"MaterialID1", a}, {"MaterialID2", b}}, &between),
                  QString());
        EXPECT_EQ(between.getDouble("CountVoxelSurfaces:NumberOfVoxelSurfaces"), faces);
        EXPECT_NEAR(between.getDouble("EstimateRealSurface:SurfaceArea"),
                    chosen.getDouble("EstimateRealSurface:SurfaceArea"), 1e-9 * sphere);
    }
}

TEST_F(LacuvarSurfaceCmdTest, InterfaceBetweenTwoIDsIgnoresTheirOtherNeighbours)
{
    // (S_a + S_b - S_c) / 2 leaves the plane x = 4, seen by the 11 x 11 inner
    // cells along the nine directions that cross it.
    const double w[3] = {0.045778, 0.036981, 0.035196};
    // One axis direction, four face diagonals and four space diagonals cross the plane; the other
    // four of the 13 run parallel to it. The 12 layers leave 11 cell positions per side, 121 in
    // all. The value comes to about 116.5 h^2, below the 144 h^2 of the voxel faces.
    const double plane = 2.0 * 121.0 * (w[0] + 4 * w[1] + 4 * w[2]) /
                         (3 * w[0] + 6 * std::sqrt(2.0) * w[1] + 4 * std::sqrt(3.0) * w[2]) * kH * kH;
    // Layers along x of 12^3: ID a (x < 4), ID b (4 <= x < 8), ID other beyond.
    // The third label of the relabelled copy must differ from both sides.
    const struct
    {
        // The cases put 0 and 15, the ends of the ID range, on either side of the plane, and vary
        // the ID that lies beyond.
        int a, b, other;
    } cases[] = {{3, 5, 0}, {0, 15, 7}, {0, 4, 9}, {15, 0, 4}};
    SettingsMap result;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " " << c.b);
        structure(12, [&](int x, int, int) { return x < 4 ? c.a : (x < 8 ? c.b : c.other); });
        ASSERT_EQ(run({{"SurfaceMode", "BetweenMaterialIDs"}, {"MaterialID1", QString::number(c.b)},
                       {"MaterialID2", QString::number(c.a)}},
                      &result),
                  QString());
        // Only the 12 x 12 faces at x = 4 count. The plane at x = 8 separates b from other and
        // must stay out.
        EXPECT_EQ(result.getDouble("CountVoxelSurfaces:NumberOfVoxelSurfaces"), 144.0);
        EXPECT_NEAR(result.getDouble("EstimateRealSurface:SurfaceArea"), plane, 1e-9 * plane);
    }
    structure(12, [](int x, int, int) { return x < 4 ? 3 : (x < 8 ? 5 : 0); });
    // Periodic: the x = 0 / x = 11 pair is 3 against 0, not counted; all IDs: three planes.
    ASSERT_EQ(run({{"SurfaceMode", "BetweenMaterialIDs"}, {"MaterialID1", "-1"}, {"MaterialID2", "-1"},
                   {"IsPeriodic", "1"}},
                  &result),
              QString());
    EXPECT_EQ(result.getDouble("CountVoxelSurfaces:NumberOfVoxelSurfaces"), 3 * 144.0);
}

TEST_F(LacuvarSurfaceCmdTest, ChecksRefuseWithTheirTexts)
{
    // The IDs present are 0 to 3. The last case asks for ID 9, which is in range but absent, and
    // expects a run without an error.
    structure(4, [](int x, int, int) { return x; });
    const struct
    {
        std::vector<std::pair<QString, QString>> values;
        const char* error;
    } cases[] = {
        {{{"SurfaceMode", "pore"}},
         "The 'SurfaceMode' must be 'Pore', 'Solid', 'ChosenMaterial', 'ChosenMaterialID', 'BetweenMaterials' or "
         "'BetweenMaterialIDs'."},
        {{{"SurfaceMode", "BetweenMaterialIDs"}, {"MaterialID1", "16"}, {"MaterialID2", "1"}}, "MaterialID out of range."},
        {{{"SurfaceMode", "BetweenMaterialIDs"}, {"MaterialID1", "-2"}, {"MaterialID2", "1"}}, "MaterialID out of range."},
        {{{"SurfaceMode", "BetweenMaterialIDs"}, {"MaterialID1", "2"}, {"MaterialID2", "2"}},
         "MaterialID's must be different."},
        {{{"SurfaceMode", "ChosenMaterialID"}, {"MaterialID1", "9"}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.values), QString::fromLatin1(c.error)) << c.error;
    TS::instance().deleteVG();
    EXPECT_EQ(run({{"SurfaceMode", "Pore"}}), "No structure created yet.");
}

TEST_F(LacuvarSurfaceCmdTest, OlderParametersAreBetweenMaterialIDsUnderOlderKeys)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString("SurfaceMode Pore\nFileName old.tsr\nResultFileName new.tsr\nColor1 4\nColor2 6\nMaterial1 7\nMaterial2 8\n"));
    for (const auto& [release, a, b] :
         std::vector<std::tuple<int, int, int>>{{Release2013, 4, 6}, {Release2014, 7, 8}}) {
        LacuvarSurfaceCmd cmd;
        // The release decides which keys readParameters looks at, so it is set first. Release2013
        // takes Color1 and Color2, Release2014 takes Material1 and Material2, and both prefer
        // FileName to ResultFileName and ignore the Pore mode in the map.
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readParameters(map));
        SettingsMap written;
        cmd.writeParameters(written);
        EXPECT_EQ(written.getString("SurfaceMode"), "BetweenMaterialIDs");
        EXPECT_EQ(written.getInt("MaterialID1"), a);
        EXPECT_EQ(written.getInt("MaterialID2"), b);
        EXPECT_EQ(written.getString("ResultFileName"), "old.tsr");
    }
}

}  // namespace
}  // namespace tessaro
