/*
 * Lets the user edit one sphere type by its diameter and centre distributions, which pass to and
 * from a settings map through a temporary SphereGenerator. The constructor ends by reading a null
 * map, which fills the fields with the generator's defaults. The centre is part of the data in
 * every mode but visible only in mode 0.
 */
#include "gui/generatorwidgets/SphereGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/objectgenerators/SphereGenerator.h"

#include <QGridLayout>

#include <memory>

namespace tessaro {

SphereGeneratorWidget::SphereGeneratorWidget(int objectListMode) : m_mode(objectListMode)
{
    diameter = new ValueDistributionWidget(QStringLiteral("Diameter"), 1.0, QStringLiteral("m"), 31);
    center = new CenterDistributionWidget(QStringLiteral("Center"), 1.0, QStringLiteral("m"), 15, false);
    auto* grid = new QGridLayout(this);
    grid->addWidget(diameter, 0, 0);
    if (m_mode == 0) {
        grid->addWidget(center, 1, 0);
    } else {
        // The parent is set by hand because no layout adopts the centre here.
        center->setParent(this);
        center->hide();
    }
    readFromMap(nullptr);
}

void SphereGeneratorWidget::writeToMap(SettingsMap& map)
{
    SphereGenerator generator(m_mode);
    generator.setDiameterDistribution(diameter->getDistribution());
    generator.setCenterDistribution(center->getDistribution());
    generator.writeToMap(map);
}

void SphereGeneratorWidget::readFromMap(const SettingsMap* map)
{
    SphereGenerator generator(m_mode);
    if (map) {
        // The generators read through a non-const map; a copy of the block
        // keeps the caller's untouched.
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    // Runs after a null map too, so the fields then go back to the defaults instead of keeping
    // their old values.
    diameter->setDistribution(generator.diameterDistribution());
    center->setDistribution(generator.centerDistribution());
    m_unitFactor = 1.0;
}

void SphereGeneratorWidget::setUnit(double factor, const QString& unit)
{
    m_unitFactor = factor;
    diameter->setUnit(factor, unit);
    center->setUnit(factor, unit);
}

void SphereGeneratorWidget::setViewMode(bool expanded)
{
    diameter->setVisible(expanded);
    // In other modes the centre has no layout cell and must stay hidden when a row is expanded.
    if (m_mode == 0)
        center->setVisible(expanded);
}

void SphereGeneratorWidget::SetOCS(bool noCurrentObjects)
{
    center->setOnCurrentObjectsOffered(noCurrentObjects);
}

}  // namespace tessaro
