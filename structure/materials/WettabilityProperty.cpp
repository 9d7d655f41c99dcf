/*
 * Stores the phase as a list index but exchanges it with the map as text, so that the map does not
 * depend on the numbering.
 */
#include "structure/materials/WettabilityProperty.h"

#include "core/settings/SettingsMap.h"
#include "structure/materials/PropertyMapAccess.h"

namespace tessaro {

// The order is the numbering: 0 is Wetting, 1 is NonWetting. Reordering would change the meaning
// of indices already held.
const QStringList& WettabilityProperty::wettabilityNames()
{
    static const QStringList names{QStringLiteral("Wetting"), QStringLiteral("NonWetting")};
    return names;
}

bool WettabilityProperty::check(QString& message) const
{
    if (m_index == -1) {
        message = QStringLiteral("Wettability must be Wetting or NonWetting.");
        return false;
    }
    return true;
}

void WettabilityProperty::read(SettingsMap& map, int /*release*/, const QString& prefix)
{
    const QString text = PropertyMapAccess::text(map, PropertyMapAccess::key(prefix, QStringLiteral("Wettability")));
    // indexOf gives -1 for a missing or unknown text, which is the undefined mark; "Undefined"
    // from write() thus reads back as -1.
    m_index = std::int32_t(wettabilityNames().indexOf(text));
}

void WettabilityProperty::write(SettingsMap& map, const QString& prefix) const
{
    // An index outside the list cannot name an entry; it is written as undefined.
    const QStringList& names = wettabilityNames();
    const QString text = m_index >= 0 && m_index < names.size() ? names[m_index] : QStringLiteral("Undefined");
    map.put(PropertyMapAccess::key(prefix, QStringLiteral("Wettability")), text, QString());
}

}  // namespace tessaro
