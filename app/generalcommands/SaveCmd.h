#pragma once

#include "app/commands/Cmd.h"

#include <functional>

namespace tessaro {

// "Tessaro:SaveFile": writes the structure in the format of the file suffix.
class SaveCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Tessaro:SaveFile"); }
    bool run() override;
    bool checkPreconditions() override;
    bool checkParameters() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
    QString suffix;

    // Channel 0 red, 1 green, 2 blue of material 0..15, 0..255: the colours
    // a ".tvs" colour file carries. The colour options live above the
    // commands, so the program installs them; black where none is installed.
    using MaterialColors = std::function<int(int material, int channel)>;
    // An empty function uninstalls.
    static void installMaterialColors(MaterialColors colors);
};

}  // namespace tessaro
