/*
 * Registers runConfiguration as the configuration runner before runProgram takes the command line
 * and supplies the exit code.
 */
#include "tools/adaptivesolver/driver/ConfigurationRun.h"
#include "tools/adaptivesolver/setup/ConfigurationSelection.h"
#include "tools/adaptivesolver/setup/InputStage.h"

int main(int argc, char** argv)
{
    tessaro::Ramix::installConfigurationRunner(&tessaro::Ramix::runConfiguration);
    return tessaro::Ramix::runProgram(argc, argv);
}
