#include "tools/pdesolver/Vector.h"

#include "tools/pdesolver/MemoryTracker.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <omp.h>
#include <sys/mman.h>

namespace tessaro::pdesolver {

namespace {

const char* const label = "Vector";

// Below this length a parallel region costs more than it saves.
constexpr std::int64_t parallelThreshold = 1 << 15;
// Summation block: fixed, so that sums are the same for every thread count.
constexpr std::int64_t sumBlock = 4096;

// Kernels: plain loops over pointers, 64-bit indices, nothing that throws.

void fillKernel(double* x, std::int64_t n, double value)
{
#pragma omp parallel for schedule(static) if (n >= parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        x[i] = value;
}

void scaleKernel(double* x, std::int64_t n, double factor)
{
#pragma omp parallel for schedule(static) if (n >= parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        x[i] *= factor;
}

void shiftKernel(double* x, std::int64_t n, double offset)
{
#pragma omp parallel for schedule(static) if (n >= parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        x[i] += offset;
}

void shiftDownKernel(double* x, std::int64_t n, double offset)
{
#pragma omp parallel for schedule(static) if (n >= parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        x[i] -= offset;
}

void addKernel(double* x, const double* y, std::int64_t n)
{
#pragma omp parallel for schedule(static) if (n >= parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        x[i] += y[i];
}

void subtractKernel(double* x, const double* y, std::int64_t n)
{
#pragma omp parallel for schedule(static) if (n >= parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        x[i] -= y[i];
}

// Sum of x[i] * y[i] (y null: of x[i]) over [begin, end), in index order.
double blockSum(const double* x, const double* y, std::int64_t begin, std::int64_t end)
{
    double s = 0.0;
    if (y) {
        for (std::int64_t i = begin; i < end; ++i)
            s += x[i] * y[i];
    } else {
        for (std::int64_t i = begin; i < end; ++i)
            s += x[i];
    }
    return s;
}

void blockSumsKernel(const double* x, const double* y, std::int64_t n, double* partial)
{
    const std::int64_t blocks = (n + sumBlock - 1) / sumBlock;
#pragma omp parallel for schedule(static) if (n >= parallelThreshold)
    for (std::int64_t b = 0; b < blocks; ++b) {
        const std::int64_t begin = b * sumBlock;
        const std::int64_t end = begin + sumBlock < n ? begin + sumBlock : n;
        partial[b] = blockSum(x, y, begin, end);
    }
}

double orderedSum(const double* x, const double* y, std::int64_t n)
{
    if (n <= sumBlock)
        return blockSum(x, y, 0, n);
    std::vector<double> partial(static_cast<std::size_t>((n + sumBlock - 1) / sumBlock));
    blockSumsKernel(x, y, n, partial.data());
    double s = 0.0;
    for (double p : partial)
        s += p;
    return s;
}

std::int64_t signedCount(std::uint64_t n)
{
    return static_cast<std::int64_t>(n);
}

constexpr std::uint64_t pageBytes = 4096;

// Gives the advice for the whole pages of [p, p + bytes) on all threads, each
// its own slice: faulting pages in and dropping them takes the address
// space's lock shared, so the slices proceed side by side. A refusal leaves
// the pages as they were (they fault in on first use, or go with the
// mapping), so it is not checked.
void adviseOnAllThreads(void* p, std::uint64_t bytes, int advice)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    const auto pages = static_cast<std::int64_t>(bytes / pageBytes);
#pragma omp parallel if (!omp_in_parallel())
    {
        const std::int64_t threads = omp_get_num_threads();
        const std::int64_t t = omp_get_thread_num();
        const std::int64_t first = pages * t / threads;
        const std::int64_t last = pages * (t + 1) / threads;
        if (last > first)
            madvise(reinterpret_cast<void*>(begin + static_cast<std::uintptr_t>(first) * pageBytes),
                    static_cast<std::size_t>(last - first) * pageBytes, advice);
    }
}

} // namespace

void VectorRelease::operator()(double* p) const noexcept
{
    if (!mapped) {
        delete[] p;
        return;
    }
    // Unmapping tens of thousands of pages is one thread's work under the
    // lock held exclusively; dropped first, they leave only the mapping.
    const std::uint64_t whole = (bytes + pageBytes - 1) / pageBytes * pageBytes;
    adviseOnAllThreads(p, whole, MADV_DONTNEED);
    munmap(p, static_cast<std::size_t>(whole));
}

Vector::Vector()
{
    MemoryTracker::instance().add(this, label, 0);
}

Vector::Vector(std::uint64_t n)
{
    resize(n);
}

Vector::Vector(double x, const Vector& v)
{
    MemoryTracker::instance().add(this, label, 0);
    assign(v);
    scale(x);
}

Vector::Vector(const Vector& a, const Vector& b)
{
    MemoryTracker::instance().add(this, label, 0);
    assign(a);
    subtract(b);
}

Vector::Vector(const Vector& v)
{
    if (v.m_count > 0) {
        resize(v.m_count);
        std::memcpy(m_data.get(), v.m_data.get(), v.m_count * sizeof(double));
    }
}

Vector& Vector::operator=(const Vector& v)
{
    if (this != &v)
        assign(v);
    return *this;
}

Vector::~Vector()
{
    MemoryTracker::instance().remove(this);
}

void Vector::assign(const Vector& v)
{
    if (this == &v)
        return;
    if (v.m_count == 0) {
        MemoryTracker::instance().remove(this);
        m_data.reset();
        m_count = 0;
        return;
    }
    if (m_count != v.m_count)
        resize(v.m_count);
    std::memcpy(m_data.get(), v.m_data.get(), v.m_count * sizeof(double));
}

void Vector::resize(std::uint64_t n)
{
    // The same length keeps the buffer: its pages are already in place.
    if (n > 0 && n == m_count) {
        fillKernel(m_data.get(), signedCount(n), 0.0);
        return;
    }
    m_data.reset();
    m_count = 0;
    MemoryTracker::instance().remove(this);
    if (n > 0 && n < mappedBytes / sizeof(double)) {
        m_data = std::unique_ptr<double[], VectorRelease>(new double[n], VectorRelease{n * sizeof(double), false});
        m_count = n;
        fillKernel(m_data.get(), signedCount(n), 0.0);
    } else if (n > 0) {
        // A mapping of its own comes as zeros; its pages are put in place
        // by the kernel on all threads, cheaper than a fault for each.
        if (n > (SIZE_MAX - pageBytes) / sizeof(double))
            throw std::bad_alloc();
        const std::uint64_t bytes = n * sizeof(double);
        const std::uint64_t whole = (bytes + pageBytes - 1) / pageBytes * pageBytes;
        void* p = mmap(nullptr, static_cast<std::size_t>(whole), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        m_data = std::unique_ptr<double[], VectorRelease>(static_cast<double*>(p), VectorRelease{bytes, true});
        m_count = n;
#if defined(MADV_POPULATE_WRITE)
        adviseOnAllThreads(p, whole, MADV_POPULATE_WRITE);
#endif
    }
    MemoryTracker::instance().add(this, label, 8 * n);
}

void Vector::swap(Vector& v) noexcept
{
    if (this == &v)
        return;
    if (m_count != v.m_count) {
        MemoryTracker::instance().add(this, label, 8 * v.m_count);
        MemoryTracker::instance().add(&v, label, 8 * m_count);
    }
    std::swap(m_data, v.m_data);
    std::swap(m_count, v.m_count);
}

void Vector::fill(double x)
{
    fillKernel(m_data.get(), signedCount(m_count), x);
}

void Vector::negate()
{
    scaleKernel(m_data.get(), signedCount(m_count), -1.0);
}

void Vector::scale(double x)
{
    scaleKernel(m_data.get(), signedCount(m_count), x);
}

void Vector::scaleInverse(double x)
{
    scaleKernel(m_data.get(), signedCount(m_count), 1.0 / x);
}

void Vector::add(const Vector& v)
{
    assert(v.m_count >= m_count);
    addKernel(m_data.get(), v.m_data.get(), signedCount(m_count));
}

void Vector::subtract(const Vector& v)
{
    assert(v.m_count >= m_count);
    subtractKernel(m_data.get(), v.m_data.get(), signedCount(m_count));
}

void Vector::addScalar(double x)
{
    shiftKernel(m_data.get(), signedCount(m_count), x);
}

void Vector::subtractScalar(double x)
{
    shiftDownKernel(m_data.get(), signedCount(m_count), x);
}

double Vector::sum(std::uint64_t first, std::uint64_t count) const
{
    if (count == 0)
        return 0.0;
    assert(first + count <= m_count);
    return orderedSum(m_data.get() + first, nullptr, signedCount(count));
}

double Vector::dot(const Vector& v) const
{
    assert(v.m_count >= m_count);
    if (m_count == 0)
        return 0.0;
    return orderedSum(m_data.get(), v.m_data.get(), signedCount(m_count));
}

double Vector::norm() const
{
    if (m_count == 0)
        return 0.0;
    return std::sqrt(orderedSum(m_data.get(), m_data.get(), signedCount(m_count)));
}

void OrderedSumStream::add(const double* values, std::uint64_t count)
{
    for (std::uint64_t i = 0; i < count; ++i) {
        m_block += values[i];
        ++m_count;
        if (++m_inBlock == static_cast<std::uint64_t>(sumBlock)) {
            m_lastFullBlock = m_block;
            m_total += m_block;
            m_block = 0.0;
            m_inBlock = 0;
        }
    }
}

double OrderedSumStream::result() const
{
    // One block is returned as it stands, more are added up from 0.
    const auto block = static_cast<std::uint64_t>(sumBlock);
    if (m_count <= block)
        return m_count == block ? m_lastFullBlock : m_block;
    return m_inBlock > 0 ? m_total + m_block : m_total;
}

} // namespace tessaro::pdesolver
