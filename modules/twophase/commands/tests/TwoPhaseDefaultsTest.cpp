#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "modules/twophase/commands/DynSatCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

class TwoPhaseDefaultsTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        // A pore tube of radius 3 along z through solid 1.
        auto vg = std::make_unique<VG>();
        vg->resize(10, 10, 10);
        for (int z = 0; z < 10; ++z)
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) {
                    const double dx = x - 4.5, dy = y - 4.5;
                    vg->set(x, y, z, dx * dx + dy * dy < 9.0 ? 0 : 1);
                }
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    void TearDown() override { TS::instance().deleteVG(); }
};

// From fresh settings, the built-in defaults alone, both wetting commands
// run and write their results under the default names.
TEST_F(TwoPhaseDefaultsTest, WettingCommandsRunFromTheBuiltInDefaults)
{
    testing::expectEachRunsAndWritesItsResult(project, {
        {"CapillaryPressureResult.tsr", [] { return std::make_unique<CapillaryPressureCmd>(); }},
        {"DynamicSaturation.tsr", [] { return std::make_unique<DynSatCmd>(); }},
    });
}

// The interface values the capillary pressure block gives every dialog that
// starts from it, and the intrusion side of the dynamic saturation.
TEST_F(TwoPhaseDefaultsTest, BlocksHoldTheDesignedValues)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(QStringLiteral("Imbuvar:CapillaryPressure"));
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("SurfaceTension")), 0.07275);
    EXPECT_EQ(current.getString(QStringLiteral("MaterialMode")), QStringLiteral("CONSTANT_CA"));
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("ContactAngle")), 40.0);
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("ContactAngle15")), 40.0);
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("MinimalPressure")), 150.0);
    EXPECT_EQ(current.getString(QStringLiteral("NeighborhoodMode")), QStringLiteral("26"));
    current.setPrefix(QStringLiteral("Imbuvar:DynamicSaturation"));
    EXPECT_EQ(current.getInt(QStringLiteral("Direction")), 4);
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("ContactAngle")), 0.0);
    current.resetPrefix();
    EXPECT_FALSE(current.hasError()) << current.errorText().toStdString();
}

}  // namespace
}  // namespace tessaro
