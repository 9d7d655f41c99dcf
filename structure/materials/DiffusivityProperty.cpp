#include "structure/materials/DiffusivityProperty.h"

#include "core/settings/SettingsMap.h"
#include "structure/materials/PropertyMapAccess.h"

namespace tessaro {

bool DiffusivityProperty::check(QString& message)
{
    // The state is not consulted: a NotDefined record yields 0 and passes.
    if (value() < 0.0) {
        message = QStringLiteral("A negative 'Diffusion Coefficient' is not allowed.");
        return false;
    }
    return true;
}

void DiffusivityProperty::read(SettingsMap& map, int /*release*/, const QString& prefix)
{
    using A = PropertyMapAccess;
    reset();
    const QString key = A::key(prefix, QStringLiteral("Diffusivity"));
    PropertyState sentinel = PropertyState::Manual;
    if (parsePropertySentinel(A::text(map, key), sentinel)) {
        m_values.setState(sentinel);
        return;
    }
    m_values.assign(PropertyState::Manual, TemperatureTable<double>::defaultTemperature,
                    Table{{TemperatureTable<double>::defaultTemperature, A::number(map, key)}});
}

void DiffusivityProperty::write(SettingsMap& map, const QString& prefix)
{
    // The look-up first, so that a temperature outside the table is written
    // as such rather than as a coefficient of 0.
    const double d = value();
    const QString key = PropertyMapAccess::key(prefix, QStringLiteral("Diffusivity"));
    if (isPropertySentinelState(state()))
        map.put(key, propertyStateSentinel(state()), m_unit);
    else
        map.put(key, d, m_unit);
}

}  // namespace tessaro
