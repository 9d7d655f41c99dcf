/*
 * Declares the settings widget for pyramids; its inputs are public, and its values travel through
 * the GeneratorSettingsWidget interface.
 */
#pragma once

#include "gui/generatorwidgets/GeneratorSettingsWidget.h"

class QLabel;
class QSpinBox;

namespace tessaro {

class CenterDistributionWidget;
class OrientationDistributionWidget;
class ValueDistributionWidget;

// Pyramids: base diameter, height, number of edges (3 to 10), orientation
// and, when creating, a centre.
class PyramidGeneratorWidget : public GeneratorSettingsWidget
{
    Q_OBJECT

public:
    explicit PyramidGeneratorWidget(int objectListMode);

    void writeToMap(SettingsMap& map) override;
    // A null map loads the generator's defaults.
    void readFromMap(const SettingsMap* map) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;
    void SetOCS(bool noCurrentObjects) override;

    ValueDistributionWidget* diameter = nullptr;
    ValueDistributionWidget* height = nullptr;
    // Kept as a member because setViewMode hides it together with the spin box.
    QLabel* edgesLabel = nullptr;
    QSpinBox* edges = nullptr;
    OrientationDistributionWidget* orientation = nullptr;
    CenterDistributionWidget* center = nullptr;

private:
    // Fixed at construction, since the constructor decides from it whether the centre joins the
    // grid.
    const int m_mode;
    double m_unitFactor = 1.0;
};

}  // namespace tessaro
