#include "solverrun/solvers/Solver.h"

#include "app/core/TS.h"

namespace tessaro {

Solver::Solver(QObject* parent)
    : QObject(parent)
{
    const TS& core = TS::instance();
    projectFolder = core.getProjectFolder();
    structure = core.getVG();
    voxelLength = core.getVoxelLength();
    structureHash = core.getStructureHash();
}

Solver::~Solver() = default;

}  // namespace tessaro
