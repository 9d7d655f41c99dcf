#include "structure/materials/DensityProperty.h"

#include "core/settings/SettingsMap.h"
#include "structure/materials/PropertyMapAccess.h"

namespace tessaro {

void DensityProperty::read(SettingsMap& map, int /*release*/, const QString& prefix)
{
    using A = PropertyMapAccess;
    reset();
    const QString key = A::key(prefix, QStringLiteral("Density"));
    PropertyState sentinel = PropertyState::Manual;
    if (parsePropertySentinel(A::text(map, key), sentinel)) {
        m_values.setState(sentinel);
        return;
    }
    m_values.assign(PropertyState::Manual, TemperatureTable<double>::defaultTemperature,
                    Table{{TemperatureTable<double>::defaultTemperature, A::number(map, key)}});
}

void DensityProperty::write(SettingsMap& map, const QString& prefix)
{
    // The look-up first, so that a temperature outside the table is written
    // as such rather than as a density of 0.
    const double rho = value();
    const QString key = PropertyMapAccess::key(prefix, QStringLiteral("Density"));
    const QString unit = QStringLiteral("kg/m^3");
    if (isPropertySentinelState(state()))
        map.put(key, propertyStateSentinel(state()), unit);
    else
        map.put(key, rho, unit);
}

}  // namespace tessaro
