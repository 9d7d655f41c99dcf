/*
 * Flips, axis swaps and axis rotations of the structure in memory run here as commands. After a
 * check that a structure exists, one grid operation changes it in place and
 * finishStructureChange() updates the core. The flips end there and put no objects back. The two
 * rotations also turn a copy of the objects, taken before the grid changes, and hand it to the
 * core last.
 */
#include "generators/processing/commands/FlipXCmd.h"
#include "generators/processing/commands/FlipXYCmd.h"
#include "generators/processing/commands/FlipXZCmd.h"
#include "generators/processing/commands/FlipYCmd.h"
#include "generators/processing/commands/FlipYZCmd.h"
#include "generators/processing/commands/FlipZCmd.h"
#include "generators/processing/commands/RotateLeftCmd.h"
#include "generators/processing/commands/RotateRightCmd.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "generators/processing/commands/ProcessingSupport.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/objects/Domain.h"
#include "structure/voxelizer/VoxelStacks.h"

namespace tessaro {

namespace {

using FlipOperation = bool (VGOperations::*)(VG*);

bool flipStructure(FlipOperation operation)
{
    // The null argument below means that no object copy is put back after the flip.
    VGOperations ops(true);
    (ops.*operation)(TS::instance().getVG());
    finishStructureChange(nullptr);
    return true;
}

// The rotation of the objects about the domain centre: two steps of Euler
// angles in degrees, the second only after the first succeeded. The domain
// then takes the permuted counts about the same centre.
struct AxisRotation
{
    std::array<double, 3> first;
    std::array<double, 3> second;
    FlipOperation permute;
    // New axis a is old axis sourceAxis[a].
    std::array<int, 3> sourceAxis;
};

// The object statistics' slice counts follow their axes.
std::unique_ptr<VoxelStacks> permutedStats(const VoxelStacks& old, const std::array<int, 3>& sourceAxis,
                                           const VG& grid)
{
    // The grid is already permuted here, so its counts fit the new slice lists. With sourceAxis
    // {2, 0, 1}, a 100 x 200 x 50 structure has become 50 x 100 x 200, and the new x list takes
    // the 50 entries of the old z list.
    auto stats = std::make_unique<VoxelStacks>(grid.nx(), grid.ny(), grid.nz());
    const std::vector<std::uint32_t> lists[3] = {old.xCounts(), old.yCounts(), old.zCounts()};
    for (int a = 0; a < 3; ++a) {
        const std::vector<std::uint32_t>& list = lists[sourceAxis[a]];
        for (std::size_t i = 0; i < list.size(); ++i)
            stats->changeSliceCount(a, i, static_cast<int>(list[i]));
    }
    stats->changeObjectCount(old.objectCount());
    return stats;
}

bool rotateStructure(const AxisRotation& rotation)
{
    TS& core = TS::instance();
    // State, objects and statistics must be read before finishStructureChange(), since the core
    // drops its objects there.
    const int state = core.getTADState();
    std::unique_ptr<TadGeometry> copy = copyCoreObjects();
    std::unique_ptr<VoxelStacks> stats;
    bool rotated = false;
    QString error;
    if (copy) {
        rotated = copy->rotate(rotation.first[0], rotation.first[1], rotation.first[2], error) &&
                  copy->rotate(rotation.second[0], rotation.second[1], rotation.second[2], error);
        stats = TadGeometry::copyCoreStats();
    }
    VGOperations ops(true);
    (ops.*rotation.permute)(core.getVG());
    finishStructureChange(nullptr);
    if (!copy)
        return true;
    // The voxels are permuted by now, so a failed object rotation costs only the objects: the user
    // is told and the command still succeeds.
    if (!rotated) {
        messageBoxInformation(nullptr, QStringLiteral("Permute"), QStringLiteral("Could not keep tad: ") + error,
                              MsgOk, MsgOk);
        return true;
    }
    const VG* vg = core.getVG();
    if (copy->domain) {
        Domain& d = *copy->domain;
        // The centre is taken before the counts change. With voxel length 1, origin 0 and old
        // counts 100 x 200 x 50 it is (50, 100, 25); the new counts 50 x 100 x 200 then put the
        // origin at (25, 50, -75).
        const Vec3<double> c = d.center();
        const double h = d.voxelLength();
        d.setNX(vg->nx());
        d.setNY(vg->ny());
        d.setNZ(vg->nz());
        d.origin = Vec3<double>(c.x - 0.5 * vg->nx() * h, c.y - 0.5 * vg->ny() * h, c.z - 0.5 * vg->nz() * h);
    }
    // Objects and voxels were turned alike, so the object state from before the rotation is
    // restored.
    copy->setAsCurrent(state, stats ? permutedStats(*stats, rotation.sourceAxis, *vg) : nullptr);
    return true;
}

}  // namespace

// The structure pointer converts to bool; null fails the check with the message set, so run()
// needs no null test of its own.
bool FlipXCmd::checkPreconditions() { return processedStructure(m_errorMessage); }
bool FlipYCmd::checkPreconditions() { return processedStructure(m_errorMessage); }
bool FlipZCmd::checkPreconditions() { return processedStructure(m_errorMessage); }
bool FlipXYCmd::checkPreconditions() { return processedStructure(m_errorMessage); }
bool FlipXZCmd::checkPreconditions() { return processedStructure(m_errorMessage); }
bool FlipYZCmd::checkPreconditions() { return processedStructure(m_errorMessage); }
bool RotateLeftCmd::checkPreconditions() { return processedStructure(m_errorMessage); }
bool RotateRightCmd::checkPreconditions() { return processedStructure(m_errorMessage); }

bool FlipXCmd::run() { return flipStructure(&VGOperations::flipX); }
bool FlipYCmd::run() { return flipStructure(&VGOperations::flipY); }
bool FlipZCmd::run() { return flipStructure(&VGOperations::flipZ); }
bool FlipXYCmd::run() { return flipStructure(&VGOperations::swapXY); }
bool FlipXZCmd::run() { return flipStructure(&VGOperations::swapXZ); }
bool FlipYZCmd::run() { return flipStructure(&VGOperations::swapYZ); }

bool RotateLeftCmd::run()
{
    // New x is old z, new y is old x and new z is old y.
    return rotateStructure({{90.0, 90.0, 90.0}, {0.0, -90.0, 0.0}, &VGOperations::permuteAxesZXY, {2, 0, 1}});
}

bool RotateRightCmd::run()
{
    // The inverse axis order of RotateLeftCmd: new x is old y, new y is old z and new z is old x,
    // so one after the other restores the axes.
    return rotateStructure({{0.0, -90.0, 0.0}, {90.0, 90.0, -90.0}, &VGOperations::permuteAxesYZX, {1, 2, 0}});
}

}  // namespace tessaro
