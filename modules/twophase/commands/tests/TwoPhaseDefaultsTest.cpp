#include "modules/twophase/commands/CapillaryPressureCmd.h"
#include "modules/twophase/commands/DynSatCmd.h"
#include "modules/twophase/commands/RelativeConductCmd.h"
#include "modules/twophase/commands/RelativeDiffCmd.h"
#include "modules/twophase/commands/RelativePermCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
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
        // The relative commands call the built solver through the dispatcher.
        static const bool pathSet = [] {
            qputenv("PATH", QByteArray(TESSARO_PDESOLVER_DIR) + ':' + qgetenv("PATH"));
            return true;
        }();
        (void)pathSet;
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

// The four relative-property commands run from their built-in blocks alone:
// guessed states without a curve, the solver options of the default tabs.
// The default fluids do not conduct electricity; they and the pore get one.
TEST_F(TwoPhaseDefaultsTest, RelativePropertyCommandsRunFromTheBuiltInDefaults)
{
    SettingsMap& current = SettingsStore::instance().current;
    for (const char* fluid : {"InvadingFluid", "ReplacedFluid", "Material00"}) {
        current.setPrefix(QStringLiteral("Imbuvar:RelativeElectricConductivity:ConstituentMaterials:") +
                          QLatin1String(fluid));
        current.put(QStringLiteral("ElectricalConductivity:Type"), QStringLiteral("Isotropic"));
        current.put(QStringLiteral("ElectricalConductivity:Beta"), 5.0, QStringLiteral("S/m"));
    }
    current.resetPrefix();
    testing::expectEachRunsAndWritesItsResult(project, {
        {"RelPermeability.tsr", [] { return std::make_unique<RelativePermCmd>(); }},
        {"RelDiffusivity.tsr", [] { return std::make_unique<RelativeDiffCmd>(); }},
        {"RelConductivity.tsr", [] { return std::make_unique<RelativeConductCmd>(false); }},
        {"RelElectricConductivity.tsr", [] { return std::make_unique<RelativeConductCmd>(true); }},
    });
}

// Neither default fluid has an electrical conductivity and the default pore
// (air) has 0, so the electrical command cannot run from pure defaults: the
// run fails with the solver's reason instead of storing zero tensors.
TEST_F(TwoPhaseDefaultsTest, ElectricalCommandFromPureDefaultsFailsWithTheSolverReason)
{
    RelativeConductCmd cmd(true);
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    EXPECT_FALSE(cmd.execute());
    EXPECT_TRUE(cmd.getErrorMessage().contains(QStringLiteral("no material of the structure has a positive Beta")))
        << cmd.getErrorMessage().toStdString();
}

// The default permeability solver is the SIMPLE-FFT one with a velocity
// inlet behind 16 open layers. On plates of one voxel every nine along x the
// pore is a slit of gap w = 8 voxels: k = phi w^2 / 12 with phi = 8/9 for the
// state full of the non-wetting phase. Morphological states of a slit are all
// or nothing, so the state without it is the only other one, and it does not
// flow.
TEST_F(TwoPhaseDefaultsTest, DefaultPermeabilitySolverGivesTheSlitPermeability)
{
    auto vg = std::make_unique<VG>();
    vg->resize(9, 2, 24);
    for (int z = 0; z < 24; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 9; ++x)
                vg->set(x, y, z, x == 0 ? 1 : 0);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);

    RelativePermCmd cmd;
    ASSERT_TRUE(cmd.prepare(false)) << cmd.getErrorMessage().toStdString();
    ASSERT_EQ(cmd.solver, 1);
    ASSERT_TRUE(cmd.execute()) << cmd.getErrorMessage().toStdString();

    const ResultInfo info(project + QStringLiteral("/RelPermeability.tsr"));
    ASSERT_TRUE(info.isValid());
    SettingsMap results = info.getResultMap();
    EXPECT_EQ(results.getDoubleVector(QStringLiteral("SaturationNWP")), (std::vector<double>{1.0, 0.0}));
    const std::vector<double> full = results.getDoubleVector(QStringLiteral("RelativePermeabilityNWP1"));
    ASSERT_EQ(full.size(), 9u);
    const double w = 8e-6;
    const double exact = 8.0 / 9.0 * w * w / 12.0;
    EXPECT_NEAR(full[8], exact, 0.02 * exact);
    EXPECT_EQ(results.getDoubleVector(QStringLiteral("RelativePermeabilityNWP2"))[8], 0.0);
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

    // The relative blocks: guessed states, only z, and the chosen solver's
    // options once more under the run block.
    for (const char* block : {"Imbuvar:RelativePermeability", "Imbuvar:RelativeDiffusivity",
                              "Imbuvar:RelativeConductivity", "Imbuvar:RelativeElectricConductivity"}) {
        SCOPED_TRACE(block);
        current.setPrefix(QString::fromLatin1(block));
        EXPECT_EQ(current.getString(QStringLiteral("WettingParameters:SaturationMode")), QStringLiteral("GUESS"));
        EXPECT_EQ(current.getInt(QStringLiteral("WettingParameters:Saturations")), 5);
        EXPECT_EQ(current.getDoubleVector(QStringLiteral("WettingParameters:Saturation")),
                  (std::vector<double>{0.25, 0.5, 0.75}));
        EXPECT_FALSE(current.getBool(QStringLiteral("WettingParameters:WettingPhaseEnabled")));
        EXPECT_TRUE(current.getBool(QStringLiteral("WettingParameters:NonWettingPhaseEnabled")));
        EXPECT_FALSE(current.getBool(QStringLiteral("SolverParameters:DirectionEnabledX")));
        EXPECT_TRUE(current.getBool(QStringLiteral("SolverParameters:DirectionEnabledZ")));
        EXPECT_EQ(current.getString(QStringLiteral("SolverParameters:Parallelization:Mode")),
                  QStringLiteral("SEQUENTIAL"));
        EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("SolverParameters:MaximalSolverRunTime")), 240.0);
        EXPECT_TRUE(current.contains(QStringLiteral("ConstituentMaterials:InvadingFluid:Fluid")));
    }
    current.setPrefix(QStringLiteral("Imbuvar:RelativeConductivity"));
    EXPECT_TRUE(current.getBool(QStringLiteral("SolverParameters:MirrorVolume")));
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("SolverParameters:Tolerance")), 0.001);
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("SolverParameters:Residual")), 0.001);
    EXPECT_EQ(current.getString(QStringLiteral("SolverParameters:FileName")), QStringLiteral("RelConductivity.tsr"));
    current.setPrefix(QStringLiteral("Imbuvar:RelativePermeability"));
    EXPECT_EQ(current.getString(QStringLiteral("Solver")), QStringLiteral("DurozoZUV"));
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("EJ:Tolerance")), 0.001);
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("DurozoZUV:RelaxationPressure")), 1.0);
    EXPECT_EQ(current.getString(QStringLiteral("Ramix:GridType")), QStringLiteral("Ramix-Tree"));
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("SolverParameters:Tolerance")), 0.0001);
    EXPECT_DOUBLE_EQ(current.getDouble(QStringLiteral("SolverParameters:Residual")), 0.0001);
    EXPECT_TRUE(current.getBool(QStringLiteral("SolverParameters:UseErrorBound")));
    EXPECT_EQ(current.getString(QStringLiteral("SolverParameters:FileName")), QStringLiteral("RelPermeability.tsr"));
    current.resetPrefix();
    EXPECT_FALSE(current.hasError()) << current.errorText().toStdString();
}

}  // namespace
}  // namespace tessaro
