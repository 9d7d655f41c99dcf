#pragma once

#include "app/commands/Cmd.h"

#include <cstdint>
#include <vector>

namespace tessaro {

// "Tessaro:SetVisibility": which material IDs the views draw. Kept for old
// macros; the material-colours command replaces it.
class SetVisibilityCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:SetVisibility"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    // One entry per material ID; 0 hides it.
    std::vector<std::uint32_t> visibility;
};

}  // namespace tessaro
