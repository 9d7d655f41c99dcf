#pragma once

#include "structure/materials/MaterialLaw.h"
#include "structure/materials/MechanicalProperties.h"

namespace tessaro {

// The current law of a material; an empty list first gets one default law,
// made current. An index outside the list (which the commands' checks
// refuse) gives the first law.
inline MaterialLaw& currentLaw(MechanicalProperties& properties)
{
    if (properties.count() == 0) {
        MaterialLaw law;
        law.reset();
        properties.add(law);
        properties.setCurrentIndex(0);
    }
    const int index = properties.currentIndex();
    return properties.entry(index >= 0 && index < properties.count() ? index : 0);
}

inline MaterialLaw currentLaw(const MechanicalProperties& properties)
{
    MechanicalProperties copy = properties;
    return currentLaw(copy);
}

}  // namespace tessaro
