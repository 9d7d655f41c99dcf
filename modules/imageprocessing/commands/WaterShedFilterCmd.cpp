#include "modules/imageprocessing/commands/WaterShedFilterCmd.h"

#include "modules/imageprocessing/WatershedFilter.h"
#include "modules/imageprocessing/commands/ImageCommandChecks.h"

namespace tessaro {

// Every state passes, so the filter can be recorded before an image is
// loaded; the run refuses without one.
bool WaterShedFilterCmd::checkPreconditions() { return true; }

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

bool WaterShedFilterCmd::run()
{
    return imagecommand::requireImage(m_errorMessage) && watershedFilter(WatershedFilterParams{radius}, m_errorMessage);
}

}  // namespace tessaro
