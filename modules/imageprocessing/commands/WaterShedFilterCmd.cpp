#include "modules/imageprocessing/commands/WaterShedFilterCmd.h"

#include "modules/imageprocessing/WatershedFilter.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

namespace tessaro {

bool WaterShedFilterCmd::checkPreconditions() { return imagecommand::requireImage(m_errorMessage); }

bool WaterShedFilterCmd::readParameters(SettingsMap& map)
{
    radius = map.getInt(QStringLiteral("Radius"));
    return true;
}

bool WaterShedFilterCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Radius"), radius, QString());
    return true;
}

bool WaterShedFilterCmd::run() { return watershedFilter(WatershedFilterParams{radius}, m_errorMessage); }

}  // namespace tessaro
