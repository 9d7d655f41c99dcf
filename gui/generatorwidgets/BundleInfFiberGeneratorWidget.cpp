/*
 * Edits bundles of infinite fibres on a bundle tab and a fibre tab. A temporary generator carries
 * the settings both ways: reading fills it from the map's sub-block and copies its fields to the
 * inputs, while writing copies the inputs into a fresh one that then writes the map. The inputs
 * come from the base class page builders, so both pages must exist before either transfer runs.
 */
#include "gui/generatorwidgets/BundleInfFiberGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/IntValueDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/objectgenerators/BundleInfFiberGenerator.h"
#include "gui/inputs/BoolInput.h"

#include <memory>

namespace tessaro {

BundleInfFiberGeneratorWidget::BundleInfFiberGeneratorWidget(const QString& profileName_)
    : BaseFiberGeneratorWidget(profileName_), m_mode(2)
{
    // Both pages come before finishConstruction(), which shows the generator's defaults and so
    // needs inputs that are null until their page is built.
    addTab(buildBundlePage(QStringLiteral("Infinite")), QStringLiteral("Bundle"));
    addTab(buildFiberPage(QStringLiteral("InfiniteBundle"), m_mode), QStringLiteral("Fiber"));
    finishConstruction();
}

void BundleInfFiberGeneratorWidget::readFromMap(const SettingsMap* map)
{
    // With a null map or no sub-block, this generator keeps its defaults, and those are shown.
    BundleInfFiberGenerator generator(profileName);
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    bundleDiameter1->setDistribution(generator.bundle.diameter1);
    bundleDiameter2->setDistribution(generator.bundle.diameter2);
    bundleOrientation->setDistribution(generator.bundle.orientation);
    fiberNumber->setDistribution(generator.bundle.fiberNumber);
    removeOverlap->setChecked(generator.bundle.removeOverlap);
    // The angle is stored in the bundle record although its input sits on the fibre page.
    profileAngle->setDistribution(generator.bundle.fiberAngle);
    showProfile(generator.profile);
    showSingleThickness(generator.useDtex, generator.diameter, generator.dtex);
}

void BundleInfFiberGeneratorWidget::writeToMap(SettingsMap& map)
{
    BundleInfFiberGenerator generator(profileName);
    generator.bundle.diameter1 = bundleDiameter1->getDistribution();
    generator.bundle.diameter2 = bundleDiameter2->getDistribution();
    generator.bundle.orientation = bundleOrientation->getDistribution();
    generator.bundle.fiberNumber = fiberNumber->getDistribution();
    generator.bundle.removeOverlap = removeOverlap->isChecked();
    generator.bundle.fiberAngle = profileAngle->getDistribution();
    generator.profile = profileSettings();
    takeSingleThickness(generator.useDtex, generator.diameter, generator.dtex, generator.specificWeight);
    generator.writeToMap(map);
}

}  // namespace tessaro
