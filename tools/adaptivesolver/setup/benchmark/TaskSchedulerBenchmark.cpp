// The worker pool against an OpenMP dynamic loop over the same prepared
// work: 4,096 independent items, each summing 16 KiB, run 100 times on 8
// threads. The pool is meant to stay within 1.2 times the loop's time.

#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include <omp.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr std::size_t kItems = 4096;
// With 8-byte doubles this is 2048 values per item, so the data of all items fills 64 MiB.
constexpr std::size_t kValues = 16 * 1024 / sizeof(double);
constexpr int kRuns = 100;
constexpr int kThreads = 8;

double sumOf(const double* values)
{
    double s = 0.0;
    for (std::size_t k = 0; k < kValues; ++k) {
        s += values[k];
    }
    return s;
}

}  // namespace

int main()
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> data(kItems * kValues);
    for (std::size_t k = 0; k < data.size(); ++k) {
        // The values are multiples of 0.5 from 0 to 48, so the sums are exact in double and can be
        // compared with ==.
        data[k] = static_cast<double>(k % 97) * 0.5;
    }
    std::vector<double> sums(kItems, 0.0);

    tessaro::Ramix::TaskScheduler pool(kThreads);
    tessaro::Ramix::TaskGraph graph(kItems, pool);
    for (std::size_t n = 0; n < kItems; ++n) {
        // Each task writes only its own element of sums, so no lock is needed; data and sums are
        // captured by reference and must outlive the runs.
        graph.tasks[n] = [&data, &sums, n] { sums[n] = sumOf(data.data() + n * kValues); };
    }
    // Without this call startItems would be empty and run would return at once, having done
    // nothing.
    graph.prepare();
    pool.run(graph);  // warm-up

    const auto poolStart = Clock::now();
    for (int r = 0; r < kRuns; ++r) {
        pool.run(graph);
    }
    const double poolSeconds = std::chrono::duration<double>(Clock::now() - poolStart).count();
    // Saved now because the OpenMP loops overwrite the same sums.
    const double poolCheck = sums[kItems - 1];

    omp_set_num_threads(kThreads);
#pragma omp parallel for schedule(dynamic)
    // This untimed pass is the counterpart of the pool's warm-up, so that starting the OpenMP
    // threads does not count towards the loop's time.
    for (std::size_t n = 0; n < kItems; ++n) {
        sums[n] = sumOf(data.data() + n * kValues);
    }
    const auto loopStart = Clock::now();
    for (int r = 0; r < kRuns; ++r) {
#pragma omp parallel for schedule(dynamic)
        for (std::size_t n = 0; n < kItems; ++n) {
            sums[n] = sumOf(data.data() + n * kValues);
        }
    }
    const double loopSeconds = std::chrono::duration<double>(Clock::now() - loopStart).count();

    std::printf("task pool   %.4f s\nopenmp loop %.4f s\nratio       %.3f (target at most 1.2)\n", poolSeconds,
                loopSeconds, poolSeconds / loopSeconds);
    // The exit code depends only on the last item's sum agreeing; a ratio above the target is
    // printed but does not fail the program.
    return poolCheck == sums[kItems - 1] ? 0 : 1;
}
