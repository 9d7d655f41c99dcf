#pragma once

#include "gui/dialogs/TDialog.h"
#include "gui/inputs/InputGroup.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleWithUnitInput;
class PhysicsInput;

// The settings of the capillary pressure curve: result file, the two-phase
// materials, the wetting experiment (model, reservoirs per side, closed
// pores, domain extension for a minimal pressure) and the solver options,
// with a live estimate of the simulated domain and its memory.
class PcDialog : public TDialog
{
    Q_OBJECT

public:
    explicit PcDialog(QWidget* parent = nullptr);
    ~PcDialog() override;

    QString commandName() override { return QStringLiteral("Imbuvar:CapillaryPressure"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;

    // Reservoir rows: 0 wetting, 1 non-wetting, 2 symmetric; sides X- .. Z+.
    QRadioButton* sideButton(int row, int side) const { return m_sides[std::size_t(side)][std::size_t(row)]; }

    QLineEdit* fileEdit = nullptr;
    QComboBox* modelCombo = nullptr;
    QCheckBox* extendBox = nullptr;
    DoubleWithUnitInput* minimalPressure = nullptr;
    QLabel* domainLabel = nullptr;
    QLabel* memoryLabel = nullptr;
    QGroupBox* boundaryBox = nullptr;
    QCheckBox* selectRadii = nullptr;
    QDoubleSpinBox* radiusMin = nullptr;
    QDoubleSpinBox* radiusMax = nullptr;
    QPushButton* findMaxButton = nullptr;
    QComboBox* curvatureCombo = nullptr;
    QComboBox* clippingCombo = nullptr;
    QGroupBox* writeTstBox = nullptr;
    ComboInput* tstDomain = nullptr;
    BoolInput* changedOnly = nullptr;
    BoolInput* closedPores = nullptr;
    QComboBox* neighborhoodCombo = nullptr;
    PhysicsInput* materials = nullptr;

public slots:
    void modelChanged();
    void curvMethodChanged();
    void findMax();
    void minPressureChanged();
    void writeTstChanged();

protected:
    QLayout* buildWidgets() override;

private:
    QWidget* experimentPage();
    QWidget* solverPage();

    InputGroup m_materialsGroup{this};
    InputGroup m_stepGroup{this};
    InputGroup m_curvatureGroup{this};
    InputGroup m_tstGroup{this};
    InputGroup m_closedGroup{this};
    std::array<std::array<QRadioButton*, 3>, 6> m_sides{};
};

}  // namespace tessaro
