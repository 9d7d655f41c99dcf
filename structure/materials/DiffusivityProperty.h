#pragma once

#include "structure/materials/PropertyState.h"
#include "structure/materials/TemperatureTable.h"

#include <QString>

#include <array>

namespace tessaro {

class SettingsMap;

// Diffusion coefficient of a material in m^2/s.
class DiffusivityProperty {
public:
    using Table = TemperatureTable<double>::Table;

    DiffusivityProperty() = default;

    const QString& unit() const { return m_unit; }
    PropertyState state() const { return m_values.state(); }
    void setState(PropertyState state) { m_values.setState(state); }
    double temperature() const { return m_values.temperature(); }
    const PWiseLinearFunc<double>& table() const { return m_values.function(); }

    double value() { return m_values.value(); }
    double minTemperature() const { return m_values.minTemperature(); }
    double maxTemperature() const { return m_values.maxTemperature(); }

    void setTemperature(double t) { m_values.setTemperature(t); }
    void setValue(double d) { m_values.setValue(d); }
    void setTable(Table rows) { m_values.setTable(std::move(rows)); }

    // Back to the defaults; the unit stays.
    void reset() { m_values.reset(); }
    bool check(QString& message);

    void read(SettingsMap& map, int release, const QString& prefix);
    void write(SettingsMap& map, const QString& prefix);

private:
    QString m_unit = QStringLiteral("m^2/s");
    TemperatureTable<double> m_values;
};

// One record per material ID 0..15, each starting reset (20.0 degrees, one
// row of 0); copied by value.
using DiffusivityTable = std::array<DiffusivityProperty, 16>;

}  // namespace tessaro
