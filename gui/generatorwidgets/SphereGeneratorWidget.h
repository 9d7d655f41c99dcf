#pragma once

#include "gui/generatorwidgets/GeneratorSettingsWidget.h"

namespace tessaro {

class CenterDistributionWidget;
class ValueDistributionWidget;

// Solid spheres: a diameter distribution and, when creating, a centre.
class SphereGeneratorWidget : public GeneratorSettingsWidget
{
    Q_OBJECT

public:
    explicit SphereGeneratorWidget(int objectListMode);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;
    void SetOCS(bool noCurrentObjects) override;

    ValueDistributionWidget* diameter = nullptr;
    // Read and written in every mode; laid out only when creating (mode 0).
    CenterDistributionWidget* center = nullptr;

private:
    const int m_mode;
    double m_unitFactor = 1.0;
};

}  // namespace tessaro
