/*
 * Passes the command line and an uncalled createExplicitJumpRun to runPdeSolver, whose result
 * becomes the exit status.
 */
#include "tools/pdesolver/PdeSolverEntry.h"
#include "tools/pdesolver/explicitjump/HeatEquationRun.h"

int main(int argc, char** argv)
{
    return tessaro::pdesolver::runPdeSolver(argc, argv, tessaro::pdesolver::createExplicitJumpRun);
}
