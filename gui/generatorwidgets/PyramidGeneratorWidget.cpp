/*
 * Lets the user edit one pyramid type and moves the values between the inputs and a settings map
 * by way of a temporary PyramidGenerator. That generator supplies the defaults as well, which the
 * constructor loads by reading a null map once all inputs exist. The number of edges is a plain
 * integer in a spin box, while the other values are distributions. Outside mode 0 the centre is
 * hidden but still read and written.
 */
#include "gui/generatorwidgets/PyramidGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/objectgenerators/PyramidGenerator.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include <memory>

namespace tessaro {

PyramidGeneratorWidget::PyramidGeneratorWidget(int objectListMode) : m_mode(objectListMode)
{
    diameter = new ValueDistributionWidget(QStringLiteral("Diameter"), 1.0, QStringLiteral("m"), 31);
    height = new ValueDistributionWidget(QStringLiteral("Height"), 1.0, QStringLiteral("m"), 31);
    edgesLabel = new QLabel(QStringLiteral("Number of Edges"), this);
    edges = new QSpinBox(this);
    // The range must be set before the first read: QSpinBox clamps what it is given, so a stored
    // 12 would show, and be written back, as 10.
    edges->setRange(3, 10);
    orientation = new OrientationDistributionWidget(QStringLiteral("Orientation"), 31);
    orientation->setToolTip(QStringLiteral("Specify the direction with Anisotropy 1/2.\n"
                                           "Specify the orientation of the profile with the Angle To XY-Plane."));
    center = new CenterDistributionWidget(QStringLiteral("Center"), 1.0, QStringLiteral("m"), 15, false);

    auto* grid = new QGridLayout(this);
    grid->setColumnMinimumWidth(0, 100);
    grid->setColumnStretch(1, 2);
    grid->addWidget(diameter, 0, 0, 1, 2);
    grid->addWidget(height, 1, 0, 1, 2);
    grid->addWidget(edgesLabel, 2, 0);
    grid->addWidget(edges, 2, 1);
    grid->addWidget(orientation, 3, 0, 1, 2);
    if (m_mode == 0) {
        grid->addWidget(center, 4, 0, 1, 2);
    } else {
        // Without a layout cell the centre gets its parent here, which ties its lifetime to this
        // widget.
        center->setParent(this);
        center->hide();
    }
    readFromMap(nullptr);
}

void PyramidGeneratorWidget::writeToMap(SettingsMap& map)
{
    PyramidGenerator generator(m_mode);
    generator.diameter = diameter->getDistribution();
    // What the user sees as height is called length in the generator; readFromMap makes the same
    // swap.
    generator.length = height->getDistribution();
    generator.numberOfEdges = edges->value();
    generator.orientation = orientation->getDistribution();
    generator.center = center->getDistribution();
    generator.writeToMap(map);
}

void PyramidGeneratorWidget::readFromMap(const SettingsMap* map)
{
    PyramidGenerator generator(m_mode);
    if (map) {
        // If no block comes back, the generator keeps its defaults and the fields show those.
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    diameter->setDistribution(generator.diameter);
    height->setDistribution(generator.length);
    edges->setValue(generator.numberOfEdges);
    orientation->setDistribution(generator.orientation);
    center->setDistribution(generator.center);
    m_unitFactor = 1.0;
}

void PyramidGeneratorWidget::setUnit(double factor, const QString& unit)
{
    m_unitFactor = factor;
    diameter->setUnit(factor, unit);
    height->setUnit(factor, unit);
    center->setUnit(factor, unit);
}

void PyramidGeneratorWidget::setViewMode(bool expanded)
{
    // The casts give the list one element type, which the loop needs. The edge label is a widget
    // of its own and has to be hidden along with its spin box.
    for (QWidget* part : {static_cast<QWidget*>(diameter), static_cast<QWidget*>(height),
                          static_cast<QWidget*>(edgesLabel), static_cast<QWidget*>(edges),
                          static_cast<QWidget*>(orientation)})
        part->setVisible(expanded);
    if (m_mode == 0)
        center->setVisible(expanded);
}

void PyramidGeneratorWidget::SetOCS(bool noCurrentObjects)
{
    center->setOnCurrentObjectsOffered(noCurrentObjects);
}

}  // namespace tessaro
