#include "app/viewcommands/ViewCommandTable.h"

#include "app/commands/CmdFactory.h"
#include "app/viewcommands/SetVisibilityCmd.h"

#include <iterator>

namespace tessaro {

namespace {

template <typename T>
Cmd* make()
{
    return new T;
}

const CmdTableEntry viewCommands[] = {
    {"Tessaro:SetVisibility", make<SetVisibilityCmd>, false},
};

}  // namespace

void addViewCommands()
{
    addCommandTable(viewCommands, std::size(viewCommands));
}

}  // namespace tessaro
