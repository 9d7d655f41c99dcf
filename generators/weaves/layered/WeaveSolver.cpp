/*
 * Simulates how the threads of one weave repeat settle against each other. Each thread is a
 * polyline that continues periodically across a cell of lx by ly; the constructor lays the
 * polylines out from the binding model, and solve() then moves their points step by step, pushing
 * overlapping threads apart and pulling each one straight. Steps that read other threads first
 * collect shifts and apply them after the parallel loop, while the remaining steps touch only
 * their own thread. Each call of solve() ends by appending the current geometry to the results.
 */
#include "generators/weaves/layered/WeaveSolver.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "core/startup/NumberOfThreads.h"
#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

namespace tessaro::Textavo::NewWeave {

using namespace vecops;

namespace {

// Axis-aligned box of a point set, for the exact distance rejections of the
// collision search: a point farther than d outside the box in any coordinate
// lies farther than d from every segment inside it.
struct Box
{
    // The limits start inverted so that the first add() sets both corners. A box without points
    // counts as far from every point, which drops a thread without points from the collision
    // search.
    V3 lo{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    V3 hi{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};

    void add(const V3& p)
    {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bool farFrom(const V3& p, double d) const
    {
        return p.x < lo.x - d || p.x > hi.x + d || p.y < lo.y - d || p.y > hi.y + d || p.z < lo.z - d ||
               p.z > hi.z + d;
    }
};

Box segmentBox(const V3& a, const V3& b)
{
    Box box;
    box.add(a);
    box.add(b);
    return box;
}

// The thread's points with the first point's image appended.
std::vector<V3> closedPoints(const std::vector<V3>& pts, const V3& period)
{
    // The appended image turns n points into n segments, the last of which crosses the cell border
    // to the next repeat.
    std::vector<V3> q = pts;
    if (!pts.empty())
        q.push_back(pts.front() + period);
    return q;
}

}  // namespace

// Returns the push that brings p out to distance d from the segment's axis. For a segment from
// (0,0,0) to (10,0,0), p = (5,0,3) and d = 4, t is 0.5 and f is 3, so the push is (0,0,1). It is
// zero when the foot of p falls beyond either end, when p is farther than d, for a segment of no
// length, and for p exactly on the axis, where no direction is defined.
V3 segmentPenetration(const V3& a, const V3& b, const V3& p, double d)
{
    const V3 u = b - a;
    const double uu = dot(u, u);
    if (uu == 0.0)
        return {};
    const double t = dot(p - a, u) / uu;
    if (t < 0.0 || t > 1.0)
        return {};
    const V3 D = p - (a + u * t);
    const double f = length(D);
    if (f > d || f == 0.0)
        return {};
    return D * ((d - f) / f);
}

V3 WeaveSolver::projectOntoLine(const V3& a, const V3& b, const V3& p)
{
    const V3 u = b - a;
    const V3 v = p - a;
    // The double cross product points from p toward the line, and dot(w, v) is then negative, so
    // the subtraction below moves p onto the line. With u = (1,0,0) and v = (2,0,3), w is (0,0,-1)
    // and the dot product -3, which takes z from 3 to 0.
    V3 w = cross(u, cross(u, v));
    normalize(w);
    return p - w * dot(w, v);
}

// --- threads ---

void WeaveSolver::Thread::applyAndResetShifts()
{
    // Shifts belong to points by index. Refining and thinning change the number of points, so the
    // shifts must be assigned anew after them.
    if (pts.size() != shifts.size())
        throw std::logic_error("WeaveSolver::Thread::applyAndResetShifts(): a.pts.size() != a.shifts.size()");
    for (std::size_t k = 0; k < pts.size(); ++k)
        pts[k] += shifts[k];
}

std::size_t WeaveSolver::Thread::closestPointAlongAxis(double value) const
{
    const int a = axis();
    // On a tie the earlier point wins. A thread without points also yields 0, so the caller must
    // make sure there is a point before using the index.
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t k = 0; k < pts.size(); ++k) {
        const double dist = std::abs(pts[k][a] - value);
        if (dist < bestDistance) {
            bestDistance = dist;
            best = k;
        }
    }
    return best;
}

// --- construction ---

WeaveSolver::WeaveSolver(const BindingModel& model) : threadCount(getNumberOfThreads())
{
    _nRows = model.rowCount();
    columnCount = model.columnCount();
    rowSpacing = model.getWeftModel()->minThreadSpacing();
    stackSpacing = model.getWarpModel()->minThreadSpacing();
    levels = model.levelHeights();
    const GlobalSettings g = model.getGlobalSettings();
    // Maps the crimp factor to the warps' share of each collision push: 0 gives 0.5, an even split
    // with the wefts, and 1 gives 1, where only the warps give way.
    warpWeight = (g.crimpFactor + 1.0) * 0.5;
    cellsInWeftDir = g.cellsInWeftDir;
    cellsInWarpDir = g.cellsInWarpDir;
    overlap = g.overlap;
    if (cellsInWeftDir == 0 || cellsInWarpDir == 0)
        throw std::logic_error("WeaveSolver: the numbers of unit cells must be at least 1");
    lx = double(columnCount) * stackSpacing;
    ly = double(_nRows) * rowSpacing;
    // The image offsets are built from lx and ly, so both must be set before this call.
    initPeriodicOffsets();
    // The warps' crossings point at the wefts: the list must not move.
    _threads.reserve(model.getWeftModel()->getSequence()->getShots().size() +
                     model.getWarpModel()->getSequence()->getShots().size());
    // Wefts come first because each warp searches the thread list and weftOffsets for the wefts it
    // passes; in the other order it would find no crossings.
    addWeftThreads(model);
    addWarpThreads(model);
}

WeaveSolver::~WeaveSolver() = default;

void WeaveSolver::setThreadCount(int count)
{
    // OpenMP needs a positive thread count.
    threadCount = std::max(1, count);
}

void WeaveSolver::initPeriodicOffsets()
{
    // The mixed diagonals (lx, -ly) and (-lx, ly) are not listed. They arise when a segment and a
    // point are moved by different entries, as with entries 1 and 2. The zero offset stands first,
    // so the unmoved pair is tried before the images.
    periodicOffsets[0] = V3(0, 0, 0);
    periodicOffsets[1] = V3(lx, 0, 0);
    periodicOffsets[2] = V3(0, ly, 0);
    periodicOffsets[3] = V3(lx, ly, 0);
    periodicOffsets[4] = -periodicOffsets[1];
    periodicOffsets[5] = -periodicOffsets[2];
    periodicOffsets[6] = -periodicOffsets[3];
}

V3 WeaveSolver::periodVector(int axis) const
{
    return axis == 0 ? V3(lx, 0, 0) : V3(0, ly, 0);
}

void WeaveSolver::addWeftThreads(const BindingModel& model)
{
    const WeftModel& weft = *model.getWeftModel();
    (void)weft.positionCount();  // fails for a weft layer without threads
    const ShotSequence& seq = *weft.getSequence();
    const std::vector<Shot> shots = seq.getShots();
    for (std::size_t i = 0; i < shots.size(); ++i) {
        // A weft needs only its first crossing offset, since it starts as a straight line; at()
        // throws if the shot has none.
        const auto first = seq.shotOffsets(i).at(0);
        const double radius = weft.getThreadType(std::size_t(shots[i].materialIndex)).width / 2.0;
        addWeftThread(radius, shots[i].materialIndex, first.first, first.second, shots[i].layerIndex);
    }
}

void WeaveSolver::addWeftThread(double radius, std::uint64_t materialIndex, std::uint64_t row, double fraction,
                                std::uint64_t layer)
{
    Thread t;
    t.kind = 0;
    t.row = std::int32_t(row);
    t.layer = std::int32_t(layer);
    t.materialNumber = std::int64_t(materialIndex);
    t.radius = radius;
    // Each thread gives up half the overlap, so a pair may interpenetrate by the whole of it:
    // radii 1 and 0.8 with overlap 0.2 keep their axes 1.6 apart instead of 1.8.
    t.effectiveRadius = radius - overlap / 2.0;
    if (layer + 1 >= levels.size())
        throw std::out_of_range("WeaveSolver::addWeftThread(): layer without a level above");
    // The creation offset grows with the thread's place, so that no two
    // threads start exactly on each other's axis.
    const double n = double(_threads.size());
    // One point is enough: together with its image one period further it forms a straight thread,
    // which refineThread later divides. Its height is midway between the two levels that enclose
    // the layer, hence the check above.
    t.pts.push_back(V3(0.0, (double(row) + fraction) * rowSpacing + n * 0.001 * rowSpacing,
                       (levels[layer] + levels[layer + 1]) / 2.0 + n * 0.001 * rowSpacing));
    _threads.push_back(std::move(t));
    weftOffsets[{layer, row}] = fraction;
}

void WeaveSolver::addWarpThreads(const BindingModel& model)
{
    const std::uint64_t rows = model.getWeftModel()->positionCount();
    const WarpModel& warp = *model.getWarpModel();
    const ShotSequence& seq = *warp.getSequence();
    const std::vector<Shot> shots = seq.getShots();
    for (std::size_t c = 0; c < shots.size(); ++c) {
        const auto pairs = seq.shotOffsets(c);
        std::vector<std::uint64_t> stackIndices;
        std::vector<double> fractions;
        std::vector<std::uint64_t> positions;
        for (std::uint64_t d = 0; d < rows; ++d) {
            stackIndices.push_back(pairs.at(std::size_t(d)).first);
            fractions.push_back(pairs.at(std::size_t(d)).second);
            positions.push_back(std::uint64_t(model.getMatrixEntry(std::size_t(d), c)));
        }
        const double radius = warp.getThreadType(std::size_t(shots[c].materialIndex)).width / 2.0;
        addWarpThread(radius, shots[c].materialIndex, stackIndices, fractions, positions);
    }
}

void WeaveSolver::addWarpThread(double radius, std::uint64_t materialIndex,
                                const std::vector<std::uint64_t>& stackIndices, const std::vector<double>& fractions,
                                const std::vector<std::uint64_t>& positions)
{
    Thread t;
    t.kind = 1;
    t.materialNumber = std::int64_t(materialIndex) + 4;
    t.radius = radius;
    t.effectiveRadius = radius - overlap / 2.0;
    if (stackIndices.size() != _nRows || positions.size() != _nRows)
        throw std::logic_error(
            "WeaveSolver::addWarpThread(): stackIndices.size() != _nRows || positions.size() != _nRows");
    const double n = double(_threads.size());
    for (std::size_t i = 0; i < _nRows; ++i) {
        const std::uint64_t g = positions[i];
        // The level in the row before; row 0 looks back at the last row because the warp repeats
        // after ly.
        const std::uint64_t p = positions[i == 0 ? _nRows - 1 : i - 1];
        const double x = (double(stackIndices[i]) + fractions.at(i)) * stackSpacing + n * 0.001 * stackSpacing;
        double y = double(i) * rowSpacing;
        // Where the warp changes level it passes at the y of the weft it wraps.
        if (p < g) {
            // Level g lies between weft layers g - 1 and g. A warp rising to g wraps around the
            // weft just below, one falling to g around the weft just above. If no weft is recorded
            // there, y stays at the plain row position.
            const auto it = weftOffsets.find({g - 1, i});
            if (it != weftOffsets.end())
                y = (double(i) + it->second) * rowSpacing;
        } else if (g < p) {
            const auto it = weftOffsets.find({g, i});
            if (it != weftOffsets.end())
                y = (double(i) + it->second) * rowSpacing;
        }
        const double z = levels.at(std::size_t(g)) + n * 0.001 * rowSpacing;
        t.pts.push_back(V3(x, y, z));
        for (std::size_t l = 0; l < _threads.size(); ++l) {
            const Thread& w = _threads[l];
            if (w.kind != 0 || w.row != std::int32_t(i))
                continue;
            // Records the wefts of this row directly below and above the warp: at level 1 those of
            // layers 0 and 1. The stored x is the warp's starting place, which fixLateralWarpShift
            // later holds it to.
            if (g == std::uint64_t(w.layer) + 1 || g == std::uint64_t(w.layer))
                t.crossings.push_back({x, &w});
        }
    }
    _threads.push_back(std::move(t));
}

// --- iteration steps ---

void WeaveSolver::parallelOverThreads(const std::function<void(std::size_t)>& body)
{
    const std::int64_t n = std::int64_t(_threads.size());
    // An exception must not leave an OpenMP loop, so the first one caught is kept and rethrown
    // after it; the other threads' bodies still run. A body may write only to data of its own
    // index.
    std::exception_ptr error;
#pragma omp parallel for schedule(static, 1) num_threads(threadCount)
    for (std::int64_t i = 0; i < n; ++i) {
        try {
            body(std::size_t(i));
        } catch (...) {
#pragma omp critical(newweave_solver_error)
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

V3 WeaveSolver::periodicPenetration(const V3& a, const V3& b, const V3& p, double d) const
{
    // Different pairs can describe the same relative position, such as no offset on either side
    // and lx on both. Returning at the first hit keeps one contact from being counted several
    // times.
    for (const V3& o1 : periodicOffsets) {
        for (const V3& o2 : periodicOffsets) {
            const V3 v = segmentPenetration(a + o1, b + o1, p + o2, d);
            if (!isZero(v))
                return v;
        }
    }
    return {};
}

void WeaveSolver::refineThread(Thread& thread, double limit) const
{
    const std::vector<V3> q = closedPoints(thread.pts, periodVector(thread.axis()));
    std::vector<V3> out;
    out.reserve(2 * thread.pts.size());
    for (std::size_t k = 0; k + 1 < q.size(); ++k) {
        out.push_back(q[k]);
        // A long segment is halved once per call, so reaching the limit can take several
        // iterations: length 10 with limit 3 becomes 5 and then 2.5. The image at the end of q is
        // not copied into the thread.
        if (length(q[k + 1] - q[k]) > limit)
            out.push_back((q[k] + q[k + 1]) * 0.5);
    }
    thread.pts = std::move(out);
}

void WeaveSolver::thinThread(Thread& thread, double limit) const
{
    if (thread.pts.empty())
        return;
    const std::vector<V3> q = closedPoints(thread.pts, periodVector(thread.axis()));
    std::vector<V3> out{q[0]};
    // The distance to the predecessor before thinning: a run of close points
    // goes as a whole.
    for (std::size_t k = 1; k < q.size(); ++k) {
        // With limit 0.5 and period 10, points at 0, 1, 1.1, 1.2 and 5 along the axis become 0, 1
        // and 5: 1.1 and 1.2 are too close to their predecessors, and the image at 10 is removed
        // below.
        if (length(q[k] - q[k - 1]) > limit)
            out.push_back(q[k]);
    }
    // Drops the image, or the last point kept when the image was dropped; a
    // thread keeps at least its first point.
    if (out.size() > 1)
        out.pop_back();
    thread.pts = std::move(out);
}

// All pushes are computed against the positions at the start of the step, so the result does not
// depend on the order in which the threads are handled.
void WeaveSolver::removeCollisions(double step)
{
    const std::size_t n = _threads.size();
    // Every other thread's closed polyline and box, from the step's start.
    std::vector<std::vector<V3>> closed(n);
    std::vector<Box> boxes(n);
    for (std::size_t l = 0; l < n; ++l) {
        closed[l] = closedPoints(_threads[l].pts, periodVector(_threads[l].axis()));
        for (const V3& q : closed[l])
            boxes[l].add(q);
    }
    parallelOverThreads([&](std::size_t j) {
        Thread& a = _threads[j];
        // A warp and a weft that meet share the push with weights that add up to 1. At a warp
        // weight of 0.5 and a step of 0.6, a penetration of 1 moves the point by 0.3.
        const double w = a.kind == 1 ? warpWeight : 1.0 - warpWeight;
        a.shifts.assign(a.pts.size(), V3());
        for (std::size_t l = 0; l < n; ++l) {
            if (l == j)
                continue;
            const std::vector<V3>& q = closed[l];
            const double d = _threads[l].effectiveRadius + a.effectiveRadius;
            for (std::size_t k = 0; k < a.pts.size(); ++k) {
                const V3& p = a.pts[k];
                // The image pairs that can reach thread l at all, in the
                // order periodicPenetration tries them.
                std::array<std::pair<std::uint8_t, std::uint8_t>, 49> pairs;
                std::size_t count = 0;
                for (std::uint8_t i1 = 0; i1 < 7; ++i1) {
                    for (std::uint8_t i2 = 0; i2 < 7; ++i2) {
                        // Moving the box by one offset and the point by another equals moving only
                        // the point by their difference, so the one unshifted box serves all 49
                        // pairs.
                        if (!boxes[l].farFrom(p + periodicOffsets[i2] - periodicOffsets[i1], d))
                            pairs[count++] = {i1, i2};
                    }
                }
                if (count == 0)
                    continue;
                for (std::size_t m = 0; m + 1 < q.size(); ++m) {
                    for (std::size_t c = 0; c < count; ++c) {
                        const V3& o1 = periodicOffsets[pairs[c].first];
                        const V3 s1 = q[m] + o1;
                        const V3 s2 = q[m + 1] + o1;
                        const V3 pp = p + periodicOffsets[pairs[c].second];
                        if (segmentBox(s1, s2).farFrom(pp, d))
                            continue;
                        const V3 v = segmentPenetration(s1, s2, pp, d);
                        if (!isZero(v)) {
                            a.shifts[k] += v * (w * step);
                            // Only the first pair that hits counts for a segment, as in
                            // periodicPenetration, while pushes from different segments and
                            // threads add up.
                            break;
                        }
                    }
                }
            }
        }
        if (a.pts.size() != a.shifts.size())
            throw std::logic_error("WeaveSolver::removeCollisions(): a.pts.size() != a.shifts.size()");
    });
    for (Thread& t : _threads)
        t.applyAndResetShifts();
}

void WeaveSolver::straightenThread(Thread& thread, double rel, double abs) const
{
    const std::size_t n = thread.pts.size();
    // A single point lies on the line through its own images, so there is nothing to straighten.
    if (n < 2)
        return;
    const V3 P = periodVector(thread.axis());
    std::vector<V3> W;
    W.reserve(n + 3);
    // W[k] is point k - 1, with the last point's image in front and the first point's image
    // behind, so points at the cell border have neighbours on both sides. The loop reads W alone,
    // so a point already moved does not influence the next.
    W.push_back(thread.pts[n - 1] - P);
    W.insert(W.end(), thread.pts.begin(), thread.pts.end());
    W.push_back(thread.pts[0] + P);
    W.push_back(thread.pts[1] + P);
    for (std::size_t k = 1; k <= n; ++k) {
        const V3& p = W[k];
        const V3 q = projectOntoLine(W[k - 1], W[k + 1], p);
        // The squared distance: far points move abs / d, near ones rel.
        const double s = lengthSquared(q - p);
        // At distance d the move is the smaller of rel * d and abs / d. With rel 0.5 and abs 0.02,
        // a point 0.1 off the line moves 0.05, and one 1.0 off moves only 0.02. A point already on
        // the line is skipped, which also avoids dividing by zero.
        if (s != 0.0)
            thread.pts[k - 1] = p + (q - p) * std::min(rel, abs / s);
    }
}

// Places two upright posts beside each crossing of a warp, to hold it at its starting x; wefts get
// none. Post and warp both have radius r and touch at 2r, so a warp in its place, 2.01r from
// either post, feels no push. Once it has drifted 0.1r sideways, it is 1.91r from one post and is
// pushed back by 0.09r.
std::vector<WeaveSolver::VirtualCylinder> getVirtualCylinders(const WeaveSolver::Thread& thread, double cellX,
                                                              double cellY)
{
    std::vector<WeaveSolver::VirtualCylinder> cylinders;
    if (thread.kind == 0 || thread.pts.empty())
        return cylinders;
    const double r = thread.radius;
    const auto wrap = [](double v, double L) {
        // Without a positive cell length the loops below would not end.
        if (L <= 0.0)
            return v;
        while (v < 0.0)
            v += L;
        while (v >= L)
            v -= L;
        return v;
    };
    for (const WeaveSolver::Crossing& c : thread.crossings) {
        const double b = wrap(c.x, cellX);
        const WeaveSolver::Thread& weft = *c.weft;
        // The weft's y is taken where it passes the warp's x, and the warp's height where it
        // passes that y, so the posts follow both threads as they move.
        const double a = wrap(weft.pts[weft.closestPointAlongAxis(b)].y, cellY);
        const double zc = thread.pts[thread.closestPointAlongAxis(a)].z;
        cylinders.push_back({V3(b + 2.01 * r, a, zc - r), V3(b + 2.01 * r, a, zc + r), r});
        cylinders.push_back({V3(b - 2.01 * r, a, zc - r), V3(b - 2.01 * r, a, zc + r), r});
    }
    return cylinders;
}

void WeaveSolver::fixLateralWarpShift(double step)
{
    parallelOverThreads([&](std::size_t j) {
        Thread& t = _threads[j];
        t.shifts.assign(t.pts.size(), V3());
        const std::vector<VirtualCylinder> cylinders = getVirtualCylinders(t, lx, ly);
        for (std::size_t k = 0; k < t.pts.size(); ++k) {
            for (const VirtualCylinder& c : cylinders)
                t.shifts[k] += periodicPenetration(c.p1, c.p2, t.pts[k], c.radius + t.radius) * step;
        }
    });
    // The posts of a warp depend on points of the wefts, so no point may move until all shifts are
    // known.
    for (Thread& t : _threads)
        t.applyAndResetShifts();
}

void WeaveSolver::shiftIntoCell()
{
    // Elements of vector<char> can be written from several threads at once; vector<bool> packs
    // neighbours into shared bits, and such writes would collide.
    std::vector<char> moved(_threads.size(), 0);
    parallelOverThreads([&](std::size_t j) {
        Thread& t = _threads[j];
        V3 shift;
        const double L[2] = {lx, ly};
        for (int axis = 0; axis < 2; ++axis) {
            // A thread moves by a whole period, and only when all its points lie outside on the
            // same side. With lx = 4, x values from -0.3 to -0.1 become 3.7 to 3.9, while a thread
            // with one point at 0.1 stays, since it still reaches into the cell.
            const bool allBelow =
                std::all_of(t.pts.begin(), t.pts.end(), [&](const V3& p) { return p[axis] < 0.0; });
            const bool allAbove =
                std::all_of(t.pts.begin(), t.pts.end(), [&](const V3& p) { return p[axis] >= L[axis]; });
            if (allBelow)
                shift[axis] = L[axis];
            else if (allAbove)
                shift[axis] = -L[axis];
        }
        if (!isZero(shift) && !t.pts.empty()) {
            moved[j] = 1;
            for (V3& p : t.pts)
                p += shift;
        }
    });
    for (char m : moved) {
        if (m)
            logDebug("shifting!\n");
    }
}

double WeaveSolver::minRadius() const
{
    // With no threads at all the result is the largest double, not zero.
    double r = std::numeric_limits<double>::max();
    for (const Thread& t : _threads) {
        if (t.pts.empty())
            throw std::logic_error("WeaveSolver::solve(): Thread has no points!");
        r = std::min(r, t.radius);
    }
    return r;
}

void WeaveSolver::solve(const SolverSettings& settings, SnapshotCallback snapshotCallback)
{
    const double r = minRadius();
    // Segment limits are multiples of r: with r = 0 every iteration would
    // split every segment again, doubling the points without end.
    if (settings.numIterations > 0 && !(r > 0.0))
        throw std::logic_error("WeaveSolver::solve(): every thread needs a positive width!");
    ProgressScope progress(QStringLiteral("Simulating fiber interaction"), std::int64_t(settings.numIterations));
    for (std::uint64_t i = 0; i < settings.numIterations; ++i) {
        // A snapshot is taken before the iteration's steps, so the first one shows the starting
        // layout. The objects are moved into one flat list, with the material ID of each at the
        // same index in ids.
        if (snapshotCallback && settings.writeDebugOutput != 0.0) {
            std::shared_ptr<TADObjects> t = makeTADObjects();
            std::vector<std::unique_ptr<BaseTAD>> objects;
            std::vector<int> ids;
            for (int id = 0; id < 16; ++id) {
                for (auto& o : t->objects[std::size_t(id)]) {
                    objects.push_back(std::move(o));
                    ids.push_back(id);
                }
            }
            snapshotCallback(domainExtent(*t), std::move(objects), std::move(ids));
        }
        if (i % 10 == 0)
            logDebug("WeaveSolver::solve(): iteration %d\n", int(i));
        // Refining and thinning come first because they change the number of points, and the
        // shifts of the later steps are matched to points by index. Both limits scale with the
        // thinnest thread.
        parallelOverThreads([&](std::size_t j) { refineThread(_threads[j], settings.maxSegmentLength * r); });
        parallelOverThreads([&](std::size_t j) { thinThread(_threads[j], settings.minSegmentLength * r); });
        removeCollisions(0.6);
        parallelOverThreads([&](std::size_t j) {
            straightenThread(_threads[j], settings.maxStepSizeRel, 0.5 * r * settings.maxStepSizeAbs);
        });
        // Runs after the collision and straightening steps, since both can carry a warp sideways.
        if (settings.fixLateralWarpShift)
            fixLateralWarpShift(1.0);
        shiftIntoCell();
        ProgressData::instance().setValue(std::int64_t(i) + 1);
        // Checked only after a complete iteration, so a cancelled run still yields a result from a
        // consistent state.
        if (ProgressData::instance().isCancelled())
            break;
    }
    // With zero iterations this is the starting layout. A further call of solve() continues from
    // the present points and appends another result.
    results.push_back(makeTADObjects());
}

std::shared_ptr<TADObjects> WeaveSolver::lastResult() const
{
    // Null until solve() has completed once.
    return results.empty() ? nullptr : results.back();
}

}  // namespace tessaro::Textavo::NewWeave
