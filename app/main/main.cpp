/*
 * Hands the process arguments to runApplication() and returns its exit code.
 */
#include "app/main/Startup.h"

int main(int argc, char** argv)
{
    return tessaro::runApplication(argc, argv);
}
