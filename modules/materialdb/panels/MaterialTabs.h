#pragma once

#include "core/settings/SettingsMap.h"
#include "structure/materials/DensityProperty.h"
#include "structure/materials/DiffusivityProperty.h"
#include "structure/materials/FluidProperties.h"
#include "structure/materials/PermeabilityProperty.h"

#include <QColor>
#include <QTabWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace tessaro {

class ComboInput;
class ConductivityWidget;
class DistributionTableWidget;
class DoubleInput;
class MechanicsSelectorWidget;

// The editor of one data-base material. It keeps its own copy of the data
// base map and shows one entry ("Material<n>"): the "General" tab (name,
// type, colour, topics, description, property switches) and one tab per
// property block the type and the switches allow, in the order Fluid or
// Solid, Permeability, Mechanical, Thermal and Electrical Conductivity,
// Diffusion Coefficient. Scalar blocks are one value or a table over
// temperature.
class MaterialTabs : public QTabWidget
{
    Q_OBJECT

public:
    // The blocks of the shown entry that were read, in this order.
    enum Block { FluidBlock = 0, SolidBlock, PermeabilityBlock, MechanicsBlock, ThermalBlock, ElectricalBlock,
                 DiffusionBlock, blockCount };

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
    // Why the shown entry's edits cannot be stored, empty when they can.
    QString inputError() const;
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
    DistributionTableWidget* solidTable() const { return m_solidTable; }

    const std::array<bool, blockCount>& loadedBlocks() const { return m_loaded; }

    QWidget* fluidPage() const { return m_fluidPage; }
    ComboInput* fluidParameterInput() const { return m_fluidParameter; }
    DoubleInput* fluidDensityInput() const { return m_fluidDensity; }
    DoubleInput* dynamicViscosityInput() const { return m_dynamicViscosity; }
    DoubleInput* kinematicViscosityInput() const { return m_kinematicViscosity; }
    // Temperature, density, dynamic and kinematic viscosity.
    DistributionTableWidget* fluidTable() const { return m_fluidTable; }

    QWidget* permeabilityPage() const { return m_permPage; }
    ComboInput* permeabilityParameterInput() const { return m_permParameter; }
    ComboInput* permeabilityTypeInput() const { return m_permType; }
    // 0 the isotropic value, 1 to 3 the x, y and z values.
    DoubleInput* permeabilityInput(int i) const { return m_perm[static_cast<std::size_t>(i)]; }
    DistributionTableWidget* permeabilityTable() const { return m_permTable; }
    DistributionTableWidget* anisotropicPermeabilityTable() const { return m_permTableXYZ; }

    QWidget* diffusionPage() const { return m_diffPage; }
    ComboInput* diffusionParameterInput() const { return m_diffParameter; }
    DoubleInput* diffusivityInput() const { return m_diffusivity; }
    DistributionTableWidget* diffusionTable() const { return m_diffTable; }

    MechanicsSelectorWidget* mechanicsPage() const { return m_mechanics; }
    ConductivityWidget* thermalPage() const { return m_thermal; }
    ConductivityWidget* electricalPage() const { return m_electrical; }

public slots:
    void fluidParameterChanged(int index);
    void changeViscosityTable(int row, int column);
    void kinematicViscosityChanged();
    void dynamicViscosityChanged();
    void solidParameterChanged(int index);
    // Rebuilds the tabs after a change of the type or of a property switch.
    void propertiesChanged();
    void permTypeChanged(int index);
    void permParameterChanged(int index);
    void diffCoeParameterChanged(int index);
    void makeBold();
    void makeUnBold();

private slots:
    void chooseColor();

private:
    void buildSolidPage();
    void buildGeneralPage();
    void buildFluidPage();
    void buildPermeabilityPage();
    void buildDiffusionPage();
    QString currentType() const;
    void writeSolidBlock(SettingsMap& map);
    void writeFluidBlock(SettingsMap& map);
    void writePermeabilityBlock(SettingsMap& map);
    void writeDiffusionBlock(SettingsMap& map);
    void showPermeabilityChoice();
    void setFluid(FluidProperties fluid);
    void setPermeability(PermeabilityProperty permeability);
    void setDiffusivity(DiffusivityProperty diffusivity);
    void resetFluidPage();
    void resetSolidPage();
    void resetPermeabilityPage();
    void resetDiffusionPage();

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
    DistributionTableWidget* m_solidTable = nullptr;

    std::array<bool, blockCount> m_loaded{};

    QWidget* m_fluidPage = nullptr;
    ComboInput* m_fluidParameter = nullptr;
    DoubleInput* m_fluidDensity = nullptr;
    DoubleInput* m_dynamicViscosity = nullptr;
    DoubleInput* m_kinematicViscosity = nullptr;
    DistributionTableWidget* m_fluidTable = nullptr;

    QWidget* m_permPage = nullptr;
    ComboInput* m_permParameter = nullptr;
    ComboInput* m_permType = nullptr;
    std::array<DoubleInput*, 4> m_perm{};
    DistributionTableWidget* m_permTable = nullptr;
    DistributionTableWidget* m_permTableXYZ = nullptr;

    QWidget* m_diffPage = nullptr;
    ComboInput* m_diffParameter = nullptr;
    DoubleInput* m_diffusivity = nullptr;
    DistributionTableWidget* m_diffTable = nullptr;

    MechanicsSelectorWidget* m_mechanics = nullptr;
    ConductivityWidget* m_thermal = nullptr;
    ConductivityWidget* m_electrical = nullptr;
    // The material type the conductivity pages were last given.
    QString m_conductivityType;
};

}  // namespace tessaro
