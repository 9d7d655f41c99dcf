#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tessaro::benchmark {

// The one floor of every benchmark driver of the memory- and FFT-bound
// kernels, so that the ratios they print compare: a kernel's floor is the
// bytes it must move over the machine's triad bandwidth plus the time of
// the bare FFT library transforms it needs (planned with the measuring
// planner), both measured in the same run as the kernel on the kernel's
// thread count. Every time is the best of several runs: on a shared machine
// the others' work only ever adds.

// The first three fields of /proc/loadavg ("?" when unreadable).
std::string loadAverage();

// Best wall-clock seconds of `repeats` calls of f.
double bestSeconds(const std::function<void()>& f, int repeats = 5);

// Bytes of the largest cache of cpu0 as sysfs gives it
// (/sys/devices/system/cpu/cpu0/cache/index*/size); 32 MiB when unreadable.
std::uint64_t lastLevelCacheBytes();

// Bytes per second the triad a = b + s c moves over three arrays of at
// least four times the last-level cache each (and at least 64 MiB) on
// `threads` threads, best of ten after a first pass that places the pages.
// Each element counts 32 bytes: b and c read, a's line read before it is
// written (the write-allocate) and written. Counted so, the figure is the
// traffic the memory carries, and a kernel that reads and writes one array
// in place (16 bytes an element, no write-allocate) can at best reach it:
// a floor from this bandwidth is never beaten by more than the noise.
double triadBandwidth(int threads);

// The triad bandwidth at 1, 8 (when threads > 8) and `threads` threads, one
// line each with the load; returned by thread count.
std::map<int, double> printTriadBandwidths(int threads);

struct FftPairTiming
{
    double planSeconds = 0.0; // both plans, measured planner
    double pairSeconds = 0.0; // one r2c plus one c2r execution, best of five
};

// A 3-D real-to-complex and complex-to-real transform pair of n0 x n1 x n2
// points (n0 slowest) of `components` interleaved doubles each, the rows
// padded to 2 (n2/2 + 1) points as the solvers store them, in place,
// planned with the measuring planner on `threads` threads; the planner
// searches at most `planningSeconds` for each plan (then keeps its best).
// The planning time is returned apart from the transforms. With estimate
// set the plans come from the estimating planner instead (no search): the
// pair a solver gets that keeps estimated plans for the bits they give.
FftPairTiming fftPairSeconds(const std::array<std::uint64_t, 3>& extents, int threads, int components = 1,
                             double planningSeconds = 120.0, bool estimate = false);

// One line: the kernel's time per iteration, its floor, their ratio, the
// thread count and the load average.
void printAgainstFloor(const char* label, double seconds, double floorSeconds, int threads);

} // namespace tessaro::benchmark
