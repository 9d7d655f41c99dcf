/*
 * Keeps a list of doubles as a settings variable. Reading from a map and assigning from another
 * variable both go through set(), which stores and signals only a real change.
 */
#include "view/viewers/raycast/VarDoubleVector.h"

namespace tessaro {

VarDoubleVector::VarDoubleVector(const QString& name, std::vector<double> value, Vars* parent)
    : VarBase(name), m_value(std::move(value))
{
    attachToGroup(this, parent);
}

VarDoubleVector::VarDoubleVector(const QString& name, std::vector<double> value, VarCheck<double> check,
                                 Vars* parent)
    : VarBase(name), m_value(std::move(value)), m_check(std::move(check))
{
    attachToGroup(this, parent);
}

void VarDoubleVector::set(std::vector<double> value)
{
    // An equal list stays silent, so listeners that set the value back do not loop.
    if (value == m_value)
        return;
    // Stored before the signals, so slots that call value() see the new list.
    m_value = value;
    emit changed(value);
    emit changed();
}

void VarDoubleVector::set(std::vector<int> value)
{
    // Compared as doubles: {1, 2} equals a stored {1.0, 2.0} and changes nothing. The typed signal
    // still carries the integers.
    const std::vector<double> converted(value.begin(), value.end());
    if (converted == m_value)
        return;
    m_value = converted;
    emit changed(value);
    emit changed();
}

void VarDoubleVector::write(SettingsMap& map) { map.put(name(), m_value); }

void VarDoubleVector::read(SettingsMap& map, int)
{
    // A missing key empties the list instead of keeping the old values.
    if (!map.contains(name())) {
        set(std::vector<double>());
        return;
    }
    set(map.getDoubleVector(name()));
}

bool VarDoubleVector::checkParameters(QString& message)
{
    return checkEachElement(name(), m_value, m_check, message);
}

VarBase* VarDoubleVector::clone() const { return new VarDoubleVector(name(), m_value); }

void VarDoubleVector::assign(const VarBase& other)
{
    // A variable of another type or name is ignored without a message.
    if (const auto* same = dynamic_cast<const VarDoubleVector*>(&other); same && same->name() == name())
        set(same->m_value);
}

}  // namespace tessaro
