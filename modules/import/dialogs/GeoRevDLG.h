#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace tessaro {

class DomainWidget;
class LengthUnitBox;

// Resets the voxel length of the structure in memory, showing the domain
// lengths that result. "Boxels" (three edge lengths) only drive the shown
// lengths; OK applies the cubic voxel length through "Tessaro:SetVoxelLength".
// The dialog's own block holds just the unit choice.
class GeoRevDLG : public TDialog
{
    Q_OBJECT

public:
    GeoRevDLG(const QString& name, const QString& title);
    ~GeoRevDLG() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // Refuses a non-positive length with its own box and otherwise runs the
    // command when the length changed; always true, so OK closes.
    bool applySettings() override;

    double voxelLength() const { return m_voxelLength; }
    double boxelLength(int axis) const { return m_boxelLength[std::size_t(axis)]; }
    double unitFactor() const { return m_factor; }

    LengthUnitBox* unitBox = nullptr;
    std::array<QSpinBox*, 3> countBoxes{};
    std::array<QLabel*, 3> lengthLabels{};
    QRadioButton* voxelsButton = nullptr;
    QRadioButton* boxelsButton = nullptr;
    QLabel* voxelLabel = nullptr;
    QLineEdit* voxelEdit = nullptr;
    QLabel* voxelUnitLabel = nullptr;
    std::array<QLabel*, 3> boxelLabels{};
    std::array<QLineEdit*, 3> boxelEdits{};
    std::array<QLabel*, 3> boxelUnitLabels{};
    QGroupBox* domainGroup = nullptr;
    DomainWidget* domainWidget = nullptr;

public slots:
    void useVoxel();
    void useBoxel();
    void voxelLengthChanged(QString text);
    void boxelLengthXChanged(QString text);
    void boxelLengthYChanged(QString text);
    void boxelLengthZChanged(QString text);
    void unitsChanged();

protected:
    QLayout* buildWidgets() override;

private:
    void boxelLengthChanged(int axis, const QString& text);
    void updateLengthLabels();
    static QString number(double value);

    QString m_name;
    double m_voxelLength = 1e-6;
    std::array<double, 3> m_boxelLength{1e-6, 1e-6, 1e-6};
    double m_factor = 1.0;
    // The structure's counts; the spin boxes stop at 10000.
    std::array<long long, 3> m_counts{1, 1, 1};
};

}  // namespace tessaro
