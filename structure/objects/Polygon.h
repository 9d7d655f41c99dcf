#pragma once

#include "core/settings/Vec3.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessaro {

// The corners of a facet: the calls of a std::vector, with room for a
// triangle's three corners in place and the heap only beyond them. Nearly
// every facet is a triangle, and surfaces run to millions of facets: one
// allocation each bounded the threads that make them.
class CornerList
{
public:
    using value_type = Vec3<double>;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = value_type&;
    using const_reference = const value_type&;
    using pointer = value_type*;
    using const_pointer = const value_type*;
    using iterator = value_type*;
    using const_iterator = const value_type*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    static constexpr size_type kInPlace = 3;

    CornerList() noexcept {}
    CornerList(std::initializer_list<value_type> list) { assign(list.begin(), list.end()); }
    explicit CornerList(size_type n, const value_type& value = value_type()) { assign(n, value); }
    template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
    CornerList(It first, It last)
    {
        assign(first, last);
    }
    CornerList(const std::vector<value_type>& corners) { assign(corners.begin(), corners.end()); }
    CornerList(const CornerList& other) { copyFrom(other); }
    CornerList(CornerList&& other) noexcept { takeFrom(other); }
    ~CornerList() { release(); }

    CornerList& operator=(const CornerList& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    CornerList& operator=(CornerList&& other) noexcept
    {
        if (this != &other) {
            release();
            m_size = 0;
            m_capacity = kInPlace;
            takeFrom(other);
        }
        return *this;
    }
    CornerList& operator=(std::initializer_list<value_type> list)
    {
        assign(list.begin(), list.end());
        return *this;
    }

    template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
    void assign(It first, It last)
    {
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<It>::iterator_category>) {
            const size_type n = static_cast<size_type>(std::distance(first, last));
            if (n > m_capacity)
                grow(n, false);
            std::copy(first, last, data());
            m_size = static_cast<std::uint32_t>(n);
        } else {
            clear();
            for (; first != last; ++first)
                push_back(*first);
        }
    }
    void assign(size_type n, const value_type& value)
    {
        const value_type copy = value;
        if (n > m_capacity)
            grow(n, false);
        std::fill_n(data(), n, copy);
        m_size = static_cast<std::uint32_t>(n);
    }
    void assign(std::initializer_list<value_type> list) { assign(list.begin(), list.end()); }

    size_type size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    size_type capacity() const noexcept { return m_capacity; }
    size_type max_size() const noexcept { return UINT32_MAX; }

    pointer data() noexcept { return onHeap() ? m_heap : inPlace(); }
    const_pointer data() const noexcept { return onHeap() ? m_heap : inPlace(); }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + m_size; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + m_size; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    reference operator[](size_type i) noexcept { return data()[i]; }
    const_reference operator[](size_type i) const noexcept { return data()[i]; }
    reference at(size_type i)
    {
        if (i >= m_size)
            throw std::out_of_range("CornerList::at");
        return data()[i];
    }
    const_reference at(size_type i) const
    {
        if (i >= m_size)
            throw std::out_of_range("CornerList::at");
        return data()[i];
    }
    reference front() noexcept { return data()[0]; }
    const_reference front() const noexcept { return data()[0]; }
    reference back() noexcept { return data()[m_size - 1]; }
    const_reference back() const noexcept { return data()[m_size - 1]; }

    void reserve(size_type n)
    {
        if (n > m_capacity)
            grow(n, true);
    }
    void shrink_to_fit() {}
    void clear() noexcept { m_size = 0; }
    void push_back(const value_type& value)
    {
        const value_type copy = value;  // value may be one of the corners
        if (m_size == m_capacity)
            grow(size_type(m_capacity) * 2, true);
        data()[m_size++] = copy;
    }
    template <typename... Args>
    reference emplace_back(Args&&... args)
    {
        const value_type made(std::forward<Args>(args)...);
        push_back(made);
        return back();
    }
    void pop_back() noexcept { --m_size; }
    void resize(size_type n) { resize(n, value_type()); }
    void resize(size_type n, const value_type& value)
    {
        const value_type copy = value;
        if (n > m_capacity)
            grow(std::max(n, size_type(m_capacity) * 2), true);
        if (n > m_size)
            std::fill(data() + m_size, data() + n, copy);
        m_size = static_cast<std::uint32_t>(n);
    }
    iterator insert(const_iterator at, const value_type& value) { return insert(at, size_type(1), value); }
    iterator insert(const_iterator at, size_type n, const value_type& value)
    {
        const value_type copy = value;
        const size_type i = static_cast<size_type>(at - begin());
        open(i, n);
        std::fill_n(data() + i, n, copy);
        return data() + i;
    }
    template <typename It, typename = typename std::iterator_traits<It>::iterator_category>
    iterator insert(const_iterator at, It first, It last)
    {
        const size_type i = static_cast<size_type>(at - begin());
        const std::vector<value_type> items(first, last);  // the range may lie in this list
        open(i, items.size());
        std::copy(items.begin(), items.end(), data() + i);
        return data() + i;
    }
    iterator insert(const_iterator at, std::initializer_list<value_type> list)
    {
        return insert(at, list.begin(), list.end());
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_type i = static_cast<size_type>(first - begin());
        const size_type j = static_cast<size_type>(last - begin());
        std::copy(data() + j, end(), data() + i);
        m_size -= static_cast<std::uint32_t>(j - i);
        return data() + i;
    }
    void swap(CornerList& other) noexcept
    {
        CornerList t(std::move(other));
        other = std::move(*this);
        *this = std::move(t);
    }

    friend bool operator==(const CornerList& a, const CornerList& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const CornerList& a, const std::vector<value_type>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    operator std::vector<value_type>() const { return std::vector<value_type>(begin(), end()); }

private:
    static_assert(std::is_trivially_copyable_v<value_type> && std::is_trivially_destructible_v<value_type>);

    bool onHeap() const noexcept { return m_capacity > kInPlace; }
    pointer inPlace() noexcept { return std::launder(reinterpret_cast<pointer>(m_inPlace)); }
    const_pointer inPlace() const noexcept { return std::launder(reinterpret_cast<const_pointer>(m_inPlace)); }

    // Room for at least n corners, the first m_size kept where keep is set.
    void grow(size_type n, bool keep)
    {
        if (n > max_size())
            throw std::length_error("CornerList: too many corners");
        pointer room = std::allocator<value_type>().allocate(n);
        std::uninitialized_default_construct_n(room, n);
        if (keep)
            std::copy(begin(), end(), room);
        release();
        m_heap = room;
        m_capacity = static_cast<std::uint32_t>(n);
    }
    // Shifts the corners from i on by n, for an insert.
    void open(size_type i, size_type n)
    {
        if (m_size + n > m_capacity)
            grow(std::max(m_size + n, size_type(m_capacity) * 2), true);
        std::copy_backward(data() + i, end(), end() + n);
        m_size += static_cast<std::uint32_t>(n);
    }
    void copyFrom(const CornerList& other) { assign(other.begin(), other.end()); }
    // Takes other's corners (its heap block or a copy of those in place) and
    // leaves it empty with its room in place.
    void takeFrom(CornerList& other) noexcept
    {
        if (other.onHeap()) {
            m_heap = other.m_heap;
            m_capacity = other.m_capacity;
        } else {
            std::memcpy(m_inPlace, other.m_inPlace, sizeof m_inPlace);
        }
        m_size = other.m_size;
        other.m_size = 0;
        other.m_capacity = kInPlace;
    }
    void release() noexcept
    {
        if (onHeap())
            std::allocator<value_type>().deallocate(m_heap, m_capacity);
    }

    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = kInPlace;
    union
    {
        alignas(value_type) unsigned char m_inPlace[kInPlace * sizeof(value_type)];
        pointer m_heap;
    };
};

inline void swap(CornerList& a, CornerList& b) noexcept
{
    a.swap(b);
}

// A facet as the triangulation and the polyhedra exchange it: its corners in
// order and a unit normal, or the zero vector where none was set or exists.
struct Polygon
{
    CornerList corners;
    Vec3<double> normal;

    // normalize((c2 - c1) x (c0 - c1)) of the first three corners; not stored.
    // Zero unless the product's length is greater than 0 (a NaN corner too).
    Vec3<double> computeNormal() const
    {
        using namespace vecops;
        return cross(corners[2] - corners[1], corners[0] - corners[1]).normalized();
    }
    // Two of the first three corners equal, compared exactly.
    bool hasRepeatedCorner() const
    {
        return corners[0] == corners[1] || corners[0] == corners[2] || corners[1] == corners[2];
    }
};

// Allocates like std::allocator. While a thread holds an UnbuiltPolygons,
// resize on that thread leaves the new polygons of a list unbuilt, and the
// caller builds each one where it stays (placement new) before the list is
// read, grown, copied or destroyed: the threads can then build a long list's
// polygons together, where one thread would first write them all.
template <typename T>
struct PolygonAllocator : std::allocator<T>
{
    PolygonAllocator() noexcept = default;
    template <typename U>
    PolygonAllocator(const PolygonAllocator<U>&) noexcept
    {
    }

    template <typename U>
    void construct(U* p)
    {
        if (!unbuilt())
            ::new (static_cast<void*>(p)) U();
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    static bool& unbuilt() noexcept
    {
        static thread_local bool value = false;
        return value;
    }
};

class UnbuiltPolygons
{
public:
    UnbuiltPolygons() noexcept : m_was(PolygonAllocator<Polygon>::unbuilt())
    {
        PolygonAllocator<Polygon>::unbuilt() = true;
    }
    ~UnbuiltPolygons() { PolygonAllocator<Polygon>::unbuilt() = m_was; }
    UnbuiltPolygons(const UnbuiltPolygons&) = delete;
    UnbuiltPolygons& operator=(const UnbuiltPolygons&) = delete;

private:
    bool m_was;
};

// Owned by the caller; triangulation appends to it and never clears it.
using PolygonList = std::vector<Polygon, PolygonAllocator<Polygon>>;

}  // namespace tessaro
