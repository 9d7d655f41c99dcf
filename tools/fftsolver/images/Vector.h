#pragma once

#include "tools/fftsolver/images/TrackingAllocator.h"
#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/Complex.h"
#include "tools/fftsolver/kernels/ElementKernels.h"
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <omp.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace tessaro::fft {

// The storage of every field: a contiguous array whose bytes count in
// trackedMemoryBytes. A vector built while estimateMemoryOnly is set is
// count-only: it never holds an element, its sized constructors and resize
// only add the requested bytes, and nothing is subtracted for it again.
//
// Element types: double, unsigned char, char, unsigned long long and the
// complex numbers with those parts (Complex<P>: std::complex for double, the
// kernels' integer complex otherwise), each in its own arithmetic.
//
// New elements of resize are zeroed by all threads once they reach
// kParallelZeroBytes, so that a field's pages are first touched by the
// threads that sweep it. Fewer are zeroed by the calling thread: 4 MiB take
// it about half a millisecond, less than a parallel region can cost on a
// busy machine (its slowest thread must come round).
//
// Raw files are the bare elements in machine byte order (complex values real
// part first), moved in chunks of 256 KiB.
template <class T>
class Vector
{
public:
    using Storage = std::vector<T, UnsetTrackingAllocator<T>>;
    static constexpr std::uint64_t kChunkBytes = 262144;
    static constexpr std::uint64_t kParallelZeroBytes = std::uint64_t(4) << 20;
    static constexpr std::uint64_t kChunkElements = kChunkBytes / sizeof(T);

    explicit Vector(const std::string& label)
        : m_label(label)
        , m_countOnly(estimateMemoryOnly)
    {
    }
    Vector(std::uint64_t n, const std::string& label)
        : Vector(label)
    {
        resize(n);
    }
    Vector(std::uint64_t n, const T& value, const std::string& label)
        : Vector(label)
    {
        if (m_countOnly)
            countOnlyRequest(n);
        else
            m_elements.assign(checkedCount(n), value);
    }
    Vector(const Vector&) = default;
    Vector& operator=(const Vector&) = default;
    // Every element set to the value.
    Vector& operator=(const T& value) { return fill(value); }
    virtual ~Vector() = default;

    std::uint64_t size() const { return m_elements.size(); }
    std::uint64_t capacity() const { return m_elements.capacity(); }
    bool countOnly() const { return m_countOnly; }
    const std::string& label() const { return m_label; }
    T* data() { return m_elements.data(); }
    const T* data() const { return m_elements.data(); }
    T& operator[](std::uint64_t i) { return m_elements[i]; }
    const T& operator[](std::uint64_t i) const { return m_elements[i]; }

    // Grows with zero elements or shrinks keeping the capacity.
    void resize(std::uint64_t n)
    {
        if (m_countOnly) {
            countOnlyRequest(n);
            return;
        }
        const std::uint64_t old = m_elements.size();
        m_elements.resize(checkedCount(n));
        if (n > old)
            zeroElements(old, n);
    }
    // Frees the storage now; label and mode stay.
    void release() { Storage(m_elements.get_allocator()).swap(m_elements); }
    // Capacity of at least n elements without changing the size; counted
    // like any allocation, also for a count-only vector.
    void reserveElements(std::uint64_t n) { m_elements.reserve(checkedCount(n)); }

    // Element-wise arithmetic over the whole storage.
    Vector& fill(const T& value);
    Vector& operator*=(T s);
    Vector& operator/=(T s);
    Vector& operator+=(const Vector& other);
    Vector& operator-=(const Vector& other);
    Vector& addScaled(const Vector& other, T a);

    void writeRaw(std::ostream& out) const
    {
        const std::uint64_t n = size();
        for (std::uint64_t k = 0; k <= n / kChunkElements; ++k) {
            const std::uint64_t begin = k * kChunkElements;
            const std::uint64_t end = std::min(begin + kChunkElements, n);
            out.write(reinterpret_cast<const char*>(data() + begin), std::streamsize((end - begin) * sizeof(T)));
        }
    }
    void readRaw(std::istream& in)
    {
        const std::uint64_t n = size();
        for (std::uint64_t k = 0; k <= n / kChunkElements; ++k) {
            const std::uint64_t begin = k * kChunkElements;
            const std::uint64_t end = std::min(begin + kChunkElements, n);
            in.read(reinterpret_cast<char*>(data() + begin), std::streamsize((end - begin) * sizeof(T)));
        }
    }
    // Takes the stream's values off the elements, through one chunk-sized
    // temporary instead of a second field.
    void subtractRaw(std::istream& in)
    {
        const std::uint64_t n = size();
        Vector temporary(kChunkElements, "blocksize_temporary");
        for (std::uint64_t k = 0; k <= n / kChunkElements; ++k) {
            const std::uint64_t begin = k * kChunkElements;
            const std::uint64_t count = std::min(begin + kChunkElements, n) - begin;
            in.read(reinterpret_cast<char*>(temporary.data()), std::streamsize(count * sizeof(T)));
            for (std::uint64_t i = 0; i < count; ++i)
                m_elements[begin + i] -= temporary[i];
        }
    }

    virtual void writeToFile(const std::string& fileName)
    {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        if (!out.is_open())
            fatalInputError("File " + fileName + " can not be opened");
        writeRaw(out);
        // What the stream still buffers reaches the file only on closing.
        out.close();
        if (out.fail())
            fatalInputError("Failed to write the file " + fileName);
    }
    // The file must hold exactly the elements: a shorter one would leave
    // stale values, a longer one belongs to another field.
    virtual void readFromFile(const std::string& fileName)
    {
        std::ifstream in = openExactly(fileName);
        readRaw(in);
        if (!in.good())
            fatalInputError("Failed to read the file " + fileName);
    }
    void subtractFile(const std::string& fileName)
    {
        std::ifstream in = openExactly(fileName);
        subtractRaw(in);
        if (!in.good())
            fatalInputError("Failed to read the file " + fileName);
    }

    // The bytes of a plain value, reversed when swap is set (a complex value
    // as one unit, so its parts trade places too).
    template <class U>
    static void writeValue(std::ostream& out, const U& value, bool swap)
    {
        char bytes[sizeof(U)];
        std::memcpy(bytes, &value, sizeof(U));
        if (swap)
            std::reverse(bytes, bytes + sizeof(U));
        out.write(bytes, sizeof(U));
    }
    template <class U>
    static void writeValue(std::ostream& out, const U& value)
    {
        writeValue(out, value, false);
    }
    // A double narrowed to a 32-bit float.
    static void writeValueAsFloat(std::ostream& out, double value, bool swap)
    {
        writeValue(out, static_cast<float>(value), swap);
    }
    template <class U>
    static U readValue(std::istream& in, bool swap)
    {
        char bytes[sizeof(U)] = {};
        in.read(bytes, sizeof(U));
        if (swap)
            std::reverse(bytes, bytes + sizeof(U));
        U value;
        std::memcpy(&value, bytes, sizeof(U));
        return value;
    }

protected:
    Storage& elements() { return m_elements; }
    void setLabel(const std::string& label) { m_label = label; }
    VectorView<T> view() { return {m_elements.data(), m_elements.size()}; }
    VectorView<const T> view() const { return {m_elements.data(), m_elements.size()}; }

private:
    static std::uint64_t checkedCount(std::uint64_t n)
    {
        if (n > TrackingAllocator<T>::maxElements())
            throw std::bad_alloc();
        return n;
    }
    void countOnlyRequest(std::uint64_t n)
    {
        checkedCount(n);
        trackedMemoryBytes += n * sizeof(T);
    }
    // Called from the main thread; inside a parallel region the caller's
    // thread zeroes alone.
    void zeroElements(std::uint64_t begin, std::uint64_t end)
    {
        T* v = m_elements.data();
        if ((end - begin) * sizeof(T) < kParallelZeroBytes || omp_in_parallel() || omp_get_max_threads() == 1) {
            std::fill(v + begin, v + end, T{});
            return;
        }
        runKernel(begin, end, [v](const Block& b) { std::fill(v + b.begin, v + b.end, T{}); });
    }
    std::ifstream openExactly(const std::string& fileName) const
    {
        std::ifstream in(fileName, std::ios::binary);
        if (!in.is_open())
            fatalInputError("File " + fileName + " can not be opened");
        std::error_code error;
        const auto bytes = std::filesystem::file_size(fileName, error);
        if (error || bytes != size() * sizeof(T))
            fatalInputError("Failed to read the file " + fileName);
        return in;
    }

    std::string m_label;
    bool m_countOnly;
    Storage m_elements;
};

template <class T>
Vector<T>& Vector<T>::fill(const T& value)
{
    fillKernel(view(), value);
    return *this;
}

template <class T>
Vector<T>& Vector<T>::operator*=(T s)
{
    scaleKernel(view(), s);
    return *this;
}

template <class T>
Vector<T>& Vector<T>::operator/=(T s)
{
    divideKernel(view(), s);
    return *this;
}

template <class T>
Vector<T>& Vector<T>::operator+=(const Vector& other)
{
    if (other.size() != size())
        fatalInputError("Function Vector::operator+= can not be called for two Vectors with different size.");
    addKernel(view(), other.view());
    return *this;
}

template <class T>
Vector<T>& Vector<T>::operator-=(const Vector& other)
{
    if (other.size() != size())
        fatalInputError("Function Vector::operator-= can not be called for two Vectors with different size.");
    subtractKernel(view(), other.view());
    return *this;
}

template <class T>
Vector<T>& Vector<T>::addScaled(const Vector& other, T a)
{
    if (other.size() != size())
        fatalInputError("Function Vector::addScaled can not be called for two Vectors with different size.");
    addScaledKernel(view(), other.view(), a);
    return *this;
}

}  // namespace tessaro::fft

