/*
 * Grows a solid coat around voxelized spheres and checks the resulting structure, mostly voxel by
 * voxel. The tests share one path: install() places grains in the TS core, growth() describes the
 * run, grow() drives the command through its stages, and the result is read back from the same
 * core. Because that core is shared state, a copy or hash of the old structure has to be taken
 * before the command runs. Expected values come from sphere volumes, a brute-force nearest-grain
 * search, or the written label grid.
 */
#include "generators/objectediting/commands/TadSedimentationGrowthCmd.h"

#include "app/core/TS.h"
#include "core/resources/BuiltinDefaults.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <numbers>

namespace tessaro {
namespace {

using V = Vec3<double>;

// Voxel length 1 and origin 0 make positions and radii read directly in voxels. ids pairs with
// spheres by index, and the order matters where spheres overlap.
void install(int n, bool periodic, const std::vector<std::pair<V, double>>& spheres, const std::vector<int>& ids)
{
    Domain d;
    d.setByVoxelNumber(V(0, 0, 0), n, n, n, 1.0, {periodic, periodic, periodic});
    ConstituentMaterial pore;
    pore.setPore();
    d.setMatrixMaterial(pore);
    std::vector<std::unique_ptr<BaseTAD>> list;
    for (const auto& s : spheres)
        list.push_back(std::make_unique<SphereTAD>(s.first, s.second));
    TadGeometry g(d, ids, list);
    QString error;
    // A failed ASSERT in a helper returns from the helper only; the calling test carries on.
    ASSERT_TRUE(g.voxelizeAsCurrent(false, error)) << error.toStdString();
}

// Mode 1 grows by thickness in voxels, mode 0 up to svf, a solid share in percent. Callers pass 0
// for the value their mode does not use.
SettingsMap growth(int mode, double svf, double thickness)
{
    SettingsMap map;
    map.put(QStringLiteral("GrowthMode"), mode);
    map.put(QStringLiteral("ExceedSVF"), svf);
    map.put(QStringLiteral("CoatingThickness"), thickness);
    // Mode 1 works on the objects already in memory, so no file name is needed.
    map.put(QStringLiteral("TadMode"), 1);
    ConstituentMaterial manual;
    manual.setManualSolid();
    manual.write(map, QStringLiteral("Material"));
    return map;
}

// Stages run in order and stop at the first that fails, so false may come from any of them; the
// message tells which. It is fetched on success too, overwriting the caller's text.
bool grow(SettingsMap map, QString& error, int* interfaceID = nullptr)
{
    TadSedimentationGrowthCmd cmd;
    const bool ok = cmd.readParameters(map) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
    error = cmd.getErrorMessage();
    if (interfaceID)
        *interfaceID = cmd.interfaceMaterialID();
    return ok;
}

class TadSedimentationGrowthCmdTest : public ::testing::Test
{
protected:
    void SetUp() override { TS::instance(); }
    // Clears the shared core even after a failed ASSERT, so no grains leak into the next test.
    void TearDown() override { TS::instance().clearTAD(); }
};


// The grown radius 25 around a centre near 32 spans about 7 to 57, inside the 64 voxels, so the
// periodic faces play no part and the plain ball volume, about 65450 voxels, applies.
TEST_F(TadSedimentationGrowthCmdTest, CoatingOfFiveVoxelsGrowsTheSphereByFive)
{
    const double r = 20.0, t = 5.0;
    install(64, true, {{V(32.3, 31.9, 32.2), r}}, {1});
    QString error;
    ASSERT_TRUE(grow(growth(1, 0, t), error)) << error.toStdString();
    const VG& vg = *TS::instance().getVG();
    std::int64_t solid = 0;
    for (int z = 0; z < 64; ++z)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                solid += vg.get(x, y, z) != 0;
    const double expected = 4.0 / 3.0 * std::numbers::pi * std::pow(r + t, 3);
    EXPECT_NEAR(double(solid) / expected, 1.0, 0.02);
}

TEST_F(TadSedimentationGrowthCmdTest, FillsByTheNearestGrainVoxelForVoxel)
{
    // Two grains of IDs 1 and 3 in a non-periodic 20^3 domain, a coating of
    // 2.5 voxels: squared distances 1 to 7 are filled.
    const int n = 20;
    install(n, false, {{V(6.2, 7.1, 9.6), 3.0}, {V(13.4, 12.3, 10.1), 2.6}}, {1, 3});
    // A real copy, since the run changes what the core holds.
    const VG before(*TS::instance().getVG());
    QString error;
    int interfaceID = 0;
    ASSERT_TRUE(grow(growth(1, 0, 2.5), error, &interfaceID)) << error.toStdString();
    const VG& after = *TS::instance().getVG();
    std::vector<std::array<int, 4>> grains;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (before.get(x, y, z) != 0)
                    grains.push_back({x, y, z, before.get(x, y, z)});
    int checked = 0;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                if (before.get(x, y, z) != 0)
                    continue;
                // Exhaustive search over all grain voxels. The distance has no wrap-round term,
                // which is right only because the domain is not periodic.
                int best = std::numeric_limits<int>::max(), id = 0;
                bool tie = false;
                for (const auto& g : grains) {
                    const int d = (g[0] - x) * (g[0] - x) + (g[1] - y) * (g[1] - y) + (g[2] - z) * (g[2] - z);
                    // A strictly nearer voxel cancels an earlier tie. Distance 5 from ID 1, then 5
                    // from ID 3, sets tie; a later 4 from ID 3 clears it. Tied voxels may take
                    // either ID and are left unchecked.
                    if (d < best) {
                        best = d, id = g[3], tie = false;
                    } else if (d == best && g[3] != id) {
                        tie = true;
                    }
                }
                const int got = after.get(x, y, z);
                // 2.5^2 = 6.25 rounds up to 7. No sum of three squares equals 7, so the farthest
                // filled voxels lie at 6 and the nearest empty ones at 8.
                if (best > 7) {
                    EXPECT_EQ(got, 0) << x << " " << y << " " << z;
                } else if (!tie) {
                    // Filled; the boundary layer carries the interface material.
                    EXPECT_TRUE(got == id || got == interfaceID) << x << " " << y << " " << z << " got " << got;
                    ++checked;
                }
            }
    // Keeps the test from passing with hardly any voxel compared.
    EXPECT_GT(checked, 100);
}

// The interface material marks the grown grains' boundaries whether or not
// the label grid marks them; only the written grid's label n + 1 depends on it.
TEST_F(TadSedimentationGrowthCmdTest, LabelGridMarksInterfaceVoxelsOnlyWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool mark : {false, true}) {
        install(20, false, {{V(6.2, 10.1, 9.6), 3.0}, {V(13.4, 10.3, 10.1), 2.6}}, {1, 3});
        // The suffix selects the format: t32 is read back with the constructor that also returns
        // the voxel length, leS with the plain one.
        const QString file = dir.filePath(mark ? QStringLiteral("marked.t32") : QStringLiteral("plain.leS"));
        SettingsMap map = growth(1, 0, 2.5);
        map.put(QStringLiteral("WriteVG32"), true);
        map.put(QStringLiteral("MarkInterfaceVoxels"), mark);
        map.put(QStringLiteral("VG32OutputFileName"), file);
        QString error;
        int interfaceID = 0;
        ASSERT_TRUE(grow(map, error, &interfaceID)) << error.toStdString();
        const VG& vg = *TS::instance().getVG();
        double h = 0.0;
        const VG32 labels = mark ? VG32(file, h) : VG32(file);
        ASSERT_EQ(labels.nx(), 20);
        std::int64_t interfaces = 0, counts[4] = {0, 0, 0, 0};
        for (int z = 0; z < 20; ++z)
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x) {
                    const std::uint32_t l = labels.get(x, y, z);
                    // Labels number the grains by list position, 1 and 2, not by their material
                    // IDs 1 and 3. Anything from 3 up shares the last counter, which keeps the
                    // index in range.
                    ++counts[std::min<std::uint32_t>(l, 3)];
                    // Unmarked, a label of 1 or 2 is compared with itself and passes; 0 or 3 is
                    // compared with 99 and fails.
                    if (vg.get(x, y, z) == interfaceID) {
                        ++interfaces;
                        // Unmarked, an interface voxel keeps its grain's label.
                        EXPECT_EQ(l, mark ? 3u : l == 1 || l == 2 ? l : 99u) << x << " " << y << " " << z;
                    } else if (mark) {
                        EXPECT_NE(l, 3u);
                    }
                }
        EXPECT_GT(interfaces, 100) << mark;
        EXPECT_GT(counts[1], 0);
        EXPECT_GT(counts[2], 0);
        EXPECT_EQ(counts[3], mark ? interfaces : 0) << mark;
        TS::instance().clearTAD();
    }
}

TEST_F(TadSedimentationGrowthCmdTest, RefusalsLeaveTheStructure)
{
    install(20, true, {{V(10, 10, 10), 6.0}}, {1});
    const std::uint32_t hash = TS::instance().getVG()->dataHash();
    QString error;
    // The grain alone holds about 11 % of the domain.
    EXPECT_FALSE(grow(growth(0, 5.0, 0), error));
    EXPECT_EQ(error.toStdString(), "Initial volume fraction larger than aimed value.");
    EXPECT_FALSE(grow(growth(1, 0, 0.0), error));
    EXPECT_EQ(error.toStdString(), "The coating thickness must be larger than 0.");
    // One comparison covers both refusals, and the next run grows these same grains without a new
    // install.
    EXPECT_EQ(TS::instance().getVG()->dataHash(), hash);
    // A full target fills every voxel.
    ASSERT_TRUE(grow(growth(0, 100.0, 0), error)) << error.toStdString();
    EXPECT_EQ(TS::instance().getVG()->voxelCount(0), 0u);
}

// The square is about 2^32 + 1.3, rounded up 2^32 + 2, which would leave 2 in 32 bits.
TEST_F(TadSedimentationGrowthCmdTest, CoatingBeyondTheUnsignedRangeFillsEverything)
{
    // (65536.00001)^2 is just above 2^32: the threshold must saturate, not
    // wrap round to a ball of squared radius 2.
    install(12, false, {{V(6, 6, 6), 2.0}}, {1});
    QString error;
    ASSERT_TRUE(grow(growth(1, 0, 65536.00001), error)) << error.toStdString();
    // Squared distances here reach at most 3 x 11^2 = 363, so a saturated threshold leaves no
    // pore.
    EXPECT_EQ(TS::instance().getVG()->voxelCount(0), 0u);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

TEST_F(TadSedimentationGrowthCmdTest, BuiltinBlockGrowsToEightyPercent)
{
    install(20, true, {{V(10, 10, 10), 4.0}}, {1});
    SettingsMap map;
    QString error;
    ASSERT_TRUE(BuiltinDefaults::read(map, error)) << error.toStdString();
    map.setPrefix(QStringLiteral("Psammel:SedimentationGrowth"));
    TadSedimentationGrowthCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();
    ASSERT_TRUE(cmd.run()) << cmd.getErrorMessage().toStdString();
    const VG& vg = *TS::instance().getVG();
    const double solid = 1.0 - double(vg.voxelCount(0)) / 8000.0;
    // The first squared distance whose ball reaches 80 %.
    EXPECT_GE(solid, 0.8);
    // Voxels at equal squared distance are filled together, so the result may overshoot 80 %; this
    // bounds the excess.
    EXPECT_LT(solid, 0.9);
    // A fresh map, so the value read back comes from the command and not from the defaults.
    SettingsMap out;
    cmd.writeParameters(out);
    EXPECT_EQ(out.getString(QStringLiteral("MarkInterfaceVoxels")), "0");
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// Two coincident grains: the later object owns the shared voxels, so the
// whole coat carries its material.
TEST_F(TadSedimentationGrowthCmdTest, OverlapBelongsToTheLaterObject)
{
    // Both ID orders are run, so neither the higher nor the lower ID can pass for the later
    // object.
    for (const bool fourthLast : {true, false}) {
        const std::vector<int> ids = fourthLast ? std::vector<int>{2, 4} : std::vector<int>{4, 2};
        install(16, false, {{V(8.1, 7.9, 8.2), 3.0}, {V(8.1, 7.9, 8.2), 3.0}}, ids);
        const VG before(*TS::instance().getVG());
        QString error;
        int interfaceID = 0;
        ASSERT_TRUE(grow(growth(1, 0, 2.0), error, &interfaceID)) << error.toStdString();
        // If the two IDs were equal, the loop below would skip the very voxels it has to check.
        ASSERT_NE(interfaceID, ids[1]);
        const VG& after = *TS::instance().getVG();
        std::int64_t coat = 0;
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const int got = after.get(x, y, z);
                    if (before.get(x, y, z) != 0 || got == 0 || got == interfaceID)
                        continue;
                    EXPECT_EQ(got, ids[1]) << fourthLast << " " << x << " " << y << " " << z;
                    ++coat;
                }
        EXPECT_GT(coat, 100) << fourthLast;
        TS::instance().clearTAD();
    }
}

}  // namespace
}  // namespace tessaro
