#pragma once

#include "structure/materials/ConstituentMaterial.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QTableWidget;

namespace tessaro {

class GeneratorSettingsWidget;
class GeneratorTableWidget;
class SettingsMap;

// The object-type list of the create and pile dialogs: one row per object
// type with its percentage, density, material, picture and generator
// settings. The mode comes from the dialog's command: 0 "Psammel:CreateTAD",
// 1 "Psammel:PileTAD", 2 "Nemavo:CreateTAD", 3 "Chartane:LayDown",
// 4 "Chartane:Random", 5 "Nemavo:PileTAD"; it picks the offered types, the
// row limit and whether the list is stored as generator or fibre-type blocks.
class TadObjectWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TadObjectWidget(int mode);

    bool readFromMap(SettingsMap& map, QString& error);
    bool writeToMap(SettingsMap& map);
    // May ask to normalise the percentages to 100.
    bool check(QString& message);
    int rowCount() const;
    GeneratorSettingsWidget* settingsWidget(int row) const;
    GeneratorTableWidget* rowWidget(int row) const;
    ConstituentMaterial getMaterial(int row) const;
    void setMaterialLabel(int row, const QString& text, int materialID);
    void setDensityRequired(bool required);
    bool isWeightPercentage() const;
    bool addGenerator(int typeIndex);
    void clear();

    const QStringList& displayNames() const { return m_displayNames; }
    const QStringList& generatorNames() const { return m_generatorNames; }

    QComboBox* typeBox = nullptr;
    QComboBox* percentageKindBox = nullptr;
    QComboBox* thicknessKindBox = nullptr;
    QTableWidget* table = nullptr;
    int expandedRowHeight = 0;
    int collapsedRowHeight = 0;
    int firstColumnWidth = 0;

signals:
    void ShowTemp(bool densityNeeded);
    void added(int row);
    void deleted(int row);
    void materialChanged(int row);

public slots:
    void setUnit(const QString& unit, double factor);
    void updateTemperature(double temperature);
    void UseOCS(int state);
    void addGenerator();
    void removeGenerator(int row);
    void percentageTypeChanged();
    void diameterTypeChanged();
    void changeViewMode(int row, bool expanded);
    void changeMaterial(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool densityNeeded() const;
    bool fibreTypeBlocks() const { return m_mode == 3 || m_mode == 4; }
    // Widens the list until the settings column holds every row's fields;
    // again whenever a settings widget lays out anew (its fields are built
    // and replaced after the row is added).
    void fitSettingsColumn();

    const int m_mode;
    QStringList m_displayNames;
    QStringList m_generatorNames;
    double m_unitFactor = 1.0;
    QString m_unit = QStringLiteral("m");
    // Room temperature until the dialog says otherwise.
    double m_temperature = 293.15;
    bool m_densityRequired = false;
    bool m_ocs = false;
    int m_minimumWidth = 0;
};

}  // namespace tessaro
