#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

#include <array>

class QGroupBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace tessaro {

class BoolInput;
class ComboInput;
class CoupledDistributionInput;
class DomainWidget;
class DoubleInput;
class InputGroup;
class LengthUnitBox;
class MaterialChooserInput;
class TextInput;
class UintInput;
class ValueDistributionInput;

// Settings of "RuziriDevo:KelvinStructure" (randomFoam false: the unit cell,
// the numbers of cells and the layers) and "RuziriDevo:RandomFoam" (the
// basis pore geometry and its domain), with the foam options both share.
// Only the groups of the chosen operation are read, written and checked.
// Lengths show in the unit box's unit; the map holds metres.
class SpumavoDlg : public TDialog
{
    Q_OBJECT

public:
    explicit SpumavoDlg(bool randomFoam);

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;
    // The cross-field check; false with message set.
    bool extraCheck();

    const bool randomFoam;

    LengthUnitBox* unitBox = nullptr;
    QTabWidget* tabs = nullptr;
    InputGroup* foamGroup = nullptr;
    InputGroup* unitCellGroup = nullptr;
    InputGroup* basisGroup = nullptr;
    TextInput* resultFile = nullptr;

    std::array<DoubleInput*, 3> gridLengths{};
    std::array<DoubleInput*, 3> sizeShown{};
    std::array<QSpinBox*, 3> countSpins{};
    std::array<QLabel*, 3> countLabels{};
    std::array<QLabel*, 3> countTexts{};
    DoubleInput* voxelLength = nullptr;
    std::array<UintInput*, 3> cells{};
    DoubleInput* inlet = nullptr;
    DoubleInput* outlet = nullptr;

    ComboInput* poreGeometry = nullptr;
    QGroupBox* domainBox = nullptr;
    DomainWidget* domain = nullptr;
    ComboInput* poreShape = nullptr;
    QWidget* diameterContainer = nullptr;
    BoolInput* coupleDiameters = nullptr;
    CoupledDistributionInput* coupledDiameters = nullptr;
    std::array<ValueDistributionInput*, 3> diameters{};

    MaterialChooserInput* poreMaterial = nullptr;
    ComboInput* strutShape = nullptr;
    MaterialChooserInput* strutMaterial = nullptr;
    ValueDistributionInput* strutDiameter = nullptr;
    ValueDistributionInput* strutWallThickness = nullptr;
    DoubleInput* thinning = nullptr;
    BoolInput* closedCells = nullptr;
    MaterialChooserInput* faceMaterial = nullptr;
    DoubleInput* closedProbability = nullptr;
    ValueDistributionInput* faceThickness = nullptr;
    UintInput* randomSeed = nullptr;

public slots:
    void unitsChanged();
    void domainChanged();
    void closeFoamChanged(bool closed);
    void tadSourceChanged(int index);
    void setObDiameters();
    void edgeShapeChanged(int index);

protected:
    QLayout* buildWidgets() override;

private:
    QWidget* buildUnitCellPage();
    QWidget* buildBasisPage();
    QWidget* buildFoamPage();

    QString m_commandName;
};

} // namespace tessaro
