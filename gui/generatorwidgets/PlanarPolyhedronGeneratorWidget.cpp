/*
 * Lets the user edit one planar polyhedron type and carries the values between distribution
 * widgets and a settings map. Both directions pass through a temporary PlanarPolyhedronGenerator,
 * so neither map keys nor default values are spelled out here. The constructor builds the widgets
 * and then loads the defaults by reading a null map. A caller that shows another unit calls
 * setUnit again after each read, as TadObjectWidget does.
 */
#include "gui/generatorwidgets/PlanarPolyhedronGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/IntValueDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/objectgenerators/PlanarPolyhedronGenerator.h"

#include <QGridLayout>

#include <memory>

namespace tessaro {

PlanarPolyhedronGeneratorWidget::PlanarPolyhedronGeneratorWidget(int objectListMode) : m_mode(objectListMode)
{
    thickness = new ValueDistributionWidget(QStringLiteral("Thickness"), 1.0, QStringLiteral("m"), 31);
    edges = new IntValueDistributionWidget(QStringLiteral("Number of Edges"), 15);
    rayLength = new ValueDistributionWidget(QStringLiteral("Ray Length"), 1.0, QStringLiteral("m"), 31);
    orientation = new OrientationDistributionWidget(QStringLiteral("Orientation"), 31);
    center = new CenterDistributionWidget(QStringLiteral("Center"), 1.0, QStringLiteral("m"), 15, false);

    auto* grid = new QGridLayout(this);
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnStretch(1, 2);
    grid->addWidget(thickness, 0, 0, 1, 2);
    grid->addWidget(edges, 1, 0, 1, 2);
    grid->addWidget(rayLength, 2, 0, 1, 2);
    grid->addWidget(orientation, 3, 0, 1, 2);
    // Only mode 0 gives the centre a place in the grid. In other modes it still needs a parent
    // that owns it, and it must exist because reading and writing use it in every mode.
    if (m_mode == 0) {
        grid->addWidget(center, 4, 0, 1, 2);
    } else {
        center->setParent(this);
        center->hide();
    }
    readFromMap(nullptr);
}

void PlanarPolyhedronGeneratorWidget::writeToMap(SettingsMap& map)
{
    PlanarPolyhedronGenerator generator(m_mode);
    generator.thickness = thickness->getDistribution();
    generator.numberOfEdges = edges->getDistribution();
    generator.rayLength = rayLength->getDistribution();
    generator.orientation = orientation->getDistribution();
    generator.center = center->getDistribution();
    generator.writeToMap(map);
}

void PlanarPolyhedronGeneratorWidget::readFromMap(const SettingsMap* map)
{
    // A newly built generator holds the defaults, so a null map, or one that yields no block,
    // resets every field.
    PlanarPolyhedronGenerator generator(m_mode);
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    thickness->setDistribution(generator.thickness);
    edges->setDistribution(generator.numberOfEdges);
    rayLength->setDistribution(generator.rayLength);
    orientation->setDistribution(generator.orientation);
    center->setDistribution(generator.center);
    m_unitFactor = 1.0;
}

void PlanarPolyhedronGeneratorWidget::setUnit(double factor, const QString& unit)
{
    // The number of edges and the orientation are no lengths and take no unit.
    m_unitFactor = factor;
    thickness->setUnit(factor, unit);
    rayLength->setUnit(factor, unit);
    center->setUnit(factor, unit);
}

void PlanarPolyhedronGeneratorWidget::setViewMode(bool expanded)
{
    thickness->setVisible(expanded);
    edges->setVisible(expanded);
    rayLength->setVisible(expanded);
    orientation->setVisible(expanded);
    // Without the mode check, expanding a row would show a centre that has no cell in the grid.
    if (m_mode == 0)
        center->setVisible(expanded);
}

void PlanarPolyhedronGeneratorWidget::SetOCS(bool noCurrentObjects)
{
    center->setOnCurrentObjectsOffered(noCurrentObjects);
}

}  // namespace tessaro
