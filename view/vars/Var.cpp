/*
 * Implements named values that belong to a group, are stored in a settings map and signal their
 * changes, along with the range checks for them. Setting a whole value drops one equal to the
 * present one, then stores, then emits the typed signal followed by the plain one. read and assign
 * take the same path, so loading or copying announces only what differs.
 */
#include "view/vars/Var.h"

#include "view/vars/Vars.h"

#include <cstdint>

namespace tessaro {

// Called from the constructors, once the value is set but before a derived class is built: for a
// RendererEnabled, add still sees a plain VarBool, so it must not depend on the final type.
void attachToGroup(VarBase* variable, Vars* parent)
{
    if (parent)
        parent->add(variable);
}

// Both bounds are allowed, and the message is touched only on failure. For a value named size and
// the range 0 to 10, 12 gives "size = 12 but must be between 0 and 10!".
VarCheck<int> rangeCheck(int min, int max)
{
    return [min, max](const QString& name, const int& value, QString& message) {
        if (value >= min && value <= max)
            return true;
        message = name + QStringLiteral(" = ") + QString::number(value) + QStringLiteral(" but must be between ")
                  + QString::number(min) + QStringLiteral(" and ") + QString::number(max) + QStringLiteral("!");
        return false;
    };
}

VarCheck<float> rangeCheck(float min, float max)
{
    return [min, max](const QString& name, const float& value, QString& message) {
        // NaN fails both comparisons and is rejected.
        if (value >= min && value <= max)
            return true;
        // Six digits can hide a narrow miss: 1.0000001 is over a maximum of 1 but is printed as 1.
        message = name + QStringLiteral(" = ") + QString::number(value, 'g', 6) + QStringLiteral(" but must be between ")
                  + QString::number(min, 'g', 6) + QStringLiteral(" and ") + QString::number(max, 'g', 6)
                  + QStringLiteral("!");
        return false;
    };
}

VarBool::VarBool(const QString& name, bool value, Vars* parent)
    : VarBase(name), m_value(value)
{
    attachToGroup(this, parent);
}

RendererEnabled::RendererEnabled(const QString& name, bool value, Vars* parent) : VarBool(name, value, parent) {}

void VarBool::set(bool value)
{
    // Ends feedback between connected variables: a slot that sets the same value again causes no
    // further signal.
    if (value == m_value)
        return;
    m_value = value;
    emit changed(m_value);
    emit changed();
}

void VarBool::write(SettingsMap& map) { map.put(name(), m_value); }

// A missing key reads as false, not as the value given to the constructor; RenderGroup's flag, for
// one, starts as true.
void VarBool::read(SettingsMap& map, int) { set(map.getBool(name(), false)); }

// No parent is passed, so the copy is in no group until the caller adds it.
VarBase* VarBool::clone() const { return new VarBool(name(), m_value); }

void VarBool::assign(const VarBase& other)
{
    // Another type or another name is passed over without notice.
    if (const auto* same = dynamic_cast<const VarBool*>(&other); same && same->name() == name())
        set(same->m_value);
}

VarString::VarString(const QString& name, const QString& value, Vars* parent)
    : VarBase(name), m_value(value)
{
    attachToGroup(this, parent);
}

VarString::VarString(const QString& name, Vars* parent) : VarString(name, QString(), parent) {}

void VarString::set(QString value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit changed(m_value);
    emit changed();
}

void VarString::write(SettingsMap& map) { map.put(name(), m_value); }

void VarString::read(SettingsMap& map, int) { set(map.getString(name(), QString())); }

VarBase* VarString::clone() const { return new VarString(name(), m_value); }

void VarString::assign(const VarBase& other)
{
    if (const auto* same = dynamic_cast<const VarString*>(&other); same && same->name() == name())
        set(same->m_value);
}

template <typename T>
VarVector<T>::VarVector(const QString& name, std::vector<T> value, Vars* parent)
    : VarBase(name), m_value(std::move(value))
{
    attachToGroup(this, parent);
}

template <typename T>
template <typename A>
void VarVector<T>::store(const std::vector<A>& value)
{
    // Compared as doubles so that both element types work. An int vector holding 1 sees 1.5 as a
    // change, although 1 is what gets stored again. Testing same first keeps the loop from
    // indexing m_value when the sizes differ.
    bool same = value.size() == m_value.size();
    for (std::size_t i = 0; same && i < value.size(); ++i)
        same = static_cast<double>(m_value[i]) == static_cast<double>(value[i]);
    if (same)
        return;
    m_value.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        m_value[i] = static_cast<T>(value[i]);
    // With the vector's own type the signal carries the stored values; otherwise it carries the
    // caller's, so that 1.5 goes out uncut.
    if constexpr (std::is_same_v<A, T>)
        emit changed(m_value);
    else
        emit changed(value);
    emit changed();
}

template <typename T>
void VarVector<T>::set(std::vector<int> value)
{
    store(value);
}

template <typename T>
void VarVector<T>::set(std::vector<double> value)
{
    store(value);
}

template <typename T>
void VarVector<T>::set(int index, int value)
{
    // Acts on int vectors only; for doubles the body is empty. An index outside the vector is
    // ignored, and the signal carries the new element without its index.
    if constexpr (std::is_same_v<T, int>) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_value.size() || m_value[index] == value)
            return;
        m_value[index] = value;
        emit changed(value);
        emit changed();
    }
}

template <typename T>
void VarVector<T>::write(SettingsMap& map)
{
    if constexpr (std::is_same_v<T, int>)
        map.put(name(), std::vector<std::int32_t>(m_value.begin(), m_value.end()));
    else
        map.put(name(), m_value);
}

template <typename T>
void VarVector<T>::read(SettingsMap& map, int)
{
    const QString text = map.getString(name(), QString()).trimmed();
    // Empty text and the word NONE both mean no elements and are caught before the number parsing.
    if (text.isEmpty() || text == QLatin1String("NONE")) {
        set(std::vector<T>());
        return;
    }
    if constexpr (std::is_same_v<T, int>) {
        const std::vector<std::int32_t> values = map.getIntVector(name());
        set(std::vector<int>(values.begin(), values.end()));
    } else {
        set(map.getDoubleVector(name()));
    }
}

template <typename T>
bool VarVector<T>::checkParameters(QString& message)
{
    return checkEachElement(name(), m_value, m_check, message);
}

template <typename T>
bool VarVector<T>::checkPreconditions(QString& message)
{
    return checkEachElement(name(), m_value, m_condition, message);
}

template <typename T>
VarBase* VarVector<T>::clone() const
{
    // Only name and value go over; m_check and m_condition are not handed to the copy.
    return new VarVector<T>(name(), m_value);
}

template <typename T>
void VarVector<T>::assign(const VarBase& other)
{
    if (const auto* same = dynamic_cast<const VarVector<T>*>(&other); same && same->name() == name())
        set(same->m_value);
}

// The template bodies are in this source file, so another element type needs its own line here or
// it will not link.
template class VarVector<int>;
template class VarVector<double>;

}  // namespace tessaro
