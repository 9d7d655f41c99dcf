/*
 * Keeps one slice's bytes in a single vector and reports width · height bytes to the memory
 * tracker at construction, under the address the destructor later removes.
 */
#include "tools/pdesolver/mpi/input/Slice.h"

#include "tools/pdesolver/MemoryTracker.h"

#include <algorithm>

namespace tessaro::pdesolver::mpi {

Slice::Slice(std::uint64_t width, std::uint64_t height)
    : m_width(width)
    , m_height(height)
    , m_bytes(width * height, 0)
{
    MemoryTracker::instance().add(this, "Slice", width * height);
}

Slice::~Slice()
{
    MemoryTracker::instance().remove(this);
}

void Slice::fill(std::uint8_t value)
{
    std::fill(m_bytes.begin(), m_bytes.end(), value);
}

} // namespace tessaro::pdesolver::mpi
