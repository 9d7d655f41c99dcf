#pragma once

#include "structure/materials/PropertyState.h"
#include "structure/materials/TemperatureTable.h"

#include <QString>

#include <array>

namespace tessaro {

class SettingsMap;

// Permeability of a porous material in m^2, per axis x, y, z (all three
// equal for an isotropic record).
class PermeabilityProperty {
public:
    using Values = std::array<double, 3>;
    using Table = TemperatureTable<Values>::Table;

    PermeabilityProperty() = default;

    const QString& type() const { return m_type; }
    void setType(const QString& type) { m_type = type; }
    PropertyState state() const { return m_values.state(); }
    void setState(PropertyState state) { m_values.setState(state); }
    double temperature() const { return m_values.temperature(); }
    const PWiseLinearFunc<Values>& table() const { return m_values.function(); }

    // Component 0, 1, 2 is the x, y, z permeability at the current temperature.
    double component(int i);
    double minTemperature() const { return m_values.minTemperature(); }
    double maxTemperature() const { return m_values.maxTemperature(); }

    void setTemperature(double t) { m_values.setTemperature(t); }
    void setIsotropic(double k);
    void setAnisotropic(double kx, double ky, double kz);
    void setTable(Table rows) { m_values.setTable(std::move(rows)); }

    void reset();
    bool check(QString& message);

    void read(SettingsMap& map, int release, const QString& prefix);
    void write(SettingsMap& map, const QString& prefix);

    // Called on the data-base record with the material's record; on the
    // first disagreement one message is appended and the result is false.
    bool matchesDataBase(PermeabilityProperty material, QString& message, const QString& materialName);

private:
    QString m_type = QStringLiteral("Isotropic");
    TemperatureTable<Values> m_values;
};

}  // namespace tessaro
