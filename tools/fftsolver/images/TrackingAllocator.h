#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace tessaro::fft {

// Set once by the program from "input/Solution/EstimateMemory" before any
// field is built: every vector built afterwards only counts its bytes.
inline bool estimateMemoryOnly = false;
// Bytes of field storage in the process: real allocations, and the requested
// sizes of count-only vectors. Updated on the main thread only.
inline std::uint64_t trackedMemoryBytes = 0;

// The heap allocator of the field storage, adding every block it hands out
// to trackedMemoryBytes and subtracting it when it comes back.
template <class T>
class TrackingAllocator
{
public:
    using value_type = T;

    TrackingAllocator() = default;
    template <class U>
    TrackingAllocator(const TrackingAllocator<U>&) noexcept
    {
    }

    // Requests beyond what the address space can hold fail as out of memory:
    // 2^61 - 1 elements of 8 bytes, as many bytes for other sizes.
    static constexpr std::uint64_t maxElements()
    {
        return std::min<std::uint64_t>(((std::uint64_t(1) << 61) - 1) * 8 / sizeof(T), PTRDIFF_MAX / sizeof(T));
    }

    T* allocate(std::size_t n)
    {
        if (n > maxElements())
            throw std::bad_alloc();
        T* p = std::allocator<T>().allocate(n);
        trackedMemoryBytes += std::uint64_t(n) * sizeof(T);
        return p;
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        std::allocator<T>().deallocate(p, n);
        trackedMemoryBytes -= std::uint64_t(n) * sizeof(T);
    }

    template <class U>
    bool operator==(const TrackingAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace tessaro::fft
