/*
 * Changes the resolution of the structure in memory and, with the second command, packs it along
 * z. A rescale builds its new grid in a scratch VG or refines in place, then fits the domain, sets
 * the voxel length and notifies the core. Last it puts back the objects copied at the start,
 * marked as not matching. The run methods rely on the checks having passed: they use the structure
 * pointer and the scale without testing them.
 */
#include "generators/processing/commands/ReScaleCmd.h"
#include "generators/processing/commands/CompressCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/processing/commands/ProcessingSupport.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/objects/Domain.h"

#include <cmath>

namespace tessaro {

namespace {

// New voxel (x, y, z) takes old voxel (x div s, y div s, z div s).
void repeatVoxels(const VG& old, int s, VG& out)
{
    // The factors are widened to 64 bits before the product, so a large scale cannot overflow int
    // here. With s = 3, new voxels 0, 1 and 2 take old voxel 0, and new voxel 3 takes old voxel 1.
    out.resize(std::int64_t(old.nx()) * s, std::int64_t(old.ny()) * s, std::int64_t(old.nz()) * s);
    ProgressScope progress(QStringLiteral("Rescale"), out.nz());
    for (int z = 0; z < out.nz(); ++z) {
        advanceProgress(progress.value);
        for (int y = 0; y < out.ny(); ++y)
            for (int x = 0; x < out.nx(); ++x)
                out.set(x, y, z, old.get(x / s, y / s, z / s));
    }
}

// Bit b of a new voxel is set when at least 4 of its 8 old voxels have it:
// IDs are voted per bit, so four 1s and four 2s give 3.
void shrinkVoxels(const VG& old, VG& out)
{
    // Integer division drops the last layer of an odd axis: 5 layers become 2, and old layer 4 is
    // not read. An axis of 1 would become 0, which checkPreconditions rules out.
    out.resize(old.nx() / 2, old.ny() / 2, old.nz() / 2);
    ProgressScope progress(QStringLiteral("Rescale"), out.nz());
    for (int z = 0; z < out.nz(); ++z) {
        advanceProgress(progress.value);
        for (int y = 0; y < out.ny(); ++y)
            for (int x = 0; x < out.nx(); ++x) {
                int votes[4] = {0, 0, 0, 0};
                for (int k = 0; k < 2; ++k)
                    for (int j = 0; j < 2; ++j)
                        for (int i = 0; i < 2; ++i) {
                            const unsigned char v = old.get(2 * x + i, 2 * y + j, 2 * z + k);
                            for (int b = 0; b < 4; ++b)
                                votes[b] += (v >> b) & 1;
                        }
                unsigned char id = 0;
                // A tie of four counts as set. Old IDs 1, 1, 1, 1, 3, 3, 0, 0 give six votes for
                // bit 0 and two for bit 1, so the new ID is 1.
                for (int b = 0; b < 4; ++b)
                    if (votes[b] >= 4)
                        id |= static_cast<unsigned char>(1 << b);
                out.set(x, y, z, id);
            }
    }
}

}  // namespace

const QStringList& ReScaleCmd::modeNames()
{
    // The order must match the Mode enum, since readParameters stores the index and
    // writeParameters looks the text up by it.
    static const QStringList names{QStringLiteral("ROUND"), QStringLiteral("STRICT"), QStringLiteral("SHRINK")};
    return names;
}

bool ReScaleCmd::checkPreconditions()
{
    const VG* vg = processedStructure(m_errorMessage);
    if (!vg)
        return false;
    if (rescaleMode == Shrink && (vg->nx() == 1 || vg->ny() == 1 || vg->nz() == 1)) {
        m_errorMessage =
            QStringLiteral("Geometry must have at least 2 voxels in each space direction to do a 3D-Shrink.");
        return false;
    }
    return true;
}

bool ReScaleCmd::checkParameters()
{
    // An unknown text arrives here as -1, the result of indexOf in readParameters.
    if (rescaleMode < 0) {
        m_errorMessage = QStringLiteral("RescaleMode must be in {") + modeNames().join(QLatin1Char(',')) +
                         QLatin1Char('}');
        return false;
    }
    // Only STRICT uses the scale, so the other modes accept whatever value it has.
    if (rescaleMode == Strict && scale <= 0) {
        m_errorMessage = QStringLiteral("Invalid scaling parameter.");
        return false;
    }
    return true;
}

bool ReScaleCmd::readParameters(SettingsMap& map)
{
    rescaleMode = static_cast<int>(modeNames().indexOf(map.getString(QStringLiteral("RescaleMode"), QString())));
    // writeParameters stores the scale for STRICT only, so for newer maps in another mode the
    // member keeps its value. A missing key gives 0, which checkParameters rejects for STRICT.
    if (getRelease() <= Release2015 || rescaleMode == Strict)
        scale = map.getInt(QStringLiteral("Scale"), 0);
    return true;
}

bool ReScaleCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("RescaleMode"), rescaleMode >= 0 && rescaleMode < modeNames().size()
                                               ? modeNames()[rescaleMode]
                                               : QString());
    if (rescaleMode == Strict)
        map.put(QStringLiteral("Scale"), scale);
    return true;
}

bool ReScaleCmd::run()
{
    TS& core = TS::instance();
    VG* vg = core.getVG();
    const double h = core.getVoxelLength();
    // Copied before the grid changes, because the notification further down drops the core's
    // objects.
    std::unique_ptr<TadGeometry> copy = copyCoreObjects();
    double newH = h;
    switch (rescaleMode) {
    case Strict: {
        // The old voxels are still read while the new ones are written, so the result needs its
        // own grid. Copying it back into the same VG object keeps the core's pointer in use.
        VG work;
        repeatVoxels(*vg, scale, work);
        vg->copyFrom(work);
        vg->gatherStatistics();
        // With h = 1e-6 and scale = 4 the counts grow fourfold and the length falls to 2.5e-7.
        newH = h / scale;
        break;
    }
    case Shrink: {
        VG work;
        shrinkVoxels(*vg, work);
        vg->copyFrom(work);
        vg->gatherStatistics();
        newH = 2.0 * h;
        break;
    }
    case Round:
        // One doubling. A cancel leaves the structure, its voxel length and
        // its objects as they were, and the command still succeeds.
        if (!VGOperations(true).refine(vg, 2))
            return true;
        newH = 0.5 * h;
        break;
    default:
        return false;
    }
    // Domain and voxel length must be final before the objects return, since their copy takes its
    // domain from the core below.
    fitDomainToStructure();
    core.setVoxelLength(newH);
    core.notifyVGModified(false);
    if (copy && copy->domain) {
        // The physical extent is unchanged, so the objects stay where they
        // are; the domain takes the new counts and voxel length.
        Domain& d = *copy->domain;
        d = *core.getDomain();
        copy->setAsCurrent(kObjectsNotMatching, nullptr);
    }
    return true;
}

// --- Compress ---

bool CompressCmd::checkPreconditions()
{
    return processedStructure(m_errorMessage);
}

bool CompressCmd::checkParameters()
{
    // The negated range also rejects NaN, which fails both comparisons.
    if (!(amount > 0.0 && amount < 1.0)) {
        m_errorMessage = QStringLiteral("The fraction for the compression in z-direction must be between 0 and 1.");
        return false;
    }
    return true;
}

bool CompressCmd::readParameters(SettingsMap& map)
{
    amount = map.getDouble(QStringLiteral("CompressAmount"), 0.0);
    return true;
}

bool CompressCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("CompressAmount"), amount);
    return true;
}

bool CompressCmd::run()
{
    VG* vg = TS::instance().getVG();
    const int nz = vg->nz();
    // Serves only to test that a layer is left: 10 layers with amount 0.25 give floor(7.5) = 7,
    // while 3 layers with 0.7 give floor(0.9) = 0 and stop before the grid is touched.
    const int height = static_cast<int>(std::floor(nz * (1.0 - amount)));
    if (height < 1) {
        m_errorMessage = QStringLiteral("The compression leaves no voxel layer of the %1 in z.").arg(nz);
        return false;
    }
    VGOperations ops(true);
    // A cancel is thrown here, unlike a cancelled refinement in ReScaleCmd, which returns success.
    if (!ops.compress(vg, amount))
        throw CmdCancelled(QStringLiteral("Cancelled."));
    // The operation ends with the packed height; the structure keeps its
    // extents, pore above.
    if (vg->nz() < nz)
        ops.embed(vg, 0, 0, 0, 0, 0, nz - vg->nz(), 0);
    finishStructureChange(nullptr);
    return true;
}

}  // namespace tessaro
