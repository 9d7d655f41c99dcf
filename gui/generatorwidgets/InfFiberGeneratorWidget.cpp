/*
 * Shows the settings of infinite fibres on a single page and converts them to and from a settings
 * map through a temporary InfFiberGenerator. The page and the thickness and profile helpers come
 * from the base class; this class adds the orientation and decides what is copied.
 */
#include "gui/generatorwidgets/InfFiberGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/objectgenerators/InfFiberGenerator.h"

#include <QGridLayout>

#include <memory>

namespace tessaro {

// The mode is fixed at 2 here and not passed in by the caller.
InfFiberGeneratorWidget::InfFiberGeneratorWidget(const QString& profileName_)
    : BaseFiberGeneratorWidget(profileName_), m_mode(2)
{
    // The fibre page is the widget's own content: no tab pages.
    auto* grid = new QGridLayout(this);
    grid->addWidget(buildFiberPage(QStringLiteral("Infinite"), m_mode), 0, 0);
    finishConstruction();
}

void InfFiberGeneratorWidget::readFromMap(const SettingsMap* map)
{
    InfFiberGenerator generator(profileName);
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    orientation->setDistribution(generator.orientation);
    showProfile(generator.profile);
    // Must stay the counterpart of takeSingleThickness in writeToMap: flag, diameter and dtex
    // travel in both directions, while the specific weight is only written.
    showSingleThickness(generator.useDtex, generator.diameter, generator.dtex);
}

void InfFiberGeneratorWidget::writeToMap(SettingsMap& map)
{
    InfFiberGenerator generator(profileName);
    generator.orientation = orientation->getDistribution();
    generator.profile = profileSettings();
    takeSingleThickness(generator.useDtex, generator.diameter, generator.dtex, generator.specificWeight);
    generator.writeToMap(map);
}

}  // namespace tessaro
