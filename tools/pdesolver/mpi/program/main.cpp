/*
 * Hands the command line to the MPI program and returns its exit code.
 */
#include "tools/pdesolver/mpi/program/MpiSimpleEquationRun.h"

int main(int argc, char** argv)
{
    return tessaro::pdesolver::mpi::runMpiPdeSolver(argc, argv);
}
