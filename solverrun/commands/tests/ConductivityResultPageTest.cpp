/*
 * Checks two text functions: the stop-reason lookup of the solver and the HTML page built from a
 * result map. The page tests feed a few keys as text, so they also fix what the page shows when
 * keys are missing.
 */
#include "solverrun/commands/ConductivityResultPage.h"

#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "solverrun/solvers/Solver.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ConductivityResultPage, StoppingReasons)
{
    // With code 0 the two flags decide: the first gives the tolerance, the second counts when the
    // first is off, and with both off the reason is "others". For the other codes here the text
    // follows the code, and the unlisted code 5 falls back to "others".
    EXPECT_EQ(Solver::stopReason(0, true, true), QStringLiteral("tolerance"));
    EXPECT_EQ(Solver::stopReason(0, false, true), QStringLiteral("error bound"));
    EXPECT_EQ(Solver::stopReason(0, false, false), QStringLiteral("others"));
    EXPECT_EQ(Solver::stopReason(1, true, false), QStringLiteral("iterations"));
    EXPECT_EQ(Solver::stopReason(3, true, false), QStringLiteral("stagnation"));
    EXPECT_EQ(Solver::stopReason(9, true, false), QStringLiteral("run time"));
    EXPECT_EQ(Solver::stopReason(16, true, false), QStringLiteral("user interrupt"));
    EXPECT_EQ(Solver::stopReason(5, true, false), QStringLiteral("others"));
}

TEST(ConductivityResultPage, ElectricalPageWithWarnings)
{
    SettingsMap results;
    ASSERT_TRUE(results.readString("Conductivity11 0.1234567\nConductivity22 2\nIterationsZ 40\nRuntimeZ 1.5\n"
                                   "StoppingCriteriaZ iterations\nElectricalResistivityZ 8.5\nFormationFactorZ 3\n"
                                   "VolumeFieldNotSavedZ 2\n"));
    const QString page = conductivityResultPage(results, 1);
    // Numbers are cut to six significant digits (0.1234567 becomes 0.123457), and each tensor
    // entry without a key reads "unknown".
    const QString table = makeHtmlTable(3, 3,
                                        {"0.123457", "unknown", "unknown", "unknown", "2", "unknown", "unknown",
                                         "unknown", "unknown"},
                                        true, 1, 5);
    const QString open = "<b>!!!!!!!!!!!!!!!!!!!!!!!!! W A R N I N G  !!!!!!!!!!!!!!!!!!<br>\n";
    const QString close = QString(70, '!') + "</b><br>\n";
    // Conductivity11 and Conductivity22 fill the table but open no X or Y section; the keys ending
    // in Z open theirs. Stopping for iterations brings the accuracy warning, the unsaved field the
    // second one.
    EXPECT_EQ(page, "<h3> Electrical Conductivity [S/m] </h3>\n" + table + "<h3>Z-direction </h3>\n"
                        "Electrical resistivity: 8.5 &Omega;m<br>\nFormation factor: 3 (based on Material 0)<br>\n"
                        "---  Iterations: 40  Runtime: 1.5 s  Stopped for <b>iterations</b> ---<br>\n"
                        + open + "!!! Requested accuracy may not be reached!!!<br>\n" + close + open
                        + "!!! Volume field .hht file is not written due to not enough disk !!!<br>\n" + close);
}

TEST(ConductivityResultPage, DiffusivityHeadingAndQuietDirection)
{
    SettingsMap results;
    ASSERT_TRUE(results.readString("Diffusivity33 1e-9\nIterationsX 7\nStoppingCriteriaX tolerance\n"));
    const QString page = conductivityResultPage(results, 2);
    EXPECT_TRUE(page.startsWith(unitMarkupToHtml("<h3> Diffusivity [m%pow2/s] </h3>\n")));
    EXPECT_TRUE(page.contains("1e-09"));
    // Without a RuntimeX key the runtime part drops out of the line, and stopping for the
    // tolerance adds no warning.
    EXPECT_TRUE(page.endsWith("<h3>X-direction </h3>\n---  Iterations: 7  Stopped for <b>tolerance</b> ---<br>\n"));
    EXPECT_FALSE(page.contains("W A R N I N G"));
    EXPECT_FALSE(page.contains("Y-direction"));
}

}  // namespace
}  // namespace tessaro
