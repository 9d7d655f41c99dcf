// The weave relaxation's parallel speed-up: a three-layer 24 x 24 weave
// (default solver settings, 100 iterations) relaxed on one thread and on
// several, timed, with the thread points compared bit for bit. Prints the
// times, the speed-up (at least 5 wanted on 8 threads) and the load average.
//
// Usage: weave_solver_benchmark [threads, default 8] [iterations, default 100]

#include "generators/weaves/ThreadType.h"
#include "generators/weaves/layered/BindingModel.h"
#include "generators/weaves/layered/ModelBase.h"
#include "generators/weaves/layered/ShotSequence.h"
#include "generators/weaves/layered/WeaveSolver.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tessaro::Textavo::NewWeave {
namespace {

using Clock = std::chrono::steady_clock;

ThreadType roundThread(double diameter)
{
    ThreadType t;
    t.width = diameter;
    t.height = diameter;
    return t;
}

// Weft layers of densities 1, 1, 2 (12, 12 and 24 shots), two warp layers of
// 24 threads: 24 stacks by 24 warp columns. The levels 0..3 come from a fixed
// linear congruential sequence, so every run builds the same weave.
void threeLayerWeave(BindingModel& m)
{
    m.getWeftModel()->setThreadType(0, roundThread(2e-4));
    m.getWarpModel()->setThreadType(0, roundThread(2e-4));
    m.getWeftModel()->setLayers({{1, 12, 650.0}, {1, 12, 650.0}, {2, 24, 1300.0}});
    m.getWarpModel()->setLayers({{1, 12, 1600.0}, {1, 12, 1600.0}});
    std::uint32_t state = 12345u;
    for (std::size_t r = 0; r < 24; ++r) {
        for (std::size_t c = 0; c < 24; ++c) {
            state = state * 1664525u + 1013904223u;
            m.setMatrixEntry(r, c, int(state >> 30));
        }
    }
}

// Processor time of all threads of the process so far.
double processorSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + 1e-6 * double(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

struct Run
{
    double seconds = 0.0;
    double processor = 0.0;
    std::vector<WeaveSolver::Thread> threads;
};

Run relax(const BindingModel& model, int threadCount, std::uint64_t iterations)
{
    SolverSettings settings;
    settings.numIterations = iterations;
    WeaveSolver solver(model);
    solver.setThreadCount(threadCount);
    const auto start = Clock::now();
    const double cpuStart = processorSeconds();
    solver.solve(settings, nullptr);
    Run run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.processor = processorSeconds() - cpuStart;
    run.threads = solver.threads();
    return run;
}

bool sameBits(const std::vector<WeaveSolver::Thread>& a, const std::vector<WeaveSolver::Thread>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].pts.size() != b[i].pts.size())
            return false;
        if (!a[i].pts.empty() && std::memcmp(a[i].pts.data(), b[i].pts.data(), a[i].pts.size() * sizeof(a[i].pts[0])) != 0)
            return false;
    }
    return true;
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

}  // namespace
}  // namespace tessaro::Textavo::NewWeave

int main(int argc, char** argv)
{
    using namespace tessaro::Textavo::NewWeave;
    const int threads = argc > 1 ? std::atoi(argv[1]) : 8;
    const std::uint64_t iterations = argc > 2 ? std::uint64_t(std::atoll(argv[2])) : 100;
    BindingModel model;
    threeLayerWeave(model);
    std::printf("load before: %s\n", loadAverage().c_str());
    const Run one = relax(model, 1, iterations);
    const Run many = relax(model, threads, iterations);
    std::size_t points = 0;
    for (const auto& t : one.threads)
        points += t.pts.size();
    const double speedUp = many.seconds > 0.0 ? one.seconds / many.seconds : 0.0;
    std::printf("weave relaxation: %zu threads, %zu points, %llu iterations\n", one.threads.size(), points,
                static_cast<unsigned long long>(iterations));
    std::printf("1 thread %.3f s, %d threads %.3f s, speed-up %.2f (at least 5 wanted), %s bits\n", one.seconds,
                threads, many.seconds, speedUp, sameBits(one.threads, many.threads) ? "same" : "DIFFERENT");
    // Processor time over wall time: how many cores the run really had.
    std::printf("processor time: 1 thread %.3f s, %d threads %.3f s (%.2f cores busy on average)\n", one.processor,
                threads, many.processor, many.seconds > 0.0 ? many.processor / many.seconds : 0.0);
    std::printf("load after: %s\n", loadAverage().c_str());
    return sameBits(one.threads, many.threads) ? 0 : 1;
}
