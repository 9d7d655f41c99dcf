#pragma once

#include <cstdint>
#include <memory>

namespace tessaro::pdesolver {

// Integer array registered under "IntVector" with the process-wide
// MemoryTracker. Two element widths share the type: 64-bit entries (index
// lists, made by the counting constructor and zero-filled) and single bytes
// (flag and code arrays, made by resize and left uninitialised for their
// owner to write). An allocation failure throws std::bad_alloc.
class IntVector
{
public:
    // Empty, registered with 0 bytes.
    IntVector();
    // n 64-bit entries of 0, registered with 8 n bytes.
    explicit IntVector(std::uint64_t n);
    IntVector(const IntVector&) = delete;
    IntVector& operator=(const IntVector&) = delete;
    ~IntVector();

    // n bytes, contents undefined, registered with n bytes (replacing the
    // earlier registration); the old array is freed even for the same count.
    void resize(std::uint64_t n);
    // Frees the array and sets the count to 0; the registration stays until
    // destruction, as the solvers that release early expect.
    void release();
    // Frees the array, sets the count to 0 and removes the registration, for
    // an array that lives only for part of its owner's life.
    void clear();

    std::uint64_t count() const { return m_count; }
    std::uint64_t byteCount() const { return m_count * m_width; }

    // Address of byte i of a byte array.
    std::uint8_t* at(std::uint64_t i) { return m_data.get() + i; }
    const std::uint8_t* at(std::uint64_t i) const { return m_data.get() + i; }
    // Entry i of a 64-bit array.
    std::int64_t& entry(std::uint64_t i) { return reinterpret_cast<std::int64_t*>(m_data.get())[i]; }
    std::int64_t entry(std::uint64_t i) const { return reinterpret_cast<const std::int64_t*>(m_data.get())[i]; }

private:
    std::uint64_t m_count = 0;
    std::uint64_t m_width = 1; // bytes per element
    // new[] of unsigned char is aligned for any type of its size, so the
    // 64-bit view is well aligned.
    std::unique_ptr<unsigned char[]> m_data;
};

} // namespace tessaro::pdesolver
