#include "app/remote/commands/TcpCommands.h"

#include "app/commands/CmdQueue.h"
#include "app/remote/RemoteProtocolParser.h"
#include "app/remote/TCPIP.h"
#include "app/remote/commands/RemoteCommandTable.h"
#include "app/remote/tests/RemoteTestSupport.h"
#include "core/errors/CmdError.h"
#include "core/TSUtilityLib/ProgressData.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::Peer;
using testing::PeerServer;
using Kind = RemoteMessage::Kind;

// Runs one command the way a macro does; the error text of a failure, or
// empty.
QString runCommand(const QString& name, const SettingsMap& parameters = SettingsMap())
{
    CmdQueue queue;
    queue.addCommand(name, parameters, 2);
    try {
        queue.executeStep();
    } catch (const CmdError& error) {
        return error.getMessage();
    }
    return QString();
}

SettingsMap files(const QString& first, const QString& second)
{
    SettingsMap map;
    map.put(QStringLiteral("FileName"), first);
    map.put(QStringLiteral("FileName2"), second);
    return map;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class TcpCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing::setTestToken();
        addRemoteCommands();
    }
    void TearDown() override
    {
        hub.disconnectClient();
        TCPIP::setDemandTimeout(60000);
    }
    // The hub connected as client to the test's server end.
    void connectHub()
    {
        ASSERT_TRUE(hub.connectToServer(server.port(), QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(hub.isConnected());
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.peer && server.peer->authenticated; }, 3000));
    }

    TCPIP& hub = TCPIP::instance();
    PeerServer server;
};

TEST_F(TcpCommandsTest, WithoutAConnectionTheConnectedCommandsRefuseAndDisconnectSucceeds)
{
    ASSERT_TRUE(writeFile("m.tmc", "x"));
    const QString refused = QStringLiteral("ERROR: The Server has no connection!");
    SettingsMap remoteMacro;
    remoteMacro.put(QStringLiteral("FileName"), QStringLiteral("m.tmc"));
    EXPECT_TRUE(runCommand("Doridudez:tcpRemoteExecute", remoteMacro).endsWith(refused));
    EXPECT_TRUE(runCommand("Doridudez:tcpAbort").endsWith(refused));
    EXPECT_TRUE(runCommand("Doridudez:tcpSend", files("m.tmc", "t")).endsWith(refused));
    EXPECT_TRUE(runCommand("Doridudez:tcpDemand", files("s", "t")).endsWith(refused));
    EXPECT_EQ(runCommand("Doridudez:tcpDisconnect"), QString());
}

TEST_F(TcpCommandsTest, HostingListensOrFailsWhenThePortIsTaken)
{
    SettingsMap host;
    host.put(QStringLiteral("Port"), 0);
    host.put(QStringLiteral("OnlyLocalConnections"), true);
    EXPECT_EQ(runCommand("Doridudez:tcpHost", host), QString());
    EXPECT_TRUE(hub.isServerListening());
    EXPECT_TRUE(hub.onlyLocalConnections());
    hub.disconnectServer();

    host.put(QStringLiteral("Port"), server.port());  // the test's own listener has it
    EXPECT_TRUE(runCommand("Doridudez:tcpHost", host).contains("does not listen on port"));
    EXPECT_FALSE(hub.isServerListening());
    hub.disconnectServer();
}

TEST_F(TcpCommandsTest, ParametersAreWrittenUnderTheirKeys)
{
    tcpHostCmd host;
    SettingsMap in;
    in.put(QStringLiteral("Port"), 4711);
    in.put(QStringLiteral("OnlyLocalConnections"), true);
    ASSERT_TRUE(host.readParameters(in));
    SettingsMap out;
    host.writeParameters(out);
    EXPECT_EQ(out.getInt("Port"), 4711);
    EXPECT_EQ(out.getString("OnlyLocalConnections"), QStringLiteral("1"));

    tcpConnectCmd connect;
    in.put(QStringLiteral("IP"), QStringLiteral("localhost"));
    ASSERT_TRUE(connect.readParameters(in));
    EXPECT_EQ(connect.port, 4711);
    EXPECT_EQ(connect.ip, QStringLiteral("localhost"));

    // A missing key keeps its default.
    tcpConnectCmd partial;
    SettingsMap portOnly;
    portOnly.put(QStringLiteral("Port"), 5);
    ASSERT_TRUE(partial.readParameters(portOnly));
    EXPECT_EQ(partial.port, 5);
    EXPECT_EQ(partial.ip, QStringLiteral("127.0.0.1"));

    tcpDemandCmd demand;
    SettingsMap pair = files("a", "b");
    ASSERT_TRUE(demand.readParameters(pair));
    SettingsMap back;
    demand.writeParameters(back);
    EXPECT_EQ(back.getString("FileName"), QStringLiteral("a"));
    EXPECT_EQ(back.getString("FileName2"), QStringLiteral("b"));
}

TEST_F(TcpCommandsTest, ConnectTwiceIsRefusedAndARemoteMacroThatDoesNotExistIsNamed)
{
    connectHub();
    SettingsMap target;
    target.put(QStringLiteral("Port"), server.port());
    target.put(QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    {
        LogCapture log;
        EXPECT_TRUE(runCommand("Doridudez:tcpConnect", target).endsWith("Already Connected! Call Disconnect first!"));
        // Logged as it stands, without a line feed of its own.
        EXPECT_TRUE(log.text_.contains("Already Connected! Call Disconnect first!"));
        EXPECT_FALSE(log.text_.contains("Already Connected! Call Disconnect first!\n"));
    }
    SettingsMap missing;
    missing.put(QStringLiteral("FileName"), QStringLiteral("nowhere.tmc"));
    EXPECT_TRUE(runCommand("Doridudez:tcpRemoteExecute", missing).endsWith("ERROR: File does not exist!\nnowhere.tmc"));
}

TEST_F(TcpCommandsTest, SendCarriesEveryByteAndAbortAndDisconnectReachThePeer)
{
    connectHub();
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes.append(static_cast<char>(i % 7 == 0 ? 0 : i));
    ASSERT_TRUE(writeFile("source.bin", bytes));
    EXPECT_EQ(runCommand("Doridudez:tcpSend", files("source.bin", "on/the/peer.bin")), QString());
    ASSERT_TRUE(server.peer->waitFor(Kind::PutFile));
    EXPECT_EQ(server.peer->find(Kind::PutFile)->path, QStringLiteral("on/the/peer.bin"));
    EXPECT_EQ(server.peer->find(Kind::PutFile)->payload, bytes);
    EXPECT_TRUE(runCommand("Doridudez:tcpSend", files("absent.bin", "x")).endsWith("File Access Error!"));

    EXPECT_EQ(runCommand("Doridudez:tcpAbort"), QString());
    ASSERT_TRUE(server.peer->waitFor(Kind::Abort));
    EXPECT_EQ(runCommand("Doridudez:tcpDisconnect"), QString());
    ASSERT_TRUE(server.peer->waitFor(Kind::Disconnect));
}

TEST_F(TcpCommandsTest, DemandEndsWithTheStoredFileOrFailsInsteadOfHanging)
{
    connectHub();
    const QByteArray bytes("\0\0demanded\0", 11);
    server.peer->onMessage = [&](const RemoteMessage& m) {
        if (m.kind != Kind::GetFile || m.path == QLatin1String("silent"))
            return;
        if (m.path == QLatin1String("busy")) {
            // A macro that arrives while a command waits is not run inside it.
            server.peer->channel.send(remote::commandMessage(QStringLiteral("<Macro>\n</Macro>\n")));
            QTimer::singleShot(300, [&, target = m.secondPath] {
                server.peer->channel.send(remote::putFileMessage(target, bytes));
            });
            return;
        }
        if (m.path == QLatin1String("close")) {
            server.peer->channel.socket()->disconnectFromHost();
            return;
        }
        server.peer->channel.send(remote::putFileMessage(m.secondPath, bytes));
    };
    EXPECT_EQ(runCommand("Doridudez:tcpDemand", files("here", "local.bin")), QString());
    QFile stored(QStringLiteral("local.bin"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), bytes);

    EXPECT_EQ(runCommand("Doridudez:tcpDemand", files("busy", "local2.bin")), QString());
    ASSERT_TRUE(server.peer->waitFor(Kind::Finish));
    EXPECT_EQ(server.peer->find(Kind::Finish)->status, QStringLiteral("BUSY"));

    // The local file cannot be written.
    EXPECT_TRUE(runCommand("Doridudez:tcpDemand", files("here", "no/such/folder/x.bin")).endsWith("File Access Error!"));

    // No answer at all: the wait ends after the time-out.
    TCPIP::setDemandTimeout(400);
    QElapsedTimer clock;
    clock.start();
    const QString silent = runCommand("Doridudez:tcpDemand", files("silent", "never.bin"));
    EXPECT_TRUE(silent.contains("the demanded file did not arrive")) << silent.toStdString();
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(QFile::exists(QStringLiteral("never.bin")));

    // The peer goes away while we wait.
    TCPIP::setDemandTimeout(60000);
    clock.restart();
    EXPECT_TRUE(runCommand("Doridudez:tcpDemand", files("close", "never.bin")).endsWith("Connection Lost"));
    EXPECT_LT(clock.elapsed(), 10000);
}

// A peer that runs "remote macros" by script: its status answers walk
// through a list of level sets, and the last answer is followed by its
// finish message.
struct ScriptedPeer
{
    std::vector<QString> statuses;
    QByteArray finish = remote::finishSuccessMessage();
    std::vector<std::vector<QString>> seen;  // local level titles at each request
    std::size_t next = 0;
};

QString status(const QString& descriptions, const QString& totals, const QString& currents)
{
    SettingsMap map;
    map.put(QStringLiteral("Progress:Description"), descriptions, QStringLiteral("String"));
    map.put(QStringLiteral("Progress:totalValue"), totals);
    map.put(QStringLiteral("Progress:currentValue"), currents);
    map.put(QStringLiteral("Progress:IsBusy"), QStringLiteral("1"));
    return map.toText(true, false);
}

std::vector<QString> localTitles()
{
    std::vector<QString> titles;
    const ProgressData& progress = ProgressData::instance();
    for (int i = 0; i < progress.levelCount(); ++i)
        titles.push_back(progress.level(i).title);
    return titles;
}

TEST_F(TcpCommandsTest, RemoteExecuteMirrorsThePeerLevelsAndEndsAsThePeerDid)
{
    connectHub();
    ASSERT_TRUE(writeFile("job.tmc", "<Macro>\nTest:Anything {\n}\n</Macro>\n"));
    ScriptedPeer script;
    server.peer->onMessage = [&](const RemoteMessage& m) {
        if (m.kind != Kind::StatusRequest)
            return;
        script.seen.push_back(localTitles());
        if (script.next < script.statuses.size()) {
            server.peer->channel.send(remote::statusMessage(script.statuses[script.next++]));
            return;
        }
        server.peer->channel.send(script.finish);
    };
    SettingsMap job;
    job.put(QStringLiteral("FileName"), QStringLiteral("job.tmc"));

    script.statuses = {status("Remote Macro...", "3", "1"), status("Remote Macro...,Meshing", "3,10", "1,4")};
    ProgressData& progress = ProgressData::instance();
    progress.push(QStringLiteral("Local"), 1);
    EXPECT_EQ(runCommand("Doridudez:tcpRemoteExecute", job), QString());
    // Request 1 before any status, 2 after the first, 3 after the second.
    ASSERT_EQ(script.seen.size(), 3u);
    EXPECT_EQ(script.seen[0], (std::vector<QString>{"Local"}));
    EXPECT_EQ(script.seen[1], (std::vector<QString>{"Local", "Remote Macro..."}));
    EXPECT_EQ(script.seen[2], (std::vector<QString>{"Local", "Remote Macro...", "Meshing"}));
    EXPECT_EQ(localTitles(), (std::vector<QString>{"Local"})) << "the mirrored levels are gone";
    progress.pop();
    // The first message was the macro itself.
    ASSERT_FALSE(server.peer->messages.empty());
    EXPECT_EQ(server.peer->messages[0].kind, Kind::Command);
    EXPECT_EQ(server.peer->messages[0].text, QStringLiteral("<Macro>\nTest:Anything {\n}\n</Macro>\n"));

    script = ScriptedPeer();
    script.finish = remote::finishErrorMessage(QStringLiteral("Failure while executing X:Y:\nbad"));
    EXPECT_TRUE(runCommand("Doridudez:tcpRemoteExecute", job).endsWith("Failure while executing X:Y:\nbad"));

    script = ScriptedPeer();
    script.finish = remote::finishBusyMessage();
    EXPECT_TRUE(runCommand("Doridudez:tcpRemoteExecute", job).endsWith("The Server is Busy. Command was not executed!"));

    script = ScriptedPeer();
    script.statuses = {status("Remote Macro...", "3", "1")};
    script.finish = QByteArray();  // never ends: the peer goes away instead
    server.peer->onMessage = [&](const RemoteMessage& m) {
        if (m.kind != Kind::StatusRequest)
            return;
        if (script.next < script.statuses.size())
            server.peer->channel.send(remote::statusMessage(script.statuses[script.next++]));
        else
            server.peer->channel.socket()->disconnectFromHost();
    };
    EXPECT_TRUE(runCommand("Doridudez:tcpRemoteExecute", job).endsWith("Connection Lost"));
    EXPECT_EQ(ProgressData::instance().levelCount(), 0);
}

}  // namespace
}  // namespace tessaro
