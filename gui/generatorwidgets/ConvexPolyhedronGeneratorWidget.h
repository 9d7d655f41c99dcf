/*
 * Declares the settings page for convex polyhedra. Settings enter and leave through the two map
 * methods, unit and view changes come in through the overrides, and two slots take the enclosing
 * kind and the coupling state.
 */
#pragma once

#include "gui/generatorwidgets/GeneratorSettingsWidget.h"

#include <array>

class QCheckBox;
class QComboBox;

namespace tessaro {

class CenterDistributionWidget;
class CoupledDistributionWidget;
class IntValueDistributionWidget;
class OrientationDistributionWidget;
class ValueDistributionWidget;

// Convex hulls of random points drawn in an enclosing sphere, ellipsoid,
// box or pyramid; the rows follow the enclosing kind.
class ConvexPolyhedronGeneratorWidget : public GeneratorSettingsWidget
{
    Q_OBJECT

public:
    explicit ConvexPolyhedronGeneratorWidget(int objectListMode);

    void writeToMap(SettingsMap& map) override;
    void readFromMap(const SettingsMap* map) override;
    void setUnit(double factor, const QString& unit) override;
    void setViewMode(bool expanded) override;
    void SetOCS(bool noCurrentObjects) override;

    CenterDistributionWidget* center = nullptr;
    OrientationDistributionWidget* orientation = nullptr;
    QCheckBox* coupleBox = nullptr;
    // Value-initialised, so all three pointers are null until the page is built.
    std::array<ValueDistributionWidget*, 3> sizeInputs{};
    ValueDistributionWidget* lengthInput = nullptr;
    CoupledDistributionWidget* coupledInput = nullptr;
    IntValueDistributionWidget* pointCount = nullptr;
    QComboBox* enclosingBox = nullptr;

public slots:
    void changeEnclosingObject(int index);
    void coupledChanged(int state);

private:
    // Being const, the mode is fixed for the life of the widget.
    const int m_mode;
    // Factor and unit text belong together; until setUnit is called they stand for plain metres.
    double m_unitFactor = 1.0;
    QString m_unit = QStringLiteral("m");
};

}  // namespace tessaro
