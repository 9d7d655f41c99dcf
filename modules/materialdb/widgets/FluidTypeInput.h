#pragma once

#include "modules/materialdb/widgets/PropertyRow.h"
#include "structure/materials/FluidProperties.h"

namespace tessaro {

// The fluid row of one material ID: density (kg/m^3 stored, shown in the
// panel's density unit), dynamic viscosity (kg/(m s)) and the temperature
// range. Typing into either edit makes the fluid a manual one.
class FluidTypeInput : public PropertyRow
{
    Q_OBJECT

public:
    FluidTypeInput(InputGroup* group, const QString& key);

    void write(SettingsMap& map) override;
    // A fresh record read under key; the row keeps its temperature.
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    // Installs the record at the row's temperature.
    void setFluidProperties(const FluidProperties& record);
    // A manual record takes the edits first.
    FluidProperties currentFluidProperties();

public slots:
    // Connected to the density unit box; the unit name is not used.
    void setUnit(const QString& name, double factor);

signals:
    void manualFlChanged();

private slots:
    // Typing makes the record a constant manual one at the current temperature.
    void manualChanged();

protected:
    PropertyState recordState() const override { return m_record.state(); }
    void setRecordState(PropertyState state) override { m_record.setState(state); }
    double recordTemperature() const override { return m_record.temperature(); }
    void setRecordTemperature(double celsius) override { m_record.setTemperature(celsius); }
    double minTemperature() const override { return m_record.minTemperature(); }
    double maxTemperature() const override { return m_record.maxTemperature(); }
    std::vector<double> recordValues() override;
    void setRecordValues(const std::vector<double>& values) override;

private:
    FluidProperties m_record;
};

}  // namespace tessaro
