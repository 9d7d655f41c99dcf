/*
 * Replaces the unaligned global operator new and delete with forms that forward to malloc and
 * free, counting the new calls per thread so that a test can compare two readings around a piece
 * of code.
 */
#include "tools/fftsolver/materials/tests/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// One counter per thread needs no locking, and allocations made by other threads do not show in
// it.
thread_local std::uint64_t t_allocations = 0;

void* allocate(std::size_t size)
{
    ++t_allocations;
    // malloc(0) may return null, which would read as a failure, so an empty request takes one
    // byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

namespace tessaro::fft::testing {

std::uint64_t allocationsOfThisThread()
{
    return t_allocations;
}

}  // namespace tessaro::fft::testing

// Every replaceable form without alignment, so that no runtime's own form
// frees what these allocate; the aligned ones keep the library's own pairs.
void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // Counts here instead of calling allocate, which throws on failure where this form has to
    // return null.
    ++t_allocations;
    return std::malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    ++t_allocations;
    return std::malloc(size ? size : 1);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
