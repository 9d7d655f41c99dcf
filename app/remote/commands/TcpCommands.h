#pragma once

#include "app/commands/Cmd.h"

namespace tessaro {

// The remote-control commands "Doridudez:tcp...": they drive the hub from
// macros. None changes the structure or uses the view.
class TcpCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    bool adjustParameters() override { return true; }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }

protected:
    // False with "ERROR: The Server has no connection!" when not connected.
    bool requireConnection();
};

// Fails when the server cannot listen (port in use, no token).
class tcpHostCmd : public TcpCmd
{
public:
    QString name() override { return QStringLiteral("Doridudez:tcpHost"); }
    bool run() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int port = 8888;
    bool onlyLocalConnections = true;
};

class tcpConnectCmd : public TcpCmd
{
public:
    QString name() override { return QStringLiteral("Doridudez:tcpConnect"); }
    bool run() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    int port = 8888;
    QString ip = QStringLiteral("127.0.0.1");
};

class tcpDisconnectCmd : public TcpCmd
{
public:
    QString name() override { return QStringLiteral("Doridudez:tcpDisconnect"); }
    bool run() override;
};

// Sends a local macro file to the peer, mirrors the peer's progress while
// it runs and ends as the peer's run ended. No time limit: the peer's macro
// may run for hours; a lost connection or a cancel ends the wait.
class tcpRemoteExecutionCmd : public TcpCmd
{
public:
    QString name() override { return QStringLiteral("Doridudez:tcpRemoteExecute"); }
    bool run() override;
    bool checkPreconditions() override;
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;
};

class tcpAbortCmd : public TcpCmd
{
public:
    QString name() override { return QStringLiteral("Doridudez:tcpAbort"); }
    bool run() override;
    bool checkPreconditions() override { return requireConnection(); }
};

class tcpSendCmd : public TcpCmd
{
public:
    QString name() override { return QStringLiteral("Doridudez:tcpSend"); }
    bool run() override;
    bool checkPreconditions() override { return requireConnection(); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;   // local source
    QString fileName2;  // target on the peer
};

// Asks the peer for a file and waits until it is stored locally. Fails when
// the connection ends, the local file cannot be written or no byte of the
// answer arrives within the hub's demand time-out (60 s).
class tcpDemandCmd : public TcpCmd
{
public:
    QString name() override { return QStringLiteral("Doridudez:tcpDemand"); }
    bool run() override;
    bool checkPreconditions() override { return requireConnection(); }
    bool readParameters(SettingsMap& map) override;
    bool writeParameters(SettingsMap& map) override;

    QString fileName;   // source on the peer
    QString fileName2;  // local target
};

}  // namespace tessaro
