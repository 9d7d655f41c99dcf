/*
 * Tests the bubble point command on a solid box pierced by one straight cylinder, where the
 * largest through pore and its capillary pressure are known in closed form. The fixture assigns
 * the pore and solid types, a test builds the cylinder, and a helper passes settings through the
 * shared store, runs the command and reads its result file back. Refusals come back from the same
 * helper as error texts. The last test needs no structure, since it only reads and writes
 * parameters.
 */
#include "modules/poreanalysis/commands/BubblePointCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace tessaro {
namespace {

const QString kName = QStringLiteral("Lacuvar:BubblePoint");

class BubblePointCmdTest : public testing::ProjectTest
{
protected:
    // The material objects here are local copies, so a changed type takes effect only through
    // setConstituentMaterial. The IDs match those that cylinder() writes into the voxels.
    void SetUp() override
    {
        ProjectTest::SetUp();
        // Material 0 is pore, 1 solid.
        ConstituentMaterial solid = TS::instance().getConstituentMaterial(1);
        solid.materialType = 1;
        TS::instance().setConstituentMaterial(1, solid);
        ConstituentMaterial pore = TS::instance().getConstituentMaterial(0);
        pore.materialType = 0;
        TS::instance().setConstituentMaterial(0, pore);
    }
    void TearDown() override { TS::instance().deleteVG(); }

    // Solid box 24 x 24 x 16 with a straight cylinder along z: pore where the
    // squared distance from the centre of voxel (12, 12) is below radius^2,
    // so the nearest solid voxel centre lies at exactly radius; 0 leaves it
    // solid.
    static void cylinder(double radius)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(24, 24, 16);
        for (int z = 0; z < 16; ++z)
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    // The axis runs through voxel index 12 itself. For radius 5, offset (4, 2)
                    // gives 20 < 25 and is pore, while (5, 0) and (3, 4) give 25 and stay solid.
                    // With radius 0 even the axis voxel fails 0 < 0.
                    const double dx = x - 12.0, dy = y - 12.0;
                    vg->set(x, y, z, dx * dx + dy * dy < radius * radius ? 0 : 1);
                }
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }

    // Starts from a valid set of defaults and then puts the given values over them, so a test
    // names only what it changes. Returns the error text, or an empty string on success.
    static QString prepareAndRun(const std::vector<std::pair<QString, QString>>& values, SettingsMap* result,
                                 QString* report = nullptr)
    {
        SettingsMap& current = SettingsStore::instance().current;
        current.clear();
        current.setPrefix(kName);
        current.put(QStringLiteral("ResultFileName"), QStringLiteral("bubble.tsr"));
        current.put(QStringLiteral("ContactAngle"), 0.0);
        current.put(QStringLiteral("SurfaceTension"), 0.07275);
        current.put(QStringLiteral("Direction"), 2);
        for (const auto& [key, value] : values)
            current.put(key, value);
        current.resetPrefix();
        BubblePointCmd cmd;
        if (!cmd.prepare(false))
            return cmd.getErrorMessage();
        if (!cmd.execute())
            return cmd.getErrorMessage();
        // Reached only after both steps succeed; result must point to a map, while report may be
        // null.
        ResultInfo info(getProjectFolder() + QStringLiteral("/bubble.tsr"));
        *result = info.getResultMap();
        if (report)
            *report = info.getInfoPage();
        return QString();
    }
};

TEST_F(BubblePointCmdTest, ThroughPoreOfRadiusFiveGivesYoungLaplacePressure)
{
    cylinder(5.0);
    SettingsMap result;
    QString report;
    ASSERT_EQ(prepareAndRun({}, &result, &report), QString());
    // P = 2 gamma / r = 0.1455 / 5e-6.
    EXPECT_DOUBLE_EQ(result.getDouble("Diameter"), 1e-5);
    EXPECT_DOUBLE_EQ(result.getDouble("Pressure"), 29100.0);
    // The stored page loses its final line break.
    EXPECT_EQ(report.trimmed(), "Maximum through pore diameter: 1e-05 m<br>\nBubble point: 29100 Pa<br>");
    // The cosine of 90 degrees is about 6e-17 in floating point, which leaves some 2e-12 Pa, hence
    // a tolerance and not an exact zero.
    EXPECT_NEAR(BubblePointCmd::pressure(90.0, 0.07275, 5e-6), 0.0, 1e-10);
}

TEST_F(BubblePointCmdTest, NoThroughPoreReportsZeroDiameterAndInfinitePressure)
{
    cylinder(0.0);
    SettingsMap result;
    ASSERT_EQ(prepareAndRun({}, &result), QString());
    EXPECT_EQ(result.getDouble("Diameter"), 0.0);
    // The infinity has to survive being written to the result file and read back.
    EXPECT_EQ(result.getDouble("Pressure"), std::numeric_limits<double>::infinity());
}

TEST_F(BubblePointCmdTest, ChecksRefuseWithTheirTexts)
{
    cylinder(3.0);
    SettingsMap result;
    // Both values are out of range, and the angle text is expected, which fixes the order of the
    // checks: angle before direction.
    EXPECT_EQ(prepareAndRun({{"ContactAngle", "91"}, {"Direction", "5"}}, &result),
              "Wetting phase contact angle must be between 0 and 90 degrees.");
    EXPECT_EQ(prepareAndRun({{"ContactAngle", "-1"}}, &result),
              "Wetting phase contact angle must be between 0 and 90 degrees.");
    EXPECT_EQ(prepareAndRun({{"Direction", "3"}}, &result), "Direction must be either 0,1 or 2.");
    EXPECT_EQ(prepareAndRun({{"Direction", "-1"}}, &result), "Direction must be either 0,1 or 2.");
    // The defaults pass the parameter checks, so this refusal depends on the structure alone.
    TS::instance().deleteVG();
    EXPECT_EQ(prepareAndRun({}, &result), "No geometry created yet.");
}

TEST_F(BubblePointCmdTest, OlderParametersNameTheResultFileUnderFileName)
{
    SettingsMap map;
    ASSERT_TRUE(map.readString("FileName old.tsr\nResultFileName new.tsr\nContactAngle 30\nDirection 1\n"));
    for (const auto& [release, file] :
         std::vector<std::pair<int, QString>>{{Release2014, "old.tsr"}, {Release2015, "new.tsr"}}) {
        BubblePointCmd cmd;
        // The release decides which key supplies the file name, so it must be set before the
        // parameters are read.
        cmd.setRelease(release);
        ASSERT_TRUE(cmd.readParameters(map));
        SettingsMap written;
        cmd.writeParameters(written);
        EXPECT_TRUE(written.getString("ResultFileName").endsWith(file)) << written.getString("ResultFileName").toStdString();
        EXPECT_EQ(written.getDouble("ContactAngle"), 30.0);
        EXPECT_EQ(written.getInt("Direction"), 1);
        // The text has no SurfaceTension, and an absent key reads as 0 without making
        // readParameters fail.
        EXPECT_EQ(written.getDouble("SurfaceTension"), 0.0);
    }
}

}  // namespace
}  // namespace tessaro
