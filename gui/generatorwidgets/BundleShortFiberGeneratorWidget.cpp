/*
 * Edits bundles of short fibres, adding a centre, rounded ends and a length that can be coupled
 * with the thickness. Settings travel through a temporary generator in both directions, so the
 * generator alone knows the map format. The base class converts between the profile, thickness and
 * length inputs and the generator's records; the remaining fields are copied here one by one, and
 * a new field needs a line in both transfer methods.
 */
#include "gui/generatorwidgets/BundleShortFiberGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/widgets/CenterDistributionWidget.h"
#include "generators/distributions/widgets/IntValueDistributionWidget.h"
#include "generators/distributions/widgets/OrientationDistributionWidget.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "generators/objectgenerators/BundleShortFiberGenerator.h"
#include "gui/inputs/BoolInput.h"

#include <QCheckBox>

#include <memory>

namespace tessaro {

BundleShortFiberGeneratorWidget::BundleShortFiberGeneratorWidget(const QString& profileName_, int mode)
    : BaseFiberGeneratorWidget(profileName_), m_mode(mode)
{
    addTab(buildBundlePage(QStringLiteral("Finite")), QStringLiteral("Bundle"));
    // The fibre page is built with the fixed mode 2; the caller's mode goes to the generators
    // instead.
    addTab(buildFiberPage(QStringLiteral("FiniteBundle"), 2), QStringLiteral("Fiber"));
    // Comes last because showing the defaults touches inputs of both pages.
    finishConstruction();
}

void BundleShortFiberGeneratorWidget::readFromMap(const SettingsMap* map)
{
    // Built with the same profile and mode as in writeToMap(), so that both directions start from
    // the same defaults.
    BundleShortFiberGenerator generator(profileName, m_mode);
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    bundleDiameter1->setDistribution(generator.bundle.diameter1);
    bundleDiameter2->setDistribution(generator.bundle.diameter2);
    bundleOrientation->setDistribution(generator.bundle.orientation);
    fiberNumber->setDistribution(generator.bundle.fiberNumber);
    removeOverlap->setChecked(generator.bundle.removeOverlap);
    bundleCenter->setDistribution(generator.center);
    profileAngle->setDistribution(generator.bundle.fiberAngle);
    roundedEndings->setChecked(generator.isRounded);
    showProfile(generator.profile);
    // The generator itself serves as the size record; the couple check box and the visible
    // thickness row follow from it.
    showSizes(generator);
}

void BundleShortFiberGeneratorWidget::writeToMap(SettingsMap& map)
{
    BundleShortFiberGenerator generator(profileName, m_mode);
    generator.bundle.diameter1 = bundleDiameter1->getDistribution();
    generator.bundle.diameter2 = bundleDiameter2->getDistribution();
    generator.bundle.orientation = bundleOrientation->getDistribution();
    generator.bundle.fiberNumber = fiberNumber->getDistribution();
    generator.bundle.removeOverlap = removeOverlap->isChecked();
    generator.center = bundleCenter->getDistribution();
    generator.bundle.fiberAngle = profileAngle->getDistribution();
    generator.isRounded = roundedEndings->isChecked();
    generator.profile = profileSettings();
    takeSizes(generator);
    generator.writeToMap(map);
}

}  // namespace tessaro
