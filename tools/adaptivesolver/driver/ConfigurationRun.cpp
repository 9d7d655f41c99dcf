#include "tools/adaptivesolver/driver/ConfigurationRun.h"

#include "tools/adaptivesolver/setup/ConfigurationSelection.h"
#include "tools/adaptivesolver/setup/Reporting.h"

#include <iostream>

namespace tessaro::Ramix {

void runConfiguration(int configuration, const SettingsNode& equation)
{
    (void)equation;
    std::cout << configurationLabel(configuration) << std::endl;
    // The tree set-up, the terms and the driver come next; until they are
    // built a run ends here with a fatal error, never with a result.
    reportError(true, "AdaptiveTree is not available yet");
}

}  // namespace tessaro::Ramix
