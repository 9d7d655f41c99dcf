/*
 * Shows or hides materials in the installed views from a list indexed by material ID, which is
 * carried under a single map key. Running it logs a deprecation notice and fails when no host is
 * installed.
 */
#include "app/viewcommands/SetVisibilityCmd.h"

#include "app/viewcommands/ViewHost.h"
#include "core/TSUtilityLib/Logger.h"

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
    ViewHost* views = ViewHost::instance();
    if (!views) {
        m_errorMessage = QStringLiteral("No views are installed in this program.");
        return false;
    }
    // Entries past the sixteenth are ignored; for a shorter list the remaining materials are not
    // touched.
    const std::size_t n = std::min<std::size_t>(visibility.size(), 16);
    for (std::size_t i = 0; i < n; ++i)
        views->setMaterialVisible(int(i), visibility[i] != 0);
    return true;
}

}  // namespace tessaro
