#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tessaro::benchmark {

// Floors for the benchmark drivers of the memory- and FFT-bound kernels: a
// kernel's floor is the bytes it must move over the machine's triad
// bandwidth plus the time of the bare FFT library transforms it needs, both
// measured in the same run as the kernel. Every time is the best of several
// runs: on a shared machine the others' work only ever adds.

// The first three fields of /proc/loadavg ("?" when unreadable).
std::string loadAverage();

// Best wall-clock seconds of `repeats` calls of f.
double bestSeconds(const std::function<void()>& f, int repeats = 5);

// Bytes per second of the triad a = b + s c over three arrays of 2^26
// doubles (512 MB each, far beyond the last-level cache) on `threads`
// threads, counting the 24 bytes each element reads and writes (the
// write-allocate read not included), best of five.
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
// doubles (n0 slowest) in place, planned with the measuring planner on
// `threads` threads. The planning time is returned apart from the transforms.
FftPairTiming fftPairSeconds(const std::array<std::uint64_t, 3>& extents, int threads);

// One line: the kernel's time per iteration, its floor, their ratio, the
// thread count and the load average.
void printAgainstFloor(const char* label, double seconds, double floorSeconds, int threads);

} // namespace tessaro::benchmark
