#pragma once

#include "gui/generatorwidgets/GeneratorSettingsWidget.h"

#include <QString>

namespace tessaro {

class BoolInput;
class CenterDistributionWidget;
class ComboInput;
class DoubleInput;
class ValueDistributionInput;

// One paper fibre type of the lay-down (mode 3) or random paper (mode 4)
// list: cross section, length, in-plane orientation, the fibre path
// (randomly curved, sine or straight), torsion and, for lay-down, stiffness.
class PaperGeneratorWidget : public GeneratorSettingsWidget
{
    Q_OBJECT

public:
    // profile "Circular", "Elliptical", "Cellulose" or "Rectangular";
    // lengthKind "Short" or "Infinite".
    PaperGeneratorWidget(int mode, const QString& profile, const QString& lengthKind);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;
    void setUnit(double factor, const QString& unit) override;
    // All inputs stay shown in a collapsed row.
    void setViewMode(bool expanded) override;

    ValueDistributionInput* thickness1 = nullptr;
    ValueDistributionInput* thickness2 = nullptr;
    ValueDistributionInput* wallThickness = nullptr;
    ValueDistributionInput* fibreLength = nullptr;
    CenterDistributionWidget* center = nullptr;
    BoolInput* roundedEnds = nullptr;
    DoubleInput* stiffness = nullptr;
    ComboInput* orientationMode = nullptr;
    DoubleInput* anisotropy = nullptr;
    ValueDistributionInput* orientationAngle = nullptr;
    ValueDistributionInput* rotationAngle = nullptr;
    ComboInput* shapeMode = nullptr;
    DoubleInput* segmentLength = nullptr;
    DoubleInput* randomnessInPlane = nullptr;
    DoubleInput* localStraightness = nullptr;
    DoubleInput* globalStraightness = nullptr;
    DoubleInput* randomnessPerpendicular = nullptr;
    ValueDistributionInput* sineLengthLateral = nullptr;
    ValueDistributionInput* sineLengthVertical = nullptr;
    ValueDistributionInput* sineAmplitudeLateral = nullptr;
    ValueDistributionInput* sineAmplitudeVertical = nullptr;
    ValueDistributionInput* torsionAngle = nullptr;
    DoubleInput* maxTorsionChange = nullptr;
    QWidget* torsionPage = nullptr;

public slots:
    void oriModeChanged(int index);
    void shapeModeChanged(int index);

private:
    bool hasTorsionTab() const;
    ValueDistributionInput* distributionInput(const QString& name, const QString& unit, int mask);

    double m_unitFactor = 1.0;
    const int m_mode;
    const QString m_profile;
    const QString m_lengthKind;
};

}  // namespace tessaro
