#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleInput;
class FileInput;
class InputGroup;
class LengthUnitBox;
class MaterialChooserInput;
class TadSingleObjectWidget;

// The settings of the user-defined grid ("Cancelo:UserDefinedGrid"): three
// basis vectors and the objects of one unit cell, repeated over the domain.
// With the rectangular grid the domain follows from whole cells (plus inlet
// and outlet along z); the object materials are renumbered on every change.
class GridUnitCellDlg : public TDialog
{
    Q_OBJECT

public:
    GridUnitCellDlg();
    ~GridUnitCellDlg() override;

    QString commandName() override { return QStringLiteral("Cancelo:UserDefinedGrid"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // OK and Apply run the cross-input check; false leaves its message.
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    InputGroup* group = nullptr;
    LengthUnitBox* unitBox = nullptr;
    TadSingleObjectWidget* objects = nullptr;
    QCheckBox* rectangular = nullptr;
    QLabel* basisCaptions[3] = {};
    QLineEdit* basis[3][3] = {};
    QSpinBox* cellSpins[3] = {};
    QLabel* cellCaptions[3] = {};
    QSpinBox* countSpins[3] = {};
    QLabel* countLabels[3] = {};
    ComboInput* idMode = nullptr;
    DoubleInput* inlet = nullptr;
    DoubleInput* outlet = nullptr;
    DoubleInput* lengths[3] = {};
    DoubleInput* voxelLength = nullptr;
    DoubleInput* voxelLengthCopy = nullptr;
    MaterialChooserInput* matrixMaterial = nullptr;
    MaterialChooserInput* overlapMaterial = nullptr;
    BoolInput* saveTad = nullptr;
    FileInput* fileName = nullptr;

public slots:
    void unitsChanged();
    void domainChanged();
    void cubicChanged();
    void materialChanged();

protected:
    QLayout* buildWidgets() override;

private:
    int m_unitIndex = 0;
    double m_unitFactor = 1.0;
};

}  // namespace tessaro
