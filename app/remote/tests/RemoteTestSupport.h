#pragma once

#include "app/remote/RemoteChannel.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/startup/SettingsStore.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace tessaro::testing {

inline const char* const testToken = "t0ken-for-tests";

inline void setTestToken(const QString& token = QString::fromLatin1(testToken))
{
    SettingsStore::instance().startupSettings.put(QStringLiteral("Tessaro:Remote:AuthToken"), token);
}

// Collects every logged line while it lives.
class LogCapture : public ILogCall
{
public:
    LogCapture() : m_wasEnabled(LoggerPriv::instance().callbacksEnabled())
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ~LogCapture()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(m_wasEnabled);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    void call(const char* text) override { text_ += QString::fromUtf8(text); }
    QString text_;

private:
    bool m_wasEnabled;
    int m_id = 0;
};

// The test's own end of a connection, on the test thread: an authenticated
// channel and the messages it received.
class Peer
{
public:
    Peer(QTcpSocket* socket, RemoteChannel::Role role, const QString& token = QString::fromLatin1(testToken))
        : channel(socket, role, token)
    {
        QObject::connect(&channel, &RemoteChannel::authenticated, [this] { authenticated = true; });
        QObject::connect(&channel, &RemoteChannel::authenticationFailed, [this] { failed = true; });
        QObject::connect(&channel, &RemoteChannel::messageReceived, [this](const RemoteMessage& m) {
            messages.push_back(m);
            if (onMessage)
                onMessage(m);
        });
        channel.start();
    }

    // Connects to a port on 127.0.0.1 and waits for the handshake.
    static std::unique_ptr<Peer> connectTo(int port)
    {
        auto* socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        EXPECT_TRUE(socket->waitForConnected(3000));
        auto peer = std::make_unique<Peer>(socket, RemoteChannel::Role::Connecting);
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer->authenticated || peer->failed; }, 5000));
        EXPECT_TRUE(peer->authenticated);
        return peer;
    }

    // The first received message of a kind after index from, or none.
    const RemoteMessage* find(RemoteMessage::Kind kind, std::size_t from = 0) const
    {
        for (std::size_t i = from; i < messages.size(); ++i)
            if (messages[i].kind == kind)
                return &messages[i];
        return nullptr;
    }
    bool waitFor(RemoteMessage::Kind kind, std::size_t from = 0, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return find(kind, from) != nullptr; }, ms);
    }
    QString debugText() const
    {
        QString text;
        for (const RemoteMessage& m : messages)
            if (m.kind == RemoteMessage::Kind::Debug)
                text += m.text;
        return text;
    }

    RemoteChannel channel;
    bool authenticated = false;
    bool failed = false;
    std::vector<RemoteMessage> messages;
    std::function<void(const RemoteMessage&)> onMessage;
};

// A listening test end that the hub connects to as a client.
class PeerServer
{
public:
    PeerServer()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                peer = std::make_unique<Peer>(socket, RemoteChannel::Role::Accepting);
        });
    }
    int port() const { return server.serverPort(); }

    QTcpServer server;
    std::unique_ptr<Peer> peer;
};

}  // namespace tessaro::testing
