/*
 * Runs the element-wise vector updates, sums and ratio maxima of Krylov iterations, using OpenMP
 * threads once a vector has more than 4096 elements. The plain updates write each element from
 * inputs at the same index, so the split among threads cannot change a result. The fused passes
 * update vectors and form their dot products in one sweep; they go through blockedSums, which
 * keeps the rounding independent of the thread count. For long, aligned outputs the two BiCGSTAB
 * steps also switch to streaming stores, which each block must fence before it ends.
 */
#include "tools/pdesolver/solvers/KrylovKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessaro::pdesolver::kernels {

namespace {
// Below this many elements a parallel region costs more than the loop.
constexpr std::int64_t parallelThreshold = 4096;
// Blocks go out on demand: on a shared machine a thread that loses its core
// would otherwise hold up the team. Each element has one writer either way.
constexpr std::int64_t block = 8192;
} // namespace

void addScaled(double* out, const double* a, double alpha, const double* b, std::int64_t n)
{
#pragma omp parallel for schedule(dynamic, block) if (n > parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = a[i] + alpha * b[i];
}

// Updates p in place: the right side reads the old p[i] before it is overwritten, and no other
// index is involved. With r = 1, beta = 0.5, p = 4, omega = 2 and v = 1 the new value is 1 + 0.5 *
// (4 - 2) = 2.
void updateDirection(double* p, const double* r, double beta, double omega, const double* v,
                     std::int64_t n)
{
#pragma omp parallel for schedule(dynamic, block) if (n > parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        p[i] = r[i] + beta * (p[i] - omega * v[i]);
}

// Takes the two previous directions out of v and scales by 1/g, so g must not be zero. The
// subtractions run left to right; regrouping them would change the rounding.
void minresDirection(double* out, const double* v, double e, const double* w1, double d,
                     const double* w2, double g, std::int64_t n)
{
#pragma omp parallel for schedule(dynamic, block) if (n > parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = (v[i] - e * w1[i] - d * w2[i]) / g;
}

// Divides each element instead of multiplying by a reciprocal, which would round twice and could
// change the last bit. The divisor must not be zero.
void divided(double* out, const double* a, double divisor, std::int64_t n)
{
#pragma omp parallel for schedule(dynamic, block) if (n > parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = a[i] / divisor;
}

namespace {

// One term of maxRatio: -1 for a skipped element.
inline double ratioTerm(double num, double den)
{
    // A nonzero value over zero counts as an infinite change, while 0/0 says nothing and is
    // skipped. The -1 cannot reach the result, because the reduction also includes the starting
    // 0.0.
    if (den != 0.0)
        return std::fabs(num / den);
    if (num != 0.0)
        return std::numeric_limits<double>::infinity();
    return -1.0;
}

// The sums of a fused pass: body(begin, end, sums, largest) runs one block,
// adding its terms into sums in index order and raising largest; the block
// sums are then added in block order (a single block is its own sum), as
// Vector's sums do.
template <int Count, class Body>
std::array<double, Count> blockedSums(std::int64_t n, double& largestOut, const Body& body)
{
    // Rounds up so that a shorter last block is counted. The partition depends on n alone, not on
    // the threads, which is what makes the sums reproducible. For n = 0 there are no blocks, and
    // the sums and the maximum come out as zero.
    const std::int64_t blocks = (n + sumBlock - 1) / sumBlock;
    std::vector<double> partial(static_cast<std::size_t>(blocks * Count));
    double largest = 0.0;
#pragma omp parallel for schedule(dynamic, 2) reduction(max : largest) if (n > parallelThreshold)
    for (std::int64_t b = 0; b < blocks; ++b) {
        const std::int64_t begin = b * sumBlock;
        const std::int64_t end = begin + sumBlock < n ? begin + sumBlock : n;
        double sums[Count] = {};
        // Here largest is the thread's own reduction copy, so body may raise it without locking.
        // The sums are local to the block and are stored under its number, whichever thread ran
        // it.
        body(begin, end, sums, largest);
        for (int k = 0; k < Count; ++k)
            partial[static_cast<std::size_t>(b * Count + k)] = sums[k];
    }
    largestOut = largest;
    std::array<double, Count> total{};
    if (blocks == 1) {
        for (int k = 0; k < Count; ++k)
            total[k] = partial[static_cast<std::size_t>(k)];
        return total;
    }
    // This loop stays serial and in block order: floating-point addition is not associative, so
    // adding the blocks as threads finish them would vary from run to run.
    for (std::int64_t b = 0; b < blocks; ++b)
        for (int k = 0; k < Count; ++k)
            total[k] += partial[static_cast<std::size_t>(b * Count + k)];
    return total;
}

// From this length on the fused passes' vectors are far beyond the caches
// (a pass touches six of them): their outputs are written with streaming
// stores, which skip fetching the lines they overwrite.
constexpr std::int64_t streamLength = std::int64_t(1) << 20;

// Streaming stores need 16-byte aligned addresses, so both outputs must qualify or neither is
// streamed. The threshold is 1048576 doubles, or 8 MiB for each vector.
bool streams(std::int64_t n, const double* out1, const double* out2)
{
#if defined(__SSE2__)
    const auto aligned = [](const double* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0; };
    return n >= streamLength && aligned(out1) && aligned(out2);
#else
    (void)n;
    (void)out1;
    (void)out2;
    return false;
#endif
}

// Stores a pair of values at an even index of a 16-byte aligned array, or
// one by one; the values and their order are the same either way.
inline void storePair(double* out, double first, double second, bool stream)
{
#if defined(__SSE2__)
    if (stream) {
        // _mm_set_pd takes the high half first, hence the swapped arguments: first lands in out[0]
        // and second in out[1].
        _mm_stream_pd(out, _mm_set_pd(second, first));
        return;
    }
#endif
    out[0] = first;
    out[1] = second;
}

// Streaming stores are weakly ordered. The fence makes a block's stores visible before the thread
// goes on to signal that its work is done, so that other threads then read the new values.
inline void fenceStores(bool stream)
{
#if defined(__SSE2__)
    if (stream)
        _mm_sfence();
#else
    (void)stream;
#endif
}

} // namespace

void copyValues(double* out, const double* in, std::int64_t n)
{
    // Rounds up to whole blocks. For n = 20000 this gives 3 blocks: two of 8192 elements and a
    // last one of 3616. The ranges of in and out must not overlap, since memcpy does not allow it.
    const std::int64_t blocks = (n + block - 1) / block;
#pragma omp parallel for schedule(dynamic) if (n > parallelThreshold)
    for (std::int64_t b = 0; b < blocks; ++b) {
        const std::int64_t begin = b * block;
        const std::int64_t count = begin + block < n ? block : n - begin;
        std::memcpy(out + begin, in + begin, static_cast<std::size_t>(count) * sizeof(double));
    }
}

// Does the work of addScaled and returns the sum of squares of the result, so the new vector need
// not be read again to get its norm.
double addScaledSquares(double* out, const double* a, double alpha, const double* b, std::int64_t n)
{
    double unused = 0.0;
    return blockedSums<1>(n, unused, [=](std::int64_t begin, std::int64_t end, double* sums, double&) {
        double squares = 0.0;
        for (std::int64_t i = begin; i < end; ++i) {
            const double value = a[i] + alpha * b[i];
            out[i] = value;
            squares += value * value;
        }
        sums[0] = squares;
    })[0];
}

// Computes h = x + alpha * p and s = r - alpha * v in one pass and returns the sum of squares of
// s. With ratio set it also returns the largest |p/x|, otherwise that stays 0.
HalfStepSums bicgstabHalfStep(double* h, const double* x, const double* p, double* s, const double* r,
                              const double* v, double alpha, bool ratio, std::int64_t n)
{
    const double minusAlpha = -alpha;
    const bool stream = streams(n, h, s);
    HalfStepSums result;
    result.sSquares =
        blockedSums<1>(n, result.ratio,
                       [=](std::int64_t begin, std::int64_t end, double* sums, double& largest) {
                           double squares = 0.0;
                           // Runs ahead of the updates, so x and p are read before this block's
                           // outputs are written.
                           if (ratio) {
                               for (std::int64_t i = begin; i < end; ++i)
                                   largest = std::max(largest, ratioTerm(p[i], x[i]));
                           }
                           // Blocks begin at even indices.
                           std::int64_t i = begin;
                           for (; i + 2 <= end; i += 2) {
                               storePair(h + i, x[i] + alpha * p[i], x[i + 1] + alpha * p[i + 1], stream);
                               const double first = r[i] + minusAlpha * v[i];
                               const double second = r[i + 1] + minusAlpha * v[i + 1];
                               storePair(s + i, first, second, stream);
                               // The two squares are added one after the other, not as a pair, so
                               // the rounding matches a loop over single elements.
                               squares += first * first;
                               squares += second * second;
                           }
                           // Picks up the last element when the block has an odd length, which can
                           // happen only in the final block if sumBlock is even.
                           for (; i < end; ++i) {
                               h[i] = x[i] + alpha * p[i];
                               const double value = r[i] + minusAlpha * v[i];
                               s[i] = value;
                               squares += value * value;
                           }
                           fenceStores(stream);
                           sums[0] = squares;
                       })[0];
    return result;
}

PairSums squaresAndDot(const double* t, const double* s, std::int64_t n)
{
    double unused = 0.0;
    const std::array<double, 2> sums =
        blockedSums<2>(n, unused, [=](std::int64_t begin, std::int64_t end, double* out, double&) {
            double tt = 0.0;
            double ts = 0.0;
            for (std::int64_t i = begin; i < end; ++i) {
                tt += t[i] * t[i];
                ts += t[i] * s[i];
            }
            out[0] = tt;
            out[1] = ts;
        });
    return {sums[0], sums[1]};
}

// Computes x = h + omega * s and r = s - omega * t in one pass, and returns the sum of squares of
// r and its dot product with rHat. The largest |s/h| is added when ratio is set.
FullStepSums bicgstabFullStep(double* x, const double* h, const double* s, double* r, const double* t,
                              const double* rHat, double omega, bool ratio, std::int64_t n)
{
    const double minusOmega = -omega;
    const bool stream = streams(n, x, r);
    FullStepSums result;
    const std::array<double, 2> sums =
        blockedSums<2>(n, result.ratio, [=](std::int64_t begin, std::int64_t end, double* out, double& largest) {
            double squares = 0.0;
            double dot = 0.0;
            if (ratio) {
                for (std::int64_t i = begin; i < end; ++i)
                    largest = std::max(largest, ratioTerm(s[i], h[i]));
            }
            std::int64_t i = begin;
            for (; i + 2 <= end; i += 2) {
                // x is formed before r is stored, so s is still intact here even if r shares its
                // storage.
                storePair(x + i, h[i] + omega * s[i], h[i + 1] + omega * s[i + 1], stream);
                const double first = s[i] + minusOmega * t[i];
                const double second = s[i + 1] + minusOmega * t[i + 1];
                storePair(r + i, first, second, stream);
                squares += first * first;
                squares += second * second;
                dot += rHat[i] * first;
                dot += rHat[i + 1] * second;
            }
            fenceStores(stream);
            for (; i < end; ++i) {
                x[i] = h[i] + omega * s[i];
                const double value = s[i] + minusOmega * t[i];
                r[i] = value;
                squares += value * value;
                dot += rHat[i] * value;
            }
            out[0] = squares;
            out[1] = dot;
        });
    result.rSquares = sums[0];
    result.rHatR = sums[1];
    return result;
}

// Standalone form of the ratio search in the BiCGSTAB steps. For num = {1, -6, 0} and den = {2, 3,
// 0} the terms are 0.5 and 2, the last is skipped, and the result is 2. An empty or fully skipped
// input gives 0.
double maxRatio(const double* num, const double* den, std::int64_t n)
{
    // A maximum does not depend on the order of its terms.
    double largest = 0.0;
#pragma omp parallel for schedule(dynamic, block) reduction(max : largest) if (n > parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i) {
        double ratio;
        if (den[i] != 0.0)
            ratio = std::fabs(num[i] / den[i]);
        else if (num[i] != 0.0)
            ratio = std::numeric_limits<double>::infinity();
        else
            continue;
        if (ratio > largest)
            largest = ratio;
    }
    return largest;
}

} // namespace tessaro::pdesolver::kernels
