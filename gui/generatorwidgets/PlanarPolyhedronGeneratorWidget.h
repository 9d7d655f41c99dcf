/*
 * Declares the settings widget for planar polyhedra, whose values are loaded and stored through
 * the GeneratorSettingsWidget interface.
 */
#pragma once

#include "gui/generatorwidgets/GeneratorSettingsWidget.h"

namespace tessaro {

class CenterDistributionWidget;
class IntValueDistributionWidget;
class OrientationDistributionWidget;
class ValueDistributionWidget;

// Flat polygons with a thickness: thickness, number of edges, ray length,
// orientation and, when creating, a centre.
class PlanarPolyhedronGeneratorWidget : public GeneratorSettingsWidget
{
    Q_OBJECT

public:
    explicit PlanarPolyhedronGeneratorWidget(int objectListMode);

    void writeToMap(SettingsMap& map) override;
    // A null map loads the generator's defaults.
    void readFromMap(const SettingsMap* map) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;
    void SetOCS(bool noCurrentObjects) override;

    // The inputs are created without a parent; adding them to the grid makes this widget their
    // owner, so they are not deleted by hand.
    ValueDistributionWidget* thickness = nullptr;
    IntValueDistributionWidget* edges = nullptr;
    ValueDistributionWidget* rayLength = nullptr;
    OrientationDistributionWidget* orientation = nullptr;
    CenterDistributionWidget* center = nullptr;

private:
    // Passed to each temporary generator; 0 also means that the centre is shown.
    const int m_mode;
    double m_unitFactor = 1.0;
};

}  // namespace tessaro
