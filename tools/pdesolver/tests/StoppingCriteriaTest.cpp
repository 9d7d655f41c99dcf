#include "tools/pdesolver/StoppingCriteria.h"

#include "tools/pdesolver/SettingsNode.h"
#include "tools/pdesolver/tests/LogCapture.h"

#include <gtest/gtest.h>

namespace tessaro::pdesolver {
namespace {

TEST(StoppingCriteriaTest, SettingsTextOfTheErrorBoundCriterion)
{
    const SettingsNode root(QString(), "<use_tolerance>false</use_tolerance><use_error>true</use_error>"
                                       "<error>0.002</error><delta>50</delta><checks>100</checks>"
                                       "<cooldown>100</cooldown><step>1</step><name>Permeability</name>"
                                       "<reference>1e-12</reference>");
    testing::LogCapture log;
    const StoppingCriteria criteria(root);
    EXPECT_EQ(log.take(), ""); // not verbose: no chart captions
    EXPECT_FALSE(criteria.useTolerance());
    EXPECT_TRUE(criteria.useError());
    EXPECT_DOUBLE_EQ(criteria.getErrorBound(), 0.002);
    EXPECT_EQ(criteria.delta(), 50u);
    EXPECT_EQ(criteria.checks(), 100u);
    EXPECT_EQ(criteria.cooldown(), 100u);
    EXPECT_EQ(criteria.name(), "Permeability");
    EXPECT_DOUBLE_EQ(criteria.reference(), 1e-12);
    EXPECT_DOUBLE_EQ(criteria.getTolerance(), 1e-4); // default
    EXPECT_EQ(criteria.levelValues(1).size(), 50u);
}

TEST(StoppingCriteriaTest, DefaultsAndChartCaptions)
{
    const SettingsNode root(QString(), "<verbose>true</verbose><name>Flux</name><unit>W</unit>");
    testing::LogCapture log;
    const StoppingCriteria criteria(root);
    EXPECT_EQ(log.take(), "###PROGRESS### xCaption Iterations\n###PROGRESS### yCaption Flux [W]\n");
    EXPECT_TRUE(criteria.useTolerance());
    EXPECT_FALSE(criteria.useError());
    EXPECT_EQ(criteria.delta(), 1u);
    EXPECT_EQ(criteria.checks(), 2u);
    EXPECT_EQ(criteria.cooldown(), 3u);
    EXPECT_DOUBLE_EQ(criteria.getErrorBound(), 0.01);
}

} // namespace
} // namespace tessaro::pdesolver
