#pragma once

#include "core/settings/SettingsMap.h"
#include "structure/materials/DensityProperty.h"

#include <QColor>
#include <QTabWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace tessaro {

class ComboInput;
class DoubleInput;

// The editor of one data-base material. It keeps its own copy of the data
// base map and shows one entry ("Material<n>"): the "General" tab (name,
// type, colour, topics, description, property switches) and the "Solid" tab
// with the solid density as one value or as a table over temperature.
// Property blocks without a page here ("Flow", "Permeability", "Elasticity",
// "Thermal", "Electrical", "DiffusionCoefficient") pass through getMap as
// they were, apart from the removals the material type implies.
class MaterialTabs : public QTabWidget
{
    Q_OBJECT

public:
    // Only the "Solid" page, no entry shown.
    explicit MaterialTabs(QWidget* parent = nullptr);
    // All pages, showing the entry key of the map.
    MaterialTabs(const SettingsMap& map, const QString& folder, const QString& key, QWidget* parent = nullptr);

    // Replaces the map, shows the entry key and fills the pages from it; a key
    // the map lacks shows no tab.
    void setMaterial(const SettingsMap& map, const QString& key);
    // A copy of the map with the shown entry's edits written into it.
    SettingsMap getMap();
    // The map and folder only; the pages stay until the next setMaterial.
    void setDataBase(const SettingsMap& map, const QString& folder);
    // Puts one full key (entry key, ":", inner key) and shows its entry.
    void setValue(const QString& key, const QString& value);

    QString shownKey() const { return m_key; }
    QString folder() const { return m_folder; }
    QLabel* nameLabel() const { return m_nameLabel; }
    ComboInput* typeInput() const { return m_type; }
    QLineEdit* topicsEdit() const { return m_topics; }
    QTextEdit* descriptionEdit() const { return m_description; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // "Permeability", "Mechanical Properties", "Thermal Conductivity",
    // "Electrical Conductivity", "Diffusion Coefficient".
    QCheckBox* propertyBox(int i) const { return m_propertyBoxes[static_cast<std::size_t>(i)]; }

    // FixedTemp shows the single value; every other state the table.
    void setSolidDensity(DensityProperty density);
    // "None": a FixedTemp value; "Temperature": a TempRange table of the rows
    // whose two cells both hold a number.
    DensityProperty solidDensity() const;

    QWidget* solidPage() const { return m_solidPage; }
    ComboInput* solidParameterInput() const { return m_solidParameter; }
    DoubleInput* solidDensityInput() const { return m_solidDensity; }
    QTableWidget* solidTable() const { return m_solidTable; }

private slots:
    void solidParameterChanged(int index);
    void chooseColor();
    void makeBold();
    void makeUnBold();

private:
    void buildSolidPage();
    void buildGeneralPage();
    QString currentType() const;
    void writeSolidBlock(SettingsMap& map);

    SettingsMap m_map;
    QString m_folder;
    QString m_key;
    QWidget* m_generalPage = nullptr;
    QLabel* m_nameLabel = nullptr;
    ComboInput* m_type = nullptr;
    QPushButton* m_colorButton = nullptr;
    QColor m_color{128, 128, 128};
    QLineEdit* m_topics = nullptr;
    std::array<QCheckBox*, 5> m_propertyBoxes{};
    QTextEdit* m_description = nullptr;

    QWidget* m_solidPage = nullptr;
    ComboInput* m_solidParameter = nullptr;
    DoubleInput* m_solidDensity = nullptr;
    QTableWidget* m_solidTable = nullptr;
};

}  // namespace tessaro
