#include "app/remote/TCPIP.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/generalcommands/RunShellCommandCmd.h"
#include "app/remote/NetworkThread.h"
#include "app/remote/RemoteProtocolParser.h"
#include "app/remote/tests/RemoteTestSupport.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <QSignalSpy>
#include <QThread>
#include <thread>

#include <iterator>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::Peer;
using Kind = RemoteMessage::Kind;

// What the test commands saw while they ran.
struct Observed
{
    int runs = 0;
    bool shellRefused = false;
    bool boxesSuppressed = false;
};
Observed observed;

class CountCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Test:Count"); }
    bool run() override
    {
        ++observed.runs;
        observed.shellRefused = RunShellCommandCmd::remoteMacroActive();
        observed.boxesSuppressed = messageBoxWaitMode && waitingTime == 0;
        return true;
    }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap&) override { return true; }
    bool writeParameters(SettingsMap&) override { return true; }
};

class FailCmd : public CountCmd
{
public:
    QString name() override { return QStringLiteral("Test:Fail"); }
    bool run() override
    {
        CountCmd::run();
        m_errorMessage = QStringLiteral("it broke");
        return false;
    }
};

// Gives a peer's message time to arrive while it runs; the peer lives on
// this thread, so the command itself has it sent.
std::function<void()> duringSlow;

class SlowCmd : public CountCmd
{
public:
    QString name() override { return QStringLiteral("Test:Slow"); }
    bool run() override
    {
        if (duringSlow)
            duringSlow();
        QThread::msleep(400);
        return CountCmd::run();
    }
};

// Logs from a thread of its own, as a command's parallel work does.
class WorkerLogCmd : public CountCmd
{
public:
    QString name() override { return QStringLiteral("Test:WorkerLog"); }
    bool run() override
    {
        std::thread worker([] { logDebug("line of a worker thread\n"); });
        worker.join();
        return CountCmd::run();
    }
};

Cmd* makeCount() { return new CountCmd; }
Cmd* makeWorkerLog() { return new WorkerLogCmd; }
Cmd* makeFail() { return new FailCmd; }
Cmd* makeSlow() { return new SlowCmd; }
const CmdTableEntry testCommands[] = {
    {"Test:Count", makeCount, false},
    {"Test:Fail", makeFail, false},
    {"Test:Slow", makeSlow, false},
    {"Test:WorkerLog", makeWorkerLog, false},
};

QString macro(const QString& commands)
{
    return QStringLiteral("<Header>\nRelease 2017\n</Header>\n<Macro>\n") + commands + QStringLiteral("\n</Macro>\n");
}

class TCPIPTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::setTestToken();
        addCommandTable(testCommands, std::size(testCommands));
        observed = Observed();
        hub.startServer(0);
        ASSERT_TRUE(hub.isServerListening());
        ASSERT_GT(hub.serverPort(), 0);
    }
    void TearDown() override { hub.disconnectServer(); }

    // Sends a macro and waits for its finish message.
    const RemoteMessage* execute(Peer& peer, const QString& commands)
    {
        const std::size_t from = peer.messages.size();
        EXPECT_TRUE(peer.channel.send(remote::commandMessage(macro(commands))));
        EXPECT_TRUE(peer.waitFor(Kind::Finish, from));
        return peer.find(Kind::Finish, from);
    }

    TCPIP& hub = TCPIP::instance();
};

TEST_F(TCPIPTest, MacrosOfAnAuthenticatedPeerEndWithSuccessErrorOrBusy)
{
    int statusChanges = 0;
    // The hub outlives the test; the counter's connection must not.
    QObject counting;
    QObject::connect(&hub, &TCPIP::ConnectionStatusChanged, &counting, [&] { ++statusChanges; });
    std::unique_ptr<Peer> peer = Peer::connectTo(hub.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));
    EXPECT_GT(statusChanges, 0);
    EXPECT_TRUE(LoggerPriv::instance().callbacksEnabled());

    const RemoteMessage* end = execute(*peer, "Test:Count {\n}\nTest:Count {\n}");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->status, QStringLiteral("SUCS"));
    EXPECT_EQ(observed.runs, 2);
    // While it ran, shell commands were refused and boxes never waited; both
    // are back afterwards.
    EXPECT_TRUE(observed.shellRefused);
    EXPECT_TRUE(observed.boxesSuppressed);
    EXPECT_FALSE(RunShellCommandCmd::remoteMacroActive());
    EXPECT_FALSE(messageBoxWaitMode);
    EXPECT_EQ(waitingTime, 20);
    EXPECT_TRUE(peer->debugText().contains("++++++++++++++++++++Remote Macro Execution...++++++++++++++++++++\n"));
    EXPECT_TRUE(peer->debugText().contains("Test:Count"));

    end = execute(*peer, "Test:Count {\n}\nTest:Fail {\n}\nTest:Count {\n}");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->status, QStringLiteral("EROR"));
    EXPECT_EQ(end->text, QStringLiteral("Failure while executing Test:Fail:\nit broke"));
    EXPECT_EQ(observed.runs, 4) << "the command after the failing one does not run";
    EXPECT_FALSE(RunShellCommandCmd::remoteMacroActive());
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);

    // A failure does not leave the executor busy.
    end = execute(*peer, "Test:Count {\n}");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->status, QStringLiteral("SUCS"));
    EXPECT_EQ(observed.runs, 5);

    // An open progress level means work is running: nothing is run.
    ProgressData::instance().push(QStringLiteral("Local work"), 3);
    const std::size_t from = peer->messages.size();
    end = execute(*peer, "Test:Count {\n}");
    ProgressData::instance().pop();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->status, QStringLiteral("BUSY"));
    EXPECT_EQ(observed.runs, 5);
    QString debug;
    int debugLines = 0;
    for (std::size_t i = from; i < peer->messages.size(); ++i) {
        if (peer->messages[i].kind != Kind::Debug)
            continue;
        debug += peer->messages[i].text;
        ++debugLines;
    }
    // That one line, then the busy answer.
    EXPECT_EQ(debug.toStdString(), "[DEBUG] ERROR: Server Busy! Command will not be executed!");
    EXPECT_EQ(debugLines, 1) << debug.toStdString();

    // Busy without a progress level (a command of this instance waits for
    // its peer): the other refusal line.
    {
        const TCPIP::WaitScope waiting;
        const std::size_t before = peer->messages.size();
        end = execute(*peer, "Test:Count {\n}");
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->status, QStringLiteral("BUSY"));
        QString refusal;
        for (std::size_t i = before; i < peer->messages.size(); ++i)
            if (peer->messages[i].kind == Kind::Debug)
                refusal += peer->messages[i].text + QLatin1Char('|');
        EXPECT_EQ(refusal.toStdString(), "[DEBUG] The Remote Server is Busy|");
    }
    EXPECT_EQ(observed.runs, 5);

    // A macro that cannot be read is an error, not a crash.
    end = execute(*peer, "Test:Count {");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->status, QStringLiteral("EROR"));
    EXPECT_FALSE(end->text.isEmpty());
}

TEST_F(TCPIPTest, LinesLoggedOnOtherThreadsDuringARemoteMacroReachThePeer)
{
    std::unique_ptr<Peer> peer = Peer::connectTo(hub.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));
    const RemoteMessage* end = execute(*peer, "Test:WorkerLog {\n}");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->status, QStringLiteral("SUCS"));
    EXPECT_TRUE(peer->debugText().contains("line of a worker thread\n")) << peer->debugText().toStdString();
}

TEST_F(TCPIPTest, ThePeersAbortStopsTheMacroAfterTheRunningCommand)
{
    std::unique_ptr<Peer> peer = Peer::connectTo(hub.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));
    duringSlow = [&] {
        peer->channel.send(remote::abortMessage());
        peer->channel.socket()->flush();
    };
    ASSERT_TRUE(peer->channel.send(remote::commandMessage(macro("Test:Slow {\n}\nTest:Count {\n}"))));
    ASSERT_TRUE(peer->waitFor(Kind::Finish));
    EXPECT_EQ(peer->find(Kind::Finish)->status, QStringLiteral("EROR"));
    EXPECT_EQ(peer->find(Kind::Finish)->text, QStringLiteral("Cancelled."));
    EXPECT_EQ(observed.runs, 1);
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
}

TEST_F(TCPIPTest, StatusRequestsAreAnsweredWithTheProgressLevels)
{
    std::unique_ptr<Peer> peer = Peer::connectTo(hub.serverPort());
    ASSERT_TRUE(peer->channel.send(remote::statusRequestMessage()));
    ASSERT_TRUE(peer->waitFor(Kind::Status));
    SettingsMap idle;
    ASSERT_TRUE(idle.readString(peer->find(Kind::Status)->text));
    EXPECT_EQ(idle.getString("Progress:IsBusy"), QStringLiteral("0"));
    EXPECT_EQ(idle.getString("Progress:totalValue"), QStringLiteral("NONE"));
    EXPECT_EQ(idle.getString("Progress:currentValue"), QStringLiteral("NONE"));
    EXPECT_TRUE(idle.getStringVector("Progress:Description").empty());

    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Outer"), 4);
    progress.setValue(1);
    progress.push(QStringLiteral("Inner"), 10);
    progress.setValue(7);
    hub.refreshStatus();
    const std::size_t from = peer->messages.size();
    ASSERT_TRUE(peer->channel.send(remote::statusRequestMessage()));
    ASSERT_TRUE(peer->waitFor(Kind::Status, from));
    progress.pop();
    progress.pop();
    SettingsMap busy;
    ASSERT_TRUE(busy.readString(peer->find(Kind::Status, from)->text));
    EXPECT_EQ(busy.getString("Progress:IsBusy"), QStringLiteral("1"));
    EXPECT_EQ(busy.getStringVector("Progress:Description"), (std::vector<QString>{"Outer", "Inner"}));
    EXPECT_EQ(busy.getUIntVector("Progress:totalValue"), (std::vector<std::uint32_t>{4, 10}));
    EXPECT_EQ(busy.getUIntVector("Progress:currentValue"), (std::vector<std::uint32_t>{1, 7}));
}

TEST_F(TCPIPTest, PutFilesAreStoredWholeAndGetFilesAnsweredOnlyForReadableFiles)
{
    std::unique_ptr<Peer> peer = Peer::connectTo(hub.serverPort());
    QFile old(QStringLiteral("target.bin"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer content");
    old.close();
    const QByteArray bytes("a\0b\nc", 5);
    ASSERT_TRUE(peer->channel.send(remote::putFileMessage(QStringLiteral("target.bin"), bytes)));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QFile f(QStringLiteral("target.bin"));
        return f.open(QIODevice::ReadOnly) && f.readAll() == bytes;
    }, 5000));

    ASSERT_TRUE(peer->channel.send(remote::getFileMessage(QStringLiteral("missing.bin"), QStringLiteral("x.bin"))));
    ASSERT_TRUE(peer->channel.send(remote::getFileMessage(QStringLiteral("target.bin"), QStringLiteral("copy.bin"))));
    ASSERT_TRUE(peer->waitFor(Kind::PutFile));
    // The missing file got no answer at all: the only put-file is the second.
    std::size_t putFiles = 0;
    for (const RemoteMessage& m : peer->messages)
        putFiles += m.kind == Kind::PutFile;
    EXPECT_EQ(putFiles, 1u);
    EXPECT_EQ(peer->find(Kind::PutFile)->path, QStringLiteral("copy.bin"));
    EXPECT_EQ(peer->find(Kind::PutFile)->payload, bytes);

    // A transfer cut off by the end of the connection leaves the old file
    // and no part of the new one.
    ASSERT_TRUE(peer->channel.send(remote::putFileHeader(QStringLiteral("target.bin"), 100) + "only ten b"));
    peer->channel.socket()->flush();
    peer.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub.isConnected(); }, 5000));
    QFile kept(QStringLiteral("target.bin"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
    EXPECT_EQ(QDir().entryList(QDir::Files).filter("target.bin.part").size(), 0);
}

TEST_F(TCPIPTest, RawPeersAreClosedAndLoggedWithNothingRunOrSentAndTheStandingPeerKeepsItsConnection)
{
    std::unique_ptr<Peer> standing = Peer::connectTo(hub.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));

    struct Case
    {
        const char* name;
        std::function<QByteArray(const QByteArray& challenge)> reply;
    };
    const std::vector<Case> cases = {
        {"skips the handshake",
         [](const QByteArray&) {
             return remote::commandMessage(macro("Test:Count {\n}")) + remote::statusRequestMessage();
         }},
        {"answers under a wrong token",
         [](const QByteArray& challenge) {
             return remote::authChallengeMessage(QByteArray(64, 'b'))
                    + remote::authResponseMessage(RemoteChannel::answerFor(challenge, "not the token"))
                    + remote::commandMessage(macro("Test:Count {\n}"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(hub.serverPort()));
        ASSERT_TRUE(raw.waitForConnected(3000));
        QByteArray received;
        ASSERT_TRUE(QTest::qWaitFor([&] { received += raw.readAll(); return received.size() >= 72; }, 5000));
        ASSERT_TRUE(received.startsWith("AUT:\n64\n"));
        raw.write(c.reply(received.mid(8, 64)));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            received += raw.readAll();
            return raw.state() == QAbstractSocket::UnconnectedState;
        }, 5000));
        received += raw.readAll();
        EXPECT_EQ(received.size(), 72) << "the challenge is all the peer ever got";
        EXPECT_EQ(observed.runs, 0);
        EXPECT_TRUE(log.text_.contains("Remote macro peer 127.0.0.1: authentication failed, connection refused."))
            << log.text_.toStdString();
        EXPECT_TRUE(hub.isConnected());
    }
    // The standing peer was never displaced.
    const RemoteMessage* end = execute(*standing, "Test:Count {\n}");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->status, QStringLiteral("SUCS"));
    EXPECT_EQ(observed.runs, 1);
}

TEST_F(TCPIPTest, OnlyLocalConnectionsAcceptsTheOneLoopbackAddressAlone)
{
    LogCapture log;
    hub.setOnlyLocalConnections(true);
    // Another loopback address of this machine is not the local address.
    QTcpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    other.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(hub.serverPort()));
    ASSERT_TRUE(other.waitForConnected(3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.text_.contains("not local-> rejected\n"); }, 3000))
        << log.text_.toStdString();
    EXPECT_TRUE(log.text_.contains("Connection Attempt by: 127.0.0.2..."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_FALSE(hub.isConnected());

    std::unique_ptr<Peer> local = Peer::connectTo(hub.serverPort());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));
    EXPECT_EQ(log.text_.count("not local-> rejected"), 1);
    local.reset();
    // The hub puts the listener output back before the capture does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub.isConnected(); }, 5000));
    hub.setOnlyLocalConnections(false);
}

TEST_F(TCPIPTest, TheConnectionStateFollowsThePeer)
{
    std::unique_ptr<Peer> peer = Peer::connectTo(hub.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));
    peer.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub.isConnected(); }, 5000));
    EXPECT_FALSE(LoggerPriv::instance().callbacksEnabled()) << "listener output back as it was";
    // The server listens on; a second peer is served like the first.
    peer = Peer::connectTo(hub.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));
    // "DCN:" ends it from the peer's side.
    ASSERT_TRUE(peer->channel.send(remote::disconnectMessage()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub.isConnected(); }, 5000));
}

// The peer's status reaches the hub through the connection's owner, once,
// whether this instance accepted the connection or opened it.
TEST_F(TCPIPTest, ThePeersStatusPassesFromTheOwnerToTheHubOnce)
{
    const QString status = QStringLiteral("Progress:IsBusy 1\n");
    std::unique_ptr<Peer> peer = Peer::connectTo(hub.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));
    auto* server = hub.findChild<Server*>();
    ASSERT_NE(server, nullptr);
    QSignalSpy owner(server, &Server::StatusRecieved);
    QSignalSpy hubSpy(&hub, &TCPIP::StatusRecieved);
    hub.clearLastStatus();
    ASSERT_TRUE(peer->channel.send(remote::statusMessage(status)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hubSpy.count() > 0; }, 3000));
    QTest::qWait(100);
    ASSERT_EQ(owner.count(), 1);
    EXPECT_EQ(owner.at(0).at(0).toString(), status);
    ASSERT_EQ(hubSpy.count(), 1);
    EXPECT_EQ(hubSpy.at(0).at(0).toString(), status);
    EXPECT_EQ(hub.lastStatus(), status);
    hub.disconnectServer();

    testing::PeerServer listening;
    ASSERT_TRUE(hub.connectToServer(listening.port(), QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening.peer && listening.peer->authenticated; }, 3000));
    auto* client = hub.findChild<Client*>();
    ASSERT_NE(client, nullptr);
    QSignalSpy clientOwner(client, &Client::StatusRecieved);
    hubSpy.clear();
    ASSERT_TRUE(listening.peer->channel.send(remote::statusMessage(QStringLiteral("second"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hubSpy.count() > 0; }, 3000));
    QTest::qWait(100);
    EXPECT_EQ(clientOwner.count(), 1);
    ASSERT_EQ(hubSpy.count(), 1);
    EXPECT_EQ(hub.lastStatus(), QStringLiteral("second"));
    hub.disconnectClient();
}

// With a server and a client at once, the hub's messages go to the server's
// peer alone.
TEST_F(TCPIPTest, TheHubSendsThroughItsServerBeforeItsClient)
{
    std::unique_ptr<Peer> accepted = Peer::connectTo(hub.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.isConnected(); }, 3000));
    testing::PeerServer listening;
    ASSERT_TRUE(hub.connectToServer(listening.port(), QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return listening.peer && listening.peer->authenticated; }, 3000));
    hub.sendBytes(remote::debugMessage(QStringLiteral("bytes")));
    hub.sendText(QString::fromLatin1(remote::debugMessage(QStringLiteral("text"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return accepted->debugText().contains("text"); }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(accepted->debugText(), QStringLiteral("bytestext"));
    EXPECT_TRUE(listening.peer->messages.empty());
    hub.disconnectClient();
}

// Both writes hand their bytes to the system before they return; text goes
// one byte per character up to its first NUL, bytes go unchanged.
TEST(NetworkThreadTest, WritesLeaveTheSocketBeforeTheyReturn)
{
    testing::setTestToken();
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    auto* outgoing = new QTcpSocket;
    outgoing->connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(listener.waitForNewConnection(3000));
    QTcpSocket* socket = listener.nextPendingConnection();
    NetworkThread endpoint(socket, RemoteChannel::Role::Accepting, QString::fromLatin1(testing::testToken),
                           TCPIP::instance());
    ASSERT_TRUE(outgoing->waitForConnected(3000));
    Peer peer(outgoing, RemoteChannel::Role::Connecting);
    endpoint.Initialize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.authenticated && endpoint.isAuthenticated(); }, 5000));

    QString text = QStringLiteral("STA:\n3\na\u00e4b");
    text += QChar(0);
    text += QStringLiteral("DCN:\n");
    endpoint.Write(text);
    EXPECT_EQ(socket->bytesToWrite(), 0);
    endpoint.WriteB(QByteArray("DBG:\n3\nx\xe4y"));
    EXPECT_EQ(socket->bytesToWrite(), 0);
    ASSERT_TRUE(peer.waitFor(Kind::Debug, 0, 3000));
    ASSERT_EQ(peer.messages.size(), 2u);
    EXPECT_EQ(peer.messages[0].kind, Kind::Status);
    EXPECT_EQ(peer.messages[0].text, QStringLiteral("a\u00e4b"));
    EXPECT_EQ(peer.messages[1].text, QStringLiteral("x\u00e4y"));
}

TEST(TCPIPStartTest, AnEmptyTokenRefusesServerAndClientAndNamesTheKey)
{
    testing::setTestToken(QString());
    LogCapture log;
    TCPIP& hub = TCPIP::instance();
    hub.startServer(0);
    EXPECT_FALSE(hub.isServerListening());
    EXPECT_FALSE(hub.connectToServer(1, QStringLiteral("127.0.0.1")));
    EXPECT_EQ(log.text_.count("Tessaro:Remote:AuthToken"), 2) << log.text_.toStdString();
}

TEST(TCPIPStartTest, AServerListensOnLoopbackAndCanBeStartedAgainOnItsPort)
{
    testing::setTestToken();
    LogCapture log;
    TCPIP& hub = TCPIP::instance();
    hub.startServer(0);
    ASSERT_TRUE(hub.isServerListening());
    const int port = hub.serverPort();
    EXPECT_TRUE(log.text_.contains("Server listening\n"));
    EXPECT_TRUE(log.text_.contains(QStringLiteral("Run on Port: %1\n").arg(port)));
    EXPECT_TRUE(log.text_.contains("Run on IP: 127.0.0.1\n"));
    hub.startServer(port);
    EXPECT_TRUE(hub.isServerListening()) << "the previous server closed its port";
    EXPECT_EQ(hub.serverPort(), port);
    EXPECT_FALSE(hub.isConnected());
    hub.disconnectServer();
}

TEST(TCPIPStartTest, AClientIsConnectedUntilItsPeerCloses)
{
    testing::setTestToken();
    testing::PeerServer server;
    TCPIP& hub = TCPIP::instance();
    int changes = 0;
    QObject counting;
    QObject::connect(&hub, &TCPIP::ConnectionStatusChanged, &counting, [&] { ++changes; });
    ASSERT_TRUE(hub.connectToServer(server.port(), QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(hub.isConnected());
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(LoggerPriv::instance().callbacksEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.peer && server.peer->authenticated; }, 3000));
    server.peer.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub.isConnected(); }, 5000));
    EXPECT_FALSE(LoggerPriv::instance().callbacksEnabled());
    hub.disconnectClient();
}

// Without a connection nothing is waited for and nothing logged; a demand
// that a lost connection left pending fails rather than passing as stored.
TEST(TCPIPStartTest, ATransferWaitWithoutAConnectionIsSilentUnlessADemandWasLeftPending)
{
    testing::setTestToken();
    TCPIP& hub = TCPIP::instance();
    ASSERT_FALSE(hub.isConnected());
    {
        LogCapture log;
        QString error;
        hub.setTransferPending();
        EXPECT_TRUE(hub.waitForTransfer(error));
        EXPECT_TRUE(error.isEmpty());
        EXPECT_FALSE(log.text_.contains("Wait for transfer")) << log.text_.toStdString();
        EXPECT_FALSE(log.text_.contains("...Conn!")) << log.text_.toStdString();
    }

    testing::PeerServer server;
    ASSERT_TRUE(hub.connectToServer(server.port(), QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.peer && server.peer->authenticated; }, 3000));
    hub.setTransferPending();
    server.peer.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hub.isConnected(); }, 5000));
    QString error;
    EXPECT_FALSE(hub.waitForTransfer(error));
    EXPECT_EQ(error, QStringLiteral("Connection Lost"));
    hub.disconnectClient();
}

TEST(TCPIPStartTest, APortInUseIsReportedAndNobodyListeningFailsTheClient)
{
    testing::setTestToken();
    LogCapture log;
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    TCPIP& hub = TCPIP::instance();
    hub.startServer(taken.serverPort());
    EXPECT_FALSE(hub.isServerListening());
    EXPECT_FALSE(hub.isConnected());
    EXPECT_TRUE(log.text_.contains("Couldn't listen to port")) << log.text_.toStdString();
    EXPECT_FALSE(TCPIP::isPortFree(taken.serverPort()));
    hub.disconnectServer();

    const int port = taken.serverPort();
    taken.close();
    EXPECT_FALSE(hub.connectToServer(port, QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(log.text_.contains("Not Connected!\n"));
    EXPECT_FALSE(hub.isConnected());
}

}  // namespace
}  // namespace tessaro
