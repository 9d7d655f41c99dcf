/*
 * Fills the default material table, ID 0 as pore and the others as solids, then copies out their
 * fluid names.
 */
#include "solverrun/solvers/FlowSolver.h"

namespace tessaro {

FlowSolver::FlowSolver()
{
    materialTable[0].setPore();
    for (std::size_t i = 1; i < materialTable.size(); ++i)
        materialTable[i].makeSolid(materialTable[i].solidName);
    for (std::size_t i = 0; i < materialTable.size(); ++i)
        fluidNames[i] = materialTable[i].fluidName;
}

FlowSolver::~FlowSolver() = default;

}  // namespace tessaro
