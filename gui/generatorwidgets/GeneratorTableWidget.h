#pragma once

#include "core/settings/SettingsMap.h"
#include "structure/materials/ConstituentMaterial.h"

#include <QString>
#include <QTabWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaro {

class DoubleInput;
class MaterialChooserInput;

// The left cell of one row of the object-type list: the type name as an
// expand/collapse button, the percentage, the density in g/cm³, the material
// and "Remove". A density that the material data base fixes is shown
// read-only.
class GeneratorTableWidget : public QTabWidget
{
    Q_OBJECT

public:
    GeneratorTableWidget(const QString& typeName, int row, int mode, double temperature);

    ConstituentMaterial getMaterial() const;
    // The edit's text as a number, 0 when it is none.
    double percentage() const;
    double density() const;
    bool densityFromDataBase() const { return m_densityFromDataBase; }
    bool isExpanded() const { return m_expanded; }
    void setRow(int row) { m_row = row; }
    int row() const { return m_row; }
    void setMaterialLabel(const QString& text, int materialID);

    DoubleInput* densityInput = nullptr;
    QLineEdit* percentageEdit = nullptr;
    MaterialChooserInput* materialChooser = nullptr;
    QLabel* percentageLabel = nullptr;
    QPushButton* viewButton = nullptr;
    QPushButton* removeButton = nullptr;

signals:
    void deleteDemanded(int row);
    void specificWeightChanged(double density);
    void viewModeChanged(int row, bool expanded);
    void materialChanged(int row);

public slots:
    void setPercentageType(int kind);
    void setPercentage(double percentage);
    void setMaterial(const ConstituentMaterial& material);
    void setSpecificWeight(double density);
    void showSpecificWeight(bool show);
    void updateTemperature(double temperature);
    void deleteClicked();
    void specificWeightChanged();
    void viewChanged();
    void updateSpecificWeight();

private:
    void applyDensityMode(bool collapsedHides = false);

    SettingsMap m_dataBase;
    const int m_mode;
    int m_row;
    int m_percentageKind = 0;
    bool m_showDensity = false;
    bool m_densityFromDataBase = false;
    bool m_expanded = true;
    const QString m_typeName;
    double m_temperature;
};

}  // namespace tessaro
