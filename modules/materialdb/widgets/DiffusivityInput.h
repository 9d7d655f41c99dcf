#pragma once

#include "modules/materialdb/widgets/PropertyRow.h"
#include "structure/materials/DiffusivityProperty.h"

namespace tessaro {

// The diffusion-coefficient row of one material ID: the coefficient and its
// temperature range.
class DiffusivityInput : public PropertyRow
{
    Q_OBJECT

public:
    DiffusivityInput(InputGroup* group, const QString& key);

    void write(SettingsMap& map) override;
    // A fresh record read under key; the row keeps its temperature.
    void read(SettingsMap& map) override;
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    // Installs the record at the row's temperature.
    void setDiffusivity(const DiffusivityProperty& record);
    // A manual record takes the edits first.
    DiffusivityProperty currentDiffusivity();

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
    DiffusivityProperty m_record;
};

}  // namespace tessaro
