#pragma once

#include "app/commands/Cmd.h"

#include <QStringList>

namespace tessaro {

// The relative transport properties of a two-fluid pore space: one property
// (permeability, diffusivity, thermal or electrical conductivity) computed
// over a list of saturations. The subclasses fix the property; the base holds
// the post-processing options of a stored result (unit, axis order, phase,
// saturation unit). The computation and the re-plotting of a stored result
// are not part of this build and refuse with a message.
class RelativePropCmd : public Cmd
{
public:
    // What a subclass fixes. displayUnit is the unit as shown to the user;
    // normalizable: values relative to the reference state exist;
    // resistivityIndex: the resistivity index exists.
    struct Property
    {
        QString name;
        QString quantity;
        QString resultKey;
        QString unit;
        QString displayUnit;
        QString symbol;
        bool normalizable = false;
        bool twoPhase = false;
        bool resistivityIndex = false;
    };

    int modifiesStructure() override { return 0; }
    QString name() override { return m_property.name; }
    bool readPostProcessingParameters(SettingsMap& map) override;
    bool writePostProcessingParameters(SettingsMap& map) override;
    bool checkPostProcessingParameters() override;
    bool postProcess(SettingsMap& resultMap, SettingsMap& postProcessingMap, QString& infoPage) override;
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // "Permeability", "Diffusivity", "ThermalConductivity" or
    // "ElectricalConductivity"; followed by "Unit" it is the key of the unit.
    QString getQuantity() const { return m_property.quantity; }
    // Appends the units offered for the plots: always the absolute one, the
    // relative one when the property is normalizable, the index when the
    // resistivity index exists.
    void getUnitChoices(QStringList& texts, QStringList& keywords) const;

    const Property& property() const { return m_property; }
    // 0 "ABSOLUTE", 1 "RELATIVE", 2 "INDEX"; -1 for any other word read.
    int unitIndex() const { return m_unitIndex; }
    int graphType() const { return m_graphType; }
    const QString& phaseSelection() const { return m_phaseSelection; }
    const QString& saturationUnit() const { return m_saturationUnit; }

protected:
    explicit RelativePropCmd(Property property);

private:
    Property m_property;
    SettingsMap m_parameters;
    int m_unitIndex = 0;
    int m_graphType = 0;
    QString m_phaseSelection;
    QString m_saturationUnit;
};

}  // namespace tessaro
