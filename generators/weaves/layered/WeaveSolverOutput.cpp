/*
 * Converts the solver's relaxed threads of one cell into circular fibres filling cellsInWeftDir by
 * cellsInWarpDir cells. makeOutputThreads() lengthens each thread along its own axis and copies it
 * across; makeTADObjects() then builds one fibre per thread, grouped by material ID, and tracks
 * the z range, whose upper end domainExtent() returns as the height.
 */
#include "generators/weaves/layered/WeaveSolver.h"

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <stdexcept>

namespace tessaro::Textavo::NewWeave {

using namespace vecops;

TADObjects::TADObjects() = default;
TADObjects::~TADObjects() = default;

// The first copy stays in place and a count of 0 gives none. Only the points move; crossings and
// shifts are copied unchanged.
std::vector<WeaveSolver::Thread> WeaveSolver::periodicCopies(const Thread& thread, std::uint64_t count) const
{
    // Across the thread's own axis: warps side by side in x, wefts in y.
    const V3 step = thread.kind == 1 ? V3(lx, 0, 0) : V3(0, ly, 0);
    std::vector<Thread> copies;
    for (std::uint64_t i = 0; i < count; ++i) {
        Thread c = thread;
        for (V3& p : c.pts)
            p += step * double(i);
        copies.push_back(std::move(c));
    }
    return copies;
}

// Gives count * n + 1 points: 4 points over 3 periods become 13, the last being the first point
// moved by 3 periods, which makes the wrap-around segment explicit. An empty thread stays empty.
WeaveSolver::Thread WeaveSolver::extendPeriodically(const Thread& thread, std::uint64_t count) const
{
    const V3 P = periodVector(thread.axis());
    Thread c = thread;
    c.pts.clear();
    c.pts.reserve(std::size_t(count) * thread.pts.size() + 1);
    for (std::uint64_t i = 0; i < count; ++i) {
        for (const V3& p : thread.pts)
            c.pts.push_back(p + P * double(i));
    }
    if (!thread.pts.empty())
        c.pts.push_back(thread.pts.front() + P * double(count));
    return c;
}

// Repeats in x first, then in y. With 2 cells in x and 3 in y, a warp yields 2 threads of 3
// periods and a weft 3 threads of 2 periods.
std::vector<WeaveSolver::Thread> WeaveSolver::makeOutputThreads() const
{
    std::vector<Thread> first;
    for (const Thread& t : _threads) {
        if (t.kind == 1) {
            for (Thread& c : periodicCopies(t, cellsInWeftDir))
                first.push_back(std::move(c));
        } else {
            first.push_back(extendPeriodically(t, cellsInWeftDir));
        }
    }
    std::vector<Thread> out;
    for (const Thread& t : first) {
        if (t.kind == 1) {
            out.push_back(extendPeriodically(t, cellsInWarpDir));
        } else {
            for (Thread& c : periodicCopies(t, cellsInWarpDir))
                out.push_back(std::move(c));
        }
    }
    return out;
}

std::shared_ptr<TADObjects> WeaveSolver::makeTADObjects() const
{
    auto result = std::make_shared<TADObjects>();
    const std::vector<Thread> threads = makeOutputThreads();
    for (std::int64_t id = 0; id < 16; ++id) {
        for (const Thread& t : threads) {
            // Checked before the ID filter, so an empty thread of whatever material stops the
            // conversion in the first pass.
            if (t.pts.empty())
                throw std::logic_error("WeaveSolver::makeTADObjects(): t->pts is empty");
            if (t.materialNumber + 1 != id)
                continue;
            const std::size_t n = t.pts.size();
            if (n < 2)
                throw std::out_of_range("WeaveSolver::makeTADObjects(): a fibre needs two points");
            const double r = t.radius;
            // The points already end at pts[0] + D, up to rounding, so the extra segment added
            // below is just the tenth of the last one: a weft with points at x = 0, 1 and 2 mm has
            // D = 2 mm and runs on to 2.1 mm.
            const V3 D = t.kind == 1 ? V3(0, double(cellsInWarpDir) * ly, 0) : V3(double(cellsInWeftDir) * lx, 0, 0);
            const V3 last = t.pts[n - 1] - t.pts[n - 2];
            const V3 first = t.pts[1] - t.pts[0];
            // Both ends cut by planes: end types 1.
            auto f = std::make_unique<GeneralFiberTAD>(CuttingPlane, CuttingPlane,
                                                       QStringLiteral("Circular"));
            for (std::size_t k = 0; k + 1 < n; ++k)
                f->addSegment(t.pts[k], t.pts[k + 1], std::make_unique<CircularFiberProfile>(r, r));
            // The fibre runs on past the repeated domain by a tenth of its
            // last segment, so the voxelized thread reaches the cell face.
            f->addSegment(t.pts[n - 1], t.pts[0] + D + last * 0.1, std::make_unique<CircularFiberProfile>(r, r));
            // Parallel end faces, perpendicular to the mean of the first and
            // the last direction: the periodic copies join without a gap.
            const V3 m = (normalized(first) + normalized(last)) * 0.5;
            // Both normals point out of the fibre: against its direction at the start, along it at
            // the end.
            f->setCuttingPlane1(-m);
            f->setCuttingPlane2(m);
            result->objects[std::size_t(id)].push_back(std::move(f));
            for (const V3& p : t.pts) {
                result->zMin = std::min(result->zMin, p.z - r);
                result->zMax = std::max(result->zMax, p.z + r);
            }
        }
    }
    return result;
}

WeaveSolver::V3 WeaveSolver::domainExtent(const TADObjects& result) const
{
    return V3(double(cellsInWeftDir) * lx, double(cellsInWarpDir) * ly, result.zMax);
}

WeaveSolver::V3 WeaveSolver::domainExtent() const
{
    if (results.empty())
        throw std::logic_error("WeaveSolver::domainExtent(): no result");
    return domainExtent(*results.back());
}

}  // namespace tessaro::Textavo::NewWeave
