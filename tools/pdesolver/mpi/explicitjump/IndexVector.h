#pragma once

#include "tools/pdesolver/IntVector.h"

#include <cstdint>

namespace tessaro::pdesolver::mpi {

// n 64-bit field positions, zero-filled and registered with the memory
// tracker under "IntVector" (the serial solver's 64-bit IntVector). An
// allocation failure throws std::bad_alloc.
class IndexVector
{
public:
    explicit IndexVector(std::uint64_t n)
        : m_entries(n)
    {
    }

    std::uint64_t count() const { return m_entries.count(); }
    std::int64_t& operator[](std::uint64_t i) { return m_entries.entry(i); }
    std::int64_t operator[](std::uint64_t i) const { return m_entries.entry(i); }

private:
    IntVector m_entries;
};

} // namespace tessaro::pdesolver::mpi
