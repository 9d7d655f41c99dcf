#include "structure/materials/FluidProperties.h"

#include "core/settings/SettingsMap.h"
#include "structure/materials/PropertyMapAccess.h"

namespace tessaro {

void FluidProperties::read(SettingsMap& map, int /*release*/, const QString& prefix)
{
    using A = PropertyMapAccess;
    reset();
    const QString densityKey = A::key(prefix, QStringLiteral("Density"));
    const QString viscosityKey = A::key(prefix, QStringLiteral("Viscosity"));
    // One state for both quantities; the viscosity decides it.
    PropertyState sentinel = PropertyState::Manual;
    if (parsePropertySentinel(A::text(map, viscosityKey), sentinel)) {
        m_values.setState(sentinel);
        return;
    }
    m_values.assign(PropertyState::Manual, TemperatureTable<Values>::defaultTemperature,
                    Table{{TemperatureTable<Values>::defaultTemperature,
                           Values{A::number(map, densityKey), A::number(map, viscosityKey)}}});
}

void FluidProperties::write(SettingsMap& map, const QString& prefix)
{
    // The look-up first, so that a temperature outside the table is written
    // as such rather than as zero density and viscosity.
    const Values v = m_values.value();
    const QString densityKey = PropertyMapAccess::key(prefix, QStringLiteral("Density"));
    const QString viscosityKey = PropertyMapAccess::key(prefix, QStringLiteral("Viscosity"));
    const QString densityUnit = QStringLiteral("kg/m^3");
    const QString viscosityUnit = QStringLiteral("kg/(ms)");
    if (isPropertySentinelState(state())) {
        map.put(densityKey, propertyStateSentinel(state()), densityUnit);
        map.put(viscosityKey, propertyStateSentinel(state()), viscosityUnit);
    } else {
        map.put(densityKey, v[0], densityUnit);
        map.put(viscosityKey, v[1], viscosityUnit);
    }
}

}  // namespace tessaro
