#pragma once

#include "structure/materials/MechanicalProperties.h"

#include <array>

namespace tessaro {

// The mechanical properties of the 16 material IDs of a structure; every
// entry starts with one default law. Copies and assignments take every entry
// whole (laws, current index, defined flag).
class MechanicalPropertiesTable {
public:
    static constexpr int materialCount = 16;

    MechanicalPropertiesTable();

    // id in 0 .. 15; out_of_range otherwise.
    MechanicalProperties& operator[](int id) { return m_entries.at(std::size_t(id)); }
    const MechanicalProperties& operator[](int id) const { return m_entries.at(std::size_t(id)); }

private:
    std::array<MechanicalProperties, materialCount> m_entries;
};

}  // namespace tessaro
