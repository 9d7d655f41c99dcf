#include "tools/benchmark/Roofline.h"

#include <fftw3.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace tessaro::benchmark {

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen))
        return "?";
    return one + " " + five + " " + fifteen;
}

double bestSeconds(const std::function<void()>& f, int repeats)
{
    double best = 1e300;
    for (int r = 0; r < std::max(repeats, 1); ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

double triadBandwidth(int threads)
{
    const std::int64_t count = std::int64_t(1) << 26;
    std::vector<double> a(static_cast<std::size_t>(count)), b(a.size()), c(a.size());
    // First touch on the team that runs the triad, so that pages sit where
    // the threads that use them run.
#pragma omp parallel for schedule(static) num_threads(threads)
    for (std::int64_t i = 0; i < count; ++i) {
        a[static_cast<std::size_t>(i)] = 0.0;
        b[static_cast<std::size_t>(i)] = 1.0;
        c[static_cast<std::size_t>(i)] = 2.0;
    }
    double* pa = a.data();
    const double* pb = b.data();
    const double* pc = c.data();
    const double t = bestSeconds([&] {
#pragma omp parallel for schedule(static) num_threads(threads)
        for (std::int64_t i = 0; i < count; ++i)
            pa[i] = pb[i] + 0.5 * pc[i];
    });
    return 24.0 * static_cast<double>(count) / t;
}

std::map<int, double> printTriadBandwidths(int threads)
{
    std::vector<int> counts{1};
    if (threads > 8)
        counts.push_back(8);
    if (threads > 1)
        counts.push_back(threads);
    std::map<int, double> bandwidths;
    for (int t : counts) {
        const double bandwidth = triadBandwidth(t);
        bandwidths[t] = bandwidth;
        std::printf("%-34s %9.2f GB/s  threads %2d  load %s\n", "triad bandwidth", 1e-9 * bandwidth, t,
                    loadAverage().c_str());
    }
    return bandwidths;
}

FftPairTiming fftPairSeconds(const std::array<std::uint64_t, 3>& extents, int threads)
{
    const int n0 = static_cast<int>(extents[0]);
    const int n1 = static_cast<int>(extents[1]);
    const int n2 = static_cast<int>(extents[2]);
    const std::size_t padded = 2 * (static_cast<std::size_t>(n2) / 2 + 1);
    const std::size_t doubles = static_cast<std::size_t>(n0) * static_cast<std::size_t>(n1) * padded;
    const auto release = [](double* p) { fftw_free(p); };
    std::unique_ptr<double, decltype(release)> data(static_cast<double*>(fftw_malloc(doubles * sizeof(double))),
                                                    release);
    FftPairTiming timing;
    if (!data)
        return timing;
    // Thread set-up is process-wide and counted by the library; planning
    // here never ends the threads of a solver's own plans.
    fftw_init_threads();
    fftw_plan_with_nthreads(std::max(threads, 1));
    double* p = data.get();
    auto* spectrum = reinterpret_cast<fftw_complex*>(p);
    const auto t0 = std::chrono::steady_clock::now();
    fftw_plan forward = fftw_plan_dft_r2c_3d(n0, n1, n2, p, spectrum, FFTW_MEASURE);
    fftw_plan backward = fftw_plan_dft_c2r_3d(n0, n1, n2, spectrum, p, FFTW_MEASURE);
    timing.planSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
#pragma omp parallel for schedule(static) num_threads(threads)
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(doubles); ++i)
        p[i] = 1e-3 * static_cast<double>(i % 1013);
    if (forward != nullptr && backward != nullptr)
        timing.pairSeconds = bestSeconds([&] {
            fftw_execute(forward);
            fftw_execute(backward);
        });
    if (forward != nullptr)
        fftw_destroy_plan(forward);
    if (backward != nullptr)
        fftw_destroy_plan(backward);
    fftw_plan_with_nthreads(1);
    return timing;
}

void printAgainstFloor(const char* label, double seconds, double floorSeconds, int threads)
{
    std::printf("%-34s %9.4f s  floor %9.4f s  ratio %5.2f  threads %2d  load %s\n", label, seconds, floorSeconds,
                floorSeconds > 0.0 ? seconds / floorSeconds : 0.0, threads, loadAverage().c_str());
}

} // namespace tessaro::benchmark
