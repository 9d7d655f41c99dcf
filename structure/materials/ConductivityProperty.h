#pragma once

#include "structure/materials/PropertyState.h"
#include "structure/materials/TemperatureTable.h"

#include <QString>

#include <array>

namespace tessaro {

class SettingsMap;

// Thermal or electrical conductivity of a material, or of one fluid that
// fills a porous material. Each row holds the value in the main direction and
// in the first and second orthogonal direction (equal for isotropic records,
// the two orthogonal ones equal for transversely isotropic records).
class ConductivityProperty {
public:
    using Values = std::array<double, 3>;
    using Table = TemperatureTable<Values>::Table;

    ConductivityProperty();

    const QString& type() const { return m_type; }
    void setType(const QString& type) { m_type = type; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    const QString& unit() const { return m_unit; }
    // The unit text written with the values; reading sets it by the prefix.
    void setUnit(const QString& unit) { m_unit = unit; }
    const QString& parameter() const { return m_parameter; }
    void setParameter(const QString& parameter) { m_parameter = parameter; }
    PropertyState state() const { return m_values.state(); }
    void setState(PropertyState state) { m_values.setState(state); }
    double temperature() const { return m_values.temperature(); }
    const PWiseLinearFunc<Values>& table() const { return m_values.function(); }

    // Component 0 main direction, 1 first and 2 second orthogonal direction,
    // at the current temperature.
    double value(int component);
    double minTemperature() const { return m_values.minTemperature(); }
    double maxTemperature() const { return m_values.maxTemperature(); }

    void setTemperature(double t) { m_values.setTemperature(t); }
    void setIsotropic(double k);
    void setTransverseIsotropic(double kMain, double kOrth);
    void setOrthotropic(double k1, double k2, double k3);
    void setTable(Table rows) { m_values.setTable(std::move(rows)); }

    // Back to the defaults; the unit stays.
    void reset();
    bool check(QString& message);

    // Material form: one value per direction, or a state sentinel.
    void read(SettingsMap& map, int release, const QString& prefix);
    void write(SettingsMap& map, const QString& prefix);
    // Data-base form: the parameter and, for "Temperature", the whole table.
    void readDataBase(SettingsMap& map, int release, const QString& prefix);
    void writeDataBase(SettingsMap& map, const QString& prefix);

    // Called on the reference record (data base or list entry): same type
    // and every component of the type agrees within the relative tolerance
    // of valuesAgree. Each record is looked up at its own temperature.
    bool matches(ConductivityProperty other);
    bool isAnisotropic() const { return m_type != QLatin1String("Isotropic"); }
    // The heat keys of the FFT solver for material number n ("Type"n, ...).
    void writeSolverKeys(SettingsMap& map, int n);

private:
    void resetForPrefix(const QString& prefix);

    QString m_type;
    QString m_name;
    QString m_unit;
    QString m_parameter;
    TemperatureTable<Values> m_values;
};

// One record per material ID 0..15, each starting reset; copied by value.
using ConductivityTable = std::array<ConductivityProperty, 16>;

}  // namespace tessaro
