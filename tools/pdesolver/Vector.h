#pragma once

#include <cstdint>
#include <memory>

namespace tessaro::pdesolver {

// Frees a Vector's data of `bytes` bytes, a mapping of its own or not.
struct VectorRelease
{
    std::uint64_t bytes = 0;
    bool mapped = false;
    void operator()(double* p) const noexcept;
};

// Array of doubles registered under "Vector" with the process-wide
// MemoryTracker for as long as it exists (8 bytes per element).
//
// Element-wise operations run in parallel with OpenMP on long vectors. The
// sums (sum, dot, norm) add fixed blocks of 4096 elements in index order and
// then the block results in block order, so a result does not depend on the
// thread count; vectors of up to one block are summed strictly in index order.
//
// Operations with a second vector work over this vector's count; the other
// vector must have at least as many elements. An allocation failure throws
// std::bad_alloc, which the program's entry reports.
//
// Long vectors (mappedBytes and more) are mappings of their own, whose pages
// are put in place and given back on all threads: a solve makes and frees
// several of tens of megabytes.
class Vector
{
public:
    // Empty, registered with 0 bytes.
    Vector();
    // n zeros.
    explicit Vector(std::uint64_t n);
    // x times v.
    Vector(double x, const Vector& v);
    // a minus b.
    Vector(const Vector& a, const Vector& b);
    // A copy of an empty vector stays empty and unregistered.
    Vector(const Vector& v);
    Vector& operator=(const Vector& v);
    ~Vector();

    // Copies v; an empty v empties this vector and removes its registration
    // until the next resize.
    void assign(const Vector& v);
    // n zeros; the old contents are lost.
    void resize(std::uint64_t n);

    // Exchanges the contents (and the registered sizes) of two vectors.
    void swap(Vector& v) noexcept;

    static constexpr std::uint64_t mappedBytes = std::uint64_t(16) << 20;

    std::uint64_t count() const { return m_count; }
    double* data() { return m_data.get(); }
    const double* data() const { return m_data.get(); }
    // Address of element i; i < count() is the caller's duty.
    double* at(std::uint64_t i) { return m_data.get() + i; }
    const double* at(std::uint64_t i) const { return m_data.get() + i; }

    void fill(double x);
    void negate();
    void scale(double x);
    // Multiplies by 1/x, the reciprocal formed once.
    void scaleInverse(double x);
    void add(const Vector& v);
    void subtract(const Vector& v);
    void addScalar(double x);
    void subtractScalar(double x);

    // Elements first ... first + count - 1; 0 for count 0.
    double sum(std::uint64_t first, std::uint64_t count) const;
    double dot(const Vector& v) const;
    double norm() const;

private:
    std::uint64_t m_count = 0;
    std::unique_ptr<double[], VectorRelease> m_data;
};

// The sum of Vector::sum built from pieces: values added one after another
// in index order give the same bits as sum over them at once (the same
// blocks, summed in the same order), so that a field streamed plane by plane
// sums as the whole field does.
class OrderedSumStream
{
public:
    void add(const double* values, std::uint64_t count);
    double result() const;

private:
    double m_total = 0.0;
    double m_block = 0.0;
    double m_lastFullBlock = 0.0;
    std::uint64_t m_inBlock = 0;
    std::uint64_t m_count = 0;
};

} // namespace tessaro::pdesolver
