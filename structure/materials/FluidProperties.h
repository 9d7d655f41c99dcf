/*
 * Keeps density and viscosity as one pair per temperature row, so both share a single table,
 * temperature and state. The accessors forward to that table, and read and write map the pair to
 * two settings keys.
 */
#pragma once

#include "structure/materials/PropertyState.h"
#include "structure/materials/TemperatureTable.h"

#include <QString>

#include <array>

namespace tessaro {

class SettingsMap;

// Density (kg/m^3) and dynamic viscosity (kg/(ms)) of a fluid, with one state
// for both.
class FluidProperties {
public:
    using Values = std::array<double, 2>;  // density, viscosity
    using Table = TemperatureTable<Values>::Table;

    FluidProperties() = default;

    PropertyState state() const { return m_values.state(); }
    void setState(PropertyState state) { m_values.setState(state); }
    double temperature() const { return m_values.temperature(); }
    const PWiseLinearFunc<Values>& table() const { return m_values.function(); }

    // Each call does its own look-up at the current temperature, which can change the state if
    // that temperature lies outside the table.
    double density() { return m_values.value()[0]; }
    double viscosity() { return m_values.value()[1]; }
    double minTemperature() const { return m_values.minTemperature(); }
    double maxTemperature() const { return m_values.maxTemperature(); }

    void setTemperature(double t) { m_values.setTemperature(t); }
    // The order of the pair matters: index 0 is the density and index 1 the viscosity, as the two
    // accessors and write expect.
    void setValues(double density, double viscosity) { m_values.setValue({density, viscosity}); }
    void setTable(Table rows) { m_values.setTable(std::move(rows)); }

    void reset() { m_values.reset(); }
    // Every fluid record is accepted.
    bool check(QString& /*message*/) { return true; }

    void read(SettingsMap& map, int release, const QString& prefix);
    void write(SettingsMap& map, const QString& prefix);

private:
    TemperatureTable<Values> m_values;
};

}  // namespace tessaro
