/*
 * Registers the view commands by name, each with a function that creates it, and gives the command
 * queue a pair of hooks to read and set whether the views draw. The hooks look the host up at each
 * call instead of capturing it, so registration may come before a host is installed.
 */
#include "app/viewcommands/ViewCommandTable.h"

#include "app/commands/CmdFactory.h"
#include "app/commands/RenderingSwitch.h"
#include "app/viewcommands/OutputOptionsCmd.h"
#include "app/viewcommands/PartialViewStatusCmd.h"
#include "app/viewcommands/SetVisibilityCmd.h"
#include "app/viewcommands/ViewHost.h"
#include "app/viewcommands/ViewImageCmds.h"

#include <iterator>

namespace tessaro {

namespace {

// One instantiation per command type gives the table a plain function pointer; the caller receives
// a raw pointer to a new object.
template <typename T>
Cmd* make()
{
    return new T;
}

const CmdTableEntry viewCommands[] = {
    {"Tessaro:SetVisibility", make<SetVisibilityCmd>, false},
    {"Tessaro:Save2dImage", make<Save2dImageCmd>, false},
    {"Tessaro:Save3dImage", make<Save3dImageCmd>, false},
    {"Tessaro:Set2dViewStatus", make<Set2dViewStatus>, false},
    {"Tessaro:Set3dViewStatus", make<Set3dViewStatus>, false},
    {"Tessaro:OutputOptions", make<outCmd>, false},
    {"Tessaro:SetPartial2dViewStatus", make<SetPartial2dViewStatus>, false},
    {"Tessaro:SetPartial3dViewStatus", make<SetPartial3dViewStatus>, false},
};

}  // namespace

void addViewCommands()
{
    addCommandTable(viewCommands, std::size(viewCommands));
    // The queue switches both views off around commands that use them.
    setRenderingHooks({[] {
                           // Without a host rendering reads as off, and the setter below does
                           // nothing.
                           ViewHost* views = ViewHost::instance();
                           return views && views->isRenderingEnabled();
                       },
                       [](bool enabled) {
                           if (ViewHost* views = ViewHost::instance())
                               views->setRenderingEnabled(enabled);
                       }});
}

}  // namespace tessaro
