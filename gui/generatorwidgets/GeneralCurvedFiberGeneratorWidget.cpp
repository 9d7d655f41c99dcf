/*
 * Builds the fibre, curl and torsion pages and moves their values to and from a settings map. Both
 * directions go through a temporary GeneralCurvedFiberGenerator: the torsion inputs are handled
 * here, curl and sizes by the base-class helpers.
 */
#include "gui/generatorwidgets/GeneralCurvedFiberGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/GeneralCurvedFiberGenerator.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"

#include <QLineEdit>

#include <memory>

namespace tessaro {

GeneralCurvedFiberGeneratorWidget::GeneralCurvedFiberGeneratorWidget(const QString& profileName_) : BaseFiberGeneratorWidget(profileName_)
{
    addTab(buildFiberPage(QStringLiteral("Curved"), 2), QStringLiteral("Fiber"));
    addTab(buildCurlPage(), QStringLiteral("Curl"));
    addTab(buildTorsionPage(), QStringLiteral("Torsion"));
    isotropicClicked(true);
    finishConstruction();
}

void GeneralCurvedFiberGeneratorWidget::readFromMap(const SettingsMap* map)
{
    // Starts with the generator's defaults, which are what the inputs show when there is no map or
    // no sub-map.
    GeneralCurvedFiberGenerator generator(profileName);
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }
    torsionStartAngle->setDistribution(generator.torsionStartAngle);
    // Six significant digits: 12.3456789 is shown as 12.3457, and writeToMap reads that text back.
    maxTorsionChange->setText(QString::number(generator.torsionMaxChange, 'g', 6));
    showCurl(generator);
    showSizes(generator);
}

void GeneralCurvedFiberGeneratorWidget::writeToMap(SettingsMap& map)
{
    GeneralCurvedFiberGenerator generator(profileName);
    takeCurl(generator);
    generator.torsionStartAngle = torsionStartAngle->getDistribution();
    bool ok = false;
    const double change = maxTorsionChange->text().toDouble(&ok);
    // Empty or non-numeric text is stored as 0.
    generator.torsionMaxChange = ok ? change : 0.0;
    takeSizes(generator);
    generator.writeToMap(map);
}

}  // namespace tessaro
