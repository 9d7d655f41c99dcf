#pragma once

#include "app/commands/Cmd.h"
#include "app/viewcommands/ViewOptions.h"

#include <functional>

namespace tessaro {

// "Tessaro:OutputOptions": pushes the view options into the views (and, in
// window mode, the 3D view and the window). Never fails.
class outCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    bool usesView() override { return true; }
    QString name() override { return QStringLiteral("Tessaro:OutputOptions"); }
    bool run() override;
    bool checkPreconditions() override { return true; }
    bool checkParameters() override { return true; }
    bool readParameters(SettingsMap& map) override
    {
        options.read(map, getRelease());
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        options.write(map, getRelease());
        return true;
    }

    // The main window's share of the options (its component statistics),
    // run after the views took theirs. None installed (command-line mode):
    // nothing.
    static void setWindowStep(std::function<void(const ViewOptions&)> step);

    ViewOptions options;
};

}  // namespace tessaro
