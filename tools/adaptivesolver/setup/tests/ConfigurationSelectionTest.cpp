/*
 * Checks how two flags and an equation name select a numbered configuration, how the number leads
 * back to a label, and how three flags compose the name itself. The last test follows control
 * through the selection: a function pointer is installed, selectConfiguration calls it with the
 * number and the settings node, and the callback leaves both in namespace-level variables for the
 * test to read.
 */
#include "tools/adaptivesolver/setup/ConfigurationSelection.h"

#include "tools/adaptivesolver/setup/SettingsNode.h"
#include "tools/adaptivesolver/setup/SolverSettings.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

TEST(ConfigurationSelectionTest, NamesAndFlagsFallOnFourteenConfigurations)
{
    struct Case {
        const char* name;
        int narrowDense, narrowSparse, wideDense, wideSparse;
        const char* label;
    };
    // Setting the first flag adds 7 to a number, as in 2 to 9. The second flag changes the number
    // just for "stokes", 1 to 7 and 8 to 14.
    const Case cases[] = {
        {"stokes", 1, 7, 8, 14, "Equation Stokes"},
        {"stokesbrinkman", 2, 2, 9, 9, "Equation Stokes-Brinkman"},
        {"navierstokes", 3, 3, 10, 10, "Equation Navier-Stokes"},
        {"navierstokesbrinkman", 4, 4, 11, 11, "Equation Navier-Stokes-Brinkman"},
        {"navierstokesnew", 5, 5, 12, 12, "Equation Navier-Stokes"},
        {"navierstokesbrinkmannew", 6, 6, 13, 13, "Equation Navier-Stokes-Brinkman"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(configurationNumber(false, false, c.name), c.narrowDense) << c.name;
        EXPECT_EQ(configurationNumber(false, true, c.name), c.narrowSparse) << c.name;
        EXPECT_EQ(configurationNumber(true, false, c.name), c.wideDense) << c.name;
        EXPECT_EQ(configurationNumber(true, true, c.name), c.wideSparse) << c.name;
        for (const int n : {c.narrowDense, c.narrowSparse, c.wideDense, c.wideSparse}) {
            EXPECT_EQ(configurationLabel(n), c.label) << n;
        }
    }
    // Names must match exactly: a different case or an unlisted name gives 0, and 0 in turn has an
    // empty label.
    EXPECT_EQ(configurationNumber(false, true, "Stokes"), 0);
    EXPECT_EQ(configurationNumber(false, true, "stokesnew"), 0);
    EXPECT_EQ(configurationLabel(0), "");
    EXPECT_EQ(configurationLabel(15), "");
}

TEST(ConfigurationSelectionTest, EquationNameComposition)
{
    EXPECT_EQ(equationName(false, false, false), "stokes");
    EXPECT_EQ(equationName(false, true, false), "stokesbrinkman");
    EXPECT_EQ(equationName(true, false, true), "navierstokesnew");
    EXPECT_EQ(equationName(true, true, true), "navierstokesbrinkmannew");
}

int ranConfiguration = 0;
std::string ranName;

void recordRun(int configuration, const SettingsNode& equation)
{
    ranConfiguration = configuration;
    // The name is copied because the node passed in is a temporary of the calling statement.
    ranName = equation.name();
}

TEST(ConfigurationSelectionTest, SelectionRunsTheInstalledRunnerOnce)
{
    installConfigurationRunner(&recordRun);
    ranConfiguration = 0;
    selectConfiguration(true, false, SettingsNode("navierstokesbrinkman", ""));
    EXPECT_EQ(ranConfiguration, 11);
    EXPECT_EQ(ranName, "navierstokesbrinkman");
    ranConfiguration = 0;
    selectConfiguration(false, false, SettingsNode("unknown", ""));
    EXPECT_EQ(ranConfiguration, 0);
    // The installed pointer outlives a test, so it is cleared here.
    installConfigurationRunner(nullptr);
}

}  // namespace
}  // namespace tessaro::Ramix
