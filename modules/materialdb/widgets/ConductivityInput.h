#pragma once

#include "modules/materialdb/widgets/PropertyRow.h"
#include "structure/materials/ConductivityProperty.h"

#include <QPointer>

namespace tessaro {

class ComboInput;

// The thermal or electrical conductivity row of one material ID: the mode
// (isotropic, transversely isotropic, orthotropic), three components and
// the temperature range. The unit text ("W/(m K)", "S/m") goes with the
// written values.
class ConductivityInput : public PropertyRow
{
    Q_OBJECT

public:
    ConductivityInput(InputGroup* group, const QString& label, const QString& key, const QString& unit);
    ~ConductivityInput() override;

    void write(SettingsMap& map) override;
    // A fresh record read under key; the row keeps its temperature.
    void read(SettingsMap& map) override;
    // The record check's verdict, its message filled on failure.
    bool check(QString& message) override;
    void addToLayout(QGridLayout* grid, int row, int column) override;

    // Installs the record at the row's temperature.
    void setConductivity(const ConductivityProperty& record);
    // A manual record takes the edits and the mode first.
    ConductivityProperty currentConductivity();
    ComboInput* modeInput() const;
    // Selector, labels and range label take the height minus 2, the edits all of it.
    void setRowHeight(int height) override;

signals:
    void manualConChanged();

public slots:
    // Which edits a manual record shows, by mode; then the mirrors.
    void conModeChanged();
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

    ConductivityProperty m_record;
    QPointer<ComboInput> m_mode;
};

}  // namespace tessaro
