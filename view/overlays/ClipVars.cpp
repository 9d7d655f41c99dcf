/*
 * Keeps a clip range and a sampling step per axis in line with the structure in memory. The
 * constructor takes the first limits from TS and subscribes to GeometryChanged; from then on
 * vgChanged renews them.
 */
#include "view/overlays/ClipVars.h"

#include "app/core/TS.h"
#include "structure/grid/VG.h"

#include <algorithm>

namespace tessaro {

namespace {

int voxelCount(const VG& vg, int axis)
{
    return axis == 0 ? vg.nx() : axis == 1 ? vg.ny() : vg.nz();
}

}  // namespace

ClipVars::ClipVars(const QString& name, bool spacingFollowsStructure, Vars* parent)
    : RenderVars(name, parent),
      spacing(QStringLiteral("Spacing"), {3, 3, 3}, this),
      m_spacingFollowsStructure(spacingFollowsStructure)
{
    const VG* vg = TS::instance().getVG();
    for (int axis = 0; axis < 3; ++axis)
        clipping[axis].init(QStringLiteral("Clipping") + QLatin1Char("XYZ"[axis]), 0, 0, 0,
                            vg ? voxelCount(*vg, axis) : 1, true, {}, VGRangeCheck<int>(0, axis), this);
    connect(&TS::instance(), &TS::GeometryChanged, this, &ClipVars::vgChanged);
}

int ClipVars::lower(int axis) const
{
    const VarCondRange<int>& range = clipping[std::clamp(axis, 0, 2)];
    // A range that is switched off still stores its pair, but the limits apply.
    return range.isUsed() ? range.lo() : range.min();
}

int ClipVars::upper(int axis) const
{
    const VarCondRange<int>& range = clipping[std::clamp(axis, 0, 2)];
    return range.isUsed() ? range.hi() : range.max();
}

void ClipVars::vgChanged()
{
    const VG* vg = TS::instance().getVG();
    // When the structure goes away, the last limits and spacing stay.
    if (!vg)
        return;
    std::vector<int> tenth(3);
    for (int axis = 0; axis < 3; ++axis) {
        const int n = voxelCount(*vg, axis);
        clipping[axis].setLimits(0, n);
        // Opens the range to the whole axis; set() ignores a range that is switched off, so there
        // only the limits move.
        clipping[axis].set(0, n);
        // 45 voxels give a spacing of 4; 7 would give 0 and are raised to 1.
        tenth[static_cast<std::size_t>(axis)] = std::max(1, n / 10);
    }
    if (m_spacingFollowsStructure)
        spacing.set(tenth);
}

}  // namespace tessaro
