#include "modules/poreanalysis/commands/BubblePointCmd.h"
#include "modules/poreanalysis/commands/ChordLengthCmd.h"
#include "modules/poreanalysis/commands/LacuvarEDTCmd.h"
#include "modules/poreanalysis/commands/LacuvarMIPCmd.h"
#include "modules/poreanalysis/commands/LacuvarPSDCmd.h"
#include "modules/poreanalysis/commands/LacuvarPathCmd.h"
#include "modules/poreanalysis/commands/LacuvarSurfaceCmd.h"
#include "modules/poreanalysis/commands/OpenAndClosedPorosityCmd.h"
#include "modules/poreanalysis/commands/ThreePhaseLineCmd.h"
#include "modules/poreanalysis/commands/WaterShedCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessaro {
namespace {

class LacuvarDefaultsTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        DefaultsProjectTest::SetUp();
        for (int id = 0; id < 3; ++id) {
            ConstituentMaterial m = TS::instance().getConstituentMaterial(id);
            m.materialType = id == 0 ? 0 : 1;
            TS::instance().setConstituentMaterial(id, m);
        }
        // A pore channel along z through solid 1, with a block of solid 2
        // touching both: every analysis finds something to measure.
        auto vg = std::make_unique<VG>();
        vg->resize(12, 12, 12);
        for (int z = 0; z < 12; ++z)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) {
                    const double dx = x - 5.5, dy = y - 5.5;
                    const bool pore = dx * dx + dy * dy < 9.0;
                    vg->set(x, y, z, pore ? 0 : (x >= 8 && z >= 6 ? 2 : 1));
                }
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    void TearDown() override { TS::instance().deleteVG(); }
};

// Every pore-space command with a dialog runs from fresh settings, the
// built-in defaults alone, and writes its result under the default name.
TEST_F(LacuvarDefaultsTest, EveryCommandRunsFromTheBuiltInDefaults)
{
    testing::expectEachRunsAndWritesItsResult(project, {
        {"ChordLength.tsr", [] { return std::make_unique<ChordLengthCmd>(); }},
        {"Porosimetry.tsr", [] { return std::make_unique<LacuvarMIPCmd>(); }},
        {"PoreSizes.tsr", [] { return std::make_unique<LacuvarPSDCmd>(); }},
        {"PercolationPath.tsr", [] { return std::make_unique<LacuvarPathCmd>(); }},
        {"SurfaceArea.tsr", [] { return std::make_unique<LacuvarSurfaceCmd>(); }},
        {"ThreePhaseLine.tsr", [] { return std::make_unique<ThreePhaseLineCmd>(); }},
        {"EuclDistTrans.tsr", [] { return std::make_unique<LacuvarEDTCmd>(); }},
        {"WaterShed.tsr", [] { return std::make_unique<WaterShedCmd>(); }},
        {"OpenAndClosedPorosity.tsr", [] { return std::make_unique<OpenAndClosedPorosityCmd>(); }},
        {"BubblePoint.tsr", [] { return std::make_unique<BubblePointCmd>(); }},
    });
}

// The blocks hold the values users see first: spot checks of the keys that
// change what a default run measures.
TEST_F(LacuvarDefaultsTest, BlocksHoldTheDesignedValues)
{
    SettingsMap& current = SettingsStore::instance().current;
    current.setPrefix(QStringLiteral("Lacuvar:ChordLengthDistribution"));
    EXPECT_TRUE(current.getBool(QStringLiteral("DirectionEnabledZ")));
    EXPECT_FALSE(current.getBool(QStringLiteral("DirectionEnabledX")));
    EXPECT_EQ(current.getDoubleVector(QStringLiteral("Fractions")), std::vector<double>({10.0, 50.0, 90.0}));
    current.setPrefix(QStringLiteral("Lacuvar:PorosimetryPSD"));
    EXPECT_TRUE(current.getBool(QStringLiteral("IntrusionDirectionZMinus")));
    EXPECT_FALSE(current.getBool(QStringLiteral("IntrusionDirectionZPlus")));
    EXPECT_EQ(current.getString(QStringLiteral("FluidLargePores:Name")), QStringLiteral("Water"));
    current.setPrefix(QStringLiteral("Lacuvar:OpenAndClosedPorosity"));
    EXPECT_TRUE(current.getBool(QStringLiteral("IntrusionDirectionZMinus")));
    EXPECT_TRUE(current.getBool(QStringLiteral("IntrusionDirectionZPlus")));
    current.setPrefix(QStringLiteral("Lacuvar:BubblePoint"));
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("SurfaceTension")), 0.07275);
    current.setPrefix(QStringLiteral("Lacuvar:EstimateSurface"));
    EXPECT_EQ(current.getString(QStringLiteral("SurfaceMode")), QStringLiteral("Solid"));
    current.resetPrefix();
    EXPECT_FALSE(current.hasError()) << current.errorText().toStdString();
}

// A macro block is pre-checked as it stands: the built-in defaults of the
// current settings fill in missing keys only when the command runs. Without
// its mode key, the distance transform reads an empty mode, which passes the
// key check (level 1, as with --check) and fails the parameter check (level
// 2, as before a -s run); the path command's material choice reads its mode
// with the getter that reports a missing key, so already the key check
// fails. With the key both pass.
TEST_F(LacuvarDefaultsTest, MacroBlockWithoutItsModeKeyIsRefusedByThePreCheck)
{
    const struct
    {
        std::function<std::unique_ptr<Cmd>()> make;
        const char* block;
        const char* mode;
        int refusedAt;
        const char* message;
    } cases[] = {
        {[] { return std::make_unique<LacuvarEDTCmd>(); }, "ResultFileName edt.tsr\n", "BackgroundMode Pore\n", 2,
         "The 'BackgroundMode' must be 'GivenID' or 'Pore'."},
        {[] { return std::make_unique<LacuvarPathCmd>(); },
         "ResultFileName path.tsr\nDirection 2\nNumberOfPaths 1\n", "AnalyzeMode Pore\n", 1,
         "Key 'AnalyzeMode' not found.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SettingsMap without;
        ASSERT_TRUE(without.readString(QString::fromLatin1(c.block)));
        if (c.refusedAt == 2) {
            EXPECT_TRUE(c.make()->preCheck(without, 1));
        }
        const std::unique_ptr<Cmd> refused = c.make();
        EXPECT_FALSE(refused->preCheck(without, c.refusedAt));
        EXPECT_EQ(refused->getErrorMessage(), QString::fromLatin1(c.message));
        SettingsMap with;
        ASSERT_TRUE(with.readString(QString::fromLatin1(c.block) + QString::fromLatin1(c.mode)));
        const std::unique_ptr<Cmd> passed = c.make();
        EXPECT_TRUE(passed->preCheck(with, 2)) << passed->getErrorMessage().toStdString();
    }
}

}  // namespace
}  // namespace tessaro
