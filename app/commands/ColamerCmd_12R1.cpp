#include "app/commands/ColamerCmd_12R1.h"

#include "app/commands/CmdFactory.h"

namespace tessaro {

namespace {

Cmd* makePlaceholder()
{
    return new ColamerCmd_12R1;
}

const CmdTableEntry frameworkCommands[] = {
    {"Colamer:SinglePass", makePlaceholder, false},
    {"Colamer:MultiPass", makePlaceholder, false},
};

}  // namespace

bool ColamerCmd_12R1::checkParameters()
{
    m_errorMessage = QStringLiteral("Tessaro 2012R1 macros of Colamer:SinglePass and Colamer:MultiPass are no longer "
                                    "supported in Tessaro.");
    return false;
}

void addFrameworkCommands()
{
    addCommandTable(frameworkCommands, std::size(frameworkCommands));
}

}  // namespace tessaro
