/*
 * Program entry that passes the command line to runSpherePacker and returns its result.
 */
#include "tools/generators/spherepacker/SpherePackerRun.h"

int main(int argc, char** argv)
{
    return tessaro::packer::runSpherePacker(argc, argv);
}
