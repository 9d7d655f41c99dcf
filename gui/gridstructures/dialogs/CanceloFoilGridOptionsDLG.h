#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tessaro {

class BoolInput;
class FileInput;
class MaterialChooserInput;

// The settings of the perforated foil ("Cancelo:FoilGrid"): a free foil of
// given width and length, or a periodic one of whole hole cells. Lengths are
// kept in metres in the dialog and shown in its own unit list (m, mm,
// micrometre, voxel), so switching units does not drift.
class CanceloFoilGridOptionsDLG : public TDialog
{
    Q_OBJECT

public:
    // The lengths in the order writeToMap stores them.
    enum Length
    {
        WidthX,
        LengthY,
        Thickness,
        Inlet,
        Outlet,
        SpacingX,
        SpacingY,
        RowShift,
        TopWidthX,
        TopLengthY,
        BottomWidthX,
        BottomLengthY,
        Voxel,
        LengthCount
    };

    CanceloFoilGridOptionsDLG();
    ~CanceloFoilGridOptionsDLG() override;

    QString commandName() override { return QStringLiteral("Cancelo:FoilGrid"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // OK and Apply run the cross-input check; false leaves its message.
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    double length(Length which) const { return m_lengths[which]; }

    QComboBox* unitCombo = nullptr;
    QComboBox* foilType = nullptr;
    QLabel* captions[LengthCount] = {};
    QLineEdit* edits[LengthCount] = {};
    QLabel* unitLabels[LengthCount] = {};
    QLabel* rotationCaption = nullptr;
    QLineEdit* rotationEdit = nullptr;
    QLabel* rotationUnit = nullptr;
    QLabel* cellsXCaption = nullptr;
    QLabel* cellsYCaption = nullptr;
    QSpinBox* cellsXSpin = nullptr;
    QSpinBox* cellsYSpin = nullptr;
    QSpinBox* countSpins[3] = {};
    QLabel* widthDisplay = nullptr;
    QLabel* lengthDisplay = nullptr;
    QLabel* heightDisplay = nullptr;
    QLabel* heightUnit = nullptr;
    QRadioButton* squareHoles = nullptr;
    QRadioButton* roundHoles = nullptr;
    QCheckBox* curvedWalls = nullptr;
    MaterialChooserInput* matrixMaterial = nullptr;
    MaterialChooserInput* foilMaterial = nullptr;
    BoolInput* saveTad = nullptr;
    FileInput* fileName = nullptr;

public slots:
    void unitsChanged();
    void gridLengthXChanged(const QString& text);
    void gridLengthYChanged(const QString& text);
    void gridHeightChanged(const QString& text);
    void inletChanged(const QString& text);
    void outletChanged(const QString& text);
    void voxelLengthChanged(const QString& text);
    void periodicityChanged(int value);
    void spacingXChanged(const QString& text);
    void spacingYChanged(const QString& text);
    void numberSymCellsChangedX(int number);
    void numberSymCellsChangedY(int number);

protected:
    QLayout* buildWidgets() override;

private:
    double editValue(const QString& text) const;
    int voxels(double metres) const;
    void showCount(int axis, int n);
    void showHeight();
    void showLengths();
    void enableVoxelLengthRow();

    int m_unitIndex = 0;
    double m_unitFactor = 1.0;
    double m_lengths[LengthCount] = {};
    double m_rotation = 0.0;
    int m_counts[3] = {1, 1, 1};
    int m_cellsX = 1;
    int m_cellsY = 1;
    bool m_periodic = false;
};

}  // namespace tessaro
