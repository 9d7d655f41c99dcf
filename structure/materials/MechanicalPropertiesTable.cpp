/*
 * Seeds each material's law list at construction, so that none starts out empty.
 */
#include "structure/materials/MechanicalPropertiesTable.h"

namespace tessaro {

MechanicalPropertiesTable::MechanicalPropertiesTable()
{
    for (MechanicalProperties& properties : m_entries)
        properties.add(MaterialLaw());
}

}  // namespace tessaro
