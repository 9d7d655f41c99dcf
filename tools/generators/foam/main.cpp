/*
 * Hands the command line to runFoamGenerator and returns its exit code.
 */
#include "tools/generators/foam/FoamRun.h"

int main(int argc, char** argv)
{
    return tessaro::foam::runFoamGenerator(argc, argv);
}
