#pragma once

#include "structure/objects/BaseTAD.h"

#include <QString>

#include <cstddef>

namespace tessaro {

// "Object" followed by the number, the block of one object in a command's
// parameters.
inline QString objectBlockName(std::size_t i)
{
    return QStringLiteral("Object") + QString::number(i);
}

// Objects write diameters while a command writes its block.
class DiameterScope
{
public:
    DiameterScope() : m_saved(BaseTAD::useDiameter()) { BaseTAD::setUseDiameter(true); }
    ~DiameterScope() { BaseTAD::setUseDiameter(m_saved); }
    DiameterScope(const DiameterScope&) = delete;
    DiameterScope& operator=(const DiameterScope&) = delete;

private:
    bool m_saved;
};

}  // namespace tessaro
