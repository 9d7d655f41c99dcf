/*
 * Wraps a temperature table of scalar values as a density record. Setters and look-ups pass
 * straight through to m_values, which alone holds state, temperature and rows, while read and
 * write move the record from and to one settings key.
 */
#pragma once

#include "structure/materials/PropertyState.h"
#include "structure/materials/TemperatureTable.h"

#include <QString>

namespace tessaro {

class SettingsMap;

// Density of a solid in kg/m^3.
class DensityProperty {
public:
    using Table = TemperatureTable<double>::Table;

    DensityProperty() = default;

    PropertyState state() const { return m_values.state(); }
    void setState(PropertyState state) { m_values.setState(state); }
    double temperature() const { return m_values.temperature(); }
    const PWiseLinearFunc<double>& table() const { return m_values.function(); }

    // Not const, because the look-up can change the state when the temperature lies outside the
    // table; write relies on that.
    double value() { return m_values.value(); }
    double minTemperature() const { return m_values.minTemperature(); }
    double maxTemperature() const { return m_values.maxTemperature(); }

    void setTemperature(double t) { m_values.setTemperature(t); }
    void setValue(double rho) { m_values.setValue(rho); }
    void setTable(Table rows) { m_values.setTable(std::move(rows)); }

    void reset() { m_values.reset(); }
    // Every density is accepted.
    bool check(QString& /*message*/) { return true; }

    // Replaces the whole record, either by one row at the default temperature or by a bare
    // sentinel state.
    void read(SettingsMap& map, int release, const QString& prefix);
    void write(SettingsMap& map, const QString& prefix);

private:
    TemperatureTable<double> m_values;
};

}  // namespace tessaro
