/*
 * Tests Vector's storage, arithmetic and reductions together with the byte accounting it keeps in
 * the MemoryTracker singleton. The tracker's entries are found by the address of the Vector
 * object, so the helpers look a vector up by reference and must be given the object itself, not a
 * copy. Its totals are shared by the whole process, which is why tests compare against a value
 * read beforehand. The reduction tests demand equal bits, not just close results, across thread
 * counts and streamed pieces.
 */
#include "tools/pdesolver/Vector.h"

#include "tools/pdesolver/MemoryTracker.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro::pdesolver {
namespace {

MemoryTracker& tracker()
{
    return MemoryTracker::instance();
}

// A missing entry gives UINT64_MAX, since 0 is a legitimate size: a default-constructed vector is
// registered with 0 bytes.
std::uint64_t registeredBytes(const Vector& v)
{
    const auto it = tracker().entries().find(&v);
    return it == tracker().entries().end() ? UINT64_MAX : it->second.bytes;
}

bool isRegistered(const Vector& v)
{
    return tracker().entries().count(&v) == 1;
}

std::vector<double> values(const Vector& v)
{
    return std::vector<double>(v.data(), v.data() + v.count());
}

Vector make(const std::vector<double>& x)
{
    Vector v(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        *v.at(i) = x[i];
    return v;
}

TEST(VectorTest, RegistersEightBytesPerElementForItsLifetime)
{
    const std::uint64_t base = tracker().current();
    auto first = std::make_unique<Vector>(1000);
    Vector second(1000);
    // Two vectors of 1000 doubles add 2 * 1000 * 8 = 16000 bytes.
    EXPECT_EQ(tracker().current(), base + 16000);
    // Only a lower bound holds for the peak, because an earlier test may have pushed it higher.
    EXPECT_GE(tracker().peak(), base + 16000);
    first.reset();
    EXPECT_EQ(tracker().current(), base + 8000);
    EXPECT_EQ(registeredBytes(second), 8000u);
    EXPECT_STREQ(tracker().entries().at(&second).label, "Vector");
    EXPECT_EQ(values(second), std::vector<double>(1000, 0.0));
}

TEST(VectorTest, ResizeToTheSameSizeMovesNeitherTotalNorPeak)
{
    Vector v(500);
    *v.at(3) = 7.0;
    // Both figures are read while v's 4000 bytes are already counted. A resize that booked the new
    // size before dropping the old one could lift the peak.
    const std::uint64_t current = tracker().current();
    const std::uint64_t peak = tracker().peak();
    v.resize(500);
    EXPECT_EQ(tracker().current(), current);
    EXPECT_EQ(tracker().peak(), peak);
    EXPECT_EQ(*v.at(3), 0.0); // contents are lost
}

// Long vectors are mappings of their own, placed and given back on all
// threads: vectors made after them (which may take the same memory) start
// as zeros, sums over them meet the closed form, and a length kept by
// resize refills the old buffer with zeros.
TEST(VectorTest, LongVectorsFreedOnAllThreadsLeaveSoundMemory)
{
    // The OpenMP thread setting outlives this test, so it is saved here and put back at the end.
    const int defaultThreads = omp_get_max_threads();
    omp_set_num_threads(4);
    // 515 elements more than fit in mappedBytes, so the vector is long enough to get a mapping of
    // its own.
    const std::uint64_t n = Vector::mappedBytes / 8 + 515;
    for (int round = 0; round < 3; ++round) {
        auto first = std::make_unique<Vector>(n);
        Vector v(n);
        ASSERT_EQ(std::count(v.data(), v.data() + n, 0.0), static_cast<std::ptrdiff_t>(n)) << round;
        for (std::uint64_t i = 0; i < n; ++i)
            *v.at(i) = static_cast<double>(i % 1000);
        first.reset();
        // Made right after a long vector is freed and while v is still alive, so a wrongly
        // released range would show up in either of them.
        const Vector shortOne = make({1, 2, 3});
        const std::uint64_t whole = n / 1000;
        const std::uint64_t rest = n % 1000;
        // Each full run 0..999 sums to 499500, and the remaining r elements add 0 + ... + (r - 1)
        // = r(r - 1) / 2; r = 515 would add 132355.
        EXPECT_EQ(v.sum(0, n), static_cast<double>(whole * 499500 + rest * (rest - 1) / 2)) << round;
        EXPECT_EQ(values(shortOne), (std::vector<double>{1, 2, 3}));

        const double* before = v.data();
        const std::uint64_t current = tracker().current();
        v.resize(n);
        EXPECT_EQ(v.data(), before);
        EXPECT_EQ(tracker().current(), current);
        // v held nonzero values before the resize, so a zero norm proves that the kept buffer was
        // refilled.
        EXPECT_EQ(v.norm(), 0.0) << round;
    }
    omp_set_num_threads(defaultThreads);
}

TEST(VectorTest, SwapExchangesContentsAndRegisteredSizes)
{
    // One element past mappedBytes, so the swap pairs a long vector with a 24-byte one. The
    // entries stay with the addresses of a and b while their byte counts trade places, leaving the
    // total unchanged.
    const std::uint64_t longCount = Vector::mappedBytes / 8 + 1;
    Vector a = make({1, 2, 3});
    Vector b(longCount);
    *b.at(longCount - 1) = 5.0;
    const std::uint64_t current = tracker().current();
    a.swap(b);
    EXPECT_EQ(tracker().current(), current);
    EXPECT_EQ(a.count(), longCount);
    EXPECT_EQ(registeredBytes(a), 8 * longCount);
    EXPECT_EQ(*a.at(longCount - 1), 5.0);
    EXPECT_EQ(values(b), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(registeredBytes(b), 24u);

    Vector empty;
    empty.swap(b);
    EXPECT_EQ(values(empty), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(registeredBytes(empty), 24u);
    EXPECT_EQ(b.count(), 0u);
    EXPECT_EQ(registeredBytes(b), 0u);
    EXPECT_EQ(tracker().current(), current);
}

TEST(VectorTest, EmptyVectorsAndTheirRegistrations)
{
    Vector empty;
    EXPECT_EQ(registeredBytes(empty), 0u); // default construction registers 0 bytes

    // Unlike default construction, copying an empty vector leaves no entry at all.
    const Vector copyOfEmpty(empty);
    EXPECT_FALSE(isRegistered(copyOfEmpty));

    Vector v(10);
    v.assign(empty);
    EXPECT_EQ(v.count(), 0u);
    EXPECT_FALSE(isRegistered(v));
    // Growing a vector whose entry was removed must register it anew, here with 4 * 8 = 32 bytes.
    v.resize(4);
    EXPECT_EQ(registeredBytes(v), 32u);

    Vector w(3);
    w = make({1, 2, 3, 4, 5});
    EXPECT_EQ(registeredBytes(w), 40u);
    EXPECT_EQ(values(w), (std::vector<double>{1, 2, 3, 4, 5}));
}

TEST(VectorTest, ElementwiseArithmetic)
{
    const Vector a = make({1.0, -2.0, 4.0});
    const Vector b = make({0.5, 0.5, 1.0, 99.0}); // longer: only a's count is used

    EXPECT_EQ(values(Vector(2.0, a)), (std::vector<double>{2.0, -4.0, 8.0}));
    EXPECT_EQ(values(Vector(a, b)), (std::vector<double>{0.5, -2.5, 3.0}));

    // Captureless lambdas convert to this plain function pointer; operations without a vector
    // operand ignore the second parameter so that all share one signature.
    struct Case
    {
        const char* name;
        void (*apply)(Vector&, const Vector&);
        std::vector<double> expected;
    };
    // Operands and results are exactly representable in binary, which allows comparison with
    // EXPECT_EQ.
    const std::vector<Case> cases = {
        {"negate", [](Vector& v, const Vector&) { v.negate(); }, {-1.0, 2.0, -4.0}},
        {"scale", [](Vector& v, const Vector&) { v.scale(-3.0); }, {-3.0, 6.0, -12.0}},
        {"scaleInverse", [](Vector& v, const Vector&) { v.scaleInverse(4.0); }, {0.25, -0.5, 1.0}},
        {"add", [](Vector& v, const Vector& o) { v.add(o); }, {1.5, -1.5, 5.0}},
        {"subtract", [](Vector& v, const Vector& o) { v.subtract(o); }, {0.5, -2.5, 3.0}},
        {"addScalar", [](Vector& v, const Vector&) { v.addScalar(1.5); }, {2.5, -0.5, 5.5}},
        {"subtractScalar", [](Vector& v, const Vector&) { v.subtractScalar(1.5); }, {-0.5, -3.5, 2.5}},
        {"fill", [](Vector& v, const Vector&) { v.fill(7.0); }, {7.0, 7.0, 7.0}},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps one operation's result from feeding the next.
        Vector v(a);
        c.apply(v, b);
        EXPECT_EQ(values(v), c.expected) << c.name;
    }
}

TEST(VectorTest, SumsMatchClosedForms)
{
    // Integers below 2^53 add exactly, so the closed forms must be met exactly.
    const std::uint64_t n = 200000;
    Vector v(n);
    for (std::uint64_t i = 0; i < n; ++i)
        *v.at(i) = static_cast<double>(i + 1);
    EXPECT_EQ(v.sum(0, n), static_cast<double>(n * (n + 1) / 2));
    // The arguments are start index and count: elements 9, 10 and 11 hold 10, 11 and 12.
    EXPECT_EQ(v.sum(9, 3), 10.0 + 11.0 + 12.0);
    EXPECT_EQ(v.sum(5, 0), 0.0);
    // For n = 200000 the product is about 1.6e16 and fits in 64 bits before the division; the
    // result, about 2.7e15, stays below 2^53.
    const double squares = static_cast<double>(n * (n + 1) * (2 * n + 1) / 6);
    EXPECT_EQ(v.dot(v), squares);
    EXPECT_DOUBLE_EQ(v.norm(), std::sqrt(squares));
    EXPECT_EQ(Vector().norm(), 0.0);
}

TEST(VectorTest, ReductionsDoNotDependOnTheThreadCount)
{
    const std::uint64_t n = 1000003;
    Vector x(n);
    Vector y(n);
    std::uint64_t state = 12345;
    long double reference = 0.0L;
    for (std::uint64_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps modulo 2^64, and the fixed start value repeats the same
        // sequence every run. The top 53 bits divided by 2^53 give [0, 1), shifted to [-0.25,
        // 0.75) so that the terms have mixed signs.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        *x.at(i) = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.25;
        *y.at(i) = std::sin(0.001 * static_cast<double>(i)) + 1.5;
        reference += static_cast<long double>(*x.at(i)) * static_cast<long double>(*y.at(i));
    }
    const int saved = omp_get_max_threads();
    omp_set_num_threads(1);
    const double dot1 = x.dot(y);
    const double norm1 = x.norm();
    const double sum1 = y.sum(7, n - 7);
    omp_set_num_threads(4);
    const double dot4 = x.dot(y);
    const double norm4 = x.norm();
    const double sum4 = y.sum(7, n - 7);
    omp_set_num_threads(saved);

    // Floating-point addition is not associative, so equal bits require that the grouping of the
    // additions does not follow the number of threads.
    EXPECT_EQ(dot1, dot4);
    EXPECT_EQ(norm1, norm4);
    EXPECT_EQ(sum1, sum4);
    // The reference adds serially in another order, hence a relative tolerance instead of
    // equality.
    EXPECT_NEAR(dot1, static_cast<double>(reference), 1e-12 * std::fabs(static_cast<double>(reference)));
}

// A sum streamed in uneven pieces has the bits of the whole vector's sum,
// below, at and across the block length (values whose sum depends on the
// order of the additions).
TEST(VectorTest, StreamedSumHasTheBitsOfTheWholeSum)
{
    for (const std::uint64_t n : {std::uint64_t(1), std::uint64_t(4095), std::uint64_t(4096), std::uint64_t(4097),
                                  std::uint64_t(8192), std::uint64_t(20011)}) {
        SCOPED_TRACE(n);
        Vector v(n);
        for (std::uint64_t i = 0; i < n; ++i)
            *v.at(i) = std::sin(0.37 * static_cast<double>(i)) * std::pow(10.0, static_cast<double>(i % 7)) + 0.1;
        OrderedSumStream stream;
        std::uint64_t at = 0;
        // Pieces grow as 1, 4, 13, 40, 121, ... and the last is cut to what is left: for n = 4097
        // the first seven cover 1636 elements and the eighth shrinks from 3280 to 2461. Piece ends
        // therefore rarely meet block ends.
        for (std::uint64_t piece = 1; at < n; piece = piece * 3 + 1) {
            const std::uint64_t count = std::min(piece, n - at);
            stream.add(v.data() + at, count);
            at += count;
        }
        EXPECT_EQ(stream.result(), v.sum(0, n));
    }
    EXPECT_EQ(OrderedSumStream().result(), 0.0);
}

} // namespace
} // namespace tessaro::pdesolver
