#pragma once

#include "gui/generatorwidgets/GeneratorSettingsWidget.h"

class QLineEdit;
class QPushButton;

namespace tessaro {

class CenterDistributionWidget;
class OrientationDistributionWidget;
class ValueDistributionWidget;

// Copies of one combined object from an analytic-object file, scaled,
// turned and, when creating, placed by a centre distribution.
class CombinedGeneratorWidget : public GeneratorSettingsWidget
{
    Q_OBJECT

public:
    explicit CombinedGeneratorWidget(int objectListMode);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;
    // Only the centre has a length unit.
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;

    ValueDistributionWidget* scale = nullptr;
    OrientationDistributionWidget* orientation = nullptr;
    CenterDistributionWidget* center = nullptr;
    QLineEdit* fileEdit = nullptr;
    QPushButton* browseButton = nullptr;

public slots:
    void browseClicked();

private:
    const int m_mode;
    double m_unitFactor = 1.0;
};

}  // namespace tessaro
