#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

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

// The tracking allocator of storage that sets its new elements itself: an
// element made without a value is left unset (for the plain element types;
// others are default-constructed), one made from a value is copied. Growing
// a std::vector with it zeroes nothing, so the owner can zero the new part
// with all threads.
template <class T>
class UnsetTrackingAllocator : public TrackingAllocator<T>
{
public:
    template <class U>
    struct rebind
    {
        using other = UnsetTrackingAllocator<U>;
    };

    UnsetTrackingAllocator() = default;
    template <class U>
    UnsetTrackingAllocator(const UnsetTrackingAllocator<U>&) noexcept
    {
    }

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        if constexpr (!(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>))
            ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace tessaro::fft
