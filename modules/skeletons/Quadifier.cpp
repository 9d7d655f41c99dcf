/*
 * Turns a voxel grid into face quads, one slice at a time, on several threads. Workers draw slice
 * numbers from a shared atomic counter and write each slice's quads into that slice's own slot, so
 * neither step takes a lock. For each of a slice's two directions a worker masks the exposed
 * faces, sweeps the mask and its transpose, and keeps one of the two results. Once all workers
 * have been waited for, the slots are appended to the caller's lists in slice order.
 */
#include "modules/skeletons/Quadifier.h"

#include "core/TSUtilityLib/ProgressData.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/grid/VG.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tessaro {

namespace {

constexpr unsigned char NoFace = 255;

// Greedy sweep of a rows x columns mask; emits (row0, row1, col0, col1) in
// corner units. The mask is consumed.
template <typename Output>
void sweep(std::vector<unsigned char>& mask, int rows, int columns, bool merge, Output output)
{
    // With merging, two full rows "m m m" give one call (m, 0, 2, 0, 3), while "m m m" above "m m
    // ." gives (m, 0, 1, 0, 3) and then (m, 1, 2, 0, 2).
    for (int i = 0; i < rows; ++i) {
        int j = 0;
        while (j < columns) {
            const unsigned char m = mask[static_cast<std::size_t>(i) * columns + j];
            if (m == NoFace) {
                ++j;
                continue;
            }
            const int j0 = j;
            int j1 = j0 + 1;
            int h = 1;
            if (merge) {
                while (j1 < columns && mask[static_cast<std::size_t>(i) * columns + j1] == m)
                    ++j1;
                // A further row joins only if all its cells from j0 to j1 - 1 hold m, so the test
                // finishes before a cell is cleared and a failing row stays whole for its own
                // turn.
                for (int next = i + 1; next < rows; ++next) {
                    unsigned char* row = mask.data() + static_cast<std::size_t>(next) * columns;
                    bool equal = true;
                    for (int k = j0; k < j1 && equal; ++k)
                        equal = row[k] == m;
                    if (!equal)
                        break;
                    // Otherwise the outer loop would emit these cells again. The rectangle's first
                    // row needs no clearing, because j jumps to j1.
                    for (int k = j0; k < j1; ++k)
                        row[k] = NoFace;
                    ++h;
                }
            }
            output(m, i, i + h, j0, j1);
            j = j1;
        }
    }
}

// The slices of one axis in the unit order: x first, then y, then z.
struct AxisRange
{
    int first;
    int count;
};

// With nx = 4, ny = 3 and nz = 2, axis 1 covers slices 4 to 6 and axis 2 covers 7 and 8.
// Worker::run() decodes the same numbering, so the two have to change together.
AxisRange axisRange(int axis, int nx, int ny, int nz)
{
    return axis == 0 ? AxisRange{0, nx} : axis == 1 ? AxisRange{nx, ny} : AxisRange{nx + ny, nz};
}

// Appends every slice's part of list i to out[i], in slice order. Each
// output list is filled by one thread, lists spread largest first over the
// threads, so the join neither runs serially nor copies a list twice.
void joinTables(QuadTable& out, const std::vector<Quadifier::SliceQuads>& slices, int nx, int ny, int nz,
                int threadCount)
{
    const std::size_t lists = out.size();
    // Direction d is part 0 of its slices when it points down its axis.
    const auto segment = [](int direction, int material) {
        // Direction 3 with material 5 gives 5, direction 2 with material 5 gives 21. The parts
        // must match those run() passes to meshSlice().
        return static_cast<std::size_t>((direction % 2 == 1 ? 0 : 1) * QuadMaterials + material);
    };
    std::vector<std::size_t> totals(lists, 0);
    for (std::size_t i = 0; i < lists; ++i) {
        const int d = static_cast<int>(i) / QuadMaterials;
        const std::size_t k = segment(d, static_cast<int>(i) % QuadMaterials);
        const AxisRange range = axisRange(d / 2, nx, ny, nz);
        for (int s = range.first; s < range.first + range.count; ++s)
            totals[i] += slices[static_cast<std::size_t>(s)].begin[k + 1] - slices[static_cast<std::size_t>(s)].begin[k];
    }
    const auto joinList = [&](std::size_t i) {
        const int d = static_cast<int>(i) / QuadMaterials;
        const std::size_t k = segment(d, static_cast<int>(i) % QuadMaterials);
        const AxisRange range = axisRange(d / 2, nx, ny, nz);
        std::vector<Quad>& target = out[i];
        target.reserve(target.size() + totals[i]);
        for (int s = range.first; s < range.first + range.count; ++s) {
            const Quadifier::SliceQuads& slice = slices[static_cast<std::size_t>(s)];
            target.insert(target.end(), slice.quads.begin() + static_cast<std::ptrdiff_t>(slice.begin[k]),
                          slice.quads.begin() + static_cast<std::ptrdiff_t>(slice.begin[k + 1]));
        }
    };
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < lists; ++i)
        if (totals[i] > 0)
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return totals[a] > totals[b]; });
    // No more threads than non-empty lists. Without quads this is 0, and the branch below returns
    // before share[0] is touched.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(std::max(threadCount, 1)), order.size());
    if (threads <= 1) {
        for (std::size_t i : order)
            joinList(i);
        return;
    }
    std::vector<std::vector<std::size_t>> share(threads);
    std::vector<std::size_t> load(threads, 0);
    // Each list goes to the thread with the smallest load so far. Totals 9, 5, 4, 3 on two
    // threads: 9 to the first, 5 and 4 to the second, then 3 to the first on the tie, ending at 12
    // and 9.
    for (std::size_t i : order) {
        const auto least = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
        share[least].push_back(i);
        load[least] += totals[i];
    }
    std::vector<std::unique_ptr<QThread>> joiners;
    for (std::size_t k = 1; k < threads; ++k) {
        joiners.emplace_back(QThread::create([&share, &joinList, k] {
            for (std::size_t i : share[k])
                joinList(i);
        }));
        joiners.back()->start();
    }
    for (std::size_t i : share[0])
        joinList(i);
    for (auto& joiner : joiners)
        joiner->wait();
}

}  // namespace

Quadifier::Quadifier(const VG& vg, bool merge, int threads)
    : m_vg(vg), m_merge(merge), m_threads(threads >= 1 ? threads : getNumberOfThreads())
{
    // quadify() divides by this count and needs at least one worker, whatever getNumberOfThreads()
    // returns.
    if (m_threads < 1)
        m_threads = 1;
}

void Quadifier::quadify(QuadTable& out)
{
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Constructing surface mesh"), 1000);
    const int t = m_threads;
    const int units = m_vg.nx() + m_vg.ny() + m_vg.nz();
    // Sized before a worker starts and not resized afterwards, because the workers hold a
    // reference and write its elements without a lock.
    std::vector<SliceQuads> slices(static_cast<std::size_t>(std::max(units, 0)));
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::vector<std::unique_ptr<Worker>> workers;
    workers.reserve(static_cast<std::size_t>(t));
    for (int k = 0; k < t; ++k) {
        workers.push_back(std::make_unique<Worker>(m_vg, m_merge, slices, next, done));
        workers.back()->start(QThread::InheritPriority);
    }
    // Milliseconds per worker, so that a whole round of waits takes at most about a quarter of a
    // second: 4 threads wait 62 ms each, 248 ms together.
    const unsigned long timeout = static_cast<unsigned long>(250 / t);
    bool running = true;
    while (running) {
        running = false;
        for (auto& worker : workers)
            if (!worker->wait(QDeadlineTimer(timeout)))
                running = true;
        if (units > 0)
            progress.setValue(static_cast<std::int64_t>(done.load()) * 1000 / units);
    }
    workers.clear();
    joinTables(out, slices, m_vg.nx(), m_vg.ny(), m_vg.nz(), t);
    progress.finish();
    progress.pop();
}

Quadifier::Worker::Worker(const VG& vg, bool merge, std::vector<SliceQuads>& slices, std::atomic<int>& next,
                          std::atomic<int>& done)
    : m_vg(vg), m_nx(vg.nx()), m_ny(vg.ny()), m_nz(vg.nz()), m_merge(merge), m_slices(slices), m_next(next),
      m_done(done)
{
}

Quadifier::Worker::~Worker()
{
    // Waits while the masks and scratch lists still exist. The base destructor runs only after
    // they are gone, and a QThread must not be destroyed while it is running.
    wait();
}

void Quadifier::Worker::run()
{
    const int units = static_cast<int>(m_slices.size());
    for (int unit = m_next.fetch_add(1); unit < units; unit = m_next.fetch_add(1)) {
        const int axis = unit < m_nx ? 0 : unit < m_nx + m_ny ? 1 : 2;
        // With nx = 4 and ny = 3, unit 5 is slice 1 of the y axis.
        const int slice = unit - (axis == 0 ? 0 : axis == 1 ? m_nx : m_nx + m_ny);
        SliceQuads& out = m_slices[static_cast<std::size_t>(unit)];
        // The minus face first, as the lists have always been filled.
        meshSlice(2 * axis + 1, slice, out, 0);
        // Has to follow part 0: the offsets in begin count the quads already in the block, so part
        // 1 starts where part 0 ended.
        meshSlice(2 * axis, slice, out, 1);
        m_done.fetch_add(1, std::memory_order_relaxed);
    }
}

void Quadifier::Worker::meshSlice(int direction, int slice, SliceQuads& out, int part)
{
    const int normal = direction / 2;
    const bool plus = direction % 2 == 0;
    // In-plane axes u, w: (y, z) for x, (x, z) for y, (x, y) for z.
    const int uAxis = normal == 0 ? 1 : 0;
    const int wAxis = normal == 2 ? 1 : 2;
    const int extent[3] = {m_nx, m_ny, m_nz};
    const int nu = extent[uAxis];
    const int nw = extent[wAxis];
    const int neighbour = plus ? slice + 1 : slice - 1;
    // Beyond the grid there is no voxel to compare with. NoFace then stands in for the neighbour
    // and differs from each material that has a list, so the face is kept.
    const bool border = neighbour < 0 || neighbour >= extent[normal];

    // Mask of scan A: rows along w, columns along u.
    std::vector<unsigned char>& maskA = m_maskA;
    maskA.resize(static_cast<std::size_t>(nu) * nw);
    int p[3];
    int q[3];
    p[normal] = slice;
    q[normal] = neighbour;
    for (int w = 0; w < nw; ++w)
        for (int u = 0; u < nu; ++u) {
            p[uAxis] = q[uAxis] = u;
            p[wAxis] = q[wAxis] = w;
            const unsigned char own = m_vg.get(p[0], p[1], p[2]);
            const unsigned char other = border ? NoFace : m_vg.get(q[0], q[1], q[2]);
            // The face goes to the voxel of this slice; the neighbour's face on the same plane
            // comes from the opposite direction. A boundary between materials 0 and 3 thus appears
            // once in a list of each.
            maskA[static_cast<std::size_t>(w) * nu + u] = own != other ? own : NoFace;
        }
    std::vector<unsigned char>& maskB = m_maskB;
    // Transposed before the first sweep, which overwrites cells of maskA.
    maskB.resize(maskA.size());
    for (int w = 0; w < nw; ++w)
        for (int u = 0; u < nu; ++u)
            maskB[static_cast<std::size_t>(u) * nw + w] = maskA[static_cast<std::size_t>(w) * nu + u];

    const auto plane = static_cast<std::uint16_t>(plus ? slice + 1 : slice);
    // Plus group: +x, -y, +z; the others mirror the corner order.
    const bool plusGroup = direction == 0 || direction == 3 || direction == 4;
    const auto corner = [&](Quad& quad, int k, int u, int w) {
        std::uint16_t c[3];
        c[normal] = plane;
        c[uAxis] = static_cast<std::uint16_t>(u);
        c[wAxis] = static_cast<std::uint16_t>(w);
        setQuadCorner(quad, k, c[0], c[1], c[2]);
    };
    // The cross product of u and w points along +x, -y and +z for the three axes. Corners running
    // counter-clockwise in (u, w) therefore face those directions, and the other three need the
    // reverse. The two scans differ only in the starting corner.
    const auto emitQuad = [&](QuadTable& table, unsigned char m, int u0, int u1, int w0, int w1, bool scanA) {
        Quad quad;
        if (plusGroup && scanA) {
            corner(quad, 0, u0, w1), corner(quad, 1, u0, w0), corner(quad, 2, u1, w0), corner(quad, 3, u1, w1);
        } else if (plusGroup) {
            corner(quad, 0, u1, w0), corner(quad, 1, u1, w1), corner(quad, 2, u0, w1), corner(quad, 3, u0, w0);
        } else if (scanA) {
            corner(quad, 0, u0, w1), corner(quad, 1, u1, w1), corner(quad, 2, u1, w0), corner(quad, 3, u0, w0);
        } else {
            corner(quad, 0, u1, w0), corner(quad, 1, u0, w0), corner(quad, 2, u0, w1), corner(quad, 3, u1, w1);
        }
        addQuad(table, quad, direction, m);
    };

    // Emptied, not released: the scratch lists keep their storage.
    QuadTable& a = m_scanA;
    QuadTable& b = m_scanB;
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i].clear();
        b[i].clear();
    }
    sweep(maskA, nw, nu, m_merge, [&](unsigned char m, int r0, int r1, int c0, int c1) {
        emitQuad(a, m, c0, c1, r0, r1, true);
    });
    sweep(maskB, nu, nw, m_merge, [&](unsigned char m, int r0, int r1, int c0, int c1) {
        emitQuad(b, m, r0, r1, c0, c1, false);
    });
    // Only this direction's lists are filled, so the total counts compare the two sweeps. A tie
    // takes b, as happens for every slice without merging, where both sweeps give one quad per
    // face.
    const QuadTable& best = countQuads(a) < countQuads(b) ? a : b;
    std::size_t count = 0;
    for (int m = 0; m < QuadMaterials; ++m)
        count += best[static_cast<std::size_t>(direction) * QuadMaterials + m].size();
    out.quads.reserve(out.quads.size() + count);
    for (int m = 0; m < QuadMaterials; ++m) {
        const std::vector<Quad>& list = best[static_cast<std::size_t>(direction) * QuadMaterials + m];
        out.begin[static_cast<std::size_t>(part * QuadMaterials + m)] = out.quads.size();
        out.quads.insert(out.quads.end(), list.begin(), list.end());
    }
    // Closes the last list of this part. For part 0 this is begin[16], which part 1 writes again
    // with the same value; for part 1 it is begin[32], the final entry.
    out.begin[static_cast<std::size_t>((part + 1) * QuadMaterials)] = out.quads.size();
}

}  // namespace tessaro
