#pragma once

#include "view/vars/Var.h"

namespace tessaro {

class Vars;

// A pair of positions (lo, hi) inside the limits (min, max) that can be
// switched off; switched off, the limits are the interval in force. The
// switch is keyed "Use" followed by the name, the pair by the name.
class VarCondRange : public VarBase
{
    Q_OBJECT

public:
    // No checks, all numbers 0, switched off; init gives the values.
    explicit VarCondRange(const QString& name);
    VarCondRange(const QString& name, int lo, int hi, int min, int max, bool use, Vars* parent = nullptr);

    void init(int lo, int hi, int min, int max, bool use, VarCheck<int> valueCheck, VarCheck<int> conditionCheck,
              Vars* parent);

    int lo() const { return m_lo; }
    int hi() const { return m_hi; }
    int min() const { return m_min; }
    int max() const { return m_max; }
    bool isUsed() const { return m_use; }
    // The limits follow the structure; the pair is left alone.
    void setLimits(int min, int max);
    QString useKey() const { return m_usePrefix + name(); }

    using VarBase::set;
    // Ignored while switched off.
    void set(int lo, int hi) override;
    // Announces the interval in force even when the flag does not change.
    void set(bool use) override;

    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    bool checkValue(QString& message) override;
    bool checkCondition(QString& message) override;
    VarBase* clone() const override;
    void copyFrom(const VarBase& other) override;

private:
    bool runCheck(const VarCheck<int>& check, QString& message) const;

    QString m_usePrefix = QStringLiteral("Use");
    VarCheck<int> m_valueCheck;
    VarCheck<int> m_conditionCheck;
    int m_min = 0;
    int m_max = 0;
    int m_lo = 0;
    int m_hi = 0;
    bool m_use = false;
};

}  // namespace tessaro
