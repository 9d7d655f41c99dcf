/*
 * Edits one short fibre type on a single page built by BaseFiberGeneratorWidget. The derived class
 * handles orientation, centre and rounded ends itself and leaves profile and sizes to helpers of
 * the base class. Values pass through a temporary ShortFiberGenerator made for this profile name
 * and mode.
 */
#include "gui/generatorwidgets/ShortFiberGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/objectgenerators/ShortFiberGenerator.h"

#include <QCheckBox>
#include <QGridLayout>

#include <memory>

namespace tessaro {

ShortFiberGeneratorWidget::ShortFiberGeneratorWidget(const QString& profileName_, int mode)
    : BaseFiberGeneratorWidget(profileName_), m_mode(mode)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(buildFiberPage(QStringLiteral("Finite"), m_mode), 0, 0);
    finishConstruction();
}

void ShortFiberGeneratorWidget::readFromMap(const SettingsMap* map)
{
    // With a null map or no block, the fields show what a new generator for this profile and mode
    // holds.
    ShortFiberGenerator generator(profileName, m_mode);
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    orientation->setDistribution(generator.orientation);
    center->setDistribution(generator.center);
    roundedEndings->setChecked(generator.isRounded);
    showProfile(generator.profile);
    showSizes(generator);
}

void ShortFiberGeneratorWidget::writeToMap(SettingsMap& map)
{
    ShortFiberGenerator generator(profileName, m_mode);
    generator.orientation = orientation->getDistribution();
    generator.center = center->getDistribution();
    generator.isRounded = roundedEndings->isChecked();
    // Counterparts of showProfile and showSizes in readFromMap; a field added to one direction
    // needs the other too.
    generator.profile = profileSettings();
    takeSizes(generator);
    generator.writeToMap(map);
}

void ShortFiberGeneratorWidget::SetOCS(bool noCurrentObjects)
{
    center->setOnCurrentObjectsOffered(noCurrentObjects);
}

}  // namespace tessaro
