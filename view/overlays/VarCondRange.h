#pragma once

#include "view/vars/Var.h"

namespace tessaro {

class Vars;

// A pair of positions (lo, hi) inside the limits (min, max) that can be
// switched off; switched off, the limits are the interval in force. The
// switch is keyed "Use" followed by the name, the pair by the name.
// The signals are those of VarBase, so the template needs no meta object of
// its own; the members are built for int only.
template <typename T>
class VarCondRange : public VarBase
{
public:
    // Nameless, no checks, all numbers 0, switched off; init gives the
    // name and the values.
    VarCondRange();
    VarCondRange(const QString& name, T lo, T hi, T min, T max, bool use, Vars* parent = nullptr);

    void init(const QString& name, T lo, T hi, T min, T max, bool use, VarCheck<T> valueCheck,
              VarCheck<T> conditionCheck, Vars* parent);

    T lo() const { return m_lo; }
    T hi() const { return m_hi; }
    T min() const { return m_min; }
    T max() const { return m_max; }
    bool isUsed() const { return m_use; }
    // The limits follow the structure; the pair is left alone.
    void setLimits(T min, T max);
    QString useKey() const { return m_usePrefix + name(); }

    using VarBase::set;
    // Ignored while switched off.
    void set(int lo, int hi) override;
    // Announces the interval in force even when the flag does not change.
    void set(bool use) override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    bool checkParameters(QString& message) override;
    bool checkPreconditions(QString& message) override;
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

private:
    bool runCheck(const VarCheck<T>& check, QString& message) const;

    QString m_usePrefix = QStringLiteral("Use");
    VarCheck<T> m_valueCheck;
    VarCheck<T> m_conditionCheck;
    T m_min = 0;
    T m_max = 0;
    T m_lo = 0;
    T m_hi = 0;
    bool m_use = false;
};

extern template class VarCondRange<int>;

}  // namespace tessaro
