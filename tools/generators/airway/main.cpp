/*
 * Hands the command line to runBronvia and returns its exit code.
 */
#include "tools/generators/airway/BronviaRun.h"

int main(int argc, char** argv)
{
    return tessaro::airway::runBronvia(argc, argv);
}
