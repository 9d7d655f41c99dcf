#include "app/viewcommands/SetVisibilityCmd.h"

#include "core/TSUtilityLib/Logger.h"
#include "view/state/ColorOptions.h"

#include <algorithm>

namespace tessaro {

bool SetVisibilityCmd::readParameters(SettingsMap& map)
{
    visibility = map.getUIntVector(QStringLiteral("Visibility"));
    return true;
}

bool SetVisibilityCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Visibility"), visibility);
    return true;
}

bool SetVisibilityCmd::run()
{
    logMessage("deprecated command Tessaro:SetVisibility! Please use Tessaro:SetMaterialColors instead.\n");
    TSVisibility& options = ColorOptions::instance().visibility;
    const std::size_t n = std::min<std::size_t>(visibility.size(), 16);
    for (std::size_t i = 0; i < n; ++i)
        options.setVisible(int(i), visibility[i] != 0);
    return true;
}

}  // namespace tessaro
