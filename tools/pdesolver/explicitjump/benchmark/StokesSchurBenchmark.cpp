// Explicit-jump Stokes solve on a random fibre structure (fixed seed): time
// per Krylov iteration against its roofline and against the FFT Poisson
// solves inside it (a BiCGSTAB iteration applies the operator twice, four
// Poisson solves each), memory per voxel against the estimate, and the
// speed-up of all cores over one.
//
// The roofline of an iteration: the bytes its sweeps must move over the
// triad bandwidth of the same thread count, plus eight bare FFT library
// transform pairs (r2c and c2r, measured plan) of the grid, both measured
// in this run. Cores are pinned by the caller (taskset). An iteration's time
// is the difference of two solves, one with twice the iterations of the
// other, so that the loop's start (its first residual) stays out of it.
//
// Usage: stokesschur_benchmark [edge length, default 256] [iterations, default 8]
//        [threads, default all cores] [phases]
// With "phases" it times one operator application kernel by kernel on the
// given threads instead (see phases() below).
#include "tools/benchmark/Roofline.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/explicitjump/benchmark/FibreStructure.h"
#include "tools/pdesolver/explicitjump/StokesSchurKernels.h"
#include "tools/pdesolver/explicitjump/stokesSchur.h"
#include "tools/pdesolver/solvers/SpectralKernels.h"
#include "tools/pdesolver/s_field.h"

#include <omp.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tessaro::pdesolver {
namespace {

using benchmark::poissonSeconds;
using benchmark::writeTst;

struct Timing
{
    double perIteration = 0.0; // an iteration alone
    double loopPerIteration = 0.0; // the loop's time over its iterations
    double loopSeconds = 0.0;
    double perPoisson = 0.0;
    double perBarePoisson = 0.0;
    double memoryPerVoxel = 0.0;
    double estimatePerVoxel = 0.0;
    double permeability = 0.0;
    int iterations = 0;
    double bytes = 0.0;
};

// Bytes one BiCGSTAB iteration moves at least, from the arrays it reads and
// writes. Per operator application over the N voxels: clearing the three
// force fields (24 N), the divergence (reads three, writes the volume: 32 N),
// the pressure copy (16 N), per axis the pressure gradient less the force
// (24 N) and the velocity copy (16 N): 192 N. Over the n unknowns: the sums,
// the spread (unknown, face, field read and write), clearing y and the rows'
// gather (unknown row read and write, face, field value): 80 n; over the
// wall pairs of the rows (pore, ghost, gap, axis and the ghost value):
// 26 per pair; the identity rows copy (16 per tangential unknown). The
// Krylov loop passes 31 unknown vectors (248 n).
double iterationBytes(const stokesSchur& solver)
{
    double pairs = 0.0, tangentials = 0.0;
    for (int d = 0; d < 3; ++d) {
        pairs += static_cast<double>(solver.nP[static_cast<std::size_t>(d)]);
        tangentials += static_cast<double>(solver.nT[static_cast<std::size_t>(d)]);
    }
    const double voxels = static_cast<double>(solver.N);
    const double unknowns = static_cast<double>(solver.unknownCount());
    return 2.0 * (192.0 * voxels + 80.0 * unknowns + 26.0 * pairs + 16.0 * tangentials) + 248.0 * unknowns;
}

Timing run(const s_field& s, std::uint64_t n, int threads, int iterations)
{
    omp_set_num_threads(threads);
    StokesSchurSetup setup;
    setup.threads = threads;
    setup.solverType = 1;
    setup.voxelLength = 1e-6;
    setup.viscosity = 1e-3;
    setup.density = 1000.0;
    setup.pressureDifference = 1.0;
    StokesRunSettings settings;
    const double u = std::sqrt(1.0 / 0.01 / 1000.0 / static_cast<double>(n));
    settings.nu = 1e-3 / u / 1e-6 / 1000.0;
    settings.force = {0.0, 0.0, 0.01};
    settings.maxIterations = iterations;
    settings.tolerance = 1e-14;
    settings.useMaxIterations = true;
    settings.doNotSaveRestart = true;
    settings.memoryLimitMB = 1000000;
    Timing timing;
    const std::uint64_t before = MemoryTracker::instance().current();
    {
        stokesSchur solver(setup, s);
        solver.solve(s, settings);
        // The Krylov passes alone, without the set-up and the final field.
        timing.iterations = solver.iterations;
        timing.loopPerIteration = solver.runtime / std::max(solver.iterations, 1);
        timing.loopSeconds = solver.runtime;
        timing.permeability = solver.permeability();
        timing.bytes = iterationBytes(solver);
        timing.memoryPerVoxel = static_cast<double>(MemoryTracker::instance().peak() - before)
                                / static_cast<double>(n * n * n);
        timing.estimatePerVoxel = solver.memoryEstimateBytes / static_cast<double>(n * n * n);
    }
    // The loop's time holds its start too (the first residual, one more
    // operator application, and its vectors' first touch): a second solve
    // with twice the iterations leaves the iterations alone.
    {
        settings.maxIterations = 2 * iterations;
        stokesSchur solver(setup, s);
        solver.solve(s, settings);
        const int more = solver.iterations - timing.iterations;
        timing.perIteration = more > 0 ? (solver.runtime - timing.loopSeconds) / more : timing.loopPerIteration;
    }
    timing.perPoisson = poissonSeconds(n, static_cast<unsigned>(threads));
    timing.perBarePoisson = poissonSeconds(n, static_cast<unsigned>(threads), false);
    return timing;
}

// ---- Where one operator application's time goes, kernel by kernel -------
//
// The processor counters are not readable on every machine (a virtual
// machine may expose none), so the limits are measured in software: the
// bandwidth each kernel reaches against the triad of the same thread count,
// and for the face-indexed kernels a model of the caches and the TLB fed
// with the kernel's own addresses in the order it visits them: how many of
// its loads meet a line (or 4 KiB page) used within the reach of the L2,
// the last-level cache (the L2 TLB), or neither. Beside them, the measured
// cost of one load in the same order on a dense field (scan order: one
// plane apart in memory) and of one independent random line load.

struct Phase
{
    std::string name;
    double seconds = 0.0; // per operator application
    double bytes = 0.0; // counted bytes, as the roofline counts them
    double loads = 0.0; // field loads at faces in the model (0: not modelled)
    bool faceIndexed = false; // reads or writes the fields through the face lists
    std::array<double, 3> lineLevel{}; // L2 reach, LLC reach, memory
    std::array<double, 2> pageLevel{}; // within L2 TLB reach, beyond
};

// Reuse model: each access is placed by the number of accesses since its
// line (page) was last used, an upper bound on the distinct lines between.
class ReuseModel
{
public:
    explicit ReuseModel(std::uint64_t elements)
        : m_lines(elements / 8 + 1, -1)
        , m_pages(elements / 512 + 1, -1)
    { }
    void access(std::int64_t element)
    {
        const std::int64_t line = element / 8, page = element / 512;
        const std::int64_t lineGap
            = m_lines[static_cast<std::size_t>(line)] < 0 ? -1 : m_time - m_lines[static_cast<std::size_t>(line)];
        const std::int64_t pageGap
            = m_pages[static_cast<std::size_t>(page)] < 0 ? -1 : m_time - m_pages[static_cast<std::size_t>(page)];
        // 512 KiB of L2 and 32 MiB of L3 in 64-byte lines; 2048 L2 TLB entries.
        if (lineGap >= 0 && lineGap <= 8192)
            ++lineLevel[0];
        else if (lineGap >= 0 && lineGap <= 524288)
            ++lineLevel[1];
        else
            ++lineLevel[2];
        ++pageLevel[pageGap >= 0 && pageGap <= 2048 ? 0 : 1];
        m_lines[static_cast<std::size_t>(line)] = m_time;
        m_pages[static_cast<std::size_t>(page)] = m_time;
        ++m_time;
    }
    std::array<double, 3> lineLevel{};
    std::array<double, 2> pageLevel{};

private:
    std::vector<std::int64_t> m_lines, m_pages;
    std::int64_t m_time = 0;
};

double timeIt(const std::function<void()>& f) { return tessaro::benchmark::bestSeconds(f, 3); }

// Seconds per load of a dense field visited in the lists' scan order
// (x outermost, z innermost), and per load of random distinct lines.
struct Pages
{
    explicit Pages(std::size_t count, bool huge)
        : bytes((count * sizeof(double) + hugePage - 1) / hugePage * hugePage)
        , data(static_cast<double*>(std::aligned_alloc(hugePage, bytes)))
    {
        madvise(data, bytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
        std::fill(data, data + count, 1.0);
    }
    ~Pages() { std::free(data); }
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;
    double& operator[](std::size_t i) { return data[i]; }
    static constexpr std::size_t hugePage = std::size_t(2) << 20;
    std::size_t bytes;
    double* data;
};

// Backs [data, data + bytes) by 2 MiB pages now (the values stay), where the
// kernel can; returns whether it could.
bool collapseIntoHugePages(void* data, std::size_t bytes)
{
    const std::uintptr_t huge = Pages::hugePage;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end <= begin)
        return false;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    constexpr int collapse = 25; // MADV_COLLAPSE, not in every libc's headers
    return madvise(reinterpret_cast<void*>(begin), end - begin, collapse) == 0;
}

std::string anonHugePages()
{
    std::ifstream smaps("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(smaps, line))
        if (line.rfind("AnonHugePages:", 0) == 0)
            return line.substr(14);
    return "?";
}

// With rowLength > n the rows are padded: with n a power of two, planes of
// n * n doubles lie a power of two apart, so a scan-order walk maps every
// load of a z column into the same few cache sets; longer rows spread them.
std::pair<double, double> loadCosts(std::uint64_t n, int threads, bool huge, std::uint64_t rowLength)
{
    const std::int64_t e = static_cast<std::int64_t>(n);
    const std::int64_t row = static_cast<std::int64_t>(rowLength);
    const std::size_t size = rowLength * n * n;
    Pages field(size, huge);
    volatile double sink = 0.0;
    const double scan = timeIt([&] {
        double s = 0.0;
#pragma omp parallel for reduction(+ : s) schedule(static) num_threads(threads)
        for (std::int64_t x = 0; x < e; ++x)
            for (std::int64_t y = 0; y < e; ++y)
                for (std::int64_t z = 0; z < e; ++z)
                    s += field[static_cast<std::size_t>(x + row * (y + e * z))];
        sink = s;
    });
    const std::int64_t lines = static_cast<std::int64_t>(size / 8);
    std::vector<std::int64_t> order(static_cast<std::size_t>(lines));
    for (std::int64_t i = 0; i < lines; ++i)
        order[static_cast<std::size_t>(i)] = i * 8;
    std::mt19937_64 random(72);
    std::shuffle(order.begin(), order.end(), random);
    const double randomLines = timeIt([&] {
        double s = 0.0;
#pragma omp parallel for reduction(+ : s) schedule(static) num_threads(threads)
        for (std::int64_t i = 0; i < lines; ++i)
            s += field[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
        sink = s;
    });
    (void)sink;
    return {scan / static_cast<double>(n * n * n), randomLines / static_cast<double>(lines)};
}

void phases(const s_field& s, std::uint64_t n, int threads)
{
    namespace floors = tessaro::benchmark;
    omp_set_num_threads(threads);
    StokesSchurSetup setup;
    setup.threads = threads;
    setup.solverType = 1;
    setup.voxelLength = 1e-6;
    setup.viscosity = 1e-3;
    setup.density = 1000.0;
    setup.pressureDifference = 1.0;
    StokesRunSettings settings;
    settings.nu = 1.0;
    settings.force = {0.0, 0.0, 0.01};
    settings.maxIterations = 1;
    settings.tolerance = 1e-14;
    settings.useMaxIterations = true;
    settings.doNotSaveRestart = true;
    settings.memoryLimitMB = 1000000;
    stokesSchur solver(setup, s);
    solver.solve(s, settings); // builds the lists, fields and transforms
    FFTVolume& q = *solver.volume;
    const std::uint64_t N = solver.N;
    const double voxels = static_cast<double>(N);
    const std::uint64_t unknowns = solver.unknownCount();
    Vector x(unknowns), y(unknowns);
    for (std::uint64_t i = 0; i < unknowns; ++i)
        *x.at(i) = 1e-3 * std::sin(0.37 * static_cast<double>(i));
    Vector* fields[3] = {&solver.U, &solver.V, &solver.W};
    const kernels::Grid g{static_cast<std::int64_t>(solver.dims[0]), static_cast<std::int64_t>(solver.dims[1]),
                          static_cast<std::int64_t>(solver.dims[2]), static_cast<std::int64_t>(q.px),
                          static_cast<std::int64_t>(q.py)};
    double normals = 0, tangentials = 0, inner = 0, surface = 0, pairs = 0;
    for (int d = 0; d < 3; ++d) {
        normals += static_cast<double>(solver.nN[d]);
        tangentials += static_cast<double>(solver.nT[d]);
        inner += static_cast<double>(solver.innerSurfaceFaces[d].count());
        surface += static_cast<double>(solver.nS[d]);
        pairs += static_cast<double>(solver.nP[d]);
    }
    const double volumeBytes = 8.0 * static_cast<double>(q.px * q.py * q.pz);
    struct Solve
    {
        double poisson = 0.0, poissonBare = 0.0, rowCopies = 0.0;
    };
    std::vector<Solve> solves;
    // ordered: the memory-order spread and rows of the operator in place of
    // the scan-order kernels (the same counted bytes, so the same floors).
    auto measure = [&](bool ordered) {
        solver.memoryOrder = ordered;
        double poisson = 0.0, poissonBare = 0.0, rowCopies = 0.0;
        std::vector<Phase> table;
        auto streaming = [&](const char* name, double bytes, const std::function<void()>& f) {
            Phase p;
            p.name = name;
            p.seconds = timeIt(f);
            p.bytes = bytes;
            table.push_back(p);
        };
        // A face kernel: its time, counted bytes, and the reuse model over the
        // field loads in its order (visit(model) replays them).
        auto faces = [&](const char* name, double bytes, const std::function<void()>& f,
                         const std::function<void(ReuseModel&)>& visit) {
            Phase p;
            p.name = name;
            p.seconds = timeIt(f);
            p.bytes = bytes;
            ReuseModel model(N);
            visit(model);
            p.lineLevel = model.lineLevel;
            p.pageLevel = model.pageLevel;
            p.loads = model.lineLevel[0] + model.lineLevel[1] + model.lineLevel[2];
            p.faceIndexed = true;
            table.push_back(p);
        };
        auto count = [](const FaceList& l) { return static_cast<std::int64_t>(l.count()); };
        auto offsetNormal = [&](int axis) {
            std::uint64_t o = 0;
            for (int e = 0; e < axis; ++e)
                o += solver.nN[static_cast<std::size_t>(e)] + solver.nT[static_cast<std::size_t>(e)];
            return o;
        };
        auto offsetTangential
            = [&](int axis) { return offsetNormal(axis) + solver.nN[static_cast<std::size_t>(axis)]; };

        if (ordered) {
            streaming("memory order: clear and spread", 24.0 * voxels + 32.0 * (normals + tangentials) + 24.0 * inner,
                      [&] { solver.spreadForces(x, true); });
            table.back().faceIndexed = true;
        } else {
        streaming("clear the force fields", 24.0 * voxels, [&] {
            for (Vector* f : fields)
                f->fill(0.0);
        });
        // Index, unknown, field value read and written per face.
        faces(
            "spread: normal faces", 32.0 * normals,
            [&] {
                for (int d = 0; d < 3; ++d)
                    kernels::addShiftedAtFaces(fields[d]->data(), solver.normalFaces[d].entries(),
                                               x.data() + offsetNormal(d), count(solver.normalFaces[d]), 1e-9);
            },
            [&](ReuseModel& m) {
                for (int d = 0; d < 3; ++d)
                    for (std::int64_t i = 0; i < count(solver.normalFaces[d]); ++i)
                        m.access(solver.normalFaces[d].entry(static_cast<std::uint64_t>(i)));
            });
        faces(
            "spread: tangential faces", 32.0 * tangentials,
            [&] {
                for (int d = 0; d < 3; ++d)
                    kernels::addAtFaces(fields[d]->data(), solver.tangentialFaces[d].entries(),
                                        x.data() + offsetTangential(d), count(solver.tangentialFaces[d]));
            },
            [&](ReuseModel& m) {
                for (int d = 0; d < 3; ++d)
                    for (std::int64_t i = 0; i < count(solver.tangentialFaces[d]); ++i)
                        m.access(solver.tangentialFaces[d].entry(static_cast<std::uint64_t>(i)));
            });
        faces(
            "spread: inner surface faces", 24.0 * inner,
            [&] {
                for (int d = 0; d < 3; ++d)
                    kernels::subtractAtFaces(fields[d]->data(), solver.innerSurfaceFaces[d].entries(),
                                             count(solver.innerSurfaceFaces[d]), 1e-9);
            },
            [&](ReuseModel& m) {
                for (int d = 0; d < 3; ++d)
                    for (std::int64_t i = 0; i < count(solver.innerSurfaceFaces[d]); ++i)
                        m.access(solver.innerSurfaceFaces[d].entry(static_cast<std::uint64_t>(i)));
            });
        }
        streaming("clear the rows", 8.0 * static_cast<double>(unknowns), [&] { y.fill(0.0); });
        streaming("identity rows", 16.0 * tangentials, [&] { solver.copyIdentityRows(x, y); });
        streaming("divergence (with padding cleared)", 32.0 * voxels, [&] {
            q.clearPadding();
            kernels::faceDivergence(q.data, g, fields[0]->data(), fields[1]->data(), fields[2]->data(), 1.0, 1.0, 1.0);
        });
        // The Poisson solve: the floor counts the bare library transforms, not
        // bytes; its row copies alone are timed apart.
        poisson = timeIt([&] { q.applyPoisson(true, true); });
        poissonBare = timeIt([&] { q.solveInPlace(); });
        const auto rows = static_cast<std::int64_t>(q.ny);
        rowCopies = timeIt([&] {
#pragma omp parallel num_threads(threads)
            {
                std::vector<double> line(q.px * q.pz);
#pragma omp for schedule(dynamic)
                for (std::int64_t r = 0; r < rows; ++r) {
                    kernels::gatherRow(q.data, line.data(), static_cast<std::int64_t>(q.px),
                                       static_cast<std::int64_t>(q.py), static_cast<std::int64_t>(q.pz), r);
                    kernels::scatterRow(q.data, line.data(), static_cast<std::int64_t>(q.px),
                                        static_cast<std::int64_t>(q.py), static_cast<std::int64_t>(q.pz), r);
                }
            }
        });
        streaming("pressure copy", 16.0 * voxels, [&] { kernels::volumeToField(solver.P.data(), g, q.data); });
        streaming("3 x gradient less force", 3.0 * 24.0 * voxels, [&] {
            for (int d = 0; d < 3; ++d)
                kernels::gradientMinusForce(q.data, g, solver.P.data(), fields[d]->data(), d, 1.0);
        });
        if (ordered) {
            streaming("3 x velocity copy into scan order", 3.0 * 16.0 * voxels, [&] {
                for (int d = 0; d < 3; ++d)
                    kernels::volumeToScanOrder(fields[d]->data(), g, q.data);
            });
        } else {
            streaming("3 x velocity copy", 3.0 * 16.0 * voxels, [&] {
                for (int d = 0; d < 3; ++d)
                    kernels::volumeToField(fields[d]->data(), g, q.data);
            });
        }
        // The rows: reference sum over the surface faces, normal rows, wall pairs.
        if (ordered) {
            Phase p;
            p.name = "scan order: rows (sums, normal, tangential)";
            p.seconds = timeIt([&] {
                for (int d = 0; d < 3; ++d)
                    solver.gatherScanOrderRows(d, fields[d]->data(), y);
            });
            p.bytes = 16.0 * surface + 32.0 * normals + 32.0 * tangentials + 25.0 * pairs;
            p.faceIndexed = true;
            table.push_back(p);
        } else {
        faces(
            "rows: reference sums", 16.0 * surface,
            [&] {
                volatile double sink = 0.0;
                for (int d = 0; d < 3; ++d)
                    sink = sink
                        + kernels::sumAtFaces(fields[d]->data(), solver.surfaceFaces[d].entries(),
                                              count(solver.surfaceFaces[d]));
            },
            [&](ReuseModel& m) {
                for (int d = 0; d < 3; ++d)
                    for (std::int64_t i = 0; i < count(solver.surfaceFaces[d]); ++i)
                        m.access(solver.surfaceFaces[d].entry(static_cast<std::uint64_t>(i)));
            });
        faces(
            "rows: normal faces", 32.0 * normals,
            [&] {
                for (int d = 0; d < 3; ++d)
                    kernels::normalRows(y.data() + offsetNormal(d), fields[d]->data(), solver.normalFaces[d].entries(),
                                        count(solver.normalFaces[d]), 1.0, 1e-9);
            },
            [&](ReuseModel& m) {
                for (int d = 0; d < 3; ++d)
                    for (std::int64_t i = 0; i < count(solver.normalFaces[d]); ++i)
                        m.access(solver.normalFaces[d].entry(static_cast<std::uint64_t>(i)));
            });
        // gatherRows(d) runs the reference sum, the normal and the tangential
        // rows; the tangential share is its time less the two timed above.
        const double gatherAll = timeIt([&] {
            for (int d = 0; d < 3; ++d)
                solver.gatherRows(d, y);
        });
        {
            Phase p;
            p.name = "rows: tangential faces and wall pairs";
            const double before = table[table.size() - 1].seconds + table[table.size() - 2].seconds;
            p.seconds = std::max(gatherAll - before, 0.0);
            // Row: index, row read and write, pore value; pair: pore, ghost and
            // axis entries and the ghost value.
            p.bytes = 32.0 * tangentials + 25.0 * pairs;
            ReuseModel m(N);
            for (int d = 0; d < 3; ++d) {
                std::uint64_t k = 0;
                for (std::uint64_t i = 0; i < solver.nT[d]; ++i) {
                    const std::int64_t a = solver.tangentialFaces[d].entry(i);
                    m.access(a);
                    for (; k < solver.nP[d] && solver.wallPairs[d].pore.entry(k) == a; ++k)
                        m.access(solver.wallPairs[d].ghost.entry(k));
                }
            }
            p.lineLevel = m.lineLevel;
            p.pageLevel = m.pageLevel;
            p.loads = m.lineLevel[0] + m.lineLevel[1] + m.lineLevel[2];
            p.faceIndexed = true;
            table.push_back(p);
        }
        }
        solves.push_back({poisson, poissonBare, rowCopies});
        return table;
    };

    const std::vector<Phase> asAllocated = measure(false);
    const std::vector<Phase> inMemoryOrder = measure(true);
    const std::string pagesBefore = anonHugePages();
    // The same kernels with the fields and the volume on 2 MiB pages.
    bool collapsed = true;
    for (Vector* v : {&solver.U, &solver.V, &solver.W, &solver.P})
        collapsed = collapseIntoHugePages(v->data(), 8 * v->count()) && collapsed;
    collapsed = collapseIntoHugePages(q.data, static_cast<std::size_t>(volumeBytes)) && collapsed;
    const std::string pagesAfter = anonHugePages();
    const std::vector<Phase> onHugePages = measure(true);

    const std::map<int, double> bandwidth = floors::printTriadBandwidths(threads);
    const double triad = bandwidth.at(threads);
    const floors::FftPairTiming pair = floors::fftPairSeconds({n, n, n}, threads);
    const auto [scanLoad, randomLoad] = loadCosts(n, threads, false, n);
    const auto [scanLoadHuge, randomLoadHuge] = loadCosts(n, threads, true, n);
    std::printf("per load on %d thread(s), 4 KiB pages: dense field in scan order %.2f ns, random lines %.2f ns\n",
                threads, 1e9 * scanLoad, 1e9 * randomLoad);
    std::printf("per load on %d thread(s), 2 MiB pages: dense field in scan order %.2f ns, random lines %.2f ns\n",
                threads, 1e9 * scanLoadHuge, 1e9 * randomLoadHuge);
    // The same walk with the rows of the FFT volume (2 (n/2 + 1) doubles).
    const std::uint64_t padded = 2 * (n / 2 + 1);
    const double scanPadded = loadCosts(n, threads, false, padded).first;
    const double scanPaddedHuge = loadCosts(n, threads, true, padded).first;
    std::printf("per load on %d thread(s), rows of %lu: dense field in scan order %.2f ns (4 KiB pages), %.2f ns "
                "(2 MiB pages)\n",
                threads, static_cast<unsigned long>(padded), 1e9 * scanPadded, 1e9 * scanPaddedHuge);
    // The operator's Poisson solve with the measured planner, the deck's
    // setting for speed, on a volume of the same grid; last, since measured
    // planning leaves wisdom that estimated plans of the same problem take.
    const double measuredPoisson = poissonSeconds(n, static_cast<unsigned>(threads), true, false);
    auto print = [&](const std::vector<Phase>& table, const Solve& solve, const std::string& pages, double scanLoad) {
        const double poisson = solve.poisson, poissonBare = solve.poissonBare, rowCopies = solve.rowCopies;
        std::printf(
            "\nOne operator application, %lu^3, %d thread(s), load %s (a BiCGSTAB iteration applies it twice)\n",
            static_cast<unsigned long>(n), threads, floors::loadAverage().c_str());
        std::printf("pages: %s (anonymous huge pages %s); scan-order load cost %.2f ns\n", pages.c_str(),
                    pages == "as allocated" ? pagesBefore.c_str() : pagesAfter.c_str(), 1e9 * scanLoad);
        std::printf(
            "unknowns %lu, faces: normal %.0f, tangential %.0f, inner surface %.0f, surface %.0f, wall pairs %.0f\n",
            static_cast<unsigned long>(unknowns), normals, tangentials, inner, surface, pairs);
        std::printf("triad %.2f GB/s\n", 1e-9 * triad);
        std::printf("%-40s %9s %9s %8s %7s | %10s %6s %6s %6s | %6s %6s | %7s %7s\n", "kernel", "ms", "floor ms",
                    "GB/s", "ratio", "face loads", "L2 %", "LLC %", "mem %", "TLB %", "walk %", "ns/load", "scan x");
        double total = 0.0, floorTotal = 0.0, faceTotal = 0.0, faceFloor = 0.0, faceScanFloor = 0.0;
        for (const Phase& p : table) {
            const double floor = p.bytes / triad;
            total += p.seconds;
            floorTotal += floor;
            std::printf("%-40s %9.2f %9.2f %8.2f %7.2f", p.name.c_str(), 1e3 * p.seconds, 1e3 * floor,
                        1e-9 * p.bytes / p.seconds, p.seconds / floor);
            if (p.faceIndexed) {
                faceTotal += p.seconds;
                faceFloor += floor;
                faceScanFloor += p.loads * scanLoad;
            }
            if (p.loads > 0) {
                std::printf(" | %10.0f %6.1f %6.1f %6.1f | %6.1f %6.1f | %7.2f %7.2f\n", p.loads,
                            100.0 * p.lineLevel[0] / p.loads, 100.0 * p.lineLevel[1] / p.loads,
                            100.0 * p.lineLevel[2] / p.loads, 100.0 * p.pageLevel[0] / p.loads,
                            100.0 * p.pageLevel[1] / p.loads, 1e9 * p.seconds / p.loads,
                            p.seconds / (p.loads * scanLoad));
            } else {
                std::printf("\n");
            }
        }
        std::printf("%-40s %9.2f %9.2f %8s %7.2f\n", "sweeps outside the Poisson solves", 1e3 * total, 1e3 * floorTotal,
                    "", total / floorTotal);
        std::printf("%-40s %9.2f %9.2f %8s %7.2f  (at the dense scan-order load cost: %.2f ms)\n",
                    "  of which face-indexed", 1e3 * faceTotal, 1e3 * faceFloor, "", faceTotal / faceFloor,
                    1e3 * faceScanFloor);
        std::printf("%-40s %9.2f %9.2f %8s %7.2f  (bare r2c+c2r pair %.2f ms, plan %.1f s)\n", "4 x Poisson solve",
                    4e3 * poisson, 4e3 * pair.pairSeconds, "", poisson / pair.pairSeconds, 1e3 * pair.pairSeconds,
                    pair.planSeconds);
        std::printf("%-40s %9.2f %9.2f %8.2f %7.2f  (row gather and scatter, no transforms)\n", "  4 x row copies",
                    4e3 * rowCopies, 4e3 * 2.0 * volumeBytes / triad, 1e-9 * 2.0 * volumeBytes / rowCopies,
                    rowCopies / (2.0 * volumeBytes / triad));
        std::printf("%-40s %9.2f\n", "  4 x Poisson solve without the screens", 4e3 * poissonBare);
        const double application = total + 4.0 * poisson;
        const double applicationFloor = floorTotal + 4.0 * pair.pairSeconds;
        std::printf("%-40s %9.2f %9.2f %8s %7.2f\n", "operator application", 1e3 * application, 1e3 * applicationFloor,
                    "", application / applicationFloor);
        const double measuredApplication = total + 4.0 * measuredPoisson;
        std::printf("%-40s %9.2f %9.2f %8s %7.2f  (measured plans, EstimateForFFTW false: Poisson solve %.2f ms)\n",
                    "operator application, measured plans", 1e3 * measuredApplication, 1e3 * applicationFloor, "",
                    measuredApplication / applicationFloor, 1e3 * measuredPoisson);
    };
    print(asAllocated, solves[0], "as allocated", scanLoad);
    std::printf("\nThe same with the spread in memory order and the rows on the velocity in scan order:");
    print(inMemoryOrder, solves[1], "as allocated", scanLoad);
    std::printf("\nThe ordered kernels with the fields on 2 MiB pages:");
    print(onHugePages, solves[2],
          collapsed ? "fields and volume collapsed into 2 MiB pages" : "collapse refused in part", scanLoadHuge);
}

} // namespace
} // namespace tessaro::pdesolver

int main(int argc, char** argv)
{
    using namespace tessaro::pdesolver;
    const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    const int iterations = argc > 2 ? std::atoi(argv[2]) : 8;
    const int cores = argc > 3 ? std::atoi(argv[3]) : omp_get_num_procs();
    namespace floors = tessaro::benchmark;
    std::printf("stokesSchur benchmark on %lu^3 voxels, load %s\n", static_cast<unsigned long>(n),
                floors::loadAverage().c_str());
    const std::vector<std::uint8_t> voxels = benchmark::fibreStructure(static_cast<std::int64_t>(n));
    const std::string name = (std::filesystem::temp_directory_path() / "stokesschur_benchmark.tst").string();
    writeTst(name, voxels, n);
    s_field s;
    s.read(name, 0);
    std::filesystem::remove(name);
    if (argc > 4 && std::string(argv[4]) == "phases") {
        phases(s, n, cores);
        return 0;
    }
    const Timing one = run(s, n, 1, iterations);
    const Timing all = run(s, n, cores, iterations);
    std::pair<double, double> plainCheck;
    // The same iterations on one thread with the plain loops in place of the
    // ordered lists: the answer must not move. Before the floors: their
    // measured plans leave wisdom that the solver's plans would then take.
    {
        omp_set_num_threads(1);
        StokesSchurSetup setup;
        setup.threads = 1;
        setup.solverType = 1;
        setup.voxelLength = 1e-6;
        setup.viscosity = 1e-3;
        setup.density = 1000.0;
        setup.pressureDifference = 1.0;
        StokesRunSettings settings;
        settings.nu = 1e-3 / std::sqrt(1.0 / 0.01 / 1000.0 / static_cast<double>(n)) / 1e-6 / 1000.0;
        settings.force = {0.0, 0.0, 0.01};
        settings.maxIterations = iterations;
        settings.tolerance = 1e-14;
        settings.useMaxIterations = true;
        settings.doNotSaveRestart = true;
        settings.memoryLimitMB = 1000000;
        stokesSchur plain(setup, s);
        plain.memoryOrder = false;
        plain.solve(s, settings);
        const double k = plain.permeability();
        plainCheck = {k, std::fabs(k - one.permeability) / std::fabs(k)};
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // The floors after the solves: their arrays would otherwise set the peak.
    const std::map<int, double> bandwidth = floors::printTriadBandwidths(cores);
    std::map<int, floors::FftPairTiming> fft;
    for (int t : {1, cores}) {
        fft[t] = floors::fftPairSeconds({n, n, n}, t);
        std::printf("%-34s %9.4f s  threads %2d  (planning %.1f s)  load %s\n", "FFT r2c+c2r pair", fft[t].pairSeconds,
                    t, fft[t].planSeconds, floors::loadAverage().c_str());
    }
    std::printf("bytes per iteration %.3g (%.1f per voxel)\n", all.bytes, all.bytes / static_cast<double>(n * n * n));
    for (const auto& [t, timing] : {std::pair{1, one}, std::pair{cores, all}}) {
        const double floor = timing.bytes / bandwidth.at(t) + 8.0 * fft[t].pairSeconds;
        floors::printAgainstFloor("iteration against roofline", timing.perIteration, floor, t);
    }
    std::printf("stokesSchur benchmark on %lu^3 voxels, %d iterations\n", static_cast<unsigned long>(n),
                all.iterations);
    for (const auto& [label, t] : {std::pair{"1 thread", one}, std::pair{"all threads", all}}) {
        std::printf("%-12s: %.4f s per Krylov iteration, %.4f s per Poisson solve, ratio %.2f "
                    "(iteration / eight Poisson solves)\n",
                    label, t.perIteration, t.perPoisson, t.perIteration / (8.0 * t.perPoisson));
        std::printf("%-12s: %.4f s per iteration with the loop's start shared out over %d\n", label, t.loopPerIteration,
                    t.iterations);
        std::printf("%-12s: %.4f s per Poisson solve without the NaN screens\n", label, t.perBarePoisson);
    }
    std::printf("cores %d: speed-up %.2f\n", cores, one.perIteration / all.perIteration);
    std::printf("tracked memory %.1f B/voxel, estimate %.1f B/voxel (%.1f %%), peak RSS %.1f B/voxel\n",
                all.memoryPerVoxel, all.estimatePerVoxel, 100.0 * all.memoryPerVoxel / all.estimatePerVoxel,
                static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(n * n * n));
    std::printf("permeability after the iterations %.6e (1 thread) %.6e (all)\n", one.permeability,
                all.permeability);
    std::printf("permeability on 1 thread %.17g (ordered lists) %.17g (plain loops): %s, relative difference %.2g\n",
                one.permeability, plainCheck.first, plainCheck.first == one.permeability ? "bit-identical" : "different",
                plainCheck.second);
    return 0;
}
