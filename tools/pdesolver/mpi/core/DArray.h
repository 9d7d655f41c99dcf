#pragma once

#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace tessaro::pdesolver::mpi {

// Kahan sum of x[i]·y[i] in index order: s = x0·y0, then t = xi·yi + c,
// s' = s + t, c = t − (s' − s). 0 for n = 0.
inline double compensatedDot(const double* x, const double* y, std::uint64_t n)
{
    if (n == 0)
        return 0.0;
    double s = x[0] * y[0];
    double c = 0.0;
    for (std::uint64_t i = 1; i < n; ++i) {
        const double t = x[i] * y[i] + c;
        const double next = s + t;
        c = t - (next - s);
        s = next;
    }
    return s;
}

// A one-dimensional array spread over the processes of MPI_COMM_WORLD in
// contiguous blocks (partition of SlabPartition.h); local entry i is global
// entry offsets()[rank] + i. Operations with a second array assume the same
// distribution and touch the local entries only; dot, norm and maxRatio are
// collectives that every process calls in the same order. Registered with the
// MemoryTracker as "DArray" while it exists; the address is the key, so it
// neither copies nor moves.
template <typename T>
class DArray
{
public:
    explicit DArray(std::uint64_t globalLength)
        : m_rank(worldRank())
        , m_processCount(worldSize())
        , m_globalLength(globalLength)
    {
        computeOffsets(globalLength, m_offsets);
        const auto r = static_cast<std::size_t>(m_rank);
        m_localCount = m_offsets[r + 1] - m_offsets[r];
        m_data.reset(new T[m_localCount]());
        // The bytes the entries take (4 for a jump record, not a fixed 8), so
        // the memory table shows what is held.
        MemoryTracker::instance().add(this, "DArray", m_localCount * sizeof(T));
    }
    virtual ~DArray() { MemoryTracker::instance().remove(this); }
    DArray(const DArray&) = delete;
    DArray& operator=(const DArray&) = delete;

    int rank() const { return m_rank; }
    int processCount() const { return m_processCount; }
    std::uint64_t globalLength() const { return m_globalLength; }
    std::uint64_t localCount() const { return m_localCount; }
    const std::vector<std::uint64_t>& offsets() const { return m_offsets; }
    // Global index of local entry 0.
    std::uint64_t firstIndex() const { return m_offsets[static_cast<std::size_t>(m_rank)]; }
    T* data() { return m_data.get(); }
    const T* data() const { return m_data.get(); }
    T& operator[](std::uint64_t i) { return m_data[i]; }
    const T& operator[](std::uint64_t i) const { return m_data[i]; }

    void copyFrom(const DArray& other) { forEach([&](std::uint64_t i) { m_data[i] = other.m_data[i]; }); }
    void fill(T x) { forEach([&](std::uint64_t i) { m_data[i] = x; }); }
    void scale(double x) { forEach([&](std::uint64_t i) { m_data[i] = x * m_data[i]; }); }
    void add(const DArray& other) { forEach([&](std::uint64_t i) { m_data[i] += other.m_data[i]; }); }
    void subtract(const DArray& other) { forEach([&](std::uint64_t i) { m_data[i] -= other.m_data[i]; }); }
    void addScaled(double x, const DArray& other)
    {
        forEach([&](std::uint64_t i) { m_data[i] += x * other.m_data[i]; });
    }

    // Collective: the sum over all entries of this · other, local parts by
    // compensatedDot.
    double dot(const DArray& other) const
    {
        return allSum(compensatedDot(m_data.get(), other.m_data.get(), m_localCount));
    }
    // Collective.
    double norm() const { return std::sqrt(allSum(compensatedDot(m_data.get(), m_data.get(), m_localCount))); }

    // Collective: max |this / other|; a zero divisor of a non-zero entry gives
    // +inf, entries where both are 0 are skipped, a NaN ratio never counts.
    double maxRatio(const DArray& other) const
    {
        double local = 0.0;
        for (std::uint64_t i = 0; i < m_localCount; ++i) {
            const double d = m_data[i];
            const double o = other.m_data[i];
            if (o == 0.0) {
                if (d != 0.0)
                    local = std::numeric_limits<double>::infinity();
                continue;
            }
            const double ratio = std::fabs(d / o);
            if (ratio > local)
                local = ratio;
        }
        double global = 0.0;
        MPI_Allreduce(&local, &global, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD);
        return global;
    }

    // By global index g: f0 · other below a, f1 · other in [a, b), f2 · other
    // in [b, c); entries at or above a, b and c keep their values.
    void scaleByZones(std::uint64_t a, std::uint64_t b, std::uint64_t c, double f0, double f1, double f2,
                      const DArray& other)
    {
        const std::uint64_t first = firstIndex();
        forEach([&](std::uint64_t i) {
            const std::uint64_t g = first + i;
            if (g < a)
                m_data[i] = f0 * other.m_data[i];
            else if (g < b)
                m_data[i] = f1 * other.m_data[i];
            else if (g < c)
                m_data[i] = f2 * other.m_data[i];
        });
    }
    // The range operations work on the global indices a <= g < b.
    void addInRange(std::uint64_t a, std::uint64_t b, const DArray& other)
    {
        forRange(a, b, [&](std::uint64_t i) { m_data[i] += other.m_data[i]; });
    }
    void addScalarInRange(std::uint64_t a, std::uint64_t b, T x)
    {
        forRange(a, b, [&](std::uint64_t i) { m_data[i] += x; });
    }
    void copyInRange(std::uint64_t a, std::uint64_t b, const DArray& other)
    {
        forRange(a, b, [&](std::uint64_t i) { m_data[i] = other.m_data[i]; });
    }
    void subtractInRange(std::uint64_t a, std::uint64_t b, const DArray& other)
    {
        forRange(a, b, [&](std::uint64_t i) { m_data[i] -= other.m_data[i]; });
    }
    // Local part only: the caller reduces.
    T sumInRange(std::uint64_t a, std::uint64_t b) const
    {
        T sum{};
        forRange(a, b, [&](std::uint64_t i) { sum += m_data[i]; });
        return sum;
    }

private:
    template <typename F>
    void forEach(F&& f) const
    {
        for (std::uint64_t i = 0; i < m_localCount; ++i)
            f(i);
    }
    // Local entries whose global index lies in [a, b).
    template <typename F>
    void forRange(std::uint64_t a, std::uint64_t b, F&& f) const
    {
        const std::uint64_t first = firstIndex();
        const std::uint64_t end = first + m_localCount;
        const std::uint64_t lo = a > first ? a : first;
        const std::uint64_t hi = b < end ? b : end;
        for (std::uint64_t g = lo; g < hi; ++g)
            f(g - first);
    }
    static double allSum(double local)
    {
        double global = 0.0;
        MPI_Allreduce(&local, &global, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
        return global;
    }

    int m_rank;
    int m_processCount;
    std::uint64_t m_globalLength;
    std::uint64_t m_localCount = 0;
    std::vector<std::uint64_t> m_offsets;
    std::unique_ptr<T[]> m_data;
};

} // namespace tessaro::pdesolver::mpi
