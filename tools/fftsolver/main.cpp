/*
 * Hands the command line to runSolverProgram and returns its exit code.
 */
#include "tools/fftsolver/driver/SolverRun.h"

int main(int argc, char** argv)
{
    return tessaro::fft::runSolverProgram(argc, argv);
}
