/*
 * Hands the arguments to runAnalyticProgram and exits with its return value.
 */
#include "tools/fftsolver/analytic/AnalyticRun.h"

int main(int argc, char** argv)
{
    return tessaro::fft::runAnalyticProgram(argc, argv);
}
