/*
 * Edits the diameter, wall thickness and centre of hollow spheres and passes them to and from a
 * settings map through a temporary HollowSphereGenerator. The centre can be edited only in mode 0.
 * In other modes its widget still exists and is loaded, but it stays hidden and is not written.
 */
#include "gui/generatorwidgets/HollowSphereGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/objectgenerators/HollowSphereGenerator.h"

#include <QGridLayout>

#include <memory>

namespace tessaro {

HollowSphereGeneratorWidget::HollowSphereGeneratorWidget(int objectListMode) : m_mode(objectListMode)
{
    diameter = new ValueDistributionWidget(QStringLiteral("Diameter"), 1.0, QStringLiteral("m"), 31);
    wallThickness = new ValueDistributionWidget(QStringLiteral("Wall Thickness"), 1.0, QStringLiteral("m"), 31);
    center = new CenterDistributionWidget(QStringLiteral("Center"), 1.0, QStringLiteral("m"), 15, false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(diameter, 0, 0);
    grid->addWidget(wallThickness, 1, 0);
    if (m_mode == 0) {
        grid->addWidget(center, 2, 0);
    } else {
        // Outside the grid the centre still needs an owner. It is hidden because a child without a
        // layout place would lie over the other inputs.
        center->setParent(this);
        center->hide();
    }
    // Fills the inputs with the generator's defaults; all three widgets must exist by now.
    readFromMap(nullptr);
}

void HollowSphereGeneratorWidget::writeToMap(SettingsMap& map)
{
    HollowSphereGenerator generator(m_mode);
    if (m_mode == 0) {
        // The generator takes its centre only through its reader: hand it a
        // block that holds just the centre record.
        SettingsMap centreBlock;
        centreBlock.push(QStringLiteral("CenterDistribution"));
        center->getDistribution().write(centreBlock);
        // The reader has to start at the top of the block, where the "CenterDistribution" record
        // lies, and not inside that record.
        centreBlock.resetPrefix();
        generator.readFromMap(centreBlock, PresentRelease);
    }
    // Diameter and wall thickness are set after the centre was read, so the inputs have the last
    // word over whatever the reader does with a block that lacks them.
    generator.setDiameterDistribution(diameter->getDistribution());
    generator.setWallThicknessDistribution(wallThickness->getDistribution());
    generator.writeToMap(map);
}

void HollowSphereGeneratorWidget::readFromMap(const SettingsMap* map)
{
    HollowSphereGenerator generator(m_mode);
    if (map) {
        // The generators read through a non-const map; a copy of the block
        // keeps the caller's untouched.
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    // Without a map or sub-map the generator still holds its defaults, and these are shown.
    diameter->setDistribution(generator.diameterDistribution());
    wallThickness->setDistribution(generator.wallThicknessDistribution());
    center->setDistribution(generator.centerDistribution());
    m_unitFactor = 1.0;
}

void HollowSphereGeneratorWidget::setUnit(double factor, const QString& unit)
{
    m_unitFactor = factor;
    diameter->setUnit(factor, unit);
    wallThickness->setUnit(factor, unit);
    center->setUnit(factor, unit);
}

void HollowSphereGeneratorWidget::setViewMode(bool expanded)
{
    diameter->setVisible(expanded);
    wallThickness->setVisible(expanded);
    // In other modes the centre has no place in the grid, so expanding the row must not bring it
    // up.
    if (m_mode == 0)
        center->setVisible(expanded);
}

void HollowSphereGeneratorWidget::SetOCS(bool noCurrentObjects)
{
    center->setOnCurrentObjectsOffered(noCurrentObjects);
}

}  // namespace tessaro
