#pragma once

#include <QString>
#include <QTabWidget>

namespace tessaro {

class SettingsMap;

// The settings of one object-generator type in the object-type list. A
// widget owns no generator: it stores through a temporary generator built
// from its inputs and loads through one that read the block (or kept its
// defaults), so the keys stay the generators' own.
class GeneratorSettingsWidget : public QTabWidget
{
    Q_OBJECT

public:
    // The generator's block, "Type" included, at the map's prefix.
    virtual void writeToMap(SettingsMap& map) = 0;
    // Without a map the inputs show the generator's defaults.
    virtual void readFromMap(const SettingsMap* map) = 0;
    // Fibres: thickness entered as linear density (dtex) rather than diameter.
    virtual void setDiameterByDtex(bool byDtex);
    // factor: shown units per metre.
    virtual void setUnit(double factor, const QString& unit);
    virtual void setViewMode(bool expanded) = 0;

public slots:
    // g/cm³ of the row's material.
    virtual void setSpecificWeight(double density);
    // true withdraws the centre kind "On Current Objects".
    virtual void SetOCS(bool noCurrentObjects);
};

}  // namespace tessaro
