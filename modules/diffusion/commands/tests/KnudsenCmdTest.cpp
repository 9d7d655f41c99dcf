#include "modules/diffusion/commands/KnudsenCmd.h"
#include "modules/diffusion/commands/TomadakisCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tessaro {
namespace {

using DoridudezWalkTest = testing::DefaultsProjectTest;

void openBox()
{
    auto vg = std::make_unique<VG>();
    vg->resize(6, 6, 6);
    vg->gatherStatistics();
    TS::instance().setVG(std::move(vg), 1e-6);
}

// Without walls both walks are bulk diffusion: unit-speed flights of mean
// free path lambda give D = lambda v / 3 (normalised 1); Maxwellian speeds
// with exponential free times give D = <v_x^2> lambda / v = 3 pi / 8 of it.
TEST_F(DoridudezWalkTest, OpenSpaceGivesTheKineticTheoryDiffusivities)
{
    openBox();
    seedRandom(11);
    TomadakisCmd tomadakis;
    tomadakis.numberOfWalks = 4000;
    tomadakis.meanFreePath = 1e-7;
    tomadakis.meanThermalVelocity = 464.0;
    tomadakis.travelDistance = 200.0 * 1e-7;
    tomadakis.setResultFileName("Tomadakis.tsr");
    ASSERT_TRUE(tomadakis.run());
    for (int d : {0, 4, 8})
        EXPECT_NEAR(tomadakis.normalized[d], 1.0, 0.08) << d;
    EXPECT_TRUE(ResultInfo(QDir(project).absoluteFilePath("Tomadakis.tsr")).getInfoPage().contains(
        "Characteristic length of structure: infinity"));

    KnudsenCmd knudsen;
    knudsen.numberOfWalks = 4000;
    knudsen.meanFreePath = 1e-7;
    knudsen.meanThermalVelocity = 464.0;
    knudsen.travelTime = 200.0 * 1e-7 / 464.0;
    knudsen.setResultFileName("Knudsen.tsr");
    ASSERT_TRUE(knudsen.run());
    for (int d : {0, 4, 8})
        EXPECT_NEAR(knudsen.normalized[d], 3.0 * M_PI / 8.0, 0.1) << d;
    QFile line(QDir(project).absoluteFilePath("knudsen_results_excel.txt"));
    ASSERT_TRUE(line.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(line.readAll()).count('\n'), 1);
}

// Without a mean free path the molecules fly straight for the whole time:
// no collisions in an open box, and the distance over the time is the mean
// Maxwellian speed, the input mean thermal velocity.
TEST_F(DoridudezWalkTest, KnudsenWithoutMeanFreePathFliesStraight)
{
    openBox();
    seedRandom(5);
    KnudsenCmd ballistic;
    ballistic.numberOfWalks = 4000;
    ballistic.meanThermalVelocity = 464.0;
    ballistic.travelTime = 2e-5 / 464.0;
    ballistic.setResultFileName("Free.tsr");
    ASSERT_TRUE(ballistic.run());
    const QString page = ResultInfo(QDir(project).absoluteFilePath("Free.tsr")).getInfoPage();
    EXPECT_TRUE(page.contains("av. hits with part.:    0<br>")) << page.toStdString();
    EXPECT_TRUE(page.contains("av. hits with wall :    0<br>")) << page.toStdString();
    const int at = page.indexOf("mean particle velocity: ");
    ASSERT_GE(at, 0);
    const double speed = page.mid(at + 24).section(' ', 0, 0).toDouble();
    EXPECT_NEAR(speed, 464.0, 464.0 * 0.03);
}

TEST_F(DoridudezWalkTest, NoTravelOrNoCollisionsLeaveFiniteReports)
{
    openBox();
    KnudsenCmd still;
    still.numberOfWalks = 10;
    still.meanFreePath = 1e-7;
    still.meanThermalVelocity = 464.0;
    still.setResultFileName("Still.tsr");
    ASSERT_TRUE(still.run());
    EXPECT_EQ(still.normalized[8], 0.0);
    const QString page = ResultInfo(QDir(project).absoluteFilePath("Still.tsr")).getInfoPage();
    EXPECT_FALSE(page.contains("nan")) << page.toStdString();
    EXPECT_TRUE(page.contains("mm<sup>2</sup>/s"));

    TomadakisCmd straight;
    straight.numberOfWalks = 10;
    straight.travelDistance = 5e-6;
    straight.setResultFileName("Straight.tsr");
    ASSERT_TRUE(straight.run());
    EXPECT_TRUE(ResultInfo(QDir(project).absoluteFilePath("Straight.tsr")).getInfoPage().contains(
        "mean free path (input): infinity<br>\n"));

    // Every report value, the walk count too, is 'g' with 6 digits.
    KnudsenCmd many;
    many.numberOfWalks = 1000000;
    many.setResultFileName("Many.tsr");
    ASSERT_TRUE(many.run());
    const QString manyPage = ResultInfo(QDir(project).absoluteFilePath("Many.tsr")).getInfoPage();
    EXPECT_TRUE(manyPage.contains("number of random walks (input): 1e+06<br>\n")) << manyPage.toStdString();

    TS::instance().deleteVG();
    EXPECT_FALSE(straight.checkPreconditions());
    EXPECT_EQ(straight.getErrorMessage(), "No geometry created yet!\n");
    EXPECT_FALSE(still.checkPreconditions());
    EXPECT_EQ(still.getErrorMessage(), "No geometry created yet.");
}

}  // namespace
}  // namespace tessaro
