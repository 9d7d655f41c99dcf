/*
 * A settings variable whose value is a whole list, replaced as one through set() and never edited
 * element by element.
 */
#pragma once

#include "view/vars/Var.h"

#include <vector>

namespace tessaro {

// A list of doubles, written comma-separated; the check runs on every
// element under "name[i]".
class VarDoubleVector : public VarBase
{
    Q_OBJECT

public:
    VarDoubleVector(const QString& name, std::vector<double> value, Vars* parent = nullptr);
    VarDoubleVector(const QString& name, std::vector<double> value, VarCheck<double> check, Vars* parent = nullptr);

    using VarBase::set;
    // The reference shows later changes too; copy the list to keep a state.
    const std::vector<double>& value() const { return m_value; }
    void set(std::vector<double> value) override;
    // Integers are converted and held as doubles.
    void set(std::vector<int> value) override;
    void write(SettingsMap& map) override;
    void read(SettingsMap& map, int version) override;
    bool checkParameters(QString& message) override;
    VarBase* clone() const override;
    void assign(const VarBase& other) override;

private:
    std::vector<double> m_value;
    // Left default-constructed by the constructor without a check.
    VarCheck<double> m_check;
};

}  // namespace tessaro
