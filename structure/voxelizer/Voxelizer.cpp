#include "structure/voxelizer/Voxelizer.h"

#include "core/TSUtilityLib/TimerScope.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/FiberBaseTAD.h"
#include "structure/objects/IntersectedObjectTAD.h"
#include "structure/objects/ListBaseTAD.h"
#include "structure/objects/SphereBaseTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/TadGeometry.h"
#include "structure/voxelizer/RoundFibreRows.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace tessaro {

namespace {

constexpr std::int64_t minIndex = -32768;
constexpr std::int64_t maxIndex = 32767;

bool fits16(double v)
{
    return std::isfinite(v) && v >= static_cast<double>(minIndex) && v <= static_cast<double>(maxIndex);
}

double component(const Vec3<double>& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// Runs body(i, thread) for i = lo..hi in contiguous blocks on exactly the
// given number of threads. An exception stops the remaining indices through
// the shared flag and is rethrown here, on the calling thread.
template <class Body>
void parallelRange(int threads, std::int64_t lo, std::int64_t hi, Body body)
{
    // One thread needs no team; an exception then simply passes through.
    if (threads <= 1) {
        for (std::int64_t i = lo; i <= hi; ++i)
            body(i, 0);
        return;
    }
    std::atomic<bool> stop{false};
    std::exception_ptr error;
#pragma omp parallel for num_threads(threads) schedule(static)
    for (std::int64_t i = lo; i <= hi; ++i) {
        if (stop.load(std::memory_order_relaxed))
            continue;
        try {
            body(i, omp_get_thread_num());
        } catch (...) {
#pragma omp critical(tessaro_voxelizer_error)
            {
                if (!error)
                    error = std::current_exception();
            }
            stop.store(true);
        }
    }
    if (error)
        std::rethrow_exception(error);
}

// Voxel centres per thread below which a further thread costs more to start
// than it saves; the result does not depend on the thread count.
constexpr std::int64_t candidatesPerThread = 1024;

int threadsFor(std::int64_t candidates, int available)
{
    return static_cast<int>(std::clamp<std::int64_t>(candidates / candidatesPerThread, 1, available));
}

}  // namespace

// State shared by the threads of one sampling step.
struct Voxelizer::Sampling
{
    // Only ever changed from true to false.
    std::atomic<bool> accepted{true};
};

Voxelizer::Voxelizer(VG* vg, VG32* vg32, const Domain* domain, int threads)
    : m_vg(vg), m_vg32(vg32), m_domain(domain)
{
    if (domain == nullptr)
        throw std::invalid_argument("Voxelizer: no domain given");
    m_numberOfThreads = std::clamp(threads, 1, maxThreads);
    m_n = {domain->getNX(), domain->getNY(), domain->getNZ()};
    const char* names[3] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a) {
        if (m_n[a] > maxAxisVoxels) {
            throw std::invalid_argument("Voxelizer: the domain has " + std::to_string(m_n[a]) + " voxels along " +
                                        names[a] + "; at most " + std::to_string(maxAxisVoxels) +
                                        " are supported");
        }
    }
    m_origin = {domain->origin.x, domain->origin.y, domain->origin.z};
    m_periodic = domain->periodic;
    m_h = domain->voxelLength();
    m_total = domain->voxelCount();
    m_sliceStatistics.reset(static_cast<int>(m_n[0]), static_cast<int>(m_n[1]), static_cast<int>(m_n[2]));
    if (m_vg != nullptr) {
        for (int i = 0; i < 16; ++i)
            m_materialCounts[i] = static_cast<std::int64_t>(m_vg->voxelCount(i));
    } else {
        m_materialCounts[0] = m_total;
    }
    m_lists.resize(m_numberOfThreads);
}

// --- stacks ---

void Voxelizer::clearStacks()
{
    for (auto& lists : m_lists)
        lists.stack.clear();
}

void Voxelizer::clearSignedStacks()
{
    for (auto& lists : m_lists)
        lists.signedStack.clear();
}

void Voxelizer::clearAllStacks()
{
    clearStacks();
    clearSignedStacks();
}

std::int64_t Voxelizer::stackSize() const
{
    std::int64_t n = 0;
    for (const auto& lists : m_lists)
        n += static_cast<std::int64_t>(lists.stack.size());
    return n;
}

bool Voxelizer::addToStack(const BaseTAD* object)
{
    const TimerScope timer("Voxelizer::addToStack(BaseTAD*)");
    bool supported = false;
    bool ok = false;
    try {
        ok = dispatch(object, VoxelizeMode::Stack, supported, allThreads());
    } catch (...) {
        clearStacks();
        throw;
    }
    if (!supported || !ok) {
        clearStacks();
        return false;
    }
    // Each thread sorts its own list, the calling thread merges them: the
    // sort is the larger part of building a stack.
    std::atomic<bool> stop{false};
    std::exception_ptr error;
    const int sorters = threadsFor(stackSize(), m_numberOfThreads);
    // A team of one still costs a parallel region per object.
#pragma omp parallel for num_threads(sorters) schedule(static, 1) if (sorters > 1)
    for (int t = 0; t < m_numberOfThreads; ++t) {
        try {
            auto& list = m_lists[t].stack;
            if (!stop.load(std::memory_order_relaxed))
                sortStack(list);
        } catch (...) {
#pragma omp critical(tessaro_voxelizer_error)
            {
                if (!error)
                    error = std::current_exception();
            }
            stop.store(true);
        }
    }
    if (error) {
        clearStacks();
        std::rethrow_exception(error);
    }
    auto& first = m_lists[0].stack;
    for (int t = 1; t < m_numberOfThreads; ++t) {
        auto& list = m_lists[t].stack;
        const auto middle = static_cast<std::ptrdiff_t>(first.size());
        first.insert(first.end(), list.begin(), list.end());
        list.clear();
        std::inplace_merge(first.begin(), first.begin() + middle, first.end());
    }
    first.erase(std::unique(first.begin(), first.end()), first.end());
    return true;
}

bool Voxelizer::addToSignedStack(const BaseTAD* object)
{
    const TimerScope timer("Voxelizer::addToSignedStack(BaseTAD*)");
    bool supported = false;
    bool ok = false;
    try {
        ok = dispatch(object, VoxelizeMode::SignedStack, supported, allThreads());
    } catch (...) {
        clearSignedStacks();
        throw;
    }
    if (!supported || !ok) {
        clearSignedStacks();
        return false;
    }
    return true;
}

// --- sampling ---

bool Voxelizer::dispatch(const BaseTAD* object, VoxelizeMode mode, bool& supported, SampleTarget target)
{
    supported = true;
    if (const auto* list = dynamic_cast<const ListBaseTAD*>(object))
        return voxelizeList(list, mode, target);
    if (const auto* fiber = dynamic_cast<const FiberBaseTAD*>(object))
        return voxelizeFiber(fiber, mode, target);
    if (const auto* compact = dynamic_cast<const SphereBaseTAD*>(object))
        return voxelizeCompact(compact, mode, target);
    supported = false;
    return false;
}

bool Voxelizer::wrapAxis(int axis, std::int64_t& index) const
{
    const std::int64_t n = m_n[axis];
    if (m_periodic[axis]) {
        index %= n;
        if (index < 0)
            index += n;
        return true;
    }
    return index >= 0 && index < n;
}

bool Voxelizer::apply(VoxelizeMode mode, ThreadLists& lists, int x, int y, int z) const
{
    if (mode == VoxelizeMode::SignedStack) {
        lists.signedStack.push_back(
            {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(z)});
        return true;
    }
    if (mode == VoxelizeMode::CountObject) {
        ++lists.objectVoxelCount;
        return true;
    }
    // Candidates mostly lie inside the grid: the modulo only for the others.
    const auto wrap = [this](int axis, int i) {
        if (i >= 0 && i < m_n[axis])
            return i;
        std::int64_t w = i;
        wrapAxis(axis, w);
        return static_cast<int>(w);
    };
    const int wx = wrap(0, x);
    const int wy = wrap(1, y);
    const int wz = wrap(2, z);
    // Without a check every voxel passes; checkVoxel is then not called.
    const bool checked = m_vg != nullptr && m_overlapCheck >= 1 && m_overlapCheck <= 3;
    switch (mode) {
    case VoxelizeMode::Check:
        return !checked || checkVoxel(wx, wy, wz);
    case VoxelizeMode::Stack:
        if (checked && !checkVoxel(wx, wy, wz))
            return false;
        lists.stack.push_back(
            {static_cast<std::int16_t>(wx), static_cast<std::int16_t>(wy), static_cast<std::int16_t>(wz)});
        return true;
    case VoxelizeMode::CountOverlap: {
        const bool inVg = m_vg != nullptr && m_vg->get(wx, wy, wz) != 0;
        if (inVg || (m_vg32 != nullptr && m_vg32->get(wx, wy, wz) != 0))
            ++lists.overlapCount;
        return m_overlapLimit < 0 || lists.overlapCount <= m_overlapLimit;
    }
    default:
        return true;
    }
}

bool Voxelizer::voxelizeCompact(const SphereBaseTAD* object, VoxelizeMode mode, SampleTarget target)
{
    const Vec3<double> c = object->position();
    const double r = object->radius();
    double l[3];
    double u[3];
    for (int a = 0; a < 3; ++a) {
        l[a] = std::floor((component(c, a) - r - m_origin[a]) / m_h - 0.5);
        u[a] = std::ceil((component(c, a) + r - m_origin[a]) / m_h - 0.5);
        if (!std::isfinite(l[a]) || !std::isfinite(u[a]))
            return false;
    }
    // The domain test comes first: an object outside a non-periodic domain
    // yields no voxels, however far away it lies.
    if (mode != VoxelizeMode::SignedStack) {
        for (int a = 0; a < 3; ++a) {
            if (m_periodic[a])
                continue;
            if (l[a] > static_cast<double>(m_n[a] - 1) || u[a] < 0.0)
                return true;
            l[a] = std::max(l[a], 0.0);
            u[a] = std::min(u[a], static_cast<double>(m_n[a] - 1));
        }
    }
    std::int64_t lo[3];
    std::int64_t hi[3];
    for (int a = 0; a < 3; ++a) {
        // Candidates beyond the 16-bit index range would be wrapped into
        // wrong voxels; such an object is refused.
        if (!fits16(l[a]) || !fits16(u[a]))
            return false;
        lo[a] = static_cast<std::int64_t>(l[a]);
        hi[a] = static_cast<std::int64_t>(u[a]);
    }
    if (lo[0] > hi[0])
        return true;

    Sampling state;
    const bool checking = mode == VoxelizeMode::Check || mode == VoxelizeMode::Stack;
    // A bounded overlap count stops too once a thread has passed the bound.
    const bool stoppable = checking || (mode == VoxelizeMode::CountOverlap && m_overlapLimit >= 0);
    const int threads = threadsFor((hi[0] - lo[0] + 1) * std::max<std::int64_t>(hi[1] - lo[1] + 1, 0) *
                                       std::max<std::int64_t>(hi[2] - lo[2] + 1, 0),
                                   target.count);
    const auto centreZ = [&](std::int64_t z) { return m_origin[2] + (static_cast<double>(z) + 0.5) * m_h; };
    // A sphere's inside test along a z-row depends only on |p.z - c.z|, and
    // monotonically so even in rounded arithmetic: its voxels there form one
    // run, found with a few tests at its ends instead of one per candidate.
    const bool sphere = typeid(*object) == typeid(SphereTAD);
    const double zCentre = (c.z - m_origin[2]) / m_h - 0.5;
    const auto sphereRow = [&](Vec3<double> p, std::int64_t& from, std::int64_t& to) {
        const auto inside = [&](std::int64_t z) {
            p.z = centreZ(z);
            return object->contains(p);
        };
        // The voxel centre closest to c.z, where p.z - c.z changes sign,
        // holds the row's smallest distance: if it is outside, all are.
        std::int64_t m = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(zCentre)), lo[2], hi[2]);
        while (m < hi[2] && centreZ(m) - c.z < 0)
            ++m;
        while (m > lo[2] && centreZ(m - 1) - c.z >= 0)
            --m;
        std::int64_t seed = m;
        if (!inside(seed)) {
            if (seed == lo[2] || !inside(seed - 1))
                return false;
            --seed;
        }
        const double dx = p.x - c.x;
        const double dy = p.y - c.y;
        const double half = std::sqrt(std::max(r * r - dx * dx - dy * dy, 0.0)) / m_h;
        from = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(zCentre - half)), lo[2], seed);
        if (inside(from)) {
            while (from > lo[2] && inside(from - 1))
                --from;
        } else {
            while (!inside(from))
                ++from;
        }
        to = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(zCentre + half)), seed, hi[2]);
        if (inside(to)) {
            while (to < hi[2] && inside(to + 1))
                ++to;
        } else {
            while (!inside(to))
                --to;
        }
        return true;
    };
    parallelRange(threads, lo[0], hi[0], [&](std::int64_t x, int thread) {
        if (stoppable && !state.accepted.load(std::memory_order_relaxed))
            return;
        Vec3<double> p;
        p.x = m_origin[0] + (static_cast<double>(x) + 0.5) * m_h;
        for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
            p.y = m_origin[1] + (static_cast<double>(y) + 0.5) * m_h;
            std::int64_t from = lo[2];
            std::int64_t to = hi[2];
            if (sphere && !sphereRow(p, from, to))
                continue;
            for (std::int64_t z = from; z <= to; ++z) {
                if (stoppable && !state.accepted.load(std::memory_order_relaxed))
                    return;
                p.z = centreZ(z);
                if ((sphere || object->contains(p)) &&
                    !apply(mode, target.lists[thread], static_cast<int>(x), static_cast<int>(y), static_cast<int>(z)))
                    state.accepted.store(false);
            }
        }
    });
    return checking ? state.accepted.load() : true;
}

// The slices of a straight fibre's sampling: its main axis, the half-width of
// its cut with a slice plane, the slice range and the candidate ranges within
// a slice. voxelizeFiber walks them all; countTakenAmong asks them for single
// voxels, so both take exactly the same voxels.
struct Voxelizer::FiberSlices
{
    Vec3<double> P;
    Vec3<double> D;
    double L = 0.0;
    double r = 0.0;
    int m = 0;
    int k1 = 1;
    int k2 = 2;
    double dm = 0.0;
    double pm = 0.0;
    double e = 0.0;
    std::int64_t lo = 0;
    std::int64_t hi = -1;
    // False for a fibre without a main axis or one whose slice range lies
    // beyond the 16-bit indices: the sampling then returns false at once.
    // empty: the range misses the domain, the sampling takes nothing.
    bool set(const Voxelizer& v, const FiberBaseTAD& object, VoxelizeMode mode, bool& empty)
    {
        empty = false;
        P = object.position();
        D = object.direction();
        L = object.axialExtent();
        r = object.radius();
        if (std::abs(D.y) > std::abs(D.x))
            m = 1;
        if (std::abs(D.z) > std::max(std::abs(D.x), std::abs(D.y)))
            m = 2;
        dm = component(D, m);
        const double dLength = std::sqrt(D.x * D.x + D.y * D.y + D.z * D.z);
        // A zero direction has no main axis.
        if (dm == 0.0 || !std::isfinite(dLength))
            return false;
        k1 = (m + 1) % 3;
        k2 = (m + 2) % 3;
        // Half-width of the cut with a plane normal to the main axis.
        e = r / std::sin(std::numbers::pi / 2 - safeAcos(std::abs(dm) / dLength));
        pm = component(P, m);
        if (mode == VoxelizeMode::SignedStack || L > 0) {
            if (mode == VoxelizeMode::SignedStack && L < 0)
                return false;
            double l = std::floor((pm - L / 2 - r - v.m_origin[m]) / v.m_h - 0.5);
            double u = std::ceil((pm + L / 2 + r - v.m_origin[m]) / v.m_h - 0.5);
            if (!std::isfinite(l) || !std::isfinite(u))
                return false;
            // A fibre beyond a non-periodic face takes nothing, however far
            // away it lies; only the indices kept must fit in 16 bits.
            if (mode != VoxelizeMode::SignedStack && !v.m_periodic[m]) {
                if (u < 0.0 || l > static_cast<double>(v.m_n[m] - 1)) {
                    empty = true;
                    return true;
                }
                l = std::max(l, 0.0);
                u = std::min(u, static_cast<double>(v.m_n[m] - 1));
            }
            if (!fits16(l) || !fits16(u))
                return false;
            lo = static_cast<std::int64_t>(l);
            hi = static_cast<std::int64_t>(u);
        } else {
            lo = 0;
            hi = v.m_n[m] - 1;
        }
        empty = lo > hi;
        return true;
    }

    double slicePlane(const Voxelizer& v, std::int64_t i) const
    {
        return v.m_origin[m] + (static_cast<double>(i) + 0.5) * v.m_h;
    }

    // The candidate ranges along k1 and k2 in the slice through s. False when
    // they leave the 16-bit indices (outOfRange set) or, clamped, miss the
    // domain.
    bool ranges(const Voxelizer& v, VoxelizeMode mode, double s, std::int64_t klo[2], std::int64_t khi[2],
                bool& outOfRange) const
    {
        const double t = (s - pm) / dm;
        const Vec3<double> A(P.x + t * D.x, P.y + t * D.y, P.z + t * D.z);
        const int ks[2] = {k1, k2};
        for (int j = 0; j < 2; ++j) {
            const int k = ks[j];
            double l = std::ceil((component(A, k) - e - v.m_origin[k]) / v.m_h - 0.5);
            double u = std::floor((component(A, k) + e - v.m_origin[k]) / v.m_h - 0.5);
            if (!std::isfinite(l) || !std::isfinite(u)) {
                outOfRange = true;
                return false;
            }
            if (mode != VoxelizeMode::SignedStack && !v.m_periodic[k]) {
                // A slice that misses the domain is skipped, however far.
                if (u < 0.0 || l > static_cast<double>(v.m_n[k] - 1))
                    return false;
                l = std::max(l, 0.0);
                u = std::min(u, static_cast<double>(v.m_n[k] - 1));
            }
            if (!fits16(l) || !fits16(u)) {
                outOfRange = true;
                return false;
            }
            klo[j] = static_cast<std::int64_t>(l);
            khi[j] = static_cast<std::int64_t>(u);
        }
        return true;
    }

    std::optional<RoundFibreRows> rows(const Voxelizer& v, const FiberBaseTAD& object) const
    {
        double extent = 0.0;
        for (int a = 0; a < 3; ++a)
            extent = std::max(extent, std::abs(v.m_origin[a]) + static_cast<double>(v.m_n[a]) * v.m_h);
        return RoundFibreRows::of(object, k2, v.m_origin[k2], v.m_h, extent);
    }
};

bool Voxelizer::voxelizeFiber(const FiberBaseTAD* object, VoxelizeMode mode, SampleTarget target)
{
    FiberSlices f;
    bool empty = false;
    if (!f.set(*this, *object, mode, empty))
        return false;
    if (empty)
        return true;
    const int m = f.m;
    const int k1 = f.k1;
    const int k2 = f.k2;

    Sampling state;
    std::atomic<bool> outOfRange{false};
    const bool checking = mode == VoxelizeMode::Check || mode == VoxelizeMode::Stack;
    // A bounded overlap count stops too once a thread has passed the bound.
    const bool stoppable = checking || (mode == VoxelizeMode::CountOverlap && m_overlapLimit >= 0);
    // Round fibres are sampled row by row: only the centres near a row's ends
    // need the inside test, which otherwise dominates the loop below.
    const std::optional<RoundFibreRows> rows = f.rows(*this, *object);
    const double width = 2 * f.e / m_h + 1;
    const int threads =
        threadsFor(static_cast<std::int64_t>(static_cast<double>(f.hi - f.lo + 1) * width * width), target.count);
    parallelRange(threads, f.lo, f.hi, [&](std::int64_t i, int thread) {
        if ((stoppable && !state.accepted.load(std::memory_order_relaxed)) || outOfRange.load(std::memory_order_relaxed))
            return;
        const double s = f.slicePlane(*this, i);
        std::int64_t klo[2];
        std::int64_t khi[2];
        bool beyond = false;
        if (!f.ranges(*this, mode, s, klo, khi, beyond)) {
            if (beyond)
                outOfRange.store(true);
            return;
        }
        std::int64_t idx[3];
        idx[m] = i;
        Vec3<double> p;
        double* pc[3] = {&p.x, &p.y, &p.z};
        *pc[m] = s;
        for (std::int64_t a = klo[0]; a <= khi[0]; ++a) {
            idx[k1] = a;
            *pc[k1] = m_origin[k1] + (static_cast<double>(a) + 0.5) * m_h;
            // Centres in [sureFrom, sureTo] are inside without a test.
            std::int64_t from = klo[1];
            std::int64_t to = khi[1];
            std::int64_t sureFrom = 0;
            std::int64_t sureTo = -1;
            if (rows) {
                // The axes after k2 are m, then k1.
                const RoundFibreRows::Row row = rows->row(s, *pc[k1], klo[1], khi[1]);
                from = row.outerLo;
                to = row.outerHi;
                sureFrom = row.innerLo;
                sureTo = row.innerHi;
            }
            for (std::int64_t b = from; b <= to; ++b) {
                if (stoppable && !state.accepted.load(std::memory_order_relaxed))
                    return;
                idx[k2] = b;
                *pc[k2] = m_origin[k2] + (static_cast<double>(b) + 0.5) * m_h;
                if (((b >= sureFrom && b <= sureTo) || object->contains(p)) &&
                    !apply(mode, target.lists[thread], static_cast<int>(idx[0]), static_cast<int>(idx[1]),
                           static_cast<int>(idx[2])))
                    state.accepted.store(false);
            }
        }
    });
    if (outOfRange.load())
        return false;
    return checking ? state.accepted.load() : true;
}

std::int64_t Voxelizer::countTakenAmong(const BaseTAD* object, const std::vector<VoxelCoord>& voxels,
                                        std::int64_t limit) const
{
    const auto* fiber = dynamic_cast<const FiberBaseTAD*>(object);
    if (fiber == nullptr || dynamic_cast<const ListBaseTAD*>(object) != nullptr)
        return -1;
    constexpr VoxelizeMode mode = VoxelizeMode::CountOverlap;
    FiberSlices f;
    bool empty = false;
    // Infinite fibres sample the whole main axis; they are left to the
    // voxelizer, as are fibres it would refuse.
    if (!(fiber->axialExtent() > 0) || !f.set(*this, *fiber, mode, empty))
        return -1;
    if (empty)
        return 0;
    // A slice beyond the 16-bit indices makes the sampling stop part-way;
    // the bounds are linear in the slice, so the two end slices tell, with a
    // little room for rounding.
    for (const std::int64_t i : {f.lo, f.hi}) {
        const double s = f.slicePlane(*this, i);
        const double t = (s - f.pm) / f.dm;
        const Vec3<double> A(f.P.x + t * f.D.x, f.P.y + t * f.D.y, f.P.z + t * f.D.z);
        for (const int k : {f.k1, f.k2}) {
            const double c = (component(A, k) - m_origin[k]) / m_h;
            if (!(std::abs(c) + f.e / m_h + 2 < static_cast<double>(maxIndex)))
                return -1;
        }
    }
    const std::optional<RoundFibreRows> rows = f.rows(*this, *fiber);
    std::int64_t taken = 0;
    // Lists gathered by a sampling run slice by slice and row by row, so
    // neighbours in the list mostly share the slice's ranges and the row.
    std::int64_t lastSlice = std::numeric_limits<std::int64_t>::min();
    std::int64_t lastRow = std::numeric_limits<std::int64_t>::min();
    bool sliceTaken = false;
    double s = 0.0;
    std::int64_t klo[2] = {0, 0};
    std::int64_t khi[2] = {-1, -1};
    RoundFibreRows::Row row;
    for (const VoxelCoord& c : voxels) {
        const std::int64_t u[3] = {c.x, c.y, c.z};
        const std::int64_t i = u[f.m];
        if (i < f.lo || i > f.hi)
            continue;
        if (i != lastSlice) {
            lastSlice = i;
            lastRow = std::numeric_limits<std::int64_t>::min();
            s = f.slicePlane(*this, i);
            bool beyond = false;
            sliceTaken = f.ranges(*this, mode, s, klo, khi, beyond);
            if (beyond)
                return -1;
        }
        if (!sliceTaken)
            continue;
        const std::int64_t a = u[f.k1];
        const std::int64_t b = u[f.k2];
        if (a < klo[0] || a > khi[0] || b < klo[1] || b > khi[1])
            continue;
        Vec3<double> p;
        double* pc[3] = {&p.x, &p.y, &p.z};
        *pc[f.m] = s;
        *pc[f.k1] = m_origin[f.k1] + (static_cast<double>(a) + 0.5) * m_h;
        *pc[f.k2] = m_origin[f.k2] + (static_cast<double>(b) + 0.5) * m_h;
        bool inside = false;
        if (rows) {
            if (a != lastRow) {
                lastRow = a;
                row = rows->row(s, *pc[f.k1], klo[1], khi[1]);
            }
            inside = (b >= row.innerLo && b <= row.innerHi) ||
                     (b >= row.outerLo && b <= row.outerHi && fiber->contains(p));
        } else {
            inside = fiber->contains(p);
        }
        if (inside && ++taken > limit && limit >= 0)
            return taken;
    }
    return taken;
}

bool Voxelizer::voxelizeList(const ListBaseTAD* object, VoxelizeMode mode, SampleTarget target)
{
    const std::vector<BaseTAD*> parts = object->getObjects();
    const auto* combined = dynamic_cast<const CombinedObjectTAD*>(object);
    const auto* intersected = dynamic_cast<const IntersectedObjectTAD*>(object);
    const bool allAdded = intersected == nullptr && (combined == nullptr || combined->isUnion());

    if (allAdded) {
        for (const BaseTAD* part : parts) {
            bool supported = false;
            if (!dispatch(part, mode, supported, target) || !supported)
                return false;
        }
        return true;
    }

    // Candidates of the added parts (or of the first part of an
    // intersection), filtered with the composite's own inside test.
    const auto lists = static_cast<std::size_t>(target.count);
    std::vector<std::size_t> before(lists);
    for (std::size_t t = 0; t < lists; ++t)
        before[t] = target.lists[t].signedStack.size();
    const auto restore = [&]() {
        for (std::size_t t = 0; t < lists; ++t)
            target.lists[t].signedStack.resize(before[t]);
    };
    bool rangeOk = true;
    const auto sampleCandidates = [&](const BaseTAD* part) {
        bool supported = false;
        const bool ok = dispatch(part, VoxelizeMode::SignedStack, supported, target);
        if (!supported)
            return false;
        // An infinite fibre yields no candidates; a part beyond the index
        // range, or a nested composite stopped at its failing part, would
        // lose some while reporting success, so the composite is refused.
        const auto* fiber = dynamic_cast<const FiberBaseTAD*>(part);
        if (!ok && !(fiber != nullptr && fiber->axialExtent() < 0))
            rangeOk = false;
        return true;
    };
    if (intersected != nullptr) {
        if (!parts.empty() && !sampleCandidates(parts[0])) {
            restore();
            return false;
        }
    } else {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (combined->isAdditive(static_cast<int>(i)) && !sampleCandidates(parts[i])) {
                restore();
                return false;
            }
        }
    }
    std::vector<VoxelCoord> candidates;
    for (std::size_t t = 0; t < lists; ++t)
        candidates.insert(candidates.end(),
                          target.lists[t].signedStack.begin() + static_cast<std::ptrdiff_t>(before[t]),
                          target.lists[t].signedStack.end());
    restore();
    if (!rangeOk)
        return false;

    for (const VoxelCoord& c : candidates) {
        const std::int64_t u[3] = {c.x, c.y, c.z};
        const Vec3<double> p(m_origin[0] + (static_cast<double>(u[0]) + 0.5) * m_h,
                             m_origin[1] + (static_cast<double>(u[1]) + 0.5) * m_h,
                             m_origin[2] + (static_cast<double>(u[2]) + 0.5) * m_h);
        if (mode == VoxelizeMode::SignedStack) {
            if (object->contains(p))
                target.lists[0].signedStack.push_back(c);
            continue;
        }
        bool outside = false;
        for (int a = 0; a < 3; ++a)
            outside = outside || (!m_periodic[a] && (u[a] < 0 || u[a] >= m_n[a]));
        if (outside || !object->contains(p))
            continue;
        if (!apply(mode, target.lists[0], c.x, c.y, c.z))
            return false;
    }
    return true;
}

}  // namespace tessaro
