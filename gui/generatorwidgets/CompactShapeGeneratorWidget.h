#pragma once

#include "gui/generatorwidgets/GeneratorSettingsWidget.h"

#include <QString>

#include <array>
#include <memory>

class QCheckBox;

namespace tessaro {

class CenterDistributionWidget;
class CompactShapeGenerator;
class CoupledDistributionWidget;
class OrientationDistributionWidget;
class ValueDistributionWidget;

// What the box and ellipsoid widgets share: three sizes, shown one by one or
// as one coupled row, a centre (laid out only when creating) and an
// orientation.
class CompactShapeGeneratorWidget : public GeneratorSettingsWidget
{
    Q_OBJECT

public:
    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;
    void setUnit(double factor, const QString& unit) override;
    // Both rows stay as they are: the widgets have no minimised form.
    void setViewMode(bool expanded) override;
    void SetOCS(bool noCurrentObjects) override;

    std::array<ValueDistributionWidget*, 3> sizeInputs{};
    CoupledDistributionWidget* coupledInput = nullptr;
    CenterDistributionWidget* center = nullptr;
    OrientationDistributionWidget* orientation = nullptr;
    QCheckBox* coupleBox = nullptr;

public slots:
    void coupledChanged(int state);

protected:
    // sizeName "Length" or "Diameter"; the couple text and orientation tip
    // are the kind's own.
    CompactShapeGeneratorWidget(int objectListMode, const QString& sizeName, const QString& coupleText,
                                const QString& orientationTip);
    // A default generator of the kind, built with the object-list mode.
    virtual std::unique_ptr<CompactShapeGenerator> makeGenerator() const = 0;
    // Call at the end of the derived constructor.
    void finishConstruction();

    const int m_mode;
    double m_unitFactor = 1.0;
};

}  // namespace tessaro
