#pragma once

#include "core/settings/Vec3.h"
#include "generators/weaves/layered/ModelRecords.h"
#include "generators/weaves/layered/TADObjects.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace tessaro::Textavo::NewWeave {

class BindingModel;

// Receives the domain extent, the objects (taken over) and their material IDs.
using SnapshotCallback =
    std::function<void(Vec3<double>, std::vector<std::unique_ptr<BaseTAD>>, std::vector<int>)>;

// Turns one period cell of a layered weave into relaxed thread centre-lines.
// The constructor builds every weft straight along x from one point and every
// warp with one point per binding-matrix row at the level the matrix gives;
// solve() then resamples, pushes threads out of each other, straightens them,
// optionally holds the warps sideways at their crossings and moves threads
// that left the cell back by one period, a fixed number of times, and
// converts the threads into circular GeneralFiberTADs.
//
// Threads are closed periodic polylines: the closing segment runs from the
// last point to the first point plus the period of the thread's axis (Lx for
// a weft, Ly for a warp). Every parallel step writes only its own thread's
// records and reads the positions of the step's start, and each point sums
// its pushes in a fixed order, so the result is bitwise the same for any
// thread count. Collision search is exhaustive over the thread pairs, with
// bounding boxes that skip pairs and segments farther than the contact
// distance. Lengths in metres.
class WeaveSolver
{
public:
    using V3 = Vec3<double>;

    struct Thread;

    struct Crossing
    {
        // The warp's x at that row as built.
        double x = 0.0;
        // The weft in the solver's thread list (not owned; the list does not
        // grow after construction).
        const Thread* weft = nullptr;
    };

    struct Thread
    {
        double radius = 0.0;
        // radius - overlap / 2: contact distances sum these.
        double effectiveRadius = 0.0;
        // 0 weft (axis x), 1 warp (axis y).
        std::int64_t kind = 0;
        std::int32_t row = -1;
        std::int32_t layer = -1;
        std::vector<V3> pts;
        std::vector<V3> shifts;
        // Weft: the shot's material index; warp: that + 4. ID = this + 1.
        std::int64_t materialNumber = 0;
        std::vector<Crossing> crossings;

        int axis() const { return kind == 0 ? 0 : 1; }
        void applyAndResetShifts();
        // The point nearest the value along the thread axis, without wrap.
        std::size_t closestPointAlongAxis(double value) const;
    };

    struct VirtualCylinder
    {
        V3 p1;
        V3 p2;
        double radius = 0.0;
    };

    explicit WeaveSolver(const BindingModel& model);
    virtual ~WeaveSolver();
    WeaveSolver(const WeaveSolver&) = delete;
    WeaveSolver& operator=(const WeaveSolver&) = delete;

    // The thread count of the parallel loops; the preferences' count unless set.
    void setThreadCount(int count);

    void solve(const SolverSettings& settings, SnapshotCallback snapshotCallback);

    std::shared_ptr<TADObjects> lastResult() const;
    // (cellsInWeftDir Lx, cellsInWarpDir Ly, zMax of the result).
    V3 domainExtent(const TADObjects& result) const;
    V3 domainExtent() const;

    const std::vector<Thread>& threads() const { return _threads; }
    double cellLengthX() const { return lx; }
    double cellLengthY() const { return ly; }

    // Output (the conversion of the threads into fibre objects).
    std::shared_ptr<TADObjects> makeTADObjects() const;
    std::vector<Thread> makeOutputThreads() const;
    std::vector<Thread> periodicCopies(const Thread& thread, std::uint64_t count) const;
    Thread extendPeriodically(const Thread& thread, std::uint64_t count) const;

    // Steps of one iteration, exposed for their tests.
    V3 periodVector(int axis) const;
    V3 periodicPenetration(const V3& a, const V3& b, const V3& p, double d) const;
    void refineThread(Thread& thread, double limit) const;
    void thinThread(Thread& thread, double limit) const;
    void removeCollisions(double step);
    void straightenThread(Thread& thread, double rel, double abs) const;
    // The orthogonal projection of p on the line through a and b; p itself
    // when p lies on it or a = b.
    static V3 projectOntoLine(const V3& a, const V3& b, const V3& p);
    void fixLateralWarpShift(double step);
    void shiftIntoCell();
    double minRadius() const;

    // Test access to the threads' geometry.
    std::vector<Thread>& mutableThreads() { return _threads; }

private:
    void initPeriodicOffsets();
    void addWeftThreads(const BindingModel& model);
    void addWeftThread(double radius, std::uint64_t materialIndex, std::uint64_t row, double fraction,
                       std::uint64_t layer);
    void addWarpThreads(const BindingModel& model);
    void addWarpThread(double radius, std::uint64_t materialIndex, const std::vector<std::uint64_t>& stackIndices,
                       const std::vector<double>& fractions, const std::vector<std::uint64_t>& positions);
    // Runs body(i) for every thread in a static round-robin schedule (the
    // warps, listed last, cost about twice a weft: contiguous chunks would
    // leave them to the last workers); rethrows the first exception after
    // the loop.
    void parallelOverThreads(const std::function<void(std::size_t)>& body);

    std::uint64_t _nRows = 0;
    std::uint64_t columnCount = 0;
    double rowSpacing = 0.0;
    double stackSpacing = 0.0;
    // (weft layer, row) -> fractional row offset of the weft there.
    std::map<std::pair<std::uint64_t, std::uint64_t>, double> weftOffsets;
    std::vector<double> levels;
    std::vector<Thread> _threads;
    double warpWeight = 0.5;
    std::array<V3, 7> periodicOffsets{};
    std::vector<std::shared_ptr<TADObjects>> results;
    std::uint64_t cellsInWeftDir = 1;
    std::uint64_t cellsInWarpDir = 1;
    double overlap = 0.0;
    double lx = 0.0;
    double ly = 0.0;
    int threadCount = 1;
};

// The displacement that moves p out of distance d of segment ab; zero when
// p's foot lies outside the segment, when p is farther than d, on the axis
// itself or when the segment has no length (no direction to push in).
Vec3<double> segmentPenetration(const Vec3<double>& a, const Vec3<double>& b, const Vec3<double>& p, double d);
// The guide cylinders of a warp in the cell (cellX, cellY): two upright
// segments of height 2 r per crossing, 2.01 r either side of the warp's x as
// built, at the weft's current y and the warp's current height there. A weft
// has none.
std::vector<WeaveSolver::VirtualCylinder> getVirtualCylinders(const WeaveSolver::Thread& thread, double cellX,
                                                              double cellY);

}  // namespace tessaro::Textavo::NewWeave
