/*
 * Implements a pair of bounds that can be switched off in favour of fixed limits. The setters
 * announce changes, read goes through them, and the two checks share runCheck, which looks at the
 * stored pair only while the range is on.
 */
#include "view/overlays/VarCondRange.h"

#include "view/vars/Vars.h"

namespace tessaro {

// Leaves the range without name or group until init is called, which lets a class hold an array of
// ranges.
template <typename T>
VarCondRange<T>::VarCondRange()
    : VarBase(QString())
{
}

template <typename T>
VarCondRange<T>::VarCondRange(const QString& name, T lo, T hi, T min, T max, bool use, Vars* parent)
    : VarBase(QString())
{
    init(name, lo, hi, min, max, use, {}, {}, parent);
}

template <typename T>
void VarCondRange<T>::init(const QString& name, T lo, T hi, T min, T max, bool use, VarCheck<T> valueCheck,
                           VarCheck<T> conditionCheck, Vars* parent)
{
    setName(name);
    m_lo = lo;
    m_hi = hi;
    m_min = min;
    m_max = max;
    m_use = use;
    m_valueCheck = std::move(valueCheck);
    m_conditionCheck = std::move(conditionCheck);
    attachToGroup(this, parent);
}

template <typename T>
void VarCondRange<T>::setLimits(T min, T max)
{
    m_min = min;
    m_max = max;
}

template <typename T>
void VarCondRange<T>::set(int lo, int hi)
{
    // While the range is off the pair is left alone, so a caller that wants to change both must
    // switch it on first.
    if (!m_use || (lo == m_lo && hi == m_hi))
        return;
    m_lo = lo;
    m_hi = hi;
    emit changed(m_lo, m_hi);
    emit changed();
}

template <typename T>
void VarCondRange<T>::set(bool use)
{
    m_use = use;
    emit changed(m_use);
    // Listeners receive the bounds now in force: the pair, or the limits once it is off.
    if (m_use)
        emit changed(m_lo, m_hi);
    else
        emit changed(m_min, m_max);
    emit changed();
}

template <typename T>
void VarCondRange<T>::write(SettingsMap& map)
{
    map.put(useKey(), m_use);
    if (m_use)
        map.put(name(), std::vector<std::int32_t>{m_lo, m_hi});
}

// The switch is read first because the pair is only accepted while the range is on. Settings
// before version 4 count as switched on.
template <typename T>
void VarCondRange<T>::read(SettingsMap& map, int version)
{
    set(version >= 4 ? map.getBool(useKey(), false) : true);
    if (!m_use)
        return;
    const std::vector<std::int32_t> pair = map.contains(name()) ? map.getIntVector(name()) : std::vector<std::int32_t>();
    // A missing or malformed pair keeps the present bounds.
    if (pair.size() != 2)
        return;
    // Percentages refer to the upper limit at this moment, so the limits must be set before
    // reading: 25 % of 200 becomes 50. Fractions are cut off.
    if (map.getUnit(name()) == QLatin1String("%"))
        set(static_cast<int>(static_cast<float>(pair[0]) / 100.0f * static_cast<float>(m_max)),
            static_cast<int>(static_cast<float>(pair[1]) / 100.0f * static_cast<float>(m_max)));
    else
        set(pair[0], pair[1]);
}

template <typename T>
bool VarCondRange<T>::runCheck(const VarCheck<T>& check, QString& message) const
{
    if (!m_use || !check)
        return true;
    // The suffix tells the user which bound failed; the right one is not looked at once the left
    // has.
    if (!check(name() + QStringLiteral(":left"), m_lo, message))
        return false;
    return check(name() + QStringLiteral(":right"), m_hi, message);
}

template <typename T>
bool VarCondRange<T>::checkParameters(QString& message) { return runCheck(m_valueCheck, message); }

template <typename T>
bool VarCondRange<T>::checkPreconditions(QString& message) { return runCheck(m_conditionCheck, message); }

template <typename T>
VarBase* VarCondRange<T>::clone() const
{
    // The checks are not handed over, so both check methods pass on the copy.
    return new VarCondRange<T>(name(), m_lo, m_hi, m_min, m_max, m_use);
}

template <typename T>
void VarCondRange<T>::assign(const VarBase& other)
{
    const auto* range = dynamic_cast<const VarCondRange<T>*>(&other);
    if (!range)
        return;
    if (range->name() == name())
        set(range->m_lo, range->m_hi);
    set(range->m_use);
    m_min = range->m_min;
    m_max = range->m_max;
}

// The member bodies are visible only in this source file, so a range of another type needs its own
// instantiation here to link.
template class VarCondRange<int>;

}  // namespace tessaro
