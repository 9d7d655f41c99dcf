/*
 * Declares one dialog class that serves two commands, with the mode given at construction.
 * Settings come in through readFromMap and go out through writeToMap, while checkInputs and
 * extraCheck judge what the user entered. The widgets are public, so callers can drive the dialog
 * and read it back without showing it.
 */
#pragma once

#include "gui/dialogs/TDialog.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tessaro {

class ComboInput;
class DoubleInput;
class ExtendedTableWidget;
class InputGroup;
class MaterialChooserInput;

// Settings of "Psammel:RozoDezovaz" (mode 0, packing) and
// "Psammel:PileSpheres" (mode 1, piling): domain, packer controls, analyses
// and the sphere size distribution, with a preview of the sphere numbers
// the command will draw. Lengths show in the chosen unit; the map holds
// metres.
class StipavoPackingOptionsDLG : public TDialog
{
    Q_OBJECT

public:
    explicit StipavoPackingOptionsDLG(int mode);

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;
    // The cross-field check; false with message set.
    bool extraCheck();

    void addSphereTypeRow();

    // Const, so a dialog cannot be switched to the other command after construction.
    const int mode;

    QLineEdit* resultFileEdit = nullptr;
    QComboBox* unitBox = nullptr;
    QTabWidget* tabs = nullptr;
    QComboBox* packingModeBox = nullptr;
    QLineEdit* restartEdit = nullptr;
    QPushButton* browseButton = nullptr;
    QGroupBox* materialsGroup = nullptr;
    QGroupBox* packingGroup = nullptr;
    InputGroup* inputs = nullptr;
    ComboInput* materialIDModeInput = nullptr;
    MaterialChooserInput* matrixChooser = nullptr;
    // Shows the stored seed plus one: 345 in the map appears as 346, and a shown 1 is written as
    // 0.
    QSpinBox* seedSpin = nullptr;
    QSpinBox* iterationsSpin = nullptr;
    QLineEdit* densityEdit = nullptr;
    QLineEdit* timeEdit = nullptr;
    QComboBox* dropBox = nullptr;
    QSpinBox* nxSpin = nullptr;
    QSpinBox* nySpin = nullptr;
    QSpinBox* nzSpin = nullptr;
    QLineEdit* voxelLengthEdit = nullptr;
    QLabel* voxelUnitLabel = nullptr;
    QCheckBox* tpcBox = nullptr;
    QCheckBox* tptBox = nullptr;
    QCheckBox* ociBox = nullptr;
    QCheckBox* cniBox = nullptr;
    DoubleInput* contactDistanceInput = nullptr;
    QComboBox* probabilityModeBox = nullptr;
    QComboBox* drawModeBox = nullptr;
    QSpinBox* spheresSpin = nullptr;
    QPushButton* suggestButton = nullptr;
    // Follows the table's row count. Raising it appends rows, lowering it drops rows from the end,
    // and a confirmed table edit sets it to the new count.
    QSpinBox* typesSpin = nullptr;
    // Columns 0 and 1 are editable items for diameter and probability. Columns 2 to 4 are cell
    // widgets with the computed share, sphere number and material ID, and column 5 holds the
    // material chooser.
    ExtendedTableWidget* table = nullptr;
    QPushButton* editTableButton = nullptr;
    QCheckBox* forceBox = nullptr;
    QCheckBox* gravityBox = nullptr;

    bool previewReady = false;
    int nx0 = 0;
    int ny0 = 0;
    int nz0 = 0;
    double voxelLength = 0.0; // m
    // Index 0 with factor 1.0 means metres. At index 1 a stored 0.0001 m shows as 0.1 mm.
    int unitIndex = 0;
    double unitFactor = 1.0;

public slots:
    void startBrowse();
    void numOfSphereTypesChanged(int n);
    void startFromFileChanged();
    void changeNX();
    void startEditChanged();
    void distributionChanged();
    void suggest();
    void materialChanged();
    void startEditTable();
    void unitsChanged();

protected:
    QLayout* buildWidgets() override;

private:
    QString unitText() const;
    double cellNumber(int row, int column) const;
    ConstituentMaterial rowMaterial(int row) const;
    MaterialChooserInput* rowChooser(int row) const;
    void setHeaders();

    QString m_commandName;
    QWidget* m_distributionTab = nullptr;
    std::vector<QWidget*> m_packingOnly;
    std::vector<QWidget*> m_pilingOnly;
};

} // namespace tessaro
