#include "app/remote/commands/TcpCommands.h"

#include "app/remote/RemoteProtocolParser.h"
#include "app/remote/TCPIP.h"
#include "app/remote/commands/ProgressMirror.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace tessaro {

namespace {

const QString noConnection = QStringLiteral("ERROR: The Server has no connection!");

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// Missing keys keep the member's value without touching the map's error
// state, which the current settings share with every other command.
void readInt(SettingsMap& map, const char* key, int& value)
{
    if (map.contains(QString::fromLatin1(key)))
        value = map.getInt(QString::fromLatin1(key));
}

void readBool(SettingsMap& map, const char* key, bool& value)
{
    if (map.contains(QString::fromLatin1(key)))
        value = map.getBool(QString::fromLatin1(key));
}

void readText(SettingsMap& map, const char* key, QString& value)
{
    if (map.contains(QString::fromLatin1(key)))
        value = map.getString(QString::fromLatin1(key));
}

}  // namespace

bool TcpCmd::requireConnection()
{
    if (TCPIP::instance().isConnected())
        return true;
    m_errorMessage = noConnection;
    return false;
}

// ---- tcpHost

bool tcpHostCmd::readParameters(SettingsMap& map)
{
    readInt(map, "Port", port);
    readBool(map, "OnlyLocalConnections", onlyLocalConnections);
    return true;
}

bool tcpHostCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Port"), port);
    map.put(QStringLiteral("OnlyLocalConnections"), onlyLocalConnections ? 1 : 0);
    return true;
}

bool tcpHostCmd::run()
{
    TCPIP& hub = TCPIP::instance();
    hub.setOnlyLocalConnections(onlyLocalConnections);
    logDebug("Hosting...!\n");
    hub.disconnectClient();
    hub.startServer(port);
    logDebug("Server Hosted!\n");
    // A server that does not listen is no success; the log says why.
    if (!hub.isServerListening()) {
        m_errorMessage = QStringLiteral("The server does not listen on port %1 (see the log).").arg(port);
        return false;
    }
    return true;
}

// ---- tcpConnect

bool tcpConnectCmd::readParameters(SettingsMap& map)
{
    readInt(map, "Port", port);
    readText(map, "IP", ip);
    return true;
}

bool tcpConnectCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("Port"), port);
    map.put(QStringLiteral("IP"), ip);
    return true;
}

bool tcpConnectCmd::run()
{
    TCPIP& hub = TCPIP::instance();
    if (hub.isConnected()) {
        logDebug("Already Connected! Call Disconnect first!");
        m_errorMessage = QStringLiteral("Already Connected! Call Disconnect first!");
        return false;
    }
    logDebug("Try to Connect...\n");
    logDebug("%d\n", port);
    logDebug("%s\n", utf8(ip).constData());
    hub.disconnectServer();
    if (hub.connectToServer(port, ip) && hub.isConnected())
        return true;
    logDebug("ERROR: No Connection established!\n");
    m_errorMessage = QStringLiteral("ERROR: No Connection established!");
    return false;
}

// ---- tcpDisconnect

bool tcpDisconnectCmd::run()
{
    TCPIP& hub = TCPIP::instance();
    if (hub.isConnected()) {
        logDebug("Disconnect Command Called\n");
        hub.sendBytes(remote::disconnectMessage());
    }
    return true;
}

// ---- tcpAbort

bool tcpAbortCmd::run()
{
    logDebug("Abort Command Called\n");
    TCPIP::instance().sendBytes(remote::abortMessage());
    return true;
}

// ---- tcpSend

bool tcpSendCmd::readParameters(SettingsMap& map)
{
    readText(map, "FileName", fileName);
    readText(map, "FileName2", fileName2);
    return true;
}

bool tcpSendCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("FileName2"), fileName2);
    return true;
}

bool tcpSendCmd::run()
{
    logDebug("Send File called\n");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_errorMessage = QStringLiteral("File Access Error!");
        return false;
    }
    file.close();
    // The connection's thread reads the file in pieces behind the header, so
    // nothing else is written between them and the file is never held whole;
    // the length line is the size it finds.
    TCPIP::instance().sendFile(fileName, fileName2);
    logDebug(":)!\n");
    logDebug("finished!\n");
    return true;
}

// ---- tcpDemand

bool tcpDemandCmd::readParameters(SettingsMap& map)
{
    readText(map, "FileName", fileName);
    readText(map, "FileName2", fileName2);
    return true;
}

bool tcpDemandCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("FileName2"), fileName2);
    return true;
}

bool tcpDemandCmd::run()
{
    logDebug("Demand File Called\n");
    logDebug("%s\n", utf8(fileName).constData());
    logDebug("%s\n", utf8(fileName2).constData());
    TCPIP& hub = TCPIP::instance();
    hub.setTransferPending();
    hub.sendBytes(remote::getFileMessage(fileName, fileName2));
    if (!hub.waitForTransfer(m_errorMessage))
        return false;
    logDebug("Finished!\n");
    return true;
}

// ---- tcpRemoteExecute

bool tcpRemoteExecutionCmd::readParameters(SettingsMap& map)
{
    readText(map, "FileName", fileName);
    return true;
}

bool tcpRemoteExecutionCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    return true;
}

bool tcpRemoteExecutionCmd::checkPreconditions()
{
    if (!requireConnection())
        return false;
    if (!QFileInfo::exists(fileName)) {
        m_errorMessage = QStringLiteral("ERROR: File does not exist!\n") + fileName;
        return false;
    }
    return true;
}

bool tcpRemoteExecutionCmd::run()
{
    TCPIP& hub = TCPIP::instance();
    if (!hub.isConnected()) {
        logDebug("ERROR: The Server has no connection!\n");
        m_errorMessage = noConnection;
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        logDebug("File Access Error!\n");
        m_errorMessage = QStringLiteral("File Access Error!");
        return false;
    }
    const QByteArray content = file.readAll();
    // A status left from an earlier run must not be mirrored as this one's.
    hub.setCommandEndType(QStringLiteral("NONE"));
    hub.clearLastStatus();
    hub.sendBytes(remote::commandMessage(QString::fromUtf8(content)));

    const TCPIP::WaitScope waiting;
    QString type = QStringLiteral("NONE");
    QString message;
    ProgressMirror mirror;
    ProgressData& progress = ProgressData::instance();
    QElapsedTimer stopwatch;
    stopwatch.start();
    while (type == QLatin1String("NONE")) {
        if (!hub.isConnected()) {
            mirror.popLevels(0);
            m_errorMessage = QStringLiteral("Connection Lost");
            return false;
        }
        hub.commandEnd(type, message);
        mirror.setLastValue();
        if (stopwatch.elapsed() > 500) {
            mirror.update(hub.lastStatus());
            stopwatch.restart();
            hub.sendBytes(remote::statusRequestMessage());
        }
        if (mirror.levelCount() > 0 && progress.isCancelled()) {
            mirror.popLevels(0);
            m_errorMessage = QStringLiteral("cancelled");
            hub.sendBytes(remote::abortMessage());
            return false;
        }
        // The loop keeps the events flowing, so the end of the connection
        // and the peer's answers are seen.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    mirror.popLevels(0);
    if (type == QLatin1String("FAILED")) {
        logDebug("%s\n", utf8(message).constData());
        m_errorMessage = message;
        return false;
    }
    if (type == QLatin1String("BUSY")) {
        m_errorMessage = QStringLiteral("The Server is Busy. Command was not executed!");
        return false;
    }
    return true;
}

}  // namespace tessaro
