/*
 * Checks the vector that holds the solver's data: its byte accounting, resizing, raw files,
 * arithmetic and the reading and writing of single values. The accounting tests measure
 * differences from a global byte counter and set it back where count-only vectors have raised it.
 * The file tests write a file first and then read it back, or alter its bytes to provoke a
 * failure. Misuse is checked as a fatal exit with its exact message.
 */
#include "tools/fftsolver/images/Vector.h"

#include "core/testsupport/TestDir.h"
#include "tools/fftsolver/images/tests/FatalExit.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <complex>
#include <filesystem>
#include <sstream>
#include <type_traits>
#include <utility>

namespace tessaro::fft {
namespace {

std::string bytesOf(const std::string& name)
{
    return tessaro::testing::readFile(name);
}

// Restores the process-wide mode whatever a test does.
struct CountOnlyMode
{
    explicit CountOnlyMode(bool on) { estimateMemoryOnly = on; }
    // Sets the mode to false rather than to its earlier value, so an inner guard would also end
    // the mode for an outer one.
    ~CountOnlyMode() { estimateMemoryOnly = false; }
};

TEST(VectorTest, TracksTheBytesOfRealAndCountOnlyStorage)
{
    // Other objects of the process may be counted already, so the checks look at differences from
    // here.
    const std::uint64_t before = trackedMemoryBytes;
    {
        Vector<double> v(1000, "field");
        EXPECT_EQ(trackedMemoryBytes - before, 8000u);
        v.resize(10);  // shrinking keeps the capacity
        EXPECT_EQ(trackedMemoryBytes - before, 8000u);
        v.release();
        EXPECT_EQ(trackedMemoryBytes, before);
        EXPECT_EQ(v.size(), 0u);
        EXPECT_EQ(v.label(), "field");
        Vector<std::complex<double>> c(3, std::complex<double>(1, 2), "c");
        // Three elements of 16 bytes; v no longer counts, as it was released above.
        EXPECT_EQ(trackedMemoryBytes - before, 48u);
    }
    EXPECT_EQ(trackedMemoryBytes, before);

    {
        CountOnlyMode mode(true);
        Vector<double> a(1000, "estimate");
        Vector<unsigned char> b(7, 3, "estimate");
        EXPECT_EQ(a.size(), 0u);
        EXPECT_EQ(b.size(), 0u);
        EXPECT_TRUE(a.countOnly());
        // A count-only vector has no capacity that could be reused, so the full 24 * 8 = 192 bytes
        // are added to the 8000 and 7 from before.
        a.resize(24);
        EXPECT_EQ(trackedMemoryBytes - before, 8000u + 7u + 192u);
    }
    // Count-only vectors never give their requested bytes back.
    EXPECT_EQ(trackedMemoryBytes - before, 8199u);
    trackedMemoryBytes = before;

    // 2^61 elements of 8 bytes are 2^64 bytes, which wraps to 0 in 64 bits. The request must be
    // refused and not turn into an allocation of nothing.
    EXPECT_THROW(Vector<double>(std::uint64_t(1) << 61, "huge"), std::bad_alloc);
}

// Growing keeps the elements there are and zeroes the new ones, whether
// one thread or all zero them (from kParallelZeroBytes on), also where the
// capacity already holds stale values of a larger size.
template <class T>
std::uint64_t firstUnlike(const Vector<T>& v, std::uint64_t kept, const T& value)
{
    // Returns the size when all elements match, so comparing the result with the expected size
    // checks the length and the contents at once.
    for (std::uint64_t i = 0; i < v.size(); ++i)
        if (v[i] != (i < kept ? value : T{}))
            return i;
    return v.size();
}

template <class T>
void checkResize(T value, std::uint64_t small, bool parallel)
{
    // In the parallel case the vector grows to about one and a half times kParallelZeroBytes,
    // whatever the element size, so that it passes the limit for zeroing with several threads.
    const std::uint64_t large = parallel ? 3 * Vector<T>::kParallelZeroBytes / sizeof(T) / 2 + 5 : small + 7;
    for (int threads : {1, 4}) {
        omp_set_num_threads(threads);
        Vector<T> v(small, "v");
        EXPECT_EQ(firstUnlike(v, 0, value), small);
        v.fill(value);
        v.resize(large);
        EXPECT_EQ(firstUnlike(v, small, value), large) << threads << " threads";
        v.fill(value);
        // For small = 10 this leaves 5 elements, and those from 5 on still lie in memory with the
        // old value. Growing again without a new allocation has to zero them.
        v.resize(small / 2);  // the capacity keeps the old values
        v.resize(large);
        EXPECT_EQ(firstUnlike(v, small / 2, value), large) << threads << " threads, grown again";
    }
    // The thread count would otherwise stay at 4 for the tests that follow.
    omp_set_num_threads(omp_get_num_procs());
}

TEST(VectorTest, ResizeKeepsTheElementsAndZeroesTheNewOnes)
{
    checkResize<double>(2.5, 10, false);
    checkResize<double>(2.5, 1000, true);
    checkResize<std::complex<double>>({1.0, -2.0}, 1000, true);
    checkResize<unsigned char>(7, 3, false);
    checkResize<unsigned char>(7, 3, true);
    checkResize<Complex<unsigned char>>({1, 2}, 3, true);
}

TEST(VectorTest, RawFilesHoldTheBareElementsInChunks)
{
    // 32768 doubles are 262144 bytes.
    Vector<double> v(32768, "v");
    for (std::uint64_t i = 0; i < v.size(); ++i)
        v[i] = 0.5 * double(i);
    v.writeToFile("full.raw");  // one full chunk and an empty one
    EXPECT_EQ(bytesOf("full.raw").size(), 262144u);

    Vector<double> back(32768, "back");
    back.readFromFile("full.raw");
    for (std::uint64_t i = 0; i < v.size(); i += 4097)
        EXPECT_EQ(back[i], 0.5 * double(i));

    back.fill(1000.0);
    // Each element becomes itself minus the file's value, here 1000 - 0.5 * i.
    back.subtractFile("full.raw");
    EXPECT_EQ(back[0], 1000.0);
    EXPECT_EQ(back[32767], 1000.0 - 0.5 * 32767);

    Vector<Complex<unsigned char>> c(3, Complex<unsigned char>(1, 2), "c");
    c.writeToFile("c.raw");
    // The two parts of an element lie next to each other without padding, so three elements make
    // six bytes.
    EXPECT_EQ(bytesOf("c.raw"), std::string("\x01\x02\x01\x02\x01\x02", 6));
    Vector<double> empty("empty");
    // An empty vector still creates its file, with no bytes in it.
    empty.writeToFile("empty.raw");
    EXPECT_EQ(bytesOf("empty.raw").size(), 0u);
}

TEST(VectorTest, RawFilesOfAnotherLengthOrUnopenableAreFatal)
{
    Vector<double> v(4, 1.0, "v");
    v.writeToFile("four.raw");
    const std::string four = bytesOf("four.raw");
    // One byte less and one byte more than the 32 expected: a file that is too long is refused
    // just like one that is too short.
    tessaro::testing::writeFile("short.raw", four.substr(0, four.size() - 1));
    tessaro::testing::writeFile("long.raw", four + "x");

    // The threadsafe style runs the test again from its start in the child, so the files above are
    // written there too before the statement is reached.
    EXPECT_FATAL_EXIT(v.readFromFile("short.raw"), "^Failed to read the file short.raw\n$");
    EXPECT_FATAL_EXIT(v.readFromFile("long.raw"), "^Failed to read the file long.raw\n$");
    EXPECT_FATAL_EXIT(v.subtractFile("short.raw"), "^Failed to read the file short.raw\n$");
    EXPECT_FATAL_EXIT(v.readFromFile("missing.raw"), "^File missing.raw can not be opened\n$");
    EXPECT_FATAL_EXIT(v.subtractFile("missing.raw"), "^File missing.raw can not be opened\n$");
    EXPECT_FATAL_EXIT(v.writeToFile("no/such/folder/v.raw"), "^File no/such/folder/v.raw can not be opened\n$");
    // A device without room opens and buffers; the loss shows when the rest
    // reaches it on closing.
    if (std::filesystem::exists("/dev/full"))
        EXPECT_FATAL_EXIT(v.writeToFile("/dev/full"), "^Failed to write the file /dev/full\n$");
}

// Every element operation hands the vector back for chaining.
TEST(VectorTest, ElementOperationsReturnTheVector)
{
    using V = Vector<double>;
    // Checked at compile time: an operator that returned a copy would have type V instead of V&
    // and would not build.
    static_assert(std::is_same_v<decltype(std::declval<V&>() *= 2.0), V&>);
    static_assert(std::is_same_v<decltype(std::declval<V&>() /= 2.0), V&>);
    static_assert(std::is_same_v<decltype(std::declval<V&>() += std::declval<const V&>()), V&>);
    static_assert(std::is_same_v<decltype(std::declval<V&>() -= std::declval<const V&>()), V&>);
    V v(1, 1.0, "v");
    V w(1, 3.0, "w");
    EXPECT_EQ(&v.addScaled(w, -2.0), &v);
    EXPECT_EQ(v[0], -5.0);
    // The second operation must act on v itself: (-5 + 3) * 2 = -4.
    v.addScaled(w, 1.0) *= 2.0;
    EXPECT_EQ(v[0], -4.0);
}

TEST(VectorTest, ArithmeticRunsElementWiseAndChecksSizes)
{
    Vector<double> e(2, "e"), o(2, "o");
    e[0] = 1;
    e[1] = 2;
    o[0] = 10;
    o[1] = 20;
    e.addScaled(o, 2.0);
    EXPECT_EQ(e[0], 21.0);
    EXPECT_EQ(e[1], 42.0);
    (e -= o) *= 0.5;
    // (42 - 20) * 0.5 = 11, while e[0] becomes (21 - 10) * 0.5 = 5.5 for the next check.
    EXPECT_EQ(e[1], 11.0);
    (e += o) /= 4.0;
    EXPECT_EQ(e[0], (5.5 + 10) / 4);

    Vector<unsigned char> bytes(3, 200, "bytes");
    bytes *= 2;  // modulo 256
    // 400 - 256 = 144.
    EXPECT_EQ(bytes[2], 144);
    Vector<Complex<char>> c(1, Complex<char>(-7, 4), "c");
    c /= Complex<char>(2, 0);
    // The exact real part is -3.5; integer division cuts it towards zero to -3.
    EXPECT_EQ(c[0], Complex<char>(-3, 2));
    Vector<double> empty("empty");
    empty.fill(3.0);
    EXPECT_EQ(empty.size(), 0u);

    Vector<double> three(3, "three");
    EXPECT_FATAL_EXIT(e.addScaled(three, 2.0),
                      "^Function Vector::addScaled can not be called for two Vectors with different size.\n$");
    // The plus sign is escaped because the text is a regular expression, where it would mean
    // repetition.
    EXPECT_FATAL_EXIT(e += three,
                      "^Function Vector::operator\\+= can not be called for two Vectors with different size.\n$");
    EXPECT_FATAL_EXIT(e -= three,
                      "^Function Vector::operator-= can not be called for two Vectors with different size.\n$");
}

TEST(VectorTest, ValuesAreWrittenAndReadWithOptionalByteReversal)
{
    std::ostringstream out;
    // The expected bytes assume a host that stores the lowest byte first, so reversal puts the 1
    // last.
    Vector<unsigned char>::writeValue(out, std::int32_t(1), true);
    Vector<unsigned char>::writeValue(out, std::int32_t(1), false);
    Vector<unsigned char>::writeValue(out, static_cast<unsigned char>(7));
    Vector<double>::writeValueAsFloat(out, 1.0, true);
    // 4 + 4 + 1 + 4 = 13 bytes. The length is given because the text contains zero bytes, at which
    // a plain literal would end.
    EXPECT_EQ(out.str(), std::string("\0\0\0\1\1\0\0\0\7\x3f\x80\0\0", 13));

    std::ostringstream pair;
    Vector<Complex<unsigned char>>::writeValue(pair, Complex<unsigned char>(1, 2), true);
    EXPECT_EQ(pair.str(), "\x02\x01");  // reversed as one unit: the parts trade places

    // The value 1.0 twice, first in the host's order and then reversed; each read takes the next
    // eight bytes.
    std::istringstream in(std::string("\0\0\0\0\0\0\xf0\x3f\x3f\xf0\0\0\0\0\0\0", 16));
    EXPECT_EQ(Vector<double>::readValue<double>(in, false), 1.0);
    EXPECT_EQ(Vector<double>::readValue<double>(in, true), 1.0);
}

}  // namespace
}  // namespace tessaro::fft
