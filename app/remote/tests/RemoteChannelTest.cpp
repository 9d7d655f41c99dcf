#include "app/remote/RemoteChannel.h"
#include "app/remote/tests/RemoteTestSupport.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/SettingsStore.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <memory>
#include <vector>

namespace tessaro {
namespace {

const QString refusedLine = QStringLiteral("authentication failed, connection refused.");

using testing::LogCapture;

// One channel and what it reported.
struct Observed
{
    explicit Observed(RemoteChannel* c) : channel(c)
    {
        QObject::connect(c, &RemoteChannel::authenticated, [this] { ++authenticated; });
        QObject::connect(c, &RemoteChannel::authenticationFailed, [this] { ++failed; });
        QObject::connect(c, &RemoteChannel::messageReceived,
                         [this](const RemoteMessage& m) { messages.push_back(m); });
    }
    RemoteChannel* channel;
    int authenticated = 0;
    int failed = 0;
    std::vector<RemoteMessage> messages;
};

// A listening socket on the loopback address and the accepted end of one
// connection to it.
class Loopback
{
public:
    Loopback()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }

    // The client socket connected to the server, and the server's socket.
    std::pair<QTcpSocket*, QTcpSocket*> connectPair()
    {
        auto* client = new QTcpSocket;
        client->connectToHost(QHostAddress::LocalHost, server.serverPort());
        EXPECT_TRUE(client->waitForConnected(3000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 3000));
        return {client, server.nextPendingConnection()};
    }

    QTcpServer server;
};

TEST(RemoteChannelTest, SameTokenAuthenticatesBothEndsAndMessagesFlow)
{
    Loopback loop;
    auto [clientSocket, serverSocket] = loop.connectPair();
    RemoteChannel server(serverSocket, RemoteChannel::Role::Accepting, "s3cret");
    RemoteChannel client(clientSocket, RemoteChannel::Role::Connecting, "s3cret");
    Observed s(&server), c(&client);
    EXPECT_FALSE(client.send(remote::commandMessage("too early")));
    server.start();
    client.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.authenticated && c.authenticated; }, 3000));
    EXPECT_EQ(s.failed + c.failed, 0);

    EXPECT_TRUE(client.send(remote::commandMessage(QStringLiteral("Log:Message\n"))));
    EXPECT_TRUE(server.send(remote::finishSuccessMessage()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.messages.size() == 1 && c.messages.size() == 1; }, 3000));
    EXPECT_EQ(s.messages[0].kind, RemoteMessage::Kind::Command);
    EXPECT_EQ(s.messages[0].text, QStringLiteral("Log:Message\n"));
    EXPECT_EQ(c.messages[0].kind, RemoteMessage::Kind::Finish);
    EXPECT_EQ(c.messages[0].status, QStringLiteral("SUCS"));
}

TEST(RemoteChannelTest, DifferentTokensAreRefusedOnBothEndsAndLogged)
{
    LogCapture log;
    Loopback loop;
    auto [clientSocket, serverSocket] = loop.connectPair();
    RemoteChannel server(serverSocket, RemoteChannel::Role::Accepting, "right");
    RemoteChannel client(clientSocket, RemoteChannel::Role::Connecting, "wrong");
    Observed s(&server), c(&client);
    server.start();
    client.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.failed && c.failed; }, 3000));
    EXPECT_EQ(s.authenticated + c.authenticated, 0);
    EXPECT_TRUE(s.messages.empty());
    EXPECT_FALSE(server.send(remote::statusRequestMessage()));
    EXPECT_TRUE(log.text_.contains(QStringLiteral("Remote macro peer 127.0.0.1: ") + refusedLine)) << log.text_.toStdString();
    // Neither token appears in the log.
    EXPECT_FALSE(log.text_.contains("right"));
    EXPECT_FALSE(log.text_.contains("wrong"));
}

// Memory running out while a payload arrives stands for any failure in
// taking the input.
class ExhaustedSink : public RemoteProtocolParser::PutFileSink
{
public:
    void begin(const QString&, std::int64_t) override {}
    void data(const char*, qsizetype) override { throw std::bad_alloc(); }
};

TEST(RemoteChannelTest, AFailureWhileTakingInputEndsTheConnectionAsAProtocolError)
{
    LogCapture log;
    Loopback loop;
    auto [clientSocket, serverSocket] = loop.connectPair();
    RemoteChannel server(serverSocket, RemoteChannel::Role::Accepting, "s3cret");
    RemoteChannel client(clientSocket, RemoteChannel::Role::Connecting, "s3cret");
    Observed s(&server), c(&client);
    int protocolErrors = 0;
    QObject::connect(&server, &RemoteChannel::protocolError, [&] { ++protocolErrors; });
    ExhaustedSink sink;
    server.parser().setPutFileSink(&sink);
    server.start();
    client.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.authenticated && c.authenticated; }, 3000));

    ASSERT_TRUE(client.send(remote::putFileMessage(QStringLiteral("big.bin"), "abcd") + remote::statusRequestMessage()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return protocolErrors > 0; }, 3000));
    EXPECT_EQ(protocolErrors, 1);
    EXPECT_TRUE(s.messages.empty());
    EXPECT_TRUE(log.text_.contains(QStringLiteral("TCPIP Protokoll Error or Mid Read Disconnect\n")));
    EXPECT_FALSE(server.send(remote::statusRequestMessage()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clientSocket->state() == QAbstractSocket::UnconnectedState; }, 3000));
}

// What a raw peer writes once it has read the server's challenge (hex).
struct RawPeerCase
{
    const char* name;
    std::function<QByteArray(const QByteArray& serverChallenge)> reply;
    bool accepted;
};

QByteArray challengeOf(const QByteArray& received)
{
    // "AUT:\n64\n<64 hex digits>"
    return received.mid(received.indexOf("64\n") + 3, 64);
}

TEST(RemoteChannelTest, RawPeersGetNothingProcessedOrAnsweredUnlessTheyKnowTheToken)
{
    const QByteArray ownChallenge(64, 'a');
    const std::vector<RawPeerCase> cases = {
        {"skips the handshake", [](const QByteArray&) { return remote::commandMessage("run") + remote::statusRequestMessage(); }, false},
        {"stays silent", [](const QByteArray&) { return QByteArray(); }, false},
        {"answers under a wrong token, then sends a command",
         [&](const QByteArray& ch) {
             return remote::authChallengeMessage(ownChallenge)
                    + remote::authResponseMessage(RemoteChannel::answerFor(ch, "guess")) + remote::commandMessage("run");
         },
         false},
        {"reflects the server's challenge",
         [](const QByteArray& ch) { return remote::authChallengeMessage(ch) + remote::authResponseMessage(ch); }, false},
        {"answers without a challenge of its own",
         [](const QByteArray& ch) { return remote::authResponseMessage(RemoteChannel::answerFor(ch, "tok")); }, false},
        {"sends a huge handshake payload", [](const QByteArray&) { return QByteArray("AUT:\n99999999\n"); }, false},
        {"answers right and sends a command in the same write",
         [&](const QByteArray& ch) {
             return remote::authChallengeMessage(ownChallenge)
                    + remote::authResponseMessage(RemoteChannel::answerFor(ch, "tok")) + remote::commandMessage("run");
         },
         true},
    };
    for (const RawPeerCase& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Loopback loop;
        auto [raw, serverSocket] = loop.connectPair();
        std::unique_ptr<QTcpSocket> rawOwner(raw);
        RemoteChannel server(serverSocket, RemoteChannel::Role::Accepting, "tok");
        server.setAuthTimeout(1500);  // short, yet above a loaded machine's scheduling delays
        Observed s(&server);
        server.start();
        QByteArray received;
        ASSERT_TRUE(QTest::qWaitFor([&] { received += raw->readAll(); return received.size() >= 72; }, 3000));
        ASSERT_TRUE(received.startsWith("AUT:\n64\n"));
        raw->write(c.reply(challengeOf(received)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return s.failed || !s.messages.empty(); }, 3000));
        QTest::qWait(50);
        received += raw->readAll();
        if (c.accepted) {
            EXPECT_EQ(s.authenticated, 1);
            ASSERT_EQ(s.messages.size(), 1u);
            EXPECT_EQ(s.messages[0].text, QStringLiteral("run"));
            EXPECT_EQ(received.mid(72),
                      remote::authResponseMessage(RemoteChannel::answerFor(ownChallenge, "tok")));
        } else {
            EXPECT_EQ(s.failed, 1);
            EXPECT_EQ(s.authenticated, 0);
            EXPECT_TRUE(s.messages.empty());
            // The challenge is all the server ever sent.
            EXPECT_EQ(received.size(), 72);
            EXPECT_TRUE(log.text_.contains(QStringLiteral("Remote macro peer 127.0.0.1: ") + refusedLine));
            EXPECT_TRUE(QTest::qWaitFor([&] { return raw->state() == QAbstractSocket::UnconnectedState; }, 3000));
        }
    }
}

TEST(RemoteChannelTest, EmptyTokenNamesTheSetting)
{
    SettingsMap& startup = SettingsStore::instance().startupSettings;
    QString error;
    EXPECT_TRUE(remoteAuthToken(error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("'Tessaro:Remote:AuthToken'"))) << error.toStdString();
    startup.put(QStringLiteral("Tessaro:Remote:AuthToken"), QStringLiteral(""));
    EXPECT_TRUE(remoteAuthToken(error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("Tessaro:Remote:AuthToken")));
    startup.put(QStringLiteral("Tessaro:Remote:AuthToken"), QStringLiteral("k3y"));
    EXPECT_EQ(remoteAuthToken(error), QStringLiteral("k3y"));
    EXPECT_TRUE(error.isEmpty());
}

}  // namespace
}  // namespace tessaro
