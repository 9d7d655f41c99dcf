/*
 * Copies the project folder, structure pointer, voxel length and hash once at construction; these
 * copies are not refreshed later, and destruction leaves the structure alone.
 */
#include "solverrun/solvers/Solver.h"

#include "structure/voxelizer/StructureHost.h"

namespace tessaro {

Solver::Solver(QObject* parent)
    : QObject(parent)
{
    const StructureHost& core = StructureHost::current();
    projectFolder = core.getProjectFolder();
    structure = core.getVG();
    voxelLength = core.getVoxelLength();
    structureHash = core.getStructureHash();
}

Solver::~Solver() = default;

}  // namespace tessaro
