/*
 * Measures what the machine can reach on memory traffic and bare FFTs, and prints kernel times
 * beside a floor the caller supplies. Both measurements go through bestSeconds, while page
 * placement and FFT planning stay outside the timed calls. The triad takes its array size from the
 * cache size in sysfs, so the data cannot simply stay in cache. The FFT timing changes
 * process-wide planner and OpenMP settings and puts the thread counts back before it returns.
 */
#include "tools/benchmark/Roofline.h"

#include <fftw3.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tessaro::benchmark {

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    // The chained read fails as a whole when the file is missing or holds fewer than three fields,
    // so no partial text gets out.
    if (!(in >> one >> five >> fifteen))
        return "?";
    return one + " " + five + " " + fifteen;
}

double bestSeconds(const std::function<void()>& f, int repeats)
{
    double best = 1e300;
    // A repeat count of zero or less still runs f once, so the start value of 1e300 is always
    // replaced.
    for (int r = 0; r < std::max(repeats, 1); ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

std::uint64_t lastLevelCacheBytes()
{
    std::uint64_t largest = 0;
    // A missing index is skipped rather than ending the search, and the largest size wins whatever
    // its position.
    for (int index = 0; index < 16; ++index) {
        std::ifstream in("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size");
        if (!in)
            continue;
        // "32768K", "8M" or a plain byte count.
        std::uint64_t value = 0;
        // Stays 0 when no suffix follows the number, which selects scale 1 below; "32768K" gives
        // 32768 * 1024 = 33554432 bytes.
        char unit = 0;
        if (!(in >> value))
            continue;
        in >> unit;
        const std::uint64_t scale = unit == 'K' ? 1024u : unit == 'M' ? 1024u * 1024u : unit == 'G' ? 1024u * 1024u * 1024u : 1u;
        largest = std::max(largest, value * scale);
    }
    return largest > 0 ? largest : std::uint64_t(32) << 20;
}

double triadBandwidth(int threads)
{
    threads = std::max(threads, 1);
    // A 32 MiB cache gives 128 MiB an array, or 16777216 doubles; below a 16 MiB cache the 64 MiB
    // minimum takes over.
    const std::uint64_t bytes = std::max<std::uint64_t>(4 * lastLevelCacheBytes(), std::uint64_t(64) << 20);
    const auto count = static_cast<std::int64_t>(bytes / sizeof(double));
    // Uninitialised storage: the first touch below, by the team that runs
    // the triad, places the pages.
    const std::unique_ptr<double[]> a(new double[static_cast<std::size_t>(count)]);
    const std::unique_ptr<double[]> b(new double[static_cast<std::size_t>(count)]);
    const std::unique_ptr<double[]> c(new double[static_cast<std::size_t>(count)]);
    double* pa = a.get();
    double* pb = b.get();
    double* pc = c.get();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (std::int64_t i = 0; i < count; ++i) {
        pa[i] = 0.0;
        pb[i] = 1.0;
        pc[i] = 2.0;
    }
    // The triad repeats the static schedule and thread count of the filling loop, so each thread
    // works on the pages it touched first.
    const double t = bestSeconds(
        [&] {
#pragma omp parallel for schedule(static) num_threads(threads)
            for (std::int64_t i = 0; i < count; ++i)
                pa[i] = pb[i] + 0.5 * pc[i];
        },
        10);
    return 32.0 * static_cast<double>(count) / t;
}

std::map<int, double> printTriadBandwidths(int threads)
{
    // No count appears twice: 16 threads give 1, 8, 16, while 8 threads give 1, 8 and 1 thread
    // gives 1 alone.
    std::vector<int> counts{1};
    if (threads > 8)
        counts.push_back(8);
    if (threads > 1)
        counts.push_back(threads);
    std::map<int, double> bandwidths;
    for (int t : counts) {
        const double bandwidth = triadBandwidth(t);
        bandwidths[t] = bandwidth;
        // The array size is worked out again with the formula of triadBandwidth, so the two must
        // change together.
        std::printf("%-34s %9.2f GB/s  threads %2d  (3 arrays of %llu MB, 32 B an element)  load %s\n",
                    "triad bandwidth", 1e-9 * bandwidth, t,
                    static_cast<unsigned long long>(std::max<std::uint64_t>(4 * lastLevelCacheBytes(), 64u << 20) >> 20),
                    loadAverage().c_str());
    }
    return bandwidths;
}

FftPairTiming fftPairSeconds(const std::array<std::uint64_t, 3>& extents, int threads, int components,
                             double planningSeconds, bool estimate)
{
    const auto n0 = static_cast<std::int64_t>(extents[0]);
    const auto n1 = static_cast<std::int64_t>(extents[1]);
    const auto n2 = static_cast<std::int64_t>(extents[2]);
    const std::int64_t c = std::max(components, 1);
    // A real row of n2 points becomes n2/2 + 1 complex values: n2 = 64 gives 33, so the in-place
    // row takes 66 doubles, two of them padding.
    const std::int64_t half = n2 / 2 + 1;
    const auto doubles = static_cast<std::size_t>(n0 * n1 * 2 * half * c);
    const auto release = [](double* p) { fftw_free(p); };
    std::unique_ptr<double, decltype(release)> data(static_cast<double*>(fftw_malloc(doubles * sizeof(double))),
                                                    release);
    FftPairTiming timing;
    if (!data || doubles == 0)
        return timing;
    // Thread set-up is process-wide and counted by the library; planning
    // here never ends the threads of a solver's own plans.
    fftw_init_threads();
    const int callersThreads = fftw_planner_nthreads();
    fftw_plan_with_nthreads(std::max(threads, 1));
    // The library's OpenMP loops take their team from the caller's thread
    // count, not from the plan's: a caller left at one thread would time a
    // many-thread plan on one, a floor above the kernels it bounds.
    const int callersTeam = omp_get_max_threads();
    omp_set_num_threads(std::max(threads, 1));
    fftw_set_timelimit(planningSeconds);
    double* p = data.get();
    auto* spectrum = reinterpret_cast<fftw_complex*>(p);
    // The solvers' layout: components innermost, real strides in doubles,
    // complex strides in complex values.
    const std::int64_t lengths[3] = {n0, n1, n2};
    // With c = 1 and n1 = n2 = 4, half is 3: the real strides are 24, 6, 1 and the complex ones
    // 12, 3, 1.
    const std::int64_t realStrides[3] = {c * n1 * 2 * half, c * 2 * half, c};
    const std::int64_t complexStrides[3] = {c * n1 * half, c * half, c};
    fftw_iodim64 real[3], complex[3];
    for (int a = 0; a < 3; ++a) {
        // Each entry is length, input stride, output stride, so the backward plan swaps the
        // strides. Its last length stays n2, not half, because FFTW takes the logical size in both
        // directions.
        real[a] = {lengths[a], realStrides[a], complexStrides[a]};
        complex[a] = {lengths[a], complexStrides[a], realStrides[a]};
    }
    const fftw_iodim64 howMany{c, 1, 1};
    const auto t0 = std::chrono::steady_clock::now();
    const unsigned planner = estimate ? FFTW_ESTIMATE : FFTW_MEASURE;
    // The estimating planner splits a loop of one transform among the
    // threads instead of the transform: a single component goes without
    // the loop there.
    const int loops = estimate && c == 1 ? 0 : 1;
    fftw_plan forward = fftw_plan_guru64_dft_r2c(3, real, loops, &howMany, p, spectrum, planner);
    fftw_plan backward = fftw_plan_guru64_dft_c2r(3, complex, loops, &howMany, spectrum, p, planner);
    timing.planSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fftw_set_timelimit(FFTW_NO_TIMELIMIT);
#pragma omp parallel for schedule(static) num_threads(threads)
    // Filled only after planning, since the measuring planner overwrites the arrays.
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(doubles); ++i)
        p[i] = 1e-3 * static_cast<double>(i % 1013);
    // FFTW does not normalise, so each pair scales the data by n0 n1 n2. Five pairs at 256^3
    // points give a factor of 2^120, about 1.3e36, well within a double.
    if (forward != nullptr && backward != nullptr)
        timing.pairSeconds = bestSeconds([&] {
            fftw_execute(forward);
            fftw_execute(backward);
        });
    if (forward != nullptr)
        fftw_destroy_plan(forward);
    if (backward != nullptr)
        fftw_destroy_plan(backward);
    // Both thread counts are global state, so a caller's later plans and parallel loops depend on
    // this restore.
    fftw_plan_with_nthreads(callersThreads);
    omp_set_num_threads(callersTeam);
    return timing;
}

void printAgainstFloor(const char* label, double seconds, double floorSeconds, int threads)
{
    std::printf("%-34s %9.4f s  floor %9.4f s  ratio %5.2f  threads %2d  load %s\n", label, seconds, floorSeconds,
                floorSeconds > 0.0 ? seconds / floorSeconds : 0.0, threads, loadAverage().c_str());
}

} // namespace tessaro::benchmark
