#include "solverrun/inputs/DurozoZUVStoppingCriteria.h"
#include "solverrun/inputs/EJStoppingCriteria.h"

#include "core/settings/SettingsMap.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

SettingsMap legacyMap(int stoppingCriterion)
{
    SettingsMap map;
    map.put("Accuracy", 0.005);
    map.put("StoppingCriterion", stoppingCriterion);
    map.put("MaxNumberOfIterations", 700);
    map.put("MaximalSolverRunTime", 2.0);
    map.put("UseMaxIterations", true);
    map.put("UseMaxTime", true);
    map.put("UseAccuracy", false);
    map.put("ErrorBound", 0.3);
    map.put("UseErrorBound", true);
    map.put("RelaxationPressure", 0.7);
    map.put("RelaxationVelocity", 0.6);
    return map;
}

TEST(StoppingCriteriaTest, ReadsSettingsOf2014AndOlder)
{
    for (int criterion : {0, 1}) {
        SettingsMap map = legacyMap(criterion);
        EJStoppingCriteria ej;
        ej.UseMaxIterations = true;
        ej.read(map, 3);
        EXPECT_DOUBLE_EQ(ej.Tolerance, 0.005);
        EXPECT_DOUBLE_EQ(ej.Residual, 0.005);
        EXPECT_EQ(ej.MaxNumberOfIterations, 700);
        EXPECT_TRUE(ej.UseTolerance);
        EXPECT_EQ(ej.UseResidual, criterion == 1);
        EXPECT_FALSE(ej.UseMaxIterations);
        EXPECT_FALSE(ej.UseMaxTime);

        DurozoZUVStoppingCriteria zuv;
        zuv.ErrorBound = 0.02;
        zuv.UseErrorBound = true;
        zuv.read(map, 2);
        EXPECT_DOUBLE_EQ(zuv.Residual, 0.005);
        EXPECT_EQ(zuv.UseResidual, criterion == 1);
        EXPECT_FALSE(zuv.UseMaxTime);
        // The error bound is left as the owner set it.
        EXPECT_DOUBLE_EQ(zuv.ErrorBound, 0.02);
        EXPECT_TRUE(zuv.UseErrorBound);
        EXPECT_DOUBLE_EQ(zuv.RelaxationPressure, 0.7);
        EXPECT_DOUBLE_EQ(zuv.RelaxationVelocity, 0.6);
    }
}

TEST(StoppingCriteriaTest, Reads2015SettingsWithFixedErrorBound)
{
    SettingsMap map = legacyMap(1);
    DurozoZUVStoppingCriteria zuv;
    zuv.read(map, 4);
    EXPECT_DOUBLE_EQ(zuv.ErrorBound, 0.01);
    EXPECT_FALSE(zuv.UseErrorBound);
    EXPECT_FALSE(zuv.UseTolerance);  // from "UseAccuracy"
    EXPECT_TRUE(zuv.UseResidual);
    EXPECT_TRUE(zuv.UseMaxIterations);
    EXPECT_TRUE(zuv.UseMaxTime);
    EXPECT_DOUBLE_EQ(zuv.Tolerance, 0.005);

    EJStoppingCriteria ej;
    ej.read(map, 4);
    EXPECT_FALSE(ej.UseTolerance);
    EXPECT_TRUE(ej.UseResidual);
    EXPECT_TRUE(ej.UseMaxTime);
}

TEST(StoppingCriteriaTest, WriteThenReadReproducesEveryField)
{
    EJStoppingCriteria ej{0.0001, 0.002, 12345, 1.25, false, true, true, false};
    SettingsMap map;
    map.push("EJ");
    ej.write(map);
    map.pop(1);
    EXPECT_EQ(map.keys(false), QStringList({"EJ:Tolerance", "EJ:Residual", "EJ:MaxNumberOfIterations",
                                            "EJ:MaximalSolverRunTime", "EJ:UseTolerance", "EJ:UseResidual",
                                            "EJ:UseMaxIterations", "EJ:UseMaxTime"}));
    EXPECT_EQ(map.getUnit("EJ:MaximalSolverRunTime"), "h");
    EJStoppingCriteria back;
    map.push("EJ");
    back.read(map, 5);
    EXPECT_DOUBLE_EQ(back.Tolerance, ej.Tolerance);
    EXPECT_DOUBLE_EQ(back.Residual, ej.Residual);
    EXPECT_EQ(back.MaxNumberOfIterations, ej.MaxNumberOfIterations);
    EXPECT_DOUBLE_EQ(back.MaximalSolverRunTime, ej.MaximalSolverRunTime);
    EXPECT_EQ(back.UseTolerance, ej.UseTolerance);
    EXPECT_EQ(back.UseResidual, ej.UseResidual);
    EXPECT_EQ(back.UseMaxIterations, ej.UseMaxIterations);
    EXPECT_EQ(back.UseMaxTime, ej.UseMaxTime);

    DurozoZUVStoppingCriteria zuv{0.0001, 0.0002, 0.003, 99, 24.0, 0.8, 0.9, true, false, true, false, true};
    SettingsMap zmap;
    zuv.write(zmap);
    EXPECT_EQ(zmap.keys(false),
              QStringList({"Tolerance", "ErrorBound", "Residual", "MaxNumberOfIterations", "MaximalSolverRunTime",
                           "UseTolerance", "UseErrorBound", "UseResidual", "UseMaxIterations", "UseMaxTime",
                           "RelaxationPressure", "RelaxationVelocity"}));
    DurozoZUVStoppingCriteria zback;
    zback.read(zmap, 6);
    EXPECT_DOUBLE_EQ(zback.Tolerance, zuv.Tolerance);
    EXPECT_DOUBLE_EQ(zback.Residual, zuv.Residual);
    EXPECT_DOUBLE_EQ(zback.ErrorBound, zuv.ErrorBound);
    EXPECT_EQ(zback.MaxNumberOfIterations, zuv.MaxNumberOfIterations);
    EXPECT_DOUBLE_EQ(zback.MaximalSolverRunTime, zuv.MaximalSolverRunTime);
    EXPECT_DOUBLE_EQ(zback.RelaxationPressure, zuv.RelaxationPressure);
    EXPECT_DOUBLE_EQ(zback.RelaxationVelocity, zuv.RelaxationVelocity);
    EXPECT_EQ(zback.UseTolerance, zuv.UseTolerance);
    EXPECT_EQ(zback.UseResidual, zuv.UseResidual);
    EXPECT_EQ(zback.UseErrorBound, zuv.UseErrorBound);
    EXPECT_EQ(zback.UseMaxIterations, zuv.UseMaxIterations);
    EXPECT_EQ(zback.UseMaxTime, zuv.UseMaxTime);
}

TEST(StoppingCriteriaTest, WritesDeckKeys)
{
    struct Case
    {
        bool useTolerance, useResidual;
        double stoppingTolerance;
        int deckUseTolerance;
        const char* ejType;
        const char* zuvType;
    };
    const Case cases[] = {
        {true, false, 0.01, 1, "Permeability", "Permeability"},
        {false, true, 0.02, 1, "ExplicitJump", "Residual"},
        {false, false, 0.01, 0, "Permeability", "Permeability"},
    };
    for (const Case& c : cases) {
        EJStoppingCriteria ej{0.01, 0.02, 500, 1.5, c.useTolerance, c.useResidual, true, false};
        SettingsMap deck;
        ej.writeDeck(deck);
        EXPECT_EQ(deck.keys(false), QStringList({"StoppingTolerance", "MaxIterationNumber", "MaxRunTime",
                                                 "UseTolerance", "UseMaxIterations", "UseMaxTime",
                                                 "StoppingToleranceType"}));
        EXPECT_DOUBLE_EQ(deck.getDouble("StoppingTolerance"), c.stoppingTolerance);
        EXPECT_EQ(deck.getInt("MaxIterationNumber"), 500);
        EXPECT_DOUBLE_EQ(deck.getDouble("MaxRunTime"), 5400.0);
        EXPECT_EQ(deck.getString("UseTolerance"), QString::number(c.deckUseTolerance));
        EXPECT_EQ(deck.getString("UseMaxIterations"), "1");
        EXPECT_EQ(deck.getString("UseMaxTime"), "0");
        EXPECT_EQ(deck.getString("StoppingToleranceType"), c.ejType);
        EXPECT_TRUE(deck.getUnit("MaxRunTime").isEmpty());

        DurozoZUVStoppingCriteria zuv{0.01, 0.02, 0.004, 500, 1.5, 0.5, 0.25, c.useTolerance, c.useResidual,
                                      true, false, true};
        SettingsMap zdeck;
        zuv.writeDeck(zdeck);
        EXPECT_EQ(zdeck.keys(false),
                  QStringList({"StoppingTolerance", "StoppingErrorBound", "MaxIterationNumber", "MaxRunTime",
                               "UseTolerance", "UseErrorBound", "UseMaxIterations", "UseMaxTime",
                               "StoppingToleranceType", "RelaxationPressure", "RelaxationVelocity"}));
        EXPECT_DOUBLE_EQ(zdeck.getDouble("StoppingTolerance"), c.stoppingTolerance);
        EXPECT_DOUBLE_EQ(zdeck.getDouble("StoppingErrorBound"), 0.004);
        EXPECT_DOUBLE_EQ(zdeck.getDouble("MaxRunTime"), 5400.0);
        EXPECT_EQ(zdeck.getString("UseTolerance"), QString::number(c.deckUseTolerance));
        EXPECT_EQ(zdeck.getString("UseErrorBound"), "1");
        EXPECT_EQ(zdeck.getString("UseMaxIterations"), "0");
        EXPECT_EQ(zdeck.getString("UseMaxTime"), "1");
        EXPECT_EQ(zdeck.getString("StoppingToleranceType"), c.zuvType);
        EXPECT_DOUBLE_EQ(zdeck.getDouble("RelaxationPressure"), 0.5);
        EXPECT_DOUBLE_EQ(zdeck.getDouble("RelaxationVelocity"), 0.25);
    }
}

// Owning commands read through the records during their pre-check, which
// fails on any error left in the map: missing keys must read as 0 or false
// and leave none.
TEST(StoppingCriteriaTest, MissingKeysReadAsZeroWithoutAMapError)
{
    for (int release : {3, 4, 5}) {
        SettingsMap map;
        EJStoppingCriteria ej{1.0, 2.0, 3, 4.0, false, true, true, true};
        ej.read(map, release);
        EXPECT_DOUBLE_EQ(ej.Tolerance, 0.0) << release;
        EXPECT_EQ(ej.MaxNumberOfIterations, 0) << release;
        EXPECT_FALSE(ej.UseResidual) << release;
        EXPECT_FALSE(ej.UseMaxIterations) << release;

        DurozoZUVStoppingCriteria zuv;
        zuv.RelaxationPressure = 0.5;
        zuv.read(map, release);
        EXPECT_DOUBLE_EQ(zuv.RelaxationPressure, 0.0) << release;
        EXPECT_FALSE(map.hasError()) << release << ": " << map.errorText().toStdString();
    }
}

}  // namespace
}  // namespace tessaro
