#pragma once

#include "core/TSUtilityLib/Logger.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

class QTcpServer;
class QThread;

namespace tessaro {

class NetworkThread;
class TCPIP;

// The accepting end: listens on 127.0.0.1 only and keeps one authenticated
// connection. A newcomer runs its handshake in a thread of its own beside a
// standing connection and replaces it only once it has proved the token, so
// an unauthenticated peer can never displace or disturb the connection.
class Server : public QObject
{
    Q_OBJECT

public:
    Server(TCPIP& hub, int port, const QString& token);
    ~Server() override;

    bool isListening() const { return m_listening; }
    bool isConnected() const { return m_connected; }
    int port() const { return m_port; }
    void Disconnect();
    NetworkThread* endpoint() const { return m_endpoint; }

signals:
    void write(const QString& msg);
    void writeB(const QByteArray& msg);
    void Initialize();
    void StatusRecieved(const QString& status);
    void writeFile(const QString& source, const QString& target);

private slots:
    void newConnection();
    void ExecuteCommand(const QString& cmd);
    void Print(const QString& msg);
    void Connected(tessaro::NetworkThread* self);
    void Disconnected(tessaro::NetworkThread* self);
    void statusrecieved(const QString& status);

private:
    TCPIP& m_hub;
    QString m_token;
    QTcpServer* m_listener;
    bool m_listening = false;
    bool m_connected = false;
    int m_port = 0;
    // The connection in use, and every endpoint with a thread, newcomers
    // still in their handshake included.
    NetworkThread* m_endpoint = nullptr;
    std::vector<NetworkThread*> m_all;
};

// The connecting end: one connection, connected once the handshake passed.
class Client : public QObject
{
    Q_OBJECT

public:
    Client(TCPIP& hub, int port, const QString& host, const QString& token);
    ~Client() override;

    // False when the peer could not be reached or did not authenticate.
    bool start();
    bool isConnected() const { return m_connected; }
    void Disconnect();

signals:
    void write(const QString& msg);
    void writeB(const QByteArray& msg);
    void Initialize();
    void StatusRecieved(const QString& status);
    void writeFile(const QString& source, const QString& target);

private slots:
    void ExecuteCommand(const QString& cmd);
    void Print(const QString& msg);
    void Connected(tessaro::NetworkThread* self);
    void Disconnected(tessaro::NetworkThread* self);
    void statusrecieved(const QString& status);

private:
    TCPIP& m_hub;
    QString m_token;
    int m_port;
    QString m_host;
    bool m_connected = false;
    bool m_failed = false;
    NetworkThread* m_endpoint = nullptr;
};

// The process-wide hub of remote macro execution: one server and one client
// at most, the executor of received macros, the debug relay and what the
// peer reported last. Main thread, except where marked: the connection
// threads read the status snapshot and store command ends and
// transfer results under the hub's lock or in atomics.
class TCPIP : public QObject, public ILogCall
{
    Q_OBJECT

public:
    static TCPIP& instance();
    ~TCPIP() override;

    bool isConnected() const;
    // The server's listening port; 0 without a listening server.
    int serverPort() const;
    bool isServerListening() const;
    void startServer(int port);
    bool connectToServer(int port, const QString& host);
    void disconnectClient();
    void disconnectServer();
    void updateConnectionState();
    void sendText(const QString& text);
    void sendBytes(const QByteArray& bytes);
    // The two ends, null when this instance does not listen or is not
    // connected as a client.
    Server* server() const { return m_server; }
    Client* client() const { return m_client; }
    // Sends a local file as a put-file message; the connection's thread
    // reads it in pieces, so the file is never held whole.
    void sendFile(const QString& source, const QString& target);
    static bool isPortFree(int port);

    void setOnlyLocalConnections(bool on) { m_onlyLocal = on; }
    bool onlyLocalConnections() const { return m_onlyLocal; }

    // The executor side of a received macro.
    void executeCommand(const QString& text);
    bool runMacro(const QString& text, QString& error);
    // Whether this instance would answer a received macro with "BUSY".
    bool isBusy() const;

    // The status text of the progress levels, from the main thread's last
    // snapshot (any thread).
    QString statusText() const;
    void refreshStatus();

    // What the peer reported last (any thread).
    QString lastStatus() const;
    void clearLastStatus();
    void setCommandEnd(const QString& type, const QString& message);
    void commandEnd(QString& type, QString& message) const;
    void setCommandEndType(const QString& type);

    // The peer's abort message (any thread): the cancel request of the
    // progress record is raised on the main thread, and a running remote
    // macro stops after its current command.
    void requestAbort();

    // A demanded file: pending until the peer's put-file answer has been
    // stored (or could not be). Any thread.
    enum class Transfer
    {
        None,
        Pending,
        Stored,
        Failed,
    };
    void setTransferPending();
    void setTransferResult(bool stored);
    void noteTransferBytes();
    // Waits, processing events, until the answer is stored. False with the
    // reason when the connection ends, the answer could not be stored or no
    // byte of it arrived for the demand time-out.
    bool waitForTransfer(QString& error);
    static void setDemandTimeout(int ms);
    static int demandTimeout();

    // Commands of this library that wait for the peer mark the time, so a
    // received macro never runs inside them.
    class WaitScope
    {
    public:
        WaitScope();
        ~WaitScope();
        WaitScope(const WaitScope&) = delete;
        WaitScope& operator=(const WaitScope&) = delete;
    };

    void attachRelay();
    void detachRelay();
    // The debug relay: each logged line goes to the peer as a debug message.
    void call(const char* text) override;

signals:
    void ConnectionStatusChanged();
    void StatusRecieved(const QString& status);
    void CommandEndRecived(const QString& type, const QString& message);

public slots:
    // Keeps the text as the peer's last status (any thread).
    void statusrecieved(const QString& status);

private:
    TCPIP();
    static std::int64_t nowMs();

    mutable QMutex m_mutex;
    QString m_lastType = QStringLiteral("NONE");
    QString m_lastMessage;
    QString m_lastStatus;
    QString m_statusSnapshot;
    bool m_onlyLocal = false;
    Server* m_server = nullptr;
    Client* m_client = nullptr;
    // The owner that lines logged on other threads go through: set by the
    // main thread under the lock, cleared before that owner is deleted.
    void setRelayOwner(QObject* owner);
    mutable QMutex m_relayMutex;
    Server* m_relayServer = nullptr;
    Client* m_relayClient = nullptr;
    int m_relayId = 0;
    bool m_callbacksWereEnabled = false;
    bool m_callbacksSwitched = false;
    int m_waiting = 0;
    bool m_executing = false;
    std::atomic<bool> m_abort{false};
    std::atomic<int> m_transfer{0};
    std::atomic<std::int64_t> m_lastTransferByte{0};
};

}  // namespace tessaro
