#pragma once

#include "view/state/VarBase.h"

#include "core/settings/SettingsMap.h"

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessaro {

template <typename T>
using VarCheck = std::function<bool(const QString& name, const T& value, QString& message)>;

class Vars;

// Runs a check on every element of a list under "name[i]"; true without a check.
template <typename T>
bool checkEachElement(const QString& name, const std::vector<T>& values, const VarCheck<T>& check,
                      QString& message)
{
    if (!check)
        return true;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!check(name + QStringLiteral("[") + QString::number(i) + QStringLiteral("]"), values[i], message))
            return false;
    return true;
}

// Adds the variable to a group (when given): the group lists it and forwards
// its changes.
void attachToGroup(VarBase* variable, Vars* parent);

// One number. Changes are compared in the argument's type, so setting 2.7 on
// an int stores 2 and reports it once.
template <typename T>
class Var : public VarBase
{
public:
    Var(const QString& name, T value, Vars* parent = nullptr)
        : VarBase(name), m_value(value)
    {
        attachToGroup(this, parent);
    }
    Var(const QString& name, T value, VarCheck<T> check, Vars* parent = nullptr)
        : VarBase(name), m_value(value), m_check(std::move(check))
    {
        attachToGroup(this, parent);
    }

    using VarBase::set;
    const T& value() const { return m_value; }
    operator T() const { return m_value; }

    void set(int value) override { store(value); }
    void set(float value) override { store(value); }
    void set(double value) override { store(value); }

    void write(SettingsMap& map) override { map.put(name(), m_value); }
    void read(SettingsMap& map, int) override
    {
        // A float takes the stored number through its own type, or re-reading
        // its own value would compare it with the wider double and report it.
        if constexpr (std::is_same_v<T, int>)
            set(static_cast<int>(map.getInt(name(), 0)));
        else if constexpr (std::is_same_v<T, float>)
            set(static_cast<float>(map.getDouble(name(), 0.0)));
        else
            set(static_cast<double>(map.getDouble(name(), 0.0)));
    }
    bool checkParameters(QString& message) override { return !m_check || m_check(name(), m_value, message); }
    bool checkPreconditions(QString& message) override
    {
        return !m_condition || m_condition(name(), m_value, message);
    }
    void setConditionCheck(VarCheck<T> check) { m_condition = std::move(check); }
    VarBase* clone() const override { return new Var<T>(name(), m_value); }
    void assign(const VarBase& other) override
    {
        if (const auto* same = dynamic_cast<const Var<T>*>(&other); same && same->name() == name())
            set(same->m_value);
    }

private:
    // An int variable compares in the argument's type; a float or double
    // one in the wider of its own and the argument's type, so 2 on a stored
    // 2.5 is a change.
    template <typename A>
    void store(A argument)
    {
        using Compared = std::conditional_t<std::is_same_v<T, int>, A, std::common_type_t<T, A>>;
        if (static_cast<Compared>(m_value) == static_cast<Compared>(argument))
            return;
        m_value = static_cast<T>(argument);
        emit changed(m_value);
        emit changed();
    }

    T m_value;
    VarCheck<T> m_check;
    VarCheck<T> m_condition;
};

// A value check for Var<int>: min <= v <= max.
VarCheck<int> rangeCheck(int min, int max);
// The same for Var<float>; numbers in the message with 6 significant digits.
VarCheck<float> rangeCheck(float min, float max);

class VarBool : public VarBase
{
    Q_OBJECT

public:
    VarBool(const QString& name, bool value, Vars* parent = nullptr);

    using VarBase::set;
    bool value() const { return m_value; }
    operator bool() const { return m_value; }
    void set(bool value) override;
    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

private:
    bool m_value;
};

// The shown flag of a renderer or of a group of renderers: a plain flag in
// the view state, of its own kind so that code walking a state tells the
// flags that show something from other switches. Its clone is a VarBool.
class RendererEnabled : public VarBool
{
    Q_OBJECT

public:
    RendererEnabled(const QString& name, bool value, Vars* parent = nullptr);
};

class VarString : public VarBase
{
    Q_OBJECT

public:
    VarString(const QString& name, const QString& value, Vars* parent = nullptr);
    VarString(const QString& name, Vars* parent = nullptr);

    using VarBase::set;
    const QString& value() const { return m_value; }
    void set(QString value) override;
    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

protected:
    QString m_value;
};

// A list of numbers, written comma-separated; built for int and double.
// The signals are those of VarBase, so the template needs no meta object of
// its own.
template <typename T>
class VarVector : public VarBase
{
public:
    VarVector(const QString& name, std::vector<T> value, Vars* parent = nullptr);

    using VarBase::set;
    const std::vector<T>& value() const { return m_value; }
    // A list is unchanged when it has the same length and equal elements,
    // compared in double; the signal carries the stored list for the
    // stored type, else the argument as received.
    void set(std::vector<int> value) override;
    void set(std::vector<double> value) override;
    // One element of an int list; a double list ignores it.
    void set(int index, int value) override;
    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    bool checkParameters(QString& message) override;
    bool checkPreconditions(QString& message) override;
    void setCheck(VarCheck<T> check) { m_check = std::move(check); }
    void setConditionCheck(VarCheck<T> check) { m_condition = std::move(check); }
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

private:
    template <typename A>
    void store(const std::vector<A>& value);

    std::vector<T> m_value;
    VarCheck<T> m_check;
    VarCheck<T> m_condition;
};

extern template class VarVector<int>;
extern template class VarVector<double>;

}  // namespace tessaro
