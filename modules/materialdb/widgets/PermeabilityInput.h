#pragma once

#include "modules/materialdb/widgets/PropertyRow.h"
#include "structure/materials/PermeabilityProperty.h"

#include <QPointer>

namespace tessaro {

class ComboInput;

// The permeability row of a porous material ID: isotropic or anisotropic,
// the x, y and z permeability (m^2) and the temperature range.
class PermeabilityInput : public PropertyRow
{
    Q_OBJECT

public:
    PermeabilityInput(InputGroup* group, const QString& key);
    ~PermeabilityInput() override;

    void write(SettingsMap& map) override;
    // A fresh record read under key; the row keeps its temperature.
    void read(SettingsMap& map) override;
    // The record check's verdict, its message filled on failure.
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    // Installs the record at the row's temperature.
    void setPermeability(const PermeabilityProperty& record);
    // A manual record takes the edits and the mode first.
    PermeabilityProperty currentPermeability();
    ComboInput* modeInput() const;
    // The mode selector takes the height minus 2.
    void setRowHeight(int height) override;


public slots:
    // Which edits a manual record shows, by mode; then the mirrors.
    void permModeChanged();
    // The mirror labels and edits follow the first edits.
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
    void selectMode() override;
    bool showsRangeWhenNotDefined() const override { return false; }
    void setModeLook(PropertyState state, Mode look) override;
    void showManualValues() override;

private:
    void showModeValues();
    void mirror();

    PermeabilityProperty m_record;
    QPointer<ComboInput> m_mode;
};

}  // namespace tessaro
