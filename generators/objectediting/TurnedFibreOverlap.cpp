#include "generators/objectediting/TurnedFibreOverlap.h"

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"
#include "structure/objects/VectorOps.h"
#include "structure/voxelizer/Voxelizer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>

namespace tessaro {

using namespace vecops;

namespace {

// (L/2)|D' - D| = L sin(a/2) for a turn by a: 2 sin(0.5 degree) is 0.017452;
// a little more covers a degree with rounding to spare.
constexpr double turnReach = 0.0175;

// A fibre whose inside test keeps to radius r of its axis segment.
const FiniteFiberTAD* servedFibre(const BaseTAD& object)
{
    if (typeid(object) != typeid(FiniteFiberTAD))
        return nullptr;
    const auto& f = static_cast<const FiniteFiberTAD&>(object);
    if (f.endType1() == CuttingPlane || f.endType2() == CuttingPlane)
        return nullptr;
    const FiberProfile& profile = f.profile();
    if (typeid(profile) != typeid(CircularFiberProfile) || profile.isTapered() != 0)
        return nullptr;
    const double r = profile.maxRadius();
    if (!std::isfinite(r) || !(r > 0) || r != profile.meanRadius() || !(f.length() > 0) ||
        !std::isfinite(f.length()))
        return nullptr;
    return &f;
}

} // namespace

bool TurnedFibreOverlap::gather(Voxelizer& voxelizer, const VG& grid, const Domain& domain, const BaseTAD& object)
{
    m_occupied.clear();
    m_valid = false;
    const FiniteFiberTAD* fibre = servedFibre(object);
    if (fibre == nullptr)
        return false;
    m_centre = fibre->position();
    m_axis = fibre->direction();
    m_length = fibre->length();
    m_radius = fibre->radius();
    const double half = m_length / 2;
    m_reach = turnReach * half;
    const double h = domain.voxelLength();
    const double scale = std::abs(m_centre.x) + std::abs(m_centre.y) + std::abs(m_centre.z) + half + m_radius;
    // Room for the inside tests' rounding, far above it and far below a voxel.
    const double slack = 1e-3 * h + 1e-9 * scale;
    // Every centre within rho - slack of the axis segment lies well inside
    // this flat cylinder, which the voxelizer samples without omission.
    const double rho = m_radius + m_reach + slack;
    const FiniteFiberTAD region(m_centre, m_axis, 2 * (half + rho), Flat, Flat,
                                std::make_unique<CircularFiberProfile>(rho));
    voxelizer.clearSignedStacks();
    if (!voxelizer.addToSignedStack(&region)) {
        voxelizer.clearSignedStacks();
        return false;
    }
    const int n[3] = {domain.getNX(), domain.getNY(), domain.getNZ()};
    for (int t = 0; t < voxelizer.numberOfThreads(); ++t) {
        for (const VoxelCoord& c : voxelizer.signedStack(t)) {
            int w[3] = {c.x, c.y, c.z};
            bool inside = true;
            for (int a = 0; a < 3 && inside; ++a) {
                if (w[a] >= 0 && w[a] < n[a])
                    continue;
                if (domain.periodic[static_cast<std::size_t>(a)]) {
                    w[a] %= n[a];
                    if (w[a] < 0)
                        w[a] += n[a];
                } else {
                    // The sampling never visits centres beyond an open face.
                    inside = w[a] >= 0 && w[a] < n[a];
                }
            }
            if (inside && grid.get(w[0], w[1], w[2]) != 0)
                m_occupied.push_back(c);
        }
    }
    voxelizer.clearSignedStacks();
    m_valid = true;
    return true;
}

std::int64_t TurnedFibreOverlap::overlap(const Voxelizer& voxelizer, const BaseTAD& turned, std::int64_t limit) const
{
    if (!m_valid)
        return -1;
    const FiniteFiberTAD* fibre = servedFibre(turned);
    if (fibre == nullptr || !(fibre->radius() <= m_radius))
        return -1;
    // A copy rebuilds its centre and length from its end points, so they may
    // differ in the last bits. With t clamped to the fibre's half-length l,
    // |c' + t D' - (c + t' D)| <= |c' - c| + l'|D' - D| + (l' - l): the
    // copy's axis stays that close to the fibre's.
    const double half = m_length / 2;
    const double copyHalf = fibre->length() / 2;
    const double deviation = length(fibre->position() - m_centre) +
                             copyHalf * length(fibre->direction() - m_axis) + std::max(0.0, copyHalf - half);
    if (!(deviation <= m_reach))
        return -1;
    return voxelizer.countTakenAmong(&turned, m_occupied, limit);
}

} // namespace tessaro
