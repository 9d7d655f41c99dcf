/*
 * Allocates raw bytes for both element widths and reports each size to the MemoryTracker under the
 * object's own address, so that a later add from the same object replaces its earlier figure.
 */
#include "tools/pdesolver/IntVector.h"

#include "tools/pdesolver/MemoryTracker.h"

#include <cstring>

namespace tessaro::pdesolver {

namespace {
const char* const label = "IntVector";
}

IntVector::IntVector()
{
    MemoryTracker::instance().add(this, label, 0);
}

IntVector::IntVector(std::uint64_t n)
    : m_count(n)
    , m_width(sizeof(std::int64_t))
{
    if (n > 0) {
        m_data.reset(new unsigned char[n * sizeof(std::int64_t)]);
        std::memset(m_data.get(), 0, n * sizeof(std::int64_t));
    }
    MemoryTracker::instance().add(this, label, n * sizeof(std::int64_t));
}

IntVector::~IntVector()
{
    MemoryTracker::instance().remove(this);
}

void IntVector::resize(std::uint64_t n)
{
    // Freed before the new allocation, so the old and new arrays never exist together. If new
    // throws, the object is left empty with count 0.
    m_data.reset();
    m_count = 0;
    m_width = 1;
    if (n > 0)
        m_data.reset(new unsigned char[n]);
    m_count = n;
    MemoryTracker::instance().add(this, label, n);
}

void IntVector::release()
{
    m_data.reset();
    m_count = 0;
}

void IntVector::clear()
{
    m_data.reset();
    m_count = 0;
    MemoryTracker::instance().remove(this);
}

} // namespace tessaro::pdesolver
