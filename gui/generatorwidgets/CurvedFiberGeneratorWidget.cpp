/*
 * Builds the fibre and curl pages and moves their values through a short-lived
 * CurvedFiberGenerator, which does the parsing and writing of the map; the widget itself touches
 * no keys.
 */
#include "gui/generatorwidgets/CurvedFiberGeneratorWidget.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/CurvedFiberGenerator.h"


#include <memory>

namespace tessaro {

CurvedFiberGeneratorWidget::CurvedFiberGeneratorWidget(const QString& profileName_) : BaseFiberGeneratorWidget(profileName_)
{
    addTab(buildFiberPage(QStringLiteral("Curved"), 2), QStringLiteral("Fiber"));
    addTab(buildCurlPage(), QStringLiteral("Curl"));

    isotropicClicked(true);
    finishConstruction();
}

void CurvedFiberGeneratorWidget::readFromMap(const SettingsMap* map)
{
    CurvedFiberGenerator generator(profileName);
    // Without a map or its sub-map the generator stays as constructed, so the inputs then show its
    // defaults.
    if (map) {
        if (std::unique_ptr<SettingsMap> block = map->makeSubMap())
            generator.readFromMap(*block, Release2017);
    }

    showCurl(generator);
    showSizes(generator);
}

void CurvedFiberGeneratorWidget::writeToMap(SettingsMap& map)
{
    CurvedFiberGenerator generator(profileName);
    // Both pages must be taken over before the generator writes.
    takeCurl(generator);

    takeSizes(generator);
    generator.writeToMap(map);
}

}  // namespace tessaro
