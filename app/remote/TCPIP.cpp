#include "app/remote/TCPIP.h"

#include "app/commands/CmdQueue.h"
#include "app/commands/CmdRecording.h"
#include "app/generalcommands/RunShellCommandCmd.h"
#include "app/macros/MacroFile.h"
#include "app/remote/NetworkThread.h"
#include "app/remote/RemoteChannel.h"
#include "core/errors/CmdError.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace tessaro {

namespace {

std::atomic<int> g_demandTimeoutMs{60000};

const char* plusLine = "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n";

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

void nameMainThread()
{
    QThread::currentThread()->setObjectName(QStringLiteral("MAIN"));
    logDebug("Mainname: %s\n", utf8(QThread::currentThread()->objectName()).constData());
}

// Starts the endpoint's own thread; the endpoint is deleted in that thread
// when it ends. Its owner's Initialize() then starts it there.
QThread* startEndpointThread(NetworkThread* endpoint, const char* name)
{
    auto* thread = new QThread;
    thread->setObjectName(QString::fromLatin1(name));
    endpoint->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, endpoint, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    return thread;
}

// Closes the connection on its own thread, ends the thread and waits for it;
// the endpoint is gone afterwards.
void stopEndpoint(NetworkThread* endpoint)
{
    QThread* thread = endpoint->thread();
    QMetaObject::invokeMethod(
        endpoint,
        [endpoint] {
            endpoint->DisconnectThis();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    thread->wait();
    delete thread;
}

// What a received macro switches and every way out of it restores.
class RemoteRunSettings
{
public:
    RemoteRunSettings()
        : m_waitMode(messageBoxWaitMode), m_waitingTime(waitingTime),
          m_shellRefused(RunShellCommandCmd::remoteMacroActive())
    {
        RunShellCommandCmd::setRemoteMacroActive(true);
    }
    ~RemoteRunSettings()
    {
        messageBoxWaitMode = m_waitMode;
        waitingTime = m_waitingTime;
        RunShellCommandCmd::setRemoteMacroActive(m_shellRefused);
    }
    RemoteRunSettings(const RemoteRunSettings&) = delete;
    RemoteRunSettings& operator=(const RemoteRunSettings&) = delete;

    // Boxes are logged, never shown, and never wait.
    static void suppressBoxes()
    {
        messageBoxWaitMode = true;
        waitingTime = 0;
    }

private:
    bool m_waitMode;
    int m_waitingTime;
    bool m_shellRefused;
};

// A numeric list without levels is "NONE"; an empty description list is
// empty text.
QString joined(const std::vector<QString>& values, bool numeric = true)
{
    if (values.empty())
        return numeric ? QStringLiteral("NONE") : QString();
    QStringList list;
    for (const QString& v : values)
        list << v;
    return list.join(QLatin1Char(','));
}

}  // namespace

// ---------------------------------------------------------------- Server

Server::Server(TCPIP& hub, int port, const QString& token)
    : QObject(&hub), m_hub(hub), m_token(token), m_listener(new QTcpServer(this))
{
    nameMainThread();
    connect(m_listener, &QTcpServer::newConnection, this, &Server::newConnection);
    m_listening = m_listener->listen(QHostAddress(QStringLiteral("127.0.0.1")), static_cast<quint16>(port));
    // After a failed listen the listener reports port 0: name the port that
    // was asked for.
    if (m_listening)
        logDebug("Server listening\n");
    else
        logDebug("Couldn't listen to port%d:%s\n", port, utf8(m_listener->errorString()).constData());
    m_port = m_listening ? m_listener->serverPort() : 0;
    m_connected = false;
    m_hub.updateConnectionState();
    logDebug("Run on Port: %d\n", m_port);
    logDebug("Run on IP: %s\n", utf8(m_listener->serverAddress().toString()).constData());
}

Server::~Server()
{
    m_token.fill(QChar(0));
    for (NetworkThread* endpoint : std::exchange(m_all, {}))
        stopEndpoint(endpoint);
}

void Server::newConnection()
{
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        const QString peer = socket->peerAddress().toString();
        logDebug("Connection Attempt by: %s...", utf8(peer).constData());
        // Only the one loopback address counts as local, as the option says.
        if (m_hub.onlyLocalConnections()
            && !socket->peerAddress().isEqual(QHostAddress(QHostAddress::LocalHost),
                                              QHostAddress::ConvertV4MappedToIPv4)) {
            socket->abort();
            socket->deleteLater();
            logDebug("not local-> rejected\n");
            continue;
        }
        logDebug("accepted\n");
        socket->setParent(nullptr);
        // The newcomer proves the token on its own thread; the standing
        // connection carries on untouched meanwhile.
        auto* endpoint = new NetworkThread(socket, RemoteChannel::Role::Accepting, m_token, m_hub);
        connect(endpoint, &NetworkThread::Print, this, &Server::Print);
        connect(endpoint, &NetworkThread::Disconnected, this, &Server::Disconnected);
        connect(endpoint, &NetworkThread::ExecuteCommand, this, &Server::ExecuteCommand);
        connect(endpoint, &NetworkThread::Connected, this, &Server::Connected);
        connect(endpoint, &NetworkThread::StatusRecieved, this, &Server::statusrecieved);
        // Only the newcomer is started; the standing endpoint was already.
        connect(this, &Server::Initialize, endpoint, &NetworkThread::Initialize, Qt::SingleShotConnection);
        m_all.push_back(endpoint);
        startEndpointThread(endpoint, "SERV");
        emit Initialize();
    }
}

void Server::Connected(NetworkThread* self)
{
    if (std::find(m_all.begin(), m_all.end(), self) == m_all.end())
        return;
    // Only a peer that proved the token takes the place of the one before.
    if (m_endpoint && m_endpoint != self) {
        disconnect(this, &Server::write, m_endpoint, nullptr);
        disconnect(this, &Server::writeB, m_endpoint, nullptr);
        disconnect(this, &Server::writeFile, m_endpoint, nullptr);
        QMetaObject::invokeMethod(m_endpoint, &NetworkThread::DisconnectThis, Qt::QueuedConnection);
    }
    m_endpoint = self;
    // Queued even from the endpoint's own thread: a line it logs while the
    // relay runs is sent after its handler, never inside it.
    connect(this, &Server::write, self, &NetworkThread::Write, Qt::QueuedConnection);
    connect(this, &Server::writeB, self, &NetworkThread::WriteB, Qt::QueuedConnection);
    connect(this, &Server::writeFile, self, &NetworkThread::SendFile, Qt::QueuedConnection);
    m_connected = true;
    m_hub.updateConnectionState();
}

void Server::Disconnected(NetworkThread* self)
{
    const auto it = std::find(m_all.begin(), m_all.end(), self);
    if (it == m_all.end())
        return;
    m_all.erase(it);
    QThread* thread = self->thread();
    thread->quit();
    thread->wait();
    delete thread;
    if (self != m_endpoint)
        return;
    m_endpoint = nullptr;
    m_connected = false;
    m_hub.updateConnectionState();
    logDebug("server: awaiting new connection!\n");
}

void Server::Disconnect()
{
    logDebug("predc\n");
    if (m_endpoint)
        QMetaObject::invokeMethod(m_endpoint, &NetworkThread::DisconnectThis, Qt::QueuedConnection);
    logDebug("Server::Disconnect()\n");
}

void Server::ExecuteCommand(const QString& cmd)
{
    // Run from the hub's own event: the macro may end this server.
    if (sender() == m_endpoint)
        QMetaObject::invokeMethod(&m_hub, [hub = &m_hub, cmd] { hub->executeCommand(cmd); }, Qt::QueuedConnection);
}

void Server::Print(const QString& msg)
{
    logDebug("%s", utf8(msg).constData());
}

void Server::statusrecieved(const QString& status)
{
    if (sender() == m_endpoint)
        emit StatusRecieved(status);
}

// ---------------------------------------------------------------- Client

Client::Client(TCPIP& hub, int port, const QString& host, const QString& token)
    : QObject(&hub), m_hub(hub), m_token(token), m_port(port), m_host(host)
{
}

Client::~Client()
{
    m_token.fill(QChar(0));
    if (m_endpoint)
        stopEndpoint(std::exchange(m_endpoint, nullptr));
}

bool Client::start()
{
    nameMainThread();
    logDebug("Clientexec...\n");
    auto* socket = new QTcpSocket;
    socket->connectToHost(m_host, static_cast<quint16>(m_port));
    if (!socket->waitForConnected(4000)) {
        logDebug("Not Connected!\n");
        delete socket;
        return false;
    }
    m_endpoint = new NetworkThread(socket, RemoteChannel::Role::Connecting, m_token, m_hub);
    connect(m_endpoint, &NetworkThread::Print, this, &Client::Print);
    connect(m_endpoint, &NetworkThread::Disconnected, this, &Client::Disconnected);
    connect(m_endpoint, &NetworkThread::ExecuteCommand, this, &Client::ExecuteCommand);
    connect(m_endpoint, &NetworkThread::Connected, this, &Client::Connected);
    connect(m_endpoint, &NetworkThread::StatusRecieved, this, &Client::statusrecieved);
    connect(this, &Client::write, m_endpoint, &NetworkThread::Write, Qt::QueuedConnection);
    connect(this, &Client::writeB, m_endpoint, &NetworkThread::WriteB, Qt::QueuedConnection);
    connect(this, &Client::Initialize, m_endpoint, &NetworkThread::Initialize);
    connect(this, &Client::writeFile, m_endpoint, &NetworkThread::SendFile, Qt::QueuedConnection);
    startEndpointThread(m_endpoint, "CLNT");
    emit Initialize();
    // The connection counts once both ends proved the token.
    QElapsedTimer clock;
    clock.start();
    const int limit = RemoteChannel::defaultAuthTimeoutMs + 1000;
    while (!m_connected && !m_failed && clock.elapsed() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!m_connected) {
        logDebug("Not Connected!\n");
        return false;
    }
    return true;
}

void Client::Connected(NetworkThread* self)
{
    if (self != m_endpoint)
        return;
    m_connected = true;
    logDebug("...Connected!\n");
}

void Client::Disconnected(NetworkThread* self)
{
    if (self != m_endpoint)
        return;
    m_endpoint = nullptr;
    QThread* thread = self->thread();
    thread->quit();
    thread->wait();
    delete thread;
    const bool was = m_connected;
    m_connected = false;
    m_failed = true;
    if (was)
        m_hub.updateConnectionState();
    logDebug("Client::Disconnected()\n");
}

void Client::Disconnect()
{
    if (m_endpoint)
        QMetaObject::invokeMethod(m_endpoint, &NetworkThread::DisconnectThis, Qt::QueuedConnection);
    logDebug("Client::Disconnect()\n");
}

void Client::ExecuteCommand(const QString& cmd)
{
    if (sender() == m_endpoint)
        QMetaObject::invokeMethod(&m_hub, [hub = &m_hub, cmd] { hub->executeCommand(cmd); }, Qt::QueuedConnection);
}

void Client::Print(const QString& msg)
{
    logDebug("%s", utf8(msg).constData());
}

void Client::statusrecieved(const QString& status)
{
    if (sender() == m_endpoint)
        emit StatusRecieved(status);
}

// ---------------------------------------------------------------- TCPIP

TCPIP& TCPIP::instance()
{
    // Lives as long as the process; its connections end with the event loop.
    static TCPIP* hub = new TCPIP;
    return *hub;
}

TCPIP::TCPIP()
{
    connect(&ProgressData::instance(), &ProgressData::changed, this, &TCPIP::refreshStatus, Qt::DirectConnection);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            setRelayOwner(nullptr);
            delete std::exchange(m_server, nullptr);
            delete std::exchange(m_client, nullptr);
            updateConnectionState();
        });
    refreshStatus();
    emit ConnectionStatusChanged();
}

TCPIP::~TCPIP()
{
    setRelayOwner(nullptr);
    delete m_server;
    delete m_client;
    detachRelay();
}

std::int64_t TCPIP::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TCPIP::isConnected() const
{
    if (m_server)
        return m_server->isConnected();
    return m_client && m_client->isConnected();
}

int TCPIP::serverPort() const
{
    return m_server && m_server->isListening() ? m_server->port() : 0;
}

bool TCPIP::isServerListening() const
{
    return m_server && m_server->isListening();
}

void TCPIP::startServer(int port)
{
    disconnectServer();
    QString error;
    const QString token = remoteAuthToken(error);
    if (token.isEmpty()) {
        logMessage("%s\n", utf8(error).constData());
        return;
    }
    m_server = new Server(*this, port, token);
    connect(m_server, &Server::StatusRecieved, this, &TCPIP::statusrecieved);
}

bool TCPIP::connectToServer(int port, const QString& host)
{
    disconnectClient();
    QString error;
    const QString token = remoteAuthToken(error);
    if (token.isEmpty()) {
        logMessage("%s\n", utf8(error).constData());
        return false;
    }
    auto* client = new Client(*this, port, host, token);
    if (!client->start()) {
        delete client;
        return false;
    }
    m_client = client;
    connect(m_client, &Client::StatusRecieved, this, &TCPIP::statusrecieved);
    updateConnectionState();
    return true;
}

void TCPIP::disconnectClient()
{
    if (!m_client)
        return;
    m_client->Disconnect();
    setRelayOwner(nullptr);
    delete std::exchange(m_client, nullptr);
    QThread::msleep(50);
    updateConnectionState();
}

void TCPIP::disconnectServer()
{
    if (!m_server)
        return;
    m_server->Disconnect();
    setRelayOwner(nullptr);
    delete std::exchange(m_server, nullptr);
    QThread::msleep(50);
    updateConnectionState();
}

void TCPIP::updateConnectionState()
{
    // The listener output goes on for the connection and back to what it
    // was without one, so other listeners keep what they had.
    LoggerPriv& logger = LoggerPriv::instance();
    if (isConnected() && !m_callbacksSwitched) {
        m_callbacksWereEnabled = logger.callbacksEnabled();
        m_callbacksSwitched = true;
        setLogCallbacksEnabled(true);
    } else if (!isConnected() && m_callbacksSwitched) {
        m_callbacksSwitched = false;
        setLogCallbacksEnabled(m_callbacksWereEnabled);
    }
    setRelayOwner(!isConnected() ? nullptr : m_server ? static_cast<QObject*>(m_server) : m_client);
    emit ConnectionStatusChanged();
}

void TCPIP::setRelayOwner(QObject* owner)
{
    const QMutexLocker lock(&m_relayMutex);
    m_relayServer = qobject_cast<Server*>(owner);
    m_relayClient = qobject_cast<Client*>(owner);
}

void TCPIP::sendText(const QString& text)
{
    if (!isConnected())
        return;
    if (m_server)
        emit m_server->write(text);
    else if (m_client)
        emit m_client->write(text);
}

void TCPIP::sendBytes(const QByteArray& bytes)
{
    if (!isConnected())
        return;
    if (m_server)
        emit m_server->writeB(bytes);
    else if (m_client)
        emit m_client->writeB(bytes);
}

void TCPIP::sendFile(const QString& source, const QString& target)
{
    if (!isConnected())
        return;
    if (m_server)
        emit m_server->writeFile(source, target);
    else if (m_client)
        emit m_client->writeFile(source, target);
}

bool TCPIP::isPortFree(int port)
{
    QTcpServer probe;
    const bool free = probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), static_cast<quint16>(port));
    probe.close();
    return free;
}

bool TCPIP::isBusy() const
{
    if (ProgressData::instance().levelCount() > 0 || m_waiting > 0 || m_executing)
        return true;
    MacroRecorderHooks* recorder = macroRecorder();
    return recorder && recorder->commandRunning();
}

void TCPIP::executeCommand(const QString& text)
{
    // Work that holds a progress level refuses the command as it arrives;
    // the peer sees that one line and the busy answer.
    if (ProgressData::instance().levelCount() > 0) {
        attachRelay();
        logDebug("ERROR: Server Busy! Command will not be executed!");
        detachRelay();
        sendBytes(remote::finishBusyMessage());
        return;
    }
    logDebug("Remote Macro Execution\n");
    attachRelay();
    if (isBusy()) {
        logDebug("The Remote Server is Busy");
        detachRelay();
        sendBytes(remote::finishBusyMessage());
        return;
    }
    m_executing = true;
    logDebug("\n");
    logDebug("%s", plusLine);
    logDebug("++++++++++++++++++++Remote Macro Execution...++++++++++++++++++++\n");
    logDebug("%s", plusLine);
    logDebug("%s", utf8(text).constData());
    logDebug("%s", plusLine);
    logDebug("\n");
    logDebug("\n");
    QString error;
    const bool ok = runMacro(text, error);
    logDebug("\n");
    logDebug("\n");
    logDebug("%s", plusLine);
    logDebug("++++++++++++++++++++Remote Macro Execution End+++++++++++++++++++\n");
    logDebug("%s", plusLine);
    detachRelay();
    m_executing = false;
    sendBytes(ok ? remote::finishSuccessMessage() : remote::finishErrorMessage(error));
}

bool TCPIP::runMacro(const QString& text, QString& error)
{
    ProgressData& progress = ProgressData::instance();
    const int levels = progress.levelCount();
    const RemoteRunSettings settings;
    m_abort = false;
    try {
        MacroFile macro;
        macro.fromString(text);
        const QString expanded = macro.expandWithDefaults();
        CmdQueue queue;
        queue.parse(expanded, macro.release(), 2);
        progress.push(QStringLiteral("Remote Macro..."), queue.size());
        refreshStatus();
        while (queue.currentIndex() < queue.size()) {
            RemoteRunSettings::suppressBoxes();
            queue.executeStep();
            progress.setValue(queue.currentIndex());
            refreshStatus();
            if (progress.isCancelled() || m_abort.exchange(false))
                throw CmdCancelled(QStringLiteral("Cancelled."));
        }
        progress.finish();
        while (progress.levelCount() > levels)
            progress.pop();
        refreshStatus();
        error = QStringLiteral("Success - No Error");
        return true;
    } catch (const CmdError& e) {
        error = e.getMessage();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    logMessage("Macro Error: %s\n", utf8(error).constData());
    while (progress.levelCount() > levels)
        progress.pop();
    refreshStatus();
    return false;
}

void TCPIP::refreshStatus()
{
    const ProgressData& progress = ProgressData::instance();
    std::vector<QString> descriptions, totals, currents, times, estimates;
    for (int i = 0; i < progress.levelCount(); ++i) {
        const ProgressLevel level = progress.level(i);
        // A "," would split the description into two levels on the other side.
        descriptions.push_back(QString(level.title).replace(QLatin1Char(','), QLatin1Char(' ')));
        totals.push_back(QString::number(level.total));
        currents.push_back(QString::number(level.current));
        times.push_back(QString::number(level.elapsedSeconds));
        estimates.push_back(QString::number(level.estimatedSeconds));
    }
    SettingsMap map;
    map.put(QStringLiteral("Progress:Description"), joined(descriptions, false), QStringLiteral("String"));
    map.put(QStringLiteral("Progress:totalValue"), joined(totals));
    map.put(QStringLiteral("Progress:currentValue"), joined(currents));
    map.put(QStringLiteral("Progress:currentTime"), joined(times));
    map.put(QStringLiteral("Progress:estimatedTime"), joined(estimates));
    map.put(QStringLiteral("Progress:IsBusy"), QString::fromLatin1(descriptions.empty() ? "0" : "1"));
    const QString text = map.toText(true, false);
    const QMutexLocker lock(&m_mutex);
    m_statusSnapshot = text;
}

QString TCPIP::statusText() const
{
    const QMutexLocker lock(&m_mutex);
    return m_statusSnapshot;
}

QString TCPIP::lastStatus() const
{
    const QMutexLocker lock(&m_mutex);
    return m_lastStatus;
}

void TCPIP::clearLastStatus()
{
    const QMutexLocker lock(&m_mutex);
    m_lastStatus.clear();
}

void TCPIP::statusrecieved(const QString& status)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_lastStatus = status;
    }
    emit StatusRecieved(status);
}

void TCPIP::setCommandEnd(const QString& type, const QString& message)
{
    {
        const QMutexLocker lock(&m_mutex);
        m_lastType = type;
        m_lastMessage = message;
    }
    emit CommandEndRecived(type, message);
}

void TCPIP::commandEnd(QString& type, QString& message) const
{
    const QMutexLocker lock(&m_mutex);
    type = m_lastType;
    message = m_lastMessage;
}

void TCPIP::setCommandEndType(const QString& type)
{
    const QMutexLocker lock(&m_mutex);
    m_lastType = type;
}

void TCPIP::requestAbort()
{
    m_abort = true;
    QMetaObject::invokeMethod(this, [] { ProgressData::instance().requestCancel(); }, Qt::QueuedConnection);
}

void TCPIP::setTransferPending()
{
    if (!isConnected())
        return;
    m_lastTransferByte = nowMs();
    m_transfer = static_cast<int>(Transfer::Pending);
}

void TCPIP::setTransferResult(bool stored)
{
    int pending = static_cast<int>(Transfer::Pending);
    m_transfer.compare_exchange_strong(pending, static_cast<int>(stored ? Transfer::Stored : Transfer::Failed));
}

void TCPIP::noteTransferBytes()
{
    m_lastTransferByte = nowMs();
}

void TCPIP::setDemandTimeout(int ms)
{
    g_demandTimeoutMs = ms;
}

int TCPIP::demandTimeout()
{
    return g_demandTimeoutMs;
}

bool TCPIP::waitForTransfer(QString& error)
{
    error.clear();
    // Without a connection there is no wait; a demand the lost connection
    // left pending still fails.
    if (!isConnected()) {
        if (m_transfer.exchange(static_cast<int>(Transfer::None)) == static_cast<int>(Transfer::Pending))
            error = QStringLiteral("Connection Lost");
        return error.isEmpty();
    }
    const WaitScope waiting;
    logDebug("Wait for transfer...\n");
    while (m_transfer == static_cast<int>(Transfer::Pending)) {
        if (!isConnected()) {
            error = QStringLiteral("Connection Lost");
            break;
        }
        if (nowMs() - m_lastTransferByte > g_demandTimeoutMs) {
            error = QStringLiteral("No answer from the peer for %1 s: the demanded file did not arrive.")
                        .arg(g_demandTimeoutMs / 1000.0);
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    const int result = m_transfer.exchange(static_cast<int>(Transfer::None));
    if (error.isEmpty() && result == static_cast<int>(Transfer::Failed))
        error = QStringLiteral("File Access Error!");
    logDebug(m_server ? "...End Wait for transfer!\n" : "...Conn!\n");
    return error.isEmpty();
}

TCPIP::WaitScope::WaitScope()
{
    ++TCPIP::instance().m_waiting;
}

TCPIP::WaitScope::~WaitScope()
{
    --TCPIP::instance().m_waiting;
}

void TCPIP::attachRelay()
{
    if (m_relayId != 0)
        return;
    m_relayId = addLogCallback(this);
    if (!m_callbacksSwitched) {
        m_callbacksWereEnabled = LoggerPriv::instance().callbacksEnabled();
        m_callbacksSwitched = true;
    }
    setLogCallbacksEnabled(true);
}

void TCPIP::detachRelay()
{
    if (m_relayId == 0)
        return;
    removeLogCallback(std::exchange(m_relayId, 0));
    if (!isConnected() && m_callbacksSwitched) {
        m_callbacksSwitched = false;
        setLogCallbacksEnabled(m_callbacksWereEnabled);
    }
}

void TCPIP::call(const char* text)
{
    if (QThread::currentThread() == thread()) {
        if (isConnected())
            sendBytes(remote::debugMessage(QString::fromUtf8(text)));
        return;
    }
    // Another thread's line: the connection state belongs to the main
    // thread, so it goes through the owner that thread last saw connected;
    // the lock keeps that owner alive while the queued signal is emitted.
    const QByteArray message = remote::debugMessage(QString::fromUtf8(text));
    const QMutexLocker lock(&m_relayMutex);
    if (m_relayServer)
        emit m_relayServer->writeB(message);
    else if (m_relayClient)
        emit m_relayClient->writeB(message);
}

}  // namespace tessaro
