#include "app/remote/commands/RemoteCommandTable.h"

#include "app/commands/CmdFactory.h"
#include "app/remote/commands/Set3DView.h"
#include "app/remote/commands/TcpCommands.h"

#include <iterator>

namespace tessaro {

namespace {

template <typename T>
Cmd* make()
{
    return new T;
}

const CmdTableEntry remoteCommands[] = {
    {"Doridudez:tcpHost", make<tcpHostCmd>, false},
    {"Doridudez:tcpConnect", make<tcpConnectCmd>, false},
    {"Doridudez:tcpDisconnect", make<tcpDisconnectCmd>, false},
    {"Doridudez:tcpRemoteExecute", make<tcpRemoteExecutionCmd>, false},
    {"Doridudez:tcpAbort", make<tcpAbortCmd>, false},
    {"Doridudez:tcpSend", make<tcpSendCmd>, false},
    {"Doridudez:tcpDemand", make<tcpDemandCmd>, false},
    {"Doridudez:Set3DView", make<Set3DView>, false},
};

}  // namespace

void addRemoteCommands()
{
    addCommandTable(remoteCommands, std::size(remoteCommands));
}

}  // namespace tessaro
